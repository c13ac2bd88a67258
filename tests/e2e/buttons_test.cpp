// The real client's buttons, clicked with xdotool: a hint button programmed
// by the server sends its command (shown like a typed one), "bclear" takes
// the hint buttons away, and with the direction buttons switched on in the
// character's settings the lit north button walks north. After each click
// typing goes on in the command line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

// The fresh configuration's Blue button theme: the background of a lit
// (highlighted) button that the pointer is not over.
const int LIT_R = 0, LIT_G = 0, LIT_B = 80;

// A point inside the first lit button from the top of the screen: the top
// rows of its face, above the caption, are a block of its background.
bool find_lit_button(int *x, int *y)
{
  int bx = 0, by = 0;
  if (!find_screen_block(LIT_R, LIT_G, LIT_B, 20, 3, &bx, &by))
    return false;
  *x = bx + 8;
  *y = by + 1;
  return true;
}

void click_at(e2e_client &client, int x, int y)
{
  client.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Typing reaches the server: the keyboard is still in the command line.
void expect_typing_goes_on(e2e_client &client, demo_server_harness &server, const std::string &text)
{
  client.enter(text);
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, text);
}

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

} // namespace

TEST(Buttons, HintButtonSendsItsCommandAndBclearTakesThemAway)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Thorin"));
  int x = 0, y = 0;
  ASSERT_FALSE(find_lit_button(&x, &y)) << "no lit button before the server programs one";

  ASSERT_TRUE(server.send_record("b1", "Look around\nlook around"));
  ASSERT_TRUE(wait_until([&] { return find_lit_button(&x, &y); }, 20)) << "the hint button did not appear";
  click_at(client, x, y);
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, "look around");
  EXPECT_TRUE(client.wait_log(e2e_client::shown_line(">look around<"))) << "the command is shown like a typed one";
  ASSERT_NO_FATAL_FAILURE(expect_typing_goes_on(client, server, "typed after the click"));

  // "bclear": the button goes; a click where it was sends nothing.
  client.xdotool("mousemove --sync 0 0");
  ASSERT_TRUE(wait_until([&] { return find_lit_button(&x, &y); }, 10));
  ASSERT_TRUE(server.send_record("bclear"));
  EXPECT_TRUE(wait_until([&] { return !find_lit_button(&x, &y); }, 20)) << "the hint button is still shown";
  click_at(client, x, y);
  ASSERT_NO_FATAL_FAILURE(expect_typing_goes_on(client, server, "nothing before this"));
}

TEST(Buttons, DirectionButtonsLitByTheExitsWalk)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  // The direction buttons are off for a new character: this one has them on.
  write_character_config(client, "Walker", "  <direction_button_enable>1</direction_button_enable>\n");
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Walker"));

  // North is the only exit: of the lit buttons (north, and Out, which is
  // always lit), north is the higher one.
  ASSERT_TRUE(server.send_record("dirs", "on AB"));
  int x = 0, y = 0;
  ASSERT_TRUE(wait_until([&] { return find_lit_button(&x, &y); }, 20)) << "no lit direction button";
  click_at(client, x, y);
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ(line, "north");
  ASSERT_NO_FATAL_FAILURE(expect_typing_goes_on(client, server, "still typing"));

  // Switched off, they show disabled and send nothing.
  client.xdotool("mousemove --sync 0 0");
  ASSERT_TRUE(wait_until([&] { return find_lit_button(&x, &y); }, 10));
  ASSERT_TRUE(server.send_record("dirs", "off"));
  int gone_x = 0, gone_y = 0;
  EXPECT_TRUE(wait_until([&] { return !find_lit_button(&gone_x, &gone_y); }, 20)) << "still lit";
  click_at(client, x, y);
  ASSERT_NO_FATAL_FAILURE(expect_typing_goes_on(client, server, "after the dirs off"));
}
