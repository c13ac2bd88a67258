/*
 * Translates between configuration settings and menu item ids in both directions, and between
 * popup slot indices and their ids. The tables are kept in menu order, so a value's position in a
 * table picks its item's id. Lookups from a setting to an id return 0 when no item matches, and
 * lookups from an id to a value return -1 outside their range. The id groups must stay
 * consecutive, in the same order as the tables.
 */
#include "app/menu_ids.h"

#include <cstdio>

#include "gfx/background.h"
#include "gfx/themes.h"

// Parallel to menu_theme_labels: entry i is the theme value of the i-th theme item, and theme_item
// turns a value into an id by its position here.
const int menu_theme_values[9] = {THEME_RED,   THEME_BROWN, THEME_YELLOW, THEME_YGREEN, THEME_GREEN,
                                  THEME_CYAN,  THEME_BLUE,  THEME_PURPLE, THEME_GREY};
const char *const menu_theme_labels[9] = {"Red", "Brown", "Yellow", "YGreen", "Green",
                                          "Cyan", "Blue", "Purple", "Grey"};

// Twenty-four settings that have check items, listed in a fixed order.
const config_key menu_initial_check_order[24] = {
    PREF_HINT_BUTTON_ENABLE, PREF_DIRECTION_BUTTON_ENABLE, PREF_FKEY_BUTTON_DISPLAY, PREF_STATUS_BAR,
    PREF_SKY_BAR,            PREF_HPBAR_ENABLE,            PREF_ENEMY_HPBAR_ENABLE,  PREF_EXP_DISPLAY,
    PREF_COLORFLASH_ENABLE,  PREF_CHANNEL_WINDOW_ENABLE,   PREF_CHANNEL_WINDOW_DUPE, PREF_POPUP_DISPLAY,
    PREF_CMD_PUSHTHROUGH,    PREF_CMD_SEPARATOR,           PREF_LOCAL_ECHO,          PREF_KEYPAD_WALKING,
    PREF_MW_SCROLLBAR_ENABLE, PREF_LOCKING_SCROLLBACK_ENABLE, PREF_URL_HOTLINKING,   PREF_COMPACT_MODE,
    PREF_SYSTEM_AUDIO,       PREF_AUTOMAP_DISPLAY,         PREF_AUTOMAP_DOCKED,      PREF_SPEECH_ENABLE,
};

// The game's web host and its information server (port 8080 of the game's
// domain).
static const char *const ombrith_info_host = "ombrith.com:8080";

namespace {

// Background style by item, from 54 ("None") to 59 ("Bubbles").
const int background_style_by_item[6] = {BG_STYLE_NONE,  BG_STYLE_SOLID, BG_STYLE_MAZE1,
                                         BG_STYLE_MAZE2, BG_STYLE_MAZE3, BG_STYLE_BUBBLES};

// Font colour setting by item, from 61 ("Default") to 64 ("Bright").
const int font_colors_by_item[4] = {0, 2, 3, 1};

// Each entry holds a menu id, whether the page is on the information server rather than
// ombrith_web_host, the path added to the host, and the message. Lookup is by id, so the order of
// entries does not matter.
const menu_web_page web_pages[] = {
    {MENU_WEB_MAIN, false, "/?mc", "\nOpening the main Ombrith web page in your browser..."},
    {MENU_WEB_FORUM, false, "/forum", "\nOpening the Ombrith Player Forums in your browser..."},
    {MENU_WEB_HELP, true, "/help", "\nOpening the help page search engine in your browser..."},
    {MENU_WEB_MAPS, false, "/maps?mc", "\nOpening the Ombrith Maps page in your web browser..."},
    {MENU_WEB_QUESTS, false, "/quests?mc", "\nOpening the Ombrith Quest Guides in your web browser..."},
    {MENU_WEB_SKILLS, true, "/spells", "\nOpening the Ombrith Spells and Skills page in your web browser..."},
    {MENU_WEB_SHOPS, true, "/shops", "\nOpening the Ombrith Stores and Shops page in your web browser..."},
    {MENU_WEB_RULES, true, "/rules", "\nOpening the Ombrith Rules in your web browser..."},
    {MENU_WEB_COMMANDS, true, "/commands", "\nOpening the Ombrith Command list in your web browser..."},
    {MENU_WEB_SOCIALS, true, "/socials", "\nOpening the Ombrith Social list in your web browser..."},
    {MENU_WEB_FAQ, true, "/faq", "\nOpening the Ombrith FAQ in your web browser..."},
    {MENU_WEB_CHANGES, true, "/changes", "\nOpening the Ombrith Changelog in your web browser..."},
};

// Returns first_id plus the theme's position; for example, THEME_YELLOW at position 2 gives
// first_id + 2. A value not in the table gives 0.
int theme_item(int first_id, int value)
{
  for (int i = 0; i < 9; ++i)
    if (menu_theme_values[i] == value)
      return first_id + i;
  return 0;
}

} // namespace

// Gives the check item for a boolean setting, or 0 when the setting has none.
int menu_check_id(config_key key)
{
  switch (key) {
  case PREF_KEYPAD_WALKING:
    return MENU_KEYPAD_WALKING;
  case PREF_URL_HOTLINKING:
    return MENU_URL_LINKING;
  case PREF_COMPACT_MODE:
    return MENU_COMPACT_FONT;
  case PREF_LOCAL_ECHO:
    return MENU_LOCAL_ECHO;
  case PREF_CMD_SEPARATOR:
    return MENU_COMMAND_SEPARATOR;
  case PREF_CMD_PUSHTHROUGH:
    return MENU_SELECT_LAST_COMMAND;
  case PREF_HINT_BUTTON_ENABLE:
    return MENU_HINT_BUTTONS;
  case PREF_DIRECTION_BUTTON_ENABLE:
    return MENU_DIRECTION_BUTTONS;
  case PREF_FKEY_BUTTON_DISPLAY:
    return MENU_FKEY_BUTTONS;
  case PREF_STATUS_BAR:
    return MENU_STATUS_BAR;
  case PREF_SKY_BAR:
    return MENU_SKY_BAR;
  case PREF_EXP_DISPLAY:
    return MENU_EXP_BAR;
  case PREF_HPBAR_ENABLE:
    return MENU_HP_BAR;
  case PREF_ENEMY_HPBAR_ENABLE:
    return MENU_ENEMY_HP_BAR;
  case PREF_GROUP_STATUS_INVERTED_BARS:
    return MENU_GROUP_BAR_INVERT;
  case PREF_POPUP_DISPLAY:
    return MENU_POPUP_BUTTONS;
  case PREF_LOCKING_SCROLLBACK_ENABLE:
    return MENU_LOCKING_SCROLLBACK;
  case PREF_MW_SCROLLBAR_ENABLE:
    return MENU_MAIN_SCROLLBAR;
  case PREF_AUTOMAP_DOCKED:
    return MENU_DOCKED_MAP;
  case PREF_AUTOMAP_DISPLAY:
    return MENU_AUTOMAP;
  case PREF_CHANNEL_WINDOW_ENABLE:
    return MENU_CHANNEL_WINDOW;
  case PREF_CHANNEL_WINDOW_DUPE:
    return MENU_CHANNEL_DUPE;
  case PREF_COLORFLASH_ENABLE:
    return MENU_COLOR_FLASH;
  case PREF_SYSTEM_AUDIO:
    return MENU_SOUNDS;
  case PREF_SPEECH_ENABLE:
    return MENU_SPEECH;
  default:
    return 0;
  }
}

// Gives the radio item for a setting's value, or 0 for an unknown key or a value with no item.
int menu_radio_id(config_key key, int value)
{
  switch (key) {
  case PREF_CURRENT_LAYOUT:
    // Layouts 0 to 2 take consecutive ids, so layout 2 gives MENU_LAYOUT_EMBEDDED + 2.
    return value >= 0 && value <= 2 ? MENU_LAYOUT_EMBEDDED + value : 0;
  case PREF_GROUP_STATUS_DISPLAY:
    return value == 0 ? MENU_GROUP_OFF
           : value == 1 ? MENU_GROUP_VERTICAL
           : value == 2 ? MENU_GROUP_HORIZONTAL
                        : 0;
  case PREF_CURRENT_THEME:
    return theme_item(MENU_BUTTON_COLOR_FIRST, value);
  case PREF_CURRENT_BACKGROUND_THEME:
    return theme_item(MENU_BACKGROUND_COLOR_FIRST, value);
  case PREF_THEME_BG_SETTING:
    for (int i = 0; i < 6; ++i)
      if (background_style_by_item[i] == value)
        return MENU_BG_STYLE_NONE + i;
    return 0;
  // Searched by value: setting 1 sits at position 3, giving MENU_FONT_COLORS_DEFAULT + 3.
  case PREF_FONT_COLORS_SETTING:
    for (int i = 0; i < 4; ++i)
      if (font_colors_by_item[i] == value)
        return MENU_FONT_COLORS_DEFAULT + i;
    return 0;
  default:
    return 0;
  }
}

// Reverses the PREF_THEME_BG_SETTING lookup. The range check relies on the six style ids being
// consecutive, and any other id gives -1.
int menu_background_style_value(int id)
{
  return id >= MENU_BG_STYLE_NONE && id <= MENU_BG_STYLE_BUBBLES ? background_style_by_item[id - MENU_BG_STYLE_NONE]
                                                                 : -1;
}

// For example, MENU_FONT_COLORS_DEFAULT + 1 gives setting 2.
int menu_font_colors_value(int id)
{
  return id >= MENU_FONT_COLORS_DEFAULT && id <= MENU_FONT_COLORS_BRIGHT
             ? font_colors_by_item[id - MENU_FONT_COLORS_DEFAULT]
             : -1;
}

// Linear search of web_pages, giving nullptr when the id is not a web page item.
const menu_web_page *menu_web_page_for(int id)
{
  for (const menu_web_page &p : web_pages)
    if (p.id == id)
      return &p;
  return nullptr;
}

// Writes the host that info_server picks, then the path. std::snprintf cuts the text at size - 1
// characters and ends it with a null.
void menu_web_page_url(const menu_web_page &page, char *out, int size)
{
  std::snprintf(out, (size_t)size, "http://%s%s", page.info_server ? ombrith_info_host : ombrith_web_host, page.path);
}

// Indices below MENU_POPUP_SLOTS use the first id block, and the rest continue in the MORE block:
// MENU_POPUP_SLOTS + 1 gives MENU_POPUP_MORE_FIRST + 1. An index out of range gives 0.
int popup_menu_id(int index)
{
  if (index < 0 || index >= MENU_POPUP_CAPACITY)
    return 0;
  return index < MENU_POPUP_SLOTS ? MENU_POPUP_FIRST + index : MENU_POPUP_MORE_FIRST + (index - MENU_POPUP_SLOTS);
}

// Reverses popup_menu_id, giving -1 for ids in neither block.
int popup_menu_index(int id)
{
  if (id >= MENU_POPUP_FIRST && id <= MENU_POPUP_LAST)
    return id - MENU_POPUP_FIRST;
  if (id >= MENU_POPUP_MORE_FIRST && id <= MENU_POPUP_MORE_LAST)
    return MENU_POPUP_SLOTS + id - MENU_POPUP_MORE_FIRST;
  return -1;
}

// Which run of MENU_POPUP_SLOTS indices an index falls in; negative indices count as 0.
int popup_menu_level(int index) { return index < 0 ? 0 : index / MENU_POPUP_SLOTS; }
