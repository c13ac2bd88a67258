// The real client with 64 popups of 1000 x 1000 characters, on a screen of
// 1920 x 1200 and of 3840 x 2160 (an X server of the test's own, so that
// its memory can be read too): each popup is opened and closed once, from
// its button in the row, paging the row with its arrow (the main-window
// tests choose the 40th from its "More" submenu). A closed popup holds no
// bitmap and an open one only its window's size, so afterwards neither the
// client nor the X server holds more than 64 MB above what it held before
// the popups were defined. The figures are printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define OMBRITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRITH_ASAN 1
#endif
#endif

const long GROWTH_BOUND_KB = 64 * 1024;
const int POPUPS = 64;

std::string popup_name(int i) { return "p" + std::to_string(i + 1); }

struct place {
  int x = 0, y = 0, w = 0, h = 0;
};

// The last screen place the client logged for `what` ("<what> at x,y size
// WxH (screen X,Y)") after `from` in the log.
bool logged_place(const std::string &log, const std::string &what, size_t from, place *p)
{
  const size_t at = log.rfind(what + " at ");
  if (at == std::string::npos || at < from)
    return false;
  int x = 0, y = 0;
  return std::sscanf(log.c_str() + at + what.size(), " at %d,%d size %dx%d (screen %d,%d)", &x, &y, &p->w, &p->h,
                     &p->x, &p->y) == 6;
}

// A click `off` pixels right of and below the centre: two presses at one
// point can count as a double click, which is no press.
void click(e2e_client &client, const place &p, int off = 0)
{
  const int x = p.x + p.w / 2 + off, y = p.y + p.h / 2 + off;
  client.xdotool("mousemove --sync " + std::to_string(x + 3) + " " + std::to_string(y + 3));
  client.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool wait_sent(demo_server_harness &server, const std::string &wanted)
{
  return server.wait_line_where([&](const std::string &line) { return line == wanted; }, nullptr, 20000);
}

// The end of the client's log, for a failure's message.
std::string log_end(const e2e_client &client)
{
  const std::string log = client.log();
  return "\nthe client's log ends:\n" + log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

// Waits until the client's log has not grown for half a second: a record
// that defines a popup lays the row out more than once, and a click while it
// is still being laid out may find no button where the log put it.
bool wait_log_quiet(const e2e_client &client)
{
  size_t size = client.log().size();
  auto since = std::chrono::steady_clock::now();
  return wait_until(
      [&] {
        const size_t now = client.log().size();
        if (now != size) {
          size = now;
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(500);
      },
      30);
}

bool visible(const std::string &title)
{
  return !run_capture("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
}

void open_and_close_every_popup(int width, int height)
{
  private_display display(width, height);
  ASSERT_TRUE(display.ok()) << "no Xvfb of " << width << " x " << height;
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Keeper"));
  const pid_t pid = client.process().pid();
  const long client_before = process_resident_kb(pid), x_before = process_resident_kb(display.server_pid());
  ASSERT_GT(client_before, 0);
  ASSERT_GT(x_before, 0);

  std::string burst;
  for (int i = 0; i < POPUPS; ++i)
    burst += ";swindow_create;" + popup_name(i) + "\nPopup " + std::to_string(i + 1) + "\n1000 1000\nlook\n;ewindow_create;";
  ASSERT_TRUE(server.send(burst));
  ASSERT_TRUE(client.wait_log("vesk_popup_manager::create_window() - '" + popup_name(POPUPS - 1) + "'", 60));
  ASSERT_TRUE(wait_log_quiet(client)) << "the client never came to rest";
  const long client_defined = process_resident_kb(pid), x_defined = process_resident_kb(display.server_pid());
  std::printf("popup memory at %d x %d: 64 popups defined: client %ld kB -> %ld kB, X server %ld kB -> %ld kB\n", width,
              height, client_before, client_defined, x_before, x_defined);

  // The row, newest first, a page at a time.
  int opened = 0;
  std::set<int> done;
  size_t page_from = 0;
  for (int page = 0; opened < POPUPS; ++page) {
    ASSERT_LT(page, POPUPS) << "the row never showed every button";
    int first = 0, last = 0, total = 0;
    ASSERT_TRUE(wait_until(
        [&] {
          const std::string log = client.log();
          const size_t at = log.rfind("vesk_popup_manager - row shows buttons ");
          return at != std::string::npos && at >= page_from &&
                 std::sscanf(log.c_str() + at, "vesk_popup_manager - row shows buttons %d to %d of %d.", &first, &last,
                             &total) == 3;
        },
        20));
    ASSERT_EQ(total, POPUPS);
    ASSERT_TRUE(wait_log_quiet(client)) << "the client never came to rest";
    for (int k = first; k <= last; ++k) {
      // The k-th button is the popup made (64 - k)-th.
      const int i = POPUPS - k;
      // The last page is a full one: it may repeat buttons of the one before.
      if (!done.insert(i).second)
        continue;
      const std::string name = popup_name(i), title = "Popup " + std::to_string(i + 1);
      SCOPED_TRACE(name);
      place button;
      ASSERT_TRUE(logged_place(client.log(), "button '" + name + "'", page_from, &button));
      click(client, button);
      ASSERT_TRUE(wait_sent(server, "mclwindow open " + name)) << server.problem() << log_end(client);
      ASSERT_TRUE(wait_until([&] { return visible(title); }, 20)) << "no window " << title << log_end(client);
      // A screen-sized popup covers the row: the main window comes up over
      // it (no window manager keeps it below) and the button closes it.
      client.xdotool("windowraise " + client.window());
      click(client, button, 9);
      ASSERT_TRUE(wait_sent(server, "mclwindow close " + name)) << server.problem() << log_end(client);
      ASSERT_TRUE(wait_until([&] { return !visible(title); }, 20)) << title << " stayed open" << log_end(client);
      ++opened;
    }
    if (last >= total)
      break;
    place forward;
    ASSERT_TRUE(logged_place(client.log(), "arrow 'forward'", page_from, &forward));
    page_from = client.log().size();
    click(client, forward);
  }
  EXPECT_EQ(opened, POPUPS);

  // Let the last paints and frees settle before reading.
  client.enter("look");
  ASSERT_TRUE(wait_sent(server, "look"));
  const long client_after = process_resident_kb(pid), x_after = process_resident_kb(display.server_pid());
  std::printf("popup memory at %d x %d: client %ld kB before, %ld kB defined (+%ld), %ld kB after all opened and "
              "closed (+%ld); X server %ld kB before, %ld kB defined (+%ld), %ld kB after (+%ld)\n",
              width, height, client_before, client_defined, client_defined - client_before, client_after,
              client_after - client_before, x_before, x_defined, x_defined - x_before, x_after, x_after - x_before);
#ifndef OMBRITH_ASAN
  // The sanitizer's red zones and quarantine are no measure of the client.
  EXPECT_LE(client_after - client_before, GROWTH_BOUND_KB) << "the client kept the popups' bitmaps";
#endif
  EXPECT_LE(x_after - x_before, GROWTH_BOUND_KB) << "the X server kept the popups' pixmaps";
  client.enter("//quit");
  EXPECT_TRUE(client.process().wait_exit(60));
}

} // namespace

TEST(PopupMemory, SixtyFourLargePopupsOpenedAndClosedAt1920x1200)
{
  if (!e2e_have_xdotool() || run_capture("command -v Xvfb").empty())
    GTEST_SKIP() << "needs Xvfb and xdotool";
  open_and_close_every_popup(1920, 1200);
}

// At this size a screen-sized window's paint buffer (33 MB) is just under the
// X server's allocator's largest mmap threshold, so the server keeps freed
// ones in its heap (up to twice the largest); a popup sized from its text
// covers at most two thirds of the screen's width and height, which keeps
// the X server's growth well under the bound.
TEST(PopupMemory, SixtyFourLargePopupsOpenedAndClosedAt3840x2160)
{
  if (!e2e_have_xdotool() || run_capture("command -v Xvfb").empty())
    GTEST_SKIP() << "needs Xvfb and xdotool";
  open_and_close_every_popup(3840, 2160);
}
