// The real client's Preferences window: it opens from its menu item and by
// Ctrl+, in the command line, one window at a time, and Escape closes it;
// it is drawn; with and without a window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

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
  private_display display(1920, 1200);
  ASSERT_TRUE(display.ok());
  std::unique_ptr<openbox_manager> wm;
  if (window_manager) {
    wm.reset(new openbox_manager());
    ASSERT_TRUE(wm->ok()) << "openbox did not start";
  }
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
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

} // namespace

TEST(PreferencesWindow, OpensFromTheMenuAndByKeys)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  opens_from_the_menu_and_by_keys(false);
}

TEST(PreferencesWindow, OpensFromTheMenuAndByKeysUnderOpenbox)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  opens_from_the_menu_and_by_keys(true);
}
