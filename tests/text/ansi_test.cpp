// The ANSI interpreter, render list, trigger line, suspension and scrolling
// policy, driven without any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text/ansi_interpreter.h"
#include "text/ansi_palette.h"
#include "text_fixture.h"

using strings = std::vector<std::string>;

namespace {

// Records what the interpreter hands to its hooks: the text of each trigger line and the number of
// scrollbar updates and refreshes. With write_from_trigger set, each trigger writes a line, which
// shows whether text written by a trigger is fed back.
class recording_display : public vesk_ansi_interpreter {
public:
  explicit recording_display(vesk_textctrl_store *store) : vesk_ansi_interpreter(store) {}
  void single_line_trigger(Buffer &line) override
  {
    triggered.push_back(line.text);
    if (write_from_trigger)
      write("echo from trigger\n");
  }
  void set_scrollbar() override { ++scrollbar_updates; }
  void refresh() override { ++refreshes; }
  std::vector<std::string> triggered;
  bool write_from_trigger = false;
  int scrollbar_updates = 0;
  int refreshes = 0;
};

}  // namespace

// A display 800 x 200 pixels with 8 x 20 characters: 10 visible lines.
class Ansi : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The palette is global and tests change it (see PaletteSwitchAffectsOnlyLaterText), so it is
    // reset here and in TearDown. 800 / 8 gives 100 columns and 200 / 20 gives 10 lines.
    ansi_palette = ansi_color_default;
    store.view_width = 800;
    store.view_height = 200;
    set_fixed_metrics(store, 8, 20);
    display.reset_colors();
  }
  void TearDown() override { ansi_palette = ansi_color_default; }

  // feed takes the path of data from the server; display.write is the client's path, and the two
  // treat bytes differently (see ControlAndHighBytes).
  void feed(const std::string &bytes) { display.display_socket_data(bytes.data(), (int)bytes.size()); }

  std::vector<render_entry> render_list() { return read_render_list(display); }

  vesk_textctrl_store store;
  recording_display display{&store};
};

TEST_F(Ansi, BoldThenRedGivesBoldRed)
{
  feed("\x1b[1m\x1b[31mdanger\n");
  EXPECT_EQ(line_text(store, 0), "danger");
  EXPECT_EQ(colour_at(store, 0, 0), 0xff5555);
  // Bold with red gives 0xff5555, where plain red gives 0xaa0000 (see
  // PaletteSwitchAffectsOnlyLaterText).
  EXPECT_EQ(render_list(), (std::vector<render_entry>{{"danger\n", 0xff5555, 4, 49}}));
}

TEST_F(Ansi, SgrSubsetAndItsQuirks)
{
  struct {
    const char *name;
    std::string bytes;
    const char *line;
    int colour;    // of the first character of line 0
    const char *log;  // expected in the log, or null
  } cases[] = {
      // Several parameters apply in order; no part of a sequence is shown.
      {"separator", "\x1b[1;31mx\n", "x", 0xff5555, nullptr},
      {"separator then reset", "\x1b[1;31;0mx\n", "x", 0xa0a0a0, nullptr},
      {"empty parameter resets", "\x1b[31;mx\n", "x", 0xa0a0a0, nullptr},
      {"past the kept parameters", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;33mx\n", "x", 0xffff55, nullptr},
      {"other sequence not applied", "\x1b[1;31Hx\n", "x", 0xa0a0a0, "ignoring unhandled code 72.\n"},
      {"private sequence hidden", "\x1b[?25hx\n", "x", 0xa0a0a0, "ignoring unhandled code 104.\n"},
      {"private colour-like sequence", "\x1b[>1;31mx\n", "x", 0xa0a0a0, "ignoring unhandled code 109.\n"},
      {"black", "\x1b[30mx\n", "x", 0xa0a0a0, "error in vesk_ansi_display::process_ansi_code() - bad value '48'.\n"},
      {"reset after red", "\x1b[31m\x1b[0mx\n", "x", 0xa0a0a0, nullptr},
      {"empty reset", "\x1b[33m\x1b[mx\n", "x", 0xa0a0a0, nullptr},
      {"dim green", "\x1b[2m\x1b[32mx\n", "x", 0x005500, nullptr},
      {"blink is normal", "\x1b[1m\x1b[5m\x1b[34mx\n", "x", 0x0000cc, nullptr},
      {"22 ends bold", "\x1b[1m\x1b[36m\x1b[22mx\n", "x", 0x0080aa, nullptr},
      {"colour keeps bold", "\x1b[1m\x1b[35m\x1b[33mx\n", "x", 0xffff55, nullptr},
      {"background code", "\x1b[31m\x1b[41mx\n", "x", 0xaa0000, "bad value '65'"},
      {"one-character code", "\x1b" "Dx\n", "x", 0xa0a0a0, "process_ansi_code(1) - got unhandled code 68.\n"},
      {"overlong parameter", "\x1b[10000000031mx\n", "x", 0xa0a0a0, "bad value '2147483647'"},
  };
  for (const auto &c : cases) {
    store.Clear();
    // Each case starts from an empty store and a reset colour, and gets a log of its own, so one
    // case's colour or messages cannot leak into the next.
    display.set_color(0, 55);
    log_capture log(2);
    feed(c.bytes);
    EXPECT_EQ(line_text(store, 0), c.line) << c.name;
    EXPECT_EQ(colour_at(store, 0, 0), c.colour) << c.name;
    if (c.log) {
      // Only a substring is checked, so cases can give a whole message or just its telling part.
      EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << "\n" << log.text();
    }
  }
}


TEST_F(Ansi, ControlAndHighBytes)
{
  // From the server, the high byte shows as '.', the carriage return and bytes 0x07 and 0x01 are
  // dropped, and 0x1c is kept. Written by the client, the same high byte shows as 'e'.
  feed("caf\xe9\r\x07 ok\x01\x1c\n");
  EXPECT_EQ(line_text(store, 0), "caf. ok\x1c");
  display.write("caf\xe9\n");
  EXPECT_EQ(line_text(store, 1), "cafe");
}

// Long printable stretches are taken eight bytes at a time; a tab anywhere
// among them, first byte or last, is still expanded by the store.
TEST_F(Ansi, TabsAnywhereInALongRunAreExpanded)
{
  int line = 0;
  for (int before : {0, 1, 7, 8, 9, 16, 23}) {
    SCOPED_TRACE(before);
    const std::string head(before, 'x');
    feed(head + "\tyz\n");
    // For before = 9, 9 % 8 = 1, so 7 spaces reach column 16.
    EXPECT_EQ(line_text(store, line++), head + std::string(8 - before % 8, ' ') + "yz");
    feed(head + "\x1b[32m\tq\n");
    EXPECT_EQ(line_text(store, line++), head + std::string(8 - before % 8, ' ') + "q");
  }
}

TEST_F(Ansi, ResetCodeWritesTwiceTheViewPlusOneNewlines)
{
  feed("\x1b[31mbefore\n");
  int before = store.last_line;
  // The string is split after "\x1b" because a hex escape takes every hex digit that follows, and
  // 'c' is one.
  feed("\x1b" "c");
  // 21 = twice the 10 visible lines, plus one.
  EXPECT_EQ(store.last_line, before + 21);
  EXPECT_EQ(display.sgr_flags, 0);
  EXPECT_EQ(display.sgr_color, 55);
  EXPECT_EQ(display.current_rgb, 0xa0a0a0);
}

TEST_F(Ansi, ResetsWithNoTextBetweenAddNothingMore)
{
  feed("before\n");
  const int start = store.last_line;
  struct {
    const char *bytes;
    int added;  // lines added by this step
  } steps[] = {
      {"\x1b" "c", 21},
      {"\x1b" "c\x1b" "c\x1b" "c", 0},   // a run of resets: nothing more
      {"\x1b[31m\x1b" "c", 0},         // colour codes are not text
      {"x\x1b" "c", 21},                // text between: a new screen
      {"\x1b" "c", 0},
  };
  int expected = start;
  for (const auto &step : steps) {
    feed(step.bytes);
    expected += step.added;
    EXPECT_EQ(store.last_line, expected) << step.bytes;
  }
  // A taller view needs more newlines: only the difference is added.
  store.view_height = 300;  // 15 lines: 31 newlines in all
  // 2 × 15 + 1 = 31 newlines are needed; 21 are already there, so 10 are added.
  feed("\x1b" "c");
  EXPECT_EQ(store.last_line, expected + 10);
}

TEST_F(Ansi, SequencesSplitAcrossBlocksContinue)
{
  const std::string bytes = "plain \x1b[1m\x1b[32mgreen\x1b[0m after\n";
  // Every cut is tried, the ends included, so each escape sequence is split at every one of its
  // bytes.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    store.Clear();
    display.clear_scrollback();
    feed(bytes.substr(0, cut));
    feed(bytes.substr(cut));
    ASSERT_EQ(line_text(store, 0), "plain green after") << cut;
    EXPECT_EQ(colour_at(store, 0, 6), 0x55ff55) << cut;
    EXPECT_EQ(colour_at(store, 0, 12), 0xa0a0a0) << cut;
    EXPECT_EQ(render_list(), (std::vector<render_entry>{{"plain ", 0xa0a0a0, 0, 55},
                                                         {"green", 0x55ff55, 4, 50},
                                                         {" after\n", 0xa0a0a0, 0, 0}}))
        << cut;
  }
}

TEST_F(Ansi, LongRunsAreBatchedButRecordedWhole)
{
  store.wrap_enabled = 0;
  std::string long_line(1000, 'x');
  feed(long_line + "\n");
  EXPECT_EQ(line_text(store, 0), long_line);
  auto list = render_list();
  ASSERT_EQ(list.size(), 1u);
  // 1000 characters plus the newline are 1001 bytes: three appends of 256 and a last one of 233.
  EXPECT_EQ(list[0].text, long_line + "\n");
  // Four appends of at most 256 bytes each (the last one with the newline),
  // held in one chunk since they follow each other in one colour.
  EXPECT_EQ(store.chunk_count(), 1);
}

TEST_F(Ansi, PaletteSwitchAffectsOnlyLaterText)
{
  feed("\x1b[31mred\n\x1b[37mold white\n");
  set_ansi_palette(3);
  feed("\x1b[32m\x1b[37mnew white\n\x1b[1mbold white\n");
  EXPECT_EQ(colour_at(store, 1, 0), 0xa0a0a0);
  EXPECT_EQ(colour_at(store, 2, 0), 0xffffff);
  EXPECT_EQ(colour_at(store, 3, 0), 0x808080);
  EXPECT_EQ(colour_at(store, 0, 0), 0xaa0000);
  EXPECT_EQ(ansi_palette_for_setting(7), ansi_color_default);
}

TEST_F(Ansi, ReverseVideoDarkensTheBackground)
{
  feed("\x1b[7mx");
  // Reverse video (parameter 7) sets the resting background; reset (0) returns it to 0.
  EXPECT_EQ(rgb_of(store.resting_background), 0x404040);
  feed("\x1b[0my");
  EXPECT_EQ(rgb_of(store.resting_background), 0);
}

TEST_F(Ansi, HighlightBackgroundGoesWithItsTextOnly)
{
  // A trigger's highlight: text colour and background over the text's own,
  // including a colour code inside it; the view keeps its background.
  feed("\x1b[32mbefore ");
  display.set_highlight(0xffff00, 0x000080);
  feed("lit \x1b[31mred");
  display.set_highlight(-1, 0x303030);
  feed(" dim");
  display.set_highlight(-1, -1);
  feed(" after\n");
  EXPECT_EQ(line_text(store, 0), "before lit red dim after");
  EXPECT_EQ(rgb_of(store.background_color), 0);
  EXPECT_EQ(rgb_of(store.resting_background), 0);
  // Marks the background of each character: the 7 characters of "lit red" have the first
  // highlight's background, while "before " and " after" have none.
  EXPECT_EQ(background_lines(store, 0x000080), strings({"......."
                                                        "BBBBBBB"
                                                        "????"
                                                        "......",
                                                        ""}));
  EXPECT_EQ(colour_at(store, 0, 7), 0xffff00);
  // A background alone leaves the text its own colour (set inside the
  // first highlight), and so does the end of the highlight.
  EXPECT_EQ(colour_at(store, 0, 15), 0xaa0000);
  EXPECT_EQ(colour_at(store, 0, 19), 0xaa0000);

  // Text held back while updates are suspended keeps its background too.
  display.suspend_updates();
  display.set_highlight(-1, 0x000080);
  feed("held");
  display.set_highlight(-1, -1);
  feed("\n");
  display.resume_updates();
  EXPECT_EQ(background_lines(store, 0x000080)[1], "BBBB");
}

TEST_F(Ansi, SuspendedTextAppearsOnResumeInItsColours)
{
  feed("visible\n");
  display.suspend_updates();
  for (int i = 0; i < 500; ++i)
    feed(i % 2 ? "\x1b[31modd line\n" : "\x1b[32meven line\n");
  // Nothing reaches the store while updates are suspended; all 500 lines arrive at the resume,
  // still in alternating colours, starting with green.
  EXPECT_EQ(store.last_line, 1);
  display.resume_updates();
  EXPECT_EQ(store.last_line, 501);
  EXPECT_EQ(line_text(store, 1), "even line");
  EXPECT_EQ(colour_at(store, 1, 0), 0x00aa00);
  EXPECT_EQ(colour_at(store, 2, 0), 0xaa0000);
  EXPECT_EQ(store.bottom_line, 501);
  EXPECT_GT(display.refreshes, 0);

  // Text after the resume keeps the colour set last, even when no text
  // arrived in that colour before the resume.
  display.suspend_updates();
  feed("\x1b[36m");
  display.resume_updates();
  feed("cyan\n");
  EXPECT_EQ(colour_at(store, 501, 0), 0x0080aa);

  log_capture log(2);
  // A resume without a suspend only logs an error and changes nothing else.
  display.resume_updates();
  EXPECT_NE(log.text().find("Error in vesk_ansi_display::resume_updates(), updates were not suspended?\n"),
            std::string::npos);
}

TEST_F(Ansi, RerenderKeepsLongRunsWhole)
{
  store.wrap_enabled = 0;
  std::string run(7000, 'y');
  feed(run);
  EXPECT_EQ(line_text(store, 0).size(), 7000u);
  // With wrapping off, a 7000-character line survives a rerender as one line and one render entry.
  display.rerender();
  EXPECT_EQ(line_text(store, 0).size(), 7000u);
  EXPECT_EQ(render_list()[0].text.size(), 7000u);
}

TEST_F(Ansi, WrapSwitchRerenders)
{
  // 150 characters in 100 columns wrap onto two lines; turning wrapping off rerenders them as one.
  feed(std::string(150, 'w') + "\n");
  EXPECT_EQ(store.last_line, 2);
  display.set_line_wrap_enable(0);
  EXPECT_EQ(store.last_line, 1);
  EXPECT_EQ(line_text(store, 0).size(), 150u);
}

TEST_F(Ansi, ClearScrollbackEmptiesEverything)
{
  feed("\x1b[31mred\n");
  display.clear_scrollback();
  EXPECT_EQ(display.render_list_length(), 0);
  EXPECT_EQ(store.chunk_count(), 0);
  EXPECT_EQ(display.current_rgb, 0xa0a0a0);
  EXPECT_EQ(display.current_code, 55);
  feed("after\n");
  // The colour reset by clear_scrollback also applies to the first text after it.
  EXPECT_EQ(render_list(), (std::vector<render_entry>{{"after\n", 0xa0a0a0, 0, 55}}));
}

TEST_F(Ansi, TriggerLines)
{
  feed("first line\nsecond ");
  feed("half\nprompt> ");
  // Only complete lines trigger; "second " and "half" join into one line across feeds, and
  // "prompt> " waits without a newline.
  EXPECT_EQ(display.triggered, strings({"first line", "second half"}));
  EXPECT_TRUE(display.trigger_pending());
  display.force_trigger_line();
  EXPECT_EQ(display.triggered.back(), "prompt> ");
  EXPECT_FALSE(display.trigger_pending());
  // A second force with nothing pending triggers nothing.
  display.force_trigger_line();
  EXPECT_EQ(display.triggered.size(), 3u);

  // Text written by a trigger is shown but not fed back.
  display.write_from_trigger = true;
  display.write("client line\n");
  EXPECT_EQ(display.triggered.size(), 4u);
  EXPECT_EQ(line_text(store, store.last_line - 1), "echo from trigger");

  // A line longer than the limit keeps 5999 characters.
  display.write_from_trigger = false;
  feed(std::string(7000, 'z') + "\n");
  // A 7000-character line triggers with only its first 5999 characters.
  EXPECT_EQ(display.triggered.back().size(), 5999u);
}

TEST_F(Ansi, ClientColoursAndMessages)
{
  display.set_color(1, 51);
  display.write("type ");
  display.set_color(0, 55);
  display.write("this\n");
  EXPECT_EQ(colour_at(store, 0, 0), 0xffff55);
  EXPECT_EQ(colour_at(store, 0, 5), 0xa0a0a0);
  log_capture log(2);
  display.set_color(3, 55);
  // Only 0 and 1 are accepted as the first argument; 3 is logged as a bad value.
  EXPECT_NE(log.text().find("bad value '3'"), std::string::npos);
}

// 100 lines, 20 visible.
class Scrolling : public Ansi {
protected:
  void SetUp() override
  {
    Ansi::SetUp();
    // 400 / 20 gives 20 visible lines; the 99 lines written give last_line 99.
    store.view_height = 400;
    for (int i = 0; i < 99; ++i)
      display.write("line\n");
    display.scroll_to_bottom();
    ASSERT_EQ(store.last_line, 99);
    ASSERT_EQ(store.get_visible_line_count(), 20);
  }
};

TEST_F(Scrolling, UpDownAndFollowingAgain)
{
  display.disable_scrolling();
  EXPECT_EQ(display.following, 0);
  EXPECT_EQ(store.scroll_hold, 1);
  // A request of 50 lines moves half the view, 10 lines: 99 - 10 = 89.
  display.scroll_up(50);  // limited to half the view
  EXPECT_EQ(store.bottom_line, 89);
  display.scroll_amount(-200);
  EXPECT_EQ(store.bottom_line, 19);
  EXPECT_EQ(display.following, 0);
  // New text does not move a held view.
  display.write("more\n");
  EXPECT_EQ(store.bottom_line, 19);
  EXPECT_EQ(store.last_line, 100);
  display.scroll_down(5);
  EXPECT_EQ(store.bottom_line, 24);
  display.scroll_amount(1000);
  // 1000 stops at the last line, 100, which turns following back on and releases the hold.
  EXPECT_EQ(store.bottom_line, 100);
  EXPECT_EQ(display.following, 1);
  EXPECT_EQ(store.scroll_hold, 0);
}

TEST_F(Scrolling, WheelAndHalfPages)
{
  // One wheel step of 120 moves 3 lines up (99 to 96), and -1 moves 3 lines down; scroll_up() and
  // scroll_down() with no argument move half the view, 10 lines.
  display.wheel_scroll(120);
  EXPECT_EQ(display.following, 0);
  EXPECT_EQ(store.bottom_line, 96);
  display.scroll_up();
  EXPECT_EQ(store.bottom_line, 86);
  display.wheel_scroll(-1);
  EXPECT_EQ(store.bottom_line, 89);
  display.wheel_scroll(0);
  EXPECT_EQ(store.bottom_line, 89);
  display.scroll_down();
  EXPECT_EQ(store.bottom_line, 99);
  EXPECT_EQ(display.following, 1);
}

TEST_F(Scrolling, ScrollBarThumb)
{
  display.disable_and_set_scroll_position_i(10);
  // Position 10 is the top line; with 20 visible lines the bottom line is 30.
  EXPECT_EQ(store.bottom_line, 30);
  EXPECT_EQ(display.scroll_pos, 30);
  EXPECT_EQ(display.following, 0);
  EXPECT_EQ(display.get_scroll_position(), 10);
  // Position 79 puts the bottom line at 99, the last line, so following is turned back on.
  display.disable_and_set_scroll_position_i(79);
  EXPECT_EQ(display.following, 1);
  EXPECT_EQ(store.bottom_line, 99);

  display.disable_and_set_scroll_position(40);
  // The form without _i leaves following on while still moving the view to 60.
  EXPECT_EQ(store.bottom_line, 60);
  EXPECT_EQ(display.following, 1);
}

TEST_F(Scrolling, HoldDisabledNeverHolds)
{
  display.hold_disabled = 1;
  display.disable_scrolling();
  // With hold_disabled the view still moves (99 to 96), but following is never turned off.
  EXPECT_EQ(display.following, 1);
  display.wheel_scroll(1);
  EXPECT_EQ(display.following, 1);
  EXPECT_EQ(store.bottom_line, 96);
  display.disable_and_set_scroll_position_i(5);
  EXPECT_EQ(display.following, 1);
}

TEST_F(Scrolling, TopAnchoredBounds)
{
  store.top_anchored = 1;
  display.scroll_to_bottom();
  // Top-anchored, the view ends at the last line, 99, so the bottom_line value is 80; -500 stops
  // at 0.
  EXPECT_EQ(store.bottom_line, 80);  // the last line ends the view
  display.disable_scrolling();
  display.scroll_amount(-500);
  EXPECT_EQ(store.bottom_line, 0);
  display.scroll_amount(500);
  EXPECT_EQ(store.bottom_line, 80);
  EXPECT_EQ(display.following, 1);
}
