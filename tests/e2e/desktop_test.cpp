// The real client on a desktop, under a window manager (Openbox, started by
// the test on its display) and without one: the floating map stays visible
// above the main window, the window reopens where it was with its size, Tab
// does not take the keyboard from the command line, and "Save and Quit" logs
// off and ends the program.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

std::string trimmed(std::string s)
{
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

// The test's own connection to the display.
class x_display {
public:
  x_display() : display_(XOpenDisplay(nullptr)) {}
  ~x_display()
  {
    if (display_)
      XCloseDisplay(display_);
  }
  x_display(const x_display &) = delete;
  x_display &operator=(const x_display &) = delete;
  Display *get() const { return display_; }

  // The window that an EWMH window manager names on the root window, or 0
  // when none runs (the property may outlive the manager, its window not).
  Window window_manager_check() const
  {
    Window check = 0;
    std::vector<Window> found = window_list(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
    if (!found.empty()) {
      XWindowAttributes a;
      // A vanished window is an error; keep it from ending the test.
      XErrorHandler old = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
      if (XGetWindowAttributes(display_, found[0], &a))
        check = found[0];
      XSync(display_, False);
      XSetErrorHandler(old);
    }
    return check;
  }

  // The client windows from bottom to top: the window manager's list when
  // one runs, otherwise the root window's children in stacking order.
  std::vector<Window> stacking_order() const
  {
    if (window_manager_check())
      return window_list(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING");
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> order;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      order.assign(children, children + count);
      XFree(children);
    }
    return order;
  }

  bool viewable(Window w) const
  {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
  }

  // The window's inside (without decorations) on the screen.
  bool inner_rect(Window w, int *x, int *y, int *width, int *height) const
  {
    XWindowAttributes a;
    Window child = 0;
    if (!XGetWindowAttributes(display_, w, &a) ||
        !XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, x, y, &child))
      return false;
    *width = a.width;
    *height = a.height;
    return true;
  }

private:
  std::vector<Window> window_list(Window w, const char *property) const
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<Window> list;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, property, False), 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      if (format == 32)
        for (unsigned long i = 0; i < count; ++i)
          list.push_back((Window)reinterpret_cast<unsigned long *>(data)[i]);
      XFree(data);
    }
    return list;
  }

  Display *display_;
};

// Openbox on the test's display while the object lives. It dies with the
// test process, so a failed test leaves no window manager behind.
class openbox_session {
public:
  openbox_session()
  {
    const std::string setpriv = trimmed(run_capture("command -v setpriv"));
    const std::string openbox = trimmed(run_capture("command -v openbox"));
    process_.reset(new child_process({setpriv, "--pdeathsig", "TERM", "--", openbox, "--sm-disable"}, {},
                                     out_.path()));
    x_display x;
    ready_ = x.get() && wait_until([&] { return x.window_manager_check() != 0; }, 20);
  }
  ~openbox_session()
  {
    if (process_->running()) {
      process_->signal(SIGTERM);
      if (!process_->wait_exit(10))
        process_->signal(SIGKILL);
      process_->wait_exit(10);
    }
    // Until its check window is gone the next test would take it for running.
    x_display x;
    wait_until([&] { return !x.get() || x.window_manager_check() == 0; }, 10);
  }
  bool ready() const { return ready_; }
  std::string problem() const { return process_->stderr_text(); }

private:
  temp_dir out_;
  std::unique_ptr<child_process> process_;
  bool ready_ = false;
};

// Each test runs on a bare display and under Openbox.
class Desktop : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override
  {
    if (!test_have_display() || !e2e_have_xdotool())
      GTEST_SKIP() << "needs an X display and xdotool";
    if (GetParam()) {
      if (run_capture("command -v openbox").empty())
        GTEST_SKIP() << "needs openbox";
      wm_.reset(new openbox_session());
      ASSERT_TRUE(wm_->ready()) << "openbox did not start: " << wm_->problem();
    }
    ASSERT_NE(display_.get(), nullptr);
    if (!GetParam()) {
      ASSERT_EQ(display_.window_manager_check(), 0u) << "a window manager runs on the display";
    }
  }
  void TearDown() override { wm_.reset(); }

  bool managed() const { return GetParam(); }

  // Brings the main window to the front as the desktop does: the window
  // manager activates it; without one a program raises it.
  void raise_main_window(e2e_client &client)
  {
    if (managed())
      client.xdotool("windowactivate --sync " + client.window());
    else
      client.xdotool("windowraise " + client.window());
  }

  // True when `upper` is viewable and stacked above `lower`.
  bool stacked_above(Window upper, Window lower)
  {
    if (!display_.viewable(upper))
      return false;
    std::vector<Window> order = display_.stacking_order();
    auto up = std::find(order.begin(), order.end(), upper), low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up > low;
  }

  x_display display_;
  std::unique_ptr<openbox_session> wm_;
};

std::string visible_window(e2e_client &client, const std::string &title_regex)
{
  return trimmed(run_capture("xdotool search --all --onlyvisible --pid " + std::to_string(client.process().pid()) +
                             " --name '" + title_regex + "' 2>/dev/null | head -1"));
}

std::string wait_visible_window(e2e_client &client, const std::string &title_regex)
{
  std::string id;
  wait_until(
      [&] {
        id = visible_window(client, title_regex);
        return !id.empty();
      },
      20);
  return id;
}

Window window_id(const std::string &text) { return (Window)std::strtoul(text.c_str(), nullptr, 10); }

} // namespace

TEST_P(Desktop, FloatingMapStaysAboveTheMainWindow)
{
  // The last character, whose map is not docked, is current from the start.
  e2e_options options;
  options.system_elements = "  <curr_config>Thorin</curr_config>\n";
  options.prepare_home = [](const std::string &home) {
    run_capture("mkdir -p '" + home + "/Library/Ombrith/char_configs'");
    write_file(home + "/Library/Ombrith/char_configs/Thorin.cfg",
               "<single_config>\n  <name>Thorin</name>\n  <automap_docked>0</automap_docked>\n"
               "  <automap_display>1</automap_display>\n</single_config>\n");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  const std::string map = wait_visible_window(client, "^Ombrith Map$");
  ASSERT_FALSE(map.empty()) << "no floating map; " << client.log();
  const Window main_id = window_id(client.window()), map_id = window_id(map);

  EXPECT_TRUE(wait_until([&] { return stacked_above(map_id, main_id); }, 10)) << "after start";

  raise_main_window(client);
  EXPECT_TRUE(wait_until([&] { return stacked_above(map_id, main_id); }, 10)) << "after the main window was raised";

  // A click on the text raises the main window from inside the client.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(display_.inner_rect(main_id, &x, &y, &w, &h));
  client.click_at(x + w / 2, y + h / 3);
  EXPECT_TRUE(wait_until([&] { return stacked_above(map_id, main_id); }, 10)) << "after a click in the main window";

  // The map never took the keyboard: a typed line still goes out.
  client.xdotool("windowfocus --sync " + client.window());
  client.enter("say still here");
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, "say still here");
}

TEST_P(Desktop, MovedWindowReopensWhereItWasWithItsSize)
{
  refusing_port nowhere;
  int x1 = 0, y1 = 0, w1 = 0, h1 = 0;
  std::string saved;
  {
    e2e_client client(nowhere.port());
    ASSERT_TRUE(client.wait_window()) << client.process().stderr_text();
    client.xdotool("windowsize --sync " + client.window() + " 900 640");
    client.xdotool("windowmove --sync " + client.window() + " 333 222");
    ASSERT_TRUE(wait_until(
        [&] {
          return display_.inner_rect(window_id(client.window()), &x1, &y1, &w1, &h1) && w1 >= 850 && x1 >= 300;
        },
        10))
        << x1 << "," << y1 << " " << w1 << " x " << h1;
    // The place the desktop settled on: the same on several reads in a row.
    int same = 0;
    ASSERT_TRUE(wait_until(
        [&] {
          int x = 0, y = 0, w = 0, h = 0;
          display_.inner_rect(window_id(client.window()), &x, &y, &w, &h);
          same = (x == x1 && y == y1 && w == w1 && h == h1) ? same + 1 : 0;
          x1 = x, y1 = y, w1 = w, h1 = h;
          return same >= 20;
        },
        10));
    client.process().signal(SIGTERM);
    ASSERT_TRUE(client.process().wait_exit(20));
    EXPECT_EQ(client.process().exit_status(), 0);
    saved = read_file(client.config_dir() + "/ombrith.cfg");
  }
  // The next run's system file keeps the window's elements as they were
  // written.
  std::string elements;
  for (const char *key : {"window_width", "window_height", "window_x", "window_y"}) {
    const size_t from = saved.find(std::string("<") + key + ">");
    const size_t to = saved.find(std::string("</") + key + ">");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << key << " not saved:\n" << saved;
    elements += saved.substr(from, to + std::string(key).size() + 3 - from) + "\n";
  }

  e2e_client again(nowhere.port(), "", elements);
  ASSERT_TRUE(again.wait_window()) << again.process().stderr_text();
  int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
  auto near = [&] {
    return display_.inner_rect(window_id(again.window()), &x2, &y2, &w2, &h2) && std::abs(x2 - x1) <= 3 &&
           std::abs(y2 - y1) <= 3 && std::abs(w2 - w1) <= 3 && std::abs(h2 - h1) <= 3;
  };
  EXPECT_TRUE(wait_until(near, 10)) << "was " << x1 << "," << y1 << " " << w1 << " x " << h1 << ", reopened at " << x2
                                    << "," << y2 << " " << w2 << " x " << h2 << "\n"
                                    << saved;
}

TEST_P(Desktop, WindowSavedOffTheScreensReopensOnOne)
{
  refusing_port nowhere;
  e2e_client client(nowhere.port(), "", "  <window_width>800</window_width>\n  <window_height>600</window_height>\n"
                                        "  <window_x>5000</window_x>\n  <window_y>150</window_y>\n");
  ASSERT_TRUE(client.wait_window()) << client.process().stderr_text();
  const int screen_w = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
  int x = 0, y = 0, w = 0, h = 0;
  // Wholly on the screen, at its right edge, at the height it had.
  EXPECT_TRUE(wait_until(
      [&] {
        return display_.inner_rect(window_id(client.window()), &x, &y, &w, &h) && x >= screen_w - 820 &&
               x + w <= screen_w && std::abs(y - 150) <= 40 && w >= 780;
      },
      10))
      << x << "," << y << " " << w << " x " << h;
}

TEST_P(Desktop, LineTypedAfterTabReachesTheServer)
{
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  std::string line;
  for (const char *keys : {"Tab", "shift+Tab", "ctrl+Tab", "Tab Tab Tab"}) {
    client.type("say ");
    client.key(keys);
    client.enter("after " + std::string(keys));
    ASSERT_TRUE(server.wait_line(&line)) << keys << ": " << server.problem();
    EXPECT_EQ(line, "say after " + std::string(keys));
  }
}

TEST_P(Desktop, SaveAndQuitLogsOffAndEnds)
{
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Aragorn"));

  client.key("alt+f");
  client.key("q");
  const std::string dialog = wait_visible_window(client, "^Save and Leave Ombrith\\?$");
  ASSERT_FALSE(dialog.empty()) << "no Save and Quit dialog";
  client.xdotool("windowfocus --sync " + dialog);
  client.key("alt+s");

  // The logoff commands reach the server, then the program ends by itself.
  std::vector<std::string> lines;
  std::string line;
  while (std::count(lines.begin(), lines.end(), "quit -f") < 2 && server.wait_line_not_ping(&line))
    lines.push_back(line);
  ASSERT_GE(lines.size(), 5u) << server.problem();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"", "recall", "quit -f", "recall", "quit -f"}));
  ASSERT_TRUE(client.process().wait_exit(20)) << "still running; " << client.log();
  EXPECT_EQ(client.process().exit_status(), 0);
  EXPECT_NE(client.log().find("vesk_mw::shutdown - requested exit"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, Desktop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });
