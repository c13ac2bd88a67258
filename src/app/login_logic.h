// What the main window does with "login" records, decided without windows.
// Applying a character's configuration to the window (themes, fonts,
// layout, a repaint of the background and of every button) costs
// milliseconds, and a server may send thousands of login records in one
// burst: a record for the name already logged in changes nothing, and the
// configuration of a new name is applied at most once per tick, the last
// name winning.
#ifndef OMBRITH_APP_LOGIN_LOGIC_H
#define OMBRITH_APP_LOGIN_LOGIC_H

#include <string>

enum login_step {
  // Already logged in under that name (or the record names nobody while
  // logged in): nothing changes and nothing is repainted.
  LOGIN_UNCHANGED,
  // The character of `name` logs in: its configuration is selected now.
  LOGIN_NEW_NAME,
  // An empty name while not logged in: the player is logged in with the
  // configuration in use.
  LOGIN_KEEP_CONFIG,
};

// The name is the record's data up to its first newline, at most 5999
// characters. `logged_in` is whether the login state is "logged in";
// `current` is the name of the configuration in use.
login_step login_record_step(const char *data, bool logged_in, const std::string &current, std::string *name);

// When the window applies the logins: the first one since the last tick at
// once, later ones at the next tick, as one.
class login_apply_gate {
public:
  // A login record asks for its window work: true to do it now, false when
  // it waits for the next tick (merged with any other that waits).
  bool request();
  // The tick: true when a waiting login is to be applied now.
  bool tick();
  // The connection ended: nothing waits any more.
  void cancel() { waiting = false; }
  bool is_waiting() const { return waiting; }
  // Whether a tick would change nothing: no login waits and none was
  // applied since the last tick.
  bool at_rest() const { return !waiting && !applied_since_tick; }

private:
  bool applied_since_tick = false;
  bool waiting = false;
};

#endif
