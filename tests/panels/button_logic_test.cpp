// What the button panels decide without a window: record payloads, caption
// fitting, layouts, the exits lighting, shading colours and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/button_logic.h"

namespace {

// Every character 7 pixels wide.
const char_width_fn seven = [](unsigned char) { return 7; };

} // namespace

TEST(HintButtonRecord, PayloadsAndNumbers)
{
  struct row {
    const char *name;
    const char *payload;
    hint_button_setup::kind_t kind;
    int number;
    const char *caption;
    const char *command;
    bool enabled;
  };
  const row rows[] = {
      // A caption alone clears and disables the button.
      {"b3", "Look", hint_button_setup::SET, 3, "", "", false},
      {"b3", "Look\n", hint_button_setup::SET, 3, "", "", false},
      {"b3", "", hint_button_setup::SET, 3, "", "", false},
      // Caption and command: an enabled button; the command is everything
      // after the first line.
      {"b3", "Look\nlook", hint_button_setup::SET, 3, "Look", "look", true},
      {"b1", "Dress\nget all\nwear all", hint_button_setup::SET, 1, "Dress", "get all\nwear all", true},
      {"b12", "\nscore", hint_button_setup::SET, 12, "", "score", true},
      // "t" after the digits changes nothing; numbers outside 1-12 are bogus.
      {"b3t", "Look\nlook", hint_button_setup::IGNORED, 3, "", "", false},
      {"b13", "Look\nlook", hint_button_setup::BOGUS, 13, "", "", false},
      {"b13t", "Look\nlook", hint_button_setup::BOGUS, 13, "", "", false},
      {"b0", "Look\nlook", hint_button_setup::BOGUS, 0, "", "", false},
  };
  for (const row &r : rows) {
    hint_button_setup s = decide_hint_button(r.name, r.payload);
    SCOPED_TRACE(std::string(r.name) + " '" + r.payload + "'");
    EXPECT_EQ(s.kind, r.kind);
    EXPECT_EQ(s.number, r.number);
    if (s.kind != hint_button_setup::SET)
      continue;
    EXPECT_EQ(s.caption, r.caption);
    EXPECT_EQ(s.command, r.command);
    EXPECT_EQ(s.enabled, r.enabled);
  }

  // Over-long texts are cut: the caption line at 5999, the command at 400.
  std::string payload = std::string(7000, 'c') + "\n" + std::string(900, 'x');
  hint_button_setup s = decide_hint_button("b2", payload.c_str());
  EXPECT_EQ(s.caption, std::string(5999, 'c'));
  EXPECT_EQ(s.command, std::string(400, 'x'));
  EXPECT_EQ(decide_hint_button("b2", nullptr).kind, hint_button_setup::SET);
  EXPECT_EQ(decide_hint_button(nullptr, "x\ny").kind, hint_button_setup::BOGUS);
}

TEST(FkeyButtonRecord, PayloadsAndNumbers)
{
  struct row {
    const char *name;
    const char *payload;
    fkey_button_setup::kind_t kind;
    int number;
    const char *label;
  };
  const row rows[] = {
      {"bf1", "Heal", fkey_button_setup::SET, 1, "Heal"},
      // Leading newlines are skipped; the label is the first line after them.
      {"bf2", "\n\nCast spell\nignored", fkey_button_setup::SET, 2, "Cast spell"},
      {"bf8", "  ", fkey_button_setup::SET, 8, "  "},
      // Nothing but newlines clears the button.
      {"bf3", "\n\n", fkey_button_setup::CLEAR, 3, ""},
      {"bf4", "", fkey_button_setup::CLEAR, 4, ""},
      // Keys 9 to 12 are ignored without a message; others are bogus.
      {"bf9", "Heal", fkey_button_setup::IGNORED, 9, ""},
      {"bf12", "Heal", fkey_button_setup::IGNORED, 12, ""},
      {"bf13", "Heal", fkey_button_setup::BOGUS, 13, ""},
      {"bf0", "Heal", fkey_button_setup::BOGUS, 0, ""},
  };
  for (const row &r : rows) {
    fkey_button_setup s = decide_fkey_button(r.name, r.payload);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(s.kind, r.kind);
    EXPECT_EQ(s.number, r.number);
    EXPECT_EQ(s.label, r.label);
  }
  std::string long_label(800, 'L');
  EXPECT_EQ(decide_fkey_button("bf5", long_label.c_str()).label, std::string(400, 'L'));
}

TEST(CaptionFitting, LeadingCharactersThatFit)
{
  struct row {
    const char *text;
    int width;
    int expected;
  };
  const row rows[] = {
      {"abcdefghij", 50, 6},  // 6 x 7 = 42 fits into 48, 49 does not
      {"abcdefghij", 51, 7},  // 49 fits into 49
      {"abc", 50, 3},         // all of it
      {"", 50, 0},
      {"abc", 3, 1},          // never less than one character
      {"abc", 0, 1},
  };
  for (const row &r : rows)
    EXPECT_EQ(get_max_char_count(seven, r.text, r.width), r.expected) << r.text << " in " << r.width;
  std::string long_text(600, 'x');
  EXPECT_EQ(get_max_char_count(seven, long_text.c_str(), 100000), 254);
  EXPECT_EQ(get_max_char_count(seven, nullptr, 50), 0);
}

TEST(CaptionFitting, FunctionKeyCaptionOnTwoLines)
{
  // A 41-pixel button holds five 7-pixel characters (35 of 39 pixels).
  struct row {
    const char *label;
    const char *line1;
    const char *line2;
  };
  const row rows[] = {
      {"", "", ""},
      {"Heal", "Heal", ""},     // fits whole
      {"Flee!", "Flee!", ""},   // exactly the fitting length
      // A first word too wide is cut; the second line starts with the next word.
      {"Fireball now", "Fireb", "now"},
      {"Fireball", "Fireb", ""},
      // Otherwise the break falls at the last white space at or before the
      // fitting length, never inside a word of the first line.
      {"Cast a big spell", "Cast", "a big"},
      {"Go  to the inn", "Go", "to"},
      // A one-letter fragment after a space at the end of the second line
      // is dropped.
      {"Go to the inn", "Go to", "the"},
      // Tabs and newlines show as spaces.
      {"a\tb", "a b", ""},
      {"ab cd\tefgh", "ab cd", "efgh"},
  };
  for (const row &r : rows) {
    fkey_caption c = fit_fkey_caption(seven, r.label, 41);
    EXPECT_EQ(c.line1, r.line1) << "'" << r.label << "'";
    EXPECT_EQ(c.line2, r.line2) << "'" << r.label << "'";
  }
  // No more than 254 characters are measured, and the second line keeps at
  // most 98.
  const std::string wide = "Fireball " + std::string(300, 'w');
  fkey_caption c = fit_fkey_caption(seven, wide.c_str(), 5000);
  EXPECT_EQ(c.line1, "Fireball");
  EXPECT_EQ(c.line2, std::string(98, 'w'));
  c = fit_fkey_caption(seven, ("Fireballs " + std::string(300, 'w')).c_str(), 41);
  EXPECT_EQ(c.line1, "Fireb");
  EXPECT_EQ(c.line2, std::string(5, 'w'));
}

TEST(DirectionButtons, ExitsMaskLightsTheMatchingButtons)
{
  // Index order: NW, N, NE, W, Out, E, SW, S, SE, Up, Down.
  struct row {
    int exits;
    const char *lit;  // one character per button: 1 lit, 0 dark, - kept
  };
  const row rows[] = {
      {8, "0000-000100"},     // the letters A and I: southeast only
      {65, "0101-000000"},    // "CB": north and west
      {0, "0000-000000"},
      {1023, "1111-111111"},
      {256 | 512, "0000-000011"},
  };
  for (const row &r : rows) {
    std::string got;
    for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
      int h = direction_highlight(i, r.exits);
      got += h < 0 ? '-' : (char)('0' + h);
    }
    EXPECT_EQ(got, r.lit) << r.exits;
  }
}

TEST(DirectionButtons, GroupLayoutFillsItsMinimumSize)
{
  int right = 0, bottom = 0;
  for (const direction_button_def &d : direction_buttons_table) {
    right = std::max(right, d.x + d.w);
    bottom = std::max(bottom, d.y + d.h);
  }
  EXPECT_EQ(right, DIRECTION_GROUP_WIDTH);
  EXPECT_EQ(bottom, DIRECTION_GROUP_HEIGHT);
  // Down and Up on top, 48 x 31 each; the rose below in 31-pixel squares.
  const direction_button_def &down = direction_buttons_table[10], &up = direction_buttons_table[9];
  EXPECT_EQ(std::string(down.caption) + std::to_string(down.x) + "," + std::to_string(down.y), "Down0,0");
  EXPECT_EQ(std::string(up.caption) + std::to_string(up.x) + "," + std::to_string(up.w), "Up49,48");
  const direction_button_def &se = direction_buttons_table[8];
  EXPECT_EQ(std::string(se.command) + std::to_string(se.x) + "," + std::to_string(se.y), "seast66,99");
}

TEST(HintButtons, EnabledButtonsFormBlocks)
{
  std::vector<bool> enabled(HINT_BUTTON_COUNT, false);
  enabled[0] = enabled[1] = enabled[4] = true;
  std::vector<button_place> p = hint_button_layout(enabled, 700, 0);
  ASSERT_EQ(p.size(), (size_t)HINT_BUTTON_COUNT);
  EXPECT_TRUE(p[0].shown && p[1].shown && p[4].shown);
  EXPECT_EQ(p[0].y, 16);
  EXPECT_EQ(p[1].y, 49);
  EXPECT_EQ(p[4].y, 98);
  EXPECT_EQ(p[4].x, 700);
  EXPECT_EQ(p[4].w, 97);
  EXPECT_EQ(p[4].h, 26);
  for (int i : {2, 3, 5, 6, 7, 8, 9, 10, 11})
    EXPECT_FALSE(p[(size_t)i].shown) << i;

  std::vector<bool> last_only(HINT_BUTTON_COUNT, false);
  last_only[11] = true;
  EXPECT_EQ(hint_button_layout(last_only, 0, 134)[11].y, 150);
}

// A function-key button grows to the width at which its whole caption shows
// on two lines, up to three squares; beyond that the caption is cut.
TEST(CaptionFitting, FunctionKeyButtonWidthShowsTheWholeCaption)
{
  const struct {
    const char *label;
    int width;
  } rows[] = {
      {"", 41},
      {"Help", 41},
      {"Say hello", 41},           // "Say" and "hello": five characters fit 41
      {"Fireball now", 60},        // the first word needs 8 x 7 + 4
      {"Cast magic missile", 74},  // "Cast magic" / "missile" beats "Cast" / "magic missile"
      {"Supercalifragilistic", 123},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.label);
    const int w = fkey_button_width(seven, r.label, 41, 123);
    EXPECT_EQ(w, r.width);
    const fkey_caption c = fit_fkey_caption(seven, r.label, fkey_caption_width(w));
    EXPECT_EQ(fkey_caption_is_whole(c, r.label), w < 123);
    // Each line keeps clear of the right shading: text from x = 2 to w - 2.
    EXPECT_LE(2 + 7 * (int)c.line1.size(), w - 2);
    EXPECT_LE(2 + 7 * (int)c.line2.size(), w - 2);
  }
  // White space inside the label does not count as a lost word.
  EXPECT_TRUE(fkey_caption_is_whole(fkey_caption{"Say", "hello"}, "Say \t hello"));
  EXPECT_FALSE(fkey_caption_is_whole(fkey_caption{"Say", "hell"}, "Say hello"));

  // The square that holds the key name and two caption lines under it, and
  // never less than the 41 pixels of a row 46 high.
  EXPECT_EQ(fkey_button_side(13, 19), 13 + 1 + 38 + 2);
  EXPECT_EQ(fkey_button_side(11, 12), 41);
  EXPECT_EQ(fkey_row_height(54), 59);
  EXPECT_EQ(fkey_button_layout(0, 0, fkey_row_height(54))[0].h, 54);
}

TEST(FkeyButtons, RowOfWideButtons)
{
  // Widths below the square count as the square; buttons stay 3 pixels apart.
  const std::vector<int> widths = {60, 0, 41, 123};
  std::vector<button_place> p = fkey_button_layout(10, 500, 46, widths);
  ASSERT_EQ(p.size(), (size_t)FKEY_BUTTON_COUNT);
  EXPECT_EQ(p[0].x, 13);
  EXPECT_EQ(p[0].w, 60);
  EXPECT_EQ(p[1].w, 41);
  EXPECT_EQ(p[3].w, 123);
  for (size_t i = 1; i < p.size(); ++i) {
    EXPECT_EQ(p[i].x, p[i - 1].x + p[i - 1].w + 3);
    EXPECT_EQ(p[i].h, 41);
  }
  // The row's width keeps the square row's spare pixels; square widths give
  // the square row.
  EXPECT_EQ(fkey_min_width(46, widths), p[7].x + p[7].w - 10 + 6);
  EXPECT_EQ(fkey_min_width(46, std::vector<int>()), fkey_min_width(46));
}

TEST(FkeyButtons, RowLayoutAndMinimumWidth)
{
  std::vector<button_place> p = fkey_button_layout(10, 500, 46);
  ASSERT_EQ(p.size(), (size_t)FKEY_BUTTON_COUNT);
  EXPECT_EQ(p[0].x, 13);
  EXPECT_EQ(p[0].y, 503);
  EXPECT_EQ(p[0].w, 41);
  EXPECT_EQ(p[0].h, 41);
  EXPECT_EQ(p[1].x - p[0].x, 44);
  EXPECT_EQ(fkey_min_width(46), 358);
  // The last button ends within the minimum width.
  EXPECT_LE(p[7].x + p[7].w - 10, fkey_min_width(46));
  EXPECT_EQ(fkey_button_layout(0, 0, 3)[0].w, 1);
}

TEST(ButtonImages, ShadingColours)
{
  vesk_color first, second;
  // light: 255 where 3x + 96 >= 512, else (3x + 96) / 2; dark: x / 2.
  shading_colours(vesk_color(200, 100, 0), 1, &first, &second);
  EXPECT_EQ(first, vesk_color(255, 198, 48));
  EXPECT_EQ(second, vesk_color(100, 50, 0));
  shading_colours(vesk_color(200, 100, 0), 2, &first, &second);
  EXPECT_EQ(first, vesk_color(100, 50, 0));
  EXPECT_EQ(second, vesk_color(255, 198, 48));
  // 3 x 139 + 96 = 513 reaches the cut; 3 x 137 + 96 = 507 does not.
  shading_colours(vesk_color(137, 139, 0), 1, &first, nullptr);
  EXPECT_EQ(first, vesk_color(253, 255, 48));
}

TEST(ButtonMouse, PushAndToggleButtons)
{
  struct step {
    button_mouse_kind kind;
    int state;  // after the event
    int hover;
    bool raised;
  };
  struct row {
    const char *what;
    bool toggle;
    int start_state;
    std::vector<step> steps;
  };
  const std::vector<row> rows = {
      {"push: press acts at once, release restores",
       false,
       0,
       {{MOUSE_ENTER, 0, 1, false}, {MOUSE_LEFT_DOWN, 1, 1, true}, {MOUSE_LEFT_UP, 0, 1, false}}},
      {"push: dragged off loses the pressed look and sends nothing more",
       false,
       0,
       {{MOUSE_ENTER, 0, 1, false},
        {MOUSE_LEFT_DOWN, 1, 1, true},
        {MOUSE_LEAVE, 0, 0, false},
        {MOUSE_LEFT_UP, 0, 0, false}}},
      {"push: right button and double-click do nothing",
       false,
       0,
       {{MOUSE_OTHER_DOWN, 0, 0, false}, {MOUSE_DOUBLE_CLICK, 0, 0, false}, {MOUSE_OTHER_UP, 0, 0, false}}},
      {"toggle: any button toggles",
       true,
       0,
       {{MOUSE_OTHER_DOWN, 1, 0, true}, {MOUSE_OTHER_UP, 1, 0, false}, {MOUSE_LEFT_DOWN, 0, 0, true},
        {MOUSE_LEAVE, 0, 0, false}}},
      {"toggle: leaving keeps the state",
       true,
       0,
       {{MOUSE_ENTER, 0, 1, false}, {MOUSE_LEFT_DOWN, 1, 1, true}, {MOUSE_LEAVE, 1, 0, false}}},
      {"disabled: every event is ignored",
       false,
       2,
       {{MOUSE_ENTER, 2, 0, false}, {MOUSE_LEFT_DOWN, 2, 0, false}, {MOUSE_OTHER_DOWN, 2, 0, false}}},
  };
  for (const row &r : rows) {
    int state = r.start_state, hover = 0;
    for (size_t i = 0; i < r.steps.size(); ++i) {
      const step &s = r.steps[i];
      int before_state = state, before_hover = hover;
      button_mouse_result res = button_mouse_event(state, hover, r.toggle, s.kind);
      SCOPED_TRACE(std::string(r.what) + ", step " + std::to_string(i));
      EXPECT_EQ(state, s.state);
      EXPECT_EQ(hover, s.hover);
      EXPECT_EQ(res.raise_event, s.raised);
      EXPECT_EQ(res.repaint, state != before_state || hover != before_hover);
    }
  }
}
