// The find bar's decisions without a window: the count it shows, stepping
// older and newer, the stretches of the lines in view that are drawn as
// matches (wrapped matches, the current one, after old lines were dropped),
// how a line's selection and matches combine, and when the view must move.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "text/find_bar_model.h"
#include "text/text_store.h"
#include "text_fixture.h"

// Shown as "line:from-to" (with "*" for the current match) when a test fails.
void PrintTo(const text_highlight &h, std::ostream *os)
{
  *os << h.line << ":" << h.from << "-" << h.to << (h.current ? "*" : "");
}

namespace {

// 100 pixels wide (9 characters), 10 lines of 20 pixels in view, at most 50 lines.
class FindBar : public ::testing::Test {
protected:
  void SetUp() override
  {
    store.view_width = 100;
    store.view_height = 200;
    set_fixed_metrics(store, 10, 20);
    store.set_max_lines(50);
    model.set_store(&store);
  }
  // The view's bottom line at the newest text.
  void follow() { store.bottom_line = store.last_line; }
  std::vector<text_highlight> in_view()
  {
    int first = 0, last = -1;
    visible_lines(store, false, &first, &last);
    std::vector<text_highlight> out;
    model.highlights_in(store, first, last, out);
    return out;
  }
  vesk_textctrl_store store;
  find_bar_model model;
};

} // namespace

TEST_F(FindBar, CountAndSteppingFromTheNewest)
{
  store.AppendRawText("orc one\norc two\nelf\norc three\n");
  EXPECT_EQ(model.count_text(), "");
  model.set_text("orc");
  EXPECT_EQ(model.count_text(), "1 of 3");
  int column = -1;
  EXPECT_EQ(model.current_line(&column), 3);  // the newest
  EXPECT_EQ(column, 0);
  ASSERT_TRUE(model.step(+1));
  EXPECT_EQ(model.count_text(), "2 of 3");
  EXPECT_EQ(model.current_line(nullptr), 1);
  ASSERT_TRUE(model.step(+1));
  ASSERT_TRUE(model.step(+1));  // past the oldest: back to the newest
  EXPECT_EQ(model.count_text(), "1 of 3");
  ASSERT_TRUE(model.step(-1));  // newer than the newest: the oldest
  EXPECT_EQ(model.count_text(), "3 of 3");

  // Text that arrives while the bar is open is found at the next step; the
  // current match stays the one it was before moving.
  store.AppendRawText("orc four\n");
  ASSERT_TRUE(model.step(-1));
  EXPECT_EQ(model.count_text(), "3 of 4");
  EXPECT_EQ(model.current_line(nullptr), 1);

  model.set_text("wyvern");
  EXPECT_EQ(model.count_text(), "No matches");
  EXPECT_FALSE(model.step(+1));
  EXPECT_EQ(model.current_line(nullptr), -1);
  model.set_text("");
  EXPECT_EQ(model.count_text(), "");
}

TEST_F(FindBar, NewTextIsSearchedAtMostOnceASecond)
{
  store.AppendRawText("orc one\n");
  model.set_text("orc");
  EXPECT_FALSE(model.follow_new_text(0));  // nothing new
  // In the same colour: the text goes on the last chunk.
  store.AppendRawText("orc two\n");
  ASSERT_TRUE(model.follow_new_text(0));
  EXPECT_EQ(model.count_text(), "2 of 2");  // the current match stays the one shown
  store.SetTextColor(vesk_color(0, 255, 0), vesk_color(0, 0, 0));
  store.AppendRawText("orc three\n");
  const int wait = find_bar_model::follow_ms;
  EXPECT_FALSE(model.follow_new_text(wait - 1));
  EXPECT_EQ(model.count_text(), "2 of 2");
  ASSERT_TRUE(model.follow_new_text(wait));
  EXPECT_EQ(model.count_text(), "3 of 3");
  // A step searches too, so nothing is left to follow.
  store.AppendRawText("orc four\n");
  ASSERT_TRUE(model.step(-1));  // newer than "orc one"
  EXPECT_EQ(model.count_text(), "3 of 4");
  EXPECT_FALSE(model.follow_new_text(10 * wait));
}

TEST_F(FindBar, TypingSearchesOnceTheTextSettles)
{
  store.AppendRawText("orc one\nogre\norc two\n");
  const int settle = find_bar_model::settle_ms;
  model.typed("o", 1000);
  model.typed("or", 1000 + settle / 2);
  EXPECT_TRUE(model.typing_pending());
  EXPECT_FALSE(model.settle(1000 + settle, false));  // "or" typed only settle/2 ago
  EXPECT_EQ(model.count_text(), "");
  EXPECT_TRUE(model.settle(1000 + settle / 2 + settle, false));
  EXPECT_FALSE(model.typing_pending());
  EXPECT_EQ(model.text(), "or");
  EXPECT_EQ(model.count_text(), "1 of 2");
  EXPECT_FALSE(model.settle(5000, false));  // nothing typed since

  // Enter searches at once; a clock that went back does not hold it up.
  model.typed("ogre", 6000);
  EXPECT_TRUE(model.settle(6001, true));
  EXPECT_EQ(model.count_text(), "1 of 1");
  model.typed("orc", 7000);
  EXPECT_TRUE(model.settle(10, false));
  EXPECT_EQ(model.count_text(), "1 of 2");
  // An emptied field clears the search at once.
  model.typed("", 8000);
  EXPECT_FALSE(model.typing_pending());
  EXPECT_EQ(model.count_text(), "");
}

TEST_F(FindBar, VisibleMatchesWithTheCurrentOneAndWrappedOnes)
{
  // 12 lines (9 characters fit in a line): only the last 10 are in view
  // (lines 2 to 11), the top one partly. Line 0 has a match out of view;
  // "abcdefgorcish", too long for a line, is cut after "abcdefgor".
  store.AppendRawText("orc hide\nfiller\nfiller\norc orc\nfiller\nfiller\nfiller\nfiller\nfiller\nabcdefgorcish\n");
  follow();
  ASSERT_EQ(line_text(store, 9), "abcdefgor");
  int first = 0, last = 0;
  visible_lines(store, false, &first, &last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 11);
  visible_lines(store, true, &first, &last);
  EXPECT_EQ(first, 3);  // the top line is cut off by one pixel
  EXPECT_EQ(last, 11);

  model.set_text("orc");
  EXPECT_EQ(model.count_text(), "1 of 4");
  // The newest match is the current one, split over lines 9 and 10.
  const std::vector<text_highlight> want = {
      {3, 0, 3, false}, {3, 4, 7, false}, {9, 7, 9, true}, {10, 0, 1, true}};
  EXPECT_EQ(in_view(), want);
  // Scrolled up by two lines (lines 0 to 9 in view), the split match shows
  // only its first part, and the oldest match comes into view.
  store.bottom_line = 9;
  const std::vector<text_highlight> want_up = {
      {0, 0, 3, false}, {3, 0, 3, false}, {3, 4, 7, false}, {9, 7, 9, true}};
  EXPECT_EQ(in_view(), want_up);

  // Another store's view gets nothing from this search.
  vesk_textctrl_store other;
  std::vector<text_highlight> none;
  model.highlights_in(other, 0, 5, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(FindBar, MatchesOfDroppedLinesAreGoneAndTheRestStay)
{
  for (int i = 0; i < 60; ++i)
    store.AppendRawText(("orc " + std::to_string(i) + "\n").c_str());
  // 50 lines kept of 61 (the last one empty): orcs 11 to 59.
  model.set_text("orc");
  ASSERT_EQ(model.state().matches().size(), 49u);
  for (int i = 60; i < 70; ++i)
    store.AppendRawText(("orc " + std::to_string(i) + "\n").c_str());
  // Now orcs 21 to 69 are kept, orc k on line k - 21. The matches found
  // before the drop are shown on the lines that hold them now; those of
  // dropped lines are not.
  ASSERT_EQ(line_text(store, 0), "orc 21");
  store.bottom_line = 9;  // lines 0 to 9 in view
  const std::vector<text_highlight> shown = in_view();
  ASSERT_EQ(shown.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(shown[(size_t)i], (text_highlight{i, 0, 3, false}));
  // The current match (orc 59) stays current through the search again;
  // one step older is orc 58, the 12th of the 49 counted from the newest.
  ASSERT_TRUE(model.step(+1));
  EXPECT_EQ(model.count_text(), "12 of 49");
  EXPECT_EQ(line_text(store, model.current_line(nullptr)), "orc 58");
}

TEST(FindBarStretches, SelectionOverCurrentOverMatch)
{
  struct row {
    const char *name;
    int length, sel_from, sel_to;
    std::vector<text_highlight> highlights;
    std::vector<line_paint_stretch> want;
  };
  const row rows[] = {
      {"plain", 5, INT_MAX, -1, {}, {{0, 5, PAINT_PLAIN}}},
      {"empty line", 0, INT_MAX, -1, {{0, 0, 2, false}}, {}},
      {"one match", 8, INT_MAX, -1, {{0, 2, 5, false}}, {{0, 2, PAINT_PLAIN}, {2, 5, PAINT_MATCH}, {5, 8, PAINT_PLAIN}}},
      {"match and current", 8, INT_MAX, -1, {{0, 0, 2, false}, {0, 4, 6, true}},
       {{0, 2, PAINT_MATCH}, {2, 4, PAINT_PLAIN}, {4, 6, PAINT_CURRENT}, {6, 8, PAINT_PLAIN}}},
      {"selection to the end over a match", 8, 3, INT_MAX, {{0, 1, 5, false}},
       {{0, 1, PAINT_PLAIN}, {1, 3, PAINT_MATCH}, {3, 8, PAINT_SELECTED}}},
      {"selection inside the current match", 8, 2, 3, {{0, 1, 5, true}},
       {{0, 1, PAINT_PLAIN}, {1, 2, PAINT_CURRENT}, {2, 4, PAINT_SELECTED}, {4, 5, PAINT_CURRENT}, {5, 8, PAINT_PLAIN}}},
      {"stretches past the line's end are cut", 4, 2, 9, {{0, 3, 12, true}},
       {{0, 2, PAINT_PLAIN}, {2, 4, PAINT_SELECTED}}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(line_paint_stretches(r.length, r.sel_from, r.sel_to, r.highlights), r.want);
  }
}

TEST(FindBarScroll, OnlyAMatchOutOfViewMovesTheView)
{
  EXPECT_EQ(find_bar_model::scroll_top_for(12, 10, 20, 10), -1);
  EXPECT_EQ(find_bar_model::scroll_top_for(10, 10, 20, 10), -1);
  EXPECT_EQ(find_bar_model::scroll_top_for(9, 10, 20, 10), 4);    // in the middle
  EXPECT_EQ(find_bar_model::scroll_top_for(100, 10, 20, 10), 95);
  EXPECT_EQ(find_bar_model::scroll_top_for(2, 10, 20, 10), 0);    // never above the start
}
