// The text a display holds, read back for checks.
#ifndef OMBRITH_TESTS_APP_DISPLAY_TEXT_H
#define OMBRITH_TESTS_APP_DISPLAY_TEXT_H

#include <cstdio>
#include <string>

#include "text/ansi_display.h"

// Everything a display holds, as saved in a plain log.
inline std::string text_of(vesk_ansi_display *d)
{
  FILE *f = std::tmpfile();
  d->render_text_to_file(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
    text.append(buf, n);
  std::fclose(f);
  return text;
}

#endif
