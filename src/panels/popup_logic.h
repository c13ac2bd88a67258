// What the popup windows decide without a window: the "window_create"
// payload, the order of the popups (the row's buttons newest first, then
// the menu-only ones) and the lookup by name, the limit on how many a
// server may define, the window's size from its text size, the layout of
// the window and of the button row, and the correction of a remembered
// position that lies too near a screen edge. The popup manager, buttons and
// windows (panels/popup_windows.h) act on what these decide.
#ifndef OMBRITH_PANELS_POPUP_LOGIC_H
#define OMBRITH_PANELS_POPUP_LOGIC_H

#include <string>
#include <vector>

#include "panels/button_logic.h"
#include "panels/refusal_log.h"

// Longest line read from a payload, and the longest refresh command kept.
enum { POPUP_LINE_MAX = 5999, POPUP_COMMAND_MAX = 400 };
// Where a window never seen before goes, and where a position too near a
// screen edge is moved to.
enum { POPUP_DEFAULT_POSITION = 48 };
// How many popups a server may define; far above what a game uses, so that
// a runaway server cannot fill the desktop with windows.
enum { POPUP_LIMIT = 64 };
// Menu items the "&Popups" menu holds at most.
enum { POPUP_MENU_ITEMS = 16 };

// A "window_create" record.
struct window_create_request {
  enum error_t {
    OK,
    NO_NAME,     // the payload ended before the newline closing line 1
    NO_TITLE,    // ... line 2
    NO_SIZE,     // ... line 3
    NO_COMMAND,  // ... line 4
  } error = NO_NAME;
  std::string name;
  std::string title;
  int columns = 0;
  int rows = 0;
  std::string refresh_command;  // at most 400 characters
  bool noscroll = false;
  bool nowrap = false;
  bool menuonly = false;
};
// `length` bytes of `data` (a NUL ends the payload early).
window_create_request parse_window_create(const char *data, int length);
// The error's log line, or null for OK.
const char *window_create_error_message(window_create_request::error_t error);

// The window's client size for a text of columns x rows (each at least 1)
// with the widest glyph cw and the line height lh.
void popup_text_client_size(int columns, int rows, int cw, int lh, int *width, int *height);

// The client size a popup takes from its text size (`text_w` x `text_h`,
// see popup_text_client_size) on a screen of `screen_w` x `screen_h`: at
// most two thirds of the screen's width and of its height (at least 1),
// its text scrolling beyond that. A larger window would cover the main
// window, and each paint of it has the toolkit and the X server make
// temporaries of its size, which the X server's allocator keeps once they
// are freed. A size the player gave the window is held to the whole screen
// only.
void popup_default_client_size(int text_w, int text_h, int screen_w, int screen_h, int *width, int *height);

// Where the display goes in a window whose client area is W x H.
button_place popup_display_place(int W, int H);

// The popup-button row (x, y, width, height): the buttons newest first,
// squares of height - 7 (at least 1), 4 pixels apart from x + 4. When they
// do not all fit, the row scrolls: an arrow half a button wide at each end
// pages back and forth, and the buttons from `first` on (clamped so that
// the last page is full) fill the room between the arrows; the others are
// not shown.
struct popup_row_layout {
  std::vector<button_place> buttons;
  button_place back, forward;  // shown only while the row scrolls
  bool back_enabled = false, forward_enabled = false;
  int first = 0;     // the first button shown
  int per_page = 0;  // how many are shown at once
};
popup_row_layout popup_button_row(int x, int y, int width, int height, int count, int first = 0);

// A remembered position checked when the window opens: a coordinate too
// near a screen edge becomes 48, each on its own.
struct popup_position {
  int x = 0, y = 0;
  bool x_reset = false, y_reset = false;
};
popup_position check_popup_position(int x, int y, int outer_width, int display_width, int display_height);

// A rectangle on the screen.
struct popup_rect {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool intersects(const popup_rect &o) const
  {
    return w > 0 && h > 0 && o.w > 0 && o.h > 0 && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
};

// Where a popup opens. `main` is the main window's outer rectangle,
// `menu_bar` its menu bar's (empty when unknown), `screen` the usable area
// of the screen the main window is on, `w` x `h` the popup's outer size.
// A popup that was placed before (`placed`, at x, y) opens there again,
// unless a corner lies too near a display edge (check_popup_position) or it
// would cover the menu bar. Otherwise it opens beside the main window: to
// its right when there is room on the screen, else to its left, else at
// the screen's right edge below the menu bar; `cascade` (the number of
// popups already open) moves it down by 24 pixels each, up to 7 steps, so
// that popups opened one after the other do not hide each other.
struct popup_placement {
  enum where_t { REMEMBERED, RIGHT, LEFT, BELOW_MENU_BAR } where = REMEMBERED;
  int x = 0, y = 0;
  // The remembered position was refused by the edge check (logged by the caller).
  bool x_reset = false, y_reset = false;
};
// The edge check measures against the display's size (display_width x
// display_height, as measured at start-up).
popup_placement place_popup(bool placed, int x, int y, int w, int h, const popup_rect &main, const popup_rect &menu_bar,
                            const popup_rect &screen, int display_width, int display_height, int cascade);

// The popups in their order: `panel` (buttons in the row) from its head,
// then `menu_only` from its head; each new popup goes to the head of its
// list. T is the button type; the lists do not own it.
template <class T>
struct popup_lists {
  std::vector<T *> panel;
  std::vector<T *> menu_only;

  void add(T *popup, bool is_menu_only)
  {
    std::vector<T *> &list = is_menu_only ? menu_only : panel;
    list.insert(list.begin(), popup);
  }
  int count() const { return (int)(panel.size() + menu_only.size()); }
  // Popup n (1 = the first in the order); null outside 1 .. count().
  T *nth(int n) const
  {
    if (n < 1 || n > count())
      return nullptr;
    if (n <= (int)panel.size())
      return panel[(size_t)n - 1];
    return menu_only[(size_t)(n - 1) - panel.size()];
  }
  // The first popup in the order for which `match` holds.
  template <class F>
  T *find_if(F match) const
  {
    for (T *p : panel)
      if (match(p))
        return p;
    for (T *p : menu_only)
      if (match(p))
        return p;
    return nullptr;
  }
  void clear()
  {
    panel.clear();
    menu_only.clear();
  }
};


#endif
