// The real client's popup windows and channel window, driven by the server
// and clicked with xdotool: a popup's button appears in the row while the
// popup stays closed, text diverted into it stays out of the main display,
// a click opens a window with the popup's title holding that text and tells
// the server, a second click closes it, and so does Ctrl+1; with the channel
// window switched on in the character's settings, channel text shows in its
// tab.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "placed_client.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

struct placement {
  int x = 0, y = 0, w = 0, h = 0;  // on the screen
};

// The last placement the client logged for `what` (a line "<what> at x,y
// size WxH (screen X,Y).").
bool logged_placement(const std::string &log, const std::string &what, placement *p)
{
  const size_t at = log.rfind(what + " at ");
  if (at == std::string::npos)
    return false;
  int x = 0, y = 0;
  if (std::sscanf(log.c_str() + at + what.size(), " at %d,%d size %dx%d (screen %d,%d)", &x, &y, &p->w, &p->h, &p->x,
                  &p->y) != 6)
    return false;
  return true;
}

// A click at (x, y). The pointer goes somewhere else first: a synchronous
// move to where it already is would wait for a motion that never comes.
void click_at(e2e_client &client, int x, int y)
{
  client.xdotool("mousemove --sync " + std::to_string(x + 7) + " " + std::to_string(y + 7));
  client.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// The visible window with exactly this title, or "".
std::string visible_window(const std::string &title)
{
  std::string id = run_capture("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
    id.pop_back();
  return id;
}

bool window_geometry(const std::string &id, placement *p)
{
  const std::string shell = run_capture("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
  return std::sscanf(shell.c_str() + shell.find("X="), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &p->x, &p->y, &p->w,
                     &p->h) == 4;
}

// The next line the client sent, its pings (every 15 s while logged in) aside.
bool next_line(demo_server_harness &server, std::string *line) { return server.wait_line_not_ping(line); }

// Bold green and bold magenta in the default palette.
const int GREEN_R = 85, GREEN_G = 255, GREEN_B = 85;
const int MAGENTA_R = 255, MAGENTA_G = 64, MAGENTA_B = 255;

} // namespace

TEST(Popups, ButtonOpensAndClosesAWindowHoldingTheDivertedText)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  // The character remembers the Quest Log beside the main window, where
  // nothing covers it.
  placement main_window;
  ASSERT_TRUE(window_geometry(client.window(), &main_window));
  const int popup_x = main_window.x + main_window.w + 40, popup_y = 100;
  write_character_config(client, "Keeper",
                         "  <popup_window_list>\n"
                         "    <single_popup_window>\n"
                         "      <name>Quest Log</name>\n"
                         "      <x>" + std::to_string(popup_x) + "</x>\n"
                         "      <y>" + std::to_string(popup_y) + "</y>\n"
                         "    </single_popup_window>\n"
                         "  </popup_window_list>\n");
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Keeper"));

  ASSERT_TRUE(server.send_record("window_create", "Quest Log\nQuest Log\n40 8\nquests\n"));
  placement button;
  ASSERT_TRUE(wait_until([&] { return logged_placement(client.log(), "button 'Quest Log'", &button); }, 20))
      << "no popup button in the row";
  // Popups start closed.
  EXPECT_EQ(visible_window("Quest Log"), "");

  ASSERT_TRUE(server.send(";sdivert;Quest Log;edivert;\x1b[1m\x1b[32mFind the lost whetstone\x1b[0m\r\n"
                          "\x1b[1m\x1b[32mRing the great bell\x1b[0m\r\n;tundivert;Back in the main text\r\n"));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("Back in the main text")));
  EXPECT_EQ(client.log().find("whetstone"), std::string::npos) << "diverted text reached the main display";

  click_at(client, button.x + button.w / 2, button.y + button.h / 2);
  std::string line;
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "mclwindow open Quest Log");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "quests");

  std::string popup;
  ASSERT_TRUE(wait_until([&] { return !(popup = visible_window("Quest Log")).empty(); }, 20))
      << "no window titled Quest Log";
  placement where;
  ASSERT_TRUE(window_geometry(popup, &where));
  EXPECT_GE(where.x, popup_x - 20);
  // Its text is on the screen inside it.
  EXPECT_TRUE(wait_until(
      [&] { return count_screen_pixels_in(where.x, where.y, where.w, where.h, GREEN_R, GREEN_G, GREEN_B, 8) > 40; },
      20))
      << "the diverted text is not shown in the popup";
  // Typing still goes to the command line.
  client.enter("look");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "look");

  // Another point of the button: two presses at one point can count as a
  // double click, which is no press, however far apart the test's clicks
  // are in time on a busy machine.
  click_at(client, button.x + button.w / 2 + 10, button.y + button.h / 2 + 10);
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "mclwindow close Quest Log");
  EXPECT_TRUE(wait_until([&] { return visible_window("Quest Log").empty(); }, 20)) << "the popup stayed open";

  // Ctrl+1 in the command line does what the button does.
  client.key("ctrl+1");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "mclwindow open Quest Log");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "quests");
  EXPECT_TRUE(wait_until([&] { return !visible_window("Quest Log").empty(); }, 20)) << "Ctrl+1 opened nothing";
  client.key("ctrl+1");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "mclwindow close Quest Log");
  EXPECT_TRUE(wait_until([&] { return visible_window("Quest Log").empty(); }, 20)) << "Ctrl+1 closed nothing";
}

TEST(Popups, ChannelWindowShowsTheTabWithItsText)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  // The channel window is off for a new character: this one has it on, and
  // channel text only in the channel window.
  write_character_config(client, "Listener",
                         "  <channel_window_enable>1</channel_window_enable>\n"
                         "  <channel_window_dupe>0</channel_window_dupe>\n");
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Listener"));

  ASSERT_TRUE(server.send(";schdiv;gossip;echdiv;\x1b[1m\x1b[35mBran gossips, 'Who took my whetstone?'\x1b[0m\r\n"
                          ";tchudiv;Main text again\r\n"));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("Main text again")));
  EXPECT_NE(client.log().find("vesk_channel_display::single_line_trigger() - gossip: 'Bran gossips, 'Who took my "
                              "whetstone?''"),
            std::string::npos);
  EXPECT_EQ(client.log().find(e2e_client::shown_line("Bran gossips, 'Who took my whetstone?'")), std::string::npos)
      << "channel text reached the main display";

  // "(all)" is shown first, with the text; the gossip tab is unread (red).
  placement all, gossip, displays;
  ASSERT_TRUE(wait_until([&] { return logged_placement(client.log(), "tab 'gossip'", &gossip); }, 20));
  ASSERT_TRUE(logged_placement(client.log(), "tab '(all)'", &all));
  ASSERT_TRUE(logged_placement(client.log(), "displays", &displays));
  EXPECT_TRUE(wait_until(
      [&] { return count_screen_pixels_in(displays.x, displays.y, displays.w, displays.h, MAGENTA_R, MAGENTA_G, MAGENTA_B, 8) > 40; },
      20))
      << "the channel text is not shown";
  EXPECT_GT(count_screen_pixels_in(gossip.x, gossip.y, gossip.w, gossip.h, 255, 0, 0, 8), 10) << "gossip not unread";

  // The gossip tab shows its own display with the text and is read.
  click_at(client, gossip.x + gossip.w / 3, gossip.y + gossip.h / 2);
  EXPECT_TRUE(
      wait_until([&] { return count_screen_pixels_in(gossip.x, gossip.y, gossip.w, gossip.h, 255, 0, 0, 8) == 0; }, 20))
      << "the gossip tab still shows unread";
  EXPECT_GT(count_screen_pixels_in(displays.x, displays.y, displays.w, displays.h, MAGENTA_R, MAGENTA_G, MAGENTA_B, 8),
            40);
  // Typing goes on in the command line.
  client.enter("gossip hello");
  std::string line;
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "gossip hello");
}

namespace {

// Three popups, with and without a window manager: one never seen opens
// right of the main window; one the character remembers over the main
// window's menu bar opens there too; one remembered elsewhere opens where
// it was. Each is closed before the next opens.
void popups_open_beside_the_main_window(bool window_manager)
{
  placed_client placed(window_manager);
  ASSERT_NO_FATAL_FAILURE(placed.start());
  demo_server_harness &server = placed.server;
  e2e_client &client = *placed.client;
  // Old was left over the main window's menu bar, Kept over its text.
  placement main_window;
  ASSERT_TRUE(window_geometry(client.window(), &main_window));
  const int kept_x = main_window.x + 100, kept_y = main_window.y + 300;
  auto entry = [](const char *name, int x, int y) {
    return "    <single_popup_window>\n      <name>" + std::string(name) + "</name>\n      <x>" + std::to_string(x) +
           "</x>\n      <y>" + std::to_string(y) +
           "</y>\n      <width>300</width>\n      <height>200</height>\n    </single_popup_window>\n";
  };
  write_character_config(client, "Keeper",
                         "  <popup_window_list>\n" + entry("Old", main_window.x + 48, main_window.y) +
                             entry("Kept", kept_x, kept_y) + "  </popup_window_list>\n");
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Keeper"));

  // Under Openbox a popup with a remembered size is shown only once the
  // window manager told its frame's size, and Openbox first puts it at its
  // own spot (top left): the client must move it where it belongs.
  for (const char *name : {"New", "Old", "Kept"}) {
    SCOPED_TRACE(name);
    const std::string title = std::string(name) + " Log";
    ASSERT_TRUE(server.send_record("window_create", std::string(name) + "\n" + title + "\n30 8\n\n"));
    placement button;
    ASSERT_TRUE(wait_until([&] { return logged_placement(client.log(), "button '" + std::string(name) + "'", &button); },
                           20));
    // The newest button is first in the row: the others moved.
    click_at(client, button.x + button.w / 2, button.y + button.h / 2);
    std::string line;
    ASSERT_TRUE(next_line(server, &line)) << server.problem();
    EXPECT_EQ(line, "mclwindow open " + std::string(name));
    // Its refresh command, empty in these records, goes out as a blank line.
    ASSERT_TRUE(next_line(server, &line)) << server.problem();
    EXPECT_EQ(line, "");
    std::string popup;
    ASSERT_TRUE(wait_until([&] { return !(popup = visible_window(title)).empty(); }, 20));
    placement where;
    const bool kept = std::string(name) == "Kept";
    auto beside = [&] {
      return (where.x >= main_window.x + main_window.w || where.x + where.w <= main_window.x) &&
             std::abs(where.y - main_window.y) <= 60;
    };
    // The window manager may take a moment to put it in place.
    wait_until([&] {
      return window_geometry(popup, &where) &&
             (kept ? std::abs(where.x - kept_x) <= 40 && std::abs(where.y - kept_y) <= 60 : beside());
    }, 5);
    ASSERT_TRUE(window_geometry(popup, &where));
    {
      const std::string log = client.log();
      const size_t at = log.rfind("vesk_popup_button - '" + std::string(name) + "' opens");
      if (at != std::string::npos)
        std::printf("%s", log.substr(at, log.find('\n', at) + 1 - at).c_str());
      for (size_t m = log.find("vesk_popup_window - placed at", at); at != std::string::npos && m != std::string::npos;
           m = log.find("vesk_popup_window - placed at", m + 1))
        std::printf("%s", log.substr(m, log.find('\n', m) + 1 - m).c_str());
    }
    std::printf("popup %s%s: at %d,%d %dx%d; main window at %d,%d %dx%d\n", name,
                window_manager ? " (openbox)" : "", where.x, where.y, where.w, where.h, main_window.x, main_window.y,
                main_window.w, main_window.h);
    if (kept) {
      EXPECT_NEAR(where.x, kept_x, 40);
      EXPECT_NEAR(where.y, kept_y, 60);
    } else {
      // Beside the main window (right of it, or left where the screen
      // has no room right), level with its top: nowhere near its menu bar.
      EXPECT_TRUE(beside());
      EXPECT_GE(where.x, 0);
      EXPECT_LE(where.x + where.w, 1920);
    }
    // Another point of the button, so that the two presses are no double
    // click.
    click_at(client, button.x + button.w / 2 + 12, button.y + button.h / 2 + 12);
    ASSERT_TRUE(next_line(server, &line)) << server.problem();
    EXPECT_EQ(line, "mclwindow close " + std::string(name));
    EXPECT_TRUE(wait_until([&] { return visible_window(title).empty(); }, 20));
  }
  client.enter("//quit");
  EXPECT_TRUE(client.process().wait_exit(60));
}

} // namespace

class PopupsPlaced : public ::testing::TestWithParam<bool> {};

TEST_P(PopupsPlaced, OpenBesideTheMainWindow)
{
  if (!can_run() || run_capture("command -v Xvfb").empty() ||
      (GetParam() && run_capture("command -v openbox").empty()))
    GTEST_SKIP() << "needs Xvfb, xdotool and (under a window manager) openbox";
  popups_open_beside_the_main_window(GetParam());
}

INSTANTIATE_TEST_SUITE_P(, PopupsPlaced, ::testing::Bool(), window_manager_name());

// With 40 popups the 40th has its item two "More" submenus deep in the
// Popups menu; the keyboard reaches it from the menu bar, and choosing it
// opens the popup.
TEST(Popups, FortiethPopupOpensFromItsNestedMenuItem)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Keeper"));
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "p" + std::to_string(i);
    ASSERT_TRUE(server.send_record("window_create", name + "\n" + name + " Log\n20 5\n\n"));
  }
  placement button;
  ASSERT_TRUE(wait_until([&] { return logged_placement(client.log(), "button 'p40'", &button); }, 20))
      << "no button for the 40th popup";
  placement main_window;
  ASSERT_TRUE(window_geometry(client.window(), &main_window));
  // The File menu's title, first in the menu bar at the top of the window;
  // the arrow keys go from there to the Popups menu (the fourth), down its
  // 16 items to "More", into it, down its 16 to the next "More", and into
  // that, whose first item is the newest popup.
  click_at(client, main_window.x + 16, main_window.y + 12);
  usleep(500 * 1000);
  client.xdotool("key --delay 150 Right Right Right");
  std::string keys;
  for (int i = 0; i < 17; ++i)
    keys += " Down";
  client.xdotool("key --delay 100" + keys + " Right");
  usleep(300 * 1000);
  client.xdotool("key --delay 100" + keys.substr(5) + " Right");
  usleep(300 * 1000);
  client.xdotool("key Return");
  std::string line;
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "mclwindow open p40");
  EXPECT_TRUE(wait_until([&] { return !visible_window("p40 Log").empty(); }, 20)) << "the 40th popup did not open";
}
