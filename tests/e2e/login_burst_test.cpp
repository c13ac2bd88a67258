// The real client against 3000 "login" records in one burst, each for a
// new name, and then as many for the name in use: a line typed a second
// into each burst reaches the server, and a settings change sent after the
// burst is answered. The figures are printed for the record; the bound is
// wide, for a loaded machine and sanitizer builds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <wx/utils.h>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

TEST(LoginBurst, TypedLineGetsThroughThousandsOfLoginRecords)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;
  std::string line;
  ASSERT_TRUE(server.send_record("login", "Keeper"));
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
  const size_t exp_flag = std::string("mclstatus ").size() + 7;
  ASSERT_GT(line.size(), exp_flag);
  char exp_shown = line[exp_flag];

  for (const bool same_name : {false, true}) {
    SCOPED_TRACE(same_name ? "the name in use" : "new names");
    std::string burst;
    for (int i = 0; i < 3000; ++i)
      burst += ";slogin;" + (same_name ? std::string("Keeper") : "Name" + std::to_string(10000 + i)) + ";elogin;";
    // The marker after the burst: the experience bar the other way round.
    exp_shown = exp_shown == '1' ? '0' : '1';
    burst += ";sconfig;" + std::string(exp_shown == '1' ? "exp_bar enable" : "exp_bar disable") + ";econfig;";
    // The second burst first logs the character back in.
    if (same_name)
      burst = ";slogin;Keeper;elogin;" + burst;

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.send(burst));
    wxMilliSleep(1000);
    const std::string typed = same_name ? "say second" : "say first";
    client.enter(typed);
    const auto typed_at = std::chrono::steady_clock::now();
    double line_s = -1, marker_s = -1;
    while ((line_s < 0 || marker_s < 0) && seconds_since(typed_at) < 60 && server.wait_line(&line, 60000)) {
      if (line == typed && line_s < 0)
        line_s = seconds_since(typed_at);
      if (line.rfind("mclstatus ", 0) == 0 && line.size() > exp_flag && line[exp_flag] == exp_shown && marker_s < 0)
        marker_s = seconds_since(start);
    }
    std::printf("login burst (%s): %zu bytes; the line typed 1 s in arrived %.3f s after typing; the burst was "
                "answered %.3f s after it was sent\n",
                same_name ? "the name in use" : "3000 new names", burst.size(), line_s, marker_s);
    // A bound far above the 1 s the client takes, so that a loaded machine
    // does not fail it; before, the line waited 8 s and more.
    EXPECT_GE(line_s, 0) << "the typed line never arrived";
    EXPECT_LT(line_s, 5.0);
    EXPECT_GE(marker_s, 0) << "the burst was never answered";
  }
  client.enter("//quit");
  EXPECT_TRUE(client.process().wait_exit(60));
}
