// The main window's own size: the smallest client area at which every panel
// of the current layout still gets room, and whether a remembered position
// can be used on the screens there are now. Plain arithmetic, free of windows.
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

// True when a window at (x, y) of size w x h can be reached on one of the
// screens: its top edge (where the title bar is) lies on a screen, and the
// part of the window on that screen is at least 100 x 50 pixels (or the
// whole window when it is smaller).
bool window_position_usable(int x, int y, int w, int h, const std::vector<geometry_rect> &screens);

#endif
