/*
 * Reads the server's "map" payload into the 23 x 23 grid, writes a grid back into that format,
 * looks up terrain colours, maps pointer positions to walking sectors, and drives the model's
 * animation. display_socket_data either parses a payload at once or queues it. parse_socket_data
 * fills the grid, sets the zoom, has the host redraw the map, starts a transition and then sets
 * the slide-in offset. Each periodic_update tick moves the offsets toward zero, advances the zoom
 * and repaints. When a tick finds the transition over, it starts the next queued map. The window
 * is reached only through automap_model_host; without one, the do-nothing no_host_ stands in.
 */
#include "panels/automap_model.h"

#include <algorithm>
#include <cstring>

#include "util/debug_log.h"
#include "util/platform.h"
#include "util/random.h"
#include "util/strings.h"

// Zeroes all five values of every cell, so every room counts as not shown (seed 0) and every
// passage as open.
void automap_grid::clear() { std::memset(cell, 0, sizeof(cell)); }

// ---------------------------------------------------------------------------
// Terrain colours

namespace {

struct terrain_entry {
  int main;
  int dark;   // -1: main x 85 / 100
  int light;  // -1: main x 120 / 100, at most 255
};

// Entries 0-34 in index order; most leave dark and light at -1 so they are derived from main.
const terrain_entry terrain_table[35] = {
    {0x404040, -1, -1}, {0x606060, -1, -1}, {0x805a22, -1, -1}, {0x00ff00, -1, -1}, {0x00c000, -1, -1},
    {0x008000, -1, -1}, {0x004000, -1, -1}, {0x406080, -1, -1}, {0x60a060, -1, -1}, {0xf0f020, -1, -1},
    {0xc0c0c0, -1, -1}, {0x808080, -1, -1}, {0xf0f040, -1, -1}, {0x805080, -1, -1}, {0xf0f060, -1, -1},
    {0x409040, -1, -1}, {0xf0f080, -1, -1}, {0x20c040, -1, -1}, {0x000080, -1, -1}, {0x00f0f0, 0x00c0f0, 0x80ffff},
    {0x0020d0, -1, -1}, {0x000060, -1, -1}, {0x303030, -1, -1}, {0x000000, -1, -1}, {0xd8d8d8, 0xc0ffff, 0xd8ffff},
    {0xff2000, 0xe00000, 0xffa000}, {0x806060, -1, -1}, {0x404040, -1, -1}, {0x907040, -1, -1}, {0x20a060, -1, -1},
    {0xf0f0a0, -1, -1}, {0xffffff, -1, -1}, {0x0010a0, -1, -1}, {0x808080, -1, -1}, {0x006000, -1, -1},
};

// Splits a 0xRRGGBB integer into its three channels.
vesk_color unpack(int rgb) { return vesk_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// Truncating 85 percent: 128 gives 108.
int darker(int c) { return c * 85 / 100; }

// 120 percent clamped to 255: 192 gives 230, while 240 gives 28800 > 25599 and so 255; the bound
// 25599 is exactly where v / 100 would reach 256.
int lighter(int c)
{
  int v = c * 120;
  return v > 25599 ? 255 : v / 100;
}

} // namespace

void vesk_automap_get_terrain_color(vesk_color &dark, vesk_color &main, vesk_color &light, int index)
{
  // Any index outside the table uses the same grey as entry 0.
  terrain_entry e = index >= 0 && index <= 34 ? terrain_table[index] : terrain_entry{0x404040, -1, -1};
  main = unpack(e.main);
  dark = e.dark >= 0 ? unpack(e.dark) : vesk_color(darker(main.red), darker(main.green), darker(main.blue));
  light = e.light >= 0 ? unpack(e.light) : vesk_color(lighter(main.red), lighter(main.green), lighter(main.blue));
}

vesk_color vesk_automap_terrain_main(int index)
{
  vesk_color dark, main, light;
  vesk_automap_get_terrain_color(dark, main, light, index);
  return main;
}

// ---------------------------------------------------------------------------
// Payload reader

namespace {

// The sections of the payload, in order: how many lines, how many
// characters a line may hold, and where a character goes.
enum section_kind { SEC_NS, SEC_EW, SEC_CORNER_LOW, SEC_CORNER_HIGH, SEC_ROOMS };

struct section_def {
  section_kind kind;
  const char *name;
  int lines;
  int width;
};

const section_def sections[] = {
    {SEC_NS, "1", 12, 11},   {SEC_EW, "2", 11, 12},      {SEC_CORNER_LOW, "2a", 12, 12},
    {SEC_CORNER_HIGH, "2b", 12, 12}, {SEC_ROOMS, "3", 11, 44},
};

// Characters carry value + 64, so '@' stores 0. For the room section, column 9 is room x = 2 * 2 +
// 1 = 5, value 9 % 4 = 1 (the flags). Rooms never receive CELL_PASSAGE.
void store(automap_grid &g, section_kind kind, int line, int column, int c)
{
  const int value = c - 64;
  switch (kind) {
  case SEC_NS:
    g.cell[2 * column + 1][2 * line][CELL_PASSAGE] = value;
    break;
  case SEC_EW:
    g.cell[2 * column][2 * line + 1][CELL_PASSAGE] = value;
    break;
  case SEC_CORNER_LOW: {
    // Each corner half keeps the other half's bits and takes only the low six bits of the
    // character.
    int &v = g.cell[2 * column][2 * line][CELL_PASSAGE];
    v = (v & ~0x3F) | (c & 0x3F);
    break;
  }
  case SEC_CORNER_HIGH: {
    int &v = g.cell[2 * column][2 * line][CELL_PASSAGE];
    v = (v & ~(0x3F << 16)) | ((c & 0x3F) << 16);
    break;
  }
  case SEC_ROOMS:
    g.cell[2 * (column / 4) + 1][2 * line + 1][column % 4] = value;
    break;
  }
}

} // namespace

// The grid is cleared even for a null or empty payload, so those show an empty map with move code
// 0.
automap_payload_info automap_read_payload(const char *data, int length, automap_grid &grid)
{
  automap_payload_info info;
  grid.clear();
  if (!data || length <= 0)
    return info;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
  int at = 0;
  // The first byte is always the move code, even if it is a newline.
  info.move_code = p[at++];

  for (const section_def &sec : sections) {
    for (int line = 0; line < sec.lines; ++line) {
      // A run of newlines separates lines.
      while (at < length && p[at] == '\n')
        ++at;
      if (at >= length)
        return info;
      int column = 0;
      while (at < length && p[at] != '\n') {
        // Only the first excess character of a line is logged; the rest are skipped silently.
        if (column < sec.width) {
          store(grid, sec.kind, line, column, p[at]);
        } else if (column == sec.width) {
          VESK_LOG(2, "Error in vesk_automap_renderer::display_socket_data() - bogus char '%d' found in section %s.\n",
                   (int)p[at], sec.name);
        }
        ++column;
        ++at;
      }
    }
  }
  // The first non-newline byte after the rooms section is the zoom code; anything after it is
  // ignored.
  while (at < length && p[at] == '\n')
    ++at;
  if (at < length) {
    info.has_zoom = true;
    info.zoom_code = p[at];
  }
  return info;
}

std::string automap_write_payload(const automap_grid &g, int move_code, int zoom_code)
{
  std::string m(1, (char)move_code);
  // Move code, 12 NS lines of 11 + newline, 11 EW lines of 12 + newline, two corner sections of 12
  // x 13, 11 room lines of 45, and the zoom code.
  m.reserve(1 + 12 * 12 + 11 * 13 + 2 * 12 * 13 + 11 * 45 + 1);
  for (int y = 0; y <= 22; y += 2) {
    for (int x = 1; x <= 21; x += 2)
      m += (char)(64 + g.cell[x][y][CELL_PASSAGE]);
    m += '\n';
  }
  for (int y = 1; y <= 21; y += 2) {
    for (int x = 0; x <= 22; x += 2)
      m += (char)(64 + g.cell[x][y][CELL_PASSAGE]);
    m += '\n';
  }
  // Corners go out twice: first d1 (bits 0-5), then d2 (bits 16-21), each OR-ed onto 64 as the
  // reader expects.
  for (int shift : {0, 16}) {
    for (int y = 0; y <= 22; y += 2) {
      for (int x = 0; x <= 22; x += 2)
        m += (char)(64 | ((g.cell[x][y][CELL_PASSAGE] >> shift) & 0x3F));
      m += '\n';
    }
  }
  for (int y = 1; y <= 21; y += 2) {
    for (int x = 1; x <= 21; x += 2)
      for (int k = 0; k < 4; ++k)
        m += (char)(64 + g.cell[x][y][k]);
    m += '\n';
  }
  // A zero zoom code is left out, so reading the result back gives has_zoom false.
  if (zoom_code)
    m += (char)zoom_code;
  return m;
}

void automap_move_offset(int move_code, int size, int *scroll_x, int *scroll_y)
{
  // One room step is two cells; with size 5, 'E' gives (-10, 10).
  const int d = 2 * size;
  int x = 0, y = 0;
  switch (move_code) {
  case 'A': y = d; break;              // north
  case 'B': x = -d; break;             // east
  case 'C': y = -d; break;             // south
  case 'D': x = d; break;              // west
  case 'E': x = -d; y = d; break;      // northeast
  case 'F': x = -d; y = -d; break;     // southeast
  case 'G': x = d; y = -d; break;      // southwest
  case 'H': x = d; y = d; break;       // northwest
  default: break;
  }
  *scroll_x = x;
  *scroll_y = y;
}

// ---------------------------------------------------------------------------
// Pointer sectors and arrows

int automap_mouse_sector(int px, int py, int view_size, int size)
{
  const int D = view_size;
  // The two right-hand corners are tested before the centre box. With D = 93, both start at x >=
  // 78; down needs y >= 78 and up needs y <= 14.
  if (px >= D * 84 / 100 && py >= D * 84 / 100)
    return 9;
  if (px >= D * 84 / 100 && py <= D * 16 / 100)
    return 10;
  const int dx = px - D / 2, dy = py - D / 2;
  // A box of size + 1 pixels each way around the view's centre is sector 0.
  if (dx >= -(size + 1) && dx <= size + 1 && dy >= -(size + 1) && dy <= size + 1)
    return 0;
  // The +22 puts the sector boundaries half a sector off the multiples of 45. An angle of 0 gives
  // 22 / 45 + 1 = 1, and an angle of 340 gives 362 / 45 - 7 = 1, so the top of the range wraps
  // back to sector 1.
  const int a = vesk_calc_angle(dx, dy) + 22;
  return a >= 360 ? a / 45 - 7 : a / 45 + 1;
}

const char *automap_sector_command(int sector)
{
  static const char *const words[] = {nullptr, "east",  "southeast", "south", "southwest", "west",
                                      "northwest", "north", "northeast", "down", "up"};
  // Sector 0 and anything outside 1-10 give null.
  return sector >= 1 && sector <= 10 ? words[sector] : nullptr;
}

// Each lit_sector is the sector whose command matches the label; for example, "N" is 7, which
// automap_sector_command turns into "north".
const automap_arrow automap_arrows[10] = {
    {"N", 7, EXIT_NORTH},      {"S", 3, EXIT_SOUTH},      {"E", 1, EXIT_EAST},       {"W", 5, EXIT_WEST},
    {"D", 9, EXIT_DOWN},       {"U", 10, EXIT_UP},        {"NW", 6, EXIT_NORTHWEST}, {"NE", 8, EXIT_NORTHEAST},
    {"SW", 4, EXIT_SOUTHWEST}, {"SE", 2, EXIT_SOUTHEAST},
};

// ---------------------------------------------------------------------------
// The model

namespace {
// Used when step_jitter is not set.
int system_jitter() { return xrand(4); }

// v moved toward 0 by step, without passing it.
int toward_zero(int v, int step)
{
  if (v > 0)
    return std::max(v - step, 0);
  if (v < 0)
    return std::min(v + step, 0);
  return 0;
}
} // namespace

vesk_automap_model::vesk_automap_model(int size, automap_model_host *host) : host_(host ? host : &no_host_)
{
  // The configured size is raised to 5 here but not made odd, unlike set_size.
  apply_size(std::max(size, (int)AUTOMAP_MIN_SIZE));
}

void vesk_automap_model::apply_size(int n)
{
  // For n = 5: a view of 93 pixels and a map of 115.
  map_size = n;
  view_size = 18 * n + 3;
  map_extent = 23 * n;
}

void vesk_automap_model::display_socket_data(const char *data, int length)
{
  // A null or negative payload is treated as empty, which, parsed, clears the map.
  if (!data || length < 0)
    length = 0;
  // A map is shown at once only when nothing runs and nothing waits:
  // jumping ahead of waiting maps would leave an older map on screen last.
  if (!in_transition() && pending_maps.empty()) {
    parse_socket_data(data, length);
    return;
  }
  // The cap applies only to queued copies; a payload parsed at once is read whole.
  if (length > AUTOMAP_MAX_QUEUED_PAYLOAD) {
    VESK_LOG(2, "queue_socket_data() - automap too big, got len %d.\n", length);
    length = AUTOMAP_MAX_QUEUED_PAYLOAD;
  }
  if ((int)pending_maps.size() >= AUTOMAP_MAX_PENDING) {
    // Each map is a whole neighbourhood: the newest always wins.
    pending_maps.pop_front();
    VESK_LOG(2, "Warning in vesk_automap_renderer::queue_socket_data() - %d maps waiting, dropped the oldest.\n",
             (int)AUTOMAP_MAX_PENDING);
  }
  pending_maps.emplace_back(data ? data : "", (size_t)length);
}

// Resetting offsets and zoom first means only this payload's codes decide whether a transition
// runs.
void vesk_automap_model::parse_socket_data(const char *data, int length)
{
  scroll_x = 0;
  scroll_y = 0;
  zoom_step = 0;
  automap_payload_info info = automap_read_payload(data, length, grid);
  if (info.has_zoom) {
    // 'A' counts the zoom up from 1 and 'B' down from 9. Other codes set a direction but leave the
    // step at 0, so no zoom runs.
    if (info.zoom_code == 'A') {
      zoom_direction = 1;
      zoom_step = 1;
    } else if (info.zoom_code == 'B') {
      zoom_direction = 2;
      zoom_step = 9;
    } else {
      zoom_direction = info.zoom_code - 64;
    }
  }
  // redraw() marks the transition active before the offset is set; the first tick, which comes
  // later, sees both.
  redraw();
  automap_move_offset(info.move_code, map_size, &scroll_x, &scroll_y);
}

void vesk_automap_model::walk_fail(const char *data)
{
  int direction = -1;
  if (in_transition() || !is_int(data, &direction) || direction < 0 || direction > 7)
    return;
  int dx, dy;
  // Half a step, two thirds of it, reversed: with size 5 and direction 0, dy = 10 becomes 5, so
  // scroll_y = -10 / 3 = -3. No map redraw is asked for.
  automap_move_offset('A' + direction, map_size, &dx, &dy);
  dx /= 2;
  dy /= 2;
  scroll_x = -2 * dx / 3;
  scroll_y = -2 * dy / 3;
  host_->wall_bump();
  begin_transition();
}

void vesk_automap_model::redraw()
{
  host_->redraw_map();
  begin_transition();
}

void vesk_automap_model::begin_transition()
{
  // The host is told each time, even if a transition is already active.
  transition_active = 1;
  host_->transition_started();
}

void vesk_automap_model::periodic_update()
{
  if (!transition_active)
    return;
  const int jitter = step_jitter ? step_jitter() : system_jitter();
  // With size 5, jitter 3 and no bonus, the step is (8 >> 2) = 2, so an offset of 10 takes five
  // ticks. The max keeps it moving when the bonus is negative.
  const int step = std::max(((map_size + jitter) >> 2) + speed_bonus, 1);
  scroll_x = toward_zero(scroll_x, step);
  scroll_y = toward_zero(scroll_y, step);
  if (zoom_step != 0) {
    // Both zoom directions take nine ticks: 9 down to 0, or 1 up through 9 and then to 0.
    if (zoom_direction == 2) {
      --zoom_step;
    } else if (zoom_direction == 1) {
      if (++zoom_step > 9)
        zoom_step = 0;
    } else {
      zoom_step = 0;
    }
  }
  // Repaints on every tick, including the one that finishes the movement.
  host_->repaint_view();

  if (in_transition())
    return;
  // The next map starts in the same tick. The bonus grows while two or more still wait and shrinks
  // toward 1 while one waits. transition_active stays set because parsing began a new transition.
  if (!pending_maps.empty()) {
    std::string next = std::move(pending_maps.front());
    pending_maps.pop_front();
    parse_socket_data(next.data(), (int)next.size());
    if (pending_maps.size() >= 2)
      ++speed_bonus;
    else if (pending_maps.size() == 1 && speed_bonus > 1)
      --speed_bonus;
    return;
  }
  // The bonus drops by one for each transition that ends with an empty queue.
  if (speed_bonus > 0)
    --speed_bonus;
  transition_active = 0;
}

void vesk_automap_model::set_size(int n)
{
  // Forced odd and at least 1: 6 becomes 7, 0 becomes 1. The minimum of 5 is not applied here.
  apply_size(std::max(n, 1) | 1);
  host_->size_changed(map_size);
  redraw();
}

void vesk_automap_model::incr_size() { set_size(map_size + 2); }

// Sizes below 7 go to 5; 6 becomes 4 and then 5 in set_size.
void vesk_automap_model::decr_size() { set_size(map_size < 7 ? AUTOMAP_MIN_SIZE : map_size - 2); }

// Keeps the map size, exits mask and pointer state. The redraw starts a transition that the next
// tick ends at once, since nothing is moving.
void vesk_automap_model::full_clear()
{
  scroll_x = 0;
  scroll_y = 0;
  zoom_step = 0;
  zoom_direction = 0;
  grid.clear();
  pending_maps.clear();
  speed_bonus = 0;
  redraw();
}

bool vesk_automap_model::pointer_entered()
{
  mouse_inside = 1;
  // Sector 0 lights no arrow.
  hover_sector = 0;
  return true;
}

bool vesk_automap_model::pointer_left()
{
  mouse_inside = 0;
  hover_sector = 0;
  return true;
}

bool vesk_automap_model::pointer_moved(int px, int py)
{
  // Repaint is asked for only when the pointer newly counts as inside or its sector changed.
  bool changed = false;
  // A window that appears under a resting pointer gets no enter event; the
  // first movement inside counts as one.
  if (!mouse_inside) {
    mouse_inside = 1;
    changed = true;
  }
  const int sector = sector_at(px, py);
  if (sector != hover_sector) {
    hover_sector = sector;
    changed = true;
  }
  return changed;
}
