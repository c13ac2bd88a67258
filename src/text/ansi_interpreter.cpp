#include "text/ansi_interpreter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "util/debug_log.h"
#include <string>
#include "text/ansi_palette.h"

int vesk_ansi_interpreter::trigger_disable = 0;

namespace {

const vesk_color reverse_background(64, 64, 64);
const vesk_color normal_background(0, 0, 0);

vesk_color rgb_to_color(int rgb) { return vesk_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// Bytes that go into a segment unchanged: tab and 28-126.
struct plain_byte_table {
  bool plain[256];
  constexpr plain_byte_table() : plain()
  {
    for (int c = 0; c < 256; ++c)
      plain[c] = c == '\t' || (c >= 28 && c <= 126);
  }
};
constexpr plain_byte_table plain_bytes;

// True when all eight bytes of x are printable ASCII (32-126): a byte below
// 32 or above 126 sets its high bit in one of the two terms.
inline bool all_printable8(uint64_t x)
{
  const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  return !(((x - 32 * ones) & ~x & highs) | (((x + ones) | x) & highs));
}

}  // namespace

vesk_ansi_interpreter::vesk_ansi_interpreter(vesk_textctrl_store *store)
    : text_store(store), scrollbar_enabled(1), changed(0), parser_state(STATE_TEXT), escape_state(0),
      escape_param(0), sgr_params(), sgr_param_count(0), escape_private(false), sgr_flags(0), applied_flags(-1), sgr_color(0), applied_color(-1), updates_suspended(0),
      framed(1), following(1), scroll_pos(0), hold_disabled(0), current_rgb(0), current_flags(0), current_code(0),
      screen_reset_lines(0)
{
  if (text_store)
    text_store->owner = this;
}

vesk_ansi_interpreter::~vesk_ansi_interpreter()
{
  if (text_store && text_store->owner == this)
    text_store->owner = nullptr;
}

// Consecutive chunks with the same colour and attribute form one entry,
// which takes the colour code of its first chunk.
void vesk_ansi_interpreter::walk_render_list(vesk_render_list_visitor &visitor) const
{
  if (!text_store)
    return;
  bool open = false;
  vesk_render_list entry{0, 0, 0, 0, 0};
  text_store->for_each_chunk([&](const char *text, int length, const vesk_textctrl_chunk &chunk) {
    if (!open || chunk.red != entry.red || chunk.green != entry.green || chunk.blue != entry.blue ||
        chunk.flags != entry.flags) {
      if (open)
        visitor.end_entry();
      entry = vesk_render_list{chunk.red, chunk.green, chunk.blue, chunk.flags, chunk.code};
      visitor.begin_entry(entry);
      open = true;
    }
    visitor.text(text, length);
  });
  if (open)
    visitor.end_entry();
}

long vesk_ansi_interpreter::render_list_length() const
{
  struct counter : vesk_render_list_visitor {
    long n = 0;
    void begin_entry(const vesk_render_list &) override { ++n; }
    void text(const char *, int) override {}
    void end_entry() override {}
  } count;
  walk_render_list(count);
  return count.n;
}

std::string vesk_ansi_interpreter::render_list_text() const
{
  std::string all;
  if (text_store)
    text_store->for_each_chunk(
        [&all](const char *text, int length, const vesk_textctrl_chunk &) { all.append(text, (size_t)length); });
  return all;
}

void vesk_ansi_interpreter::store_lines_dropped(int count)
{
  if (!following && text_store) {
    scroll_pos = text_store->bottom_line;
  } else {
    scroll_pos -= count;
    if (scroll_pos < 0)
      scroll_pos = 0;
  }
}

// ---------------------------------------------------------------------------
// Received text

void vesk_ansi_interpreter::flush_segment(const char *segment, int length, bool printable)
{
  // An empty segment (a read that ended inside an escape sequence) adds
  // nothing; passed on, it would count as the store's first text and keep
  // the leading newlines of the real first text, so that how the bytes were
  // split between reads changed what is shown.
  if (length <= 0)
    return;
  rerender_save_string(segment, length, printable);
  trigger_feed(segment, length);
}

void vesk_ansi_interpreter::display_socket_data(const char *data, int length)
{
  if (!data || length <= 0)
    return;
  changed = 1;
  // One lock for the whole block: every run appended below locks the store
  // again, which costs next to nothing while this thread holds it already.
  std::unique_lock<std::recursive_mutex> hold;
  if (text_store)
    hold = std::unique_lock<std::recursive_mutex>(text_store->store_mutex);
  char segment[segment_size + 1];
  int n = 0;
  // Whether the segment holds only printable ASCII (a newline ends it).
  bool printable = true;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
  for (int i = 0; i < length; ++i) {
    if (parser_state == STATE_TEXT && plain_bytes.plain[p[i]]) {
      // A run of ordinary characters goes into the segment at once.
      int end = i + (segment_size - n);
      if (end > length)
        end = length;
      int j = i + 1;
      // Eight printable characters at a time, then byte by byte; a tab or
      // a control character among them means the store must look closer.
      if (p[i] < 32)
        printable = false;
      while (j + 8 <= end) {
        uint64_t x;
        std::memcpy(&x, p + j, 8);
        if (!all_printable8(x))
          break;
        j += 8;
      }
      for (; j < end && plain_bytes.plain[p[j]]; ++j)
        if (p[j] < 32)
          printable = false;
      std::memcpy(segment + n, p + i, (size_t)(j - i));
      n += j - i;
      i = j - 1;
      if (n >= segment_size) {
        segment[n] = 0;
        flush_segment(segment, n, printable);
        n = 0;
        printable = true;
      }
      continue;
    }
    const unsigned char c = p[i];
    if (parser_state == STATE_TEXT) {
      if (c == 27) {
        if (n > 0) {
          segment[n] = 0;
          flush_segment(segment, n, printable);
          n = 0;
          printable = true;
        }
        parser_state = STATE_ESCAPE;
        escape_state = 0;
        escape_param = 0;
        sgr_param_count = 0;
        escape_private = false;
      } else if (c == '\t' || (c >= 28 && c <= 126)) {
        segment[n++] = (char)c;
        if (c < 32)
          printable = false;
      } else if (c >= 128) {
        segment[n++] = '.';
      } else if (c == '\n') {
        segment[n++] = '\n';
        segment[n] = 0;
        flush_segment(segment, n, printable);
        n = 0;
        printable = true;
        process_ansi_color();
      }
      // Every other control byte (carriage return and bell included) is dropped.
      if (n >= segment_size) {
        segment[n] = 0;
        flush_segment(segment, n, printable);
        n = 0;
        printable = true;
      }
    } else if (escape_state == 0) {
      if (c == '[') {
        escape_state = 1;
      } else {
        process_ansi_code(c);
        parser_state = STATE_TEXT;
      }
    } else if (c >= '0' && c <= '9') {
      // Each decimal digit becomes one hexadecimal digit of the value. A
      // parameter too long to hold stays out of range instead of wrapping
      // round to a valid code.
      if (escape_param < 0x08000000)
        escape_param = escape_param * 16 + (c - '0');
      else
        escape_param = 0x7fffffff;
    } else if (c == ';') {
      // Several parameters in one sequence ("1;33"): each is kept and all
      // are applied in order once the sequence turns out to set colours.
      if (sgr_param_count < max_sgr_params)
        sgr_params[sgr_param_count++] = escape_param;
      escape_param = 0;
    } else if (c >= 0x20 && c <= 0x3f) {
      // Private markers, ":" and intermediate bytes: the sequence is not a
      // colour change this client knows, but it is read to its final byte so
      // that none of it shows as text.
      escape_private = true;
    } else if (c == 'm' && !escape_private) {
      for (int k = 0; k < sgr_param_count; ++k)
        apply_sgr_value(sgr_params[k]);
      apply_sgr_value(escape_param);
      process_ansi_color();
      parser_state = STATE_TEXT;
    } else {
      VESK_LOG(2, "process_ansi_code(2) - ignoring unhandled code %d.\n", c);
      parser_state = STATE_TEXT;
    }
  }
  segment[n] = 0;
  flush_segment(segment, n, printable);
}

void vesk_ansi_interpreter::apply_sgr_value(int value)
{
  switch (value) {
  case 0x0:
    sgr_flags = SGR_NORMAL;
    sgr_color = 0;
    break;
  case 0x1:
    sgr_flags = SGR_BOLD;
    break;
  case 0x2:
    sgr_flags = SGR_DIM;
    break;
  case 0x5:
    sgr_flags = SGR_BLINK;
    break;
  case 0x7:
    sgr_flags = SGR_REVERSE;
    break;
  case 0x22:
    sgr_flags = SGR_NORMAL;
    break;
  case 0x31:
  case 0x32:
  case 0x33:
  case 0x34:
  case 0x35:
  case 0x36:
  case 0x37:
    sgr_color = value;
    break;
  default:
    VESK_LOG(2, "error in vesk_ansi_display::process_ansi_code() - bad value '%d'.\n", value);
    break;
  }
}

void vesk_ansi_interpreter::process_ansi_code(int code)
{
  if (code == 'c') {
    reset_colors();
    // Resets with no text between them push out the same screen: only what
    // the earlier ones did not write yet is added (a larger view needs more).
    int count = 2 * text_store->get_visible_line_count() + 1;
    int written = screen_reset_lines;
    for (int i = written; i < count; ++i)
      write("\n");
    screen_reset_lines = count > written ? count : written;
    return;
  }
  VESK_LOG(2, "process_ansi_code(1) - got unhandled code %d.\n", code);
}

void vesk_ansi_interpreter::process_ansi_color()
{
  // Nothing changed since the last colour given to the store (the common
  // case at the end of every line); what was applied was a valid colour.
  if (sgr_flags == applied_flags && sgr_color == applied_color)
    return;
  int group = ansi_group_for_code(sgr_color);
  if (group < 0) {
    VESK_LOG(2, "error in vesk_ansi_display::process_ansi_color() - bad color '%d'?\n", sgr_color);
    return;
  }
  int entry = sgr_flags == SGR_BOLD ? ANSI_ENTRY_BOLD : sgr_flags == SGR_DIM ? ANSI_ENTRY_DIM : ANSI_ENTRY_NORMAL;
  int rgb = ansi_palette[group * 3 + entry];
  if (sgr_flags == applied_flags && sgr_color == applied_color)
    return;
  current_rgb = rgb;
  current_flags = sgr_flags;
  current_code = sgr_color;
  // Text keeps the colour and attributes it arrived in; the view's
  // background follows only while updates are shown.
  text_store->set_text_attributes(current_flags, current_code);
  if (highlight_fg >= 0 || highlight_bg >= 0)
    apply_text_colours();
  else if (!updates_suspended)
    text_store->SetTextColor(rgb_to_color(rgb), sgr_flags == SGR_REVERSE ? reverse_background : normal_background);
  else
    text_store->text_color = rgb_to_color(rgb);
  applied_flags = sgr_flags;
  applied_color = sgr_color;
}

void vesk_ansi_interpreter::apply_text_colours()
{
  vesk_color fg = rgb_to_color(highlight_fg >= 0 ? highlight_fg : current_rgb);
  // A highlight's background is kept with the text it covers; the view's
  // own background follows the attributes as it does without a highlight.
  vesk_color bg = current_flags == SGR_REVERSE ? reverse_background : normal_background;
  text_store->set_text_background(highlight_bg);
  if (!updates_suspended)
    text_store->SetTextColor(fg, bg);
  else
    text_store->text_color = fg;
}

void vesk_ansi_interpreter::set_highlight(int fg, int bg)
{
  if (fg == highlight_fg && bg == highlight_bg)
    return;
  highlight_fg = fg;
  highlight_bg = bg;
  apply_text_colours();
}

void vesk_ansi_interpreter::set_color(int code1, int code2)
{
  for (int code : {code1, code2}) {
    switch (code) {
    case 0:
      sgr_flags = SGR_NORMAL;
      sgr_color = 0;
      break;
    case 1:
      sgr_flags = SGR_BOLD;
      break;
    case 2:
      sgr_flags = SGR_DIM;
      break;
    case 5:
      sgr_flags = SGR_BLINK;
      break;
    case 7:
      sgr_flags = SGR_REVERSE;
      break;
    case 34:
      sgr_flags = SGR_NORMAL;
      break;
    default:
      if (code >= 49 && code <= 55) {
        sgr_color = code;
      } else {
        VESK_LOG(2, "error in vesk_ansi_display::process_ansi_code() - bad value '%d'.\n", code);
        continue;
      }
    }
    process_ansi_color();
  }
}

void vesk_ansi_interpreter::reset_colors()
{
  sgr_flags = SGR_NORMAL;
  sgr_color = 51;
  process_ansi_color();
  sgr_color = 55;
  process_ansi_color();
}

void vesk_ansi_interpreter::write(const char *text)
{
  if (!text)
    return;
  int length = (int)std::strlen(text);
  rerender_save_string(text, length);
  trigger_feed(text, length);
}

// ---------------------------------------------------------------------------
// Trigger line

void vesk_ansi_interpreter::trigger_feed(const char *text, int length)
{
  if (trigger_disable)
    return;
  trigger_disable = 1;
  const char *p = text, *end = text + length;
  while (p < end) {
    const char *newline = static_cast<const char *>(std::memchr(p, '\n', (size_t)(end - p)));
    // The characters before the newline, as many as the line still takes.
    int n = (int)((newline ? newline : end) - p);
    int room = trigger_limit - trigger_line.length;
    if (n > room)
      n = room;
    if (n > 0) {
      std::memcpy(trigger_line.text + trigger_line.length, p, (size_t)n);
      trigger_line.length += n;
      trigger_line.text[trigger_line.length] = 0;
    }
    if (!newline)
      break;
    single_line_trigger(trigger_line);
    trigger_line.clear();
    p = newline + 1;
  }
  trigger_disable = 0;
}

void vesk_ansi_interpreter::single_line_trigger(Buffer &) {}

void vesk_ansi_interpreter::force_trigger_line()
{
  if (trigger_line.length <= 0)
    return;
  trigger_disable = 1;
  single_line_trigger(trigger_line);
  trigger_line.clear();
  trigger_disable = 0;
}

// ---------------------------------------------------------------------------
// Render list

void vesk_ansi_interpreter::rerender_save_string(const char *text)
{
  if (text)
    rerender_save_string(text, (int)std::strlen(text));
}

void vesk_ansi_interpreter::rerender_save_string(const char *text, int length, bool printable)
{
  if (!text || length <= 0)
    return;
  screen_reset_lines = 0;
  text_store->append_text(text, length, printable);
}

void vesk_ansi_interpreter::rerender()
{
  text_store->recalc_line_sizes();
  // Text arriving next takes the attributes now in effect.
  text_store->SetTextColor(rgb_to_color(current_rgb),
                           current_flags == SGR_REVERSE ? reverse_background : normal_background);
  scroll_to_bottom();
}

void vesk_ansi_interpreter::clear_scrollback()
{
  text_store->Clear();
  screen_reset_lines = 0;
  current_flags = 0;
  current_rgb = 0;
  current_code = 0;
  reset_colors();
}

void vesk_ansi_interpreter::suspend_updates()
{
  updates_suspended = 1;
  text_store->suspend_layout();
}

void vesk_ansi_interpreter::resume_updates()
{
  if (!updates_suspended) {
    VESK_LOG(2, "Error in vesk_ansi_display::resume_updates(), updates were not suspended?\n");
    return;
  }
  updates_suspended = 0;
  // What arrived meanwhile is laid out now, all at once.
  text_store->resume_layout();
  text_store->SetTextColor(rgb_to_color(current_rgb),
                           current_flags == SGR_REVERSE ? reverse_background : normal_background);
  scroll_to_bottom();
  refresh();
}

void vesk_ansi_interpreter::set_line_wrap_enable(int enable)
{
  text_store->wrap_enabled = enable;
  rerender();
}

// ---------------------------------------------------------------------------
// Export

const char *render_get_html_color(int color_code, int flags)
{
  static const char *const names[3][7] = {
      {"white", "red", "green", "yellow", "blue", "purple", "cyan"},
      {"bwhite", "bred", "bgreen", "byellow", "bblue", "bpurple", "bcyan"},
      {"dwhite", "dred", "dgreen", "dyellow", "dblue", "dpurple", "dcyan"},
  };
  int colour;
  if (color_code == 0 || color_code == 55)
    colour = 0;
  else if (color_code >= 49 && color_code <= 54)
    colour = color_code - 48;
  else {
    VESK_LOG(2, "error in render_get_html_color() - bad color '%d'?\n", color_code);
    return "bogus";
  }
  int prefix = flags == SGR_BOLD ? 1 : flags == SGR_DIM ? 2 : 0;
  return names[prefix][colour];
}

namespace {

// An entry's text is written as it is stored: printable ASCII (tabs were
// expanded and bytes 128-255 replaced when it was stored), newlines and
// carriage returns.
class text_export : public vesk_render_list_visitor {
public:
  explicit text_export(FILE *file) : file(file) {}
  void begin_entry(const vesk_render_list &) override {}
  void text(const char *text, int length) override
  {
    if (std::fwrite(text, 1, (size_t)length, file) != (size_t)length)
      ok = false;
  }
  void end_entry() override {}

  FILE *file;
  bool ok = true;
};

class html_export : public vesk_render_list_visitor {
public:
  explicit html_export(FILE *file) : file(file) {}
  void begin_entry(const vesk_render_list &entry) override
  {
    if (std::fprintf(file, "<span class=\"%s\">", render_get_html_color(entry.color_code, entry.flags)) < 0)
      ok = false;
  }
  void text(const char *text, int length) override
  {
    escaped.clear();
    for (int i = 0; i < length; ++i) {
      switch (text[i]) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += text[i];
      }
    }
    if (!escaped.empty() && std::fwrite(escaped.data(), 1, escaped.size(), file) != escaped.size())
      ok = false;
  }
  void end_entry() override
  {
    if (std::fputs("</span>", file) < 0)
      ok = false;
  }

  FILE *file;
  bool ok = true;
  std::string escaped;
};

}  // namespace

int vesk_ansi_interpreter::render_text_to_file(FILE *file)
{
  text_export out(file);
  walk_render_list(out);
  return out.ok && !std::ferror(file);
}

int vesk_ansi_interpreter::render_html_to_file(FILE *file)
{
  bool ok = true;
  auto put = [&](const char *s) {
    if (std::fputs(s, file) < 0)
      ok = false;
  };
  auto colour = [](int group, int entry) { return ansi_color_default[group * 3 + entry]; };

  time_t now = std::time(nullptr);
  const char *stamp = std::ctime(&now);
  put("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
  if (std::fprintf(file, "<html>\n<head>\n<title>Ombrith Logfile - %s</title>\n", stamp ? stamp : "\n") < 0)
    ok = false;
  put("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n");
  put("<style type=\"text/css\">\n");
  put("body     {background-color:#000000}\n");

  struct style_line {
    const char *format;
    int group;
  };
  static const style_line styles[7] = {
      {"white", ANSI_GROUP_WHITE}, {"red", ANSI_GROUP_RED},   {"yellow", ANSI_GROUP_YELLOW},
      {"green", ANSI_GROUP_GREEN}, {"cyan", ANSI_GROUP_CYAN}, {"blue", ANSI_GROUP_BLUE},
      {"purple", ANSI_GROUP_MAGENTA},
  };
  for (const style_line &s : styles) {
    // ".dwhite  {color:%06x}\n": the class name padded so the braces line up.
    static const char *const prefixes[3] = {"d", "", "b"};
    static const int entries[3] = {ANSI_ENTRY_DIM, ANSI_ENTRY_NORMAL, ANSI_ENTRY_BOLD};
    for (int k = 0; k < 3; ++k) {
      char name[16];
      std::snprintf(name, sizeof(name), ".%s%s", prefixes[k], s.format);
      if (std::fprintf(file, "%-9s{color:%06x}\n", name, colour(s.group, entries[k])) < 0)
        ok = false;
    }
  }
  put("</style>\n");
  put("</head>\n");
  put("<body><pre><tt>\n");

  html_export out(file);
  walk_render_list(out);
  if (!out.ok)
    ok = false;
  put("\n</tt></pre></body>\n</html>\n");
  return ok && !std::ferror(file);
}

int vesk_save_scrollback_log(vesk_ansi_interpreter &display, const char *path, int plain_text)
{
  Buffer message;
  FILE *file = std::fopen(path, "wb");
  if (!file) {
    message.append("\n\nError - unable to open file '");
    message.append(path);
    message.append("'.\nLogfile was not saved!\n\n");
    display.write(message.text);
    display.refresh();
    return 0;
  }
  int ok = plain_text ? display.render_text_to_file(file) : display.render_html_to_file(file);
  int saved_errno = errno;
  if (std::fflush(file) != 0) {
    ok = 0;
    saved_errno = errno;
  }
  if (std::fclose(file) != 0 && ok) {
    ok = 0;
    saved_errno = errno;
  }
  if (ok) {
    message.append(plain_text ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '");
    message.append(path);
    message.append("'.\n\n");
  } else {
    message.append("\n\nError - writing to file '");
    message.append(path);
    message.append("' failed (");
    message.append(std::strerror(saved_errno ? saved_errno : EIO));
    message.append(").\nThe logfile may be incomplete!\n\n");
  }
  display.write(message.text);
  display.refresh();
  return ok;
}

// ---------------------------------------------------------------------------
// Scrolling policy

void vesk_ansi_interpreter::scroll_to_bottom()
{
  int last = text_store->last_line;
  scroll_pos = text_store->top_anchored ? last + 1 - text_store->get_visible_line_count() : last;
  text_store->ShowPosition(scroll_pos);
  set_scrollbar();
}

void vesk_ansi_interpreter::enable_scrolling()
{
  if (following)
    return;
  following = 1;
  text_store->scroll_hold = 0;
  scroll_to_bottom();
  refresh();
  repaint_status_bar();
}

void vesk_ansi_interpreter::disable_scrolling()
{
  if (!following)
    return;
  if (!hold_disabled) {
    following = 0;
    text_store->scroll_hold = 1;
    scroll_to_bottom();
  }
  refresh();
  repaint_status_bar();
}

void vesk_ansi_interpreter::scroll_amount(int n)
{
  int last = text_store->last_line;
  int visible = text_store->get_visible_line_count();
  int lo, hi;
  if (text_store->top_anchored) {
    lo = 0;
    hi = last + 1 - visible;
  } else {
    lo = visible - 1;
    hi = last;
  }
  int p = scroll_pos + n;
  if (p < lo)
    p = lo;
  if (p > hi)
    p = hi;
  scroll_pos = p;
  if (p == hi && !following)
    enable_scrolling();
  text_store->ShowPosition(scroll_pos);
  set_scrollbar();
}

void vesk_ansi_interpreter::scroll_up(int n)
{
  int half = text_store->get_visible_line_count() * 50 / 100;
  if (n > half)
    n = half;
  scroll_amount(n <= 0 ? -1 : -n);
}

void vesk_ansi_interpreter::scroll_down(int n)
{
  int half = text_store->get_visible_line_count() * 50 / 100;
  if (n > half)
    n = half;
  scroll_amount(n <= 0 ? 1 : n);
}

void vesk_ansi_interpreter::scroll_up()
{
  int half = text_store->get_visible_line_count() * 50 / 100;
  scroll_amount(half < 1 ? -1 : -half);
}

void vesk_ansi_interpreter::scroll_down()
{
  int half = text_store->get_visible_line_count() * 50 / 100;
  scroll_amount(half < 1 ? 1 : half);
}

void vesk_ansi_interpreter::wheel_scroll(int rotation)
{
  if (rotation == 0)
    return;
  disable_scrolling();
  int n = text_store->get_visible_line_count() * 50 / 100;
  if (n > 3)
    n = 3;
  if (n < 1)
    n = 1;
  scroll_amount(rotation > 0 ? -n : n);
}

void vesk_ansi_interpreter::disable_and_set_scroll_position_i(int p)
{
  int last = text_store->last_line;
  int visible = text_store->get_visible_line_count();
  int end_mark = text_store->top_anchored ? last + visible : last;
  if (end_mark > visible) {
    scroll_pos = text_store->set_scrollbar_position(p);
    if (scroll_pos < end_mark) {
      if (following && !hold_disabled) {
        following = 0;
        text_store->scroll_hold = 1;
        refresh();
      }
    } else if (!following) {
      enable_scrolling();
    }
  } else {
    scroll_pos = p;
    if (!following)
      enable_scrolling();
  }
}

void vesk_ansi_interpreter::disable_and_set_scroll_position(int p)
{
  refresh();
  scroll_pos = text_store->set_scrollbar_position(p);
  set_scrollbar();
}

int vesk_ansi_interpreter::get_scroll_position()
{
  int position = 0;
  text_store->get_scrollbar_data(&position, nullptr, nullptr);
  return position;
}
