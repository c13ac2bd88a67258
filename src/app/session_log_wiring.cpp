// The session log in the main window: lines shown in the main display and
// the channels go to the character's file of the day, held in memory and
// written about once a second by the tick (and at exit), so the window
// never waits on the disk for more than one small write. An error stops the
// logging with one line saying why; the game goes on.
#include <chrono>
#include <ctime>
#include <string>

#include "app/main_window.h"
#include "app/menu_ids.h"
#include "config/config_store.h"
#include "util/debug_log.h"
#include "util/strings.h"

namespace {

// The tick writes what is held at least this often.
const long long SESSION_LOG_FLUSH_MS = 1000;
// More than this held between ticks (a flood) is written at once.
const size_t SESSION_LOG_HELD_LIMIT = 1 << 20;

long long clock_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

std::string vesk_mw::session_log_path() const
{
  const character_config *c = MConfig::current();
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  const char *dir = vesk_client_get_config_directory_path();
  return std::string(dir ? dir : ".") + "/" + session_log_relative_path(c ? c->name : std::string(), day);
}

void vesk_mw::session_log_line_shown(const char *channel, const char *line)
{
  if (!session_logging)
    return;
  session_log.add(session_log_line(channel, line));
  if (session_log.pending_bytes() > SESSION_LOG_HELD_LIMIT)
    session_log_flush();
}

void vesk_mw::session_log_flush()
{
  if (!session_logging)
    return;
  std::string error;
  if (!session_log.flush(&error))
    session_log_failed(error);
  session_log_flushed_ms = clock_ms();
}

void vesk_mw::session_log_failed(const std::string &why)
{
  VESK_LOG(1, "vesk_mw::session_log_failed() - %s\n", why.c_str());
  session_logging = false;
  session_log.close();
  check_menu_item(MENU_FILE_LOG_SESSION, false);
  main_display_report(("Session log stopped: " + why + ".").c_str());
}

void vesk_mw::session_log_tick()
{
  if (!session_logging || clock_ms() - session_log_flushed_ms < SESSION_LOG_FLUSH_MS)
    return;
  // A new day or another character: the next lines go to their own file.
  const std::string path = session_log_path();
  if (path != session_log.path()) {
    session_log_flush();
    if (!session_logging)
      return;
    std::string error;
    if (!session_log.open(path, &error)) {
      session_log_failed(error);
      return;
    }
  }
  session_log_flush();
}

void vesk_mw::set_session_logging(bool on, bool remember)
{
  if (remember && MConfig::current())
    MConfig::current()->session_log = on ? 1 : 0;
  if (on && !session_logging) {
    const std::string path = session_log_path();
    std::string error;
    if (!session_log.open(path, &error)) {
      check_menu_item(MENU_FILE_LOG_SESSION, false);
      main_display_report(("Session log not started: " + error + ".").c_str());
      return;
    }
    session_logging = true;
    session_log_flushed_ms = clock_ms();
    main_display_report(("Logging the session to " + path).c_str());
  } else if (!on && session_logging) {
    const std::string path = session_log.path();
    main_display_report("Session log stopped.");
    std::string error;
    bool written = session_log.flush(&error);
    session_logging = false;
    session_log.close();
    if (!written)
      main_display_report(("Session log: " + error + ".").c_str());
    VESK_LOG(2, "vesk_mw::set_session_logging() - stopped logging to '%s'.\n", path.c_str());
  }
  check_menu_item(MENU_FILE_LOG_SESSION, session_logging);
}

void vesk_mw::session_log_follow_character()
{
  const character_config *c = MConfig::current();
  if (c && c->session_log && !session_logging)
    set_session_logging(true, false);
}

void vesk_mw::menu_file_log_session(wxCommandEvent &) { set_session_logging(!session_logging, true); }

void vesk_mw::session_log_command(const char *argument)
{
  if (argument && wordcmp(argument, "on")) {
    set_session_logging(true, true);
  } else if (argument && wordcmp(argument, "off")) {
    set_session_logging(false, true);
  } else if (session_logging) {
    main_display_report(("Logging the session to " + session_log.path() + " ('//log off' stops it).").c_str());
  } else {
    main_display_report("The session is not being logged ('//log on' starts it).");
  }
}
