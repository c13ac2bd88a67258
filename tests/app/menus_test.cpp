// The main window's menu bar: what it holds, the check marks it shows, and
// what its items do.
#include "main_window_fixture.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/menu_ids.h"
#include "gfx/font.h"
#include "text/ansi_palette.h"

namespace {

// One row of the bar as a player sees it: where it is, its label with the
// mnemonic, its kind (plain, check, radio, separator, submenu), identifier
// (for commands) and whether it can be chosen.
struct menu_row {
  // Path of menu titles from the bar down, joined by "/", e.g. "&Preferences/Layout". Titles and
  // labels keep their "&" mnemonics and any "\t" accelerator, as the toolkit returns them.
  std::string where;
  std::string label;
  char kind;  // N plain, C check, R radio, - separator, S submenu
  // walk leaves 0 on separators and submenus. It copies the toolkit's identifier only for plain,
  // check and radio items.
  int id;     // 0 where the identifier is the toolkit's
  bool enabled;
  // All five fields must match. gtest uses this for single rows and for whole vectors of rows.
  bool operator==(const menu_row &o) const
  {
    return where == o.where && label == o.label && kind == o.kind && id == o.id && enabled == o.enabled;
  }
};

// Lets gtest print a mismatching row as "where | label | kind | id | enabled/disabled".
std::ostream &operator<<(std::ostream &out, const menu_row &r)
{
  return out << r.where << " | " << r.label << " | " << r.kind << " | " << r.id << " | "
             << (r.enabled ? "enabled" : "disabled");
}

// Appends one row per item of menu, depth first. A submenu's row comes before its children, and
// their where is the parent's where plus "/" plus the submenu label: the Layout submenu under
// "&Preferences" yields rows under "&Preferences/Layout". rows is only appended to, never cleared,
// so callers start from an empty vector.
void walk(wxMenu *menu, const std::string &where, std::vector<menu_row> &rows)
{
  for (wxMenuItem *item : menu->GetMenuItems()) {
    menu_row row;
    row.where = where;
    row.label = item->GetItemLabel().utf8_string();
    row.enabled = item->IsEnabled();
    // Stays 0 for separators and submenus; only the last branch overwrites it.
    row.id = 0;
    if (item->IsSeparator()) {
      // Separators get an empty label and count as enabled whatever the toolkit reports, so they
      // compare equal to the table's separator rows.
      row.kind = '-';
      row.label.clear();
      row.enabled = true;
    } else if (item->IsSubMenu()) {
      row.kind = 'S';
    } else {
      // Anything that is neither a check nor a radio item, plain commands included, is recorded as
      // 'N'.
      row.kind = item->GetKind() == wxITEM_CHECK ? 'C' : item->GetKind() == wxITEM_RADIO ? 'R' : 'N';
      row.id = item->GetId();
    }
    rows.push_back(row);
    // Recursing after push_back puts the submenu's row ahead of its contents, which is the order
    // expected_bar lists.
    if (item->IsSubMenu())
      walk(item->GetSubMenu(), where + "/" + row.label, rows);
  }
}

// Every row of the bar in walk's order, top-level menus left to right. Identifier 83 is listed
// twice, under Maps and under Online Info. While no popup is listed, the Popups menu holds only a
// disabled "Not Connected" row.
const menu_row expected_bar[] = {
    {"&File", "&Connect", 'N', 1, true},
    {"&File", "&Disconnect", 'N', 2, true},
    {"&File", "Reconnect &Automatically", 'C', 113, true},
    {"&File", "", '-', 0, true},
    {"&File", "&Save Logfile", 'N', 3, true},
    {"&File", "Log Session", 'C', 114, true},
    {"&File", "", '-', 0, true},
    {"&File", "C&lear Scrollback", 'N', 6, true},
    {"&File", "", '-', 0, true},
    {"&File", "Save and &Quit", 'N', 4, true},

    {"&Preferences", "Layout", 'S', 0, true},
    {"&Preferences/Layout", "Embedded", 'R', 7, true},
    {"&Preferences/Layout", "Left Top", 'R', 8, true},
    {"&Preferences/Layout", "Left Bottom", 'R', 9, true},
    {"&Preferences", "Group Display", 'S', 0, true},
    {"&Preferences/Group Display", "Off", 'R', 19, true},
    {"&Preferences/Group Display", "Vertical", 'R', 21, true},
    {"&Preferences/Group Display", "Horizontal", 'R', 20, true},
    {"&Preferences/Group Display", "", '-', 0, true},
    {"&Preferences/Group Display", "Bar Invert", 'C', 22, true},
    {"&Preferences/Group Display", "&Status Bar", 'C', 14, true},
    {"&Preferences/Group Display", "S&ky Bar", 'C', 15, true},
    {"&Preferences/Group Display", "HP Bar", 'C', 16, true},
    {"&Preferences/Group Display", "Enemy HP Bar", 'C', 18, true},
    {"&Preferences/Group Display", "E&xp Bar", 'C', 17, true},
    {"&Preferences/Group Display", "Show &Color Flash Events", 'C', 25, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "Tabbed &Channel Window", 'C', 23, true},
    {"&Preferences", "D&uplicate Channel Sends in Main Window", 'C', 24, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "&Popup Buttons", 'C', 10, true},
    {"&Preferences", "&Function Key Buttons", 'C', 13, true},
    {"&Preferences", "&Direction Buttons", 'C', 12, true},
    {"&Preferences", "&Hint Buttons", 'C', 11, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "Select &Last Command", 'C', 26, true},
    {"&Preferences", "&Enable Local Echo", 'C', 28, true},
    {"&Preferences", "Command Separator", 'C', 27, true},
    {"&Preferences", "Move Using &Number Pad", 'C', 29, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "Main Scrollbar", 'C', 30, true},
    {"&Preferences", "Locking Scrollback", 'C', 31, true},
    {"&Preferences", "Enable URL Linking", 'C', 32, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "Enable Sounds", 'C', 34, true},
    {"&Preferences", "Speech", 'C', 115, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "Use Default Preferences", 'N', 35, true},
    {"&Preferences", "", '-', 0, true},
    {"&Preferences", "P&references...\tCtrl+,", 'N', 112, true},
    {"&Preferences", "&Aliases, Macros and Triggers...", 'N', 120, true},

    {"&Themes", "Button Colors", 'S', 0, true},
    {"&Themes/Button Colors", "Red", 'R', 45, true},
    {"&Themes/Button Colors", "Brown", 'R', 46, true},
    {"&Themes/Button Colors", "Yellow", 'R', 47, true},
    {"&Themes/Button Colors", "YGreen", 'R', 48, true},
    {"&Themes/Button Colors", "Green", 'R', 49, true},
    {"&Themes/Button Colors", "Cyan", 'R', 50, true},
    {"&Themes/Button Colors", "Blue", 'R', 51, true},
    {"&Themes/Button Colors", "Purple", 'R', 52, true},
    {"&Themes/Button Colors", "Grey", 'R', 53, true},
    {"&Themes", "Background Colors", 'S', 0, true},
    {"&Themes/Background Colors", "Red", 'R', 36, true},
    {"&Themes/Background Colors", "Brown", 'R', 37, true},
    {"&Themes/Background Colors", "Yellow", 'R', 38, true},
    {"&Themes/Background Colors", "YGreen", 'R', 39, true},
    {"&Themes/Background Colors", "Green", 'R', 40, true},
    {"&Themes/Background Colors", "Cyan", 'R', 41, true},
    {"&Themes/Background Colors", "Blue", 'R', 42, true},
    {"&Themes/Background Colors", "Purple", 'R', 43, true},
    {"&Themes/Background Colors", "Grey", 'R', 44, true},
    {"&Themes", "Background Styles", 'S', 0, true},
    {"&Themes/Background Styles", "None", 'R', 54, true},
    {"&Themes/Background Styles", "Solid", 'R', 55, true},
    {"&Themes/Background Styles", "Maze1", 'R', 56, true},
    {"&Themes/Background Styles", "Maze2", 'R', 57, true},
    {"&Themes/Background Styles", "Maze3", 'R', 58, true},
    {"&Themes/Background Styles", "Bubbles", 'R', 59, true},
    {"&Themes/Background Styles", "Default Color/Background", 'N', 60, true},
    {"&Themes", "", '-', 0, true},
    {"&Themes", "Font Colors", 'S', 0, true},
    {"&Themes/Font Colors", "Default", 'R', 61, true},
    {"&Themes/Font Colors", "ZMud Font Colors", 'R', 62, true},
    {"&Themes/Font Colors", "GMud Font Colors", 'R', 63, true},
    {"&Themes/Font Colors", "Bright Font Colors", 'R', 64, true},
    {"&Themes/Font Colors", "Bigger Font", 'N', 65, true},
    {"&Themes/Font Colors", "Smaller Font", 'N', 66, true},
    {"&Themes/Font Colors", "Compact Font", 'C', 33, true},
    {"&Themes", "", '-', 0, true},
    {"&Themes", "Change &Font", 'N', 67, true},
    {"&Themes", "Change &Button Font", 'N', 68, true},

    {"&Popups", "Not Connected", 'N', 110, false},

    {"&Maps", "&Online Maps", 'N', 83, true},
    {"&Maps", "", '-', 0, true},
    {"&Maps", "&Automap", 'C', 69, true},
    {"&Maps", "Docked Map", 'C', 70, true},
    {"&Maps", "", '-', 0, true},
    {"&Maps", "Big Map", 'N', 71, true},
    {"&Maps", "Medium Map", 'N', 72, true},
    {"&Maps", "Small Map", 'N', 73, true},
    {"&Maps", "", '-', 0, true},
    {"&Maps", "Increase Map Size", 'N', 74, true},
    {"&Maps", "Decrease Map Size", 'N', 75, true},

    {"Online &Info", "Ombrith &Web Site", 'N', 79, true},
    {"Online &Info", "Player &Forums", 'N', 80, true},
    {"Online &Info", "&Help Search", 'N', 82, true},
    {"Online &Info", "", '-', 0, true},
    {"Online &Info", "&Maps", 'N', 83, true},
    {"Online &Info", "&Quests", 'N', 86, true},
    {"Online &Info", "S&pells and Skills", 'N', 85, true},
    {"Online &Info", "&Shops and Stores", 'N', 84, true},
    {"Online &Info", "", '-', 0, true},
    {"Online &Info", "Game &Rules", 'N', 88, true},
    {"Online &Info", "All &Commands", 'N', 89, true},
    {"Online &Info", "S&ocials", 'N', 90, true},
    {"Online &Info", "F.A.&Q.", 'N', 91, true},
    {"Online &Info", "", '-', 0, true},
    {"Online &Info", "Recent &Changes", 'N', 92, true},

    {"&Help", "&Keyboard Shortcuts", 'N', 76, true},
    {"&Help", "&Basic Commands", 'N', 77, true},
    {"&Help", "&More Commands", 'N', 78, true},
    {"&Help", "", '-', 0, true},
    {"&Help", "&About", 'N', 93, true},
};

// Fixture adding two views of mw's menu bar: every row, and the identifiers of the ticked items.
class Menus : public MainWindowTest {
protected:
  // Walks each top-level menu with its own title as the starting where, so rows come out menu by
  // menu in bar order.
  std::vector<menu_row> bar()
  {
    std::vector<menu_row> rows;
    for (size_t i = 0; i < mw->menu_bar->GetMenuCount(); ++i)
      walk(mw->menu_bar->GetMenu(i), mw->menu_bar->GetMenuLabel(i).utf8_string(), rows);
    return rows;
  }

  // The identifiers of the ticked check and radio items.
  std::vector<int> ticked()
  {
    std::vector<int> ids;
    // Only identifiers 1 to 111 are scanned, in ascending order, so the result is sorted.
    // Checkable items numbered above 111 never appear: Reconnect at 113, Log Session at 114,
    // Speech at 115 and popups from 200. FindItem gives null for an unused identifier, and
    // IsCheckable drops plain items.
    for (int id = 1; id <= 111; ++id) {
      wxMenuItem *item = mw->menu_bar->FindItem(id);
      if (item && item->IsCheckable() && item->IsChecked())
        ids.push_back(id);
    }
    return ids;
  }
};

} // namespace

// Compares the whole bar of a freshly opened window with expected_bar, row by row.
TEST_F(Menus, TheBarHoldsEveryMenuAndItemInOrder)
{
  open_window();
  std::vector<menu_row> rows = bar();
  std::vector<menu_row> expected(std::begin(expected_bar), std::end(expected_bar));
  // The sizes must agree first, so the indexed loop stays inside both vectors; each mismatch then
  // names its row.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

TEST_F(Menus, ChecksOfAFreshConfigurationAndOfASavedOne)
{
  open_window();
  // The defaults: Left Bottom, vertical group display with inverted bars,
  // every bar and hint and popup buttons, duplicate channel sends, local echo,
  // separator, keypad walking, main scroll bar, URL links, sound, automap on
  // and docked; Blue buttons, Red background, Maze2, default font colours.
  // Sound stays ticked only where the window found an audio device (the
  // test's home has none on a machine without a sound card).
  std::vector<int> fresh{9, 10, 11, 14, 15, 16, 17, 18, 21, 22, 24, 25, 27, 28, 29, 30, 32, 36, 51, 57, 61, 69, 70};
  // fresh is sorted like ticked(). Index 17 holds 36, so inserting there places 34 between 32 and
  // 36.
  if (MConfig::GetSystemAudio())
    fresh.insert(fresh.begin() + 17, 34);
  EXPECT_EQ(ticked(), fresh);
  // Destroy defers the deletion to idle time. Processing idle events finishes it before the store
  // is changed and a second window is built from it.
  mw->Destroy();
  wxTheApp->ProcessIdle();

  // Every choice the other way round.
  MConfig::SetLayout(0);
  // Layout 0 is Embedded (7) and group display 2 is Horizontal (20), matching the values the next
  // test's choices table gives those items.
  MConfig::SetGroupStatus(2);
  MConfig::SetGroupStatusInvertedBars(0);
  // Flips every key in menu_initial_check_order except sound. Sound is forced off below, so the
  // expected list does not depend on the audio device.
  for (config_key key : menu_initial_check_order)
    if (key != PREF_SYSTEM_AUDIO)
      MConfig::set_option(key, !MConfig::get_option(key));
  MConfig::SetSystemAudio(0);
  // Theme 90 is Grey (53), background 0 is Yellow (38), style 4 is Bubbles (59) and font colours 3
  // is GMud (63).
  MConfig::SetButtonTheme(90);
  MConfig::SetBackgroundColor(0);
  MConfig::SetBackgroundStyle(4);
  MConfig::SetFontColors(3);
  // The new window reads the changed store when it is built. Its timer is stopped straight away,
  // so no timer events run during the checks.
  mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
  mw->main_timer.Stop();
  // Every boolean mark is the reverse of the fresh list. 12, 13, 23, 26, 31 and 33 appear, while
  // 69, 70 and the other defaults drop out.
  EXPECT_EQ(ticked(), (std::vector<int>{7, 12, 13, 20, 23, 26, 31, 33, 38, 53, 59, 63}));
  // The palette of the chosen font colours is the one in use.
  EXPECT_EQ(ansi_palette, ansi_color_gmud);
}

TEST_F(Menus, ChoosingAnItemChangesItsOptionAndItsMark)
{
  open_window();
  struct toggle {
    int id;
    config_key key;
  };
  const toggle toggles[] = {
      {14, PREF_STATUS_BAR},        {15, PREF_SKY_BAR},           {16, PREF_HPBAR_ENABLE},
      {18, PREF_ENEMY_HPBAR_ENABLE}, {17, PREF_EXP_DISPLAY},       {25, PREF_COLORFLASH_ENABLE},
      {23, PREF_CHANNEL_WINDOW_ENABLE}, {24, PREF_CHANNEL_WINDOW_DUPE}, {10, PREF_POPUP_DISPLAY},
      {13, PREF_FKEY_BUTTON_DISPLAY}, {12, PREF_DIRECTION_BUTTON_ENABLE}, {11, PREF_HINT_BUTTON_ENABLE},
      {26, PREF_CMD_PUSHTHROUGH},   {28, PREF_LOCAL_ECHO},        {27, PREF_CMD_SEPARATOR},
      {29, PREF_KEYPAD_WALKING},    {30, PREF_MW_SCROLLBAR_ENABLE}, {31, PREF_LOCKING_SCROLLBACK_ENABLE},
      {32, PREF_URL_HOTLINKING},    {22, PREF_GROUP_STATUS_INVERTED_BARS}, {33, PREF_COMPACT_MODE},
      {69, PREF_AUTOMAP_DISPLAY},
  };
  // Each item is chosen twice, so every option ends where it started. Each round expects the
  // stored option and the mark to be the opposite of the value read just before.
  for (const toggle &t : toggles) {
    for (int round = 0; round < 2; ++round) {
      int before = MConfig::get_option(t.key);
      choose(t.id);
      EXPECT_EQ(MConfig::get_option(t.key), !before) << t.id;
      EXPECT_EQ(checked(t.id), !before) << t.id;
    }
  }

  struct choice {
    int id;
    config_key key;
    int value;
  };
  // Values are not in item order: Yellow buttons are 0, Blue 1 and Red 2, and Maze3 is 5 while
  // Bubbles is 4. Each group ends on its default item (9, 21, 51, 36, 57), which leaves the window
  // in its fresh state.
  const choice choices[] = {
      {7, PREF_CURRENT_LAYOUT, 0},          {8, PREF_CURRENT_LAYOUT, 1},
      {9, PREF_CURRENT_LAYOUT, 2},          {19, PREF_GROUP_STATUS_DISPLAY, 0},
      {20, PREF_GROUP_STATUS_DISPLAY, 2},   {21, PREF_GROUP_STATUS_DISPLAY, 1},
      {45, PREF_CURRENT_THEME, 2},          {46, PREF_CURRENT_THEME, 40},
      {47, PREF_CURRENT_THEME, 0},          {48, PREF_CURRENT_THEME, 50},
      {49, PREF_CURRENT_THEME, 60},         {50, PREF_CURRENT_THEME, 70},
      {52, PREF_CURRENT_THEME, 80},         {53, PREF_CURRENT_THEME, 90},
      {51, PREF_CURRENT_THEME, 1},          {37, PREF_CURRENT_BACKGROUND_THEME, 40},
      {38, PREF_CURRENT_BACKGROUND_THEME, 0}, {39, PREF_CURRENT_BACKGROUND_THEME, 50},
      {40, PREF_CURRENT_BACKGROUND_THEME, 60}, {41, PREF_CURRENT_BACKGROUND_THEME, 70},
      {42, PREF_CURRENT_BACKGROUND_THEME, 1}, {43, PREF_CURRENT_BACKGROUND_THEME, 80},
      {44, PREF_CURRENT_BACKGROUND_THEME, 90}, {36, PREF_CURRENT_BACKGROUND_THEME, 2},
      {54, PREF_THEME_BG_SETTING, 0},       {55, PREF_THEME_BG_SETTING, 1},
      {56, PREF_THEME_BG_SETTING, 2},       {58, PREF_THEME_BG_SETTING, 5},
      {59, PREF_THEME_BG_SETTING, 4},       {57, PREF_THEME_BG_SETTING, 3},
  };
  for (const choice &c : choices) {
    choose(c.id);
    EXPECT_EQ(MConfig::get_option(c.key), c.value) << c.id;
    EXPECT_TRUE(checked(c.id)) << c.id;
  }
  // A new theme is the one the panels draw with.
  choose(53);
  // The drawing theme follows the choice, not only the stored value.
  EXPECT_EQ(current_button_theme, button_theme_grey);
  choose(44);
  EXPECT_EQ(current_background_theme, background_theme_grey);
}

TEST_F(Menus, MapSizeItemsFollowTheAutomapAndDockedMapSwitchesItOn)
{
  open_window();
  // The automap starts on. Unticking it greys out all five size items (71 to 75), while Automap
  // and Docked Map stay usable.
  ASSERT_EQ(MConfig::GetAutomapEnable(), 1);
  choose(69);
  EXPECT_EQ(MConfig::GetAutomapEnable(), 0);
  for (int id = 71; id <= 75; ++id)
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(70));
  EXPECT_TRUE(enabled(69));

  // Docked Map switches the automap on first, then flips docking.
  ASSERT_EQ(MConfig::GetAutomapDocked(), 1);
  // Starting from automap off and docked on, this one choice turns the automap on and undocks it.
  choose(70);
  EXPECT_EQ(MConfig::GetAutomapEnable(), 1);
  EXPECT_TRUE(checked(69));
  EXPECT_EQ(MConfig::GetAutomapDocked(), 0);
  EXPECT_FALSE(checked(70));
  for (int id = 71; id <= 75; ++id)
    EXPECT_TRUE(enabled(id)) << id;

  // The server switching the automap off greys them out again.
  mw->process_tagged_data("config", "automap disable", 15);
  EXPECT_FALSE(checked(69));
  EXPECT_FALSE(enabled(71));
  // So does Ctrl+M, the automap toggle of the command line.
  mw->toggle_automap_display();
  EXPECT_TRUE(checked(69));
  EXPECT_TRUE(enabled(71));

  struct step {
    int id;
    int before, after;
  };
  // Each step sets the size, chooses an item and reads the stored size. Big (71) gives 15, Medium
  // (72) 11 and Small (73) 7. Increase (74) adds 2. Decrease (75) takes 2 but not below 5, so 5
  // stays 5, while 6 counts as 7 and drops to 5.
  const step steps[] = {{71, 11, 15}, {72, 15, 11}, {73, 11, 7}, {74, 7, 9}, {75, 9, 7}, {75, 7, 5}, {75, 5, 5},
                        {75, 6, 5},   {74, 5, 7}};
  for (const step &s : steps) {
    // The map's own size (an even one becomes odd: 6 is 7 here).
    mw->set_automap_size(s.before);
    choose(s.id);
    EXPECT_EQ(MConfig::GetAutomapSize(), s.after) << s.id << " from " << s.before;
  }
}

TEST_F(Menus, DefaultColorBackgroundTicksBlueRedAndMaze2)
{
  open_window();
  // Maze3 stores 5 and Bubbles 4, the reverse of their order in the menu.
  choose(58);
  EXPECT_EQ(MConfig::GetBackgroundStyle(), 5);
  EXPECT_TRUE(checked(58));
  choose(59);
  EXPECT_EQ(MConfig::GetBackgroundStyle(), 4);
  EXPECT_TRUE(checked(59));
  // Together with Bubbles above, Yellow buttons and Cyan background take all three groups off
  // their defaults, so the reset must move every mark.
  choose(47);
  choose(41);
  // Cleared so the check below sees only what Default Color/Background sets.
  mw->config_update_pending = 0;
  choose(60);
  // Restored values: button theme 1 (Blue), background 2 (Red), style 3 (Maze2).
  EXPECT_EQ(MConfig::GetButtonTheme(), 1);
  EXPECT_EQ(MConfig::GetBackgroundColor(), 2);
  EXPECT_EQ(MConfig::GetBackgroundStyle(), 3);
  EXPECT_TRUE(checked(51));
  EXPECT_TRUE(checked(36));
  EXPECT_TRUE(checked(57));
  EXPECT_EQ(mw->config_update_pending, 1);
  EXPECT_EQ(current_button_theme, button_theme_blue);
  EXPECT_EQ(current_background_theme, background_theme_red);
}

TEST_F(Menus, ThemeValueWithoutAnItemShowsTheBlueItItIsDrawnWith)
{
  open_window();
  // Yellow first, so a Blue mark afterwards can only come from the value 33, which no button item
  // stores.
  choose(47);
  MConfig::SetButtonTheme(33);
  // The setter alone moves the mark; no menu choice is made.
  EXPECT_TRUE(checked(51));
  EXPECT_EQ(current_button_theme, button_theme_blue);
}

TEST_F(Menus, AServerConfigurationCommandMovesTheCheckMark)
{
  open_window();
  struct command {
    const char *text;
    int id;
    bool on;
  };
  const command commands[] = {
      {"hint_buttons disable", 11, false}, {"hint_buttons enable", 11, true},
      {"fkey_buttons enable", 13, true},   {"popup_buttons disable", 10, false},
      {"direction_buttons enable", 12, true}, {"exp_bar disable", 17, false},
      {"status_bar disable", 16, false},   {"automap disable", 69, false},
  };
  // Commands run in sequence on one window, so hint_buttons goes off and back on. The length
  // passed is the text's own, without the terminator.
  for (const command &c : commands) {
    mw->process_tagged_data("config", c.text, (int)strlen(c.text));
    EXPECT_EQ(checked(c.id), c.on) << c.text;
  }
}

TEST_F(Menus, ChangesFromElsewhereMoveTheMarks)
{
  open_window();
  // A keyboard shortcut goes through the same setters.
  MConfig::SetGroupStatus(0);
  EXPECT_TRUE(checked(19));
  MConfig::SetMwScrollbar(0);
  EXPECT_FALSE(checked(30));

  // "Use Default Preferences" restores every preference, and the window
  // shows what was restored: marks, theme and text colours.
  choose(11);
  choose(8);
  choose(52);
  choose(40);
  choose(63);
  choose(35);
  EXPECT_EQ(MConfig::GetHintButton(), 1);
  EXPECT_TRUE(checked(11));
  // The defaults also undo the setter changes above: the scrollbar (30) and Vertical (21) are
  // ticked again.
  EXPECT_TRUE(checked(30));
  EXPECT_TRUE(checked(21));
  EXPECT_TRUE(checked(9));
  EXPECT_TRUE(checked(51));
  EXPECT_TRUE(checked(36));
  EXPECT_TRUE(checked(61));
  EXPECT_EQ(current_button_theme, button_theme_blue);
  EXPECT_EQ(current_background_theme, background_theme_red);
  EXPECT_EQ(ansi_palette, ansi_color_default);

  // Logging in as another character shows that character's settings.
  MConfig::SetHintButton(0);
  MConfig::SetLayout(0);
  mw->process_tagged_data("login", "Newcomer", 8);
  EXPECT_FALSE(checked(11));
  EXPECT_TRUE(checked(7));
}

TEST_F(Menus, SoundSwitchesBackOffWhenAudioCannotStart)
{
  open_window();
  // Sound is switched off first, so choosing Sound asks to turn it on.
  MConfig::SetSystemAudio(0);
  EXPECT_FALSE(checked(34));
  // An audio output that cannot start: switching on falls back to off, and
  // the item shows what the store kept.
  struct no_audio : config_hook {
    int starts = 0;
    // Counts each attempt to start audio and reports failure by returning 0.
    int start_audio() override
    {
      ++starts;
      return 0;
    }
    // Forwards every change to the window, so marks keep following the store while this hook is
    // set.
    void option_changed(config_key key, int value) override { main_window->sync_menu_option(key, value); }
  } hook;
  MConfig::set_hook(&hook);
  choose(34);
  // The hook is a local, so it is unset right after the one choice that needs it and before it
  // goes out of scope.
  MConfig::set_hook(nullptr);
  // One start attempt was made; the store kept 0 and the mark is cleared to match.
  EXPECT_EQ(hook.starts, 1);
  EXPECT_EQ(MConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(checked(34));
}

TEST_F(Menus, ConnectWhileConnectedOnlySaysSo)
{
  demo_server_harness game;
  // With the harness passed, the window starts out connected, as the check below confirms;
  // ASSERT_NO_FATAL_FAILURE stops the test if that setup failed.
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  clear_shown();
  choose(1);
  // Five ticks give the client time to print its reply.
  for (int i = 0; i < 5; ++i)
    tick();
  EXPECT_EQ(shown(), "\n\nYou are already connected to the server.\n");
  EXPECT_TRUE(mw->socket_is_connected());
  // Nothing went to the server and no second connection was made.
  std::string line;
  // Both waits must time out after 200 with nothing. A line that did arrive is printed with the
  // failure.
  EXPECT_FALSE(game.wait_line(&line, 200)) << line;
  EXPECT_FALSE(game.wait_connected(200));
}

TEST_F(Menus, ConnectWhileDisconnectedConnects)
{
  demo_server_harness game;
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->socket_disconnect("Disconnecting.");
  // Waiting until the harness sees the drop makes sure the connection found below is a new one.
  ASSERT_TRUE(game.wait_disconnected()) << game.problem();
  choose(1);
  ASSERT_TRUE(game.wait_connected()) << game.problem();
  EXPECT_TRUE(mw->socket_is_connected());
}

TEST_F(Menus, SaveLogfileWritesHtmlOrTextAndReportsWhereItCannot)
{
  open_window();
  temp_dir out;
  clear_shown();
  // The line holds the three characters HTML escapes, so the HTML log can be checked for &lt;,
  // &gt; and &amp;.
  mw->display_write("a <red> & plain line\n");

  std::string html = out.file("log.html");
  // The second argument picks the format: 0 is HTML, 1 is plain text. 1 is returned on success.
  EXPECT_EQ(mw->save_logfile(html.c_str(), 0), 1);
  std::string page = read_file(html);
  // rfind from position 0 can only match at the start, so this checks that the page begins with
  // the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML", 0), 0u);
  EXPECT_NE(page.find("a &lt;red&gt; &amp; plain line"), std::string::npos);
  EXPECT_NE(shown().find("\n\nHTML log saved to file '" + html + "'.\n\n"), std::string::npos);

  // Plain text, even under a name ending in .html.
  std::string text = out.file("plain.html");
  // Mode 1 writes plain text regardless of the .html ending; the raw, unescaped line starts the
  // file.
  EXPECT_EQ(mw->save_logfile(text.c_str(), 1), 1);
  EXPECT_EQ(read_file(text).rfind("a <red> & plain line\n", 0), 0u);
  EXPECT_NE(shown().find("\n\nPlain text log saved to file '" + text + "'.\n\n"), std::string::npos);

  // A name with letters outside ASCII names that very file.
  std::string accented = out.file("journ\xC3\xA9\x65.txt");
  EXPECT_EQ(mw->save_logfile(accented.c_str(), 1), 1);
  // access with F_OK checks that a file with exactly these bytes as its name now exists.
  EXPECT_EQ(access(accented.c_str(), F_OK), 0);
}

TEST_F(Menus, SaveLogfileIntoAnUnwritableDirectoryWritesNothing)
{
  open_window();
  mw->display_write("something worth keeping\n");
  temp_dir out;
  std::string dir = out.file("locked");
  // 0555 grants read and search but no write, so creating a file inside fails for an ordinary
  // user.
  ASSERT_EQ(mkdir(dir.c_str(), 0555), 0);
  // Permissions do not bind the superuser; a directory of the kernel's
  // process table refuses new files to everyone.
  if (geteuid() == 0)
    dir = "/proc/self";
  std::string path = dir + "/log.html";
  clear_shown();
  // Failure returns 0 and prints the error with the path quoted.
  EXPECT_EQ(mw->save_logfile(path.c_str(), 0), 0);
  EXPECT_EQ(shown(), "\n\nError - unable to open file '" + path + "'.\nLogfile was not saved!\n\n");
  // No file of that name may exist afterwards.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  // The entry count applies only to the locked directory made here; /proc/self always has entries.
  if (geteuid() != 0) {
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    // readdir returns null at the end. "." and ".." are skipped, so an untouched directory counts
    // 0.
    while (struct dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        ++entries;
    closedir(d);
    EXPECT_EQ(entries, 0);
  }
}

TEST_F(Menus, ClearScrollbackAndFontColours)
{
  open_window();
  mw->display_write("old text\n");
  // shown() was not reset after "old text", so output holding only the confirmation shows the
  // scrollback was emptied.
  choose(6);
  EXPECT_EQ(shown(), "\n\n\nScrollback cleared.\n\n");

  struct colours {
    int id;
    int value;
    const int *palette;
    const char *name;
  };
  // Font colour values: default 0, bright 1, ZMud 2, GMud 3. The table ends on default, so the
  // window is left as it started.
  const colours table[] = {{62, 2, ansi_color_zmud, "ZMud-style"},
                           {63, 3, ansi_color_gmud, "GMud-style"},
                           {64, 1, ansi_color_bright, "bright"},
                           {61, 0, ansi_color_default, "default"}};
  for (const colours &c : table) {
    clear_shown();
    // Reset each round, so every choice must set the pending flag itself.
    mw->config_update_pending = 0;
    choose(c.id);
    EXPECT_EQ(MConfig::GetFontColors(), c.value);
    EXPECT_EQ(ansi_palette, c.palette);
    EXPECT_TRUE(checked(c.id));
    EXPECT_EQ(mw->config_update_pending, 1);
    EXPECT_EQ(shown(), std::string("\n\n\nFuture text will now use ") + c.name + " ansi colors.\n\n");
  }
}

TEST_F(Menus, FontSizeItemsAndTheFontDialogsChoices)
{
  // The shared fonts of a running client; the test program has none.
  ASSERT_EQ(global_font, nullptr);
  const int saved_size = global_font_size;
  global_font = new vesk_font(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                              wxFONTENCODING_DEFAULT);
  // The button fonts start at 7 and 9; the button font choice below resets both.
  global_button_small_font = new vesk_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
  global_button_large_font = new vesk_font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
  open_window();
  // The global and the font are both set to 10, so Bigger Font (65) gives 11 in the global, the
  // font and the store, and Smaller Font (66) takes it back to 10.
  global_font_size = 10;
  global_font->SetPointSize(10);
  choose(65);
  EXPECT_EQ(global_font_size, 11);
  EXPECT_EQ(global_font->GetPointSize(), 11);
  EXPECT_EQ(MConfig::GetFontSize(), 11);
  choose(66);
  EXPECT_EQ(global_font_size, 10);

  // At 3 "Smaller Font" changes nothing.
  global_font_size = 3;
  global_font->SetPointSize(3);
  // Putting 3 into the store as well lets all three readings be checked for staying at 3.
  MConfig::SetFont(*global_font);
  choose(66);
  EXPECT_EQ(global_font_size, 3);
  EXPECT_EQ(global_font->GetPointSize(), 3);
  EXPECT_EQ(MConfig::GetFontSize(), 3);

  wxFont chosen(14, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  // The chosen font's size and weight go into the shared font, and its size into the store.
  mw->apply_chosen_font(chosen);
  EXPECT_EQ(global_font_size, 14);
  EXPECT_EQ(global_font->GetPointSize(), 14);
  EXPECT_EQ(global_font->GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(MConfig::GetFontSize(), 14);

  wxFont buttons(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL);
  // The small button font takes the chosen size, 9, and the large one two points more, 11; the
  // style is copied to both.
  mw->apply_chosen_button_font(buttons);
  EXPECT_EQ(global_button_small_font->GetPointSize(), 9);
  EXPECT_EQ(global_button_large_font->GetPointSize(), 11);
  EXPECT_EQ(global_button_large_font->GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(MConfig::GetButtonFontSize(), 9);

  // The window goes before the fonts it was given.
  TearDown();
  mw = nullptr;
  // Deleting and nulling each global leaves them as the assertion at the top requires; the saved
  // size is put back after.
  for (vesk_font **font : {&global_font, &global_button_small_font, &global_button_large_font}) {
    delete *font;
    *font = nullptr;
  }
  global_font_size = saved_size;
}

TEST_F(Menus, WebPagesOpenThroughTheDesktopOpener)
{
  open_window();
  // A stand-in for the desktop's URL opener records what it was given.
  temp_dir bin;
  std::string record = bin.file("opened");
  // A shell script named xdg-open that appends its first argument, one per line, to record.
  write_file(bin.file("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
  ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0755), 0);
  const char *old_path = std::getenv("PATH");
  std::string saved_path = old_path ? old_path : "";
  // Its directory goes first on PATH, so it is found before any system opener. The old PATH is
  // kept for restoring.
  setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);

  struct page {
    int id;
    const char *url;
    const char *message;
  };
  const page pages[] = {
      {79, "http://www.ombrith.com/?mc", "Opening the main Ombrith web page in your browser..."},
      {80, "http://www.ombrith.com/forum", "Opening the Ombrith Player Forums in your browser..."},
      {82, "http://ombrith.com:8080/help", "Opening the help page search engine in your browser..."},
      {83, "http://www.ombrith.com/maps?mc", "Opening the Ombrith Maps page in your web browser..."},
      {86, "http://www.ombrith.com/quests?mc", "Opening the Ombrith Quest Guides in your web browser..."},
      {85, "http://ombrith.com:8080/spells", "Opening the Ombrith Spells and Skills page in your web browser..."},
      {84, "http://ombrith.com:8080/shops", "Opening the Ombrith Stores and Shops page in your web browser..."},
      {88, "http://ombrith.com:8080/rules", "Opening the Ombrith Rules in your web browser..."},
      {89, "http://ombrith.com:8080/commands", "Opening the Ombrith Command list in your web browser..."},
      {90, "http://ombrith.com:8080/socials", "Opening the Ombrith Social list in your web browser..."},
      {91, "http://ombrith.com:8080/faq", "Opening the Ombrith FAQ in your web browser..."},
      {92, "http://ombrith.com:8080/changes", "Opening the Ombrith Changelog in your web browser..."},
  };
  // Items are chosen in table order, so the recorded lines must match these URLs in the same
  // order.
  std::string expected_urls;
  for (const page &p : pages) {
    clear_shown();
    choose(p.id);
    EXPECT_EQ(shown(), std::string("\n\n\n") + p.message + "\n") << p.id;
    expected_urls += std::string(p.url) + "\n";
  }
  EXPECT_EQ(read_file(record), expected_urls);

  // Without an opener the apology with the address comes on the next tick.
  setenv("PATH", bin.file("nothing-here").c_str(), 1);
  clear_shown();
  choose(91);
  tick();
  // PATH is restored right after the tick, ahead of the check. The apology carries the FAQ address
  // of item 91.
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_EQ(shown(), "\n\n\nSorry, but I can't seem open your browser.\n\nhttp://ombrith.com:8080/faq\n\n");
}

TEST_F(Menus, PopupsMenuListsThePopupsNewestFirst)
{
  open_window();
  std::vector<std::string> toggled;
  // Both callbacks are replaced with lambdas that record what the menu passes on.
  mw->popup_menu_toggle = [&](const char *name) { toggled.push_back(name); };
  int resets = 0;
  mw->popup_menu_reset = [&] { ++resets; };

  mw->add_popup_menu_item("Chat");
  // The label shows "&&" because a single "&" marks a mnemonic in toolkit labels. The toggle
  // callback still gets the name as given.
  mw->add_popup_menu_item("Tell & Say");
  wxMenu *menu = mw->menu_bar->GetMenu(3);
  std::vector<menu_row> rows;
  walk(menu, "&Popups", rows);
  // Newest first: each item's identifier is 94 plus its position in order of addition, so the
  // second gets 95 and the first 94. A separator and Reset Window Positions (111) close the menu.
  const std::vector<menu_row> expected = {
      {"&Popups", "Tell && Say", 'C', 95, true},
      {"&Popups", "Chat", 'C', 94, true},
      {"&Popups", "", '-', 0, true},
      {"&Popups", "&Reset Window Positions", 'N', 111, true},
  };
  EXPECT_EQ(rows, expected);

  mw->check_popup_menu_item("Tell & Say", 1);
  EXPECT_TRUE(checked(95));
  EXPECT_FALSE(checked(94));
  // This name was never added; the toggled list below holds only the two real names.
  mw->check_popup_menu_item("Nowhere", 1);
  choose(95);
  choose(94);
  choose(111);
  EXPECT_EQ(toggled, (std::vector<std::string>{"Tell & Say", "Chat"}));
  EXPECT_EQ(resets, 1);

  // Past sixteen the items go into nested "More" submenus of sixteen, each
  // newest first; the context menu copies them.
  for (int i = 2; i < 40; ++i)
    mw->add_popup_menu_item(("p" + std::to_string(i)).c_str());
  EXPECT_EQ(mw->popup_menu_count, 40);
  rows.clear();
  walk(mw->menu_bar->GetMenu(3), "&Popups", rows);
  // 40 items split into 16 at the top, 16 in the first More and 8 in the second. Adding the two
  // More rows, the separator and Reset gives 44.
  ASSERT_EQ(rows.size(), 16u + 1 + 16 + 1 + 8 + 2);
  EXPECT_EQ(rows[0], (menu_row{"&Popups", "p15", 'C', 109, true}));
  EXPECT_EQ(rows[15], (menu_row{"&Popups", "Chat", 'C', 94, true}));
  EXPECT_EQ(rows[16].label, "More");
  // Items past the first sixteen take identifiers from 200: p16 is 200, p31 215 and p39 223, that
  // is 184 plus the position of addition.
  EXPECT_EQ(rows[17], (menu_row{"&Popups/More", "p31", 'C', 215, true}));
  EXPECT_EQ(rows[32], (menu_row{"&Popups/More", "p16", 'C', 200, true}));
  EXPECT_EQ(rows[33].label, "More");
  EXPECT_EQ(rows[34], (menu_row{"&Popups/More/More", "p39", 'C', 223, true}));
  EXPECT_EQ(rows[41], (menu_row{"&Popups/More/More", "p32", 'C', 216, true}));
  // walk visits the nested More menus before the top level's last two rows, so the separator and
  // Reset come at indices 42 and 43.
  EXPECT_EQ(rows[42].kind, '-');
  EXPECT_EQ(rows[43].id, 111);
  mw->check_popup_menu_item("p39", 1);
  EXPECT_TRUE(checked(223));
  choose(223);
  EXPECT_EQ(toggled.back(), "p39");
  // popup_context_menu returns a new menu owned here. Its rows, identifiers and marks match the
  // bar's.
  std::unique_ptr<wxMenu> context(mw->popup_context_menu());
  std::vector<menu_row> copied;
  walk(context.get(), "&Popups", copied);
  ASSERT_EQ(copied.size(), rows.size());
  EXPECT_EQ(copied[34].id, 223);
  EXPECT_EQ(context->FindItem(223)->IsChecked(), mw->menu_bar->IsChecked(223));
  // Sixty-four at most.
  for (int i = 40; i < 70; ++i)
    mw->add_popup_menu_item(("p" + std::to_string(i)).c_str());
  EXPECT_EQ(mw->popup_menu_count, 64);
  // Additions past 64 are refused, and the refusal is written to the log.
  EXPECT_NE(log->text().find("vesk_mw::add_popup_menu_item : too many popup windows!"), std::string::npos);

  // Clearing returns the menu to its single disabled Not Connected row, under its original title.
  mw->clear_popup_menu();
  EXPECT_EQ(mw->popup_menu_count, 0);
  rows.clear();
  walk(mw->menu_bar->GetMenu(3), "&Popups", rows);
  EXPECT_EQ(rows, (std::vector<menu_row>{{"&Popups", "Not Connected", 'N', 110, false}}));
  EXPECT_EQ(mw->menu_bar->GetMenuLabel(3), "&Popups");
}
