// The automap of the real client: a map record shows its terrain where the
// layout put the docked map, a click on the map's east arrow walks east, and
// a character whose map is not docked gets the floating window "Ombrith
// Map", which the keyboard shortcut switches off and on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automap_payload.h"
#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

// Size 11 (the default): the display is 203 x 224, its map 201 pixels
// square at (1, 22) inside it.
const int MAP_SIDE = 201, DISPLAY_W = 203, DISPLAY_H = 224, M = MAP_SIDE / 2;

// Bright green in the middle, red-orange one room to the east.
std::string two_room_map()
{
  automap_grid g;
  automap_put_room(g, 11, 11, 3);
  automap_put_room(g, 13, 11, 25);
  return automap_payload(g, '@');
}

// Pixels of a colour beside a room centre, clear of the player marker: on
// the screen, or in the window with that X identifier.
long room_pixels(int cx, int cy, int red, int green, int blue, const std::string &window = "")
{
  return count_window_pixels_in(window, cx + 6, cy - 3, 4, 7, red, green, blue);
}

std::string visible_window(e2e_client &client, const std::string &title_regex)
{
  std::string ids = run_capture("xdotool search --all --onlyvisible --pid " + std::to_string(client.process().pid()) +
                                " --name '" + title_regex + "' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

void log_in(demo_server_harness &server, e2e_client &client)
{
  ASSERT_TRUE(server.send_record("login", "Thorin"));
  std::string line;
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
  ASSERT_TRUE(wait_until([&] { return !visible_window(client, "^Ombrith - Player Thorin$").empty(); }, 20));
}

} // namespace

TEST(AutomapEndToEnd, DockedMapShowsTheTerrainAndItsEastArrowWalksEast)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in(server, client));
  ASSERT_TRUE(server.send_record("map", two_room_map()));
  ASSERT_TRUE(server.send_record("dirs", "on AE"));

  // A fresh character: Left Bottom layout, the map docked and on, so the
  // layout puts the display 2 pixels from the left and bottom edges.
  int wx, wy, ww, wh;
  ASSERT_TRUE(client.window_geometry(&wx, &wy, &ww, &wh));
  const int dx = wx + 2, dy = wy + wh - 2 - DISPLAY_H;
  const int cx = dx + 1 + M, cy = dy + 22 + M;
  EXPECT_TRUE(wait_until(
      [&] { return room_pixels(cx, cy, 0, 255, 0) >= 20 && room_pixels(cx + 22, cy, 255, 32, 0) >= 20; }, 20))
      << "the rooms' colours at the map's place";
  // The display's frame in the theme's first colour (Blue buttons). Read
  // from the screen, waited for: another test's window on the same display
  // may cover part of it for a moment.
  long frame = 0;
  EXPECT_TRUE(wait_until(
      [&] { return (frame = count_screen_pixels_in(dx + 5, dy, DISPLAY_W - 10, 1, 48, 48, 192)) == DISPLAY_W - 10; },
      20))
      << frame << " of " << DISPLAY_W - 10 << " frame pixels";

  // The pointer over the map shows the arrows; a click on the east arrow
  // walks east.
  client.xdotool("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
  const int east_x = cx + MAP_SIDE * 41 / 100;
  // Pointer motion reaches the map in bursts under the test's X server:
  // move until the arrow shows it.
  int step = 0;
  EXPECT_TRUE(wait_until(
      [&] {
        client.xdotool("mousemove --sync " + std::to_string(east_x - (step++ & 1)) + " " + std::to_string(cy));
        return count_screen_pixels_in(east_x - 3, cy - 3, 7, 7, 64, 160, 64) > 0;
      },
      10))
      << "the east arrow lit and available";

  client.click_at(east_x, cy);
  // The next line of the player's own (the ping may come between).
  std::string line;
  ASSERT_TRUE(server.wait_line_where(
      [](const std::string &got) { return got != "mcping" && got.compare(0, 10, "mclstatus ") != 0; }, &line))
      << server.problem();
  EXPECT_EQ(line, "east");
}

TEST(AutomapEndToEnd, UndockedMapHasItsOwnWindow)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  // Thorin keeps his map undocked.
  write_character_config(client, "Thorin", "  <automap_docked>0</automap_docked>\n");
  EXPECT_TRUE(visible_window(client, "^Ombrith Map$").empty()) << "docked before the login";
  ASSERT_NO_FATAL_FAILURE(log_in(server, client));

  std::string map_window;
  ASSERT_TRUE(wait_until([&] { return !(map_window = visible_window(client, "^Ombrith Map$")).empty(); }, 20));
  ASSERT_TRUE(server.send_record("map", two_room_map()));
  std::string shell = run_capture("xdotool getwindowgeometry --shell " + map_window);
  EXPECT_NE(shell.find("WIDTH=" + std::to_string(DISPLAY_W) + "\n"), std::string::npos) << shell;
  EXPECT_NE(shell.find("HEIGHT=" + std::to_string(DISPLAY_H) + "\n"), std::string::npos) << shell;
  // The window's own pixels (without a window manager nothing keeps it
  // above the main window on the screen).
  EXPECT_TRUE(wait_until([&] { return room_pixels(1 + M, 22 + M, 0, 255, 0, map_window) >= 20; }, 20))
      << "the map inside its own window";

  // Ctrl+M in the main window switches the map off, and on again.
  std::string main_id = visible_window(client, "^Ombrith - Player");
  ASSERT_FALSE(main_id.empty());
  client.xdotool("windowfocus --sync " + main_id);
  client.key("ctrl+m");
  EXPECT_TRUE(wait_until([&] { return visible_window(client, "^Ombrith Map$").empty(); }, 20));
  // The keyboard again to the main window: other tests' windows on the same
  // display may have taken it meanwhile.
  client.xdotool("windowfocus --sync " + main_id);
  client.key("ctrl+m");
  EXPECT_TRUE(wait_until([&] { return !visible_window(client, "^Ombrith Map$").empty(); }, 20));
}
