/*
 * Reduces a login record to a name and a step, and times the window work. The first request after
 * a tick runs at once; later ones wait and are applied together by the next tick.
 */
#include "app/login_logic.h"

#include <cstring>

namespace {

enum { LOGIN_NAME_MAX = 5999 };

} // namespace

login_step login_record_step(const char *data, bool logged_in, const std::string &current, std::string *name)
{
  name->clear();
  if (data)
    for (const char *p = data; *p && *p != '\n' && name->size() < LOGIN_NAME_MAX; ++p)
      name->push_back(*p);
  if (logged_in && (name->empty() || *name == current))
    return LOGIN_UNCHANGED;
  return name->empty() ? LOGIN_KEEP_CONFIG : LOGIN_NEW_NAME;
}

bool login_apply_gate::request()
{
  if (!applied_since_tick) {
    applied_since_tick = true;
    waiting = false;
    return true;
  }
  waiting = true;
  return false;
}

bool login_apply_gate::tick()
{
  // A tick that applies a waiting login counts as an application, so a request right after it
  // still waits.
  applied_since_tick = waiting;
  const bool now = waiting;
  waiting = false;
  return now;
}
