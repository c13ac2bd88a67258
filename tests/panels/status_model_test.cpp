// The status display's, status bar's and sky bar's state without windows:
// the record payloads, the layout arithmetic, the ping average and the sky.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "panels/status_model.h"
#include "test_support.h"
#include "util/random.h"

namespace {

// A fixed-pitch stand-in for the panels' font: 7 pixels a character, 13 high.
const text_measure fixed_font = [](const char *text, int *w, int *h) {
  *w = 7 * (int)std::string(text).size();
  *h = 13;
};

// Fifteen thousand bytes is longer than a Buffer holds, so each payload that ends with it checks
// that the text is cut at 5999 and any numbers read from it are held at the limits of int.
const std::string huge_field(15000, 'x');

} // namespace

// Reading skips leading white space, takes one optional sign, then digits up to the first
// non-digit. No digits at all gives 0, a null pointer gives 0, and a run too long for int gives
// INT_MAX or INT_MIN instead of wrapping.
TEST(StatusNumbers, ReadLikeAtoiButHeldAtTheLimitsOfInt)
{
  struct {
    const char *text;
    int value;
  } cases[] = {
      {"42", 42},       {"  -7abc", -7}, {"+3", 3},         {"abc", 0},
      {"", 0},          {"-", 0},        {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto &c : cases)
    EXPECT_EQ(status_atoi(c.text), c.value) << c.text;
  EXPECT_EQ(status_atoi(nullptr), 0);
}

// The fill is value x width / maximum, kept within 0 .. width. For example, 50 x 80 / 100 = 40. A
// maximum of 0 or below is taken as 1, so 5 x 80 / 1 = 400 is cut to 80. INT_MAX x 80 must still
// give 80, so the product cannot be formed in plain int.
TEST(StatusNumbers, BarFillIsLimitedToTheBar)
{
  EXPECT_EQ(status_bar_fill(50, 100, 80), 40);
  EXPECT_EQ(status_bar_fill(5, 0, 80), 80);    // a maximum of 0 counts as 1
  EXPECT_EQ(status_bar_fill(5, -3, 80), 80);
  EXPECT_EQ(status_bar_fill(-5, 100, 80), 0);
  EXPECT_EQ(status_bar_fill(300, 100, 80), 80);
  EXPECT_EQ(status_bar_fill(INT_MAX, 1, 80), 80); // no overflow
  EXPECT_EQ(status_bar_fill(INT_MIN, 1, 80), 0);
}

// A mark stands for each multiple k of 100 below the maximum, at column k x width / maximum. It is
// "above" while the value is below k and "reached" otherwise. With 50 of 100 no k is below 100, so
// there are no marks. With 50 of 101, k = 100 lands at column 9900 / 101 = 98 and is above.
TEST(StatusNumbers, HundredMarksOneColumnEach)
{
  // Gathers each mark the callback receives, in order, so the result can be counted and compared.
  auto marks = [](int value, int maximum, int width) {
    std::vector<hundred_mark> out;
    status_hundred_marks(value, maximum, width, [&](const hundred_mark &m) { out.push_back(m); });
    return out;
  };
  EXPECT_TRUE(marks(50, 100, 100).empty());
  std::vector<hundred_mark> one = marks(50, 101, 100);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].column, 100 * 100 / 101);
  EXPECT_TRUE(one[0].above);
  EXPECT_FALSE(one[0].reached);

  // Against the plain walk over every k for ordinary values.
  for (int maximum : {150, 250, 999, 1000, 5000, 12345})
    for (int value : {-1, 0, 100, 399, 400, 2000, 20000})
      for (int width : {1, 37, 104, 300}) {
        // The reference sets both flags a column gets from every k that falls on it. A matching
        // result therefore needs at most one mark per column carrying the union of those flags,
        // since a later mark for the same column would overwrite the earlier one.
        std::vector<int> above(width, 0), reached(width, 0);
        for (int k = 100; k < maximum; k += 100) {
          // The product is widened to long long because k x width can pass INT_MAX for the larger
          // maxima.
          int column = (int)((long long)k * width / maximum);
          (value < k ? above : reached)[column] = 1;
        }
        std::vector<int> got_above(width, 0), got_reached(width, 0);
        for (const hundred_mark &m : marks(value, maximum, width)) {
          ASSERT_GE(m.column, 0);
          ASSERT_LT(m.column, width);
          got_above[m.column] = m.above;
          got_reached[m.column] = m.reached;
        }
        EXPECT_EQ(got_above, above) << maximum << " " << value << " " << width;
        EXPECT_EQ(got_reached, reached) << maximum << " " << value << " " << width;
      }

  // A maximum near the limit of int visits each column once at most.
  std::vector<hundred_mark> many = marks(INT_MAX / 2, INT_MAX, 200);
  // With a maximum near INT_MAX there are about 21 million multiples of 100. They fold into 200
  // columns, and the result must still hold no more than one mark per column with almost every
  // column marked.
  EXPECT_LE(many.size(), 200u);
  EXPECT_GE(many.size(), 199u);
}

// The return value is the repaint request. A payload of fewer than six numbers still stores what
// it has and asks for none, and mana stays at -1, the value for "not received".
TEST(StatusDisplayState, HpStoresPartialPayloadsWithoutRepaint)
{
  vesk_status_state s;
  EXPECT_EQ(s.apply_hp("100 200"), 0);
  EXPECT_EQ(s.hp, 100);
  EXPECT_EQ(s.max_hp, 200);
  EXPECT_EQ(s.mana, -1);
  EXPECT_EQ(s.apply_hp("100 200 30 40 50 60"), 1);
  EXPECT_EQ(s.move, 50);
  EXPECT_EQ(s.max_move, 60);
  // The same six values again: nothing to repaint.
  EXPECT_EQ(s.apply_hp("100 200 30 40 50 60"), 0);
  EXPECT_EQ(s.apply_hp("100 200 30 40 50 61"), 1);

  // Empty, malformed and oversized payloads.
  EXPECT_EQ(s.apply_hp(""), 0);
  // A null or empty payload leaves every stored value as it was.
  EXPECT_EQ(s.apply_hp(nullptr), 0);
  EXPECT_EQ(s.hp, 100);
  // Words that are not numbers read as 0 through status_atoi, so health drops from 100 to 0 and a
  // repaint is asked for.
  EXPECT_EQ(s.apply_hp("x y z 1 2 3"), 1);
  EXPECT_EQ(s.hp, 0);
  // The fifth word, 5, becomes the movement. The sixth is the 15 000-byte run of 'x', which reads
  // as 0 for the movement maximum.
  EXPECT_EQ(s.apply_hp(("99999999999 1 -99999999999 1 5 " + huge_field).c_str()), 1);
  EXPECT_EQ(s.hp, INT_MAX);
  EXPECT_EQ(s.mana, INT_MIN);
  EXPECT_EQ(s.max_move, 0);
}

TEST(StatusDisplayState, EnemyHealth)
{
  vesk_status_state s;
  s.show_enemy = 1;
  // Only a percent: stored, nothing else.
  vesk_status_state::enemy_result r = s.apply_enemy_hp("55", 1, 1, 1);
  // A visibility of -1 means the enemy part is left as it is. A lone percent changes neither the
  // name nor the display.
  EXPECT_EQ(s.enemy_percent, 55);
  EXPECT_STREQ(s.enemy_name.text, "(no enemy)");
  EXPECT_EQ(r.repaint, 0);
  EXPECT_EQ(r.visibility, -1);

  // The last three arguments are the display options. With all three at 0 the enemy part is
  // hidden. A repaint is asked for because the name changed from "(no enemy)".
  r = s.apply_enemy_hp("73 a large black rat", 0, 0, 0);
  EXPECT_EQ(s.enemy_percent, 73);
  EXPECT_STREQ(s.enemy_name.text, "a large black rat");
  EXPECT_EQ(r.repaint, 1);
  EXPECT_EQ(r.visibility, 0); // no option on: hidden
  // Turning the first option on makes the part visible. No repaint is asked for, since the percent
  // and name match what is stored.
  r = s.apply_enemy_hp("73 a large black rat", 1, 0, 0);
  EXPECT_EQ(r.repaint, 0);
  EXPECT_EQ(r.visibility, 1);
  r = s.apply_enemy_hp("60 a large black rat", 0, 1, 0);
  EXPECT_EQ(r.repaint, 1);
  EXPECT_EQ(r.visibility, 1);

  // Cleared (ncombat passes an empty payload): repaint with the enemy bar
  // option on, otherwise the enemy part is switched off.
  r = s.apply_enemy_hp("", 1, 1, 1);
  // Clearing resets the percent to -1 and the name to "(no enemy)". Later payloads are then
  // compared against these values.
  EXPECT_EQ(s.enemy_percent, -1);
  EXPECT_STREQ(s.enemy_name.text, "(no enemy)");
  EXPECT_EQ(r.repaint, 1);
  EXPECT_EQ(s.show_enemy, 1);
  r = s.apply_enemy_hp(nullptr, 0, 1, 1);
  EXPECT_EQ(r.repaint, 0);
  EXPECT_EQ(s.show_enemy, 0);

  // A 15 000-byte name is cut to what a Buffer holds; a huge percent is held.
  s.apply_enemy_hp(("99999999999 " + huge_field).c_str(), 1, 1, 1);
  EXPECT_EQ(s.enemy_percent, INT_MAX);
  EXPECT_EQ(std::string(s.enemy_name.text), std::string(5999, 'x'));
}

TEST(StatusDisplayState, ExperienceValuesAndText)
{
  vesk_status_state s;
  Buffer text;
  // The values are kept sorted largest first, so 500 comes before 0. The percent is the largest
  // value divided by 10: 500 gives 50%, 999 gives 99% and 1000 or more gives FULL. Negative values
  // give 0%, and compact level 1 shortens the label to "xp".
  EXPECT_EQ(s.apply_xpp("0 500", 1), 1);
  EXPECT_EQ(s.exp_values[0], 500);
  EXPECT_EQ(s.exp_values[1], 0);
  s.compact_level = 0;
  s.exp_text(text);
  EXPECT_STREQ(text.text, " exp: 50%");

  struct {
    const char *payload;
    int level;
    const char *text;
  } cases[] = {
      {"1000", 1, " xp: FULL"}, {"999", 0, " exp: 99%"}, {"-40", 0, " exp: 0%"},
      {"99999999999", 0, " exp: FULL"}, {"", 0, " exp: 0%"},
  };
  // Each payload replaces the values as a whole, so the empty payload brings the percent back to
  // 0.
  for (const auto &c : cases) {
    s.apply_xpp(c.payload, 1);
    s.compact_level = c.level;
    s.exp_text(text);
    EXPECT_STREQ(text.text, c.text) << c.payload;
  }

  // Nine numbers: the first eight, sorted largest first.
  s.apply_xpp("1 2 3 4 5 6 7 8 9", 1);
  // Only the first eight of nine numbers are kept, so 9 is dropped before sorting.
  const int sorted[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(s.exp_values[i], sorted[i]);
  // Unchanged, or changed with the experience display off: no repaint.
  EXPECT_EQ(s.apply_xpp("1 2 3 4 5 6 7 8", 1), 1); // the positions moved before sorting
  // The same values in already-sorted order compare equal, so no repaint is asked for.
  EXPECT_EQ(s.apply_xpp("8 7 6 5 4 3 2 1", 1), 0);
  // With the experience display off nothing is repainted, yet the new value is still stored.
  EXPECT_EQ(s.apply_xpp("250", 0), 0);
  EXPECT_EQ(s.exp_values[0], 250);
}

// Level 0 uses full labels with the maximum, level 1 shortens "mana" and "move", and level 2 also
// drops the maximum. Two-digit mana and movement values are printed with a leading space, as the
// expected texts show.
TEST(StatusDisplayState, VitalTextsFollowTheCompactLevel)
{
  vesk_status_state s;
  s.apply_hp("120 150 30 40 88 100");
  Buffer text;
  const char *expected[3][3] = {
      {" hp: 120/150", " mana:  30/40", " move:  88/100"},
      {" hp: 120/150", " mn:  30/40", " mv:  88/100"},
      {" hp: 120", " mn:  30", " mv:  88"},
  };
  for (int level = 0; level < 3; ++level)
    for (int i = 0; i < 3; ++i) {
      s.compact_level = level;
      s.vital_text(i, text);
      EXPECT_STREQ(text.text, expected[level][i]) << level << " " << i;
    }
}

// Level 0, 696 wide, three columns: the labels take 7 x (16 + 18 + 18) = 364. That leaves (696 -
// 20 - 364) / 3 = 104 for each bar. So mana_x = 10 + 104 + 112 = 226, move_x = 226 + 104 + 126 =
// 456, and the last bar ends at 686, 10 short of the edge. With enemy and vitals shown, the second
// row sits 21 lower: bar_y 26 and text_y 25.
TEST(StatusDisplayState, LayoutColumnsLevelsAndRows)
{
  struct {
    int vitals, exp, enemy, W, H;
    int level, bar_width, hp_x, mana_x, move_x, exp_x, bar_y, bar_height, text_y, top_y;
  } cases[] = {
      // Three columns at level 0: labels of 16, 18 and 18 characters.
      {1, 0, 0, 696, 21, 0, 104, 10, 226, 456, 456, 5, 10, 4, 5},
      // Four columns: the experience label too; level 1 fits at 700, level 2
      // at 600.
      {1, 1, 0, 700, 21, 1, 80, 10, 188, 366, 544, 5, 10, 4, 5},
      {1, 1, 0, 600, 21, 2, 76, 10, 156, 302, 448, 5, 10, 4, 5},
      // Too narrow for any level: level 3.
      {1, 0, 0, 100, 21, 3, 16, 10, 36, 62, 62, 5, 10, 4, 5},
      {1, 1, 0, 80, 21, 3, 15, 10, 35, 60, 85, 5, 10, 4, 5},
      // Enemy and vitals: two rows.
      {1, 0, 1, 696, 42, 0, 104, 10, 226, 456, 456, 26, 10, 25, 5},
      // Experience only: two thirds of the width from x = 10.
      {0, 1, 0, 600, 21, 0, 400, 10, 0, 0, 10, 5, 10, 4, 5},
  };
  for (const auto &c : cases) {
    vesk_status_state s;
    s.show_vitals = c.vitals;
    s.show_exp = c.exp;
    s.show_enemy = c.enemy;
    // These two are zeroed beforehand so the experience-only case, which expects 0 for both, does
    // not depend on their starting values.
    s.mana_x = s.move_x = 0;
    s.layout(c.W, c.H, fixed_font);
    SCOPED_TRACE(testing::Message() << c.vitals << c.exp << c.enemy << " " << c.W << "x" << c.H);
    EXPECT_EQ(s.compact_level, c.level);
    EXPECT_EQ(s.bar_width, c.bar_width);
    EXPECT_EQ(s.hp_x, c.hp_x);
    EXPECT_EQ(s.mana_x, c.mana_x);
    EXPECT_EQ(s.move_x, c.move_x);
    EXPECT_EQ(s.exp_x, c.exp_x);
    EXPECT_EQ(s.bar_y, c.bar_y);
    EXPECT_EQ(s.bar_height, c.bar_height);
    EXPECT_EQ(s.text_y, c.text_y);
    EXPECT_EQ(s.top_y, c.top_y);
  }
}

// Hits include the bars' right and bottom edges: mana_x + bar_width at bar_y + bar_height still
// counts. One pixel past a bar gives no tooltip, and the enemy bar is found on the top row at
// top_y.
TEST(StatusDisplayState, Tooltips)
{
  vesk_status_state s;
  s.show_vitals = s.show_enemy = s.show_exp = 1;
  s.layout(696, 42, fixed_font);
  EXPECT_STREQ(s.tooltip_at(s.hp_x, s.bar_y), "Your current health.");
  EXPECT_STREQ(s.tooltip_at(s.mana_x + s.bar_width, s.bar_y + s.bar_height), "Your current mana.");
  EXPECT_STREQ(s.tooltip_at(s.move_x + 1, s.bar_y + 1), "Your current movement.");
  EXPECT_STREQ(s.tooltip_at(s.hp_x + 1, s.top_y), "Your current enemy's health.");
  EXPECT_EQ(s.tooltip_at(0, 0), nullptr);
  EXPECT_EQ(s.tooltip_at(s.hp_x + s.bar_width + 1, s.bar_y), nullptr);
}

// The first word holds three flag characters: outdoors, sky visible and overcast, so "110" is
// outdoors, visible and clear. After it come the terrain, the minute, and the rest of the line as
// the time text.
TEST(SkyState, SkystatePayloads)
{
  sky_values v;
  Buffer time;
  const char *error = nullptr;
  ASSERT_EQ(parse_skystate("110 3 845 2:05 pm", v, time, &error), 1);
  EXPECT_EQ(v.outdoors, 1);
  EXPECT_EQ(v.sky_visible, 1);
  EXPECT_EQ(v.overcast, 0);
  EXPECT_EQ(v.terrain, 3);
  EXPECT_EQ(v.minute, 845);
  EXPECT_STREQ(time.text, "2:05 pm");

  struct {
    const char *payload;
    int outdoors, visible, overcast;
    const char *time;
  } good[] = {
      {"1 0 10", 1, 0, 0, ""},                 // exactly three words: no time text
      {"011 0 10 dusk\nmore", 0, 1, 1, "dusk"}, // the time text ends at a newline
      {"x11 0 10 t", 0, 0, 0, "t"},             // a flag that is not 0 or 1 stops the cursor
      {"001 -4 99999999999 t", 0, 0, 1, "t"},
  };
  // The case "x11" yields 0, 0, 0 even though the case before it left 0, 1, 1. Flags that are not
  // read are therefore set to 0, not kept.
  for (const auto &c : good) {
    ASSERT_EQ(parse_skystate(c.payload, v, time, &error), 1) << c.payload;
    EXPECT_EQ(v.outdoors, c.outdoors) << c.payload;
    EXPECT_EQ(v.sky_visible, c.visible) << c.payload;
    EXPECT_EQ(v.overcast, c.overcast) << c.payload;
    EXPECT_STREQ(time.text, c.time) << c.payload;
  }
  // The last good case holds its minute of 99999999999 at INT_MAX. It also accepts a terrain of
  // -4.
  EXPECT_EQ(v.minute, INT_MAX);

  const std::string terrain_msg = "vesk_status_bar::update_sky_display() - bad value for terrain field.\n";
  const std::string minute_msg = "vesk_status_bar::update_sky_display() - bad value for current_minute.\n";
  struct {
    const char *payload;
    const std::string *message;
  } bad[] = {
      {"110 3 noon 2:05 pm", &minute_msg}, {"110 3", &minute_msg}, {"110 hills 4 t", &terrain_msg},
      {"110", &terrain_msg},               {"", &terrain_msg},     {nullptr, &terrain_msg},
  };
  // A missing or non-numeric second word gives the terrain message, and an empty or null payload
  // does too. A missing or non-numeric third word gives the minute message. On failure nothing is
  // written: the minute of 77 and the text "kept" serve as markers.
  for (const auto &c : bad) {
    v = sky_values();
    v.minute = 77;
    time = "kept";
    EXPECT_EQ(parse_skystate(c.payload, v, time, &error), 0) << (c.payload ? c.payload : "(null)");
    EXPECT_EQ(error, *c.message);
    EXPECT_EQ(v.minute, 77);
    EXPECT_STREQ(time.text, "kept");
  }

  std::string long_time = "110 1 2 " + huge_field;
  ASSERT_EQ(parse_skystate(long_time.c_str(), v, time, &error), 1);
  // A time text longer than a Buffer holds is cut to 5999 characters.
  EXPECT_EQ(time.length, 5999); // what a Buffer holds
}

TEST(StatusBarState, IconsPingAndLayout)
{
  vesk_status_bar_state s;
  struct {
    const char *payload;
    int flags[5];
  } icons[] = {
      {"1", {1, 0, 0, 0, 0}},      {"00001", {0, 0, 0, 0, 1}}, {"10100", {1, 0, 1, 0, 0}},
      {"", {0, 0, 0, 0, 0}},       {"1111111", {1, 1, 1, 1, 1}}, {"2x1", {0, 0, 1, 0, 0}},
  };
  // Each of the first five characters of the payload is one icon, and only '1' turns it on.
  // Characters past the fifth are ignored, and icons the payload does not reach are off, so "2x1"
  // lights only the third.
  for (const auto &c : icons) {
    s.update_icons(c.payload);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(s.icon_flags[i], c.flags[i]) << c.payload << " icon " << i;
  }
  s.update_icons(nullptr);
  EXPECT_EQ(s.icon_flags[0], 0);

  for (int ms : {100, 200, 300, 400, 500})
    s.record_ping_time(ms);
  // Only the last four times count: (200 + 300 + 400 + 500) / 4 = 350. The first time, 100, has
  // fallen out.
  EXPECT_EQ(s.ping_average, 350);
  EXPECT_EQ(s.ping_count, 4);
  for (int i = 0; i < 4; ++i)
    s.record_ping_time(INT_MAX);
  EXPECT_EQ(s.ping_average, INT_MAX); // summed wide, no overflow
  s.reset();
  EXPECT_EQ(s.ping_count, 0);
  EXPECT_EQ(s.time_color, vesk_color(191, 191, 191));

  // Wide: the texts right of the sky, the lock at the right edge.
  s.layout(696, 21, 21, fixed_font);
  // Right to left, with a 21-pixel lock and 10-pixel gaps: lock_x = 696 - 21 = 675 and ping_right
  // = 665. Each text is 8 characters x 7 = 56 wide, so time_right = 609 - 10 = 599 and time_x =
  // 543. The sky fills from x 100 to 10 before the time text.
  EXPECT_EQ(s.lock_x, 675);
  EXPECT_EQ(s.ping_right, 665);
  EXPECT_EQ(s.ping_x, 665 - 56);
  EXPECT_EQ(s.time_right, 599);
  EXPECT_EQ(s.time_x, 599 - 56);
  EXPECT_EQ(s.sky_x, 100);
  EXPECT_EQ(s.sky_w, 543 - 10 - 100);
  EXPECT_EQ(s.sky_h, 19);
  EXPECT_EQ(s.text_y, 4);
  // Narrow: the time text stays at 131 and the rest runs past the edge.
  s.layout(200, 21, 21, fixed_font);
  // 131 is the sky's x of 100 plus its least width of 21 plus the 10-pixel gap. Past that point
  // the layout grows beyond the window rather than shrinking further.
  EXPECT_EQ(s.time_x, 131);
  EXPECT_EQ(s.sky_w, 21);
  EXPECT_EQ(s.right_edge - s.lock_x, 21);
  EXPECT_GT(s.right_edge, 200);

  s.layout(696, 21, 21, fixed_font);
  s.update_icons("10");
  EXPECT_STREQ(s.tooltip_at(2, 0), "You are not wielding anything.");
  EXPECT_EQ(s.tooltip_at(20, 0), nullptr); // the second icon is off
  EXPECT_STREQ(s.tooltip_at(s.ping_x, 0),
               "This is the round trip server ping time.\nValues above 500 ms indicate network lag.");
  EXPECT_STREQ(s.tooltip_at(s.time_right, 0), "This is the in-game time of day.");
  // The lock's tooltip starts one row down, so row 0 over the lock gives none.
  EXPECT_EQ(s.tooltip_at(s.lock_x + 1, 0), nullptr);
  EXPECT_STREQ(s.tooltip_at(s.lock_x + 1, 1), "Scrolling is locked (click to unlock).");
}

TEST(SkyState, DaylightGlowsStarsAndTooltips)
{
  // Resets the shared random generator, so the stars made by the constructor are the same in every
  // run.
  xrand_test_reset();
  vesk_sky_state sky;
  for (int i = 0; i < vesk_sky_state::STARS; ++i) {
    ASSERT_GE(sky.star_x[i], 0.0f);
    ASSERT_LT(sky.star_x[i], 1.0f);
    ASSERT_GE(sky.star_blue[i], 0);
    ASSERT_LE(std::max(sky.star_red[i], sky.star_blue[i]), 255);
  }

  struct {
    int outdoors, visible, overcast, minute, g;
  } light[] = {
      {1, 1, 0, 0, 0},     {1, 1, 0, 359, 0},    {1, 1, 0, 360, 0},  {1, 1, 0, 397, 125}, {1, 1, 0, 720, 255},
      {0, 1, 0, 720, 208}, {1, 1, 1, 720, 208},  {1, 1, 0, 1150, 170}, {1, 1, 0, 1200, 0}, {1, 1, 0, INT_MAX, 0},
      {1, 1, 0, -50, 0},
  };
  // Daylight is 0 before minute 360 and from 1200 on, rises to 125 by 397 and peaks at 255 at
  // noon. Noon indoors or overcast gives 208. A minute outside the day, such as -50 or INT_MAX,
  // gives 0.
  for (const auto &c : light) {
    sky.update_time(c.outdoors, c.visible, c.overcast, 0, c.minute);
    EXPECT_EQ(sky.daylight(), c.g) << c.minute;
  }
  sky.update_time(1, 1, 0, 0, 720);
  EXPECT_EQ(vesk_sky_state::sky_colour(sky.daylight()), vesk_color(85, 170, 255));

  int v = 0;
  // The return value names the glow: 1 at minute 405, 2 at 1140, and 0 at noon. Its strength goes
  // through v.
  sky.update_time(1, 1, 0, 0, 405);
  EXPECT_EQ(sky.glow(&v), 1);
  EXPECT_EQ(v, 255);
  sky.update_time(1, 1, 0, 0, 1140);
  EXPECT_EQ(sky.glow(&v), 2);
  EXPECT_EQ(v, 255);
  sky.update_time(1, 1, 0, 0, 720);
  EXPECT_EQ(sky.glow(&v), 0);

  // Stars at any minute, however far outside the day, land on the bitmap or
  // are left out.
  for (int minute : {0, 719, 1439, 1440, 100000, INT_MAX, -1, INT_MIN}) {
    // A star either gets a position inside the 300 x 19 bitmap or is reported as not drawn,
    // whatever the minute.
    sky.update_time(1, 1, 0, 0, minute);
    for (int i = 0; i < vesk_sky_state::STARS; ++i) {
      int x = -1, y = -1;
      if (sky.star_position(i, 300, 19, &x, &y)) {
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 300);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, 19);
      }
    }
  }
  // Stars fade out in daylight: at noon each takes the sky's colour.
  sky.update_time(1, 1, 0, 0, 720);
  // At full daylight a star's colour equals the sky's, so stars cannot be seen.
  EXPECT_EQ(sky.star_colour(0, 255), vesk_color(85, 170, 255));

  struct {
    int outdoors, visible, overcast;
    const char *text;
  } tips[] = {
      {1, 0, 0, "You can't see the sky from here."},
      {1, 1, 1, "It is cloudy and overcast."},
      {0, 1, 1, "You can see the overcast sky from here."},
      {1, 1, 0, "The sky is clear."},
      {0, 1, 0, "You can see the clear sky from here."},
  };
  // A sky that cannot be seen takes precedence over the overcast flag. Indoors, a visible sky gets
  // the "from here" wording.
  for (const auto &t : tips) {
    sky.update_time(t.outdoors, t.visible, t.overcast, 0, 0);
    EXPECT_STREQ(sky.tooltip(), t.text);
  }
}
