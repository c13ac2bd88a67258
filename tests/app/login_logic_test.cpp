// What the main window does with "login" records, without a window: which
// records change anything, and that a burst's window work is done at most
// once per tick, for the last one.
#include <gtest/gtest.h>

#include <string>

#include "app/login_logic.h"
#include "app/menu_ids.h"

TEST(LoginLogic, OnlyANewNameOrALoginFromOutChangesAnything)
{
  struct row {
    const char *data;
    bool logged_in;
    const char *current;
    login_step step;
    const char *name;
  };
  const row rows[] = {
      {"Thorin\nwelcome back", false, "", LOGIN_NEW_NAME, "Thorin"},
      {"Thorin", true, "Thorin", LOGIN_UNCHANGED, "Thorin"},
      {"Thorin\nmore text", true, "Thorin", LOGIN_UNCHANGED, "Thorin"},
      {"Thorina", true, "Thorin", LOGIN_NEW_NAME, "Thorina"},
      // The same character after a new connection logs in again.
      {"Thorin", false, "Thorin", LOGIN_NEW_NAME, "Thorin"},
      {"", false, "Thorin", LOGIN_KEEP_CONFIG, ""},
      {"\nrest", false, "Thorin", LOGIN_KEEP_CONFIG, ""},
      {"", true, "Thorin", LOGIN_UNCHANGED, ""},
      {nullptr, true, "", LOGIN_UNCHANGED, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.data ? r.data : "(null)");
    std::string name = "stale";
    EXPECT_EQ(login_record_step(r.data, r.logged_in, r.current, &name), r.step);
    EXPECT_EQ(name, r.name);
  }
  std::string name;
  login_record_step(std::string(7000, 'n').c_str(), false, "", &name);
  EXPECT_EQ(name.size(), 5999u);
}

TEST(LoginLogic, TheFirstLoginSinceATickAppliesAtOnceTheRestAtTheNextTick)
{
  login_apply_gate gate;
  // At rest, a tick has nothing to do (the window skips it).
  EXPECT_TRUE(gate.at_rest());
  EXPECT_TRUE(gate.request());
  EXPECT_FALSE(gate.at_rest());
  // A burst: all wait, as one.
  for (int i = 0; i < 3000; ++i)
    EXPECT_FALSE(gate.request());
  EXPECT_TRUE(gate.is_waiting());
  EXPECT_TRUE(gate.tick());
  // Applied at that tick: another login before the next one waits again.
  EXPECT_FALSE(gate.request());
  EXPECT_TRUE(gate.tick());
  // A quiet tick: the next login applies at once.
  EXPECT_FALSE(gate.tick());
  EXPECT_TRUE(gate.at_rest());
  EXPECT_TRUE(gate.request());
  EXPECT_FALSE(gate.request());
  // The connection ends: nothing is left waiting.
  gate.cancel();
  EXPECT_FALSE(gate.tick());
  EXPECT_FALSE(gate.tick());
  EXPECT_TRUE(gate.request());
}

TEST(PopupMenuIds, SixteenPerLevelEveryPopupHasAnItem)
{
  struct row {
    int index, id, level;
  };
  const row rows[] = {{0, 94, 0}, {15, 109, 0}, {16, 200, 1}, {31, 215, 1}, {32, 216, 2}, {39, 223, 2}, {63, 247, 3}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(popup_menu_id(r.index), r.id);
    EXPECT_EQ(popup_menu_index(r.id), r.index);
    EXPECT_EQ(popup_menu_level(r.index), r.level);
  }
  EXPECT_EQ(MENU_POPUP_CAPACITY, 64);
  EXPECT_EQ(popup_menu_id(64), 0);
  EXPECT_EQ(popup_menu_id(-1), 0);
  for (int id : {93, 110, 111, 199, 248})
    EXPECT_EQ(popup_menu_index(id), -1) << id;
}
