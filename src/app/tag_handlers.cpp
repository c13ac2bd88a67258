// The main window's record dispatcher: every complete record from the
// server arrives here by name and goes to the panel or state it concerns.
// Also the redirections of received text, the server's configuration
// commands and the settings status line.
#include <cstdio>
#include <cstring>
#include <ctime>

#include <wx/string.h>

#include "app/main_window.h"
#include "config/config_store.h"
#include "input/line_edit.h"
#include "net/tag_dispatch.h"
#include "panels/button_groups.h"
#include "panels/group_display.h"
#include "panels/popup_windows.h"
#include "panels/status_panels.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"
#include "util/platform.h"
#include "util/strings.h"

// A null record becomes an empty one with length 0 before classification. classify_record maps the
// name to one kind, and each kind has exactly one case below.
void vesk_mw::process_tagged_data(const char *name, const char *data, int length)
{
  if (!data) {
    data = "";
    length = 0;
  }
  int button = 0;
  const record_kind kind = classify_record(name, &button);
  switch (kind) {
  case REC_LOGIN:
    handle_login_record(data);
    break;
  case REC_DIRS:
    handle_dirs_record(data);
    break;
  case REC_UUID:
    set_uuid(data);
    break;
  case REC_EVENT:
    handle_event_record(data);
    break;
  case REC_APPEND:
    mc_append(data);
    break;
  case REC_UNAPPEND:
    mc_unappend();
    break;
  case REC_CHDIV:
    channel_divert(data);
    break;
  case REC_CHUDIV:
    channel_undivert();
    break;
  case REC_DIVERT:
    mc_divert(data);
    break;
  case REC_UNDIVERT:
    mc_undivert();
    break;
  case REC_CONFIG:
    config_cmd_process(data);
    break;
  case REC_SOUND:
    handle_sound_record(data);
    break;
  // Every button record calls button_rows_changed, even when the button manager it concerns does
  // not exist.
  case REC_BCLEAR:
    if (hint_buttons)
      hint_buttons->clear();
    button_rows_changed();
    break;
  case REC_FKEY_BUTTON:
    if (fkey_manager)
      fkey_manager->setup_button(name, data);
    button_rows_changed();
    break;
  case REC_HINT_BUTTON:
    if (hint_buttons)
      hint_buttons->setup_button(name, data);
    button_rows_changed();
    break;
  case REC_NCOMBAT:
    // The map leaves combat, then the enemy's bar is cleared.
    automap_record(kind, data, length);
    display_enemy_hp("");
    break;
  case REC_ENEMYHP:
    display_enemy_hp(data);
    break;
  case REC_GROUP:
    if (group_display) {
      group_display->update(data);
      // The group display's position and size are read only at log level 3 or above.
      if (vesk_client_debug_log_level >= 3) {
        const wxPoint at = group_display->GetScreenPosition();
        const wxSize size = group_display->GetSize();
        VESK_LOG(3, "vesk_mw - group display of %d members, %s, size %dx%d (screen %d,%d).\n",
                 group_display->state.count(), group_display->IsShown() ? "shown" : "hidden", size.GetWidth(),
                 size.GetHeight(), at.x, at.y);
      }
    }
    break;
  case REC_XPP:
    display_xp_percentages(data);
    break;
  case REC_HP:
    display_hp(data);
    break;
  case REC_SKYSTATE:
    if (status_bar)
      status_bar->update_sky_display(data);
    break;
  case REC_ICONS:
    if (status_bar)
      status_bar->update_icon_display(data);
    break;
  case REC_MAP:
  case REC_WALKFAIL:
  case REC_AREANAME:
  case REC_COMBAT:
    automap_record(kind, data, length);
    break;
  case REC_WINDOW_CREATE:
    if (popup_manager)
      popup_manager->create_window(data, length);
    button_rows_changed();
    break;
  case REC_UNKNOWN:
    // The name may be null here; it is logged as "(null)".
    VESK_LOG(2, "Warning in vesk_mw::process_tagged_data(), no handler for tag '%s'.\n", name ? name : "(null)");
    break;
  }
}

void vesk_mw::handle_dirs_record(const char *data)
{
  // A negative switch_state means a bad string: it is logged and the buttons keep their state.
  // Positive enables the buttons; 0 disables them.
  dirs_record d = parse_dirs_record(data);
  if (d.switch_state < 0)
    VESK_LOG(2, "Warning in vesk_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
  else if (direction_buttons && d.switch_state)
    direction_buttons->enable();
  else if (direction_buttons)
    direction_buttons->disable();
  // Exits are applied whenever the record has them, even after a bad switch state.
  // last_exits_value is what the spoken exits readout reads.
  if (d.has_exits) {
    last_exits_value = d.exits;
    if (direction_buttons)
      direction_buttons->enable(d.exits);
    set_automap_exits(d.exits);
  }
}

void vesk_mw::handle_event_record(const char *data)
{
  // rest starts as an empty string, so colour flash parsing gets valid text even if classify_event
  // does not set it.
  const char *rest = "";
  switch (classify_event(data, &rest)) {
  case EVENT_COLORFLASH:
    if (MConfig::GetColorFlash() && current_output_display)
      current_output_display->text_control->parse_colorflash(rest);
    break;
  case EVENT_MCPONG:
    last_ping_ms = (int)ping_time_ms(vesk_gettimeofday_useconds(), ping_sent_usec);
    VESK_LOG(3, "vesk_mw - ping time %d ms.\n", last_ping_ms);
    // An answer without a ping sent measures nothing (it would show the time
    // since 1970 as the ping).
    if (ping_sent_usec)
      record_ping_time(last_ping_ms);
    else
      VESK_LOG(2, "vesk_mw - mcpong without a ping sent, ignored.\n");
    break;
  case EVENT_NEWCREATE:
    // login_state is 1 during character creation and 3 after logoff; 2 is logged in, which the
    // speech and status code test for.
    login_state = 1;
    break;
  case EVENT_LOGOFF:
    login_state = 3;
    break;
  case EVENT_UNKNOWN:
    VESK_LOG(2, "Warning in vesk_mw::process_tagged_data(), got unhandled event '%s'.\n", data ? data : "(null)");
    break;
  }
}

// After an unknown popup name, the text that follows goes to the main display, preceded by this
// notice.
void vesk_mw::redirect_to_unknown_popup()
{
  current_output_display = main_text_display;
  main_text_display->reset_colors();
  main_text_display->write("\n");
  main_text_display->write("Sorry, no popup window by that name has been defined.\n");
  main_text_display->write("\n");
  main_text_display->refresh_text();
}

void vesk_mw::mc_divert(const char *name)
{
  vesk_ansi_display *target = find_popup_display(name);
  if (!target) {
    redirect_to_unknown_popup();
    return;
  }
  current_output_display = target;
  // A divert suspends updates and clears the popup's scrollback, so the popup shows only the new
  // text. An append (mc_append) keeps the old text and leaves updates running.
  target->suspend_updates();
  target->clear_scrollback();
}

void vesk_mw::mc_append(const char *name)
{
  vesk_ansi_display *target = find_popup_display(name);
  if (!target) {
    redirect_to_unknown_popup();
    return;
  }
  current_output_display = target;
}

void vesk_mw::mc_undivert()
{
  // Without an active diversion the main display keeps following its text.
  if (current_output_display && current_output_display != main_text_display) {
    // The scroll position is read before updates resume and written back after them. It is stored
    // in divert_saved_scroll_pos.
    vesk_ansi_display *target = current_output_display;
    target->refresh();
    divert_saved_scroll_pos = target->get_scroll_position();
    target->resume_updates();
    target->disable_and_set_scroll_position(divert_saved_scroll_pos);
  }
  current_output_display = main_text_display;
}

void vesk_mw::mc_unappend()
{
  // An append never suspended updates, so there is nothing to resume: the popup is refreshed and
  // scrolled to its newest line.
  if (current_output_display && current_output_display != main_text_display) {
    current_output_display->refresh();
    current_output_display->scroll_to_bottom();
  }
  current_output_display = main_text_display;
}

namespace {

void log_bad_config_argument(config_target target, const char *argument)
{
  // Each target has its own format string, which takes the argument as its only value. A null
  // argument prints as "(null)".
  VESK_LOG(2, config_bad_argument_format(target), argument ? argument : "(null)");
}

} // namespace

void vesk_mw::config_cmd_process(const char *command)
{
  config_command c = parse_config_command(command);
  // The checks run in order: null, unknown target, no action, bad argument. Only a command that
  // passes all four changes anything.
  if (c.target == CFG_NULL) {
    VESK_LOG(2, "Warning in vesk_mw::config_cmd_process() - got null string?\n");
    return;
  }
  if (c.target == CFG_UNKNOWN) {
    VESK_LOG(2, "Warning in vesk_mw::config_cmd_process() - got unknown command '%s'.\n", command);
    return;
  }
  if (c.action == CFG_NONE)
    return;
  if (c.action == CFG_BAD_ARGUMENT) {
    log_bad_config_argument(c.target, c.argument);
    return;
  }
  // Every action except disable counts as on. Example: flash on the automap enables it if it was
  // off, then flashes it.
  const int on = c.action == CFG_DISABLE ? 0 : 1;
  switch (c.target) {
  case CFG_AUTOMAP:
    // The setter is called only on a real change.
    if (MConfig::GetAutomapEnable() != on)
      set_automap_display_enable(on);
    if (c.action == CFG_FLASH)
      flash_automap();
    break;
  case CFG_HINT_BUTTONS:
    MConfig::SetHintButton(on);
    if (c.action == CFG_FLASH && hint_buttons)
      hint_buttons->start_newbie_demo_mode_flashing();
    break;
  case CFG_FKEY_BUTTONS:
    MConfig::SetFkeyButton(on);
    break;
  // This target sets the health bar option, and its flash goes to the status display.
  case CFG_STATUS_BAR:
    MConfig::SetHpbarEnable(on);
    if (c.action == CFG_FLASH && status_display)
      status_display->start_newbie_demo_mode_flashing();
    break;
  case CFG_POPUP_BUTTONS:
    MConfig::SetPopupDisplay(on);
    if (c.action == CFG_FLASH && popup_manager)
      popup_manager->start_newbie_demo_mode_flashing();
    break;
  // The main and input windows have no option: enable and disable do nothing, and every action
  // flashes them.
  case CFG_MAIN_WINDOW:
    main_text_display->start_newbie_demo_mode_flashing();
    break;
  case CFG_INPUT_WINDOW:
    if (input_window)
      input_window->start_newbie_demo_mode_flashing();
    break;
  case CFG_DIRECTION_BUTTONS:
    MConfig::SetDirectionButton(on);
    break;
  case CFG_EXP_BAR:
    MConfig::SetExpDisplay(on);
    break;
  // These two targets have already returned above; they are listed so that the switch names every
  // target.
  case CFG_NULL:
  case CFG_UNKNOWN:
    break;
  }
}

reported_options vesk_reported_options()
{
  // This is a snapshot of the options in use when it is called. Only voting_reminders comes from a
  // global instead of MConfig.
  reported_options o;
  o.sound = MConfig::GetSystemAudio();
  o.command_separator = MConfig::GetCommandSeparator();
  o.direction_buttons = MConfig::GetDirectionButton();
  o.hint_buttons = MConfig::GetHintButton();
  o.fkey_buttons = MConfig::GetFkeyButton();
  o.status_bar = MConfig::GetStatusBar();
  o.sky_bar = MConfig::GetSkyBar();
  o.experience_bar = MConfig::GetExpDisplay();
  o.health_bar = MConfig::GetHpbarEnable();
  o.enemy_bar = MConfig::GetEnemyHpbarEnable();
  o.popup_buttons = MConfig::GetPopupDisplay();
  o.group_display = MConfig::GetGroupStatus();
  o.layout = MConfig::GetLayout();
  o.automap_enabled = MConfig::GetAutomapEnable();
  o.automap_docked = MConfig::GetAutomapDocked();
  o.channel_window = MConfig::GetChannelWindow();
  o.channel_duplicate = MConfig::GetChannelDupe();
  o.color_flash = MConfig::GetColorFlash();
  o.font_colors = MConfig::GetFontColors();
  o.voting_reminders = global_voting_reminder_enable;
  o.button_theme = MConfig::GetButtonTheme();
  o.background_color = MConfig::GetBackgroundColor();
  o.background_style = MConfig::GetBackgroundStyle();
  return o;
}

void vesk_mw::send_config_update_to_server()
{
  // The pending flag is cleared first. The built status line is then handed to
  // handle_async_control_command with 0.
  config_update_pending = 0;
  Buffer line;
  build_status_line(line, vesk_reported_options());
  handle_async_control_command(line.text, 0);
}
