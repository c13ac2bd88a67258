// Helpers shared by the text tests: a store with a fixed-width font, and
// reading lines back as text.
#ifndef OMBRITH_TESTS_TEXT_FIXTURE_H
#define OMBRITH_TESTS_TEXT_FIXTURE_H

#include <ostream>
#include <string>
#include <vector>

#include "text/ansi_interpreter.h"
#include "text/text_store.h"

// Every printable character `width` pixels wide, lines `height` high.
inline void set_fixed_metrics(vesk_textctrl_store &store, int width, int height)
{
  int widths[256] = {};
  for (int c = 32; c <= 126; ++c)
    widths[c] = width;
  store.set_char_metrics(widths, height);
}

inline std::string line_text(const vesk_textctrl_store &store, int index)
{
  std::string s;
  if (index < 0 || index > store.last_line)
    return "<none>";
  store.for_each_line_piece(index,
                            [&](const char *text, int length, const vesk_textctrl_chunk &) { s.append(text, (size_t)length); });
  return s;
}

inline std::vector<std::string> all_lines(const vesk_textctrl_store &store)
{
  std::vector<std::string> out;
  for (int i = 0; i <= store.last_line; ++i)
    out.push_back(line_text(store, i));
  return out;
}

inline int rgb_of(const vesk_color &c) { return (c.red << 16) | (c.green << 8) | c.blue; }

// Colour of the character at `offset` in a line, or -1.
inline int colour_at(const vesk_textctrl_store &store, int line, int offset)
{
  int index = 0, found = -1;
  store.for_each_line_piece(line, [&](const char *, int length, const vesk_textctrl_chunk &chunk) {
    if (found < 0 && offset >= index && offset < index + length)
      found = rgb_of(chunk.color());
    index += length;
  });
  return found;
}

// Each line's characters as '.' (no background of their own) or 'B' (the
// given background), with '?' for any other background.
inline std::vector<std::string> background_lines(const vesk_textctrl_store &store, int rgb)
{
  std::vector<std::string> out;
  for (int i = 0; i <= store.last_line; ++i) {
    std::string s;
    store.for_each_numbered_line_piece(
        i, [&](const char *, int length, const vesk_textctrl_chunk &, uint64_t number) {
          const int bg = store.chunk_background(number);
          s.append((size_t)length, bg < 0 ? '.' : bg == rgb ? 'B' : '?');
        });
    out.push_back(s);
  }
  return out;
}

// One entry of a display's render list, with its text joined.
struct render_entry {
  std::string text;
  int rgb, flags, code;
  bool operator==(const render_entry &o) const
  {
    return text == o.text && rgb == o.rgb && flags == o.flags && code == o.code;
  }
};

inline std::ostream &operator<<(std::ostream &os, const render_entry &e)
{
  return os << "{\"" << e.text << "\", " << std::hex << e.rgb << std::dec << ", " << e.flags << ", " << e.code << "}";
}

inline std::vector<render_entry> read_render_list(const vesk_ansi_interpreter &display)
{
  struct reader : vesk_render_list_visitor {
    std::vector<render_entry> entries;
    void begin_entry(const vesk_render_list &e) override
    {
      entries.push_back({"", (e.red << 16) | (e.green << 8) | e.blue, e.flags, e.color_code});
    }
    void text(const char *text, int length) override { entries.back().text.append(text, (size_t)length); }
    void end_entry() override {}
  } r;
  display.walk_render_list(r);
  return r.entries;
}


#endif
