// The main window's menu identifiers and the mapping between menu items and
// the configuration's options. Free of windows, so that the mapping can be
// checked without a display; app/menus.cpp builds the menu bar from it.
#ifndef OMBRITH_APP_MENU_IDS_H
#define OMBRITH_APP_MENU_IDS_H

#include "config/config_hook.h"

enum vesk_menu_id {
  MENU_FILE_CONNECT = 1,
  MENU_FILE_DISCONNECT = 2,
  MENU_FILE_SAVE_LOGFILE = 3,
  MENU_FILE_SAVE_AND_QUIT = 4,
  MENU_CLEAR_SCROLLBACK = 6,
  MENU_LAYOUT_EMBEDDED = 7,
  MENU_LAYOUT_LEFT_TOP = 8,
  MENU_LAYOUT_LEFT_BOTTOM = 9,
  MENU_POPUP_BUTTONS = 10,
  MENU_HINT_BUTTONS = 11,
  MENU_DIRECTION_BUTTONS = 12,
  MENU_FKEY_BUTTONS = 13,
  MENU_STATUS_BAR = 14,
  MENU_SKY_BAR = 15,
  MENU_HP_BAR = 16,
  MENU_EXP_BAR = 17,
  MENU_ENEMY_HP_BAR = 18,
  MENU_GROUP_OFF = 19,
  MENU_GROUP_HORIZONTAL = 20,
  MENU_GROUP_VERTICAL = 21,
  MENU_GROUP_BAR_INVERT = 22,
  MENU_CHANNEL_WINDOW = 23,
  MENU_CHANNEL_DUPE = 24,
  MENU_COLOR_FLASH = 25,
  MENU_SELECT_LAST_COMMAND = 26,
  MENU_COMMAND_SEPARATOR = 27,
  MENU_LOCAL_ECHO = 28,
  MENU_KEYPAD_WALKING = 29,
  MENU_MAIN_SCROLLBAR = 30,
  MENU_LOCKING_SCROLLBACK = 31,
  MENU_URL_LINKING = 32,
  MENU_COMPACT_FONT = 33,
  MENU_SOUNDS = 34,
  MENU_DEFAULT_PREFS = 35,
  // Nine colours each, in the order of menu_theme_values.
  MENU_BACKGROUND_COLOR_FIRST = 36,
  MENU_BACKGROUND_COLOR_LAST = 44,
  MENU_BUTTON_COLOR_FIRST = 45,
  MENU_BUTTON_COLOR_LAST = 53,
  MENU_BG_STYLE_NONE = 54,
  MENU_BG_STYLE_SOLID = 55,
  MENU_BG_STYLE_MAZE1 = 56,
  MENU_BG_STYLE_MAZE2 = 57,
  MENU_BG_STYLE_MAZE3 = 58,
  MENU_BG_STYLE_BUBBLES = 59,
  MENU_THEME_DEFAULT = 60,
  MENU_FONT_COLORS_DEFAULT = 61,
  MENU_FONT_COLORS_ZMUD = 62,
  MENU_FONT_COLORS_GMUD = 63,
  MENU_FONT_COLORS_BRIGHT = 64,
  MENU_BIGGER_FONT = 65,
  MENU_SMALLER_FONT = 66,
  MENU_CHANGE_FONT = 67,
  MENU_CHANGE_BUTTON_FONT = 68,
  MENU_AUTOMAP = 69,
  MENU_DOCKED_MAP = 70,
  MENU_BIG_MAP = 71,
  MENU_MEDIUM_MAP = 72,
  MENU_SMALL_MAP = 73,
  MENU_INCREASE_MAP = 74,
  MENU_DECREASE_MAP = 75,
  MENU_HELP_KEYBOARD = 76,
  MENU_HELP_BASIC = 77,
  MENU_HELP_MORE = 78,
  MENU_WEB_MAIN = 79,
  MENU_WEB_FORUM = 80,
  MENU_WEB_HELP = 82,
  MENU_WEB_MAPS = 83,
  MENU_WEB_SHOPS = 84,
  MENU_WEB_SKILLS = 85,
  MENU_WEB_QUESTS = 86,
  MENU_WEB_RULES = 88,
  MENU_WEB_COMMANDS = 89,
  MENU_WEB_SOCIALS = 90,
  MENU_WEB_FAQ = 91,
  MENU_WEB_CHANGES = 92,
  MENU_HELP_ABOUT = 93,
  // The items of the first 16 popup windows, in the order they were made.
  MENU_POPUP_FIRST = 94,
  MENU_POPUP_LAST = 109,
  MENU_POPUPS_NOT_CONNECTED = 110,
  MENU_POPUPS_RESET = 111,
  MENU_PREFERENCES_WINDOW = 112,
  MENU_FILE_AUTO_RECONNECT = 113,
  MENU_FILE_LOG_SESSION = 114,
  MENU_SPEECH = 115,
  MENU_AUTOMATION_WINDOW = 120,
  // The items of the popups after the sixteenth, in the "More" submenus.
  MENU_POPUP_MORE_FIRST = 200,
  MENU_POPUP_MORE_LAST = 247,
};

// The "&Popups" menu lists every popup: the first 16 made are in the menu
// itself, the next 16 in a submenu "More" under them, the next 16 in a
// "More" inside that one, and so on; each menu lists its own newest first.
enum {
  MENU_POPUP_SLOTS = MENU_POPUP_LAST - MENU_POPUP_FIRST + 1,
  MENU_POPUP_CAPACITY = MENU_POPUP_SLOTS + MENU_POPUP_MORE_LAST - MENU_POPUP_MORE_FIRST + 1,
};
// The identifier of the item of popup `index` (0 = the first made), or 0
// past the capacity; the index an identifier stands for, or -1.
int popup_menu_id(int index);
int popup_menu_index(int id);
// How deep the item of popup `index` lies: 0 in the "&Popups" menu, 1 in
// its "More", 2 in that one's "More" ...
int popup_menu_level(int index);

// The nine colour themes in the order of their menu items (Red, Brown,
// Yellow, YGreen, Green, Cyan, Blue, Purple, Grey) and their labels.
extern const int menu_theme_values[9];
extern const char *const menu_theme_labels[9];

// The item of an on/off option (0 when the option has none).
int menu_check_id(config_key key);

// The radio item that shows `value` of a multiple-choice option (layout,
// group display, both colour themes, background style, font colours); 0
// when the option has no such group or the value has no item.
int menu_radio_id(config_key key, int value);

// The on/off options in the order their check marks are set at start-up.
extern const config_key menu_initial_check_order[24];

// The background style an item of the "Background Styles" submenu chooses,
// the font colour setting of a "Font Colors" item; -1 for other items.
int menu_background_style_value(int id);
int menu_font_colors_value(int id);

// A page of the "Online Info" menu.
struct menu_web_page {
  int id;
  bool info_server;  // on the information server rather than the web host
  const char *path;  // path and query
  const char *message;
};
// The page an item opens, or null.
const menu_web_page *menu_web_page_for(int id);
// "http://" + host + path, where host is the web host or the information
// server (port 8080 of the game's domain).
void menu_web_page_url(const menu_web_page &page, char *out, int size);

#endif
