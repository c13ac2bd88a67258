/*
 * Paints the automap into bitmaps. automap_draw_map clears a map bitmap and paints a grid at scale
 * s in five layers, each over the last: room tiles with blends and texture, corner diagonals and
 * wall joints, roads, room marks, then walls. In grid terms odd-odd cells are rooms, odd-even and
 * even-odd cells the passages between them, and even-even cells the corners, and a cell at x lies
 * near pixel s * x. automap_draw_view composites that cached bitmap with the scroll offset, the
 * player marker and ten exit arrows, and automap_draw_display draws the title strip and frame
 * around it. Every random-looking detail is reseeded from room seeds, so redrawing the same grid
 * gives the same pixels.
 */
#include "panels/automap_draw.h"

#include <algorithm>
#include <cmath>

#include <wx/gdicmn.h>

#include "gfx/font.h"

namespace {

const vesk_color white(255, 255, 255);
const vesk_color black(0, 0, 0);

// Main colour of a room, black for a room that is not shown.
vesk_color room_colour(const automap_grid &g, int x, int y)
{
  // Unshown rooms give black, so blends and corner patches fade into the unexplored dark.
  return g.shown(x, y) ? vesk_automap_terrain_main(g.cell[x][y][CELL_TERRAIN]) : black;
}

int room_flags(const automap_grid &g, int x, int y) { return g.value(x, y, CELL_FLAGS); }
int room_seed(const automap_grid &g, int x, int y) { return g.value(x, y, CELL_SEED); }

vesk_color mix4(const vesk_color &nw, const vesk_color &ne, const vesk_color &sw, const vesk_color &se, int i, int j)
{
  // Bilinear weights in quarter steps over a 3 x 3 patch.
  const int a = (2 - i) * (2 - j), b = i * (2 - j), c = (2 - i) * j, d = i * j;
  // The four weights always sum to 4: at i = j = 0 the pixel is exactly nw, at i = j = 1 each
  // weight is 1 and it is the plain mean, at i = j = 2 it is se.
  return vesk_color((nw.red * a + ne.red * b + sw.red * c + se.red * d) / 4,
                    (nw.green * a + ne.green * b + sw.green * c + se.green * d) / 4,
                    (nw.blue * a + ne.blue * b + sw.blue * c + se.blue * d) / 4);
}

} // namespace

// ---------------------------------------------------------------------------
// Layer 1: room tiles, the blends between neighbours, texture

void automap_draw_rooms(vesk_bitmap &map, const automap_grid &g, int s)
{
  // Each shown room fills a tile 2s pixels square; with s = 8, room x = 1 covers pixels 5 to 20
  // and room x = 3 starts at 21, so neighbouring tiles touch and a passage has no pixels of its
  // own.
  const int h = s / 2;
  for (int x = 1; x < AUTOMAP_CELLS; x += 2)
    for (int y = 1; y < AUTOMAP_CELLS; y += 2)
      if (g.shown(x, y))
        map.DrawFilledRectangle(s * x - h + 1, s * y - h + 1, s * x - h + 2 * s, s * y - h + 2 * s,
                                room_colour(g, x, y));

  // Blends across the north-south passages.
  for (int x = 1; x < AUTOMAP_CELLS; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      // A passage is blended when either room beside it is shown, so an explored room fades into
      // an unseen neighbour.
      if (!g.shown(x, y - 1) && !g.shown(x, y + 1))
        continue;
      // gy is forced odd; with s = 8 and y = 2 it is 17 and the band covers rows 20 to 22,
      // straddling the seam between the two tiles, while the columns l - s + 2 to l + s - 2 stay
      // inside the room's tile.
      const int l = s * x + h + 1, gy = (s * y) | 1;
      map.DrawYGradientRectangle(l - s + 2, gy + h - 1, l + s - 2, gy + h + 1, room_colour(g, x, y - 1),
                                 room_colour(g, x, y + 1));
    }
  }
  // Blends across the east-west passages.
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 1; y < AUTOMAP_CELLS; y += 2) {
      if (!g.shown(x - 1, y) && !g.shown(x + 1, y))
        continue;
      const int gx = (s * x) | 1;
      map.DrawXGradientRectangle(gx + h - 1, s * y + h - s + 3, gx + h + 1, s * y + h + s - 1,
                                 room_colour(g, x - 1, y), room_colour(g, x + 1, y));
    }
  }
  // Corner patches between four rooms.
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      if (!g.shown(x - 1, y - 1) && !g.shown(x + 1, y - 1) && !g.shown(x - 1, y + 1) && !g.shown(x + 1, y + 1))
        continue;
      const vesk_color nw = room_colour(g, x - 1, y - 1), ne = room_colour(g, x + 1, y - 1);
      const vesk_color sw = room_colour(g, x - 1, y + 1), se = room_colour(g, x + 1, y + 1);
      // Each corner patch is 3 x 3 pixels on the seam where four tiles meet; s = 8 and x = y = 2
      // place it at 20 to 22 on both axes.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          map.DrawPixel(s * x + h + i, s * y + h + j, mix4(nw, ne, sw, se, i, j));
    }
  }
  // Texture: the same dots every time, from the room's own seed.
  const int span = 2 * s - 3;
  // A scale of 1 or less leaves no space inside a tile for texture.
  if (span <= 0)
    return;
  // About one dot per 32 pixels of textured area per pass: s = 8 gives span 13 and 169 >> 5 = 5
  // light, then 5 dark dots.
  const int dots = (span * span) >> 5;
  automap_random rng;
  for (int x = 1; x < AUTOMAP_CELLS; x += 2) {
    for (int y = 1; y < AUTOMAP_CELLS; y += 2) {
      if (!g.shown(x, y))
        continue;
      vesk_color dark, main, light;
      vesk_automap_get_terrain_color(dark, main, light, g.cell[x][y][CELL_TERRAIN]);
      // Reseeding per room makes its dots independent of drawing order and of which other rooms
      // are shown.
      rng.seed((uint32_t)g.cell[x][y][CELL_SEED]);
      for (int pass = 0; pass < 2; ++pass) {
        const vesk_color &c = pass == 0 ? light : dark;
        for (int n = 0; n < dots; ++n) {
          const int r1 = rng.next(), r2 = rng.next();
          // (r % 32768) * span >> 15 scales the random value into 0 to span - 1, so dots start one
          // pixel inside the tile's edge.
          map.DrawPixel(((r1 % 32768) * span >> 15) + s * x - h + 2, ((r2 % 32768) * span >> 15) + s * y - h + 2,
                        c);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layer 2: diagonal passages through the corners, and wall joints

namespace {

// One diagonal passage of a corner, drawn in the coordinates of the
// north-west to south-east one; `mirrored` flips columns about the corner's
// centre column A for the north-east to south-west one.
struct diagonal_pen {
  vesk_bitmap &map;
  int A;
  bool mirrored;
  // Reflects x about column A, so one drawing routine serves both diagonals.
  int X(int x) const { return mirrored ? 2 * A - x : x; }
  void line(int x1, int y1, int x2, int y2, const vesk_color &c) { map.DrawLine(X(x1), y1, X(x2), y2, c); }
  void gradient(int x1, int y1, int x2, int y2, const vesk_color &c1, const vesk_color &c2)
  {
    map.DrawGradientLine(X(x1), y1, X(x2), y2, c1, c2);
  }
};

// Draws the passage; `upper_closed` is the side above the diagonal (north-east
// for NW-SE), `lower_closed` the side below it.
void draw_diagonal(diagonal_pen &pen, int s, int T, int B, bool upper_closed, bool lower_closed, int mark,
                   const vesk_color &c1, const vesk_color &c2)
{
  const int A = pen.A, h = s / 2;
  // A closed side gets a four-stroke white wall along the diagonal, from the top of the corner at
  // column A down to centre row B, and the wedge beside it is filled with gradient lines from c1
  // to c2, one per row; below s = 2 only the wall is drawn.
  if (upper_closed) {
    pen.line(A, T + 1, A + h, B, white);
    pen.line(A + 1, T + 1, A + h, B - 1, white);
    pen.line(A + 2, T + 1, A + h, B - 2, white);
    pen.line(A + 2, T, A + h + 1, B - 2, white);
    if (s >= 2)
      for (int r = T + 1; r <= B - 1; ++r)
        pen.gradient(A - 1, r, A + h - (r - T - 1), B + 1, c1, c2);
  }
  // The lower side mirrors this, from column A - h at row B down to the bottom of the corner, with
  // one gradient line per column.
  if (lower_closed) {
    pen.line(A - h, B, A, T + s, white);
    pen.line(A - h, B + 1, A - 1, T + s, white);
    pen.line(A - h, B + 2, A - 2, T + s, white);
    pen.line(A - h - 1, B + 2, A - 2, T + s + 1, white);
    if (s >= 2)
      for (int k = A - h; k <= A - 1; ++k)
        pen.gradient(k, B - 1, A + 1, T + s - (k - A + h), c1, c2);
  }
  // A red or green mark is a short crossing stroke about s / 4 long, drawn only when the passage
  // is walled on both sides.
  if (upper_closed && lower_closed && (mark == PASSAGE_RED || mark == PASSAGE_GREEN)) {
    const vesk_color &c = mark == PASSAGE_RED ? automap_mark_red : automap_mark_green;
    const int q = s / 4;
    pen.line(A - 1 + q, B - q + 1, A - q + 1, B - 1 + q, c);
    pen.line(A + q, B - q + 1, A - q + 1, B + q, c);
  }
}

} // namespace

void automap_draw_intersections(vesk_bitmap &map, const automap_grid &g, int s)
{
  const int h = s / 2;
  // Corners start at 0 so the grid's edge corners are drawn too; a corner with either diagonal
  // drawn gets no wall joints.
  for (int x = 0; x < AUTOMAP_CELLS; x += 2) {
    for (int y = 0; y < AUTOMAP_CELLS; y += 2) {
      const int d1 = g.corner_d1(x, y), d2 = g.corner_d2(x, y);
      const bool nw = g.shown(x - 1, y - 1), ne = g.shown(x + 1, y - 1);
      const bool sw = g.shown(x - 1, y + 1), se = g.shown(x + 1, y + 1);
      const bool above = g.passage(x, y - 1) != 0, below = g.passage(x, y + 1) != 0;
      const bool left = g.passage(x - 1, y) != 0, right = g.passage(x + 1, y) != 0;
      // With s = 8 and x = y = 2, T = 16 is the corner's top row and (A, B) = (21, 21) its centre
      // pixel.
      const int T = s * y, A = s * x + h + 1, B = s * y + h + 1;
      bool drawn = false;

      // d1 runs north-west to south-east, blending the nw room's colour into the se room's; it is
      // drawn when it is not a wall and at least one of its two rooms is shown.
      if (d1 != PASSAGE_WALL && (nw || se)) {
        diagonal_pen pen{map, A, false};
        // A side is closed when its room is unshown or when both passages bordering it report
        // nonzero.
        draw_diagonal(pen, s, T, B, !ne || (above && right), !sw || (below && left), d1, room_colour(g, x - 1, y - 1),
                      room_colour(g, x + 1, y + 1));
        drawn = true;
      }
      if (d2 != PASSAGE_WALL && (ne || sw)) {
        diagonal_pen pen{map, A, true};
        draw_diagonal(pen, s, T, B, !nw || (above && left), !se || (below && right), d2, room_colour(g, x + 1, y - 1),
                      room_colour(g, x - 1, y + 1));
        drawn = true;
      }
      if (drawn)
        continue;

      // Wall joints: the walls of the four passages meet in the corner.
      if (above) {
        // Each passage that reports nonzero gets a three-pixel-thick stroke from the corner centre
        // toward it.
        map.DrawLine(A - 1, T + 1, A - 1, B, white);
        map.DrawLine(A, T, A, B + 1, white);
        map.DrawLine(A + 1, T + 1, A + 1, B, white);
      }
      if (below) {
        map.DrawLine(A - 1, B, A - 1, T + s, white);
        map.DrawLine(A, B - 1, A, T + s + 1, white);
        map.DrawLine(A + 1, B, A + 1, T + s, white);
      }
      if (left) {
        map.DrawLine(s * x + 1, B - 1, A, B - 1, white);
        map.DrawLine(s * x, B, A + 1, B, white);
        map.DrawLine(s * x + 1, B + 1, A, B + 1, white);
      }
      if (right) {
        map.DrawLine(A, B - 1, s * x + s, B - 1, white);
        map.DrawLine(A - 1, B, s * x + s + 1, B, white);
        map.DrawLine(A, B + 1, s * x + s, B + 1, white);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layer 3: roads and trails

namespace {

// Only shown rooms flagged road or trail join roads; wide_road needs both ends flagged ROOM_ROAD,
// so a road meeting a trail is drawn narrow.
bool road_room(const automap_grid &g, int x, int y) { return g.shown(x, y) && (room_flags(g, x, y) & (ROOM_ROAD | ROOM_TRAIL)); }

bool wide_road(const automap_grid &g, int x1, int y1, int x2, int y2)
{
  return (room_flags(g, x1, y1) & ROOM_ROAD) && (room_flags(g, x2, y2) & ROOM_ROAD);
}

// Pixels of a straight road, along x (east-west) or, transposed, along y.
struct road_pen {
  vesk_bitmap &map;
  bool transposed;
  void dot(int along, int across, const vesk_color &c)
  {
    if (transposed)
      map.DrawPixel(across, along, c);
    else
      map.DrawPixel(along, across, c);
  }
};

// Maps the wander state 0 to 6 onto a sideways shift: 0 and 1 give 0, 2 to 4 give 1, 5 and 6 give
// 2.
int wander_offset(int w) { return w <= 1 ? 0 : (w <= 4 ? 1 : 2); }

// r is 0 to 15: 0 to 3 step through the down table, 12 to 15 through the up table, the rest keep
// w. Both tables map 0..6 back into 0..6, so w stays a valid index; from the start value 3, down
// gives 2 and up gives 4.
int wander_step(int w, int r)
{
  static const int down[7] = {0, 0, 0, 2, 3, 3, 5};
  static const int up[7] = {1, 3, 3, 4, 6, 6, 6};
  if (r <= 3)
    return down[w];
  if (r >= 12)
    return up[w];
  return w;
}

// A straight road along the row (or column) m from k0 to k1; mx is the
// passage's centre on the road's axis.
void draw_straight_road(road_pen pen, automap_random &rng, int s, int m, int k0, int k1, int mx, bool wide)
{
  // w starts at 3, an offset of 1, so an undisturbed road runs on row m.
  int w = 3;
  const int n = k1 - k0 + 1;
  if (wide)
    pen.dot(mx - s - 1, m, automap_road_dark);
  for (int i = 0; i < n; ++i) {
    const int k = k0 + i, o = wander_offset(w);
    // Wide roads are three pixels across, light-dark-light, shifted together by the wander.
    if (wide) {
      pen.dot(k, m + 1 - o, automap_road_dark);
      pen.dot(k, m - o, automap_road_light);
      pen.dot(k, m + 2 - o, automap_road_light);
    } else {
      // A narrow road keeps its first and last two pixels on row m and wanders only in between.
      const int row = (i < 2 || i >= n - 2) ? m : m + 1 - o;
      // The pixel is left out when bits 4 to 7 of the random value are all zero.
      if ((rng.next() & 0xF0) != 0)
        pen.dot(k, row, automap_road_dark);
    }
    // Narrow roads take two random values per pixel and wide ones one, so the same seed wanders
    // differently for the two widths.
    w = wander_step(w, rng.next() & 15);
  }
  // Wide roads get end caps: light pixels above and below k1 + 1, dark ones at k1 + 1 and k1 + 2,
  // and a dark pixel before the start at mx - s - 1.
  if (wide) {
    const int e = k1 + 1;
    pen.dot(e, m - 1, automap_road_light);
    pen.dot(e, m + 1, automap_road_light);
    pen.dot(e, m, automap_road_dark);
    pen.dot(e + 1, m, automap_road_dark);
  }
}

// A diagonal road through the corner centre (cx, cy): dir = 1 from the
// south-west room up to the north-east one, -1 from the south-east room up
// to the north-west one.
void draw_diagonal_road(vesk_bitmap &map, automap_random &rng, int s, int cx, int cy, int dir, bool wide)
{
  // Wide diagonals add two light lines, one pixel either side of the dark track.
  if (wide) {
    map.DrawLine(cx - dir * (s + 1), cy + s, cx + dir * s, cy - s - 1, automap_road_light);
    map.DrawLine(cx - dir * s, cy + s + 1, cx + dir * (s + 1), cy - s, automap_road_light);
  }
  // Starts at (cx - dir * s, cy + s) and climbs one row per step for 2s steps, each step thickened
  // sideways or upward by a coin flip; the last pixel closes the far end.
  int px = cx - dir * s, py = cy + s;
  for (int i = 0; i < 2 * s; ++i) {
    map.DrawPixel(px, py, automap_road_dark);
    if ((rng.next() & 1) == 0)
      map.DrawPixel(px + dir, py, automap_road_dark);
    else
      map.DrawPixel(px, py - 1, automap_road_dark);
    px += dir;
    --py;
  }
  map.DrawPixel(cx + dir * s, cy - s, automap_road_dark);
}

} // namespace

void automap_draw_roads(vesk_bitmap &map, const automap_grid &g, int s)
{
  const int h = s / 2;
  automap_random rng;
  // East-west.
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 1; y < AUTOMAP_CELLS; y += 2) {
      if (!road_room(g, x - 1, y) || !road_room(g, x + 1, y) || g.passage(x, y) == PASSAGE_WALL)
        continue;
      // Seeded from both rooms so the road is the same on every redraw; with s = 8, x = 2 and y =
      // 1 it runs along row 13 from pixel 13 to 28.
      rng.seed((uint32_t)(room_seed(g, x - 1, y) ^ room_seed(g, x + 1, y)));
      draw_straight_road(road_pen{map, false}, rng, s, s * y + h + 1, s * x + h - s + 1, ((s * x) | 1) + h + s - 1,
                         ((s * x) | 1) + h, wide_road(g, x - 1, y, x + 1, y));
    }
  }
  // North-south.
  for (int x = 1; x < AUTOMAP_CELLS; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      if (!road_room(g, x, y - 1) || !road_room(g, x, y + 1) || g.passage(x, y) == PASSAGE_WALL)
        continue;
      // Doubling the northern seed makes the order of the two rooms matter, unlike the east-west
      // XOR.
      rng.seed((uint32_t)(room_seed(g, x, y + 1) ^ (room_seed(g, x, y - 1) * 2)));
      draw_straight_road(road_pen{map, true}, rng, s, s * x + h + 1, s * y + h - s + 1, ((s * y) | 1) + h + s - 1,
                         ((s * y) | 1) + h, wide_road(g, x, y - 1, x, y + 1));
    }
  }
  // Diagonals: bits 0-5 of the corner gate the north-east to south-west road,
  // bits 16-21 the north-west to south-east one.
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      const int cx = ((s * x) | 1) + h, cy = ((s * y) | 1) + h;
      // Both diagonals of a corner are reseeded with this same value, taken from the south-west
      // and north-east rooms.
      const uint32_t seed = (uint32_t)(room_seed(g, x - 1, y + 1) ^ (room_seed(g, x + 1, y - 1) * 2));
      if (road_room(g, x - 1, y + 1) && road_room(g, x + 1, y - 1) && g.corner_d1(x, y) != PASSAGE_WALL) {
        rng.seed(seed);
        draw_diagonal_road(map, rng, s, cx, cy, 1, wide_road(g, x - 1, y + 1, x + 1, y - 1));
      }
      if (road_room(g, x - 1, y - 1) && road_room(g, x + 1, y + 1) && g.corner_d2(x, y) != PASSAGE_WALL) {
        rng.seed(seed);
        draw_diagonal_road(map, rng, s, cx, cy, -1, wide_road(g, x - 1, y - 1, x + 1, y + 1));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layer 4: room marks

void automap_draw_room_flags(vesk_bitmap &map, const automap_grid &g, int s)
{
  // r reaches from the room centre to just inside its edge; s = 8 gives r = 6 and chevron legs t =
  // 2.
  const int r = s - 2, t = s / 3;
  for (int x = 1; x < AUTOMAP_CELLS; x += 2) {
    for (int y = 1; y < AUTOMAP_CELLS; y += 2) {
      if (!g.shown(x, y))
        continue;
      const int flags = g.cell[x][y][CELL_FLAGS];
      const int cx = automap_room_centre(s, x), cy = automap_room_centre(s, y);
      if (flags & ROOM_STAR) {
        // An eight-pointed star: each line jumps 135 degrees round the circle.
        int px = cx, py = cy - r;
        // 135 degrees is three eighths of a turn, and as 3 and 8 share no factor the eight jumps
        // visit every 45-degree point once, ending on the start point (cx, cy - r) after three
        // full turns.
        for (int i = 1; i <= 8; ++i) {
          const double a = 135.0 * i * 3.1415926536 / 180.0;
          const int nx = cx - (int)(r * std::sin(a)), ny = cy - (int)(r * std::cos(a));
          map.DrawLine(px, py, nx, ny, black);
          px = nx;
          py = ny;
        }
        // A star replaces the up and down chevrons.
        continue;
      }
      // Up and down marks are chevrons two pixels thick at the top and bottom of the room.
      if (flags & ROOM_UP) {
        for (int d = 0; d <= 1; ++d) {
          map.DrawLine(cx, cy - r + d, cx - t, cy - r + t + d, black);
          map.DrawLine(cx, cy - r + d, cx + t, cy - r + t + d, black);
        }
      }
      if (flags & ROOM_DOWN) {
        for (int d = 0; d <= 1; ++d) {
          map.DrawLine(cx, cy + r - d, cx - t, cy + r - t - d, black);
          map.DrawLine(cx, cy + r - d, cx + t, cy + r - t - d, black);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layer 5: walls and passage marks

void automap_draw_walls(vesk_bitmap &map, const automap_grid &g, int s)
{
  const int h = s / 2;
  for (int x = 0; x < AUTOMAP_CELLS; ++x) {
    for (int y = 0; y < AUTOMAP_CELLS; ++y) {
      // Only passage cells count: odd x with even y lies between rooms north and south and gets a
      // horizontal line, even x with odd y a vertical one.
      const bool north_south = (x & 1) && !(y & 1), east_west = !(x & 1) && (y & 1);
      if (!north_south && !east_west)
        continue;
      const int v = g.cell[x][y][CELL_PASSAGE];
      // Passages of any other value draw nothing in this layer.
      if (v != PASSAGE_WALL && v != PASSAGE_RED && v != PASSAGE_GREEN)
        continue;
      if (north_south) {
        const int X = s * x, Y = ((s * y) | 1) + h;
        // A wall is three lines thick, its middle line one pixel longer at each end; a red or
        // green mark is a single line.
        if (v == PASSAGE_WALL) {
          map.DrawLine(X + 1, Y - 1, X + s, Y - 1, white);
          map.DrawLine(X, Y, X + s + 1, Y, white);
          map.DrawLine(X + 1, Y + 1, X + s, Y + 1, white);
        } else {
          map.DrawLine(X + 1, Y, X + s, Y, v == PASSAGE_RED ? automap_mark_red : automap_mark_green);
        }
      } else {
        const int X = ((s * x) | 1) + h, Y = s * y;
        if (v == PASSAGE_WALL) {
          map.DrawLine(X - 1, Y + 1, X - 1, Y + s, white);
          map.DrawLine(X, Y, X, Y + s + 1, white);
          map.DrawLine(X + 1, Y + 1, X + 1, Y + s, white);
        } else {
          map.DrawLine(X, Y + 1, X, Y + s, v == PASSAGE_RED ? automap_mark_red : automap_mark_green);
        }
      }
    }
  }
}

void automap_draw_map(vesk_bitmap &map, const automap_grid &grid, int s)
{
  // Cleared first because unshown rooms are never painted; the layer order matters, as walls drawn
  // last stay on top of roads and marks.
  map.Clear(black);
  automap_draw_rooms(map, grid, s);
  automap_draw_intersections(map, grid, s);
  automap_draw_roads(map, grid, s);
  automap_draw_room_flags(map, grid, s);
  automap_draw_walls(map, grid, s);
}

// ---------------------------------------------------------------------------
// The renderer's view

void automap_draw_arrow(vesk_bitmap &b, int x, int y, int angle, int size, const vesk_color &outline,
                        const vesk_color &fill)
{
  // u points along the angle and v across it, each about size / 4 long; the tip at -4v puts angle
  // 0 pointing up and 90 pointing right. With size 20 and angle 0, q = 5 and the tip is 20 pixels
  // above (x, y).
  const int q = size / 4;
  const double t = angle * 3.1415926536 / 180.0;
  auto rnd = [](double v) { return (int)std::floor(v + 0.5); };
  const int ux = rnd(q * std::cos(t)), uy = rnd(q * std::sin(t));
  const int vx = rnd(-q * std::sin(t)), vy = rnd(q * std::cos(t));
  const wxPoint points[7] = {
      wxPoint(-4 * vx, -4 * vy),          wxPoint(4 * ux, 4 * uy),
      wxPoint(2 * ux, 2 * uy),            wxPoint(2 * ux + 3 * vx, 2 * uy + 3 * vy),
      wxPoint(-2 * ux + 3 * vx, -2 * uy + 3 * vy), wxPoint(-2 * ux, -2 * uy),
      wxPoint(-4 * ux, -4 * uy),
  };
  // A black halo: the outline shifted to each of the eight neighbours.
  for (int ox = -1; ox <= 1; ++ox) {
    for (int oy = -1; oy <= 1; ++oy) {
      if (!ox && !oy)
        continue;
      for (int i = 0; i < 7; ++i) {
        const wxPoint &a = points[i], &c = points[(i + 1) % 7];
        b.DrawLine(x + a.x + ox, y + a.y + oy, x + c.x + ox, y + c.y + oy, black);
      }
    }
  }
  // The polygon is drawn last, over its halo.
  b.DrawPolygon(7, points, x, y, outline, fill);
}

automap_arrow_place automap_arrow_geometry(int i, int D)
{
  // R2 is 71% of R, putting the diagonal arrows on about the same circle as the straight ones.
  // With D = 93: M = 46, R = 38, R2 = 26, straight size 7, diagonal size 9.
  const int M = D / 2, R = D * 41 / 100, R2 = R * 71 / 100;
  const int straight = D * 20 / 250, diagonal = D / 10;
  // Indices 0 to 3 sit at the compass points, 6 to 9 on the diagonals, and 4 and 5 in the
  // lower-right and upper-right corners; any index above 8 gets index 9's place.
  switch (i) {
  case 0: return {M, M - R, 0, straight};
  case 1: return {M, M + R, 180, straight};
  case 2: return {M + R, M, 90, straight};
  case 3: return {M - R, M, 270, straight};
  case 4: return {D * 92 / 100, D * 92 / 100, 180, straight};
  case 5: return {D * 92 / 100, D * 8 / 100, 0, straight};
  case 6: return {M - R2, M - R2, -45, diagonal};
  case 7: return {M + R2, M - R2, 45, diagonal};
  case 8: return {M - R2, M + R2, -135, diagonal};
  default: return {M + R2, M + R2, 135, diagonal};
  }
}

automap_arrow_colours automap_arrow_colour(bool lit, bool available)
{
  // lit is the hovered arrow and available an exit in the mask: a hovered exit gets the brightest
  // green, a hovered non-exit a dark red, an idle exit dark green, anything else greys.
  if (lit && available)
    return {white, vesk_color(64, 160, 64), white};
  if (lit)
    return {vesk_color(128, 128, 128), vesk_color(64, 32, 32), white};
  if (available)
    return {white, vesk_color(32, 64, 32), white};
  return {vesk_color(96, 96, 96), vesk_color(32, 32, 32), vesk_color(96, 96, 96)};
}

vesk_color automap_marker_colour(const automap_grid &grid)
{
  // Each channel of the marker contrasts with room (11, 11)'s main colour: above 175 gives 0, else
  // 255, so (200, 100, 50) gives (0, 255, 255); an unshown room gives white.
  if (!grid.shown(11, 11))
    return white;
  const vesk_color m = vesk_automap_terrain_main(grid.cell[11][11][CELL_TERRAIN]);
  auto contrast = [](int c) { return c > 175 ? 0 : 255; };
  return vesk_color(contrast(m.red), contrast(m.green), contrast(m.blue));
}

namespace {

void draw_diamond(vesk_bitmap &b, int M, int d, const vesk_color &c)
{
  b.DrawLine(M, M - d, M + d, M, c);
  b.DrawLine(M + d, M, M, M + d, c);
  b.DrawLine(M, M + d, M - d, M, c);
  b.DrawLine(M - d, M, M, M - d, c);
}

void draw_square(vesk_bitmap &b, int lo, int hi)
{
  b.DrawLine(lo, lo, hi, lo, white);
  b.DrawLine(lo, lo, lo, hi, white);
  // The bottom and right sides run one pixel past hi.
  b.DrawLine(lo, hi, hi + 1, hi, white);
  b.DrawLine(hi, lo, hi, hi + 1, white);
}

} // namespace

void automap_draw_view(vesk_bitmap &view, const vesk_automap_model &m, const vesk_bitmap &map, bool logged_in,
                       const vesk_font *font)
{
  const int D = m.view_size, M = D / 2, s = m.map_size;
  view.Clear(black);
  if (!logged_in)
    return;
  // While zoom_step is nonzero the map is replaced by three nested white squares of half-side s *
  // zoom_step.
  if (m.zoom_step != 0) {
    const int lo = M - s * m.zoom_step, hi = M + s * m.zoom_step;
    for (int inset = 0; inset <= 2; ++inset)
      draw_square(view, lo + inset, hi - inset);
    return;
  }
  // Centres the cached map on the view, shifted by the scroll offset.
  view.DrawBitmapIgnoreAlpha(map, M - m.map_extent / 2 - m.scroll_x - 1, M - m.map_extent / 2 - m.scroll_y - 1);
  const vesk_color marker = automap_marker_colour(m.grid);
  // The player marker is two nested diamond outlines at the view's centre.
  draw_diamond(view, M, s / 2, marker);
  draw_diamond(view, M, s / 2 - 1, marker);

  if (!m.mouse_inside)
    return;
  int one_w = 0, one_h = 0, two_w = 0, two_h = 0;
  // Labels are centred with the measured size of "W" or "NW", not of their own text.
  if (font) {
    view.GetTextSize(*font, "W", &one_w, &one_h);
    view.GetTextSize(*font, "NW", &two_w, &two_h);
  }
  for (int i = 0; i < 10; ++i) {
    const automap_arrow &a = automap_arrows[i];
    const automap_arrow_place p = automap_arrow_geometry(i, D);
    const automap_arrow_colours c =
        automap_arrow_colour(m.hover_sector == a.lit_sector, (m.exits_mask & a.exit_bit) != 0);
    automap_draw_arrow(view, p.x, p.y, p.angle, p.size, c.outline, c.fill);
    if (font) {
      // label[1] tells one-letter labels from two-letter ones.
      const bool two = a.label[1] != 0;
      view.RenderTextTransparent(*font, a.label, p.x - (two ? two_w : one_w) / 2, p.y - (two ? two_h : one_h) / 2,
                                 c.label);
    }
  }
}

// ---------------------------------------------------------------------------
// The display around the renderer

void automap_draw_display(vesk_bitmap &b, int W, int H, const automap_title &title, const vesk_font *font,
                          const vesk_color &frame)
{
  // Only the title strip, rows 1 to 20, is cleared to black.
  b.DrawFilledRectangle(1, 1, W - 2, 20, black);
  if (font) {
    int w = 0, h = 0;
    b.GetTextSize(*font, "Combat!", &w, &h);
    // Both centred titles take their column from the width of "Combat!", never less than 5, and "
    // Map  " has as many characters; the area name is left-aligned at column 4 instead.
    const int row = (20 - h) / 2 + 1, column = std::max(5, W / 2 - w / 2);
    if (!title.logged_in)
      b.RenderTextTransparent(*font, "  Map  ", column, row, white);
    else if (title.combat)
      b.RenderTextTransparent(*font, "Combat!", column, row, vesk_color(255, 128, 128));
    else
      b.RenderTextTransparent(*font, title.area_name ? title.area_name : "", 4, row, white);
  }
  b.DrawLine(0, 0, W - 1, 0, frame);
  b.DrawLine(0, 0, 0, H - 1, frame);
  b.DrawLine(0, H - 1, W - 1, H - 1, frame);
  b.DrawLine(W - 1, 0, W - 1, H - 1, frame);
  // Row 21 is the divider between the title strip and the renderer.
  b.DrawLine(0, 21, W - 1, 21, frame);
  // Blacking the four corner pixels rounds off the frame.
  b.DrawPixel(0, 0, black);
  b.DrawPixel(W - 1, 0, black);
  b.DrawPixel(0, H - 1, black);
  b.DrawPixel(W - 1, H - 1, black);
}
