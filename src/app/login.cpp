// The "login" record: the character's name selects its configuration, the
// player is logged in, and the window takes the configuration (title,
// themes, fonts, panels, layout, repaint). A record for the name already
// logged in changes nothing; the window work of a burst of logins is done
// at most once per tick, for the last name.
#include <ctime>

#include "app/main_window.h"
#include "config/config_store.h"
#include "panels/button_groups.h"
#include "util/debug_log.h"

void vesk_mw::handle_login_record(const char *data)
{
  const character_config *current = MConfig::current();
  std::string name;
  const login_step step = login_record_step(data, login_state == 2, current ? current->name : std::string(), &name);
  if (step == LOGIN_UNCHANGED) {
    VESK_LOG(3, "vesk_mw - login as '%s' while logged in as that character: nothing changes.\n", name.c_str());
    return;
  }
  if (step == LOGIN_NEW_NAME) {
    // Selected at once: the records after this one (popups, settings)
    // belong to this character.
    MConfig::SelectConfig(name.c_str());
    login_title_name = name;
    login_config_selected = true;
  }
  last_login_time = std::time(nullptr);
  login_state = 2;
  swap_history(2);
  // In the order of the records: a later echo-off from the server wins.
  enable_local_echo();
  config_update_pending = 1;
  // A character that keeps a session log starts it at its login.
  session_log_follow_character();
  if (login_gate.request())
    apply_login();
  else
    VESK_LOG(3, "vesk_mw - login as '%s' applied at the next tick.\n", name.c_str());
}

void vesk_mw::apply_login()
{
  if (!login_title_name.empty())
    SetTitle(wxString("Ombrith - Player ") + vesk_title_safe_name(login_title_name.c_str()));
  login_title_name.clear();
  if (login_config_selected)
    MConfig::ApplyConfig();
  login_config_selected = false;
  // The connection may have ended meanwhile.
  if (login_state != 2)
    return;
  enable_automap();
  if (fkey_manager)
    fkey_manager->enable_buttons(1);
  status_panels_login();
  resize();
  Refresh();
}

void vesk_mw::login_tick()
{
  if (login_gate.tick())
    apply_login();
}

void vesk_mw::login_disconnect()
{
  // A login still waiting loses its window work with the connection; the
  // configuration it selected stays in use and the window takes it.
  login_gate.cancel();
  login_title_name.clear();
  if (login_config_selected) {
    login_config_selected = false;
    MConfig::ApplyConfig();
  }
}
