// Selecting by clicks: what a double click takes as a word, the lines a
// triple click takes through word wrap, and how releases are counted as
// one double or triple click.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/click_selection.h"
#include "text/text_store.h"
#include "text_fixture.h"

TEST(ClickSelection, WordBounds)
{
  struct row {
    const char *text;
    int offset;
    const char *want;  // the selected characters; null: nothing
  };
  const row rows[] = {
      {"A goblin waves.", 4, "goblin"},
      {"A goblin waves.", 2, "goblin"},        // first letter
      {"A goblin waves.", 7, "goblin"},        // last letter
      {"A goblin waves.", 14, "."},            // punctuation alone
      {"A goblin   waves.", 9, "   "},         // a run of spaces
      {"the goblin's axe", 6, "goblin's"},     // an apostrophe inside a word
      {"a half-elf bard", 3, "half-elf"},
      {"'quoted' word", 3, "quoted"},          // quotes around a word stay out
      {"hp:120/130 mv", 4, "120"},
      {"snake_case_name", 0, "snake_case_name"},
      {"end-", 1, "end"},                      // a trailing hyphen stays out
      {"word", 4, nullptr},                    // past the end
      {"word", -1, nullptr},
      {"", 0, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.text) + " @" + std::to_string(r.offset));
    int from = -1, to = -1;
    const bool found = word_bounds(r.text, (int)std::strlen(r.text), r.offset, &from, &to);
    ASSERT_EQ(found, r.want != nullptr);
    if (found) {
      EXPECT_EQ(std::string(r.text + from, (size_t)(to - from + 1)), r.want);
    }
  }
}

TEST(ClickSelection, TextLineThroughWordWrap)
{
  // 10 characters a line: the second text line wraps onto three lines.
  vesk_textctrl_store store;
  store.view_width = 100;
  store.view_height = 200;
  set_fixed_metrics(store, 10, 20);
  store.AppendRawText("short\none two three four\nlast\n");
  ASSERT_EQ(line_text(store, 1), "one two ");
  ASSERT_EQ(line_text(store, 3), "four");
  const struct {
    int line, first, last;
  } rows[] = {{0, 0, 0}, {1, 1, 3}, {2, 1, 3}, {3, 1, 3}, {4, 4, 4}, {5, 5, 5}};
  for (const auto &r : rows) {
    int first = -1, last = -1;
    ASSERT_TRUE(text_line_bounds(store, r.line, &first, &last)) << r.line;
    EXPECT_EQ(first, r.first) << r.line;
    EXPECT_EQ(last, r.last) << r.line;
  }
  int first = 0, last = 0;
  EXPECT_FALSE(text_line_bounds(store, 6, &first, &last));
  EXPECT_FALSE(text_line_bounds(store, -1, &first, &last));
}

TEST(ClickSelection, ClickCounting)
{
  click_counter c;
  const int interval = 400, slop = 4;
  EXPECT_EQ(c.release(1000, 10, 10, interval, slop), 1);
  EXPECT_EQ(c.release(1200, 11, 10, interval, slop), 2);
  EXPECT_EQ(c.release(1500, 12, 12, interval, slop), 3);
  EXPECT_EQ(c.release(1700, 12, 12, interval, slop), 1);  // a fourth starts over
  EXPECT_EQ(c.release(2200, 12, 12, interval, slop), 1);  // too late
  EXPECT_EQ(c.release(2300, 30, 12, interval, slop), 1);  // elsewhere
  EXPECT_EQ(c.release(2400, 30, 12, interval, slop), 2);
  c.reset();  // a drag between
  EXPECT_EQ(c.release(2500, 30, 12, interval, slop), 1);
  EXPECT_EQ(c.release(100, 30, 12, interval, slop), 1);  // the clock went back
}
