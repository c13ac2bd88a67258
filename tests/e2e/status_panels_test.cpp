// The status panels of the real client, driven by the scripted server: the
// bars after an hp record, the ping time after mcpong, and the group display
// after a group record, read from the screen where the layout put them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

struct placement {
  bool found = false;
  int w = 0, h = 0, screen_x = 0, screen_y = 0;
};

// The last placement the client logged for a panel ("status display",
// "status bar").
placement last_placement(const std::string &log, const std::string &what)
{
  placement p;
  const std::string key = "vesk_mw - " + what + " at ";
  size_t at = log.rfind(key);
  if (at == std::string::npos)
    return p;
  int x = 0, y = 0;
  p.found = std::sscanf(log.c_str() + at + key.size(), "%d,%d size %dx%d (screen %d,%d)", &x, &y, &p.w, &p.h,
                        &p.screen_x, &p.screen_y) == 6;
  return p;
}

long pixels_in(const placement &p, int r, int g, int b, int tolerance = 2)
{
  return count_screen_pixels_in(p.screen_x, p.screen_y, p.w, p.h, r, g, b, tolerance);
}

} // namespace

TEST(StatusPanels, BarsPingAndGroupOnTheScreen)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;

  client.enter("//debug 3");
  ASSERT_TRUE(server.send_record("login", "Tester"));
  ASSERT_TRUE(client.wait_log("vesk_mw - status bar at")) << client.log();
  ASSERT_TRUE(client.wait_log("vesk_mw - status display at")) << client.log();
  const placement display = last_placement(client.log(), "status display");
  const placement bar = last_placement(client.log(), "status bar");
  ASSERT_TRUE(display.found && bar.found) << client.log();
  ASSERT_GT(display.w, 100);

  // Before any hp record the bars are empty: no health or mana colour.
  const long health_before = pixels_in(display, 128, 0, 0);
  ASSERT_GE(health_before, 0) << "the screen could not be read";
  EXPECT_EQ(health_before, 0);

  ASSERT_TRUE(server.send_record("hp", "75 150 20 40 100 100"));
  EXPECT_TRUE(wait_until([&] { return pixels_in(display, 128, 0, 0) > 100; }, 20)) << client.log();
  EXPECT_GT(pixels_in(display, 0, 64, 160), 100);   // mana
  EXPECT_GT(pixels_in(display, 160, 160, 0), 100);  // movement
  // Half the health bar, all of the movement bar.
  EXPECT_LT(pixels_in(display, 128, 0, 0), pixels_in(display, 160, 160, 0));

  // The ping: "//ping" sends mcping, the server answers with mcpong and the
  // status bar shows the time in green (glyph edges blend into the black).
  EXPECT_EQ(pixels_in(bar, 0, 255, 0, 100), 0);
  client.enter("//ping");
  std::string line;
  ASSERT_TRUE(server.wait_line_containing("mcping", &line, 20000)) << server.problem();
  ASSERT_TRUE(server.send_record("event", "mcpong"));
  EXPECT_TRUE(client.wait_log("ping time")) << client.log();
  EXPECT_TRUE(wait_until([&] { return pixels_in(bar, 0, 255, 0, 100) > 5; }, 20)) << client.log();

  // The group display appears with its members (Left Bottom, left column).
  ASSERT_TRUE(server.send_record("group", "100 100 50 80 30 30 Tom\n10 20 5 5 5 10 -Rex"));
  ASSERT_TRUE(client.wait_log("group display of 2 members, shown")) << client.log();
  const std::string log = client.log();
  const size_t at = log.rfind("group display of 2 members, shown, size ");
  placement group;
  group.found = std::sscanf(log.c_str() + at, "group display of 2 members, shown, size %dx%d (screen %d,%d)", &group.w,
                            &group.h, &group.screen_x, &group.screen_y) == 4;
  ASSERT_TRUE(group.found) << log;
  EXPECT_GT(group.h, 20);
  // The colour shows what is missing (inverted bars by default): Tom's mana
  // and Rex's health.
  EXPECT_TRUE(wait_until([&] { return pixels_in(group, 0, 64, 160) > 10 && pixels_in(group, 160, 0, 0) > 10; }, 20))
      << log;

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
}
