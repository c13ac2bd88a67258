// The automap's drawing, checked by pixels on small maps of size 11: room
// tiles and blends, walls and passage marks, roads and trails, room marks,
// diagonal passages, the player marker, the exit arrows, the zoom squares,
// and the display's title strip and frame.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "automap_payload.h"
#include "gfx/font.h"
#include "panels/automap_draw.h"
#include "pixels.h"

namespace {

const int S = 11;  // cell size of every map here
const vesk_color white(255, 255, 255), black(0, 0, 0);

struct drawn_map {
  automap_grid grid;
  std::unique_ptr<vesk_bitmap> map;

  void draw()
  {
    map.reset(new vesk_bitmap(23 * S + 1, 23 * S + 1));
    automap_draw_map(*map, grid, S);
  }
  vesk_color at(int x, int y) const { return rgb(*map, x, y); }
};

// Pixels of `colour` in the rectangle x0..x1, y0..y1.
int count(const vesk_bitmap &b, int x0, int y0, int x1, int y1, const vesk_color &colour)
{
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      n += rgb(b, x, y) == colour;
  return n;
}

// One of the three colours of a terrain: its tile or a texture dot.
bool in_terrain(const vesk_color &c, int terrain)
{
  vesk_color dark, main, light;
  vesk_automap_get_terrain_color(dark, main, light, terrain);
  return c == main || c == dark || c == light;
}

// Text pixels: glyphs blend into the background, so the text colour is
// told by its hue: light grey to white, or the combat red.
bool whitish(const vesk_color &c) { return c.red == c.green && c.green == c.blue && c.red >= 160; }
bool reddish(const vesk_color &c) { return c.red >= 160 && c.green == c.blue && c.red - c.green >= 64; }

int count_if(const vesk_bitmap &b, int x0, int y0, int x1, int y1, bool (*test)(const vesk_color &))
{
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      n += test(rgb(b, x, y));
  return n;
}

bool is_grey_between(const vesk_color &c, int low, int high)
{
  return c.red == c.green && c.green == c.blue && c.red > low && c.red < high;
}

} // namespace

TEST(AutomapDraw, RoomTileInItsTerrainColourWithStableTexture)
{
  REQUIRE_DISPLAY();
  drawn_map m;
  automap_put_room(m.grid, 11, 11, 4, 0, 23);
  m.draw();
  vesk_color dark, main, light;
  vesk_automap_get_terrain_color(dark, main, light, 4);
  // The tile's inside (its edges take the blends): main colour with the
  // texture's light and dark dots.
  const int x0 = S * 11 - S / 2 + 2, x1 = x0 + 2 * S - 4;
  int mains = 0, dots = 0;
  for (int y = x0; y <= x1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const vesk_color c = m.at(x, y);
      ASSERT_TRUE(c == main || c == dark || c == light) << x << "," << y << " " << c;
      mains += c == main;
      dots += c != main;
    }
  EXPECT_GT(dots, 0);
  EXPECT_GE(mains, (x1 - x0 + 1) * (x1 - x0 + 1) - 2 * (((2 * S - 3) * (2 * S - 3)) >> 5));
  // Outside the room and its walls the map stays black.
  EXPECT_EQ(m.at(30, 30), black);

  // The same seed draws the same dots every time.
  drawn_map again;
  again.grid = m.grid;
  again.draw();
  EXPECT_EQ(all_pixels(*again.map), all_pixels(*m.map));
}

TEST(AutomapDraw, BlendBetweenTwoRooms)
{
  REQUIRE_DISPLAY();
  drawn_map m;
  automap_put_room(m.grid, 11, 9, 31);   // white above
  automap_put_room(m.grid, 11, 11, 23);  // black below
  m.draw();
  // Three rows where the tiles meet fade from white to black.
  const int x = automap_room_centre(S, 11), y = (S * 10 | 1) + S / 2 - 1;
  const vesk_color a = m.at(x, y), b = m.at(x, y + 1), c = m.at(x, y + 2);
  EXPECT_TRUE(is_grey_between(a, 0, 255)) << a;
  EXPECT_TRUE(is_grey_between(b, 0, 255)) << b;
  EXPECT_TRUE(is_grey_between(c, 0, 255)) << c;
  EXPECT_GT(a.red, b.red);
  EXPECT_GT(b.red, c.red);
}

TEST(AutomapDraw, WallsAndPassageMarks)
{
  REQUIRE_DISPLAY();
  // North-south passage (11, 12) between rooms (11, 11) and (11, 13); its
  // lines run along rows around Y. East-west passage (12, 11): columns.
  const int X = S * 11, Y = (S * 12 | 1) + S / 2;
  const int EX = (S * 12 | 1) + S / 2, EY = S * 11;
  for (int value : {PASSAGE_WALL, PASSAGE_RED, PASSAGE_GREEN}) {
    SCOPED_TRACE(value);
    drawn_map m;
    automap_put_room(m.grid, 11, 11, 8);
    automap_put_room(m.grid, 11, 13, 8);
    automap_put_room(m.grid, 13, 11, 8);
    m.grid.cell[11][12][CELL_PASSAGE] = value;
    m.grid.cell[12][11][CELL_PASSAGE] = value;
    m.draw();
    if (value == PASSAGE_WALL) {
      for (int k = 1; k <= S; ++k) {
        EXPECT_EQ(m.at(X + k, Y - 1), white) << k;
        EXPECT_EQ(m.at(X + k, Y + 1), white) << k;
        EXPECT_EQ(m.at(EX - 1, EY + k), white) << k;
        EXPECT_EQ(m.at(EX + 1, EY + k), white) << k;
      }
      for (int k = 0; k <= S + 1; ++k) {
        EXPECT_EQ(m.at(X + k, Y), white) << k;
        EXPECT_EQ(m.at(EX, EY + k), white) << k;
      }
    } else {
      const vesk_color mark = value == PASSAGE_RED ? automap_mark_red : automap_mark_green;
      for (int k = 1; k <= S; ++k) {
        EXPECT_EQ(m.at(X + k, Y), mark) << k;
        EXPECT_EQ(m.at(EX, EY + k), mark) << k;
      }
      EXPECT_NE(m.at(X + S / 2, Y - 1), white) << "a mark is one line, not a wall";
    }
  }
}

TEST(AutomapDraw, RoadsAndTrails)
{
  REQUIRE_DISPLAY();
  // Rooms (9, 11) and (11, 11): the road runs along row m from the left
  // room's centre to the right room's.
  const int m_row = S * 11 + S / 2 + 1;
  const int k0 = S * 10 + S / 2 - S + 1, k1 = (S * 10 | 1) + S / 2 + S - 1;
  enum kind { NONE, TRAIL, WIDE };
  const struct {
    int left, right, passage;
    kind expected;
  } cases[] = {
      {ROOM_ROAD, ROOM_ROAD, PASSAGE_OPEN, WIDE},   {ROOM_ROAD, ROOM_TRAIL, PASSAGE_OPEN, TRAIL},
      {ROOM_TRAIL, ROOM_TRAIL, PASSAGE_RED, TRAIL}, {ROOM_ROAD, ROOM_ROAD, PASSAGE_WALL, NONE},
      {ROOM_ROAD, 0, PASSAGE_OPEN, NONE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << " " << c.right << " " << c.passage);
    drawn_map m;
    automap_put_room(m.grid, 9, 11, 8, c.left, 5);
    automap_put_room(m.grid, 11, 11, 8, c.right, 9);
    m.grid.cell[10][11][CELL_PASSAGE] = c.passage;
    m.draw();
    const int dark = count(*m.map, k0, m_row - 2, k1 + 1, m_row + 2, automap_road_dark);
    const int light = count(*m.map, k0, m_row - 2, k1 + 1, m_row + 2, automap_road_light);
    switch (c.expected) {
    case NONE:
      EXPECT_EQ(dark + light, 0);
      break;
    case TRAIL:
      EXPECT_GE(dark, (k1 - k0 + 1) / 2) << "a trail with a gap now and then";
      EXPECT_LE(dark, k1 - k0 + 1);
      EXPECT_EQ(light, 0);
      break;
    case WIDE:
      // Every column has its dark centre and light edges.
      for (int k = k0; k <= k1; ++k) {
        EXPECT_EQ(count(*m.map, k, m_row - 1, k, m_row + 1, automap_road_dark), 1) << k;
        EXPECT_EQ(count(*m.map, k, m_row - 2, k, m_row + 2, automap_road_light), 2) << k;
      }
      break;
    }
  }
}

TEST(AutomapDraw, DiagonalRoadThroughAnOpenCorner)
{
  REQUIRE_DISPLAY();
  // South-west room (11, 13), north-east room (13, 11): the corner (12, 12).
  for (int gate : {PASSAGE_OPEN, PASSAGE_WALL}) {
    drawn_map m;
    automap_put_room(m.grid, 11, 13, 8, ROOM_TRAIL, 4);
    automap_put_room(m.grid, 13, 11, 8, ROOM_TRAIL, 6);
    m.grid.cell[12][12][CELL_PASSAGE] = gate;  // bits 0-5 gate this road
    m.draw();
    const int c = (S * 12 | 1) + S / 2;
    const int dark = count(*m.map, c - S, c - S - 1, c + S + 1, c + S, automap_road_dark);
    if (gate == PASSAGE_OPEN)
      EXPECT_GE(dark, 2 * S) << "a staircase from centre to centre";
    else
      EXPECT_EQ(dark, 0);
  }
}

TEST(AutomapDraw, RoomMarks)
{
  REQUIRE_DISPLAY();
  const int cx = automap_room_centre(S, 11), cy = cx, r = S - 2, t = S / 3;
  const struct {
    int flags;
    std::vector<std::pair<int, int>> black_at;
  } cases[] = {
      // The star's first three points: top, then 135 and 270 degrees on.
      {ROOM_STAR, {{cx, cy - r}, {cx - 6, cy + 6}, {cx + r, cy}}},
      {ROOM_UP, {{cx, cy - r}, {cx, cy - r + 1}, {cx - t, cy - r + t}, {cx + t, cy - r + t + 1}}},
      {ROOM_DOWN, {{cx, cy + r}, {cx, cy + r - 1}, {cx - t, cy + r - t}, {cx + t, cy + r - t - 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    drawn_map m;
    automap_put_room(m.grid, 11, 11, 31, c.flags);
    m.draw();
    for (const auto &p : c.black_at)
      EXPECT_EQ(m.at(p.first, p.second), black) << p.first << "," << p.second;
  }
  // A star room shows no chevrons.
  drawn_map star, star_and_chevrons;
  automap_put_room(star.grid, 11, 11, 31, ROOM_STAR);
  automap_put_room(star_and_chevrons.grid, 11, 11, 31, ROOM_STAR | ROOM_UP | ROOM_DOWN);
  star.draw();
  star_and_chevrons.draw();
  EXPECT_EQ(all_pixels(*star.map), all_pixels(*star_and_chevrons.map));
}

TEST(AutomapDraw, DiagonalPassageWithAMark)
{
  REQUIRE_DISPLAY();
  // Rooms north-west and south-east of corner (12, 12), nothing north-east
  // or south-west: both sides of the passage are walls, and d1 puts a red
  // mark across it.
  drawn_map m;
  automap_put_room(m.grid, 11, 11, 23);
  automap_put_room(m.grid, 13, 13, 23);
  m.grid.cell[12][12][CELL_PASSAGE] = PASSAGE_RED | PASSAGE_WALL << 16;
  m.draw();
  const int h = S / 2, T = S * 12, A = S * 12 + h + 1, B = T + h + 1;
  EXPECT_EQ(m.at(A, T + 1), white) << "north-east side";
  EXPECT_EQ(m.at(A + h, B), white);
  EXPECT_EQ(m.at(A - h, B), white) << "south-west side";
  EXPECT_EQ(m.at(A, T + S), white);
  EXPECT_GT(count(*m.map, A - 3, B - 3, A + 3, B + 3, automap_mark_red), 3);

  // d1 = 2 marks the same passage green; the other diagonal, with no rooms
  // on it, adds nothing.
  m.grid.cell[12][12][CELL_PASSAGE] = PASSAGE_GREEN;
  m.draw();
  EXPECT_GT(count(*m.map, A - 3, B - 3, A + 3, B + 3, automap_mark_green), 3);
  EXPECT_EQ(count(*m.map, A - 3, B - 3, A + 3, B + 3, automap_mark_red), 0);
}

TEST(AutomapDraw, WallJointsWhereNoDiagonalPasses)
{
  REQUIRE_DISPLAY();
  // Corner (12, 12) with walls above and to the left, no rooms around: the
  // corner continues both walls into its centre.
  drawn_map m;
  m.grid.cell[12][11][CELL_PASSAGE] = PASSAGE_WALL;
  m.grid.cell[11][12][CELL_PASSAGE] = PASSAGE_WALL;
  m.draw();
  const int h = S / 2, T = S * 12, A = S * 12 + h + 1, B = T + h + 1;
  for (int y = T + 1; y <= B; ++y)
    EXPECT_EQ(m.at(A, y), white) << y;
  for (int x = S * 12 + 1; x <= A; ++x)
    EXPECT_EQ(m.at(x, B), white) << x;
  EXPECT_EQ(m.at(A, B + 3), black) << "nothing below";
  EXPECT_EQ(m.at(A + 3, B), black) << "nothing to the right";
}

namespace {

struct view_fixture {
  vesk_automap_model model{S};
  std::unique_ptr<vesk_bitmap> map;
  std::unique_ptr<vesk_bitmap> view;

  void draw(bool logged_in = true)
  {
    map.reset(new vesk_bitmap(model.map_extent + 1, model.map_extent + 1));
    automap_draw_map(*map, model.grid, S);
    view.reset(new vesk_bitmap(model.view_size, model.view_size));
    automap_draw_view(*view, model, *map, logged_in, nullptr);
  }
  vesk_color at(int x, int y) const { return rgb(*view, x, y); }
};

} // namespace

TEST(AutomapView, PlayerMarkerContrastsWithTheCentreRoom)
{
  REQUIRE_DISPLAY();
  const struct {
    int terrain;
    vesk_color marker;
  } cases[] = {{31, black}, {23, white}, {3, vesk_color(255, 0, 255)}};
  for (const auto &c : cases) {
    view_fixture f;
    automap_put_room(f.model.grid, 11, 11, c.terrain);
    f.draw();
    const int M = f.model.view_size / 2;
    EXPECT_EQ(f.at(M, M - S / 2), c.marker) << c.terrain;
    EXPECT_EQ(f.at(M + S / 2, M), c.marker) << c.terrain;
    EXPECT_EQ(f.at(M, M + S / 2 - 1), c.marker) << c.terrain << " inner diamond";
    EXPECT_TRUE(in_terrain(f.at(M + 1, M + 1), c.terrain)) << c.terrain << " the room under the marker";
  }
  // No room in the centre: a white marker on black.
  view_fixture empty;
  empty.draw();
  const int M = empty.model.view_size / 2;
  EXPECT_EQ(empty.at(M, M - S / 2), white);
}

TEST(AutomapView, TheMapSlidesInFromItsOffset)
{
  REQUIRE_DISPLAY();
  view_fixture f;
  automap_put_room(f.model.grid, 11, 11, 3);
  f.model.scroll_x = -2 * S;  // just walked east: the room starts a step to the east
  f.draw();
  const int M = f.model.view_size / 2;
  EXPECT_TRUE(in_terrain(f.at(M + 2 * S + 1, M + 1), 3));
  EXPECT_EQ(f.at(M + 1, M + 1), black);
}

TEST(AutomapView, ArrowsLitAndAvailable)
{
  REQUIRE_DISPLAY();
  const vesk_color neither(32, 32, 32), available(32, 64, 32), lit(64, 32, 32), both(64, 160, 64);
  view_fixture f;
  f.model.mouse_inside = 1;
  f.model.hover_sector = 1;                            // east
  f.model.exits_mask = EXIT_EAST | EXIT_SOUTH | EXIT_UP;
  f.draw();
  const int D = f.model.view_size;
  for (int i = 0; i < 10; ++i) {
    const automap_arrow &a = automap_arrows[i];
    const automap_arrow_place p = automap_arrow_geometry(i, D);
    const bool is_lit = a.lit_sector == 1, is_available = (f.model.exits_mask & a.exit_bit) != 0;
    const vesk_color expected = is_lit ? (is_available ? both : lit) : (is_available ? available : neither);
    EXPECT_EQ(f.at(p.x, p.y), expected) << a.label;
  }
  // East (lit and available) points right: its tip is outlined in white,
  // with the black halo beyond.
  const automap_arrow_place east = automap_arrow_geometry(2, D);
  const int tip = east.x + (east.size / 4) * 4;
  EXPECT_EQ(f.at(tip, east.y), white);
  EXPECT_EQ(f.at(tip + 1, east.y), black);

  // Lit without an exit.
  f.model.hover_sector = 5;  // west
  f.draw();
  const automap_arrow_place west = automap_arrow_geometry(3, D);
  EXPECT_EQ(f.at(west.x, west.y), lit);
  EXPECT_EQ(f.at(east.x, east.y), available);

  // The pointer elsewhere: no arrows.
  f.model.mouse_inside = 0;
  f.draw();
  EXPECT_EQ(f.at(east.x, east.y), black);
}

TEST(AutomapView, ZoomSquaresAndNotLoggedIn)
{
  REQUIRE_DISPLAY();
  view_fixture f;
  automap_put_room(f.model.grid, 11, 11, 3);
  f.model.zoom_step = 3;
  f.draw();
  const int M = f.model.view_size / 2, lo = M - 3 * S, hi = M + 3 * S;
  for (int inset = 0; inset <= 2; ++inset) {
    EXPECT_EQ(f.at(M, lo + inset), white) << inset;
    EXPECT_EQ(f.at(lo + inset, M), white) << inset;
    EXPECT_EQ(f.at(M, hi - inset), white) << inset;
    EXPECT_EQ(f.at(hi - inset, M), white) << inset;
  }
  EXPECT_EQ(f.at(hi + 1, hi), white) << "bottom line one pixel longer";
  EXPECT_EQ(f.at(M, lo + 3), black);
  EXPECT_EQ(f.at(M + 2, M + 3), black) << "no map while zooming";

  f.model.zoom_step = 0;
  f.draw(false);
  EXPECT_TRUE(pixels_not(*f.view, black).empty()) << "black while not logged in";
}

TEST(AutomapDisplay, TitleStripAndFrame)
{
  REQUIRE_DISPLAY();
  vesk_font font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxEmptyString,
                 wxFONTENCODING_DEFAULT);
  const int W = 203, H = 224;
  const vesk_color frame(48, 48, 192);
  const struct {
    bool logged_in, combat;
    bool (*text)(const vesk_color &);
    int text_x0, text_x1;  // columns the text must stay in
  } cases[] = {
      {false, true, whitish, 5, W - 5},
      {true, true, reddish, 5, W - 5},
      {true, false, whitish, 4, 100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.logged_in << c.combat);
    vesk_bitmap b(W, H);
    automap_title title;
    title.logged_in = c.logged_in;
    title.combat = c.combat;
    title.area_name = "Village";
    automap_draw_display(b, W, H, title, &font, frame);
    EXPECT_GT(count_if(b, c.text_x0, 1, c.text_x1, 20, c.text), 5);
    EXPECT_EQ(count_if(b, 1, 1, W - 2, 20, c.text == whitish ? reddish : whitish), 0);
    for (auto p : {std::make_pair(5, 0), std::make_pair(0, 5), std::make_pair(W - 1, 100), std::make_pair(50, H - 1),
                   std::make_pair(50, 21)})
      EXPECT_EQ(rgb(b, p.first, p.second), frame) << p.first << "," << p.second;
    for (auto p : {std::make_pair(0, 0), std::make_pair(W - 1, 0), std::make_pair(0, H - 1),
                   std::make_pair(W - 1, H - 1)})
      EXPECT_EQ(rgb(b, p.first, p.second), black);
  }
  // "  Map  " is centred, the area name starts at the left.
  vesk_bitmap centred(W, H), left(W, H);
  automap_title out;
  automap_draw_display(centred, W, H, out, &font, frame);
  automap_title in;
  in.logged_in = true;
  in.area_name = "Map";
  automap_draw_display(left, W, H, in, &font, frame);
  EXPECT_EQ(count_if(centred, 1, 1, 40, 20, whitish), 0);
  EXPECT_GT(count_if(left, 1, 1, 40, 20, whitish), 0);
}
