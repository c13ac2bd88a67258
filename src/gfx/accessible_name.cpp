/*
 * Forwards window names to the one installed handler, which a later set_accessible_name_handler
 * call replaces; with no handler or no window, nothing happens.
 */
#include "gfx/accessible_name.h"

#include <cctype>

namespace {
accessible_name_handler installed = nullptr;
}

void set_accessible_name_handler(accessible_name_handler handler) { installed = handler; }

void name_for_assistive_technology(wxWindow *window, const std::string &name, bool button)
{
  if (installed && window)
    installed(window, name.c_str(), button ? 1 : 0);
}

std::string spoken_button_name(const std::string &caption, const std::string &fallback)
{
  for (unsigned char c : caption)
    if (std::isalnum(c))
      return caption;
  return fallback;
}
