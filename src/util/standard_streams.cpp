/*
 * Writes out whatever standard output and then standard error still hold buffered.
 */
#include "util/standard_streams.h"

#include <cstdio>

void flush_standard_streams()
{
  std::fflush(stdout);
  std::fflush(stderr);
}
