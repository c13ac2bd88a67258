// When the client tries the game connection again after a drop: the
// doubling waits with their cap and jitter, the countdown, and the back-off
// going on across short-lived connections.
#include <gtest/gtest.h>

#include "net/reconnect_schedule.h"

TEST(ReconnectSchedule, DelaysDoubleUpToTheCapWithinTheJitter)
{
  struct row {
    int attempt;
    long long base;
  };
  const row rows[] = {{0, 2000}, {1, 4000}, {2, 8000}, {3, 16000}, {4, 32000}, {5, 60000}, {6, 60000}, {40, 60000}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.attempt);
    const long long low = reconnect_delay_ms(r.attempt, 0.0);
    const long long mid = reconnect_delay_ms(r.attempt, 0.5);
    const long long high = reconnect_delay_ms(r.attempt, 0.999999);
    EXPECT_EQ(mid, r.base);
    EXPECT_EQ(low, r.base - (long long)(r.base * reconnect_jitter_fraction));
    EXPECT_GE(high, mid);
    EXPECT_LE(high, RECONNECT_MAX_DELAY_MS);
    EXPECT_LE(high, r.base + (long long)(r.base * reconnect_jitter_fraction));
  }
  // A value outside [0, 1) is taken as no jitter rather than a huge wait.
  EXPECT_EQ(reconnect_delay_ms(0, 7.0), 2000);
  EXPECT_EQ(reconnect_delay_ms(0, -1.0), 2000);
}

TEST(ReconnectSchedule, CountsDownTriesAndBacksOffAcrossShortConnections)
{
  reconnect_schedule s;
  EXPECT_FALSE(s.active());
  EXPECT_FALSE(s.take_due(0));

  // Dropped at t = 1000 after a connection of 10 s: the first wait, 2 s.
  s.connection_dropped(1000, -9000, 0.5);
  EXPECT_TRUE(s.active());
  EXPECT_EQ(s.seconds_left(1000), 2);
  EXPECT_EQ(s.seconds_left(1001), 2);
  EXPECT_EQ(s.seconds_left(2000), 1);
  EXPECT_FALSE(s.take_due(2999));
  EXPECT_TRUE(s.take_due(3000));
  // The try is under way: nothing more is due until its outcome is known.
  EXPECT_FALSE(s.active());
  EXPECT_FALSE(s.take_due(100000));
  EXPECT_EQ(s.attempts(), 1);

  // The try failed: 4 s; that one failed too: 8 s.
  s.attempt_failed(3000, 0.5);
  EXPECT_EQ(s.seconds_left(3000), 4);
  EXPECT_TRUE(s.take_due(7000));
  s.attempt_failed(7000, 0.5);
  EXPECT_EQ(s.seconds_left(7000), 8);
  EXPECT_TRUE(s.take_due(15000));

  // The third try connected but the line dropped again after 5 s: the
  // back-off goes on (16 s) instead of hammering the server every 2 s.
  s.connection_dropped(20000, 15000, 0.5);
  EXPECT_EQ(s.seconds_left(20000), 16);
  EXPECT_TRUE(s.take_due(36000));

  // A connection that lasted a minute starts again at 2 s.
  s.connection_dropped(36000 + RECONNECT_STABLE_MS, 36000, 0.5);
  EXPECT_EQ(s.seconds_left(36000 + RECONNECT_STABLE_MS), 2);

  // Cancelling stops the countdown and forgets the tries.
  s.cancel();
  EXPECT_FALSE(s.active());
  EXPECT_EQ(s.seconds_left(0), 0);
  EXPECT_FALSE(s.take_due(1000000));
  EXPECT_EQ(s.attempts(), 0);
}
