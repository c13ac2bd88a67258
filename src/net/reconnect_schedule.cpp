/*
 * Turns attempts_ into a growing, jittered wait. connection_dropped and attempt_failed set due_ms_
 * from it, and take_due clears due_ms_ and counts the try, so each further failure waits longer.
 */
#include "net/reconnect_schedule.h"

const double reconnect_jitter_fraction = 0.05;

long long reconnect_delay_ms(int attempt, double random)
{
  long long base = RECONNECT_FIRST_DELAY_MS;
  // With attempt 3 the wait goes 2000, 4000, 8000, 16000; attempt 5 reaches 64000, which is cut to
  // 60000 below.
  for (int i = 0; i < attempt && base < RECONNECT_MAX_DELAY_MS; ++i)
    base *= 2;
  if (base > RECONNECT_MAX_DELAY_MS)
    base = RECONNECT_MAX_DELAY_MS;
  if (random < 0 || random >= 1)
    random = 0.5;
  // Random 0.25 at base 4000 gives 4000 - 0.5 * 0.05 * 4000 = 3900 ms.
  long long delay = base + (long long)((2 * random - 1) * reconnect_jitter_fraction * (double)base);
  return delay > RECONNECT_MAX_DELAY_MS ? (long long)RECONNECT_MAX_DELAY_MS : delay;
}

void reconnect_schedule::schedule(long long now_ms, double random)
{
  due_ms_ = now_ms + reconnect_delay_ms(attempts_, random);
}

void reconnect_schedule::connection_dropped(long long now_ms, long long connected_ms, double random)
{
  if (connected_ms >= 0 && now_ms - connected_ms >= RECONNECT_STABLE_MS)
    attempts_ = 0;
  schedule(now_ms, random);
}

void reconnect_schedule::attempt_failed(long long now_ms, double random) { schedule(now_ms, random); }

bool reconnect_schedule::take_due(long long now_ms)
{
  if (due_ms_ < 0 || now_ms < due_ms_)
    return false;
  due_ms_ = -1;
  ++attempts_;
  return true;
}

int reconnect_schedule::seconds_left(long long now_ms) const
{
  if (due_ms_ < 0)
    return 0;
  long long left = due_ms_ - now_ms;
  // Rounded up, so 1001 ms left shows as 2 s.
  return left <= 0 ? 0 : (int)((left + 999) / 1000);
}

void reconnect_schedule::cancel()
{
  due_ms_ = -1;
  attempts_ = 0;
}
