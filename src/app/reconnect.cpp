// Coming back after a dropped connection: when the connection ends without
// the player asking for it, the client says so and tries again after 2, 4,
// 8 ... seconds (at most 60 s apart), showing the countdown in the window
// title. Any client command, the Disconnect menu item or quitting stops the
// tries; a server whose identity was refused is never tried again. Nothing
// is sent for the player after a reconnect: the login starts as usual.
#include <chrono>
#include <string>

#include <wx/menu.h>

#include "app/client_commands.h"
#include "app/main_window.h"
#include "app/menu_ids.h"
#include "config/config_store.h"
#include "util/debug_log.h"
#include "util/random.h"

long long vesk_mw::reconnect_clock_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void vesk_mw::connection_lost(const char *message)
{
  socket_disconnect(message);
  // An exit under way is not a reason to come back.
  if (!auto_reconnect || shutdown_countdown > 0)
    return;
  reconnect.connection_dropped(reconnect_clock_ms(), connected_at_ms, frand());
  announce_reconnect();
}

void vesk_mw::announce_reconnect()
{
  const int seconds = reconnect.seconds_left(reconnect_clock_ms());
  VESK_LOG(2, "vesk_mw::announce_reconnect() - next try in %d s (try %d).\n", seconds, reconnect.attempts() + 1);
  std::string text = "Reconnecting in " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
                     " (any client command or File / Disconnect stops it).";
  main_display_report(text.c_str());
  show_reconnect_countdown();
}

void vesk_mw::show_reconnect_countdown()
{
  const int seconds = reconnect.seconds_left(reconnect_clock_ms());
  if (seconds == reconnect_shown_seconds)
    return;
  reconnect_shown_seconds = seconds;
  if (reconnect.active())
    SetTitle(wxString::Format("Ombrith - reconnecting in %d s", seconds));
  else if (login_state == 0)
    SetTitle("Ombrith");
}

void vesk_mw::reconnect_tick()
{
  if (!reconnect.active())
    return;
  if (shutdown_countdown > 0) {
    reconnect.cancel();
    return;
  }
  const long long now = reconnect_clock_ms();
  if (!reconnect.take_due(now)) {
    show_reconnect_countdown();
    return;
  }
  reconnect_shown_seconds = -1;
  SetTitle("Ombrith");
  VESK_LOG(2, "vesk_mw::reconnect_tick() - try %d.\n", reconnect.attempts());
  socket_connect(0);
  if (game_socket.state != SOCKET_UNCONNECTED)
    return;  // connected (or connecting): the player logs in as usual
  if (server_trust.has_refused_identity()) {
    // Trying again would only be refused again; the player decides.
    reconnect.cancel();
    main_display_report("Not reconnecting: the server's identity was refused.");
    return;
  }
  reconnect.attempt_failed(reconnect_clock_ms(), frand());
  announce_reconnect();
}

void vesk_mw::stop_reconnecting()
{
  if (!reconnect.active())
    return;
  reconnect.cancel();
  reconnect_shown_seconds = -1;
  show_reconnect_countdown();
  VESK_LOG(2, "vesk_mw::stop_reconnecting()\n");
  main_display_report("Reconnecting stopped.");
}

void vesk_mw::menu_file_auto_reconnect(wxCommandEvent &)
{
  set_auto_reconnect(!auto_reconnect);
}

void vesk_mw::set_auto_reconnect(int on)
{
  auto_reconnect = on ? 1 : 0;
  check_menu_item(MENU_FILE_AUTO_RECONNECT, auto_reconnect != 0);
  if (!auto_reconnect)
    stop_reconnecting();
  main_display_report(auto_reconnect ? "Reconnect after a dropped connection: on."
                                     : "Reconnect after a dropped connection: off.");
  save_system_config();
}
