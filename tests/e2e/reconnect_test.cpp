// Coming back after the line drops: the demo server killed and started again
// on the same port (same identity) is reconnected by the client on its own
// within the back-off, and //disconnect during the countdown stops the tries.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "test_support.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

// The seconds of the newest "Reconnecting in N seconds" line in the log
// from `from` on; -1 when there is none yet.
int announced_seconds(const e2e_client &client, size_t from)
{
  const std::string log = client.log();
  const std::string lead = "- 'Reconnecting in ";
  size_t at = log.rfind(lead);
  if (at == std::string::npos || at < from)
    return -1;
  return std::atoi(log.c_str() + at + lead.size());
}

// Kills the server outright (no TLS close) and reaps it.
void kill_server(demo_server_harness &server)
{
  ASSERT_GT(server.pid(), 0);
  kill(server.pid(), SIGKILL);
  server.stop();
}

} // namespace

TEST(ReconnectEndToEnd, AKilledServerStartedAgainIsReconnectedAndDisconnectStopsTheCountdown)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  temp_dir state;
  demo_server_harness first;
  first.set_state_dir(state.path());
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(first, started));
  e2e_client &client = *started;
  const int port = first.port();
  client.enter("//debug 3");
  client.enter("marker");
  ASSERT_TRUE(first.wait_line_containing("marker")) << first.problem();

  // The line drops: the client says so and counts down to its first try.
  size_t from = client.log().size();
  ASSERT_NO_FATAL_FAILURE(kill_server(first));
  ASSERT_TRUE(wait_until([&] { return announced_seconds(client, from) >= 0; }, 20)) << client.log();
  const int first_wait = announced_seconds(client, from);
  EXPECT_GE(first_wait, 2);
  EXPECT_LE(first_wait, 3);

  // The same server (same identity) comes back on the same port: the client
  // connects by itself and identifies itself; nothing else is sent for the
  // player, who logs in as usual.
  demo_server_harness second;
  second.set_state_dir(state.path());
  second.set_port(port);
  ASSERT_TRUE(second.start()) << second.problem();
  ASSERT_TRUE(second.wait_connected(60000)) << second.problem() << "\n" << client.log();
  std::string line;
  ASSERT_TRUE(second.wait_line(&line)) << second.problem();
  EXPECT_EQ(line, e2e_identification());
  client.enter("after the reconnect");
  ASSERT_TRUE(second.wait_line(&line)) << second.problem();
  EXPECT_EQ(line, "after the reconnect");

  // It drops again soon after: the back-off goes on (a longer wait), and
  // //disconnect during the countdown stops the tries for good.
  from = client.log().size();
  ASSERT_NO_FATAL_FAILURE(kill_server(second));
  ASSERT_TRUE(wait_until([&] { return announced_seconds(client, from) >= 0; }, 20)) << client.log();
  const int second_wait = announced_seconds(client, from);
  EXPECT_GE(second_wait, 4) << client.log();
  client.enter("//disconnect");
  ASSERT_TRUE(client.wait_log(e2e_client::shown_line("Reconnecting stopped."))) << client.log();
  demo_server_harness third;
  third.set_state_dir(state.path());
  third.set_port(port);
  ASSERT_TRUE(third.start()) << third.problem();
  // Well past the announced try: no connect arrives.
  EXPECT_FALSE(third.wait_connected((second_wait + 3) * 1000)) << client.log();
}
