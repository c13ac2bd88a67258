#include "app/window_geometry.h"

#include <algorithm>
#include <vector>

#include "panels/popup_logic.h"

namespace {

// The fixed sizes of the layout rules (app/layout.cpp).
enum { STATUS_BAR_HEIGHT = 21, STATUS_LINE_HEIGHT = 21, GROUP_WIDTH = 160 };

// The smallest text-column height B (everything above the status display)
// that leaves the text display text_min_h and, when the channel window is
// shown, the channel window as much.
int text_column_min(const layout_input &in, int text_min_h)
{
  if (!(in.logged_in && in.channel_window))
    return text_min_h;
  const int percent = std::max(1, std::min(in.channel_height, 99));
  int b = text_min_h;
  while (b * percent / 100 < text_min_h || b - b * percent / 100 < text_min_h)
    ++b;
  return b;
}

} // namespace

namespace {

// The popup buttons' share of the row at the minimum size: room for all of
// them while they are few; a longer row scrolls between its arrows, so it
// needs only room for the arrows and a few buttons (a server that defines
// many popups must not make the window wider than the screen).
int popup_row_min_width(int row_height, int count)
{
  enum { SHOWN_AT_LEAST = 3 };
  const std::vector<button_place> all = popup_button_row(0, 0, 1 << 20, row_height, count).buttons;
  if (all.empty())
    return 1;
  const int all_width = all.back().x + all.back().w;
  if (count <= SHOWN_AT_LEAST)
    return all_width;
  // The narrowest row that still shows SHOWN_AT_LEAST buttons at once.
  int low = 1, high = all_width;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (popup_button_row(0, 0, mid, row_height, count).per_page >= SHOWN_AT_LEAST)
      high = mid;
    else
      low = mid + 1;
  }
  return high;
}

} // namespace

void layout_minimum_client_size(const layout_input &in, int text_min_w, int text_min_h, int *width, int *height)
{
  const bool side_layout = in.layout == LAYOUT_LEFT_TOP || in.layout == LAYOUT_LEFT_BOTTOM;
  const bool docked_map = side_layout && in.automap_enabled && in.automap_docked;
  const bool rows = in.fkey_buttons || in.popup_buttons;

  // Left column, text column, right column.
  int left = 0;
  if (side_layout) {
    left = docked_map ? in.automap_w + 4 : (in.group_display ? GROUP_WIDTH + 4 : 0);
    if (in.logo_w > 0)
      left = std::max(left, in.logo_w + 4);
  }
  int right = (in.direction_buttons || in.hint_buttons) ? in.buttons_min_w + 4 : 0;
  int w = left + text_min_w + right;
  // The rows: the function keys, then every popup button, side by side.
  if (rows) {
    int row = in.fkey_buttons ? std::max(in.fkey_min_w, 1) : 0;
    if (in.popup_buttons)
      row += popup_row_min_width(in.button_row_height, in.popup_count);
    w = std::max(w, left + row);
  }

  // The text column from the bottom up.
  int status_display = 0;
  if (in.enemy_bar)
    status_display = in.health_bar ? 2 * STATUS_LINE_HEIGHT : STATUS_LINE_HEIGHT;
  else if (in.health_bar || in.experience_bar)
    status_display = STATUS_LINE_HEIGHT;
  int h = (rows ? in.button_row_height : 0) + (in.status_bar ? STATUS_BAR_HEIGHT : 0) + std::max(in.input_height, 1) +
          status_display + text_column_min(in, text_min_h);

  // The right column: direction buttons from the top, hint buttons below
  // them down to the bottom edge.
  if (in.direction_buttons)
    h = std::max(h, in.buttons_min_h + 2 + (in.hint_buttons ? 3 : 0));
  else if (in.hint_buttons)
    h = std::max(h, 3);
  // The rows pass under the right column: its buttons end above them.
  if (rows && (in.direction_buttons || in.hint_buttons)) {
    int column = in.direction_buttons ? 2 + in.buttons_min_h : 0;
    if (in.hint_buttons)
      column = std::max(column, (in.direction_buttons ? in.buttons_min_h + 4 : 2) + in.hint_extent);
    h = std::max(h, column + 2 + in.button_row_height);
  }

  // The left column: a docked automap and the group display below (Left
  // Top) or above (Left Bottom) it.
  if (side_layout) {
    int column = 0;
    if (docked_map)
      column = in.automap_h + 2;
    if (in.group_display) {
      int group = std::max(in.group_h, 1);
      if (docked_map)
        column = std::max(column, in.automap_h + 12 + group);
      else
        column = group + 2 + (in.layout == LAYOUT_LEFT_BOTTOM && rows ? in.button_row_height : 0);
    }
    h = std::max(h, column);
  }
  *width = std::max(w, 1);
  *height = std::max(h, 1);
}

namespace {

long long overlap_area(const geometry_rect &a, const geometry_rect &b)
{
  const long long w = (long long)std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const long long h = (long long)std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// How far the rectangle lies from the screen (0 when they touch or overlap),
// squared.
long long distance_squared(const geometry_rect &a, const geometry_rect &s)
{
  const long long dx = std::max(0LL, std::max((long long)s.x - (a.x + a.w), (long long)a.x - (s.x + s.w)));
  const long long dy = std::max(0LL, std::max((long long)s.y - (a.y + a.h), (long long)a.y - (s.y + s.h)));
  return dx * dx + dy * dy;
}

// `at` moved as little as possible so that `length` fits in [from, from + room).
int clamp_span(int at, int length, int from, int room)
{
  if (at + length > from + room)
    at = from + room - length;
  return std::max(at, from);
}

} // namespace

geometry_rect clamp_window_rect(const geometry_rect &saved, const std::vector<geometry_rect> &screens)
{
  if (saved.w < 1 || saved.h < 1)
    return saved;
  const geometry_rect *best = nullptr;
  long long best_area = 0, best_distance = 0;
  for (const geometry_rect &s : screens) {
    if (s.w < 1 || s.h < 1)
      continue;
    const long long area = overlap_area(saved, s), distance = distance_squared(saved, s);
    if (!best || area > best_area || (area == 0 && best_area == 0 && distance < best_distance)) {
      best = &s;
      best_area = area;
      best_distance = distance;
    }
  }
  if (!best)
    return saved;
  geometry_rect r;
  r.w = std::min(saved.w, best->w);
  r.h = std::min(saved.h, best->h);
  r.x = clamp_span(saved.x, r.w, best->x, best->w);
  r.y = clamp_span(saved.y, r.h, best->y, best->h);
  return r;
}
