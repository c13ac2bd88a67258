// Small helpers shared by the fuzz targets.
#ifndef OMBRITH_FUZZ_SUPPORT_H
#define OMBRITH_FUZZ_SUPPORT_H

#include <cstring>

#include <wx/debug.h>

#include "util/buffer.h"
#include "util/debug_log.h"

// A broken promise of the code under test: stops at once, so that libFuzzer
// (or the seed replay) reports the input.
inline void fuzz_check(bool ok)
{
  if (!ok)
    __builtin_trap();
}

// A toolkit assertion is a finding too: in the client it would open a
// dialog in front of the player, or pass unnoticed.
inline void fuzz_toolkit_assert(const wxString &, int, const wxString &, const wxString &, const wxString &)
{
  __builtin_trap();
}

// What every target sets up first: every message of the code under test is
// formatted and written, but to nowhere (the logging paths run too), and
// toolkit assertions stop the run.
inline void fuzz_set_up(int level = 3)
{
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_client_debug_log_level = level;
  wxSetAssertHandler(fuzz_toolkit_assert);
}

// A Buffer's length matches its text: the text's length, or the capacity
// once an append had to cut (the text then holds capacity - 1 characters).
inline bool fuzz_buffer_consistent(const Buffer &b)
{
  const size_t n = strnlen(b.text, Buffer::capacity);
  if (n >= Buffer::capacity)
    return false;
  return b.length == (int)n || (b.length == Buffer::capacity && n == Buffer::capacity - 1);
}

#endif
