// The real client's Preferences window: it opens from its menu item and by
// Ctrl+, in the command line, one window at a time, and Escape closes it;
// it is drawn; with and without a window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "test_support.h"

#include <set>
#include <sstream>

#include "automap_payload.h"
#include "demo_server_harness.h"
#include "e2e_client.h"
#include "placed_client.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

// The client's visible windows with that title, one id a line.
std::string windows_titled(e2e_client &client, const std::string &title_regex)
{
  std::string found = run_capture("xdotool search --all --onlyvisible --pid " +
                                  std::to_string(client.process().pid()) + " --name '" + title_regex +
                                  "' 2>/dev/null");
  while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
    found.pop_back();
  return found;
}

std::string wait_window_titled(e2e_client &client, const std::string &title_regex)
{
  std::string id;
  wait_until(
      [&] {
        id = windows_titled(client, title_regex);
        return !id.empty();
      },
      20);
  return id;
}

void opens_from_the_menu_and_by_keys(bool window_manager)
{
  placed_client placed(window_manager);
  ASSERT_NO_FATAL_FAILURE(placed.start());
  e2e_client &client = *placed.client;
  const std::string title = "^Preferences$";
  ASSERT_EQ(windows_titled(client, title), "");

  // Preferences > "Preferences..." (its mnemonic R); Escape closes it.
  client.key("alt+p");
  client.key("r");
  std::string dialog = wait_window_titled(client, title);
  ASSERT_FALSE(dialog.empty()) << "no Preferences window from the menu\n" << client.log();
  client.xdotool("windowfocus --sync " + dialog);
  client.key("Escape");
  ASSERT_TRUE(wait_until([&] { return windows_titled(client, title).empty(); }, 20)) << "Escape closes it";

  // Ctrl+, in the command line; pressed again, the one window stays.
  client.xdotool("windowfocus --sync " + client.window());
  client.key("ctrl+comma");
  dialog = wait_window_titled(client, title);
  ASSERT_FALSE(dialog.empty()) << "no Preferences window after Ctrl+,\n" << client.log();
  // It is drawn: most of it shows the toolkit's light window background.
  {
    int x = 0, y = 0, w = 0, h = 0;
    const std::string shell = run_capture("xdotool getwindowgeometry --shell " + dialog + " 2>/dev/null");
    ASSERT_EQ(std::sscanf(shell.c_str() + shell.find("X="), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &w, &h), 4)
        << shell;
    long light = 0;
    EXPECT_TRUE(wait_until(
        [&] { return (light = count_screen_pixels_in(x, y, w, h, 246, 245, 244, 12)) > (long)w * h / 4; }, 20))
        << light << " light pixels in " << w << "x" << h;
  }
  client.xdotool("windowfocus --sync " + client.window());
  client.key("ctrl+comma");
  wait_until([] { return false; }, 1);
  EXPECT_EQ(windows_titled(client, title), dialog) << "one window";
}

// The server's line in the remembered identities ("host port fingerprint").
bool remembers(const e2e_client &client, int port)
{
  return read_file(client.config_dir() + "/known_servers.txt").find("127.0.0.1 " + std::to_string(port) + " ") !=
         std::string::npos;
}

// Forgetting the demo server's identity in the window, all by keyboard,
// makes the next connect a first use: the identity is remembered again and
// the client says so as for a server it has never seen.
void forgetting_an_identity_makes_the_next_connect_a_first_use(bool window_manager)
{
  placed_client placed(window_manager);
  ASSERT_NO_FATAL_FAILURE(placed.start());
  demo_server_harness &server = placed.server;
  e2e_client &client = *placed.client;
  const int port = server.port();
  const std::string where = "127.0.0.1 port " + std::to_string(port);
  ASSERT_TRUE(wait_until([&] { return remembers(client, port); }, 20)) << client.log();
  client.enter("//debug 3");

  // Ctrl+, ; Ctrl+Page Down to "Connection and updates" (the fourth page);
  // Alt+I into the identities list, Home selects the server's line, Alt+F
  // forgets it: the file no longer has it.
  client.key("ctrl+comma");
  const std::string dialog = wait_window_titled(client, "^Preferences$");
  ASSERT_FALSE(dialog.empty()) << client.log();
  client.xdotool("windowfocus --sync " + dialog);
  for (int i = 0; i < 3; ++i)
    client.key("ctrl+Next");
  client.key("alt+i");
  client.key("Home");
  client.key("alt+f");
  EXPECT_TRUE(wait_until([&] { return !remembers(client, port); }, 20))
      << read_file(client.config_dir() + "/known_servers.txt");
  client.key("alt+o");
  ASSERT_TRUE(wait_until([&] { return windows_titled(client, "^Preferences$").empty(); }, 20)) << "OK closes it";

  // Disconnect, then File > Connect: a first use.
  const size_t from = client.log().size();
  client.xdotool("windowfocus --sync " + client.window());
  client.enter("//disconnect");
  ASSERT_TRUE(server.wait_disconnected()) << server.problem();
  client.xdotool("windowfocus --sync " + client.window());
  client.key("alt+f");
  client.key("c");
  ASSERT_TRUE(server.wait_connected(30000)) << server.problem() << "\n" << client.log();
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, e2e_identification());
  EXPECT_TRUE(wait_until(
      [&] {
        const std::string log = client.log();
        return log.find("New server identity remembered for " + where + ": SHA256:", from) != std::string::npos;
      },
      20))
      << client.log().substr(from);
  EXPECT_TRUE(wait_until([&] { return remembers(client, port); }, 20))
      << read_file(client.config_dir() + "/known_servers.txt");
}

// The client's visible windows, their X identifiers.
std::set<std::string> visible_windows(e2e_client &client)
{
  std::istringstream ids(
      run_capture("xdotool search --onlyvisible --pid " + std::to_string(client.process().pid()) + " 2>/dev/null"));
  std::set<std::string> found;
  for (std::string id; ids >> id;)
    found.insert(id);
  return found;
}

// The window's picture once it has been drawn: two readings in a row alike.
window_image steady_image(const std::string &window)
{
  window_image shown, next;
  wait_until(
      [&] {
        next = read_window_image(window);
        const bool steady = !next.pixels.empty() && pixels_differing(shown, next) == 0;
        shown = next;
        return steady;
      },
      10);
  return shown;
}

// Opens the Maps menu by keyboard (Alt+M) and returns the picture of its
// popup (which shows the check marks), the menu left open.
window_image open_maps_menu(e2e_client &client)
{
  const std::set<std::string> before = visible_windows(client);
  client.xdotool("windowfocus --sync " + client.window());
  client.key("alt+m");
  std::string popup;
  wait_until(
      [&] {
        for (const std::string &id : visible_windows(client))
          if (!before.count(id))
            popup = id;
        return !popup.empty();
      },
      20);
  EXPECT_FALSE(popup.empty()) << "no Maps menu";
  if (popup.empty())
    return window_image();
  return steady_image(popup);
}

// With the Maps menu open (its first item chosen): "Docked Map", two down.
void choose_docked_map_in_open_menu(e2e_client &client) { client.key("Down Down Return"); }

// The map window "Ombrith Map" (its identifier), or "".
std::string map_window(e2e_client &client) { return windows_titled(client, "^Ombrith Map$"); }

// "X=.. Y=.. WIDTH=.. HEIGHT=.." of a window.
std::string geometry_of(const std::string &window)
{
  return run_capture("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
}

// Waits until the window shows exactly `expected` (a blinking caret comes
// back to the same phase); the pixels that differ at the end otherwise.
long wait_image(const std::string &window, const window_image &expected)
{
  long differing = -1;
  wait_until([&] { return (differing = pixels_differing(read_window_image(window), expected)) == 0; }, 20);
  return differing;
}

// The map docked and undocked through the Preferences window ("Docked map"
// on the Panels and layout page) changes the screen as the Maps menu's
// "Docked Map" does: the main window and the map's own window look the
// same, the map window sits in the same place, and the menu's check mark
// is the one the menu item left.
void docking_through_the_window_acts_as_the_menu_item(bool window_manager)
{
  placed_client placed(window_manager);
  ASSERT_NO_FATAL_FAILURE(placed.start());
  demo_server_harness &server = placed.server;
  e2e_client &client = *placed.client;
  // A fresh character: the map docked and on, showing one bright green room.
  ASSERT_TRUE(server.send_record("login", "Thorin"));
  std::string line;
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
  ASSERT_TRUE(wait_until([&] { return !windows_titled(client, "^Ombrith - Player Thorin$").empty(); }, 20));
  automap_grid grid;
  automap_put_room(grid, 11, 11, 3);
  ASSERT_TRUE(server.send_record("map", automap_payload(grid, '@')));
  const std::string main_window = client.window();
  // The main window has the keyboard (its command line shows the caret)
  // whenever it is pictured: without a window manager nobody gives it back
  // after a menu or a dialog closes.
  auto focus_main = [&] { client.xdotool("windowfocus --sync " + main_window); };
  ASSERT_TRUE(wait_until([&] { return count_window_pixels_in(main_window, 0, 0, -1, -1, 0, 255, 0) >= 20; }, 20))
      << "the docked map's room";
  ASSERT_TRUE(map_window(client).empty());
  focus_main();
  const window_image docked = steady_image(main_window);
  ASSERT_FALSE(docked.pixels.empty());

  // The menu item: the map gets its own window and leaves the main one.
  const window_image menu_docked = open_maps_menu(client);
  ASSERT_FALSE(menu_docked.pixels.empty());
  choose_docked_map_in_open_menu(client);
  std::string map;
  ASSERT_TRUE(wait_until([&] { return !(map = map_window(client)).empty(); }, 20)) << "no map window from the menu";
  ASSERT_TRUE(wait_until([&] { return count_window_pixels_in(map, 0, 0, -1, -1, 0, 255, 0) >= 20; }, 20));
  ASSERT_TRUE(wait_until([&] { return count_window_pixels_in(main_window, 0, 0, -1, -1, 0, 255, 0) == 0; }, 20));
  focus_main();
  const window_image undocked = steady_image(main_window);
  const window_image map_pixels = steady_image(map);
  const std::string map_geometry = geometry_of(map);
  const window_image menu_undocked = open_maps_menu(client);
  EXPECT_GT(pixels_differing(menu_docked, menu_undocked), 0) << "the check mark shows in the menu";
  // And back, by the menu.
  choose_docked_map_in_open_menu(client);
  ASSERT_TRUE(wait_until([&] { return map_window(client).empty(); }, 20));
  focus_main();
  EXPECT_EQ(wait_image(main_window, docked), 0) << "docked again";

  // The same through the window: Ctrl+, ; Ctrl+Page Down to "Panels and
  // layout"; Alt+K switches "Docked map" off; OK.
  focus_main();
  client.key("ctrl+comma");
  const std::string dialog = wait_window_titled(client, "^Preferences$");
  ASSERT_FALSE(dialog.empty()) << client.log();
  client.xdotool("windowfocus --sync " + dialog);
  client.key("ctrl+Next");
  client.key("alt+k");
  client.key("alt+o");
  ASSERT_TRUE(wait_until([&] { return windows_titled(client, "^Preferences$").empty(); }, 20)) << "OK closes it";
  ASSERT_TRUE(wait_until([&] { return !(map = map_window(client)).empty(); }, 20)) << "no map window";
  EXPECT_EQ(geometry_of(map), map_geometry);
  EXPECT_EQ(wait_image(map, map_pixels), 0) << "the map window as after the menu item";
  focus_main();
  EXPECT_EQ(wait_image(main_window, undocked), 0) << "the main window as after the menu item";
  // The menu's check mark followed: the menu looks as after the menu item,
  // and its item docks the map again.
  window_image menu_now = open_maps_menu(client);
  EXPECT_EQ(pixels_differing(menu_now, menu_undocked), 0) << "the Maps menu as after the menu item";
  choose_docked_map_in_open_menu(client);
  EXPECT_TRUE(wait_until([&] { return map_window(client).empty(); }, 20));
  focus_main();
  EXPECT_EQ(wait_image(main_window, docked), 0) << "docked again by the menu";
}

} // namespace

// Each of these runs without a window manager and under Openbox.
class PreferencesWindowPlaced : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override
  {
    if (!can_run())
      GTEST_SKIP() << "needs an X display and xdotool";
  }
};

TEST_P(PreferencesWindowPlaced, OpensFromTheMenuAndByKeys) { opens_from_the_menu_and_by_keys(GetParam()); }

TEST_P(PreferencesWindowPlaced, DockingTheMapInItActsAsTheMenuItem)
{
  docking_through_the_window_acts_as_the_menu_item(GetParam());
}

TEST_P(PreferencesWindowPlaced, ForgettingAServerIdentityMakesTheNextConnectAFirstUse)
{
  forgetting_an_identity_makes_the_next_connect_a_first_use(GetParam());
}

INSTANTIATE_TEST_SUITE_P(, PreferencesWindowPlaced, ::testing::Bool(), window_manager_name());

// The button colours chosen in the window change the screen as the Themes
// menu does: the blue frame lines of the default colours give way to red
// on Apply, and come back when Blue is chosen again and the window closed
// with OK. All by keyboard: the label's mnemonic reaches the choice, the
// arrow keys move through it.
TEST(PreferencesWindow, ButtonColoursChosenInItChangeTheScreen)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(client.window_geometry(&x, &y, &w, &h));
  auto blue_lines = [&] { return count_screen_pixels_in(x, y, w, h, 48, 48, 192); };

  client.key("ctrl+comma");
  const std::string dialog = wait_window_titled(client, "^Preferences$");
  ASSERT_FALSE(dialog.empty()) << client.log();
  client.xdotool("windowfocus --sync " + dialog);
  long before = 0;
  ASSERT_TRUE(wait_until([&] { return (before = blue_lines()) > 200; }, 20)) << before << " blue frame pixels";

  // Button colours: Red, the first; Apply.
  client.key("alt+l");
  client.key("Home");
  client.key("alt+a");
  long after = 0;
  EXPECT_TRUE(wait_until([&] { return (after = blue_lines()) < before / 10; }, 20))
      << before << " blue frame pixels before, " << after << " after Red";

  // Blue again (the seventh), then OK closes the window.
  client.key("alt+l");
  client.key("Home");
  for (int i = 0; i < 6; ++i)
    client.key("Down");
  client.key("alt+o");
  EXPECT_TRUE(wait_until([&] { return windows_titled(client, "^Preferences$").empty(); }, 20)) << "OK closes it";
  EXPECT_TRUE(wait_until([&] { return blue_lines() >= before; }, 20)) << "Blue back";
}
