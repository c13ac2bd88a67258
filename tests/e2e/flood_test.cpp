// The real client under a server that never stops sending: it drains the
// stream at full speed and still takes a typed line and a termination signal
// at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

bool can_run() { return test_have_display() && e2e_have_xdotool(); }

double seconds_since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The stream lasts 20 s; a line is typed 2 s in and the client is told to
// terminate 18 s in. The drain rate (bytes the server got written per
// second, from its once-a-second progress events) is printed for the record.
TEST(Flood, TypedLineAndTerminationGetThroughAContinuousStream)
{
  if (!can_run())
    GTEST_SKIP() << "needs an X display and xdotool";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started));
  e2e_client &client = *started;

  ASSERT_TRUE(server.start_stream(20)) << server.problem();
  std::string progress;
  unsigned long long first_bytes = 0, last_bytes = 0;
  int reports = 0;
  auto next_report = [&] {
    if (!server.wait_event("streaming", &progress, 10000))
      return false;
    ++reports;
    last_bytes = std::stoull(progress);
    if (reports == 1)
      first_bytes = last_bytes;
    return true;
  };
  while (reports < 2)
    ASSERT_TRUE(next_report()) << server.problem();

  // The keys are typed while the stream goes on; the line must reach the
  // server within a second of the Return key.
  const std::string typed = "typed into the stream";
  client.type(typed);
  auto pressed = std::chrono::steady_clock::now();
  client.key("Return");
  EXPECT_TRUE(server.wait_line_containing(typed, nullptr, 1000))
      << "the line typed 2 s into the stream did not reach the server within 1 s";
  std::printf("stream: the typed line reached the server %.3f s after the Return key\n", seconds_since(pressed));

  while (reports < 18)
    ASSERT_TRUE(next_report()) << server.problem();
  const double rate = (double)(last_bytes - first_bytes) / (reports - 1);
  std::printf("stream: %.1f MB/s drained between the 1st and the %dth second (%llu bytes in all)\n", rate / 1e6,
              reports, last_bytes);
  RecordProperty("stream_mb_per_s", std::to_string(rate / 1e6));
  EXPECT_GT(last_bytes, first_bytes) << "the client stopped reading";

  // Termination during the stream: an orderly exit with status 0 within 1 s.
  ASSERT_TRUE(client.process().running());
  auto signalled = std::chrono::steady_clock::now();
  client.process().signal(SIGTERM);
  bool ended = client.process().wait_exit(1.0);
  EXPECT_TRUE(ended) << "the client did not end within 1 s of SIGTERM";
  if (!ended) {
    ASSERT_TRUE(client.process().wait_exit(60));
  }
  std::printf("stream: the client ended %.3f s after SIGTERM\n", seconds_since(signalled));
  EXPECT_EQ(client.process().exit_status(), 0);
  EXPECT_TRUE(server.wait_disconnected()) << server.problem();
}
