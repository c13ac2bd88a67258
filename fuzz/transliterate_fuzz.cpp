// Toolkit text (typed or pasted, so any bytes a clipboard may hold) through
// the conversion into the client's 8-bit text, in its three forms: into a
// string, into a Buffer (also when the Buffer is its own source), and from
// a toolkit string. Whatever comes in, what goes out is printable ASCII
// plus tab, line feed and carriage return; the Buffer form keeps exactly
// the first 5999 characters of the string form; decoding always moves on.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/transliterate fuzz-corpus/
//      build-fuzz/fuzz_transliterate_fuzz -max_total_time=600 fuzz-corpus/transliterate
#include <cstdint>
#include <cstring>
#include <string>

#include <wx/string.h>

#include "fuzz_support.h"
#include "input/transliterate.h"

namespace {

bool client_text(const std::string &s)
{
  for (unsigned char c : s)
    if (!((c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\r'))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const char *text = bytes.c_str(); // up to the first NUL, as a C string reads

  // Every step consumes one to four bytes and yields one value.
  size_t glyphs = 0;
  const char *p = text;
  for (;;) {
    int value = -1;
    const char *next = utf8_extract_glyph(p, &value);
    if (!next) {
      fuzz_check(value == 0 && *p == 0);
      break;
    }
    fuzz_check(next > p && next - p <= 4 && value >= 0 && value < (1 << 21));
    p = next;
    ++glyphs;
  }
  fuzz_check(p == text + std::strlen(text));

  std::string converted;
  utf8_transliterate(text, converted);
  fuzz_check(client_text(converted));
  fuzz_check(converted.size() >= glyphs);

  Buffer buffer;
  wx_utf8_buffer_print(text, buffer);
  fuzz_check(fuzz_buffer_consistent(buffer));
  fuzz_check(std::string(buffer.text) == converted.substr(0, Buffer::capacity - 1));

  // The Buffer as its own source: the text it held, then its conversion.
  Buffer self(text);
  const std::string before = self.text;
  wx_utf8_buffer_print(self.text, self);
  fuzz_check(fuzz_buffer_consistent(self));
  std::string expected_self;
  utf8_transliterate(before.c_str(), expected_self);
  fuzz_check(std::string(self.text) == (before + expected_self).substr(0, Buffer::capacity - 1));

  // From the toolkit's string of the same bytes (empty when they are not
  // UTF-8, as the toolkit makes it).
  const wxString source = wxString::FromUTF8(text);
  const wxString shown = wx_unicode_destroy(source);
  fuzz_check(shown.IsAscii());
  fuzz_check(client_text(std::string(shown.ToAscii())));
  Buffer from_toolkit;
  wx_utf8_buffer_print(source, from_toolkit);
  fuzz_check(fuzz_buffer_consistent(from_toolkit));
  fuzz_check(std::string(from_toolkit.text) == std::string(shown.ToAscii()).substr(0, Buffer::capacity - 1));
  return 0;
}
