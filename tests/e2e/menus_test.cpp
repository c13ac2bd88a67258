// The real client's menus, dialogs and window size, driven by keyboard and
// window-system requests as a player's desktop sends them.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

// A visible window of the client whose title matches, or "".
std::string find_window(e2e_client &client, const std::string &title_regex)
{
  // Searches only visible windows owned by the client's pid, with the title regex in single
  // quotes; head -1 keeps the first match, and stderr is dropped so that no match gives an empty
  // string.
  std::string found = run_capture("xdotool search --all --onlyvisible --pid " +
                                  std::to_string(client.process().pid()) + " --name '" + title_regex +
                                  "' 2>/dev/null | head -1");
  // Trailing newline and spaces are stripped so that the id can be put into later xdotool commands
  // and compared with "".
  while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
    found.pop_back();
  return found;
}

// Polls find_window until an id turns up or `seconds` pass; on a timeout the last poll left id
// empty, so "" tells the caller nothing was found.
std::string wait_window_titled(e2e_client &client, const std::string &title_regex, double seconds = 20)
{
  std::string id;
  // The result of wait_until is not needed: the id itself shows success.
  wait_until(
      [&] {
        id = find_window(client, title_regex);
        return !id.empty();
      },
      seconds);
  return id;
}

// What the desktop sends when the player clicks a window's close box.
bool send_close_request(const std::string &window)
{
  // Opens a connection of its own to the default display, and closes it after sending; without a
  // display the request is not sent and false comes back.
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XEvent event = {};
  // A ClientMessage of type WM_PROTOCOLS whose first long is the WM_DELETE_WINDOW atom is the
  // standard close request; xdotool prints window ids in decimal, hence base 10.
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // Sent straight to the window with no event mask and no propagation, so it reaches the client
  // that owns the window; a zero status means the event was not sent.
  Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

// x, y, width and height of a window, as xdotool reports them.
bool window_geometry(const std::string &window, int *x, int *y, int *w, int *h)
{
  // Expects xdotool's "Position: X,Y" and "Geometry: WxH" lines; if either is missing, nothing is
  // parsed and false comes back.
  std::string text = run_capture("xdotool getwindowgeometry " + window + " 2>/dev/null");
  size_t at = text.find("Position: "), size = text.find("Geometry: ");
  if (at == std::string::npos || size == std::string::npos)
    return false;
  // True only when both lines yield two numbers each.
  return std::sscanf(text.c_str() + at, "Position: %d,%d", x, y) == 2 &&
         std::sscanf(text.c_str() + size, "Geometry: %dx%d", w, h) == 2;
}

const std::string STATUS = "mclstatus ";
// The places of the hint buttons and the automap in the settings status line.
const size_t HINT_FLAG = STATUS.size() + 3;
// With the 10-character prefix, the hint flag is character 13 of the line and the automap flag
// character 23.
const size_t AUTOMAP_FLAG = STATUS.size() + 13;

// A void helper because it uses ASSERT; callers wrap it in ASSERT_NO_FATAL_FAILURE so that a
// failed login stops the test.
void log_in(demo_server_harness &server, std::string *status)
{
  ASSERT_TRUE(server.send_record("login", "Aragorn\nwelcome"));
  ASSERT_TRUE(server.wait_line_containing(STATUS, status)) << server.problem();
}

} // namespace

TEST(MenusEndToEnd, KeyboardOpensAMenuAndAToggleReachesTheServer)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(log_in(server, &status));
  // The test flips this flag, so it must start at '1'.
  ASSERT_EQ(status[HINT_FLAG], '1') << status;

  // Alt+P opens "&Preferences", H chooses "&Hint Buttons".
  client.key("alt+p");
  // Both keys together choose the menu item, which makes the client send a fresh settings status
  // line.
  client.key("h");
  std::string changed;
  ASSERT_TRUE(server.wait_line_containing(STATUS, &changed)) << server.problem();
  // The whole line must match with only the hint flag changed, so a toggle that also changed
  // another setting fails.
  std::string expected = status;
  expected[HINT_FLAG] = '0';
  EXPECT_EQ(changed, expected);

  // The letters went to the menu, not into the command line, which still
  // takes what is typed; F10 there is a function key, not the menu bar's.
  client.enter("look");
  std::string line;
  // The line the client sends next must be exactly what was typed; no menu letter may be mixed
  // into it.
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, "look");
  client.key("F10");
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, "f10");

  // Another menu: Alt+M opens "&Maps", A switches "&Automap" off.
  client.key("alt+m");
  client.key("a");
  ASSERT_TRUE(server.wait_line_containing(STATUS, &changed)) << server.problem();
  // Built on `expected`, because the hint flag stays at '0' from the first toggle.
  std::string automap_off = expected;
  automap_off[AUTOMAP_FLAG] = '0';
  EXPECT_EQ(changed, automap_off);
}

TEST(MenusEndToEnd, SaveLogfileThroughTheDialogWritesTheHtmlFile)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  // The verbose level logs every line the main display shows.
  client.enter("//debug 3");
  ASSERT_TRUE(client.wait_log("Debug level changed from 1 to 3.")) << client.log();
  // A red line whose text holds HTML-special characters, to check escaping in the saved file.
  ASSERT_TRUE(server.send("\x1b[31mThe <red> dragon\x1b[0m & friends\r\n"));
  // Waits until the plain text, with the escape codes gone, is in the debug log, so that the log
  // file holds it before saving.
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("The <red> dragon & friends"))) << client.log();

  client.key("alt+f");
  client.key("s");
  // The anchored regex matches only the dialog's exact title.
  std::string dialog = wait_window_titled(client, "^Save Logfile$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  // --sync waits until the dialog has the focus, so the typed path does not go to the main window.
  client.xdotool("windowfocus --sync " + dialog);
  temp_dir out;
  const std::string path = out.file("session.html");
  // The name field has the focus; a whole path is accepted there. While the
  // dialog still completes the typed folder it ignores Return, so Return is
  // pressed again until the file is there.
  client.type(path);
  // The file counts as saved only once the closing tag is there, so a file still being written
  // does not pass.
  auto saved = [&] { return read_file(path).find("</html>") != std::string::npos; };
  for (int attempt = 0; attempt < 10 && !saved(); ++attempt) {
    // A dialog that is already closed has taken the Return; pressing again would reach the main
    // window.
    if (find_window(client, "^Save Logfile$").empty())
      break;
    client.key("Return");
    wait_until(saved, 2);
  }
  ASSERT_TRUE(wait_until(saved, 10)) << client.log();
  std::string page = read_file(path);
  // rfind at position 0 checks that the page starts with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
  // The red span must hold the text with < and > escaped.
  EXPECT_NE(page.find("<span class=\"red\">The &lt;red&gt; dragon</span>"), std::string::npos) << page;
  EXPECT_NE(page.find("&amp; friends"), std::string::npos) << page;
  EXPECT_TRUE(client.wait_log(e2e_client::shown_line("HTML log saved to file '" + path + "'."))) << client.log();
  EXPECT_TRUE(wait_until([&] { return find_window(client, "^Save Logfile$").empty(); }, 10));
}

TEST(MenusEndToEnd, CloseBoxWhileLoggedInAsksThenExitProgramSavesAndEnds)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(log_in(server, &status));

  ASSERT_TRUE(send_close_request(client.window()));
  std::string line;
  // Closing while logged in must first send "quit -check" to the server, not end the client.
  ASSERT_TRUE(server.wait_line_containing("quit", &line)) << server.problem();
  EXPECT_EQ(line, "quit -check");
  std::string dialog = wait_window_titled(client, "^Logoff Warning$");
  ASSERT_FALSE(dialog.empty()) << "no Logoff Warning";
  // The client keeps running while the Logoff Warning is up.
  EXPECT_TRUE(client.process().running());

  client.xdotool("windowfocus --sync " + dialog);
  // Alt+E chooses the dialog's button, which saves the settings and ends the client with status 0.
  client.key("alt+e");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_EQ(client.process().exit_status(), 0);
  // The main settings name Aragorn as the current character, and that character's own file was
  // written.
  EXPECT_NE(read_file(client.config_dir() + "/ombrith.cfg").find("<curr_config>Aragorn</curr_config>"),
            std::string::npos);
  EXPECT_NE(read_file(client.config_dir() + "/char_configs/Aragorn.cfg").find("<name>Aragorn</name>"),
            std::string::npos);
}

TEST(MenusEndToEnd, CloseBoxWhileNotLoggedInExitsAtOnce)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_TRUE(send_close_request(client.window()));
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_EQ(client.process().exit_status(), 0);
  // Nothing was asked of the server.
  std::string line;
  // A 200 ms wait that gets no line shows the client sent nothing before exiting.
  EXPECT_FALSE(server.wait_line(&line, 200)) << line;
}

TEST(MenusEndToEnd, WindowSizeAndPlaceAreRememberedAcrossRuns)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  refusing_port nowhere;
  std::string saved;
  {
    // The client runs against nowhere.port() with no demo server, since only its window is
    // examined.
    e2e_client client(nowhere.port());
    ASSERT_TRUE(client.wait_window()) << client.process().stderr_text();
    client.xdotool("windowsize --sync " + client.window() + " 800 600");
    client.xdotool("windowmove --sync " + client.window() + " 50 40");
    int x = 0, y = 0, w = 0, h = 0;
    // The wait checks width, height and x; y is read only from the saved file.
    ASSERT_TRUE(wait_until(
        [&] { return window_geometry(client.window(), &x, &y, &w, &h) && w == 800 && h == 600 && x == 50; }, 10));
    client.enter("//quit");
    ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
    EXPECT_EQ(client.process().exit_status(), 0);
    // Read after exit, because the size and place are written when the client quits.
    saved = read_file(client.config_dir() + "/ombrith.cfg");
  }
  // The exact text, indentation and order of the four elements the client writes.
  const std::string elements = "  <window_width>800</window_width>\n  <window_height>600</window_height>\n"
                               "  <window_x>50</window_x>\n  <window_y>40</window_y>\n";
  EXPECT_NE(saved.find(elements), std::string::npos) << saved;

  // The next run starts there.
  {
    // The same elements go into the second client's settings.
    e2e_client client(nowhere.port(), "", elements);
    ASSERT_TRUE(client.wait_window()) << client.process().stderr_text();
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(wait_until(
        [&] { return window_geometry(client.window(), &x, &y, &w, &h) && x == 50 && y == 40; }, 10))
        << x << "," << y;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
  }

  // A place off every screen is not used; the size still is.
  {
    e2e_client client(nowhere.port(), "", "  <window_width>700</window_width>\n  <window_height>500</window_height>\n"
                                      "  <window_x>9000</window_x>\n  <window_y>40</window_y>\n");
    ASSERT_TRUE(client.wait_window()) << client.process().stderr_text();
    int x = 0, y = 0, w = 0, h = 0;
    // Waits on width alone: the x of 9000 is expected not to be used.
    ASSERT_TRUE(wait_until([&] { return window_geometry(client.window(), &x, &y, &w, &h) && w == 700; }, 10));
    // Not placed at 9000, but somewhere left of 1920, on the screen.
    EXPECT_LT(x, 1920);
    EXPECT_EQ(h, 500);
  }
}
