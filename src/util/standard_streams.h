// Flushing the program's own output streams.
#ifndef OMBRITH_UTIL_STANDARD_STREAMS_H
#define OMBRITH_UTIL_STANDARD_STREAMS_H

// Flushes standard output and error. Not fflush(nullptr): that waits for
// every open stream's lock, and a library thread blocked reading its own
// stream (the speech service's connection) holds that lock indefinitely.
void flush_standard_streams();

#endif
