/*
 * Notes a refused name once; a full log notes nothing more.
 */
#include "panels/refusal_log.h"

bool refusal_log::first_refusal(const std::string &name)
{
  if (names_.count(name) || names_.size() >= capacity_)
    return false;
  names_.insert(name);
  return true;
}
