// "//find" with the real client: the newest match is selected (drawn on the
// selection background) and shown with its number, "//find" again goes to
// an older match, and text that scrolled far out of view is still found.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "test_support.h"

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
