// Drawing of the automap into software bitmaps: the map bitmap with its five
// layers (room tiles, diagonal passages, roads, room marks, walls), the view
// the renderer shows (the map at its scroll offset or the zoom squares, the
// player marker, the exit arrows) and the display's title strip and frame.
// Needs the toolkit's bitmaps but no window.
#ifndef OMBRITH_PANELS_AUTOMAP_DRAW_H
#define OMBRITH_PANELS_AUTOMAP_DRAW_H

#include <cstdint>

#include "gfx/bitmap.h"
#include "panels/automap_model.h"

class vesk_font;

// The deterministic generator behind texture dots, trail gaps, road wander
// and diagonal staircases: the same seed always gives the same room.
class automap_random {
public:
  explicit automap_random(uint32_t seed = 1) : state_(seed) {}
  void seed(uint32_t seed) { state_ = seed; }
  // 0-32767.
  int next()
  {
    state_ = state_ * 1103515245u + 12345u;
    return (int)((state_ >> 16) & 0x7FFF);
  }

private:
  uint32_t state_;
};

// Road colours.
inline constexpr vesk_color automap_road_dark(92, 51, 23);
inline constexpr vesk_color automap_road_light(131, 90, 34);
// Passage marks.
inline constexpr vesk_color automap_mark_red(192, 0, 0);
inline constexpr vesk_color automap_mark_green(0, 128, 0);

// The whole map for cell size s: black, then the five layers in order.
void automap_draw_map(vesk_bitmap &map, const automap_grid &grid, int s);
void automap_draw_rooms(vesk_bitmap &map, const automap_grid &grid, int s);
void automap_draw_intersections(vesk_bitmap &map, const automap_grid &grid, int s);
void automap_draw_roads(vesk_bitmap &map, const automap_grid &grid, int s);
void automap_draw_room_flags(vesk_bitmap &map, const automap_grid &grid, int s);
void automap_draw_walls(vesk_bitmap &map, const automap_grid &grid, int s);

// The pixel where room (x, y) has its centre.
inline int automap_room_centre(int s, int x) { return s * x + s / 2 + 1; }

// An arrow centred at (x, y), pointing up at angle 0 and turned clockwise by
// `angle` degrees, `size` pixels long, with a black halo.
void automap_draw_arrow(vesk_bitmap &b, int x, int y, int angle, int size, const vesk_color &outline,
                        const vesk_color &fill);

// Where the renderer draws arrow i of automap_arrows for a view of side D.
struct automap_arrow_place {
  int x, y, angle, size;
};
automap_arrow_place automap_arrow_geometry(int i, int D);

// The three colours of an arrow: outline, fill, label.
struct automap_arrow_colours {
  vesk_color outline, fill, label;
};
automap_arrow_colours automap_arrow_colour(bool lit, bool available);

// The player marker's colour over the centre room.
vesk_color automap_marker_colour(const automap_grid &grid);

// What the renderer shows: black when not logged in; the zoom squares while
// a zoom runs; else the map at its offset with the player marker, and the
// arrows while the pointer is over the map (labels in `font`, if any).
void automap_draw_view(vesk_bitmap &view, const vesk_automap_model &model, const vesk_bitmap &map, bool logged_in,
                       const vesk_font *font);

// The display's title strip and frame for a display of w x h.
struct automap_title {
  bool logged_in = false;
  bool combat = false;
  const char *area_name = "";
};
void automap_draw_display(vesk_bitmap &b, int w, int h, const automap_title &title, const vesk_font *font,
                          const vesk_color &frame);

#endif
