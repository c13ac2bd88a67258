// Helpers of the updater tests: gzip data made with zlib, and hash texts.
#ifndef OMBRITH_TESTS_UPDATE_SUPPORT_H
#define OMBRITH_TESTS_UPDATE_SUPPORT_H

#include <cstdio>
#include <cstring>
#include <string>
#include <zlib.h>

// The data compressed as one gzip member (window bits 31), or as a zlib
// stream (window bits 15).
inline std::string compress_data(const std::string &data, int window_bits = 31)
{
  z_stream s;
  std::memset(&s, 0, sizeof(s));
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, (uLong)data.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  s.avail_in = (uInt)data.size();
  s.next_out = reinterpret_cast<Bytef *>(&out[0]);
  s.avail_out = (uInt)out.size();
  deflate(&s, Z_FINISH);
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return out;
}

inline std::string gzip_data(const std::string &data) { return compress_data(data, 31); }

// A hash text for some content: 32 lower-case hex digits.
inline std::string hash_text(const std::string &content)
{
  unsigned long long a = 1469598103934665603ULL, b = 1099511628211ULL;
  for (unsigned char c : content) {
    a = (a ^ c) * 1099511628211ULL;
    b = (b + c) * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  char text[40];
  std::snprintf(text, sizeof(text), "%016llx%016llx", a, b);
  return text;
}

#endif
