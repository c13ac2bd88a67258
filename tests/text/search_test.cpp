// Finding text in the store: the case rule, words split by a colour change
// or by word wrap, matches named by position so that they survive a
// relayout and the scrollback limit dropping old lines, and stepping from
// the newest match towards older ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_search.h"
#include "text/text_store.h"
#include "text_fixture.h"

namespace {

// 100 pixels wide (10 characters), at most 50 lines.
class Search : public ::testing::Test {
protected:
  void SetUp() override
  {
    store.view_width = 100;
    store.view_height = 200;
    set_fixed_metrics(store, 10, 20);
    store.set_max_lines(50);
  }
  // Each part in its own colour (its own chunk).
  void append_coloured(const std::vector<std::string> &parts)
  {
    int shade = 0;
    for (const std::string &p : parts) {
      store.SetTextColor(vesk_color(255, (uint8_t)(shade += 40), 0), vesk_color(0, 0, 0));
      store.AppendRawText(p.c_str());
    }
  }
  // "line:column" of every match, oldest first.
  std::vector<std::string> places(const std::vector<text_match> &matches)
  {
    std::vector<std::string> out;
    for (const text_match &m : matches) {
      int column = -1;
      int line = store.line_of_position(m.chunk, m.offset, &column);
      out.push_back(std::to_string(line) + ":" + std::to_string(column));
    }
    return out;
  }
  vesk_textctrl_store store;
};

using strings = std::vector<std::string>;

} // namespace

TEST(FindInText, CaseRuleAndEdges)
{
  struct row {
    const char *text;
    const char *needle;
    std::vector<int> offsets;
  };
  const row rows[] = {
      {"The Dragon and the dragon", "dragon", {4, 19}},  // small letters: any case
      {"The Dragon and the dragon", "Dragon", {4}},      // a capital: exact case
      {"THE DRAGON", "the", {0}},
      {"aaaa", "aa", {0, 2}},  // no overlaps
      {"abc", "abcd", {}},
      {"abc", "", {}},
      {"ab\ncd", "b\nc", {}},  // a line end is never part of a match
      {"x[1] y[1]", "[1]", {1, 6}},
  };
  for (const row &r : rows) {
    std::vector<int> got;
    for (const text_match &m : find_in_text(r.text, r.needle))
      got.push_back(m.offset);
    EXPECT_EQ(got, r.offsets) << r.text << " / " << r.needle;
  }
}

TEST_F(Search, WordsSplitByColourOrWrapAreFound)
{
  // "dra" "gon" in two colours; "dragonfly" wrapped after "abc ".
  append_coloured({"a dra", "gon\n"});
  store.AppendRawText("abc dragonfly\n");
  append_coloured({"x", "D", "ragon\n"});
  EXPECT_EQ(all_lines(store), strings({"a dragon", "abc ", "dragonfly", "xDragon", ""}));
  EXPECT_EQ(places(find_in_store(store, "dragon")), strings({"0:2", "2:0", "3:1"}));
  EXPECT_EQ(places(find_in_store(store, "Dragon")), strings({"3:1"}));
  // Across the wrap point (no character between "abc " and "dragonfly").
  EXPECT_EQ(places(find_in_store(store, "c drag")), strings({"1:2"}));
  EXPECT_EQ(places(find_in_store(store, "wyvern")), strings({}));
}

TEST_F(Search, MatchesSurviveRelayoutAndTheScrollbackDrop)
{
  store.view_width = 300;
  store.recalc_line_sizes();
  for (int i = 0; i < 40; ++i)
    store.AppendRawText(("line " + std::to_string(i) + (i % 10 == 0 ? " goblin\n" : "\n")).c_str());
  auto current_line = [&](const text_search_state &s) {
    const text_match m = s.matches()[(size_t)s.current()];
    return line_text(store, store.line_of_position(m.chunk, m.offset, nullptr));
  };
  text_search_state s;
  s.search(store, "goblin");
  ASSERT_EQ(s.matches().size(), 4u);
  EXPECT_EQ(s.current_from_newest(), 1);
  EXPECT_EQ(current_line(s), "line 30 goblin");
  ASSERT_TRUE(s.step(+1));  // older
  EXPECT_EQ(s.current_from_newest(), 2);
  EXPECT_EQ(current_line(s), "line 20 goblin");

  // A narrower view (8 characters) wraps the goblin lines: the match keeps
  // its text.
  store.view_width = 80;
  store.recalc_line_sizes();
  const text_match m = s.matches()[(size_t)s.current()];
  int column = -1;
  int line = store.line_of_position(m.chunk, m.offset, &column);
  ASSERT_GE(line, 0);
  EXPECT_EQ(line_text(store, line).substr((size_t)column, 6), "goblin");

  // New lines push the oldest out: "line 0 goblin" goes, the current match
  // stays current.
  store.view_width = 300;
  store.recalc_line_sizes();
  for (int i = 40; i < 55; ++i)
    store.AppendRawText(("line " + std::to_string(i) + "\n").c_str());
  EXPECT_EQ(store.line_of_position(s.matches()[0].chunk, s.matches()[0].offset, nullptr), -1);
  s.refresh(store);
  ASSERT_EQ(s.matches().size(), 3u);
  EXPECT_EQ(current_line(s), "line 20 goblin");
  EXPECT_EQ(s.current_from_newest(), 2);

  // The current match itself goes: the oldest one left becomes current.
  ASSERT_TRUE(s.step(+1));
  EXPECT_EQ(current_line(s), "line 10 goblin");
  for (int i = 55; i < 62; ++i)
    store.AppendRawText(("line " + std::to_string(i) + "\n").c_str());
  s.refresh(store);
  ASSERT_EQ(s.matches().size(), 2u);
  EXPECT_EQ(current_line(s), "line 20 goblin");

  // Stepping wraps around: older than the oldest is the newest.
  ASSERT_TRUE(s.step(+1));
  EXPECT_EQ(current_line(s), "line 30 goblin");
  ASSERT_TRUE(s.step(-1));
  EXPECT_EQ(current_line(s), "line 20 goblin");
}
