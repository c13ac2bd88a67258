#include "text/text_store.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/debug_log.h"
#include "util/strings.h"

const vesk_color selected_background_color(64, 64, 64);

// Sixteen bytes per row, 0x80 to 0xFF.
const char eascii_lookup_table[129] = "E 'f\"-tt^%S<O Z "
                                      " ''\"\"*--~ s>o zY"
                                      " !cLoY|S-Ca<!-R-"
                                      "ox23'uP..1o>   ?"
                                      "AAAAAAACEEEEIIII"
                                      "DNOOOOOxOUUUUYPS"
                                      "aaaaaaaceeeeiiii"
                                      "onooooo/ouuuuypy";

namespace {

// Bytes of one text block. A chunk never leaves its block, so its length
// always fits the 16-bit field.
const int text_block_size = 65472;

// Floor division for a positive divisor.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// True when no byte of the text is changed on the way into the store and
// none resets the column but newlines.
bool stored_unchanged(const unsigned char *p, int n)
{
  uint64_t high = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
  }
  for (; i < n; ++i)
    high |= p[i];
  if (high & 0x8080808080808080ull)
    return false;
  return !std::memchr(p, '\t', (size_t)n) && !std::memchr(p, '\r', (size_t)n);
}

// True when every byte is a printable ASCII character (32-126), the bytes
// whose widths uniform_width stands for; eight bytes at a time.
bool all_printable(const unsigned char *p, int n)
{
  const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    // A byte below 32, or one above 126, sets its high bit here.
    if (((x - 32 * ones) & ~x & highs) | (((x + ones) | x) & highs))
      return false;
  }
  for (; i < n; ++i)
    if (p[i] < 32 || p[i] > 126)
      return false;
  return true;
}

bool in_block(const char *p, const char *block)
{
  uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
  return a >= b && a < b + (uintptr_t)text_block_size;
}

}  // namespace

vesk_textctrl_store::vesk_textctrl_store()
    : line_height(0), last_line(0), column(0), at_start(1), wrap_enabled(1), last_width(-1),
      text_color(255, 255, 255), text_flags(0), text_code(0), view_width(20), view_height(20), top_anchored(0),
      bottom_line(0), scroll_hold(0), background_color(0, 0, 0), resting_background(0, 0, 0), selection_active(0),
      sel_start_line(0), sel_start_offset(0), sel_end_line(0), sel_end_offset(0), anchor_line(0), anchor_offset(0),
      cursor_line(0), cursor_offset(0), mouse_captured(0), url_latch(0), drag_scroll_speed(0), flash_list(nullptr),
      owner(nullptr), first_chunk(0), first_chunk_offset(0), block_pos(nullptr), block_end(nullptr),
      stored_bytes(0), dropped_total(0), max_lines(default_max_lines), layout_suspended(0), text_background(-1),
      back_background(-1),
      layout_origin_chunk(0), layout_origin_offset(0), layout_chunk(0), layout_offset(0), open_width(0),
      open_unwrappable(0), uniform_width(0)
{
  std::memset(char_width, 0, sizeof(char_width));
  lines.push_back(vesk_textctrl_line{0, 0, 0, 0});
}

vesk_textctrl_store::~vesk_textctrl_store()
{
  release_text();
  free_flash_list();
}

int vesk_textctrl_store::chunk_text_width(const char *text, int length) const
{
  int w = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  for (int i = 0; i < length; ++i)
    w += char_width[p[i]];
  return w;
}

void vesk_textctrl_store::SetTextColor(const vesk_color &foreground, const vesk_color &background)
{
  text_color = foreground;
  background_color = background;
  resting_background = background;
}

void vesk_textctrl_store::set_text_background(int rgb) { text_background = rgb < 0 ? -1 : (rgb & 0xffffff); }

void vesk_textctrl_store::set_text_attributes(int flags, int code)
{
  text_flags = flags;
  text_code = code;
}

// ---------------------------------------------------------------------------
// Appending

void vesk_textctrl_store::release_text()
{
  for (char *block : blocks)
    std::free(block);
  blocks.clear();
  first_chunk += chunks.size();
  chunks.clear();
  backgrounds.clear();
  back_background = -1;
  first_chunk_offset = 0;
  block_pos = block_end = nullptr;
  stored_bytes = 0;
}

// Room for `bytes` more bytes of text in the current colour and attributes,
// at the end of *chunk (the last chunk when it can be continued, else a new
// one). The caller adds what it wrote to the chunk's length.
char *vesk_textctrl_store::reserve_text(int bytes, vesk_textctrl_chunk **chunk)
{
  const uint8_t r = (uint8_t)text_color.red, g = (uint8_t)text_color.green, b = (uint8_t)text_color.blue;
  const uint8_t flags = (uint8_t)text_flags, code = (uint8_t)text_code;
  if (!block_pos || block_end - block_pos < bytes) {
    char *block = static_cast<char *>(std::malloc(text_block_size));
    if (!block) {
      library_code_notify("Error in vesk_textctrl, out of memory for text.", NOTIFY_ALLOC, 0);
      std::abort();
    }
    blocks.push_back(block);
    block_pos = block;
    block_end = block + text_block_size;
  } else if (!chunks.empty()) {
    vesk_textctrl_chunk &last = chunks.back();
    if (last.text + last.length == block_pos && last.red == r && last.green == g && last.blue == b &&
        last.flags == flags && last.code == code && back_background == text_background) {
      *chunk = &last;
      return block_pos;
    }
  }
  chunks.push_back(vesk_textctrl_chunk{block_pos, 0, r, g, b, flags, code});
  *chunk = &chunks.back();
  back_background = text_background;
  if (text_background >= 0)
    backgrounds.push_back(vesk_textctrl_background{
        first_chunk + chunks.size() - 1,
        vesk_color(text_background >> 16, (text_background >> 8) & 255, text_background & 255)});
  return block_pos;
}

void vesk_textctrl_store::AppendRawText(const char *text)
{
  if (text)
    append_text(text, (int)std::strlen(text));
}

void vesk_textctrl_store::append_text(const char *text, int length, bool known_printable)
{
  if (!text || length <= 0)
    return;
  // The newlines the first text after Clear begins with are kept with the
  // text but never shown.
  int skip = 0;
  if (at_start) {
    while (skip < length && text[skip] == '\n')
      ++skip;
    at_start = 0;
  }

  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  // The usual run of received text: printable characters, perhaps ended by
  // a newline. It is stored as it is, and its layout needs no width check.
  const bool printable =
      length > skip && (known_printable || (all_printable(p + skip, length - 1 - skip) &&
                                            (p[length - 1] == '\n' || (p[length - 1] >= 32 && p[length - 1] <= 126))));
  // An upper bound of what the text becomes: a tab turns into at most eight
  // spaces, every other byte into one.
  const int cap = max_run + skip;
  int bound = length;
  if (!printable && std::memchr(text, '\t', (size_t)length))
    for (int i = 0; i < length && bound < cap; ++i)
      bound += text[i] == '\t' ? 7 : 0;
  if (bound > cap)
    bound = cap;

  vesk_textctrl_chunk *chunk = nullptr;
  char *out = reserve_text(bound, &chunk);
  int n = 0;
  // Most text holds no tab, carriage return or byte 128-255: it is stored
  // as it is.
  if (printable && length <= cap) {
    std::memcpy(out, text, (size_t)length);
    n = length;
    column = p[length - 1] == '\n' ? 0 : column + (length - skip);
    if (skip > 0 && p[length - 1] != '\n')
      column = length - skip;
  } else if (length <= cap && stored_unchanged(p, length)) {
    std::memcpy(out, text, (size_t)length);
    n = length;
    const void *newline = memrchr(text, '\n', (size_t)length);
    column = newline ? length - 1 - (int)(static_cast<const char *>(newline) - text) : column + length;
  }
  for (int i = n ? length : 0; i < length; ++i) {
    unsigned char c = p[i];
    if (c >= 128) {
      if (n < cap)
        out[n++] = eascii_lookup_table[c - 128];
      ++column;
    } else if (c == '\t') {
      int next = (column / 8 + 1) * 8;
      while (column < next) {
        if (n < cap)
          out[n++] = ' ';
        ++column;
      }
    } else if (c == '\n' || c == '\r') {
      if (n < cap)
        out[n++] = (char)c;
      column = 0;
    } else {
      if (n < cap)
        out[n++] = (char)c;
      ++column;
    }
  }
  const int from = chunk->length;
  chunk->length = (uint16_t)(from + n);
  block_pos += n;
  stored_bytes += n;
  const uint64_t number = first_chunk + chunks.size() - 1;
  if (skip > 0 && last_line == 0 && lines[0].length == 0) {
    // The store was empty: its lines begin after the skipped newlines.
    lines[0].chunk = number;
    lines[0].offset = (uint16_t)(from + skip);
    layout_origin_chunk = layout_chunk = number;
    layout_origin_offset = layout_offset = from + skip;
  }

  if (!layout_suspended) {
    layout_text(chunks.size() - 1, from + skip, from + n, printable);
  } else if (stored_bytes > (long long)max_lines * bytes_per_line_bound) {
    // Text held back for too long is laid out anyway, so that it can be
    // dropped like any other.
    layout_pending();
  }
  drop_excess_lines();
}

// ---------------------------------------------------------------------------
// Layout

void vesk_textctrl_store::start_line(uint64_t chunk, int offset)
{
  lines.push_back(vesk_textctrl_line{chunk, (uint16_t)offset, 0, 0});
  ++last_line;
  if (!scroll_hold && !top_anchored)
    bottom_line = last_line;
  open_width = 0;
  open_unwrappable = 0;
  open_printable = true;
}

void vesk_textctrl_store::end_open_line(int ends_with_newline)
{
  lines.back().ends_with_newline = (uint8_t)ends_with_newline;
}

// Cuts the open line before its character `at`; the rest becomes the new
// open line.
void vesk_textctrl_store::cut_open_line(int at)
{
  vesk_textctrl_line &line = lines.back();
  size_t c = (size_t)(line.chunk - first_chunk);
  int offset = line.offset;
  int left = at;
  while (left > 0) {
    int n = chunks[c].length - offset;
    if (left <= n) {
      offset += left;
      left = 0;
    } else {
      left -= n;
      ++c;
      offset = 0;
    }
  }
  const int rest = line.length - at;
  line.length = (uint16_t)at;
  line.ends_with_newline = 0;
  // The rest of the line is what it was.
  const bool printable = open_printable;
  start_line(first_chunk + c, offset);
  open_printable = printable;
  lines.back().length = (uint16_t)rest;
}

// The open line reached the window width: it is cut after the most recent
// space or tab before the character that reached the width, or else just
// before that character, as often as needed.
void vesk_textctrl_store::wrap_open_line()
{
  const int W = view_width;
  for (;;) {
    if (uniform_width > 0) {
      const int r = wrap_open_line_uniform();
      if (r == 0)
        return;
      if (r > 0)
        continue;
    }
    const vesk_textctrl_line &line = lines.back();
    size_t c = (size_t)(line.chunk - first_chunk);
    int offset = line.offset;
    int left = line.length;
    int sum = 0, index = 0, hit = -1, space = -1;
    while (left > 0 && hit < 0 && c < chunks.size()) {
      const vesk_textctrl_chunk &chunk = chunks[c];
      int n = chunk.length - offset;
      if (n > left)
        n = left;
      const unsigned char *t = reinterpret_cast<const unsigned char *>(chunk.text) + offset;
      for (int k = 0; k < n; ++k, ++index) {
        sum += char_width[t[k]];
        if (sum >= W) {
          hit = index;
          break;
        }
        if (t[k] == ' ' || t[k] == '\t')
          space = index + 1;
      }
      left -= n;
      ++c;
      offset = 0;
    }
    if (hit < 0) {
      open_width = sum;
      return;
    }
    if (space < 0 && hit == 0) {
      // The first character alone fills the width: nothing to cut.
      open_unwrappable = 1;
      open_width = sum;
      return;
    }
    cut_open_line(space >= 0 ? space : hit);
  }
}

// wrap_open_line for a font whose printable characters all have the same
// width, without adding up widths character by character: the character
// that reaches the width is at a known index, and the cut goes after the
// last space before it. 1: the line was cut (look again); 0: nothing to
// cut; -1: the line holds other bytes before that index (the caller adds up
// the widths instead).
int vesk_textctrl_store::wrap_open_line_uniform()
{
  const int W = view_width;
  const int w = uniform_width;
  const vesk_textctrl_line &line = lines.back();
  // The index of the character whose right edge reaches W.
  const int hit = W <= w ? 0 : (W + w - 1) / w - 1;
  if (line.length <= hit) {
    // Too short to reach the width: check that the widths are all w.
    int seen = 0;
    bool printable = true;
    for_each_line_piece((int)lines.size() - 1, [&](const char *text, int n, const vesk_textctrl_chunk &) {
      if (!open_printable)
        printable = printable && all_printable(reinterpret_cast<const unsigned char *>(text), n);
      seen += n;
    });
    if (!printable)
      return -1;
    open_width = seen * w;
    return 0;
  }
  size_t c = (size_t)(line.chunk - first_chunk);
  int offset = line.offset;
  int index = 0, space = -1;
  // Up to and including the hit character.
  int left = hit + 1;
  while (left > 0 && c < chunks.size()) {
    const vesk_textctrl_chunk &chunk = chunks[c];
    int n = chunk.length - offset;
    if (n > left)
      n = left;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(chunk.text) + offset;
    if (!open_printable && !all_printable(t, n))
      return -1;
    // Spaces count only before the hit character.
    const int before = left == n ? n - 1 : n;
    if (before > 0) {
      const void *sp = memrchr(t, ' ', (size_t)before);
      if (sp)
        space = index + (int)(static_cast<const unsigned char *>(sp) - t) + 1;
    }
    index += n;
    left -= n;
    ++c;
    offset = 0;
  }
  if (space < 0 && hit == 0) {
    // The first character alone fills the width: nothing to cut.
    open_unwrappable = 1;
    open_width = w;
    return 0;
  }
  cut_open_line(space >= 0 ? space : hit);
  return 1;
}

// Cuts the bytes [from, to) of a chunk into lines.
void vesk_textctrl_store::layout_text(size_t chunk_index, int from, int to, bool printable)
{
  const vesk_textctrl_chunk &chunk = chunks[chunk_index];
  const uint64_t number = first_chunk + chunk_index;
  const unsigned char *t = reinterpret_cast<const unsigned char *>(chunk.text);
  const int W = view_width;
  vesk_textctrl_line *line = &lines.back();
  int length = line->length;
  int width = open_width;
  bool wrap = wrap_enabled && !open_unwrappable;
  if (!printable)
    open_printable = false;
  int i = from;
  while (i < to) {
    const unsigned char *newline = static_cast<const unsigned char *>(std::memchr(t + i, '\n', (size_t)(to - i)));
    const int end = newline ? (int)(newline - t) : to;
    while (i < end) {
      if (length >= max_line_length) {
        // An endless line (wrap off, or characters wider than the window)
        // is cut so that it can be kept and dropped like the others.
        line->length = (uint16_t)length;
        line->ends_with_newline = 0;
        start_line(number, i);
        open_printable = printable;
        line = &lines.back();
        length = 0;
        width = 0;
        wrap = wrap_enabled != 0;
      }
      int stop = end;
      if (stop - i > max_line_length - length)
        stop = i + (max_line_length - length);
      if (!wrap) {
        // The width only matters for wrapping.
        length += stop - i;
        i = stop;
        continue;
      }
      if (uniform_width > 0 && (printable || all_printable(t + i, stop - i))) {
        // Every character is uniform_width wide: the one that reaches the
        // width (if any) is found by arithmetic.
        const int w = uniform_width;
        const int to_reach = W - width <= 0 ? 1 : (W - width + w - 1) / w;
        if (stop - i < to_reach) {
          width += (stop - i) * w;
          length += stop - i;
          i = stop;
          continue;
        }
        i += to_reach;
        length += to_reach;
        width += to_reach * w;
        line->length = (uint16_t)length;
        open_width = width;
        wrap_open_line();
        line = &lines.back();
        length = line->length;
        width = open_width;
        wrap = !open_unwrappable;
        continue;
      }
      while (i < stop) {
        width += char_width[t[i++]];
        ++length;
        if (width >= W) {
          line->length = (uint16_t)length;
          open_width = width;
          wrap_open_line();
          line = &lines.back();
          length = line->length;
          width = open_width;
          wrap = !open_unwrappable;
          break;
        }
      }
    }
    if (newline) {
      line->length = (uint16_t)length;
      line->ends_with_newline = 1;
      start_line(number, end + 1);
      open_printable = printable;
      line = &lines.back();
      length = 0;
      width = 0;
      wrap = wrap_enabled != 0;
      i = end + 1;
    }
  }
  line->length = (uint16_t)length;
  open_width = width;
  layout_chunk = number;
  layout_offset = to;
}

void vesk_textctrl_store::layout_pending()
{
  size_t c = (size_t)(layout_chunk - first_chunk);
  int from = layout_offset;
  if (layout_chunk < first_chunk) {
    c = 0;
    from = first_chunk_offset;
  }
  for (; c < chunks.size(); ++c, from = 0)
    layout_text(c, from, chunks[c].length);
}

void vesk_textctrl_store::resume_layout()
{
  layout_suspended = 0;
  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  layout_pending();
  drop_excess_lines();
}

void vesk_textctrl_store::recalc_line_sizes()
{
  clear_mouse_selection();
  request_repaint();
  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  lines.clear();
  lines.push_back(vesk_textctrl_line{layout_origin_chunk, (uint16_t)layout_origin_offset, 0, 0});
  last_line = 0;
  bottom_line = 0;
  open_width = 0;
  open_unwrappable = 0;
  open_printable = true;
  layout_chunk = layout_origin_chunk;
  layout_offset = layout_origin_offset;
  layout_pending();
  drop_excess_lines();
}

// ---------------------------------------------------------------------------
// The scrollback limit

void vesk_textctrl_store::set_max_lines(int n)
{
  max_lines = n < 2 ? 2 : n;
  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  drop_excess_lines();
}

void vesk_textctrl_store::drop_excess_lines()
{
  const long long max_bytes = (long long)max_lines * bytes_per_line_bound;
  int dropped = 0;
  while (last_line > 0 && (last_line >= max_lines || stored_bytes > max_bytes)) {
    lines.pop_front();
    --last_line;
    ++dropped;
    // The text before the new first line goes with the dropped lines.
    const vesk_textctrl_line &first = lines.front();
    while (first_chunk < first.chunk && !chunks.empty()) {
      stored_bytes -= chunks.front().length - first_chunk_offset;
      chunks.pop_front();
      ++first_chunk;
      first_chunk_offset = 0;
    }
    stored_bytes -= first.offset - first_chunk_offset;
    first_chunk_offset = first.offset;
    layout_origin_chunk = first.chunk;
    layout_origin_offset = first.offset;
  }
  if (!dropped)
    return;
  while (!backgrounds.empty() && backgrounds.front().chunk < first_chunk)
    backgrounds.pop_front();
  if (!chunks.empty())
    while (blocks.size() > 1 && !in_block(chunks.front().text, blocks.front())) {
      std::free(blocks.front());
      blocks.pop_front();
    }
  dropped_total += dropped;

  // Positions move down with the line numbers, so the view and the
  // selection stay on the same text while it is kept.
  bottom_line -= dropped;
  if (!top_anchored) {
    int visible = line_height > 0 ? view_height / line_height : 1;
    int lowest = visible > 1 ? visible - 1 : 0;
    if (lowest > last_line)
      lowest = last_line;
    if (bottom_line < lowest)
      bottom_line = lowest;
  } else if (bottom_line < 0) {
    bottom_line = 0;
  }
  sel_start_line -= dropped;
  sel_end_line -= dropped;
  if (sel_end_line < 0) {
    selection_active = 0;
    sel_start_line = sel_start_offset = sel_end_line = sel_end_offset = 0;
  } else if (sel_start_line < 0) {
    sel_start_line = 0;
    sel_start_offset = 0;
  }
  anchor_line -= dropped;
  if (anchor_line < 0)
    anchor_line = anchor_offset = 0;
  cursor_line -= dropped;
  if (cursor_line < 0)
    cursor_line = cursor_offset = 0;
  if (owner)
    owner->store_lines_dropped(dropped);
}

// ---------------------------------------------------------------------------

void vesk_textctrl_store::Clear()
{
  clear_mouse_selection();
  request_repaint();
  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  release_text();
  lines.clear();
  lines.push_back(vesk_textctrl_line{first_chunk, 0, 0, 0});
  last_line = 0;
  column = 0;
  bottom_line = 0;
  at_start = 1;
  layout_origin_chunk = layout_chunk = first_chunk;
  layout_origin_offset = layout_offset = 0;
  open_width = 0;
  open_unwrappable = 0;
  open_printable = true;
}

void vesk_textctrl_store::set_char_metrics(const int widths[256], int height)
{
  if (height == line_height && std::memcmp(char_width, widths, sizeof(char_width)) == 0) {
    // The same font again: the lines stay as they are.
    request_repaint();
    return;
  }
  std::memcpy(char_width, widths, sizeof(char_width));
  uniform_width = char_width[32] > 0 ? char_width[32] : 0;
  for (int c = 33; c <= 126; ++c)
    if (char_width[c] != uniform_width)
      uniform_width = 0;
  line_height = height;
  recalc_line_sizes();
}

void vesk_textctrl_store::get_character_pixel_sizes(int *width, int *height) const
{
  if (width) {
    int widest = 0;
    for (int c = 32; c <= 126; ++c)
      if (char_width[c] > widest)
        widest = char_width[c];
    *width = widest;
  }
  if (height)
    *height = line_height;
}

// ---------------------------------------------------------------------------
// View arithmetic

int vesk_textctrl_store::get_visible_line_count() const
{
  if (line_height <= 0) {
    VESK_LOG(2, "Error in vesk_textctrl::get_visible_line_count(), font height %d.\n", line_height);
    return 20;
  }
  int n = view_height / line_height;
  return n < 1 ? 1 : n;
}

void vesk_textctrl_store::get_scrollbar_data(int *position, int *range, int *thumb) const
{
  int visible = get_visible_line_count();
  int pos, rng;
  if (top_anchored) {
    pos = bottom_line;
    rng = last_line + visible + 1;
  } else {
    pos = bottom_line - visible;
    rng = last_line;
  }
  if (position)
    *position = pos;
  if (range)
    *range = rng;
  if (thumb)
    *thumb = visible;
}

void vesk_textctrl_store::ShowPosition(int n)
{
  int limit = top_anchored ? last_line : last_line + get_visible_line_count();
  if (n < 0)
    n = 0;
  bottom_line = n < limit ? n : limit;
  request_repaint();
}

int vesk_textctrl_store::set_scrollbar_position(int p)
{
  int visible = get_visible_line_count();
  if (top_anchored) {
    int n = p < 0 ? 0 : p;
    bottom_line = n < last_line ? n : last_line;
    request_repaint();
    return p;
  }
  int n = p + visible;
  if (n < 0)
    n = 0;
  int limit = last_line + visible;
  bottom_line = n < limit ? n : limit;
  request_repaint();
  return p + visible;
}

void vesk_textctrl_store::translate_xy_to_line_and_offset(int x, int y, int *line_out, int *offset_out) const
{
  const int h = line_height;
  if (h < 1) {
    VESK_LOG(2, "Error in vesk_textctrl::translate_xy_to_line_and_offset(), font height %d.\n", h);
    *line_out = 0;
    *offset_out = 0;
    return;
  }
  int line;
  if (top_anchored)
    line = (bottom_line > 0 ? bottom_line : 0) + floor_div(y, h);
  else
    line = bottom_line + floor_div(y - (view_height - h), h);
  if (line > last_line)
    line = last_line;
  if (line < 0)
    line = 0;

  const int target = x > 0 ? x : 0;
  int sum = 0, index = 0, found = -1;
  for_each_line_piece(line, [&](const char *text, int length, const vesk_textctrl_chunk &) {
    if (found >= 0)
      return;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < length; ++i, ++index) {
      sum += char_width[t[i]];
      if (sum >= target) {
        found = index;
        return;
      }
    }
  });
  *line_out = line;
  *offset_out = found >= 0 ? found : index;
}

// ---------------------------------------------------------------------------
// Selection

void vesk_textctrl_store::clear_mouse_selection()
{
  selection_active = 0;
  sel_start_line = sel_start_offset = sel_end_line = sel_end_offset = 0;
  anchor_line = anchor_offset = cursor_line = cursor_offset = 0;
  request_repaint();
}

void vesk_textctrl_store::set_ordered_selection()
{
  bool anchor_first = anchor_line < cursor_line || (anchor_line == cursor_line && anchor_offset <= cursor_offset);
  if (anchor_first) {
    sel_start_line = anchor_line;
    sel_start_offset = anchor_offset;
    sel_end_line = cursor_line;
    sel_end_offset = cursor_offset;
  } else {
    sel_start_line = cursor_line;
    sel_start_offset = cursor_offset;
    sel_end_line = anchor_line;
    sel_end_offset = anchor_offset;
  }
}

namespace {

// Appends the characters of a line whose index lies in [from, to].
void append_line_range(const vesk_textctrl_store &store, std::string &out, int line, int from, int to)
{
  int index = 0;
  store.for_each_line_piece(line, [&](const char *text, int length, const vesk_textctrl_chunk &) {
    int a = from - index, b = to - index;
    if (a < 0)
      a = 0;
    if (b > length - 1)
      b = length - 1;
    if (a <= b)
      out.append(text + a, (size_t)(b - a + 1));
    index += length;
  });
}

}  // namespace

int vesk_textctrl_store::build_selection_text(std::string &out) const
{
  out.clear();
  auto exists = [this](int i) { return i >= 0 && i <= last_line; };
  if (!exists(sel_start_line)) {
    VESK_LOG(2, "Error in copy_selection_to_clipboard(), line %d NULL.\n", sel_start_line);
    return 0;
  }
  if (sel_start_line == sel_end_line) {
    append_line_range(*this, out, sel_start_line, sel_start_offset, sel_end_offset);
    return 1;
  }
  append_line_range(*this, out, sel_start_line, sel_start_offset, INT_MAX);
  if (line_ends_with_newline(sel_start_line))
    out += '\n';
  for (int i = sel_start_line + 1; i < sel_end_line; ++i) {
    if (!exists(i)) {
      VESK_LOG(2, "Error in copy_selection_to_clipboard(), line %d NULL.\n", i);
      return 0;
    }
    append_line_range(*this, out, i, 0, INT_MAX);
    if (line_ends_with_newline(i))
      out += '\n';
  }
  if (exists(sel_end_line))
    append_line_range(*this, out, sel_end_line, 0, sel_end_offset);
  return 1;
}

int vesk_textctrl_store::get_line_text(int index, Buffer &out) const
{
  out.clear();
  if (index < 0 || index > last_line)
    return 0;
  for_each_line_piece(index, [&](const char *text, int length, const vesk_textctrl_chunk &) {
    for (int i = 0; i < length; ++i)
      out.append_char(text[i]);
  });
  return 1;
}

int vesk_textctrl_store::line_length(int index) const
{
  if (index < 0 || index > last_line)
    return 0;
  return lines[(size_t)index].length;
}

int vesk_textctrl_store::line_ends_with_newline(int index) const
{
  if (index < 0 || index > last_line)
    return 0;
  return lines[(size_t)index].ends_with_newline;
}

// ---------------------------------------------------------------------------
// Colour flash

vesk_color vesk_textctrl_store::GetColorFromHexString(const char *text)
{
  if (!text || std::strlen(text) < 6) {
    VESK_LOG(2, "vesk_textctrl::GetColorFromHexString() - string too short.\n");
    return vesk_color(0, 0, 0);
  }
  int value = 0;
  for (int i = 0; i < 6; ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      VESK_LOG(2, "vesk_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
      return vesk_color(0, 0, 0);
    }
    value = value * 16 + d;
  }
  return vesk_color(value / 65536, (value / 256) % 256, value % 256);
}

namespace {

std::vector<std::string> split_words(const char *text)
{
  std::vector<std::string> words;
  const char *p = text ? text : "";
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
      ++p;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
      ++p;
    if (p > start)
      words.emplace_back(start, (size_t)(p - start));
  }
  return words;
}

void free_flash(vesk_textctrl_flash *flash)
{
  while (vesk_textctrl_flash_segment *seg = flash->segments) {
    flash->segments = seg->next;
    delete seg;
  }
  delete flash;
}

}  // namespace

int vesk_textctrl_store::add_colorflash(const char *text, int *total_out)
{
  std::vector<std::string> words = split_words(text);
  auto word = [&words](size_t i) { return i < words.size() ? words[i].c_str() : ""; };

  vesk_color c1 = GetColorFromHexString(word(0));
  vesk_color c2 = GetColorFromHexString(word(1));
  int duration;
  if (!is_int(word(2), &duration)) {
    VESK_LOG(2, "vesk_textctrl::parse_colorflash() - bad duration.\n");
    return 0;
  }
  // A flash lasts at most max_flash_steps steps in all: a segment that would
  // go past them is shortened and the rest of the payload ignored. A segment
  // takes its duration plus one step (one step when the duration is 0 or less).
  int total = 0;
  auto fit = [&total](int d) {
    int steps = d > 0 ? d : 0;
    if (steps >= max_flash_steps - total)
      steps = max_flash_steps - total - 1;
    total += steps + 1;
    return d > 0 ? steps : d;
  };
  auto *flash = new vesk_textctrl_flash;
  flash->current = c1;
  flash->segments = new vesk_textctrl_flash_segment{c2, fit(duration), 0, nullptr};
  flash->next = flash_list;
  flash_list = flash;

  vesk_textctrl_flash_segment *last = flash->segments;
  for (size_t i = 3; i < words.size() && total < max_flash_steps; i += 2) {
    vesk_color cn = GetColorFromHexString(word(i));
    int dn;
    if (!is_int(word(i + 1), &dn)) {
      VESK_LOG(2, "vesk_textctrl::parse_colorflash() - bad subsequent duration.\n");
      break;
    }
    last->next = new vesk_textctrl_flash_segment{cn, fit(dn), 0, nullptr};
    last = last->next;
  }

  // At most max_flashes live: the oldest (the last in the list) goes.
  int count = 0;
  for (vesk_textctrl_flash **link = &flash_list; *link; link = &(*link)->next) {
    if (++count > max_flashes) {
      vesk_textctrl_flash *oldest = *link;
      *link = oldest->next;
      free_flash(oldest);
      break;
    }
  }
  if (total_out)
    *total_out = total;
  return 1;
}

int vesk_textctrl_store::flash_count() const
{
  int n = 0;
  for (const vesk_textctrl_flash *f = flash_list; f; f = f->next)
    ++n;
  return n;
}

vesk_color vesk_textctrl_store::calc_colorflash_color()
{
  vesk_color result(0, 0, 0);
  bool evaluated = false;
  vesk_textctrl_flash **link = &flash_list;
  while (vesk_textctrl_flash *flash = *link) {
    vesk_textctrl_flash_segment *seg = flash->segments;
    if (!seg) {
      *link = flash->next;
      delete flash;
      break;
    }
    const int64_t d = seg->duration, k = seg->done;
    vesk_color colour = flash->current;
    if (d > 0) {
      colour.red = (int)(((d - k) * flash->current.red + k * seg->target.red) / d);
      colour.green = (int)(((d - k) * flash->current.green + k * seg->target.green) / d);
      colour.blue = (int)(((d - k) * flash->current.blue + k * seg->target.blue) / d);
    }
    if (!evaluated || colour.red > result.red)
      result.red = colour.red;
    if (!evaluated || colour.green > result.green)
      result.green = colour.green;
    if (!evaluated || colour.blue > result.blue)
      result.blue = colour.blue;
    evaluated = true;
    if (d - k > 0) {
      ++seg->done;
    } else {
      flash->current = seg->target;
      flash->segments = seg->next;
      delete seg;
    }
    link = &flash->next;
  }
  return evaluated ? result : resting_background;
}

void vesk_textctrl_store::free_flash_list()
{
  while (vesk_textctrl_flash *flash = flash_list) {
    flash_list = flash->next;
    free_flash(flash);
  }
}

int vesk_textctrl_store::line_of_position(uint64_t number, int offset, int *column) const
{
  if (column)
    *column = 0;
  if (last_line < 0 || lines.empty() || number < first_chunk)
    return -1;
  // The last line starting at or before the position.
  auto before = [](const vesk_textctrl_line &line, uint64_t n, int o) {
    return line.chunk < n || (line.chunk == n && line.offset <= o);
  };
  size_t low = 0, high = (size_t)last_line + 1;
  if (!before(lines[0], number, offset))
    return -1;
  while (high - low > 1) {
    size_t mid = (low + high) / 2;
    if (before(lines[mid], number, offset))
      low = mid;
    else
      high = mid;
  }
  const vesk_textctrl_line &line = lines[low];
  // Characters from the line's start to the position.
  long count = 0;
  uint64_t c = line.chunk;
  int from = line.offset;
  while (c < number) {
    size_t index = (size_t)(c - first_chunk);
    if (index >= chunks.size())
      return -1;
    count += chunks[index].length - from;
    from = 0;
    ++c;
  }
  count += offset - from;
  if (count > line.length)
    return -1;  // past the laid-out text
  if (column)
    *column = (int)count;
  return (int)low;
}

size_t vesk_textctrl_store::first_background_from(uint64_t number) const
{
  return (size_t)(std::lower_bound(backgrounds.begin(), backgrounds.end(), number,
                                   [](const vesk_textctrl_background &b, uint64_t n) { return b.chunk < n; }) -
                  backgrounds.begin());
}

int vesk_textctrl_store::chunk_background(uint64_t number) const
{
  if (number < first_chunk)
    return -1;
  const size_t i = first_background_from(number);
  if (i >= backgrounds.size() || backgrounds[i].chunk != number)
    return -1;
  const vesk_color &c = backgrounds[i].colour;
  return (c.red << 16) | (c.green << 8) | c.blue;
}

bool vesk_textctrl_store::line_start(int index, uint64_t *number, int *offset) const
{
  if (index < 0 || index > last_line || (size_t)index >= lines.size())
    return false;
  *number = lines[(size_t)index].chunk;
  *offset = lines[(size_t)index].offset;
  return true;
}
