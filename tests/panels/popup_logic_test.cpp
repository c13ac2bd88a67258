// What the popup windows decide without a window: the "window_create"
// payload, the order of the popups, the window's text size, the button
// row, and remembered positions too near a screen edge.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "panels/popup_logic.h"

TEST(WindowCreatePayload, TruncatedPayloadsNameWhatIsMissing)
{
  struct row {
    const char *payload;
    window_create_request::error_t error;
    const char *message;
  };
  const row rows[] = {
      {"", window_create_request::NO_NAME, "Error in vesk_popup_manager::create_window(), no name.\n"},
      {"who", window_create_request::NO_NAME, "Error in vesk_popup_manager::create_window(), no name.\n"},
      {"who\n", window_create_request::NO_TITLE, "Error in vesk_popup_manager::create_window(), no title.\n"},
      {"who\nPlayers online", window_create_request::NO_TITLE,
       "Error in vesk_popup_manager::create_window(), no title.\n"},
      {"who\nPlayers online\n40 20", window_create_request::NO_SIZE,
       "Error in vesk_popup_manager::create_window(), no size.\n"},
      {"who\nPlayers online\n40 20\nwho", window_create_request::NO_COMMAND,
       "Error in vesk_popup_manager::create_window(), no command.\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.payload);
    window_create_request q = parse_window_create(r.payload, (int)strlen(r.payload));
    EXPECT_EQ(q.error, r.error);
    EXPECT_STREQ(window_create_error_message(q.error), r.message);
  }
  // The length counts, not the text beyond it.
  const char *whole = "who\nPlayers online\n40 20\nwho\n";
  EXPECT_EQ(parse_window_create(whole, 8).error, window_create_request::NO_TITLE);
  EXPECT_EQ(parse_window_create(nullptr, 10).error, window_create_request::NO_NAME);
}

TEST(WindowCreatePayload, FiveLines)
{
  const std::string payload = "who\nPlayers online\n40 20\nwho\n";
  window_create_request q = parse_window_create(payload.c_str(), (int)payload.size());
  ASSERT_EQ(q.error, window_create_request::OK);
  EXPECT_EQ(window_create_error_message(q.error), nullptr);
  EXPECT_EQ(q.name, "who");
  EXPECT_EQ(q.title, "Players online");
  EXPECT_EQ(q.columns, 40);
  EXPECT_EQ(q.rows, 20);
  EXPECT_EQ(q.refresh_command, "who");
  EXPECT_FALSE(q.noscroll || q.nowrap || q.menuonly);

  // Over-long lines are cut at 5999 and their rest skipped; the refresh
  // command is kept to 400 characters.
  const std::string long_payload = std::string(7000, 'n') + "\n" + std::string(6000, 't') + "\n12 3\n" +
                                   std::string(500, 'c') + "\nnowrap";
  q = parse_window_create(long_payload.c_str(), (int)long_payload.size());
  ASSERT_EQ(q.error, window_create_request::OK);
  EXPECT_EQ(q.name, std::string(5999, 'n'));
  EXPECT_EQ(q.title, std::string(5999, 't'));
  EXPECT_EQ(q.columns, 12);
  EXPECT_EQ(q.rows, 3);
  EXPECT_EQ(q.refresh_command, std::string(400, 'c'));
  EXPECT_TRUE(q.nowrap);
}

TEST(WindowCreatePayload, SizeLine)
{
  struct row {
    const char *size;
    int columns, rows;
  };
  const row rows[] = {
      {"40 20", 40, 20},
      {"  7\t9 extra", 7, 9},
      // Without a second word the rows are 0 (raised to 1 when sizing).
      {"40", 40, 0},
      {"", 0, 0},
      {"wide tall", 0, 0},
      {"-5 -6", -5, -6},
      // Beyond the range of int: held at its limits.
      {"99999999999 -99999999999", INT_MAX, INT_MIN},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.size);
    const std::string payload = std::string("n\nt\n") + r.size + "\nc\n";
    window_create_request q = parse_window_create(payload.c_str(), (int)payload.size());
    ASSERT_EQ(q.error, window_create_request::OK);
    EXPECT_EQ(q.columns, r.columns);
    EXPECT_EQ(q.rows, r.rows);
  }
}

TEST(WindowCreatePayload, Flags)
{
  struct row {
    const char *flags;  // the fifth line; null: the payload ends after line 4's newline
    bool noscroll, nowrap, menuonly;
  };
  const row rows[] = {
      {nullptr, false, false, false},
      {"noscroll", true, false, false},
      {"nowrap", false, true, false},
      {"menuonly", false, false, true},
      {"NoWrap menuonly", false, true, true},
      {"MENUONLY\tNOSCROLL  nowrap", true, true, true},
      // Other words are ignored, also words that only begin like a flag.
      {"sticky nowrapped menu noscroll", true, false, false},
      // The line must begin with a word: after white space the first word
      // is passed over.
      {" nowrap", false, false, false},
      {"\tmenuonly noscroll", true, false, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.flags ? r.flags : "(none)");
    const std::string payload = std::string("n\nt\n1 1\nc\n") + (r.flags ? r.flags : "");
    window_create_request q = parse_window_create(payload.c_str(), (int)payload.size());
    ASSERT_EQ(q.error, window_create_request::OK);
    EXPECT_EQ(q.noscroll, r.noscroll);
    EXPECT_EQ(q.nowrap, r.nowrap);
    EXPECT_EQ(q.menuonly, r.menuonly);
  }
  // A sixth line is not read as flags.
  const std::string six = "n\nt\n1 1\nc\nnowrap\nmenuonly";
  window_create_request q = parse_window_create(six.c_str(), (int)six.size());
  EXPECT_TRUE(q.nowrap);
  EXPECT_FALSE(q.menuonly);
}

TEST(PopupSizes, TextSizeOfTheWindow)
{
  struct row {
    int columns, rows, cw, lh, w, h;
  };
  const row rows[] = {
      // (columns x cw + 4) x (rows x lh + lh / 2 + 2)
      {40, 20, 8, 15, 324, 309},
      {80, 1, 7, 13, 564, 21},
      // Below 1 counts as 1.
      {0, -3, 8, 15, 12, 24},
      // A request far beyond any screen is held at 1000 columns and rows.
      {INT_MAX, INT_MAX, 8, 15, 8004, 15009},
  };
  for (const row &r : rows) {
    int w = 0, h = 0;
    popup_text_client_size(r.columns, r.rows, r.cw, r.lh, &w, &h);
    EXPECT_EQ(w, r.w) << r.columns << " x " << r.rows;
    EXPECT_EQ(h, r.h) << r.columns << " x " << r.rows;
  }
}

TEST(PopupSizes, TextSizeHeldToTwoThirdsOfTheScreen)
{
  struct row {
    int text_w, text_h, screen_w, screen_h, w, h;
  };
  const row rows[] = {
      // A text that fits keeps its size.
      {324, 309, 1920, 1200, 324, 309},
      {1280, 800, 1920, 1200, 1280, 800},
      // Each side on its own: at most two thirds of the screen's.
      {1281, 309, 1920, 1200, 1280, 309},
      {324, 5000, 1920, 1200, 324, 800},
      {8004, 15009, 1920, 1200, 1280, 800},
      {8004, 15009, 3840, 2160, 2560, 1440},
      // Odd screen sizes round down; a screen not yet measured or absurdly
      // small still leaves one pixel, and a huge one does not overflow.
      {8004, 15009, 1366, 767, 910, 511},
      {8004, 15009, 0, -5, 1, 1},
      {8004, 15009, 1, 1, 1, 1},
      {8004, 15009, INT_MAX, INT_MAX, 8004, 15009},
      // A size below 1 counts as 1.
      {0, -4, 1920, 1200, 1, 1},
  };
  for (const row &r : rows) {
    int w = 0, h = 0;
    popup_default_client_size(r.text_w, r.text_h, r.screen_w, r.screen_h, &w, &h);
    EXPECT_EQ(w, r.w) << r.text_w << " x " << r.text_h << " on " << r.screen_w << " x " << r.screen_h;
    EXPECT_EQ(h, r.h) << r.text_w << " x " << r.text_h << " on " << r.screen_w << " x " << r.screen_h;
  }
}

TEST(PopupSizes, DisplayInsideTheBorder)
{
  struct row {
    int W, H, x, y, w, h;
  };
  const row rows[] = {
      {300, 200, 2, 0, 296, 198},
      // A low window keeps a display 22 high.
      {300, 23, 2, 0, 296, 22},
      {300, 24, 2, 0, 296, 22},
      {3, 1, 2, 0, 1, 22},
  };
  for (const row &r : rows) {
    button_place p = popup_display_place(r.W, r.H);
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.y, r.y);
    EXPECT_EQ(p.w, r.w) << r.W << " x " << r.H;
    EXPECT_EQ(p.h, r.h) << r.W << " x " << r.H;
  }
}

TEST(PopupButtonRow, SquaresNewestFirstWhileTheyFit)
{
  // The main window's row is 46 high: 39-pixel buttons 43 apart.
  popup_row_layout r = popup_button_row(100, 600, 200, 46, 4);
  ASSERT_EQ(r.buttons.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(r.buttons[i].shown);
    EXPECT_EQ(r.buttons[i].x, 104 + i * 43);
    EXPECT_EQ(r.buttons[i].y, 604);
    EXPECT_EQ(r.buttons[i].w, 39);
    EXPECT_EQ(r.buttons[i].h, 39);
  }
  // 104 + 3 x 43 + 39 = 272 fits in 300: no arrows.
  EXPECT_FALSE(r.back.shown);
  EXPECT_FALSE(r.forward.shown);
  EXPECT_EQ(r.per_page, 4);

  EXPECT_TRUE(popup_button_row(0, 0, 100, 46, 0).buttons.empty());
  r = popup_button_row(0, 0, 100, 3, 1);
  EXPECT_EQ(r.buttons[0].w, 1);
}

TEST(PopupButtonRow, TooManyScrollAPageAtATimeBetweenArrows)
{
  // 800 wide, 64 buttons: arrows 19 wide at both ends, and between them
  // (27 .. 777) room for 17 buttons.
  struct row {
    int first;
    int shown_first, shown_last;
    bool back, forward;
  };
  const row rows[] = {
      {0, 0, 16, false, true},
      {17, 17, 33, true, true},
      {40, 40, 56, true, true},
      // The last page is full: 64 - 17 = 47.
      {60, 47, 63, true, false},
      {-5, 0, 16, false, true},
  };
  for (const row &c : rows) {
    SCOPED_TRACE(c.first);
    const popup_row_layout r = popup_button_row(0, 500, 800, 46, 64, c.first);
    ASSERT_EQ(r.per_page, 17);
    EXPECT_EQ(r.first, c.shown_first);
    EXPECT_TRUE(r.back.shown && r.forward.shown);
    EXPECT_EQ(r.back.x, 4);
    EXPECT_EQ(r.back.w, 19);
    EXPECT_EQ(r.forward.x, 800 - 19);
    EXPECT_EQ(r.back_enabled, c.back);
    EXPECT_EQ(r.forward_enabled, c.forward);
    for (int i = 0; i < 64; ++i) {
      const button_place &p = r.buttons[(size_t)i];
      EXPECT_EQ(p.shown, i >= c.shown_first && i <= c.shown_last) << i;
      if (p.shown) {
        EXPECT_EQ(p.x, 27 + (i - c.shown_first) * 43);
        // Never over an arrow.
        EXPECT_GE(p.x, r.back.x + r.back.w);
        EXPECT_LE(p.x + p.w, r.forward.x);
      }
    }
  }
  // A row too narrow for one button between the arrows shows only them.
  const popup_row_layout narrow = popup_button_row(0, 0, 60, 46, 3, 0);
  EXPECT_EQ(narrow.per_page, 0);
  for (const button_place &p : narrow.buttons)
    EXPECT_FALSE(p.shown);
}

TEST(PopupPlacement, BesideTheMainWindowNeverOverItsMenuBar)
{
  // A 1920 x 1200 screen; the main window at 0,0 984 x 728 with its menu
  // bar 30 high at 0,0.
  const popup_rect screen{0, 0, 1920, 1200}, main{0, 0, 984, 728}, bar{0, 0, 984, 30};
  struct row {
    const char *what;
    bool placed;
    int x, y, w, h;
    popup_rect main;
    int cascade;
    popup_placement::where_t where;
    int new_x, new_y;
  };
  const row rows[] = {
      {"new: right of it, level with its top", false, 48, 48, 400, 300, main, 0, popup_placement::RIGHT, 992, 0},
      {"the second open one lower", false, 48, 48, 400, 300, main, 1, popup_placement::RIGHT, 992, 24},
      {"cascade wraps after 8", false, 48, 48, 400, 300, main, 8, popup_placement::RIGHT, 992, 0},
      {"placed before: where it was", true, 1200, 400, 400, 300, main, 0, popup_placement::REMEMBERED, 1200, 400},
      {"placed over the text, not the bar: stays", true, 100, 200, 400, 300, main, 0, popup_placement::REMEMBERED, 100,
       200},
      {"placed over the menu bar: beside", true, 48, 20, 400, 300, main, 0, popup_placement::RIGHT, 992, 0},
      {"placed too near an edge: beside", true, 1900, 400, 400, 300, main, 0, popup_placement::RIGHT, 992, 0},
      {"no room right: left", false, 48, 48, 400, 300, popup_rect{1000, 100, 900, 700}, 0, popup_placement::LEFT, 592,
       100},
      {"bottom stays on the screen", false, 48, 48, 400, 300, popup_rect{0, 1000, 900, 150}, 0,
       popup_placement::RIGHT, 908, 900},
      {"screen-wide: at the right edge below the bar", false, 48, 48, 1920, 1200, main, 0,
       popup_placement::BELOW_MENU_BAR, 0, 38},
      {"wide: right-aligned below the bar", false, 48, 48, 1200, 600, main, 1, popup_placement::BELOW_MENU_BAR, 720,
       62},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    const popup_rect menu{r.main.x, r.main.y, r.main.w, 30};
    const popup_placement p = place_popup(r.placed, r.x, r.y, r.w, r.h, r.main, r.main.y == 0 ? bar : menu, screen,
                                          1920, 1200, r.cascade);
    EXPECT_EQ(p.where, r.where);
    EXPECT_EQ(p.x, r.new_x);
    EXPECT_EQ(p.y, r.new_y);
    EXPECT_FALSE((popup_rect{p.x, p.y, r.w, r.h}.intersects(r.main.y == 0 ? bar : menu)));
  }
  // The edge check is reported for the log.
  const popup_placement edge = place_popup(true, -900, 5000, 300, 200, main, bar, screen, 1920, 1200, 0);
  EXPECT_TRUE(edge.x_reset && edge.y_reset);
}

TEST(PopupPosition, TooNearAScreenEdgeBecomes48)
{
  struct row {
    int x, y, w;
    int new_x, new_y;
    bool x_reset, y_reset;
  };
  // A 1920 x 1200 screen.
  const row rows[] = {
      {100, 100, 300, 100, 100, false, false},
      // Half the window may hang off the left edge: 1 - 300 / 2 = -149.
      {-149, 10, 300, -149, 10, false, false},
      {-150, 10, 300, 48, 10, true, false},
      {-500, 10, 300, 48, 10, true, false},
      // ... and off the right edge: x must stay below 1920 - 150.
      {1769, 10, 300, 1769, 10, false, false},
      {1770, 10, 300, 48, 10, true, false},
      // The top edge must be on screen, and above the last 20 rows.
      {10, -1, 300, 10, 48, false, true},
      {10, 1179, 300, 10, 1179, false, false},
      {10, 1180, 300, 10, 48, false, true},
      {-900, 5000, 300, 48, 48, true, true},
  };
  for (const row &r : rows) {
    popup_position p = check_popup_position(r.x, r.y, r.w, 1920, 1200);
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    EXPECT_EQ(p.x, r.new_x);
    EXPECT_EQ(p.y, r.new_y);
    EXPECT_EQ(p.x_reset, r.x_reset);
    EXPECT_EQ(p.y_reset, r.y_reset);
  }
}

namespace {

struct fake_popup {
  std::string name;
  bool has_window;
};

} // namespace

TEST(PopupOrder, RowNewestFirstThenMenuOnly)
{
  fake_popup one{"one", true}, two{"two", true}, three{"three", true}, four{"four", true};
  popup_lists<fake_popup> lists;
  lists.add(&one, false);
  lists.add(&two, true);
  lists.add(&three, false);
  lists.add(&four, true);
  ASSERT_EQ(lists.count(), 4);
  // Ctrl+1 three, Ctrl+2 one, then the menu-only ones newest first.
  EXPECT_EQ(lists.nth(1), &three);
  EXPECT_EQ(lists.nth(2), &one);
  EXPECT_EQ(lists.nth(3), &four);
  EXPECT_EQ(lists.nth(4), &two);
  EXPECT_EQ(lists.nth(0), nullptr);
  EXPECT_EQ(lists.nth(5), nullptr);
  EXPECT_EQ(lists.nth(-1), nullptr);

  // A lookup by name takes the first in the order that still has a window.
  fake_popup again{"one", true};
  lists.add(&again, true);
  auto named = [](const char *n) { return [n](fake_popup *p) { return p->has_window && p->name == n; }; };
  EXPECT_EQ(lists.find_if(named("one")), &one);
  one.has_window = false;
  EXPECT_EQ(lists.find_if(named("one")), &again);
  EXPECT_EQ(lists.find_if(named("One")), nullptr);
  lists.clear();
  EXPECT_EQ(lists.count(), 0);
  EXPECT_EQ(lists.nth(1), nullptr);
}

TEST(RefusalLog, EachNameOnceWithinItsCapacity)
{
  refusal_log log(3);
  EXPECT_TRUE(log.first_refusal("a"));
  EXPECT_FALSE(log.first_refusal("a"));
  EXPECT_TRUE(log.first_refusal("b"));
  EXPECT_TRUE(log.first_refusal("c"));
  // Full: further names go unmentioned.
  EXPECT_FALSE(log.first_refusal("d"));
  log.clear();
  EXPECT_TRUE(log.first_refusal("a"));
}
