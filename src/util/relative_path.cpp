#include "util/relative_path.h"

int vesk_normalise_relative_path(const char *name, std::string *out)
{
  if (!name || name[0] == '/')
    return 0;
  std::string result;
  const char *component = name;
  for (const char *p = name;; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c == '\\' || (c != 0 && c < 0x20) || c == 0x7F)
      return 0;
    if (c != 0 && c != '/')
      continue;
    const size_t length = (size_t)(p - component);
    if (length == 2 && component[0] == '.' && component[1] == '.')
      return 0;
    if (length > 0 && !(length == 1 && component[0] == '.')) {
      if (!result.empty())
        result += '/';
      result.append(component, length);
    }
    if (c == 0)
      break;
    component = p + 1;
  }
  if (out)
    *out = std::move(result);
  return 1;
}
