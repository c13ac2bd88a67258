// When to try the game connection again after it dropped by itself: after
// 2, 4, 8 ... seconds, never more than 60 s apart, each wait stretched or
// shortened by a few percent so that many clients dropped at once do not
// come back in step. Free of windows and clocks: the caller passes the time
// in milliseconds of a monotonic clock and a random number in [0, 1).
#ifndef OMBRITH_NET_RECONNECT_SCHEDULE_H
#define OMBRITH_NET_RECONNECT_SCHEDULE_H

enum {
  RECONNECT_FIRST_DELAY_MS = 2000,
  RECONNECT_MAX_DELAY_MS = 60000,
  // A connection that stayed up this long counts as good: the next drop
  // starts again at the first delay instead of going on with the back-off.
  RECONNECT_STABLE_MS = 60000,
};
// How far a wait may move either way, as a fraction of it.
extern const double reconnect_jitter_fraction;

// The wait before try number `attempt` (0 for the first): 2 s doubled per
// attempt up to 60 s, then moved by (2 * random - 1) * jitter fraction,
// never above 60 s. `random` is in [0, 1).
long long reconnect_delay_ms(int attempt, double random);

class reconnect_schedule {
public:
  // Not counting down.
  bool active() const { return due_ms_ >= 0; }
  // Tries made since the last good connection.
  int attempts() const { return attempts_; }

  // The connection dropped by itself at `now_ms`; it was made at
  // `connected_ms` (negative: unknown). Starts the countdown to the next
  // try; a connection that lasted RECONNECT_STABLE_MS starts the back-off
  // again from its beginning.
  void connection_dropped(long long now_ms, long long connected_ms, double random);
  // A try at `now_ms` failed: counts down to the next one, further apart.
  void attempt_failed(long long now_ms, double random);
  // True once the countdown has run out; the countdown then stops until
  // the outcome of the try is known (connection_dropped, attempt_failed).
  bool take_due(long long now_ms);
  // Whole seconds left until the next try, rounded up (0 when not active).
  int seconds_left(long long now_ms) const;
  // Stops counting down and forgets the tries made.
  void cancel();

private:
  void schedule(long long now_ms, double random);

  long long due_ms_ = -1;
  int attempts_ = 0;
};

#endif
