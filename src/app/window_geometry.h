// The main window's own size: the smallest client area at which every panel
// of the current layout still gets room, and where a remembered window goes
// on the screens there are now. Plain arithmetic, free of windows.
#ifndef OMBRITH_APP_WINDOW_GEOMETRY_H
#define OMBRITH_APP_WINDOW_GEOMETRY_H

#include <vector>

#include "app/layout.h"

struct geometry_rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The smallest client width and height for the options and panel sizes of
// `in` (its width and height are ignored) at which the text display and the
// channel window get at least text_min_w x text_min_h, and every other panel
// lies inside the area with a positive size.
void layout_minimum_client_size(const layout_input &in, int text_min_w, int text_min_h, int *width, int *height);

// Where a window remembered at `saved` (its outer position and size) opens on
// the screens there are now (their usable areas): on the screen it overlapped
// most, or the nearest one when it overlaps none, shrunk to that screen's size
// when it is larger, and moved just far enough to lie wholly on it. Without
// screens, or with a size below 1, `saved` comes back unchanged.
geometry_rect clamp_window_rect(const geometry_rect &saved, const std::vector<geometry_rect> &screens);

#endif
