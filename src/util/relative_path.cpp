#include "util/relative_path.h"

#include <cstring>

int vesk_normalise_relative_path(const char *name, std::string *out)
{
  if (!name || name[0] == '/')
    return 0;
  // One pass checks the name and sees whether any component must go; most
  // names are already in their one spelling and are copied as they are.
  bool rewrite = false;
  const char *component = name;
  const char *p = name;
  for (;; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c == '\\' || (c != 0 && c < 0x20) || c == 0x7F)
      return 0;
    if (c != 0 && c != '/')
      continue;
    const size_t length = (size_t)(p - component);
    if (length == 2 && component[0] == '.' && component[1] == '.')
      return 0;
    if (length == 0 || (length == 1 && component[0] == '.'))
      rewrite = true;
    if (c == 0)
      break;
    component = p + 1;
  }
  if (!out)
    return 1;
  const size_t total = (size_t)(p - name);
  if (!rewrite || total == 0) {
    out->assign(name, total);
    return 1;
  }
  std::string result;
  result.reserve(total);
  component = name;
  for (const char *q = name;; ++q) {
    if (*q != 0 && *q != '/')
      continue;
    const size_t length = (size_t)(q - component);
    if (length > 0 && !(length == 1 && component[0] == '.')) {
      if (!result.empty())
        result += '/';
      result.append(component, length);
    }
    if (*q == 0)
      break;
    component = q + 1;
  }
  *out = std::move(result);
  return 1;
}
