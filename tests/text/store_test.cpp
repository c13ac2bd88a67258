// The text store: appending, tabs, wrap, relayout, view arithmetic, hit
// testing, copying and the colour-flash fade. No window involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/text_store.h"
#include "text_fixture.h"

using strings = std::vector<std::string>;

// 100 pixels wide, 200 high; every character 10 pixels, lines 20 high.
class Store : public ::testing::Test {
protected:
  void SetUp() override
  {
    store.view_width = 100;
    store.view_height = 200;
    set_fixed_metrics(store, 10, 20);
  }
  vesk_textctrl_store store;
};

TEST_F(Store, LeadingNewlinesDroppedOnlyRightAfterClear)
{
  store.AppendRawText("\n\nword");
  EXPECT_EQ(all_lines(store), strings({"word"}));
  store.AppendRawText("\n\n");
  EXPECT_EQ(all_lines(store), strings({"word", "", ""}));
  EXPECT_EQ(store.line_ends_with_newline(0), 1);
  EXPECT_EQ(store.line_ends_with_newline(1), 1);
  EXPECT_EQ(store.line_ends_with_newline(2), 0);

  store.Clear();
  EXPECT_EQ(store.last_line, 0);
  EXPECT_EQ(store.chunk_count(), 0);
  store.AppendRawText("\nnext");
  EXPECT_EQ(all_lines(store), strings({"next"}));
}

TEST_F(Store, TabsExpandToTheNextMultipleOfEight)
{
  store.view_width = 10000;
  struct {
    const char *in;
    const char *out;
    int column;
  } cases[] = {
      {"abc\tx", "abc     x", 9},        // column 3: five spaces
      {"abcdefgh\tx", "abcdefgh        x", 17},  // column 8: eight spaces
      {"\t", "        ", 8},
      {"ab\ncd\te", "cd      e", 9},       // the newline resets the column
  };
  for (const auto &c : cases) {
    store.Clear();
    store.AppendRawText(c.in);
    EXPECT_EQ(line_text(store, store.last_line), c.out) << c.in;
    EXPECT_EQ(store.column, c.column) << c.in;
  }
  // The column carries over from one append to the next.
  store.Clear();
  store.AppendRawText("ab");
  store.AppendRawText("\tx");
  EXPECT_EQ(line_text(store, 0), "ab      x");
  // Also after the newlines a cleared store's first text begins with.
  store.Clear();
  store.AppendRawText("\n\nab");
  store.AppendRawText("\tx");
  EXPECT_EQ(line_text(store, 0), "ab      x");
}

TEST_F(Store, HighBytesUseTheLookupTable)
{
  store.view_width = 10000;
  store.AppendRawText("caf\xe9 \xa9 \x80 \xff");
  EXPECT_EQ(line_text(store, 0), "cafe C E y");
  EXPECT_EQ(std::strlen(eascii_lookup_table), 128u);
}

TEST_F(Store, WrapPositions)
{
  struct {
    const char *in;
    strings lines;
  } cases[] = {
      {"abcd efghijk", {"abcd ", "efghijk"}},             // cut after the space
      {"abcdefghijklmno", {"abcdefghi", "jklmno"}},       // a long word is cut inside
      {"abcdefghij", {"abcdefghi", "j"}},                 // exactly 100 pixels wraps
      {"abcdefghi", {"abcdefghi"}},                       // 90 pixels stays
      {"abcdefghijklmnopqrstuvwxyz", {"abcdefghi", "jklmnopqr", "stuvwxyz"}},
      {"ab cd ef gh ij", {"ab cd ef ", "gh ij"}},
  };
  for (const auto &c : cases) {
    store.Clear();
    store.AppendRawText(c.in);
    EXPECT_EQ(all_lines(store), c.lines) << c.in;
    for (int i = 0; i < store.last_line; ++i)
      EXPECT_EQ(store.line_ends_with_newline(i), 0) << c.in << " line " << i;
  }
}

TEST_F(Store, WrapAcrossColouredChunksKeepsColours)
{
  store.SetTextColor(vesk_color(255, 0, 0), vesk_color(0, 0, 0));
  store.AppendRawText("abc ");
  store.SetTextColor(vesk_color(0, 255, 0), vesk_color(0, 0, 0));
  store.AppendRawText("defghijk");
  // "abc " fits, "defghijk" would reach 120 pixels: the cut goes after the
  // space, at the chunk boundary.
  EXPECT_EQ(all_lines(store), strings({"abc ", "defghijk"}));
  EXPECT_EQ(colour_at(store, 0, 0), 0xff0000);
  EXPECT_EQ(colour_at(store, 1, 0), 0x00ff00);

  store.Clear();
  store.SetTextColor(vesk_color(255, 0, 0), vesk_color(0, 0, 0));
  store.AppendRawText("abcdef");
  store.SetTextColor(vesk_color(0, 0, 255), vesk_color(0, 0, 0));
  store.AppendRawText("ghijklmn\nnext");
  EXPECT_EQ(all_lines(store), strings({"abcdefghi", "jklmn", "next"}));
  EXPECT_EQ(colour_at(store, 0, 5), 0xff0000);
  EXPECT_EQ(colour_at(store, 0, 6), 0x0000ff);
  EXPECT_EQ(colour_at(store, 1, 0), 0x0000ff);
  EXPECT_EQ(store.line_ends_with_newline(0), 0);
  EXPECT_EQ(store.line_ends_with_newline(1), 1);
}

TEST_F(Store, BackgroundsStayWithTheirTextThroughWrapAndRelayout)
{
  // Plain, then a background over a run that wraps, then plain again in
  // the same text colour (the background alone starts a new chunk).
  store.AppendRawText("go ");
  store.set_text_background(0x000080);
  store.AppendRawText("dark blue words");
  store.set_text_background(-1);
  store.AppendRawText(" end\nnext ");
  store.set_text_background(0x000080);
  store.AppendRawText("x");
  EXPECT_EQ(all_lines(store), strings({"go dark ", "blue ", "words end", "next x"}));
  const strings expected = {"...BBBBB", "BBBBB", "BBBBB....", ".....B"};
  EXPECT_EQ(background_lines(store, 0x000080), expected);
  EXPECT_EQ(store.background_count(), 2);

  // Text appended with the same background continues its chunk.
  store.AppendRawText("y");
  EXPECT_EQ(store.background_count(), 2);
  EXPECT_EQ(background_lines(store, 0x000080).back(), ".....BB");

  // Another width and another font: the same characters keep their
  // backgrounds on other lines.
  store.view_width = 60;
  store.recalc_line_sizes();
  EXPECT_EQ(all_lines(store), strings({"go ", "dark ", "blue ", "words", " end", "next ", "xy"}));
  EXPECT_EQ(background_lines(store, 0x000080), strings({"...", "BBBBB", "BBBBB", "BBBBB", "....", ".....", "BB"}));
  store.view_width = 100;
  set_fixed_metrics(store, 5, 20);
  EXPECT_EQ(all_lines(store), strings({"go dark blue words ", "end", "next xy"}));
  EXPECT_EQ(background_lines(store, 0x000080), strings({"...BBBBBBBBBBBBBBB.", "...", ".....BB"}));

  // Clear takes them with the text.
  store.Clear();
  EXPECT_EQ(store.background_count(), 0);
  store.set_text_background(-1);
  store.AppendRawText("plain");
  EXPECT_EQ(background_lines(store, 0x000080), strings({"....."}));
  EXPECT_EQ(store.background_count(), 0);
}

// A font whose printable characters all have one width is laid out by
// arithmetic; the lines must be those of adding up the widths one by one.
// The second store's font differs only in '~', which the text never holds,
// so it takes the general path to the same result. Texts with control
// bytes, tabs, long words and runs of spaces in many colours, at widths
// from below one character to several lines' worth, appended in pieces
// (to the first store line by line, each marked plain printable when it is)
// and laid out again at another width.
TEST(StoreLayout, FixedWidthFontWrapsLikeAddingUpWidths)
{
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char *const words[] = {"a", "goblin", "hits", "you", "  ", "abcdefghijklmnopqrstuvwxyz0123", "\x1e",
                               "\t", "x", "mana", "   ", "\x7f"};
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> pieces;
    for (int p = 0; p < 60; ++p) {
      std::string piece;
      int n = 1 + (int)next(8);
      for (int k = 0; k < n; ++k) {
        piece += words[next(12)];
        piece += next(4) == 0 ? "\n" : " ";
      }
      pieces.push_back(piece);
    }
    const int char_width = 1 + (int)next(12);
    const int view_width = (int)next(400);
    vesk_textctrl_store fixed, general;
    int widths[256] = {};
    for (int c = 32; c <= 126; ++c)
      widths[c] = char_width;
    widths[0x1e] = char_width + 3;
    widths[0x7f] = 2;
    fixed.view_width = general.view_width = view_width;
    fixed.set_char_metrics(widths, 16);
    widths[(unsigned char)'~'] = char_width + 1;
    general.set_char_metrics(widths, 16);
    for (size_t p = 0; p < pieces.size(); ++p) {
      vesk_color colour((int)(p * 40 % 256), 200, 100);
      fixed.SetTextColor(colour, vesk_color(0, 0, 0));
      general.SetTextColor(colour, vesk_color(0, 0, 0));
      // The first store gets the text line by line, told which lines are
      // plain printable text, as the interpreter does.
      const std::string &piece = pieces[p];
      for (size_t at = 0; at < piece.size();) {
        size_t end = piece.find('\n', at);
        end = end == std::string::npos ? piece.size() : end + 1;
        bool printable = true;
        for (size_t k = at; k < end; ++k)
          printable = printable && ((piece[k] >= 32 && piece[k] <= 126) || (piece[k] == '\n' && k + 1 == end));
        fixed.append_text(piece.data() + at, (int)(end - at), printable);
        at = end;
      }
      general.AppendRawText(piece.c_str());
    }
    for (int relayout = 0; relayout < 2; ++relayout) {
      ASSERT_EQ(all_lines(fixed), all_lines(general))
          << "round " << round << ", character width " << char_width << ", view width " << fixed.view_width;
      for (int i = 0; i <= fixed.last_line; ++i)
        ASSERT_EQ(fixed.line_ends_with_newline(i), general.line_ends_with_newline(i)) << "line " << i;
      fixed.view_width = general.view_width = 1 + (int)next(300);
      fixed.recalc_line_sizes();
      general.recalc_line_sizes();
    }
  }
}

TEST_F(Store, AnOpenLineContinuesWithTheNextAppend)
{
  store.AppendRawText("abcde");
  store.AppendRawText("fghij");
  EXPECT_EQ(all_lines(store), strings({"abcdefghi", "j"}));
}

TEST_F(Store, WrapOffKeepsLongLinesAndSwitchingOnLaysOutAgain)
{
  store.wrap_enabled = 0;
  store.AppendRawText("abcdefghijklmno\n");
  EXPECT_EQ(all_lines(store), strings({"abcdefghijklmno", ""}));
  store.wrap_enabled = 1;
  store.recalc_line_sizes();
  EXPECT_EQ(all_lines(store), strings({"abcdefghi", "jklmno", ""}));
}

TEST_F(Store, FontChangeLaysOutFromTheRawChunks)
{
  store.AppendRawText("abcdefghijklmno and more\n");
  ASSERT_EQ(all_lines(store), strings({"abcdefghi", "jklmno ", "and more", ""}));
  set_fixed_metrics(store, 5, 10);  // a smaller font: 19 characters fit
  EXPECT_EQ(all_lines(store), strings({"abcdefghijklmno ", "and more", ""}));
  set_fixed_metrics(store, 4, 10);  // all 24 characters take 96 pixels
  EXPECT_EQ(all_lines(store), strings({"abcdefghijklmno and more", ""}));
}

TEST_F(Store, AppendKeepsAtMost5999Bytes)
{
  store.wrap_enabled = 0;
  std::string big(7000, 'x');
  store.AppendRawText(big.c_str());
  EXPECT_EQ(store.stored_text_bytes(), 5999);
  EXPECT_EQ(line_text(store, 0).size(), 5999u);
  EXPECT_EQ(store.column, 7000);
}

TEST_F(Store, BottomLineFollowsUnlessHeldOrTopAnchored)
{
  store.AppendRawText("a\nb\nc\n");
  EXPECT_EQ(store.bottom_line, 3);
  store.scroll_hold = 1;
  store.AppendRawText("d\ne\n");
  EXPECT_EQ(store.bottom_line, 3);
  EXPECT_EQ(store.last_line, 5);
  store.scroll_hold = 0;
  store.top_anchored = 1;
  store.AppendRawText("abcdefghijklmno\n");  // wraps as well
  EXPECT_EQ(store.bottom_line, 3);
  EXPECT_EQ(store.last_line, 7);
}

TEST_F(Store, ManyLinesAcrossTextBlocks)
{
  // 70 000 lines and more than one 64 KB block of text.
  std::string many(5000, '\n');
  store.AppendRawText("x");
  for (int i = 0; i < 14; ++i)
    store.AppendRawText(many.c_str());
  store.AppendRawText("y");
  EXPECT_EQ(store.last_line, 70000);
  EXPECT_EQ(line_text(store, 0), "x");
  EXPECT_EQ(line_text(store, 70000), "y");
  EXPECT_EQ(store.line_ends_with_newline(69999), 1);
  EXPECT_EQ(store.stored_text_bytes(), 70002);
}

TEST_F(Store, ViewArithmetic)
{
  for (int i = 0; i < 99; ++i)
    store.AppendRawText("line\n");
  ASSERT_EQ(store.last_line, 99);
  ASSERT_EQ(store.get_visible_line_count(), 10);
  int pos, range, thumb;
  store.get_scrollbar_data(&pos, &range, &thumb);
  EXPECT_EQ(pos, 89);
  EXPECT_EQ(range, 99);
  EXPECT_EQ(thumb, 10);

  store.ShowPosition(-5);
  EXPECT_EQ(store.bottom_line, 0);
  store.ShowPosition(500);
  EXPECT_EQ(store.bottom_line, 109);
  EXPECT_EQ(store.set_scrollbar_position(30), 40);
  EXPECT_EQ(store.bottom_line, 40);

  store.top_anchored = 1;
  store.ShowPosition(500);
  EXPECT_EQ(store.bottom_line, 99);
  EXPECT_EQ(store.set_scrollbar_position(30), 30);
  EXPECT_EQ(store.bottom_line, 30);
  store.get_scrollbar_data(&pos, &range, &thumb);
  EXPECT_EQ(pos, 30);
  EXPECT_EQ(range, 110);

  store.line_height = 0;
  log_capture log(2);
  EXPECT_EQ(store.get_visible_line_count(), 20);
  EXPECT_NE(log.text().find("get_visible_line_count(), font height 0."), std::string::npos);
}

TEST_F(Store, HitTestingBothViewModes)
{
  for (int i = 0; i < 50; ++i)
    store.AppendRawText("abcdef\n");
  store.AppendRawText("last");
  ASSERT_EQ(store.last_line, 50);
  store.bottom_line = 50;
  struct {
    int top;
    int bottom;
    int x, y;
    int line, offset;
  } cases[] = {
      {0, 50, 5, 180, 50, 0},   // y = H - h
      {0, 50, 5, 179, 49, 0},   // one pixel higher
      {0, 50, 5, 260, 50, 0},   // below the last line
      {0, 50, 5, -30, 39, 0},   // above the view
      {0, 50, 0, 100, 46, 0},
      {0, 50, 10, 100, 46, 0},  // the running sum reaches 10 at the first character
      {0, 50, 15, 100, 46, 1},
      {0, 50, -8, 100, 46, 0},
      {0, 50, 500, 100, 46, 6},  // past the end: the line's length
      {0, 50, 500, 190, 50, 4},
      {1, 5, 0, 45, 7, 0},       // top anchored: line 5 at y 0
      {1, 5, 25, 0, 5, 2},
      {1, -3, 0, 45, 2, 0},      // a negative position counts as 0
      {1, 48, 0, 199, 50, 0},    // beyond the last line
  };
  for (const auto &c : cases) {
    store.top_anchored = c.top;
    store.bottom_line = c.bottom;
    int line = -1, offset = -1;
    store.translate_xy_to_line_and_offset(c.x, c.y, &line, &offset);
    EXPECT_EQ(line, c.line) << c.top << " " << c.x << "," << c.y;
    EXPECT_EQ(offset, c.offset) << c.top << " " << c.x << "," << c.y;
  }
}

TEST_F(Store, CopyJoinsWrappedLinesAndBreaksAfterNewlines)
{
  store.AppendRawText("abcd efghijk\n");  // "abcd " + "efghijk" (wrapped)
  store.AppendRawText("second\n");
  store.AppendRawText("third");
  ASSERT_EQ(all_lines(store), strings({"abcd ", "efghijk", "second", "third"}));
  struct {
    int al, ao, cl, co;
    const char *text;
  } cases[] = {
      {0, 2, 1, 3, "cd efgh"},             // across a wrap: no line break
      {1, 4, 2, 2, "ijk\nsec"},            // across a newline
      {2, 3, 1, 5, "jk\nseco"},             // dragged upwards: same ordering rules
      {0, 0, 3, 4, "abcd efghijk\nsecond\nthird"},
      {2, 1, 2, 1, "e"},                   // one character
      {2, 4, 2, 99, "nd"},                 // end offset past the line
  };
  for (const auto &c : cases) {
    store.anchor_line = c.al;
    store.anchor_offset = c.ao;
    store.cursor_line = c.cl;
    store.cursor_offset = c.co;
    store.set_ordered_selection();
    std::string text;
    ASSERT_EQ(store.build_selection_text(text), 1);
    EXPECT_EQ(text, c.text);
  }
  // A start line that does not exist copies nothing.
  log_capture log(2);
  store.sel_start_line = 70000;
  store.sel_end_line = 70001;
  std::string text = "unchanged";
  EXPECT_EQ(store.build_selection_text(text), 0);
  EXPECT_NE(log.text().find("Error in copy_selection_to_clipboard(), line 70000 NULL."), std::string::npos);
}

TEST_F(Store, ClearAndRelayoutDropTheSelection)
{
  store.AppendRawText("abc\ndef");
  store.anchor_line = 0;
  store.cursor_line = 1;
  store.cursor_offset = 2;
  store.set_ordered_selection();
  store.selection_active = 1;
  store.recalc_line_sizes();
  EXPECT_EQ(store.has_mouse_selection(), 0);
  EXPECT_EQ(store.sel_end_line, 0);
}

// The scrollback limit: a store of at most 50 lines.
class Scrollback : public Store {
protected:
  void SetUp() override
  {
    Store::SetUp();
    store.set_max_lines(50);
    store.owner = &owner;
  }
  void add_lines(int from, int to)
  {
    for (int i = from; i < to; ++i)
      store.AppendRawText(("line " + std::to_string(i) + "\n").c_str());
  }
  struct recording_owner : vesk_textctrl_store_owner {
    void store_lines_dropped(int count) override { dropped += count; }
    int dropped = 0;
  } owner;
};

TEST_F(Scrollback, OldestLinesGoAndTheHeldViewKeepsItsText)
{
  add_lines(0, 30);
  // The player scrolled back to "line 20" at the bottom of the view.
  store.scroll_hold = 1;
  store.bottom_line = 20;
  add_lines(30, 60);
  EXPECT_EQ(store.last_line, 49);
  EXPECT_EQ(line_text(store, 0), "line 11");
  EXPECT_EQ(line_text(store, 48), "line 59");
  EXPECT_EQ(owner.dropped, 11);
  EXPECT_EQ(store.lines_dropped_total(), 11);
  EXPECT_EQ(line_text(store, store.bottom_line), "line 20");

  // Once that text is gone too, the view shows the oldest full screen kept.
  add_lines(60, 80);
  EXPECT_EQ(line_text(store, 0), "line 31");
  EXPECT_EQ(store.bottom_line, 9);

  // Following views stay at the end.
  store.scroll_hold = 0;
  add_lines(80, 81);
  EXPECT_EQ(store.bottom_line, store.last_line);
  EXPECT_EQ(store.last_line, 49);
}

TEST_F(Scrollback, SelectionMovesWithItsTextAndGoesWithIt)
{
  add_lines(0, 49);
  // From "ne 5" to "lin" of line 7.
  store.anchor_line = 5;
  store.anchor_offset = 2;
  store.cursor_line = 7;
  store.cursor_offset = 2;
  store.set_ordered_selection();
  store.selection_active = 1;
  std::string before;
  ASSERT_EQ(store.build_selection_text(before), 1);
  EXPECT_EQ(before, "ne 5\nline 6\nlin");

  add_lines(49, 52);  // three lines dropped
  EXPECT_EQ(store.sel_start_line, 2);
  EXPECT_EQ(store.sel_end_line, 4);
  std::string after;
  ASSERT_EQ(store.build_selection_text(after), 1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(store.has_mouse_selection(), 1);

  // The start is dropped: what is left of the selection stays.
  add_lines(52, 55);
  EXPECT_EQ(store.sel_start_line, 0);
  EXPECT_EQ(store.sel_start_offset, 0);
  EXPECT_EQ(store.sel_end_line, 1);
  ASSERT_EQ(store.build_selection_text(after), 1);
  EXPECT_EQ(after, "line 6\nlin");

  // All of it dropped: no selection.
  add_lines(55, 60);
  EXPECT_EQ(store.has_mouse_selection(), 0);
}

TEST_F(Scrollback, BackgroundsGoWithTheLinesDropped)
{
  // Every tenth line has a background.
  auto add = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      store.set_text_background(i % 10 == 0 ? 0x204060 : -1);
      store.AppendRawText(("line " + std::to_string(i)).c_str());
      store.set_text_background(-1);
      store.AppendRawText("\n");
    }
  };
  add(0, 40);
  EXPECT_EQ(store.background_count(), 4);
  add(40, 75);  // lines 0..25 are dropped, with the backgrounds of 0, 10, 20
  ASSERT_EQ(line_text(store, 0), "line 26");
  EXPECT_EQ(store.background_count(), 5);
  const strings kept = background_lines(store, 0x204060);
  for (int i = 0; i <= store.last_line; ++i) {
    const int n = 26 + i;
    if (n >= 75)
      break;
    EXPECT_EQ(kept[(size_t)i], std::string(line_text(store, i).size(), n % 10 == 0 ? 'B' : '.')) << n;
  }
  // A narrower view wraps every line in two, and the oldest go: the
  // first kept line is the end of "line 50", whose chunk keeps its
  // background while part of it is kept.
  store.view_width = 50;
  store.recalc_line_sizes();
  ASSERT_EQ(line_text(store, 0), " 50");
  const strings wrapped = background_lines(store, 0x204060);
  EXPECT_EQ(wrapped[0], "BBB");
  EXPECT_EQ(wrapped[1], "....");  // "line" of line 51
  EXPECT_EQ(wrapped.back(), "");
  EXPECT_EQ(store.background_count(), 3);  // lines 50, 60 and 70
  int lit = 0;
  for (const std::string &line : wrapped)
    lit += (int)std::count(line.begin(), line.end(), 'B');
  EXPECT_EQ(lit, 3 + 2 * 7);  // " 50", and "line" + " 60", "line" + " 70"
  add(75, 200);
  EXPECT_EQ(store.background_count(), 2);  // lines 180 and 190
}

TEST_F(Scrollback, RelayoutAndTheKeptTextAfterADrop)
{
  add_lines(0, 100);
  ASSERT_EQ(line_text(store, 0), "line 51");
  std::string kept;
  store.for_each_chunk([&](const char *text, int length, const vesk_textctrl_chunk &) { kept.append(text, (size_t)length); });
  EXPECT_EQ(kept.substr(0, 8), "line 51\n");
  EXPECT_EQ(kept.size(), (size_t)store.stored_text_bytes());

  // A narrower view wraps every line in two: the oldest kept go.
  store.view_width = 50;
  store.recalc_line_sizes();
  EXPECT_EQ(store.last_line, 49);
  EXPECT_EQ(line_text(store, 49), "");
  EXPECT_EQ(line_text(store, 48), " 99");
  EXPECT_EQ(line_text(store, 47), "line");
  EXPECT_EQ(line_text(store, 0), " 75");

  // A lower limit applies at once.
  store.set_max_lines(10);
  EXPECT_EQ(store.last_line, 9);
}

TEST_F(Scrollback, LongLinesAreBoundedToo)
{
  // Without wrap, a line without a newline is cut at 65535 characters.
  store.set_max_lines(1000);
  store.wrap_enabled = 0;
  std::string piece(5000, 'x');
  for (int i = 0; i < 14; ++i)
    store.AppendRawText(piece.c_str());
  ASSERT_EQ(store.last_line, 1);
  EXPECT_EQ(store.line_length(0), 65535);
  EXPECT_EQ(store.line_length(1), 70000 - 65535);
  EXPECT_EQ(store.line_ends_with_newline(0), 0);

  // The text kept is bounded by the line limit as well: at most 256 bytes
  // per allowed line, the oldest lines going first.
  store.Clear();
  store.set_max_lines(50);
  std::string line(1000, 'y');
  line += '\n';
  for (int i = 0; i < 40; ++i)
    store.AppendRawText(line.c_str());
  EXPECT_LE(store.stored_text_bytes(), 50 * 256);
  EXPECT_EQ(store.last_line, 12);
}

TEST_F(Scrollback, TextHeldBackWhileSuspendedIsStillBounded)
{
  store.suspend_layout();
  add_lines(0, 10);
  EXPECT_EQ(store.last_line, 0);
  store.resume_layout();
  EXPECT_EQ(store.last_line, 10);
  EXPECT_EQ(line_text(store, 9), "line 9");

  // A suspension that never ends cannot hold on to text without bound.
  store.suspend_layout();
  add_lines(10, 3000);
  EXPECT_LE(store.stored_text_bytes(), 50 * 256);
  EXPECT_LE(store.last_line, 49);
  store.resume_layout();
  EXPECT_EQ(line_text(store, store.last_line - 1), "line 2999");
}

TEST(ColourFlash, HexColours)
{
  log_capture log(2);
  EXPECT_EQ(rgb_of(vesk_textctrl_store::GetColorFromHexString("ff8001")), 0xff8001);
  EXPECT_EQ(rgb_of(vesk_textctrl_store::GetColorFromHexString("A0b0C0zz")), 0xa0b0c0);
  EXPECT_EQ(rgb_of(vesk_textctrl_store::GetColorFromHexString("ff00")), 0);
  EXPECT_EQ(rgb_of(vesk_textctrl_store::GetColorFromHexString("ff00gg")), 0);
  std::string text = log.text();
  EXPECT_NE(text.find("vesk_textctrl::GetColorFromHexString() - string too short.\n"), std::string::npos);
  EXPECT_NE(text.find("vesk_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n"),
            std::string::npos);
}

static std::vector<int> run_flash(vesk_textctrl_store &store, const char *payload, int *total)
{
  std::vector<int> seen;
  if (!store.add_colorflash(payload, total))
    return seen;
  for (int i = 0; i <= *total; ++i)
    seen.push_back(rgb_of(store.calc_colorflash_color()));
  return seen;
}

TEST(ColourFlash, FadesStepByStepThenRests)
{
  vesk_textctrl_store store;
  store.SetTextColor(vesk_color(255, 255, 255), vesk_color(0, 0, 32));
  int total = 0;
  std::vector<int> seen = run_flash(store, "ff0000 000000 10", &total);
  EXPECT_EQ(total, 11);
  std::vector<int> expected;
  for (int k = 0; k <= 10; ++k)
    expected.push_back(((10 - k) * 255 / 10) << 16);
  expected.push_back(0x000020);  // the resting background once the flash is over
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(store.flash_list, nullptr);

  // Red to green over 5 steps, then green to blue over 5.
  seen = run_flash(store, "ff0000 00ff00 5 0000ff 5", &total);
  EXPECT_EQ(total, 12);
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(seen[0], 0xff0000);
  EXPECT_EQ(seen[5], 0x00ff00);
  EXPECT_EQ(seen[6], 0x00ff00);
  EXPECT_EQ(seen[8], (153 << 8) | 102);
  EXPECT_EQ(seen[11], 0x0000ff);
  EXPECT_EQ(seen[12], 0x000020);
}

TEST(ColourFlash, OverlappingFlashesTakeTheBrighterComponent)
{
  vesk_textctrl_store store;
  int total = 0;
  ASSERT_TRUE(store.add_colorflash("ff0000 ff0000 4", &total));
  ASSERT_TRUE(store.add_colorflash("0000ff 0000ff 2", &total));
  EXPECT_EQ(rgb_of(store.calc_colorflash_color()), 0xff00ff);
}

TEST(ColourFlash, BadPayloads)
{
  vesk_textctrl_store store;
  log_capture log(2);
  int total = 0;
  EXPECT_EQ(store.add_colorflash("ff0000 000000 soon", &total), 0);
  EXPECT_EQ(store.flash_list, nullptr);
  // A bad later duration keeps what was read so far.
  ASSERT_EQ(store.add_colorflash("ff0000 000000 2 00ff00 later", &total), 1);
  EXPECT_EQ(total, 3);
  ASSERT_NE(store.flash_list, nullptr);
  EXPECT_EQ(store.flash_list->segments->next, nullptr);
  // A four-digit first colour is black.
  store.free_flash_list();
  ASSERT_EQ(store.add_colorflash("ff00 ffffff 2", &total), 1);
  EXPECT_EQ(rgb_of(store.calc_colorflash_color()), 0);
  std::string text = log.text();
  EXPECT_NE(text.find("vesk_textctrl::parse_colorflash() - bad duration.\n"), std::string::npos);
  EXPECT_NE(text.find("vesk_textctrl::parse_colorflash() - bad subsequent duration.\n"), std::string::npos);
  EXPECT_NE(text.find("string too short"), std::string::npos);
}

TEST(ColourFlash, AtMostSixteenLiveFlashesOfAtMostAMinuteEach)
{
  vesk_textctrl_store store;
  int total = 0;
  // Twenty flashes, each in its own shade of blue: the four oldest go.
  for (int i = 1; i <= 20; ++i) {
    char payload[64];
    std::snprintf(payload, sizeof(payload), "0000%02x 000000 100", i);
    ASSERT_EQ(store.add_colorflash(payload, &total), 1);
  }
  EXPECT_EQ(store.flash_count(), 16);
  int oldest_left = 255;
  for (const vesk_textctrl_flash *f = store.flash_list; f; f = f->next)
    oldest_left = f->current.blue < oldest_left ? f->current.blue : oldest_left;
  EXPECT_EQ(oldest_left, 5);
  EXPECT_EQ(store.flash_list->current.blue, 20);

  // Durations are cut so that a flash ends within 3000 steps (a minute of
  // 20 ms ticks), however its payload adds up.
  store.free_flash_list();
  struct {
    const char *payload;
    int total;
  } cases[] = {
      {"ff0000 000000 2147483647", 3000},
      {"ff0000 000000 2000 00ff00 2000 0000ff 2000", 3000},
      {"ff0000 000000 -5", 1},
      {"ff0000 000000 10 00ff00 -3", 12},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(store.add_colorflash(c.payload, &total), 1) << c.payload;
    EXPECT_EQ(total, c.total) << c.payload;
    int steps = 0;
    while (store.flash_list && steps <= 4000) {
      store.calc_colorflash_color();
      ++steps;
    }
    // The last step finds the entry without segments and removes it.
    EXPECT_EQ(steps, c.total + 1) << c.payload;
  }
}
