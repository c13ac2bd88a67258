// The automap without windows: the map payload reader, the scroll and zoom
// transitions, the queue of waiting maps, failed walks, sizes, pointer
// sectors and the terrain colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automap_payload.h"
#include "net/tag_dispatch.h"
#include "panels/automap_model.h"
#include "test_support.h"

namespace {

// Counts what the model asks of its window.
struct recording_host : automap_model_host {
  int redraws = 0, repaints = 0, bumps = 0;
  std::vector<int> sizes;
  void redraw_map() override { ++redraws; }
  void repaint_view() override { ++repaints; }
  void wall_bump() override { ++bumps; }
  void size_changed(int s) override { sizes.push_back(s); }
};

int fixed_jitter() { return 0; }

// A model of size 11 with a scroll step that does not vary.
struct model_fixture {
  recording_host host;
  vesk_automap_model model{11, &host};
  model_fixture() { model.step_jitter = fixed_jitter; }

  void send(const std::string &payload) { model.display_socket_data(payload.data(), (int)payload.size()); }
  // Ticks until the running transition and every waiting map are done.
  int ticks_until_idle(int limit = 10000)
  {
    int n = 0;
    while (model.transition_active && n < limit) {
      model.periodic_update();
      ++n;
    }
    return n;
  }
};

// A map whose centre room has `terrain`, entered with `move`.
std::string map_with_centre(int terrain, char move)
{
  automap_grid g;
  automap_put_room(g, 11, 11, terrain);
  return automap_payload(g, move);
}

} // namespace

TEST(AutomapReader, EveryCellKindAndTheZoomCode)
{
  automap_grid g;
  automap_put_room(g, 1, 1, 5, ROOM_ROAD | ROOM_STAR, 9);
  g.cell[1][1][CELL_SPARE] = 3;
  automap_put_room(g, 21, 21, 34, ROOM_DOWN, 60);
  g.cell[11][0][CELL_PASSAGE] = PASSAGE_WALL;  // north-south passage, first line
  g.cell[21][22][CELL_PASSAGE] = PASSAGE_RED;  // last north-south passage
  g.cell[0][1][CELL_PASSAGE] = PASSAGE_GREEN;  // east-west passage
  g.cell[22][21][CELL_PASSAGE] = PASSAGE_WALL;
  g.cell[10][10][CELL_PASSAGE] = 3 | 4 << 16;  // corner: d1 and d2
  g.cell[22][22][CELL_PASSAGE] = 2 << 16;
  const std::string payload = automap_payload(g, 'C', 'Q');

  automap_grid read;
  read.cell[5][5][CELL_TERRAIN] = 99;  // stale cells are cleared
  automap_payload_info info = automap_read_payload(payload.data(), (int)payload.size(), read);
  EXPECT_EQ(info.move_code, 'C');
  EXPECT_TRUE(info.has_zoom);
  EXPECT_EQ(info.zoom_code, 'Q');
  for (int x = 0; x < AUTOMAP_CELLS; ++x)
    for (int y = 0; y < AUTOMAP_CELLS; ++y)
      for (int k = 0; k < 5; ++k)
        ASSERT_EQ(read.cell[x][y][k], g.cell[x][y][k]) << x << "," << y << " value " << k;
  EXPECT_EQ(read.corner_d1(10, 10), 3);
  EXPECT_EQ(read.corner_d2(10, 10), 4);
}

TEST(AutomapReader, EmptyLinesAreSkippedAndAShortPayloadLeavesTheRestEmpty)
{
  automap_grid g;
  automap_put_room(g, 11, 11, 12);
  std::string payload = automap_payload(g, 'B');
  // Doubled newlines separate the same lines.
  std::string spaced;
  for (char c : payload) {
    spaced += c;
    if (c == '\n')
      spaced += "\n\n";
  }
  automap_grid read;
  automap_read_payload(spaced.data(), (int)spaced.size(), read);
  EXPECT_EQ(read.cell[11][11][CELL_TERRAIN], 12);
  EXPECT_TRUE(read.shown(11, 11));

  // Cut inside the room section: the rooms after the cut stay empty.
  const size_t rooms_start = payload.size() - 11 * 45;
  automap_grid cut;
  automap_read_payload(payload.data(), (int)(rooms_start + 5 * 45 + 10), cut);
  EXPECT_FALSE(cut.shown(11, 11));
  EXPECT_EQ(cut.cell[11][11][CELL_TERRAIN], 0);
}

TEST(AutomapReader, OverlongLinesLogTheirSectionAndLoseTheExcess)
{
  struct overlong {
    int line;          // line index counted over all sections
    int width;         // characters the line may hold
    const char *name;  // section in the message
  };
  const overlong cases[] = {{0, 11, "1"}, {12, 12, "2"}, {23, 12, "2a"}, {35, 12, "2b"}, {47, 44, "3"}};
  for (const overlong &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(58);
    for (int i = 0; i < 58; ++i)
      lines[i] = std::string(i < 12 ? 11 : (i < 47 ? 12 : 44), '@');
    // One character too many, and more after it: only the first is named.
    lines[c.line] = std::string((size_t)c.width, 'D') + "Z" + "YX";
    std::string payload = "@";
    for (const std::string &l : lines)
      payload += l + "\n";
    log_capture log(2);
    automap_grid read;
    automap_read_payload(payload.data(), (int)payload.size(), read);
    const std::string text = log.text_without_open_notice();
    EXPECT_EQ(text, std::string("Error in vesk_automap_renderer::display_socket_data() - bogus char '90' found in "
                                "section ") + c.name + ".\n");
  }

  // The 13th character of a line in section 2 is dropped: the line's 12
  // passages are read, the next line starts a new row.
  std::string payload = "@";
  for (int i = 0; i < 12; ++i)
    payload += std::string(11, '@') + "\n";
  payload += std::string(12, 'D') + "B\n" + std::string(12, 'C') + "\n";
  automap_grid read;
  automap_read_payload(payload.data(), (int)payload.size(), read);
  for (int x = 0; x <= 22; x += 2) {
    EXPECT_EQ(read.cell[x][1][CELL_PASSAGE], PASSAGE_WALL) << x;
    EXPECT_EQ(read.cell[x][3][CELL_PASSAGE], PASSAGE_RED) << x;
  }
}

TEST(AutomapModel, MoveCodesSetTheStartingOffset)
{
  const struct {
    char code;
    int x, y;
  } cases[] = {{'A', 0, 22},  {'B', -22, 0},  {'C', 0, -22}, {'D', 22, 0}, {'E', -22, 22},
               {'F', -22, -22}, {'G', 22, -22}, {'H', 22, 22}, {'@', 0, 0}, {'I', 0, 0}};
  for (const auto &c : cases) {
    model_fixture f;
    f.send(map_with_centre(3, c.code));
    EXPECT_EQ(f.model.scroll_x, c.x) << c.code;
    EXPECT_EQ(f.model.scroll_y, c.y) << c.code;
    EXPECT_EQ(f.model.transition_active, 1) << c.code;
    EXPECT_EQ(f.host.redraws, 1) << c.code;
  }
}

TEST(AutomapModel, APayloadOfJustAScrollsAnEmptyMap)
{
  model_fixture f;
  f.send(map_with_centre(3, '@'));
  ASSERT_TRUE(f.model.grid.shown(11, 11));
  f.send("A");
  for (int x = 0; x < AUTOMAP_CELLS; ++x)
    for (int y = 0; y < AUTOMAP_CELLS; ++y)
      for (int k = 0; k < 5; ++k)
        ASSERT_EQ(f.model.grid.cell[x][y][k], 0);
  EXPECT_EQ(f.model.scroll_x, 0);
  EXPECT_EQ(f.model.scroll_y, 22);
  // The scroll shrinks by (11 + 0) >> 2 = 2 pixels a tick.
  EXPECT_EQ(f.ticks_until_idle(), 11);
  EXPECT_EQ(f.model.scroll_y, 0);
}

TEST(AutomapModel, ZoomCodes)
{
  automap_grid g;
  const struct {
    char zoom;
    int direction, step, ticks;
  } cases[] = {{'A', 1, 1, 9}, {'B', 2, 9, 9}, {'E', 5, 0, 1}};
  for (const auto &c : cases) {
    model_fixture f;
    f.send(automap_payload(g, '@', c.zoom));
    EXPECT_EQ(f.model.zoom_direction, c.direction) << c.zoom;
    EXPECT_EQ(f.model.zoom_step, c.step) << c.zoom;
    int ticks = 0;
    while (f.model.zoom_step != 0 && ticks < 100) {
      f.model.periodic_update();
      ++ticks;
      if (c.zoom == 'A') {
        ASSERT_TRUE(f.model.zoom_step == 0 || f.model.zoom_step == ticks + 1);
      }
    }
    EXPECT_EQ(ticks, c.zoom == 'E' ? 0 : c.ticks) << c.zoom;
  }
}

TEST(AutomapModel, MapsDuringATransitionWaitAndSpeedUpTheLaterOnes)
{
  model_fixture alone;
  alone.send(map_with_centre(1, 'A'));
  const int normal = alone.ticks_until_idle();
  EXPECT_EQ(normal, 11);

  model_fixture f;
  f.send(map_with_centre(1, 'A'));
  f.model.periodic_update();
  // Three more arrive while the first still scrolls: none is read yet.
  for (int t : {2, 3, 4})
    f.send(map_with_centre(t, 'A'));
  EXPECT_EQ(f.model.pending_count(), 3);
  EXPECT_EQ(f.host.redraws, 1);
  EXPECT_EQ(f.model.grid.cell[11][11][CELL_TERRAIN], 1);

  // Each finished transition reads the next map; with two or more left
  // waiting the step grows, so every later map arrives faster.
  std::vector<int> lengths;
  int ticks = 0, terrain = 1;
  while (f.model.transition_active && ticks < 1000) {
    f.model.periodic_update();
    ++ticks;
    if (f.model.grid.cell[11][11][CELL_TERRAIN] != terrain) {
      terrain = f.model.grid.cell[11][11][CELL_TERRAIN];
      lengths.push_back(ticks);
      ticks = 0;
    }
  }
  lengths.push_back(ticks);
  EXPECT_EQ(terrain, 4) << "the last map is the one shown";
  ASSERT_EQ(lengths.size(), 4u);
  for (size_t i = 1; i < lengths.size(); ++i)
    EXPECT_LT(lengths[i], normal) << "map " << i;
  EXPECT_EQ(f.model.speed_bonus, 0) << "the bonus wears off once the queue is empty";
}

TEST(AutomapModel, ANewMapNeverOvertakesWaitingOnes)
{
  model_fixture f;
  f.send(map_with_centre(1, 'A'));
  f.send(map_with_centre(2, '@'));  // no scroll of its own
  f.send(map_with_centre(3, 'A'));
  // The first transition ends and reads map 2, which starts nothing.
  while (f.model.grid.cell[11][11][CELL_TERRAIN] == 1)
    f.model.periodic_update();
  ASSERT_FALSE(f.model.in_transition());
  ASSERT_EQ(f.model.pending_count(), 1);
  // Map 4 arrives now: it waits behind map 3.
  f.send(map_with_centre(4, 'B'));
  EXPECT_EQ(f.model.grid.cell[11][11][CELL_TERRAIN], 2);
  f.ticks_until_idle();
  EXPECT_EQ(f.model.grid.cell[11][11][CELL_TERRAIN], 4);
}

TEST(AutomapModel, AtMostThirtyTwoMapsWaitAndTheOldestGoes)
{
  model_fixture f;
  f.send(map_with_centre(1, 'A'));
  log_capture log(2);
  for (int t = 2; t <= 33; ++t)
    f.send(map_with_centre(t, 'A'));
  EXPECT_EQ(f.model.pending_count(), 32);
  EXPECT_EQ(log.text_without_open_notice(), "");

  f.send(map_with_centre(34, 'A'));
  EXPECT_EQ(f.model.pending_count(), 32);
  EXPECT_EQ(log.text_without_open_notice(),
            "Warning in vesk_automap_renderer::queue_socket_data() - 32 maps waiting, dropped the oldest.\n");

  // Map 2 was dropped: after map 1 comes map 3, and the last is map 34.
  std::vector<int> shown;
  int terrain = 1;
  while (f.model.transition_active) {
    f.model.periodic_update();
    if (f.model.grid.cell[11][11][CELL_TERRAIN] != terrain)
      shown.push_back(terrain = f.model.grid.cell[11][11][CELL_TERRAIN]);
  }
  ASSERT_EQ(shown.size(), 32u);
  EXPECT_EQ(shown.front(), 3);
  EXPECT_EQ(shown.back(), 34);
}

TEST(AutomapModel, AnOverlongWaitingPayloadIsCut)
{
  model_fixture f;
  f.send(map_with_centre(1, 'A'));
  std::string big = map_with_centre(2, 'A');
  big += std::string(5000 - big.size(), '\n');
  log_capture log(2);
  f.send(big);
  EXPECT_EQ(log.text_without_open_notice(), "queue_socket_data() - automap too big, got len 5000.\n");
  ASSERT_EQ(f.model.pending_count(), 1);
  EXPECT_EQ(f.model.pending_maps.front().size(), (size_t)AUTOMAP_MAX_QUEUED_PAYLOAD);
  f.ticks_until_idle();
  EXPECT_EQ(f.model.grid.cell[11][11][CELL_TERRAIN], 2) << "the map itself fits in what is kept";
}

TEST(AutomapModel, WalkFail)
{
  const struct {
    const char *payload;
    int x, y;
  } jolts[] = {{"0", 0, -7}, {"1", 7, 0}, {"2", 0, 7}, {"3", -7, 0},
               {"4", 7, -7}, {"5", 7, 7},  {"6", -7, 7}, {"7", -7, -7}};
  for (const auto &j : jolts) {
    model_fixture f;
    f.model.walk_fail(j.payload);
    EXPECT_EQ(f.model.scroll_x, j.x) << j.payload;
    EXPECT_EQ(f.model.scroll_y, j.y) << j.payload;
    EXPECT_EQ(f.model.transition_active, 1);
    EXPECT_EQ(f.host.bumps, 1);
    f.ticks_until_idle();
    EXPECT_FALSE(f.model.in_transition()) << "the map springs back";
  }

  for (const char *bad : {"8", "-1", "north", "", (const char *)nullptr}) {
    model_fixture f;
    f.model.walk_fail(bad);
    EXPECT_EQ(f.model.scroll_x, 0) << (bad ? bad : "null");
    EXPECT_EQ(f.model.scroll_y, 0);
    EXPECT_EQ(f.model.transition_active, 0);
    EXPECT_EQ(f.host.bumps, 0);
  }

  // During a scroll a failed walk is ignored.
  model_fixture f;
  f.send(map_with_centre(1, 'B'));
  f.model.periodic_update();
  const int x = f.model.scroll_x;
  f.model.walk_fail("0");
  EXPECT_EQ(f.model.scroll_x, x);
  EXPECT_EQ(f.model.scroll_y, 0);
  EXPECT_EQ(f.host.bumps, 0);
}

TEST(AutomapModel, Sizes)
{
  model_fixture f;
  EXPECT_EQ(f.model.view_size, 18 * 11 + 3);
  EXPECT_EQ(f.model.map_extent, 23 * 11);

  f.model.set_size(8);
  EXPECT_EQ(f.model.map_size, 9);
  EXPECT_EQ(f.model.view_size, 18 * 9 + 3);
  EXPECT_EQ(f.model.map_extent, 23 * 9);
  f.model.incr_size();
  EXPECT_EQ(f.model.map_size, 11);
  f.model.set_size(7);
  f.model.decr_size();
  EXPECT_EQ(f.model.map_size, 5);
  f.model.decr_size();
  EXPECT_EQ(f.model.map_size, 5);
  EXPECT_EQ(f.host.sizes, (std::vector<int>{9, 11, 7, 5, 5}));
  EXPECT_EQ(f.host.redraws, 5) << "each size draws the map again";

  // A configured size of 6 (allowed by the settings) steps down to 5.
  vesk_automap_model six(6);
  EXPECT_EQ(six.map_size, 6);
  six.decr_size();
  EXPECT_EQ(six.map_size, 5);
  // Sizes below 5 in the settings start at 5.
  EXPECT_EQ(vesk_automap_model(1).map_size, 5);
}

TEST(AutomapModel, FullClear)
{
  model_fixture f;
  f.send(map_with_centre(1, 'A'));
  f.send(map_with_centre(2, 'A'));
  f.model.speed_bonus = 3;
  f.model.full_clear();
  EXPECT_FALSE(f.model.in_transition());
  EXPECT_EQ(f.model.pending_count(), 0);
  EXPECT_EQ(f.model.speed_bonus, 0);
  EXPECT_FALSE(f.model.grid.shown(11, 11));
  EXPECT_EQ(f.host.redraws, 2);
}

TEST(AutomapModel, PointerSectorsAndTheirCommands)
{
  // Size 11: the view is 201 pixels, its centre 100.
  const int D = 201, s = 11, M = 100;
  const struct {
    int x, y, sector;
    const char *command;
  } cases[] = {
      {M, M, 0, nullptr},                 {M + s + 1, M - s - 1, 0, nullptr}, {M + s + 2, M, 1, "east"},
      {M + 60, M + 60, 2, "southeast"},   {M, M + 50, 3, "south"},            {M - 60, M + 60, 4, "southwest"},
      {M - 50, M, 5, "west"},             {M - 60, M - 60, 6, "northwest"},   {M, M - 50, 7, "north"},
      {M + 60, M - 60, 8, "northeast"},   {D - 1, D - 1, 9, "down"},          {D * 84 / 100, D * 84 / 100, 9, "down"},
      {D - 1, 0, 10, "up"},               {D * 84 / 100, D * 16 / 100, 10, "up"},
      {D * 84 / 100 - 1, 0, 8, "northeast"},
  };
  for (const auto &c : cases) {
    const int sector = automap_mouse_sector(c.x, c.y, D, s);
    EXPECT_EQ(sector, c.sector) << c.x << "," << c.y;
    const char *command = automap_sector_command(sector);
    if (c.command)
      EXPECT_STREQ(command, c.command);
    else
      EXPECT_EQ(command, nullptr);
  }

  model_fixture f;
  EXPECT_TRUE(f.model.pointer_entered());
  EXPECT_EQ(f.model.mouse_inside, 1);
  EXPECT_TRUE(f.model.pointer_moved(M + 50, M));
  EXPECT_EQ(f.model.hover_sector, 1);
  EXPECT_FALSE(f.model.pointer_moved(M + 51, M)) << "same sector: nothing to repaint";
  EXPECT_TRUE(f.model.pointer_left());
  EXPECT_EQ(f.model.mouse_inside, 0);
  EXPECT_EQ(f.model.hover_sector, 0);
  // Moving inside without an enter event (the map appeared under the pointer).
  EXPECT_TRUE(f.model.pointer_moved(M, M));
  EXPECT_EQ(f.model.mouse_inside, 1);
}

TEST(AutomapModel, DirsExitsMakeArrowsAvailable)
{
  // "on BQ": (1 << 5) | 16 = 48, the south-west and south arrows.
  dirs_record d = parse_dirs_record("on BQ");
  ASSERT_TRUE(d.has_exits);
  EXPECT_EQ(d.exits, 48);
  std::vector<std::string> available;
  for (const automap_arrow &a : automap_arrows)
    if (d.exits & a.exit_bit)
      available.push_back(a.label);
  EXPECT_EQ(available, (std::vector<std::string>{"S", "SW"}));
}

TEST(AutomapModel, MalformedExitsWordsAreNotExits)
{
  const struct {
    const char *payload;
    bool valid;
  } rows[] = {
      {"on AA", true}, {"on BQ", true}, {"on ZZ", true},
      {"on B", false},   // one letter: its terminator makes the value negative
      {"on bq", false},  // lower case: bits beyond down
      {"on @A", false},  // below A
  };
  for (const auto &r : rows) {
    dirs_record d = parse_dirs_record(r.payload);
    ASSERT_TRUE(d.has_exits) << r.payload;
    EXPECT_EQ(exits_value_is_valid(d.exits), r.valid) << r.payload << " " << d.exits;
  }
}

TEST(AutomapTerrain, Colours)
{
  const struct {
    int index;
    vesk_color dark, main, light;
  } cases[] = {
      {0, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
      {2, {108, 76, 28}, {128, 90, 34}, {153, 108, 40}},
      {3, {0, 216, 0}, {0, 255, 0}, {0, 255, 0}},
      {19, {0, 192, 240}, {0, 240, 240}, {128, 255, 255}},
      {24, {192, 255, 255}, {216, 216, 216}, {216, 255, 255}},
      {25, {224, 0, 0}, {255, 32, 0}, {255, 160, 0}},
      {31, {216, 216, 216}, {255, 255, 255}, {255, 255, 255}},
      {34, {0, 81, 0}, {0, 96, 0}, {0, 115, 0}},
      {35, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
      {-1, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
  };
  for (const auto &c : cases) {
    vesk_color dark, main, light;
    vesk_automap_get_terrain_color(dark, main, light, c.index);
    EXPECT_EQ(main, c.main) << c.index;
    EXPECT_EQ(dark, c.dark) << c.index;
    EXPECT_EQ(light, c.light) << c.index;
  }
  // The light colour saturates once the product passes 25599.
  vesk_color dark, main, light;
  vesk_automap_get_terrain_color(dark, main, light, 30);  // f0f0a0
  EXPECT_EQ(light, vesk_color(255, 255, 192));
}
