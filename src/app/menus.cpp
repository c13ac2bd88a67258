// The main window's menu bar: seven menus, the check marks that follow the
// configuration whoever changes an option, and the handlers of the items.
// Most handlers only set an option through the configuration store; the
// store's hook (installed by the main window) ticks the item and carries out
// the visible effect, so a change from the server or a keyboard shortcut
// shows in the menus as well.
#include <dlfcn.h>

#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>

#include "app/automation_window.h"
#include "app/client_commands.h"
#include "app/main_window.h"
#include "app/menu_ids.h"
#include "app/preferences_window.h"
#include "config/config_store.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "text/ansi_display.h"
#include "text/ansi_palette.h"
#include "util/debug_log.h"

namespace {

using menu_handler = void (vesk_mw::*)(wxCommandEvent &);

// Pairs one menu identifier with the member of vesk_mw that handles it; menu_command compares the
// event's identifier against these pairs.
struct menu_binding {
  int id;
  menu_handler handler;
};

// menu_command scans this table in order and calls the first entry whose id matches. A duplicate
// id would therefore leave its later handler unreachable. An item missing from the table, and
// outside both popup ranges, falls through to event.Skip. MENU_WEB_MAPS is appended to both the
// Maps and the Online Info menus, so its one entry serves both items. The popup items and "Not
// Connected" have no entries here.
const menu_binding menu_bindings[] = {
    {MENU_FILE_CONNECT, &vesk_mw::menu_file_connect},
    {MENU_FILE_DISCONNECT, &vesk_mw::menu_file_disconnect},
    {MENU_FILE_AUTO_RECONNECT, &vesk_mw::menu_file_auto_reconnect},
    {MENU_FILE_LOG_SESSION, &vesk_mw::menu_file_log_session},
    {MENU_FILE_SAVE_LOGFILE, &vesk_mw::menu_file_logfile_save},
    {MENU_CLEAR_SCROLLBACK, &vesk_mw::menu_view_clear_scrollback},
    {MENU_FILE_SAVE_AND_QUIT, &vesk_mw::menu_file_save_and_quit},
    {MENU_LAYOUT_EMBEDDED, &vesk_mw::menu_view_layout_embedded},
    {MENU_LAYOUT_LEFT_TOP, &vesk_mw::menu_view_layout_left},
    {MENU_LAYOUT_LEFT_BOTTOM, &vesk_mw::menu_view_layout_left_bottom},
    {MENU_GROUP_OFF, &vesk_mw::menu_view_group_status_off},
    {MENU_GROUP_VERTICAL, &vesk_mw::menu_view_group_status_vertical},
    {MENU_GROUP_HORIZONTAL, &vesk_mw::menu_view_group_status_horizontal},
    {MENU_GROUP_BAR_INVERT, &vesk_mw::menu_view_group_status_inverted_bars},
    {MENU_STATUS_BAR, &vesk_mw::menu_pref_status_bar},
    {MENU_SKY_BAR, &vesk_mw::menu_pref_sky_bar},
    {MENU_HP_BAR, &vesk_mw::menu_pref_hpbar},
    {MENU_ENEMY_HP_BAR, &vesk_mw::menu_pref_enemy_hpbar},
    {MENU_EXP_BAR, &vesk_mw::menu_pref_exp_display},
    {MENU_COLOR_FLASH, &vesk_mw::menu_pref_colorflash},
    {MENU_CHANNEL_WINDOW, &vesk_mw::menu_pref_channel_window},
    {MENU_CHANNEL_DUPE, &vesk_mw::menu_pref_channel_dupe},
    {MENU_POPUP_BUTTONS, &vesk_mw::menu_view_popup_display},
    {MENU_FKEY_BUTTONS, &vesk_mw::menu_view_fkey_buttons},
    {MENU_DIRECTION_BUTTONS, &vesk_mw::menu_view_direction_buttons},
    {MENU_HINT_BUTTONS, &vesk_mw::menu_view_hint_buttons},
    {MENU_SELECT_LAST_COMMAND, &vesk_mw::menu_view_command_pushthrough},
    {MENU_LOCAL_ECHO, &vesk_mw::menu_view_local_echo},
    {MENU_COMMAND_SEPARATOR, &vesk_mw::menu_view_command_separator},
    {MENU_KEYPAD_WALKING, &vesk_mw::menu_view_keypad_walking},
    {MENU_MAIN_SCROLLBAR, &vesk_mw::menu_view_mw_scrollbar},
    {MENU_LOCKING_SCROLLBACK, &vesk_mw::menu_view_locking_scrollback},
    {MENU_URL_LINKING, &vesk_mw::menu_view_url_hotlinking},
    {MENU_SOUNDS, &vesk_mw::menu_view_audio_enable},
    {MENU_SPEECH, &vesk_mw::menu_view_speech},
    {MENU_DEFAULT_PREFS, &vesk_mw::menu_pref_default},
    {MENU_PREFERENCES_WINDOW, &vesk_mw::menu_preferences_window},
    {MENU_AUTOMATION_WINDOW, &vesk_mw::menu_automation_window},
    {MENU_BUTTON_COLOR_FIRST + 0, &vesk_mw::menu_theme_buttons_red},
    {MENU_BUTTON_COLOR_FIRST + 1, &vesk_mw::menu_theme_buttons_brown},
    {MENU_BUTTON_COLOR_FIRST + 2, &vesk_mw::menu_theme_buttons_yellow},
    {MENU_BUTTON_COLOR_FIRST + 3, &vesk_mw::menu_theme_buttons_ygreen},
    {MENU_BUTTON_COLOR_FIRST + 4, &vesk_mw::menu_theme_buttons_green},
    {MENU_BUTTON_COLOR_FIRST + 5, &vesk_mw::menu_theme_buttons_cyan},
    {MENU_BUTTON_COLOR_FIRST + 6, &vesk_mw::menu_theme_buttons_blue},
    {MENU_BUTTON_COLOR_FIRST + 7, &vesk_mw::menu_theme_buttons_purple},
    {MENU_BUTTON_COLOR_FIRST + 8, &vesk_mw::menu_theme_buttons_grey},
    {MENU_BACKGROUND_COLOR_FIRST + 0, &vesk_mw::menu_theme_background_red},
    {MENU_BACKGROUND_COLOR_FIRST + 1, &vesk_mw::menu_theme_background_brown},
    {MENU_BACKGROUND_COLOR_FIRST + 2, &vesk_mw::menu_theme_background_yellow},
    {MENU_BACKGROUND_COLOR_FIRST + 3, &vesk_mw::menu_theme_background_ygreen},
    {MENU_BACKGROUND_COLOR_FIRST + 4, &vesk_mw::menu_theme_background_green},
    {MENU_BACKGROUND_COLOR_FIRST + 5, &vesk_mw::menu_theme_background_cyan},
    {MENU_BACKGROUND_COLOR_FIRST + 6, &vesk_mw::menu_theme_background_blue},
    {MENU_BACKGROUND_COLOR_FIRST + 7, &vesk_mw::menu_theme_background_purple},
    {MENU_BACKGROUND_COLOR_FIRST + 8, &vesk_mw::menu_theme_background_grey},
    {MENU_BG_STYLE_NONE, &vesk_mw::menu_theme_bg_none},
    {MENU_BG_STYLE_SOLID, &vesk_mw::menu_theme_bg_solid},
    {MENU_BG_STYLE_MAZE1, &vesk_mw::menu_theme_bg_maze1},
    {MENU_BG_STYLE_MAZE2, &vesk_mw::menu_theme_bg_maze2},
    {MENU_BG_STYLE_MAZE3, &vesk_mw::menu_theme_bg_maze3},
    {MENU_BG_STYLE_BUBBLES, &vesk_mw::menu_theme_bg_bubbles},
    {MENU_THEME_DEFAULT, &vesk_mw::menu_theme_default},
    {MENU_FONT_COLORS_DEFAULT, &vesk_mw::menu_view_font_color_default},
    {MENU_FONT_COLORS_ZMUD, &vesk_mw::menu_view_font_color_zmud},
    {MENU_FONT_COLORS_GMUD, &vesk_mw::menu_view_font_color_gmud},
    {MENU_FONT_COLORS_BRIGHT, &vesk_mw::menu_view_font_color_bright},
    {MENU_BIGGER_FONT, &vesk_mw::menu_view_font_incr},
    {MENU_SMALLER_FONT, &vesk_mw::menu_view_font_decr},
    {MENU_COMPACT_FONT, &vesk_mw::menu_pref_compact_mode},
    {MENU_CHANGE_FONT, &vesk_mw::menu_view_change_font},
    {MENU_CHANGE_BUTTON_FONT, &vesk_mw::menu_view_change_button_font},
    {MENU_AUTOMAP, &vesk_mw::menu_view_automap_display},
    {MENU_DOCKED_MAP, &vesk_mw::menu_view_automap_docked},
    {MENU_BIG_MAP, &vesk_mw::menu_view_map_big},
    {MENU_MEDIUM_MAP, &vesk_mw::menu_view_map_med},
    {MENU_SMALL_MAP, &vesk_mw::menu_view_map_small},
    {MENU_INCREASE_MAP, &vesk_mw::menu_view_map_incr},
    {MENU_DECREASE_MAP, &vesk_mw::menu_view_map_decr},
    {MENU_WEB_MAIN, &vesk_mw::menu_help_web_main},
    {MENU_WEB_FORUM, &vesk_mw::menu_help_web_forum},
    {MENU_WEB_HELP, &vesk_mw::menu_help_web_help},
    {MENU_WEB_MAPS, &vesk_mw::menu_help_web_maps},
    {MENU_WEB_QUESTS, &vesk_mw::menu_help_web_quests},
    {MENU_WEB_SKILLS, &vesk_mw::menu_help_web_skills},
    {MENU_WEB_SHOPS, &vesk_mw::menu_help_web_shops},
    {MENU_WEB_RULES, &vesk_mw::menu_help_web_rules},
    {MENU_WEB_COMMANDS, &vesk_mw::menu_help_web_commands},
    {MENU_WEB_SOCIALS, &vesk_mw::menu_help_web_socials},
    {MENU_WEB_FAQ, &vesk_mw::menu_help_web_faq},
    {MENU_WEB_CHANGES, &vesk_mw::menu_help_web_changes},
    {MENU_HELP_KEYBOARD, &vesk_mw::menu_help_kb_shortcuts},
    {MENU_HELP_BASIC, &vesk_mw::menu_help_mud_basic_help},
    {MENU_HELP_MORE, &vesk_mw::menu_help_mud_more_help},
    {MENU_HELP_ABOUT, &vesk_mw::menu_help_about},
    {MENU_POPUPS_RESET, &vesk_mw::popup_menu_reset_handler},
};

// Each build_* function returns a new wxMenu that build_menus hands straight to the menu bar,
// which then owns it.
wxMenu *build_file_menu()
{
  wxMenu *m = new wxMenu;
  m->Append(MENU_FILE_CONNECT, "&Connect");
  m->Append(MENU_FILE_DISCONNECT, "&Disconnect");
  // The check mark of this item follows the window's auto_reconnect member rather than a
  // configuration option; check_menu_items_from_config sets it last.
  m->AppendCheckItem(MENU_FILE_AUTO_RECONNECT, "Reconnect &Automatically");
  m->AppendSeparator();
  m->Append(MENU_FILE_SAVE_LOGFILE, "&Save Logfile");
  m->AppendCheckItem(MENU_FILE_LOG_SESSION, "Log Session");
  m->AppendSeparator();
  m->Append(MENU_CLEAR_SCROLLBACK, "C&lear Scrollback");
  m->AppendSeparator();
  m->Append(MENU_FILE_SAVE_AND_QUIT, "Save and &Quit");
  return m;
}

// A separator ends a submenu unless it belongs to it: the "Group Display"
// submenu holds its three choices, a separator, "Bar Invert" and the bar
// switches up to the next separator of the menu.
wxMenu *build_preferences_menu()
{
  // The Layout and Group Display radio items are ticked by sync_menu_option through menu_radio_id,
  // so their ids must stay in step with the values that the handlers below store.
  wxMenu *m = new wxMenu;
  wxMenu *layout = new wxMenu;
  layout->AppendRadioItem(MENU_LAYOUT_EMBEDDED, "Embedded");
  layout->AppendRadioItem(MENU_LAYOUT_LEFT_TOP, "Left Top");
  layout->AppendRadioItem(MENU_LAYOUT_LEFT_BOTTOM, "Left Bottom");
  m->AppendSubMenu(layout, "Layout");

  wxMenu *group = new wxMenu;
  // The items run Off, Vertical, Horizontal, but their ids run 19, 21, 20. The handlers store 0,
  // 1, 2 in menu order, so the ids do not follow the values.
  group->AppendRadioItem(MENU_GROUP_OFF, "Off");
  group->AppendRadioItem(MENU_GROUP_VERTICAL, "Vertical");
  group->AppendRadioItem(MENU_GROUP_HORIZONTAL, "Horizontal");
  group->AppendSeparator();
  // "Bar Invert" is ticked at start-up on its own, from UseGroupStatusInvertedBars, before the
  // options in menu_initial_check_order.
  group->AppendCheckItem(MENU_GROUP_BAR_INVERT, "Bar Invert");
  group->AppendCheckItem(MENU_STATUS_BAR, "&Status Bar");
  group->AppendCheckItem(MENU_SKY_BAR, "S&ky Bar");
  group->AppendCheckItem(MENU_HP_BAR, "HP Bar");
  group->AppendCheckItem(MENU_ENEMY_HP_BAR, "Enemy HP Bar");
  group->AppendCheckItem(MENU_EXP_BAR, "E&xp Bar");
  group->AppendCheckItem(MENU_COLOR_FLASH, "Show &Color Flash Events");
  m->AppendSubMenu(group, "Group Display");
  m->AppendSeparator();

  m->AppendCheckItem(MENU_CHANNEL_WINDOW, "Tabbed &Channel Window");
  m->AppendCheckItem(MENU_CHANNEL_DUPE, "D&uplicate Channel Sends in Main Window");
  m->AppendSeparator();
  m->AppendCheckItem(MENU_POPUP_BUTTONS, "&Popup Buttons");
  m->AppendCheckItem(MENU_FKEY_BUTTONS, "&Function Key Buttons");
  m->AppendCheckItem(MENU_DIRECTION_BUTTONS, "&Direction Buttons");
  m->AppendCheckItem(MENU_HINT_BUTTONS, "&Hint Buttons");
  m->AppendSeparator();
  m->AppendCheckItem(MENU_SELECT_LAST_COMMAND, "Select &Last Command");
  m->AppendCheckItem(MENU_LOCAL_ECHO, "&Enable Local Echo");
  m->AppendCheckItem(MENU_COMMAND_SEPARATOR, "Command Separator");
  m->AppendCheckItem(MENU_KEYPAD_WALKING, "Move Using &Number Pad");
  m->AppendSeparator();
  m->AppendCheckItem(MENU_MAIN_SCROLLBAR, "Main Scrollbar");
  m->AppendCheckItem(MENU_LOCKING_SCROLLBACK, "Locking Scrollback");
  m->AppendCheckItem(MENU_URL_LINKING, "Enable URL Linking");
  m->AppendSeparator();
  m->AppendCheckItem(MENU_SOUNDS, "Enable Sounds");
  // The third argument is the item's help string, which the toolkit shows in the frame's status
  // bar while the item is highlighted.
  m->AppendCheckItem(MENU_SPEECH, "Speech", "Speak the game's text and the panels' readouts");
  m->AppendSeparator();
  // A plain item with no check mark. Its handler only resets the store, and the marks follow
  // through the store's hook.
  m->Append(MENU_DEFAULT_PREFS, "Use Default Preferences");
  m->AppendSeparator();
  // Ctrl+, also opens it from the command line (line_keys).
  m->Append(MENU_PREFERENCES_WINDOW, "P&references...\tCtrl+,");
  // A plain item that opens the automation window through menu_automation_window.
  m->Append(MENU_AUTOMATION_WINDOW, "&Aliases, Macros and Triggers...");
  return m;
}

// Item i of each colour submenu gets id FIRST + i and label menu_theme_labels[i], and its handler
// stores menu_theme_values[i]. The loop count of 9 matches both id ranges: 36..44 and 45..53 each
// hold 9 ids.
wxMenu *build_themes_menu()
{
  wxMenu *m = new wxMenu;
  wxMenu *buttons = new wxMenu;
  for (int i = 0; i < 9; ++i)
    buttons->AppendRadioItem(MENU_BUTTON_COLOR_FIRST + i, menu_theme_labels[i]);
  m->AppendSubMenu(buttons, "Button Colors");
  wxMenu *background = new wxMenu;
  for (int i = 0; i < 9; ++i)
    background->AppendRadioItem(MENU_BACKGROUND_COLOR_FIRST + i, menu_theme_labels[i]);
  m->AppendSubMenu(background, "Background Colors");
  wxMenu *styles = new wxMenu;
  // The ids run 54..59 in menu order, but the stored values are 0, 1, 2, 3, 5, 4. Maze3 stores 5
  // and Bubbles stores 4.
  styles->AppendRadioItem(MENU_BG_STYLE_NONE, "None");
  styles->AppendRadioItem(MENU_BG_STYLE_SOLID, "Solid");
  styles->AppendRadioItem(MENU_BG_STYLE_MAZE1, "Maze1");
  styles->AppendRadioItem(MENU_BG_STYLE_MAZE2, "Maze2");
  styles->AppendRadioItem(MENU_BG_STYLE_MAZE3, "Maze3");
  styles->AppendRadioItem(MENU_BG_STYLE_BUBBLES, "Bubbles");
  // A plain item inside the radio submenu. It sets button theme, background colour and style
  // together, and the radio marks follow those three options.
  styles->Append(MENU_THEME_DEFAULT, "Default Color/Background");
  m->AppendSubMenu(styles, "Background Styles");
  m->AppendSeparator();

  wxMenu *fonts = new wxMenu;
  // The menu order is Default, ZMud, GMud, Bright, while the settings stored are 0, 2, 3, 1 (see
  // set_font_colors).
  fonts->AppendRadioItem(MENU_FONT_COLORS_DEFAULT, "Default");
  fonts->AppendRadioItem(MENU_FONT_COLORS_ZMUD, "ZMud Font Colors");
  fonts->AppendRadioItem(MENU_FONT_COLORS_GMUD, "GMud Font Colors");
  fonts->AppendRadioItem(MENU_FONT_COLORS_BRIGHT, "Bright Font Colors");
  // The font-size items are plain commands. Only Compact Font below keeps a check mark, which
  // follows its option.
  fonts->Append(MENU_BIGGER_FONT, "Bigger Font");
  fonts->Append(MENU_SMALLER_FONT, "Smaller Font");
  fonts->AppendCheckItem(MENU_COMPACT_FONT, "Compact Font");
  m->AppendSubMenu(fonts, "Font Colors");
  m->AppendSeparator();
  m->Append(MENU_CHANGE_FONT, "Change &Font");
  m->Append(MENU_CHANGE_BUTTON_FONT, "Change &Button Font");
  return m;
}

// Starts with a single disabled placeholder. A disabled item sends no command, and its id appears
// in no binding anyway.
wxMenu *build_popups_menu()
{
  wxMenu *m = new wxMenu;
  m->Append(MENU_POPUPS_NOT_CONNECTED, "Not Connected");
  m->Enable(MENU_POPUPS_NOT_CONNECTED, false);
  return m;
}

// The size items 71..75 form one contiguous id range that enable_menu_items enables or disables as
// a block, together with the automap option.
wxMenu *build_maps_menu()
{
  wxMenu *m = new wxMenu;
  m->Append(MENU_WEB_MAPS, "&Online Maps");
  m->AppendSeparator();
  m->AppendCheckItem(MENU_AUTOMAP, "&Automap");
  m->AppendCheckItem(MENU_DOCKED_MAP, "Docked Map");
  m->AppendSeparator();
  // The three fixed sizes map to automap sizes 15, 11 and 7 in their handlers.
  m->Append(MENU_BIG_MAP, "Big Map");
  m->Append(MENU_MEDIUM_MAP, "Medium Map");
  m->Append(MENU_SMALL_MAP, "Small Map");
  m->AppendSeparator();
  m->Append(MENU_INCREASE_MAP, "Increase Map Size");
  m->Append(MENU_DECREASE_MAP, "Decrease Map Size");
  return m;
}

// Every item here opens a page through open_web_page, which looks its id up with
// menu_web_page_for.
wxMenu *build_info_menu()
{
  wxMenu *m = new wxMenu;
  m->Append(MENU_WEB_MAIN, "Ombrith &Web Site");
  m->Append(MENU_WEB_FORUM, "Player &Forums");
  m->Append(MENU_WEB_HELP, "&Help Search");
  m->AppendSeparator();
  m->Append(MENU_WEB_MAPS, "&Maps");
  m->Append(MENU_WEB_QUESTS, "&Quests");
  m->Append(MENU_WEB_SKILLS, "S&pells and Skills");
  m->Append(MENU_WEB_SHOPS, "&Shops and Stores");
  m->AppendSeparator();
  m->Append(MENU_WEB_RULES, "Game &Rules");
  m->Append(MENU_WEB_COMMANDS, "All &Commands");
  m->Append(MENU_WEB_SOCIALS, "S&ocials");
  m->Append(MENU_WEB_FAQ, "F.A.&Q.");
  m->AppendSeparator();
  m->Append(MENU_WEB_CHANGES, "Recent &Changes");
  return m;
}

// "About" and the three help items are dispatched through menu_bindings like the others.
wxMenu *build_help_menu()
{
  wxMenu *m = new wxMenu;
  m->Append(MENU_HELP_KEYBOARD, "&Keyboard Shortcuts");
  m->Append(MENU_HELP_BASIC, "&Basic Commands");
  m->Append(MENU_HELP_MORE, "&More Commands");
  m->AppendSeparator();
  m->Append(MENU_HELP_ABOUT, "&About");
  return m;
}

// The desktop toolkit opens the menu bar with F10, a key the command line
// needs (it sends "f10" while logged in); the menus stay reachable with Alt
// and their underlined letters. The toolkit's setting is reached through the
// functions already loaded into the process, as the toolkit layer offers no
// call for it.
void release_f10_from_menu_bar()
{
  using settings_getter = void *(*)();
  using property_setter = void (*)(void *, const char *, ...);
  // RTLD_DEFAULT searches the symbols already loaded into the process. If either function is not
  // present, nothing is changed and F10 keeps its toolkit meaning.
  auto get_settings = reinterpret_cast<settings_getter>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  auto set_property = reinterpret_cast<property_setter>(dlsym(RTLD_DEFAULT, "g_object_set"));
  if (!get_settings || !set_property)
    return;
  // The settings object can be null, and then the call is skipped. The empty string clears the
  // menu-bar accelerator. The trailing null pointer, cast so it is passed pointer-sized through
  // the variadic call, ends g_object_set's list of name/value pairs.
  if (void *settings = get_settings())
    set_property(settings, "gtk-menu-bar-accel", "", static_cast<void *>(nullptr));
}

// The radio groups ticked at start-up, in this order.
const config_key radio_options[] = {PREF_CURRENT_LAYOUT, PREF_GROUP_STATUS_DISPLAY, PREF_CURRENT_THEME,
                                    PREF_CURRENT_BACKGROUND_THEME, PREF_THEME_BG_SETTING, PREF_FONT_COLORS_SETTING};

// Returns the value a check mark should show. The sound option alone is read through
// GetSystemAudio; every other key comes from get_option.
int option_value(config_key key)
{
  return key == PREF_SYSTEM_AUDIO ? MConfig::GetSystemAudio() : MConfig::get_option(key);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and check marks

void vesk_mw::build_menus()
{
  // menu_bar must be assigned before check_menu_items_from_config runs, because check_menu_item
  // and sync_menu_option return at once while it is null.
  menu_bar = new wxMenuBar;
  menu_bar->Append(build_file_menu(), "&File");
  menu_bar->Append(build_preferences_menu(), "&Preferences");
  menu_bar->Append(build_themes_menu(), "&Themes");
  menu_bar->Append(build_popups_menu(), "&Popups");
  menu_bar->Append(build_maps_menu(), "&Maps");
  menu_bar->Append(build_info_menu(), "Online &Info");
  menu_bar->Append(build_help_menu(), "&Help");
  // SetMenuBar comes before the F10 release and the checks, so the menus exist in the frame when
  // their items are looked up.
  SetMenuBar(menu_bar);
  measure_menu_bar();
  release_f10_from_menu_bar();

  // Every menu command of the window goes through menu_command, which dispatches it to the table,
  // the popup handler or onward.
  Bind(wxEVT_MENU, &vesk_mw::menu_command, this);

  // Runs last, once every item exists, so FindItem can reach each one and tick it.
  check_menu_items_from_config();
}

// Example: id 16 is found in the table and runs menu_pref_hpbar. Id 100 is not in the table but
// falls in 94..109, so it goes to popup_menu_handler. Id 110 matches neither and is skipped on.
void vesk_mw::menu_command(wxCommandEvent &event)
{
  const int id = event.GetId();
  for (const menu_binding &b : menu_bindings)
    if (b.id == id) {
      (this->*b.handler)(event);
      return;
    }
  // Both popup ranges go to the same handler: the first 16 popups use 94..109, and the later ones
  // use 200..247 in the "More" submenus.
  if ((id >= MENU_POPUP_FIRST && id <= MENU_POPUP_LAST) || (id >= MENU_POPUP_MORE_FIRST && id <= MENU_POPUP_MORE_LAST)) {
    popup_menu_handler(event);
    return;
  }
  // Skip lets any other handler bound for the event still see an id this window does not know.
  event.Skip();
}

// Id 0 is what menu_check_id and menu_radio_id return for "no item", so it is ignored here. Plain
// items such as MENU_THEME_DEFAULT are found but not checkable, and are left alone.
void vesk_mw::check_menu_item(int id, bool on)
{
  if (!menu_bar || id <= 0)
    return;
  wxMenuItem *item = menu_bar->FindItem(id);
  if (item && item->IsCheckable())
    item->Check(on);
}

// An option with a check item takes that path. Otherwise value picks the radio item to tick, and
// checking one radio item clears the rest of its group.
void vesk_mw::sync_menu_option(config_key key, int value)
{
  if (!menu_bar)
    return;
  if (int id = menu_check_id(key)) {
    check_menu_item(id, value != 0);
    return;
  }
  // For example, a button theme whose value is missing from menu_theme_values gives 0 here and is
  // looked up again as value 1.
  int id = menu_radio_id(key, value);
  // A colour theme the menu does not list is drawn as Blue; the toolkit
  // always shows one item of a radio group as chosen, so it shows that one.
  if (!id && key == PREF_CURRENT_THEME)
    id = menu_radio_id(key, 1);
  else if (!id && key == PREF_CURRENT_BACKGROUND_THEME)
    id = menu_radio_id(key, 1);
  // If id is still 0, such as a layout value without an item, nothing changes and the previous
  // radio tick stays.
  check_menu_item(id, true);
}

// Reads the three theme options through their own getters and ticks their radio items.
void vesk_mw::check_theme_menu_items()
{
  sync_menu_option(PREF_CURRENT_THEME, MConfig::GetButtonTheme());
  sync_menu_option(PREF_CURRENT_BACKGROUND_THEME, MConfig::GetBackgroundColor());
  sync_menu_option(PREF_THEME_BG_SETTING, MConfig::GetBackgroundStyle());
}

// Ticks in a fixed order: the six radio groups, then Bar Invert, then the 24 on/off options, and
// finally the reconnect item from the window's own flag.
void vesk_mw::check_menu_items_from_config()
{
  for (config_key key : radio_options)
    sync_menu_option(key, MConfig::get_option(key));
  sync_menu_option(PREF_GROUP_STATUS_INVERTED_BARS, MConfig::UseGroupStatusInvertedBars());
  for (config_key key : menu_initial_check_order)
    sync_menu_option(key, option_value(key));
  check_menu_item(MENU_FILE_AUTO_RECONNECT, auto_reconnect != 0);
}

// Greys out the five size items, Big Map through Decrease Map (ids 71..75), while the automap is
// off. Automap and Docked Map stay usable, so the map can be switched back on.
void vesk_mw::enable_menu_items()
{
  if (!menu_bar)
    return;
  const bool on = MConfig::GetAutomapEnable() != 0;
  for (int id = MENU_BIG_MAP; id <= MENU_DECREASE_MAP; ++id)
    menu_bar->Enable(id, on);
}

// Used after the whole configuration has changed at once. It re-ticks every item, then brings the
// window's themes, palette, scrollbars and size in line with the store.
void vesk_mw::refresh_prefs()
{
  check_menu_items_from_config();
  enable_menu_items();
  // Restored defaults may name other themes and text colours than the ones
  // in use: the window takes them, so that it looks as its menus say.
  const vesk_color *buttons = current_button_theme, *background = current_background_theme;
  reset_theme();
  if (buttons != current_button_theme || background != current_background_theme)
    global_change_theme(1);
  // The palette is replaced only when the stored font-colour setting names a different one than
  // the palette in use.
  if (ansi_palette != ansi_palette_for_setting(MConfig::GetFontColors()))
    set_ansi_palette(MConfig::GetFontColors());
  reset_scrollbars();
  resize();
  Refresh();
}

void vesk_mw::change_layout()
{
  // Embedded keeps a docked map in the text area, the others beside it.
  set_automap_dock_state();
  // The resize follows the dock change, so the new sizes use the new placement of the map.
  resize();
  Refresh();
}

// ---------------------------------------------------------------------------
// File

void vesk_mw::menu_file_connect(wxCommandEvent &)
{
  // When already connected it prints a notice instead. Otherwise "connect" goes through the async
  // control-command path.
  if (socket_is_connected()) {
    display_set_default_colors();
    display_write("\nYou are already connected to the server.\n");
  } else {
    handle_async_control_command("connect", 0);
  }
  // Runs in both branches, so the notice or any output from the connect attempt is drawn.
  display_refresh();
}

void vesk_mw::menu_file_logfile_save(wxCommandEvent &)
{
  // Filter 0 is HTML and filter 1 is plain text. The player is asked before an existing file is
  // overwritten.
  wxFileDialog dialog(this, "Save Logfile", wxEmptyString, wxEmptyString,
                      "Save as HTML|*.html|Save as Plain Text|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  // A cancelled dialog saves nothing.
  if (dialog.ShowModal() != wxID_OK)
    return;
  // The path goes to the file system as UTF-8, so that a name with letters
  // outside ASCII names the file the player chose.
  const std::string path = dialog.GetPath().utf8_string();
  // A filter index of 1 (plain text) becomes a non-zero plain_text flag; index 0 writes HTML.
  save_logfile(path.c_str(), dialog.GetFilterIndex() == 1);
}

// Returns what vesk_save_scrollback_log returns. A null path is logged as "(null)" and passed on
// as an empty string.
int vesk_mw::save_logfile(const char *path, int plain_text)
{
  VESK_LOG(2, "vesk_mw::save_logfile() - '%s', %s.\n", path ? path : "(null)", plain_text ? "plain text" : "HTML");
  int ok = vesk_save_scrollback_log(*main_text_display, path ? path : "", plain_text);
  display_refresh();
  return ok;
}

void vesk_mw::menu_view_clear_scrollback(wxCommandEvent &)
{
  // Empties both the main scrollback and the channel window, then writes the notice in default
  // colours so it starts the new view.
  clear_main_scrollback();
  clear_channel_window();
  display_set_default_colors();
  display_write("\n");
  display_write("\n");
  display_write("Scrollback cleared.\n");
  display_write("\n");
  display_refresh();
}

// ---------------------------------------------------------------------------
// Preferences

void vesk_mw::menu_view_layout_embedded(wxCommandEvent &) { MConfig::SetLayout(0); }
// The layout values 0, 1, 2 follow the item order Embedded, Left Top, Left Bottom.
void vesk_mw::menu_view_layout_left(wxCommandEvent &) { MConfig::SetLayout(1); }
void vesk_mw::menu_view_layout_left_bottom(wxCommandEvent &) { MConfig::SetLayout(2); }

void vesk_mw::menu_view_group_status_off(wxCommandEvent &) { MConfig::SetGroupStatus(0); }
// Vertical stores 1 and Horizontal stores 2, even though their ids are 21 and 20.
void vesk_mw::menu_view_group_status_vertical(wxCommandEvent &) { MConfig::SetGroupStatus(1); }
void vesk_mw::menu_view_group_status_horizontal(wxCommandEvent &) { MConfig::SetGroupStatus(2); }

// Like the toggles below, this reads the stored value and writes back its opposite. The store's
// hook then moves the check mark.
void vesk_mw::menu_view_group_status_inverted_bars(wxCommandEvent &)
{
  MConfig::SetGroupStatusInvertedBars(!MConfig::UseGroupStatusInvertedBars());
}

// Each of these one-line toggles only flips an option in the store. The visible change and the
// tick come through the hook.
void vesk_mw::menu_pref_status_bar(wxCommandEvent &) { MConfig::SetStatusBar(!MConfig::GetStatusBar()); }
void vesk_mw::menu_pref_sky_bar(wxCommandEvent &) { MConfig::SetSkyBar(!MConfig::GetSkyBar()); }
void vesk_mw::menu_pref_hpbar(wxCommandEvent &) { MConfig::SetHpbarEnable(!MConfig::GetHpbarEnable()); }

void vesk_mw::menu_pref_enemy_hpbar(wxCommandEvent &)
{
  MConfig::SetEnemyHpbarEnable(!MConfig::GetEnemyHpbarEnable());
}

void vesk_mw::menu_pref_exp_display(wxCommandEvent &) { MConfig::SetExpDisplay(!MConfig::GetExpDisplay()); }
void vesk_mw::menu_pref_colorflash(wxCommandEvent &) { MConfig::SetColorFlash(!MConfig::GetColorFlash()); }

// After the toggle, the item is ticked from the value the store reads back rather than from the
// value sent.
void vesk_mw::menu_pref_channel_window(wxCommandEvent &)
{
  MConfig::SetChannelWindow(!MConfig::GetChannelWindow());
  sync_menu_option(PREF_CHANNEL_WINDOW_ENABLE, MConfig::GetChannelWindow());
}

void vesk_mw::menu_pref_channel_dupe(wxCommandEvent &)
{
  MConfig::SetChannelDupe(!MConfig::GetChannelDupe());
  // Same pattern: the mark shows the value the store now holds.
  sync_menu_option(PREF_CHANNEL_WINDOW_DUPE, MConfig::GetChannelDupe());
}

void vesk_mw::menu_view_popup_display(wxCommandEvent &) { MConfig::SetPopupDisplay(!MConfig::GetPopupDisplay()); }
void vesk_mw::menu_view_fkey_buttons(wxCommandEvent &) { MConfig::SetFkeyButton(!MConfig::GetFkeyButton()); }

void vesk_mw::menu_view_direction_buttons(wxCommandEvent &)
{
  MConfig::SetDirectionButton(!MConfig::GetDirectionButton());
}

void vesk_mw::menu_view_hint_buttons(wxCommandEvent &) { MConfig::SetHintButton(!MConfig::GetHintButton()); }

void vesk_mw::menu_view_command_pushthrough(wxCommandEvent &)
{
  MConfig::SetCommandPushthrough(!MConfig::GetCommandPushthrough());
}

void vesk_mw::menu_view_local_echo(wxCommandEvent &) { MConfig::SetLocalEcho(!MConfig::GetLocalEcho()); }

void vesk_mw::menu_view_command_separator(wxCommandEvent &)
{
  MConfig::SetCommandSeparator(!MConfig::GetCommandSeparator());
}

void vesk_mw::menu_view_keypad_walking(wxCommandEvent &) { MConfig::SetKeypadWalking(!MConfig::GetKeypadWalking()); }
void vesk_mw::menu_view_mw_scrollbar(wxCommandEvent &) { MConfig::SetMwScrollbar(!MConfig::GetMwScrollbar()); }

void vesk_mw::menu_view_locking_scrollback(wxCommandEvent &)
{
  MConfig::SetLockingScrollback(!MConfig::GetLockingScrollback());
}

void vesk_mw::menu_view_url_hotlinking(wxCommandEvent &) { MConfig::SetUrlHotlinking(!MConfig::GetUrlHotlinking()); }

// Switching sound on starts the audio output; when that fails the store
// switches the option back off, and the item follows what it kept.
void vesk_mw::menu_view_audio_enable(wxCommandEvent &)
{
  // Any non-zero value counts as on, so the toggle writes 0 for on and 1 for off.
  MConfig::SetSystemAudio(MConfig::GetSystemAudio() ? 0 : 1);
  sync_menu_option(PREF_SYSTEM_AUDIO, MConfig::GetSystemAudio());
}

// Restores the store's defaults; the hook carries the effects to the window and the marks.
void vesk_mw::menu_pref_default(wxCommandEvent &) { MConfig::UseDefaultPrefs(); }

// The preferences window receives this main window by reference.
void vesk_mw::menu_preferences_window(wxCommandEvent &) { show_preferences_window(*this); }

void vesk_mw::menu_automation_window(wxCommandEvent &) { show_automation_window(*this); }

// ---------------------------------------------------------------------------
// Themes

void vesk_mw::menu_theme_buttons_red(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[0]); }
// Each colour item stores its position's entry of menu_theme_values rather than the position
// itself. Item 1 (Brown), for example, stores menu_theme_values[1].
void vesk_mw::menu_theme_buttons_brown(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[1]); }
void vesk_mw::menu_theme_buttons_yellow(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[2]); }
void vesk_mw::menu_theme_buttons_ygreen(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[3]); }
void vesk_mw::menu_theme_buttons_green(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[4]); }
void vesk_mw::menu_theme_buttons_cyan(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[5]); }
void vesk_mw::menu_theme_buttons_blue(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[6]); }
void vesk_mw::menu_theme_buttons_purple(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[7]); }
void vesk_mw::menu_theme_buttons_grey(wxCommandEvent &) { MConfig::SetButtonTheme(menu_theme_values[8]); }

// The background colours use the same position-to-value table as the button colours.
void vesk_mw::menu_theme_background_red(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[0]); }
void vesk_mw::menu_theme_background_brown(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[1]); }
void vesk_mw::menu_theme_background_yellow(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[2]); }
void vesk_mw::menu_theme_background_ygreen(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[3]); }
void vesk_mw::menu_theme_background_green(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[4]); }
void vesk_mw::menu_theme_background_cyan(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[5]); }
void vesk_mw::menu_theme_background_blue(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[6]); }
void vesk_mw::menu_theme_background_purple(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[7]); }
void vesk_mw::menu_theme_background_grey(wxCommandEvent &) { MConfig::SetBackgroundColor(menu_theme_values[8]); }

void vesk_mw::menu_theme_bg_none(wxCommandEvent &) { MConfig::SetBackgroundStyle(0); }
void vesk_mw::menu_theme_bg_solid(wxCommandEvent &) { MConfig::SetBackgroundStyle(1); }
void vesk_mw::menu_theme_bg_maze1(wxCommandEvent &) { MConfig::SetBackgroundStyle(2); }
void vesk_mw::menu_theme_bg_maze2(wxCommandEvent &) { MConfig::SetBackgroundStyle(3); }
// Maze3 stores 5 and Bubbles stores 4, the reverse of their menu order.
// menu_background_style_value has to map ids to values the same way.
void vesk_mw::menu_theme_bg_maze3(wxCommandEvent &) { MConfig::SetBackgroundStyle(5); }
void vesk_mw::menu_theme_bg_bubbles(wxCommandEvent &) { MConfig::SetBackgroundStyle(4); }

// Three separate store writes, each going through the hook. Style 3 is the value the Maze2 item
// stores.
void vesk_mw::menu_theme_default(wxCommandEvent &)
{
  MConfig::SetButtonTheme(1);
  MConfig::SetBackgroundColor(2);
  MConfig::SetBackgroundStyle(3);
}

// Clamps a setting outside 0..3 to 0, so a setting of 7 gives the default palette. It then stores
// the setting, swaps the palette, ticks the item and announces the change. The palette affects
// only text written afterwards.
void vesk_mw::set_font_colors(int setting)
{
  // Indexed by setting: 0 default, 1 bright, 2 ZMud, 3 GMud, matching the four handlers below.
  static const char *const names[4] = {"default", "bright", "ZMud-style", "GMud-style"};
  if (setting < 0 || setting > 3)
    setting = 0;
  MConfig::SetFontColors(setting);
  set_ansi_palette(setting);
  // Ticked here directly with the clamped value, so the item always matches what was applied.
  sync_menu_option(PREF_FONT_COLORS_SETTING, setting);
  display_set_default_colors();
  display_write("\n");
  display_write("\n");
  display_write("Future text will now use ");
  display_write(names[setting]);
  display_write(" ansi colors.\n");
  display_write("\n");
  display_refresh();
}

void vesk_mw::menu_view_font_color_default(wxCommandEvent &) { set_font_colors(0); }
// ZMud stores setting 2 and GMud stores 3, while Bright, last in the menu, stores 1.
void vesk_mw::menu_view_font_color_zmud(wxCommandEvent &) { set_font_colors(2); }
void vesk_mw::menu_view_font_color_gmud(wxCommandEvent &) { set_font_colors(3); }
void vesk_mw::menu_view_font_color_bright(wxCommandEvent &) { set_font_colors(1); }

void vesk_mw::menu_view_font_incr(wxCommandEvent &) { zoom_in(); }
void vesk_mw::menu_view_font_decr(wxCommandEvent &) { zoom_out(); }

// The store's hook re-applies the text font once the option is stored.
void vesk_mw::menu_pref_compact_mode(wxCommandEvent &) { MConfig::SetCompactMode(!MConfig::GetCompactMode()); }

void vesk_mw::menu_view_change_font(wxCommandEvent &)
{
  // Without a text font there is nothing to start the dialog from, so it returns.
  if (!global_font)
    return;
  wxFontData data;
  data.SetInitialFont(*global_font);
  wxFontDialog dialog(this, data);
  // The chosen font is applied only if the dialog ends with OK.
  if (dialog.ShowModal() == wxID_OK)
    apply_chosen_font(dialog.GetFontData().GetChosenFont());
}

void vesk_mw::menu_view_change_button_font(wxCommandEvent &)
{
  // The dialog starts from the small button font; the large one is derived from the choice.
  if (!global_button_small_font)
    return;
  wxFontData data;
  data.SetInitialFont(*global_button_small_font);
  wxFontDialog dialog(this, data);
  if (dialog.ShowModal() == wxID_OK)
    apply_chosen_button_font(dialog.GetFontData().GetChosenFont());
}

void vesk_mw::apply_chosen_font(const wxFont &font)
{
  // An invalid font returns, leaving the size and the font unchanged.
  if (!global_font || !font.IsOk())
    return;
  // The point size is stored before the font is swapped, and global_font_resync then runs with
  // both in place.
  global_font_size = font.GetPointSize();
  global_font->bulk_change_font(font);
  global_font_resync();
}

void vesk_mw::apply_chosen_button_font(const wxFont &font)
{
  if (!global_button_small_font || !global_button_large_font || !font.IsOk())
    return;
  global_button_small_font->bulk_change_font(font);
  wxFont larger(font);
  // The large button font is the chosen font two points bigger: a 9-point choice gives 11 points.
  larger.SetPointSize(font.GetPointSize() + 2);
  global_button_large_font->bulk_change_font(larger);
  button_font_resync();
}

// ---------------------------------------------------------------------------
// Maps

void vesk_mw::menu_view_automap_display(wxCommandEvent &) { toggle_automap_display(); }

void vesk_mw::menu_view_automap_docked(wxCommandEvent &)
{
  // Docking first switches the automap display on if it is off, so the docked state applies to a
  // shown map.
  if (!MConfig::GetAutomapEnable())
    set_automap_display_enable(1);
  MConfig::SetAutomapDocked(!MConfig::GetAutomapDocked());
  // The item is ticked from the stored value before the dock state and layout are redone.
  sync_menu_option(PREF_AUTOMAP_DOCKED, MConfig::GetAutomapDocked());
  set_automap_dock_state();
  resize();
  Refresh();
}

// The sizes go to the automap, which keeps them in the configuration.
void vesk_mw::menu_view_map_big(wxCommandEvent &) { set_automap_size(15); }
// Medium is 11, between Big (15) and Small (7). The increase and decrease items leave the step
// sizes to the automap.
void vesk_mw::menu_view_map_med(wxCommandEvent &) { set_automap_size(11); }
void vesk_mw::menu_view_map_small(wxCommandEvent &) { set_automap_size(7); }
void vesk_mw::menu_view_map_incr(wxCommandEvent &) { incr_automap_size(); }
void vesk_mw::menu_view_map_decr(wxCommandEvent &) { decr_automap_size(); }

// ---------------------------------------------------------------------------
// Online Info

int vesk_mw::open_web_page(int id)
{
  // An id with no page returns 0 without opening anything.
  const menu_web_page *page = menu_web_page_for(id);
  if (!page)
    return 0;
  // The buffer's size is passed along, so menu_web_page_url knows how much room it has.
  char url[256];
  menu_web_page_url(*page, url, sizeof(url));
  // If http_fork fails, it returns 0 and prints no message.
  if (!http_fork(url))
    return 0;
  // The page's message is shown only after the browser was started, and then the result is 1.
  display_set_default_colors();
  display_write("\n");
  display_write(page->message);
  display_write("\n");
  display_refresh();
  return 1;
}

// Each item passes its own id, which menu_web_page_for resolves to a page.
void vesk_mw::menu_help_web_main(wxCommandEvent &) { open_web_page(MENU_WEB_MAIN); }
void vesk_mw::menu_help_web_forum(wxCommandEvent &) { open_web_page(MENU_WEB_FORUM); }
void vesk_mw::menu_help_web_help(wxCommandEvent &) { open_web_page(MENU_WEB_HELP); }
void vesk_mw::menu_help_web_maps(wxCommandEvent &) { open_web_page(MENU_WEB_MAPS); }
void vesk_mw::menu_help_web_quests(wxCommandEvent &) { open_web_page(MENU_WEB_QUESTS); }
void vesk_mw::menu_help_web_skills(wxCommandEvent &) { open_web_page(MENU_WEB_SKILLS); }
void vesk_mw::menu_help_web_shops(wxCommandEvent &) { open_web_page(MENU_WEB_SHOPS); }
void vesk_mw::menu_help_web_rules(wxCommandEvent &) { open_web_page(MENU_WEB_RULES); }
void vesk_mw::menu_help_web_commands(wxCommandEvent &) { open_web_page(MENU_WEB_COMMANDS); }
void vesk_mw::menu_help_web_socials(wxCommandEvent &) { open_web_page(MENU_WEB_SOCIALS); }
void vesk_mw::menu_help_web_faq(wxCommandEvent &) { open_web_page(MENU_WEB_FAQ); }
void vesk_mw::menu_help_web_changes(wxCommandEvent &) { open_web_page(MENU_WEB_CHANGES); }
