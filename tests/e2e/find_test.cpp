// Finding and selecting text with the real client: "//find" selects the
// newest match (drawn on the selection background) and says its number,
// "//find" again goes to an older match, and text that scrolled far out of
// view is still found; the find bar; double and triple clicks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "test_support.h"
#include "text/find_bar_model.h"

TEST(FindEndToEnd, FindSelectsTheNewestMatchAndAgainGoesToAnOlderOne)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  client.enter("//debug 3");
  client.enter("sync");
  ASSERT_TRUE(server.wait_line_containing("sync")) << server.problem();

  // Three goblins, one split by a colour change, then a page and more of
  // other text so that all of them are out of view.
  std::string text = "\r\nA gob\x1b[32mlin\x1b[0m waves.\r\nThe Goblin king.\r\n";
  for (int i = 0; i < 150; ++i)
    text += "filler line " + std::to_string(i) + "\r\n";
  text += "a last goblin\r\n";
  for (int i = 0; i < 150; ++i)
    text += "more filler " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(server.send(text));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("more filler 149"))) << client.log();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(client.window_geometry(&x, &y, &w, &h));
  // The selection background's colour elsewhere in the window (panels).
  const long before = count_window_pixels_in(client.window(), 0, 0, w, h, 64, 64, 64, 0);
  ASSERT_GE(before, 0);

  client.enter("//find goblin");
  ASSERT_TRUE(client.wait_log("Match 1 of 3, counted from the newest")) << client.log();
  // The match is selected and scrolled into view: the selection background
  // shows behind its six characters.
  EXPECT_TRUE(wait_until(
      [&] { return count_window_pixels_in(client.window(), 0, 0, w, h, 64, 64, 64, 0) > before + 100; }, 10))
      << before;
  client.enter("//find");
  ASSERT_TRUE(client.wait_log("Match 2 of 3, counted from the newest")) << client.log();
  client.enter("//find");
  ASSERT_TRUE(client.wait_log("Match 3 of 3, counted from the newest")) << client.log();
  // A capital finds only the exact case.
  client.enter("//find Goblin");
  ASSERT_TRUE(client.wait_log("Match 1 of 1, counted from the newest")) << client.log();
  client.enter("//find wyvern");
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("No match in the scrollback."))) << client.log();
}

// The find bar: Ctrl+F and a word highlight every match in view, the
// current one in its own colour; Enter goes to an older match (scrolling to
// it when it is out of view) and Shift+Enter back; Escape closes the bar and
// typing goes to the command line again.
TEST(FindEndToEnd, FindBarHighlightsMatchesStepsAndGivesTheKeyboardBack)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  client.enter("//debug 3");
  client.enter("sync");
  ASSERT_TRUE(server.wait_line_containing("sync")) << server.problem();

  // One goblin far up the scrollback, two on a line near the bottom.
  std::string text = "\r\nan old gob\x1b[32mlin\x1b[0m\r\n";
  for (int i = 0; i < 150; ++i)
    text += "filler line " + std::to_string(i) + "\r\n";
  text += "a goblin here, a goblin there\r\n";
  for (int i = 0; i < 3; ++i)
    text += "last filler " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(server.send(text));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("last filler 2"))) << client.log();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(client.window_geometry(&x, &y, &w, &h));
  auto pixels = [&](const vesk_color &c) {
    return count_window_pixels_in(client.window(), 0, 0, w, h, c.red, c.green, c.blue, 2);
  };
  const long match_before = pixels(find_match_background);
  const long current_before = pixels(find_current_background);
  ASSERT_GE(match_before, 0);

  client.key("ctrl+f");
  ASSERT_TRUE(client.wait_log("open_find_bar() - over the main display")) << client.log();
  client.type("goblin");
  ASSERT_TRUE(client.wait_log("'goblin': 1 of 3, line")) << client.log();
  // Both goblins of the bottom line show: the newest as the current match,
  // the other one as a match.
  EXPECT_TRUE(wait_until([&] { return pixels(find_current_background) > current_before + 100; }, 10));
  EXPECT_TRUE(wait_until([&] { return pixels(find_match_background) > match_before + 100; }, 10));

  // Enter: the older goblin of the same line (in view: no scrolling), then
  // the old one far up (the view scrolls to it).
  client.key("Return");
  ASSERT_TRUE(client.wait_log("'goblin': 2 of 3, line")) << client.log();
  client.key("Return");
  ASSERT_TRUE(client.wait_log("'goblin': 3 of 3, line")) << client.log();
  {
    const std::string log = client.log();
    const size_t at = log.find("'goblin': 3 of 3, line");
    EXPECT_NE(log.find(", scrolled.", at), std::string::npos) << log.substr(at, 200);
  }
  // The old goblin is drawn as the current match where the view went; the
  // bottom line's goblins are out of view.
  EXPECT_TRUE(wait_until([&] { return pixels(find_current_background) > current_before + 100; }, 10));
  EXPECT_TRUE(wait_until([&] { return pixels(find_match_background) <= match_before + 10; }, 10));
  // F3 with Shift goes back to a newer one.
  const size_t mark = client.log().size();
  client.key("shift+F3");
  EXPECT_TRUE(wait_until([&] { return client.log().find("'goblin': 2 of 3, line", mark) != std::string::npos; }, 20))
      << client.log().substr(mark);

  // Escape: the bar closes, the highlights go and typing reaches the
  // command line.
  client.key("Escape");
  ASSERT_TRUE(client.wait_log("close_find_bar() - the command line has the keyboard")) << client.log();
  EXPECT_TRUE(wait_until([&] { return pixels(find_current_background) <= current_before + 10; }, 10));
  client.enter("after find");
  EXPECT_TRUE(server.wait_line_containing("after find")) << server.problem();
}

// A double click on a word selects it and a triple click its whole line;
// the selection goes to both X selections. The word is found on the screen
// by the find bar's highlight of it.
TEST(FindEndToEnd, DoubleClickSelectsAWordAndTripleClickALine)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (run_capture("command -v xclip").empty())
    GTEST_SKIP() << "needs xclip";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  client.enter("//debug 3");
  client.enter("sync");
  ASSERT_TRUE(server.wait_line_containing("sync")) << server.problem();
  ASSERT_TRUE(server.send("\r\nA dragonfly's wings shimmer over the pond.\r\nquiet\r\n"));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("quiet"))) << client.log();

  // Where "shimmer" is drawn: the top left corner of its highlight.
  client.key("ctrl+f");
  client.type("shimmer");
  ASSERT_TRUE(client.wait_log("'shimmer': 1 of 1, line")) << client.log();
  const vesk_color &c = find_current_background;
  int x = -1, y = -1;
  ASSERT_TRUE(wait_until([&] { return find_screen_block(c.red, c.green, c.blue, 4, 4, &x, &y); }, 10));
  client.key("Escape");
  ASSERT_TRUE(client.wait_log("close_find_bar()")) << client.log();
  auto selection = [](const char *which) {
    return run_capture(std::string("xclip -o -selection ") + which + " 2>/dev/null");
  };

  client.xdotool("mousemove --sync " + std::to_string(x + 3) + " " + std::to_string(y + 3) +
                 " click --repeat 2 --delay 60 1");
  EXPECT_TRUE(wait_until([&] { return selection("primary") == "shimmer"; }, 10)) << selection("primary");
  EXPECT_EQ(selection("clipboard"), "shimmer");

  // Later, a triple click on the same word takes the whole line. (The
  // pointer is there already: a synchronous move to where it is would
  // wait for a motion that never comes.)
  usleep(800 * 1000);
  client.xdotool("click --repeat 3 --delay 60 1");
  EXPECT_TRUE(wait_until([&] { return selection("primary") == "A dragonfly's wings shimmer over the pond."; }, 10))
      << selection("primary");
}
