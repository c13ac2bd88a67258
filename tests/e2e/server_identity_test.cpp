// The real client and the demo server knowing each other: the first run
// remembers the server's identity and says so, the second connects without
// a word, and a demo server with a new certificate on the same port is
// refused with the explanation on the screen until the player types
// "//trust".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "test_support.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

// Starts a client run with the shared home directory. Its configured port
// refuses, so its first connect fails at once; then the verbose log (every
// line of the main display) is switched on, before the player connects.
void start_run(std::unique_ptr<e2e_client> &client, const refusing_port &refused, const std::string &home)
{
  client.reset(new e2e_client(refused.port(), home));
  ASSERT_TRUE(client->wait_window()) << client->process().stderr_text();
  client->enter("//debug 3");
}

// The client's log from `from` on.
std::string log_since(const e2e_client &client, size_t from)
{
  std::string log = client.log();
  return from < log.size() ? log.substr(from) : std::string();
}

// The fingerprint a server shows, as the client names it (read from the
// client's own note).
std::string key_in_note(const std::string &log, const std::string &where)
{
  const std::string lead = "New server identity remembered for " + where + ": ";
  size_t at = log.find(lead);
  if (at == std::string::npos)
    return "";
  at += lead.size();
  return log.substr(at, log.find('\'', at) - at);
}

} // namespace

TEST(ServerIdentity, FirstRunRemembersSecondIsSilentAChangedServerIsRefusedUntilTrusted)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  temp_dir home, first_state, second_state;
  refusing_port refused;
  ASSERT_GT(refused.port(), 0);
  demo_server_harness first;
  first.set_state_dir(first_state.path());
  ASSERT_TRUE(first.start()) << first.problem();
  const int port = first.port();
  const std::string where = "127.0.0.1 port " + std::to_string(port);
  const std::string connect = "connect " + std::to_string(port);
  std::string line;

  // First run: the new identity is remembered, with one line on the screen.
  std::unique_ptr<e2e_client> client;
  ASSERT_NO_FATAL_FAILURE(start_run(client, refused, home.path()));
  client->enter(connect);
  ASSERT_TRUE(first.wait_connected()) << first.problem();
  ASSERT_TRUE(first.wait_line(&line)) << first.problem();
  EXPECT_EQ(line, e2e_identification());
  ASSERT_TRUE(client->wait_log("New server identity remembered for " + where + ": SHA256:")) << client->log();
  const std::string key = key_in_note(client->log(), where);
  ASSERT_EQ(key.size(), 7u + 32 * 3 - 1) << key;
  const std::string known = read_file(client->config_dir() + "/known_servers.txt");
  EXPECT_NE(known.find("127.0.0.1 " + std::to_string(port) + " "), std::string::npos) << known;
  client->enter("//quit");
  ASSERT_TRUE(client->process().wait_exit(30));
  ASSERT_TRUE(first.wait_disconnected()) << first.problem();

  // Second run: the same server connects without a word about identities.
  size_t log_start = client->log().size();
  ASSERT_NO_FATAL_FAILURE(start_run(client, refused, home.path()));
  client->enter(connect);
  ASSERT_TRUE(first.wait_connected()) << first.problem();
  ASSERT_TRUE(first.wait_line(&line)) << first.problem();
  EXPECT_EQ(line, e2e_identification());
  client->enter("marker after the connect");
  ASSERT_TRUE(first.wait_line_containing("marker after the connect")) << first.problem();
  EXPECT_EQ(log_since(*client, log_start).find("identity"), std::string::npos) << log_since(*client, log_start);
  client->enter("//disconnect");
  ASSERT_TRUE(first.wait_disconnected()) << first.problem();
  ASSERT_TRUE(first.stop());

  // The demo server comes back on the same port with a new certificate:
  // refused before a byte is sent, and the screen says why and what to do.
  demo_server_harness second;
  second.set_state_dir(second_state.path());
  second.set_port(port);
  ASSERT_TRUE(second.start()) << second.problem();
  log_start = client->log().size();
  client->enter(connect);
  ASSERT_TRUE(second.wait_disconnected()) << second.problem();
  const char *const explanation[] = {
      "Unable to connect to server.",
      "127.0.0.1 port PORT: server identity refused.",
      "The server at 127.0.0.1 port PORT showed a different identity than the one remembered for it, so the client "
      "closed the connection without sending anything (not even your name or password).",
      "Remembered identity: KEY",
      "If you are sure the new identity is genuine, type '//trust' to remember it and connect.",
  };
  for (std::string text : explanation) {
    for (size_t at; (at = text.find("PORT")) != std::string::npos;)
      text.replace(at, 4, std::to_string(port));
    for (size_t at; (at = text.find("KEY")) != std::string::npos;)
      text.replace(at, 3, key);
    EXPECT_TRUE(wait_until(
        [&] { return log_since(*client, log_start).find(e2e_client::shown_line(text)) != std::string::npos; }, 20))
        << text << "\n"
        << log_since(*client, log_start);
  }
  EXPECT_NE(log_since(*client, log_start).find("Presented identity:  SHA256:"), std::string::npos);
  EXPECT_TRUE(second.lines().empty());
  EXPECT_FALSE(second.wait_event("partial", nullptr, 200));

  // The player accepts it: the client connects and identifies itself.
  client->enter("//trust");
  ASSERT_TRUE(second.wait_connected()) << second.problem() << "\n" << log_since(*client, log_start);
  ASSERT_TRUE(second.wait_line(&line)) << second.problem();
  EXPECT_EQ(line, e2e_identification());
  EXPECT_TRUE(client->wait_log("New identity accepted for " + where + ": SHA256:")) << client->log();
}
