// The automap without any window: the 23 x 23 grid of rooms and passages,
// the reader of the server's "map" payload, the scroll and zoom transitions,
// the queue of maps that arrive while a transition runs, the failed-walk
// jolt, the map sizes, and where on the map a pointer position points.
//
// Grid cells are addressed (x, y), x the column and y the row, 0-22. Their
// kind follows from the parities: x and y odd a room (the player's room is
// (11, 11)); x odd, y even the passage between the rooms above and below;
// x even, y odd the passage between the rooms left and right; both even a
// corner where four rooms meet, holding the two diagonal passages.
#ifndef OMBRITH_PANELS_AUTOMAP_MODEL_H
#define OMBRITH_PANELS_AUTOMAP_MODEL_H

#include <deque>
#include <string>

#include "gfx/color.h"

enum {
  AUTOMAP_CELLS = 23,
  // Longest payload kept in the queue of waiting maps.
  AUTOMAP_MAX_QUEUED_PAYLOAD = 4079,
  // Most maps that wait for the running transition; the oldest waiting one
  // makes room for a newer one.
  AUTOMAP_MAX_PENDING = 32,
  AUTOMAP_MIN_SIZE = 5,
};

// The five values of a cell.
enum {
  CELL_TERRAIN = 0,    // room: colour index
  CELL_FLAGS = 1,      // room: marks and road kind (automap_room_flag)
  CELL_SEED = 2,       // room: texture seed; 0 = the room is not shown
  CELL_SPARE = 3,      // room: stored, not drawn
  CELL_PASSAGE = 4,    // passage value; corner: d1 in bits 0-5, d2 in bits 16-21
};

enum automap_room_flag {
  ROOM_STAR = 1,
  ROOM_ROAD = 2,
  ROOM_TRAIL = 4,
  ROOM_UP = 8,
  ROOM_DOWN = 16,
};

// Passage values.
enum { PASSAGE_OPEN = 0, PASSAGE_GREEN = 2, PASSAGE_RED = 3, PASSAGE_WALL = 4 };

// Exit bits of the "dirs" record, the same as the direction buttons use.
enum {
  EXIT_NORTH = 1,
  EXIT_NORTHEAST = 2,
  EXIT_EAST = 4,
  EXIT_SOUTHEAST = 8,
  EXIT_SOUTH = 16,
  EXIT_SOUTHWEST = 32,
  EXIT_WEST = 64,
  EXIT_NORTHWEST = 128,
  EXIT_UP = 256,
  EXIT_DOWN = 512,
};

struct automap_grid {
  int cell[AUTOMAP_CELLS][AUTOMAP_CELLS][5];

  automap_grid() { clear(); }
  void clear();

  static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < AUTOMAP_CELLS && y < AUTOMAP_CELLS; }
  // A value of a cell; 0 for cells outside the grid.
  int value(int x, int y, int k) const { return inside(x, y) ? cell[x][y][k] : 0; }
  int passage(int x, int y) const { return value(x, y, CELL_PASSAGE); }
  // A room inside the grid with a non-zero texture seed.
  bool shown(int x, int y) const { return inside(x, y) && (x & 1) && (y & 1) && cell[x][y][CELL_SEED] != 0; }
  // The corner's two diagonal values.
  int corner_d1(int x, int y) const { return passage(x, y) & 0x3F; }
  int corner_d2(int x, int y) const { return (passage(x, y) >> 16) & 0x3F; }
};

// The three colours of a terrain index: main, and a darker and a lighter
// one for the texture dots. Indexes outside 0-34 are grey.
void vesk_automap_get_terrain_color(vesk_color &dark, vesk_color &main, vesk_color &light, int index);
vesk_color vesk_automap_terrain_main(int index);

// What the reader found besides the grid.
struct automap_payload_info {
  int move_code = 0;    // first character (0 for an empty payload)
  bool has_zoom = false;
  int zoom_code = 0;    // the character after the rooms section
};

// Reads a map payload into the grid, which is cleared first. Over-long lines
// log the "bogus char" message of their section (debug level 2) and lose
// their excess; a payload cut short leaves the rest of the grid empty.
automap_payload_info automap_read_payload(const char *data, int length, automap_grid &grid);

// Writes a grid as a map payload, the reverse of automap_read_payload: the
// move code, every section line by line, and the zoom code unless it is 0.
std::string automap_write_payload(const automap_grid &grid, int move_code, int zoom_code = 0);

// Offset of a new map for a move code: where it starts before sliding into
// place. Codes other than 'A'-'H' do not scroll.
void automap_move_offset(int move_code, int size, int *scroll_x, int *scroll_y);

// The sector of the map under a pointer at (px, py) of a view of side
// view_size for a map of cell size `size`: 0 the centre, 1-8 the compass
// directions clockwise from east, 9 down (bottom-right corner), 10 up
// (top-right corner).
int automap_mouse_sector(int px, int py, int view_size, int size);
// The command a sector walks ("east" ... "up"), null for the centre.
const char *automap_sector_command(int sector);

// The ten exit arrows as the renderer draws them.
struct automap_arrow {
  const char *label;
  int lit_sector;     // hover_sector that lights it
  int exit_bit;       // exits_mask bit that makes it available
};
extern const automap_arrow automap_arrows[10];

// What the model needs from its window.
class automap_model_host {
public:
  virtual ~automap_model_host() = default;
  // Draw the grid into the map bitmap anew (a new map or a new size).
  virtual void redraw_map() {}
  // Show the current state (offsets, zoom, marker, arrows).
  virtual void repaint_view() {}
  // A walk into a wall: the bump sound.
  virtual void wall_bump() {}
  // A transition began: periodic_update() has work until it ends.
  virtual void transition_started() {}
  // The map size changed by a size command: remember it.
  virtual void size_changed(int) {}
};

class vesk_automap_model {
public:
  // `size` is the configured size; below 5 it becomes 5.
  explicit vesk_automap_model(int size, automap_model_host *host = nullptr);

  // A "map" payload: read at once when no transition is running, otherwise
  // kept (at most 4079 bytes of it) until the running one ends.
  void display_socket_data(const char *data, int length);
  // Reads a payload now and starts its scroll and zoom.
  void parse_socket_data(const char *data, int length);
  // A "walkfail" payload (0-7): a short jolt against the direction, unless
  // a transition runs or the payload is not such a number.
  void walk_fail(const char *data);
  // The map changed: the host redraws and the next ticks show it.
  void redraw();
  // One animation tick.
  void periodic_update();

  void set_size(int n);
  void incr_size();
  void decr_size();
  void full_clear();

  // Pointer handling; each returns true when the view must be repainted.
  bool pointer_entered();
  bool pointer_left();
  bool pointer_moved(int px, int py);
  int sector_at(int px, int py) const { return automap_mouse_sector(px, py, view_size, map_size); }

  void set_exits(int mask) { exits_mask = mask; }

  bool in_transition() const { return scroll_x != 0 || scroll_y != 0 || zoom_step != 0; }
  int pending_count() const { return (int)pending_maps.size(); }

  int speed_bonus = 0;
  int map_size;
  int view_size;
  int map_extent;
  int transition_active = 0;
  int scroll_x = 0;
  int scroll_y = 0;
  int exits_mask = 0;
  int mouse_inside = 0;
  int hover_sector = 0;
  int zoom_direction = 0;
  int zoom_step = 0;
  automap_grid grid;
  std::deque<std::string> pending_maps;

  // The random part of a scroll step (0-3); tests may fix it.
  int (*step_jitter)() = nullptr;

private:
  void apply_size(int n);
  void begin_transition();
  automap_model_host *host_;
  automap_model_host no_host_;
};

#endif
