// The review cursor over a real text store: moves by line and page, the
// ends, wrapped lines read whole, new text while reviewing or not, and old
// lines dropped under the cursor. No window involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/review_cursor.h"
#include "text/text_store.h"
#include "text_fixture.h"

namespace {

// 20 characters to a display line.
class Review : public ::testing::Test {
protected:
  void SetUp() override
  {
    store.view_width = 200;
    store.view_height = 200;
    set_fixed_metrics(store, 10, 20);
  }
  std::string say(review_cursor::move_kind how, int page = 3) { return cursor.move(store, how, page); }
  vesk_textctrl_store store;
  review_cursor cursor;
};

} // namespace

TEST_F(Review, MovesByLineAndPageAndSaysTheEnds)
{
  store.AppendRawText("one\ntwo\n\nfour\nfive\nsix\n> ");
  using R = review_cursor;
  const struct {
    R::move_kind how;
    const char *said;
    bool reviewing;
  } steps[] = {
      {R::LINE_DOWN, "bottom: >", false},  // not reviewing: the newest line (the prompt)
      {R::LINE_UP, "six", true},
      {R::LINE_UP, "five", true},
      {R::PAGE_UP, "two", true},       // three lines up
      {R::PAGE_UP, "top: one", true},  // clamped at the oldest line
      {R::LINE_UP, "top: one", true},
      {R::LINE_DOWN, "two", true},
      {R::LINE_DOWN, "blank", true},   // an empty line
      {R::PAGE_DOWN, "six", true},
      {R::PAGE_DOWN, "bottom: >", false},  // clamped at the newest: following again
      {R::TOP, "top: one", true},
      {R::BOTTOM, "bottom: >", false},
  };
  for (const auto &s : steps) {
    EXPECT_EQ(say(s.how), s.said);
    EXPECT_EQ(cursor.reviewing(), s.reviewing) << s.said;
  }
}

TEST_F(Review, EmptyStoreAndEmptyOpenLine)
{
  EXPECT_EQ(say(review_cursor::LINE_UP), "nothing to review");
  EXPECT_FALSE(cursor.reviewing());
  // The empty line opened by the last newline is not the newest line.
  store.AppendRawText("only line\n");
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "bottom: only line");
  EXPECT_EQ(say(review_cursor::LINE_UP), "bottom: only line");
  EXPECT_EQ(review_newest_line(store), 0);
}

TEST_F(Review, AWrappedLineIsReadWholeAndStepsAsOne)
{
  store.AppendRawText("first\nthe quick brown fox jumps over the lazy dog  \nlast\n");
  ASSERT_GT(store.last_line, 3);  // the long line takes several display lines
  EXPECT_EQ(say(review_cursor::LINE_UP), "the quick brown fox jumps over the lazy dog");
  EXPECT_EQ(say(review_cursor::LINE_UP), "top: first");
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "the quick brown fox jumps over the lazy dog");
  // A narrower display lays the text out again; the cursor keeps its line.
  store.view_width = 100;
  store.recalc_line_sizes();
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "bottom: last");
}

TEST_F(Review, NewTextTakesTheCursorAlongOnlyWhenNotReviewing)
{
  store.AppendRawText("a1\na2\na3\n");
  // Not reviewing: the next move starts from the newest line, whatever came.
  store.AppendRawText("b1\nb2\n");
  EXPECT_EQ(say(review_cursor::LINE_UP), "b1");
  // Reviewing: new text leaves the cursor on its line.
  store.AppendRawText("c1\nc2\nc3\n");
  EXPECT_EQ(say(review_cursor::LINE_UP), "a3");
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "b1");
  // A command sent: following again.
  cursor.follow();
  store.AppendRawText("d1\n");
  EXPECT_EQ(say(review_cursor::LINE_UP), "c3");
}

TEST_F(Review, LinesDroppedUnderTheCursorLeaveItOnTheOldestKept)
{
  store.set_max_lines(6);
  for (int i = 1; i <= 5; ++i)
    store.AppendRawText(("line " + std::to_string(i) + "\n").c_str());
  say(review_cursor::TOP);
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "line 2");
  // Lines above the cursor go: it stays on its own line.
  store.AppendRawText("line 6\n");
  ASSERT_GT(store.lines_dropped_total(), 0);
  EXPECT_EQ(say(review_cursor::LINE_DOWN), "line 3");
  // Its own line goes: the oldest line kept.
  for (int i = 7; i <= 12; ++i)
    store.AppendRawText(("line " + std::to_string(i) + "\n").c_str());
  const std::string oldest = review_line_text(store, 0);
  EXPECT_EQ(say(review_cursor::LINE_DOWN), review_line_text(store, 1));
  EXPECT_NE(oldest, "line 3");
  // Cleared: nothing there, then the new text.
  store.Clear();
  EXPECT_EQ(say(review_cursor::LINE_UP), "nothing to review");
  store.AppendRawText("fresh\nnewer\n");
  EXPECT_EQ(say(review_cursor::LINE_UP), "top: fresh");
}

TEST(ReviewTurn, ChannelsInTurn)
{
  const std::vector<std::string> names = {"auction", "gossip", "tell"};
  const struct {
    const char *last;
    const char *next;
  } rows[] = {{"", "auction"}, {"auction", "gossip"}, {"tell", "auction"}, {"gone", "auction"}};
  for (const auto &r : rows)
    EXPECT_EQ(review_next_in_turn(names, r.last), r.next) << r.last;
  EXPECT_EQ(review_next_in_turn({}, "x"), "");
}
