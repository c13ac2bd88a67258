// The store behind every scrolling text area: the coloured text exactly as it
// was appended (the chunks, each with the attributes the log export needs),
// the display lines cut from it at newlines and word-wrap points, and the
// window-free half of the view (view position, selection, hit testing, the
// colour-flash fade). The toolkit window vesk_textctrl builds on this and
// only adds drawing and events.
//
// The text is held once: chunks point into large text blocks, and a line is
// only a position in the chunks and a length. The oldest lines are dropped
// once the store holds more than max_lines lines (or more than
// max_lines * bytes_per_line_bound bytes of text); line numbers then move
// down by the number dropped, and the view, the selection and the owner are
// told so that they keep showing the same text.
#ifndef OMBRITH_TEXT_TEXT_STORE_H
#define OMBRITH_TEXT_TEXT_STORE_H

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "gfx/color.h"
#include "util/buffer.h"

// One piece of stored text in one colour: newlines included, tabs already
// expanded, bytes 128-255 already replaced. `flags` and `code` are the
// attribute and colour code in effect when it arrived (for the log export).
struct vesk_textctrl_chunk {
  const char *text;  // inside one of the store's text blocks; not NUL-terminated
  uint16_t length;
  uint8_t red, green, blue;
  uint8_t flags;
  uint8_t code;

  vesk_color color() const { return vesk_color(red, green, blue); }
};

// A background colour drawn behind the text of one chunk (a trigger's
// highlight). Chunks without one show the view's background; a change of
// background always starts a new chunk, so one colour covers the chunk.
struct vesk_textctrl_background {
  uint64_t chunk;  // the chunk's number
  vesk_color colour;
};

// One display line: where its first character is and how many it has (the
// newline that ended it is not counted).
struct vesk_textctrl_line {
  uint64_t chunk;     // number of the chunk holding the first character
  uint16_t offset;    // of that character in the chunk (may equal its length)
  uint16_t length;
  uint8_t ends_with_newline;  // 1: ended by a newline in the text
};

// ASCII stand-in for each byte 128-255.
extern const char eascii_lookup_table[129];

// Colour flash: an entry fades through its segments one step at a time.
struct vesk_textctrl_flash_segment {
  vesk_color target;
  int duration;  // steps
  int done;      // steps already done
  vesk_textctrl_flash_segment *next;
};

struct vesk_textctrl_flash {
  vesk_color current;
  vesk_textctrl_flash_segment *segments;
  vesk_textctrl_flash *next;
};

extern const vesk_color selected_background_color;

// Told when the oldest lines of a store were dropped (so that positions kept
// outside the store can move down with the line numbers).
class vesk_textctrl_store_owner {
public:
  virtual ~vesk_textctrl_store_owner() {}
  virtual void store_lines_dropped(int count) = 0;
};

class vesk_textctrl_store {
public:
  enum {
    max_run = 5999,              // bytes kept of one append
    max_line_length = 65535,     // characters; a longer line is cut like a wrap
    max_flashes = 16,            // live colour flashes; a new one replaces the oldest
    max_flash_steps = 3000,      // one minute at one step per 20 ms tick
    bytes_per_line_bound = 256,  // text kept: at most this many bytes per allowed line
  };
  static const int default_max_lines = 500000;

  vesk_textctrl_store();
  virtual ~vesk_textctrl_store();
  vesk_textctrl_store(const vesk_textctrl_store &) = delete;
  vesk_textctrl_store &operator=(const vesk_textctrl_store &) = delete;

  // Store operations.
  void AppendRawText(const char *text);
  // `printable`: the caller knows that every byte is printable ASCII
  // (32-126) except perhaps a newline at the end, so the text need not be
  // checked again.
  void append_text(const char *text, int length, bool printable = false);
  void SetTextColor(const vesk_color &foreground, const vesk_color &background);
  // The background drawn behind text appended from now on (0xRRGGBB), or
  // -1 for none (the view's own background, which SetTextColor sets).
  void set_text_background(int rgb);
  int get_text_background() const { return text_background; }
  // The attribute and colour code recorded with text appended from now on.
  void set_text_attributes(int flags, int code);
  void Clear();
  // The font-dependent numbers: pixel width of each byte value and the line
  // height. Lays everything out again when they changed.
  void set_char_metrics(const int widths[256], int height);
  void get_character_pixel_sizes(int *width, int *height) const;

  // While layout is suspended, appended text is kept but not cut into lines
  // (so the view does not change); resuming cuts it.
  void suspend_layout() { layout_suspended = 1; }
  void resume_layout();

  // Lays every kept chunk out again (font, width or wrap change).
  void recalc_line_sizes();
  // The most lines kept (at least 2); drops at once what is now too much.
  void set_max_lines(int lines);
  int get_max_lines() const { return max_lines; }

  // View arithmetic. view_width and view_height are the control's size.
  int get_visible_line_count() const;
  void get_scrollbar_data(int *position, int *range, int *thumb) const;
  void ShowPosition(int n);
  int set_scrollbar_position(int p);
  void translate_xy_to_line_and_offset(int x, int y, int *line, int *offset) const;

  // Selection.
  int has_mouse_selection() const { return selection_active; }
  void clear_mouse_selection();
  // The ordered selection from anchor and cursor.
  void set_ordered_selection();
  // The selected text (line ends only after lines ended by a newline).
  // 0 when a line it needs is missing.
  int build_selection_text(std::string &out) const;
  // A line's characters joined (at most 5999); 0 if the line does not exist.
  int get_line_text(int index, Buffer &out) const;
  // Characters in a line.
  int line_length(int index) const;
  // 1 when line `index` exists and was ended by a newline.
  int line_ends_with_newline(int index) const;

  // Calls f(text, length, chunk) for each piece of a line, in order.
  template <class F> void for_each_line_piece(int index, F f) const
  {
    for_each_numbered_line_piece(index, [&f](const char *text, int length, const vesk_textctrl_chunk &chunk,
                                             uint64_t) { f(text, length, chunk); });
  }
  // The same with the chunk's number: f(text, length, chunk, number).
  template <class F> void for_each_numbered_line_piece(int index, F f) const
  {
    if (index < 0 || index > last_line)
      return;
    const vesk_textctrl_line &line = lines[(size_t)index];
    size_t c = (size_t)(line.chunk - first_chunk);
    int offset = line.offset;
    int left = line.length;
    while (left > 0 && c < chunks.size()) {
      const vesk_textctrl_chunk &chunk = chunks[c];
      int n = chunk.length - offset;
      if (n > left)
        n = left;
      if (n > 0) {
        f(chunk.text + offset, n, chunk, first_chunk + c);
        left -= n;
      }
      ++c;
      offset = 0;
    }
  }
  // Calls f(text, length, chunk) for every kept chunk in order (the first
  // one without the part that belonged to dropped lines).
  template <class F> void for_each_chunk(F f) const
  {
    for (size_t c = 0; c < chunks.size(); ++c) {
      const vesk_textctrl_chunk &chunk = chunks[c];
      int skip = c == 0 ? first_chunk_offset : 0;
      if (chunk.length > skip)
        f(chunk.text + skip, chunk.length - skip, chunk);
    }
  }

  // Calls f(number, text, length) for every kept chunk in order, with the
  // chunk's number (stable while it is kept, through relayouts and drops)
  // and, for the first one, only the text of kept lines; `text` is then
  // the chunk's text from that point, so positions inside the chunk are
  // (text - chunk start).
  template <class F> void for_each_numbered_chunk(F f) const
  {
    for (size_t c = 0; c < chunks.size(); ++c) {
      const vesk_textctrl_chunk &chunk = chunks[c];
      int skip = c == 0 ? first_chunk_offset : 0;
      if (chunk.length > skip)
        f(first_chunk + c, skip, chunk.text + skip, chunk.length - skip);
    }
  }
  // The display line holding the character at byte `offset` of chunk
  // `number`, and its column in that line; -1 when it is no longer kept
  // (dropped) or not laid out yet.
  int line_of_position(uint64_t number, int offset, int *column) const;
  // Where display line `index` starts (chunk number and offset); false
  // when there is no such line.
  bool line_start(int index, uint64_t *number, int *offset) const;
  // The position just past the kept text (the next chunk's number, 0).
  uint64_t end_chunk_number() const { return first_chunk + chunks.size(); }
  // The background behind chunk `number` (0xRRGGBB), -1 when it has none
  // or is no longer kept.
  int chunk_background(uint64_t number) const;
  // The kept chunks with a background of their own.
  long background_count() const { return (long)backgrounds.size(); }

  // Colour flash.
  static vesk_color GetColorFromHexString(const char *text);
  // Adds the flash described by the payload to the head of flash_list and
  // gives its total number of steps; 0 (nothing added) for a bad duration.
  int add_colorflash(const char *text, int *total);
  // One step of every flash; the resulting background.
  vesk_color calc_colorflash_color();
  void free_flash_list();
  int flash_count() const;

  // Asks for the view to be drawn again; the window overrides it.
  virtual void request_repaint() {}

  // Figures for the memory benchmark.
  long chunk_count() const { return (long)chunks.size(); }
  long long stored_text_bytes() const { return stored_bytes; }
  long long lines_dropped_total() const { return dropped_total; }

  // Held while the store is changed or drawn, so the line structures are
  // never seen half-built. Recursive: whoever feeds the store a block of
  // received text holds it across the whole block (one lock instead of one
  // per coloured run), and the appends inside lock it again cheaply.
  std::recursive_mutex store_mutex;
  int char_width[256];
  int line_height;
  int last_line;
  int column;
  int at_start;
  int wrap_enabled;
  int last_width;
  vesk_color text_color;
  int text_flags;
  int text_code;

  // View.
  int view_width;
  int view_height;
  int top_anchored;
  int bottom_line;
  int scroll_hold;
  vesk_color background_color;
  vesk_color resting_background;

  int selection_active;
  int sel_start_line, sel_start_offset, sel_end_line, sel_end_offset;
  int anchor_line, anchor_offset;
  int cursor_line, cursor_offset;
  int mouse_captured;
  int url_latch;
  int drag_scroll_speed;
  vesk_textctrl_flash *flash_list;

  // Told about dropped lines (the display showing this store); may be null.
  vesk_textctrl_store_owner *owner;

protected:
  // Layout of the chunks from (layout_chunk, layout_offset) to the end.
  void layout_pending();
  // printable: the bytes are known to be printable characters and newlines.
  void layout_text(size_t chunk_index, int from, int to, bool printable = false);
  void start_line(uint64_t chunk, int offset);
  void end_open_line(int ends_with_newline);
  void wrap_open_line();
  void cut_open_line(int at);
  void drop_excess_lines();
  void release_text();
  char *reserve_text(int bytes, vesk_textctrl_chunk **chunk);
  int chunk_text_width(const char *text, int length) const;

  std::deque<vesk_textctrl_chunk> chunks;
  // The chunks with a background, by increasing chunk number; pruned with
  // the chunks they belong to. Empty unless triggers asked for backgrounds,
  // and then the only cost of plain text is a look-up per drawn line.
  std::deque<vesk_textctrl_background> backgrounds;
  // The first entry of `backgrounds` for chunk `number` or a later one.
  size_t first_background_from(uint64_t number) const;
  uint64_t first_chunk;      // number of chunks.front()
  int first_chunk_offset;    // bytes of chunks.front() that belonged to dropped lines
  std::deque<vesk_textctrl_line> lines;
  std::deque<char *> blocks; // text blocks, oldest first
  char *block_pos;           // free space of the newest block
  char *block_end;
  long long stored_bytes;    // kept text
  long long dropped_total;
  int max_lines;

  int layout_suspended;
  int text_background;  // for text appended from now on; -1: none
  int back_background;  // of chunks.back(); -1: none
  // Where a relayout starts: the first kept line, or, right after Clear, the
  // first text after the newlines it began with (kept for the render list,
  // not shown).
  uint64_t layout_origin_chunk;
  int layout_origin_offset;
  uint64_t layout_chunk;  // text up to here is cut into lines
  int layout_offset;
  int open_width;         // pixel width of the line being filled
  int open_unwrappable;   // its first character alone fills the width
  // Every byte of the line being filled was appended as known printable
  // text, so wrapping it need not check its bytes again.
  bool open_printable = true;
  // The width of every printable character (32-126) when they are all the
  // same, else 0; such text is laid out without adding up its widths.
  int uniform_width;
  int wrap_open_line_uniform();
};

#endif
