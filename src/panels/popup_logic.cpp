#include "panels/popup_logic.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/strings.h"

namespace {

// Reads one line from [*p, end): up to its newline or the end, cut to
// POPUP_LINE_MAX characters. True when a newline closed it (and *p is then
// past it).
bool read_line(const char *&p, const char *end, std::string &line)
{
  const char *start = p;
  while (p < end && *p != '\n')
    ++p;
  line.assign(start, (size_t)std::min<long>(p - start, POPUP_LINE_MAX));
  if (p < end) {
    ++p;
    return true;
  }
  return false;
}

// The standard integer conversion, held at the limits of int instead of
// overflowing.
int read_int(const char *text)
{
  if (!text)
    return 0;
  errno = 0;
  long n = std::strtol(text, nullptr, 10);
  if (n > INT_MAX)
    return INT_MAX;
  if (n < INT_MIN)
    return INT_MIN;
  return (int)n;
}

// More text columns or rows than any screen shows: a larger request from
// the server is held here, which keeps the window's size arithmetic far
// from overflowing and the window within what the desktop can map.
const int TEXT_SIZE_MAX = 1000;

} // namespace

window_create_request parse_window_create(const char *data, int length)
{
  window_create_request r;
  if (!data || length < 0)
    length = 0;
  // A NUL ends the payload.
  const char *p = data ? data : "";
  const char *end = p;
  while (end - p < length && *end)
    ++end;

  std::string size_line, flags_line;
  if (!read_line(p, end, r.name)) {
    r.error = window_create_request::NO_NAME;
    return r;
  }
  if (!read_line(p, end, r.title)) {
    r.error = window_create_request::NO_TITLE;
    return r;
  }
  if (!read_line(p, end, size_line)) {
    r.error = window_create_request::NO_SIZE;
    return r;
  }
  if (!read_line(p, end, r.refresh_command)) {
    r.error = window_create_request::NO_COMMAND;
    return r;
  }
  read_line(p, end, flags_line);
  r.error = window_create_request::OK;

  if (r.refresh_command.size() > POPUP_COMMAND_MAX)
    r.refresh_command.resize(POPUP_COMMAND_MAX);
  r.columns = read_int(size_line.c_str());
  // Without a second word the rows stay 0, which the text size raises to 1.
  r.rows = read_int(next_arg(size_line.c_str()));

  // The flags from the start of the line, then at each following word; a
  // line that starts with white space therefore sets none of them.
  for (const char *f = flags_line.c_str(); f && *f; f = next_arg(f)) {
    if (wordcmp(f, "noscroll"))
      r.noscroll = true;
    else if (wordcmp(f, "nowrap"))
      r.nowrap = true;
    else if (wordcmp(f, "menuonly"))
      r.menuonly = true;
  }
  return r;
}

const char *window_create_error_message(window_create_request::error_t error)
{
  switch (error) {
  case window_create_request::OK:
    break;
  case window_create_request::NO_NAME:
    return "Error in vesk_popup_manager::create_window(), no name.\n";
  case window_create_request::NO_TITLE:
    return "Error in vesk_popup_manager::create_window(), no title.\n";
  case window_create_request::NO_SIZE:
    return "Error in vesk_popup_manager::create_window(), no size.\n";
  case window_create_request::NO_COMMAND:
    return "Error in vesk_popup_manager::create_window(), no command.\n";
  }
  return nullptr;
}

void popup_text_client_size(int columns, int rows, int cw, int lh, int *width, int *height)
{
  columns = std::clamp(columns, 1, TEXT_SIZE_MAX);
  rows = std::clamp(rows, 1, TEXT_SIZE_MAX);
  *width = columns * cw + 4;
  *height = rows * lh + lh / 2 + 2;
}

void popup_default_client_size(int text_w, int text_h, int screen_w, int screen_h, int *width, int *height)
{
  // In wide arithmetic: the screen's size comes from the desktop.
  const int most_w = (int)std::max(1LL, (long long)screen_w * 2 / 3);
  const int most_h = (int)std::max(1LL, (long long)screen_h * 2 / 3);
  *width = std::clamp(text_w, 1, most_w);
  *height = std::clamp(text_h, 1, most_h);
}

button_place popup_display_place(int W, int H)
{
  button_place p;
  p.shown = true;
  p.x = 2;
  p.y = 0;
  p.w = std::max(W - 4, 1);
  p.h = std::max(H < 24 ? 22 : H - 2, 1);
  return p;
}

popup_row_layout popup_button_row(int x, int y, int width, int height, int count, int first)
{
  popup_row_layout r;
  count = std::max(count, 0);
  r.buttons.resize((size_t)count);
  const int s = std::max(height - 7, 1);
  const int step = s + 4;
  auto square = [&](button_place &p, int left) {
    p.x = left;
    p.y = y + 4;
    p.w = s;
    p.h = s;
  };
  if (count == 0 || 4 + (count - 1) * step + s <= width) {
    for (int i = 0; i < count; ++i) {
      square(r.buttons[(size_t)i], x + 4 + i * step);
      r.buttons[(size_t)i].shown = true;
    }
    r.per_page = count;
    return r;
  }
  // Too many: arrows at both ends, a page of buttons between them.
  const int a = std::max(s / 2, 1);
  r.back = {true, x + 4, y + 4, a, s};
  r.forward = {true, std::max(x + width - a, x + 4 + a + 4), y + 4, a, s};
  const int left = r.back.x + a + 4;
  const int room = r.forward.x - 4 - left;
  r.per_page = room >= s ? (room - s) / step + 1 : 0;
  r.first = std::clamp(first, 0, std::max(count - std::max(r.per_page, 1), 0));
  for (int i = 0; i < count; ++i) {
    button_place &p = r.buttons[(size_t)i];
    const int k = i - r.first;
    square(p, left + k * step);
    p.shown = k >= 0 && k < r.per_page;
  }
  r.back_enabled = r.first > 0;
  r.forward_enabled = r.first + r.per_page < count;
  return r;
}

popup_position check_popup_position(int x, int y, int outer_width, int display_width, int display_height)
{
  popup_position p;
  p.x = x;
  p.y = y;
  const int half = outer_width / 2;
  if (x < 1 - half || x >= display_width - half) {
    p.x = POPUP_DEFAULT_POSITION;
    p.x_reset = true;
  }
  if (y < 0 || y >= display_height - 20) {
    p.y = POPUP_DEFAULT_POSITION;
    p.y_reset = true;
  }
  return p;
}

popup_placement place_popup(bool placed, int x, int y, int w, int h, const popup_rect &main, const popup_rect &menu_bar,
                            const popup_rect &screen, int display_width, int display_height, int cascade)
{
  popup_placement p;
  if (placed) {
    const popup_position checked = check_popup_position(x, y, w, display_width, display_height);
    p.x_reset = checked.x_reset;
    p.y_reset = checked.y_reset;
    const popup_rect at{x, y, w, h};
    if (!checked.x_reset && !checked.y_reset && !at.intersects(menu_bar)) {
      p.x = x;
      p.y = y;
      return p;
    }
  }
  enum { GAP = 8, CASCADE_STEP = 24, CASCADE_STEPS = 8 };
  const int down = (std::max(cascade, 0) % CASCADE_STEPS) * CASCADE_STEP;
  // Beside the main window its top is level with the main window's, as far
  // as the screen lets the whole popup show.
  const int beside_y = std::max(std::min(main.y + down, screen.bottom() - h), screen.y);
  if (main.right() + GAP + w <= screen.right()) {
    p.where = popup_placement::RIGHT;
    p.x = main.right() + GAP;
    p.y = beside_y;
  } else if (main.x - GAP - w >= screen.x) {
    p.where = popup_placement::LEFT;
    p.x = main.x - GAP - w;
    p.y = beside_y;
  } else {
    // No room beside it: over the main window's text, at the screen's right
    // edge, below the menu bar.
    p.where = popup_placement::BELOW_MENU_BAR;
    p.x = std::max(screen.right() - w, screen.x);
    const int top = std::max(menu_bar.h > 0 ? menu_bar.bottom() : main.y, screen.y);
    p.y = top + GAP + down;
  }
  return p;
}
