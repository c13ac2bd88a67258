// The session log with the real client: "//log on", a walk and "//log off"
// leave the walk's text, colours stripped, in the character's file of the
// day; the choice is kept for the character, so the next run logs from its
// login on and appends to the same file.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "test_support.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

std::string todays_file(const e2e_client &client, const std::string &name)
{
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  char date[32];
  std::strftime(date, sizeof(date), "%Y-%m-%d", &day);
  return client.config_dir() + "/logs/" + name + "-" + date + ".txt";
}

// The player walks: the server answers the direction with a coloured room.
void walk(e2e_client &client, demo_server_harness &server, const std::string &direction, const std::string &room)
{
  client.enter(direction);
  ASSERT_TRUE(server.wait_line_containing(direction)) << server.problem();
  ASSERT_TRUE(server.send("\r\n\x1b[1m\x1b[33m" + room + "\x1b[0m\r\nExits: \x1b[32mno\x1b[0mrth, south.\r\n"));
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line(room))) << client.log();
}

} // namespace

TEST(SessionLogEndToEnd, AWalkIsLoggedAndTheSettingLogsTheNextRunFromItsLogin)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  temp_dir home;
  demo_server_harness server;
  ASSERT_TRUE(server.start()) << server.problem();
  std::unique_ptr<e2e_client> client(new e2e_client(server.port(), home.path()));
  ASSERT_TRUE(server.wait_connected(30000)) << server.problem();
  ASSERT_TRUE(client->wait_window()) << client->process().stderr_text();
  ASSERT_NO_FATAL_FAILURE(log_in_character(*client, server, "Aria"));
  const std::string file = todays_file(*client, "Aria");

  // Before logging: not in the file.
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "west", "The Old Gate"));
  client->enter("//log on");
  ASSERT_TRUE(client->wait_log(e2e_client::shown_line("Logging the session to " + file))) << client->log();
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "north", "The Market Square"));
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "east", "The Chapel"));
  client->enter("//log off");
  ASSERT_TRUE(client->wait_log(e2e_client::shown_line("Session log stopped."))) << client->log();
  // After logging: not in the file either.
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "south", "The Fountain"));

  std::string text = read_file(file);
  EXPECT_NE(text.find("The Market Square\nExits: north, south.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("The Chapel\nExits: north, south.\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("The Old Gate"), std::string::npos) << text;
  EXPECT_EQ(text.find("The Fountain"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;

  // The player turns it on again and quits while logging: what was held is
  // written at exit, and the choice is kept for Aria.
  client->enter("//log on");
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "up", "The Bell Tower"));
  client->enter("//quit");
  ASSERT_TRUE(client->process().wait_exit(30));
  ASSERT_TRUE(server.wait_disconnected()) << server.problem();
  EXPECT_NE(read_file(file).find("The Bell Tower\n"), std::string::npos) << read_file(file);

  // The next run logs Aria from the login on, appending to the same file.
  client.reset(new e2e_client(server.port(), home.path()));
  ASSERT_TRUE(server.wait_connected(30000)) << server.problem();
  ASSERT_TRUE(client->wait_window()) << client->process().stderr_text();
  ASSERT_NO_FATAL_FAILURE(log_in_character(*client, server, "Aria"));
  ASSERT_TRUE(client->wait_log(e2e_client::shown_line("Logging the session to " + file))) << client->log();
  ASSERT_NO_FATAL_FAILURE(walk(*client, server, "down", "The Crypt"));
  client->enter("//log off");
  ASSERT_TRUE(client->wait_log(e2e_client::shown_line("Session log stopped."))) << client->log();
  text = read_file(file);
  EXPECT_NE(text.find("The Market Square"), std::string::npos) << text;
  EXPECT_NE(text.find("The Crypt\nExits: north, south.\n"), std::string::npos) << text;
}
