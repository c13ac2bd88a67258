// The demo world's automap: the map record of the 11 x 11 rooms around the
// player (terrain, road and trail marks, walls wherever two neighbours are
// not linked, coloured marks on the doors below), and the doors themselves.
// The record is written by the client's own payload writer.
#include "world.h"

#include <cstring>

#include "panels/automap_model.h"

namespace {

// Doors drawn with a coloured mark across their passage: red for a locked
// door, green for a shop's open door. A locked door keeps the player out
// from both sides.
struct demo_door {
  const char *room;
  const char *direction;
  int mark;            // PASSAGE_GREEN or PASSAGE_RED
  const char *locked;  // what the player is told; null for an open door
};

const demo_door demo_doors[] = {
    {"smithy", "east", PASSAGE_RED, "The iron-bound door to the yard is locked. The smith keeps the key."},
    {"smithy_yard", "west", PASSAGE_RED, "The iron-bound door to the smithy is locked."},
    {"market", "south", PASSAGE_GREEN, nullptr},
};

int direction_index(const char *name)
{
  for (int d = 0; d < demo_direction_count; ++d)
    if (std::strcmp(demo_directions[d].name, name) == 0)
      return d;
  return -1;
}

} // namespace

std::string demo_world::locked_door_text(int room, int direction) const
{
  if (room < 0 || room >= demo_room_count)
    return "";
  for (const demo_door &door : demo_doors)
    if (door.locked && std::strcmp(door.room, demo_rooms[room].key) == 0 && direction_index(door.direction) == direction)
      return door.locked;
  return "";
}

std::string demo_world::map_record(int room, int direction) const
{
  const room_def &here = demo_rooms[room];
  // Grid cell (gx, gy), both odd, is the room (gx - 11) / 2 steps east and
  // (gy - 11) / 2 steps south of the player.
  auto room_at_cell = [&](int gx, int gy) -> int {
    if (gx < 0 || gy < 0 || gx > 22 || gy > 22 || !(gx & 1) || !(gy & 1))
      return -1;
    return room_at(here.x + (gx - 11) / 2, here.y + (gy - 11) / 2, here.z);
  };
  auto linked = [&](int a, int b) {
    if (a < 0 || b < 0)
      return false;
    for (int d = 0; d < demo_direction_count; ++d)
      if (exit_target(a, d) == b || exit_target(b, d) == a)
        return true;
    return false;
  };
  // The mark of a door between two linked rooms; open without one.
  auto door_mark = [&](int a, int b) -> int {
    for (const demo_door &door : demo_doors) {
      int from = find_room(door.room), d = direction_index(door.direction);
      if (from < 0 || d < 0)
        continue;
      int to = exit_target(from, d);
      if ((from == a && to == b) || (from == b && to == a))
        return door.mark;
    }
    return PASSAGE_OPEN;
  };
  // Nothing between two empty cells; open (or a door) between linked
  // rooms; a wall everywhere else. Diagonals the same, so that a corner
  // with no room on one of its diagonals lets the other one's road through.
  auto passage = [&](int a, int b) -> int {
    if (a < 0 && b < 0)
      return PASSAGE_OPEN;
    return linked(a, b) ? door_mark(a, b) : PASSAGE_WALL;
  };

  automap_grid grid;
  for (int y = 0; y <= 22; ++y) {
    for (int x = 0; x <= 22; ++x) {
      int *cell = grid.cell[x][y];
      if ((x & 1) && (y & 1)) { // a room: terrain, marks, texture seed
        int r = room_at_cell(x, y);
        if (r >= 0) {
          cell[CELL_TERRAIN] = demo_rooms[r].terrain;
          cell[CELL_FLAGS] = demo_rooms[r].flags;
          cell[CELL_SEED] = 1 + (r * 7 + 3) % 50;
        }
      } else if (x & 1) { // north-south passage
        cell[CELL_PASSAGE] = passage(room_at_cell(x, y - 1), room_at_cell(x, y + 1));
      } else if (y & 1) { // east-west passage
        cell[CELL_PASSAGE] = passage(room_at_cell(x - 1, y), room_at_cell(x + 1, y));
      } else { // corner: northwest-southeast in bits 0-5, northeast-southwest in bits 16-21
        cell[CELL_PASSAGE] = passage(room_at_cell(x - 1, y - 1), room_at_cell(x + 1, y + 1)) |
                             passage(room_at_cell(x + 1, y - 1), room_at_cell(x - 1, y + 1)) << 16;
      }
    }
  }
  const direction_def *moved = direction >= 0 && direction < demo_direction_count ? &demo_directions[direction] : nullptr;
  // Climbing to another level: the map zooms (growing squares going up,
  // shrinking going down).
  int zoom = 0;
  if (moved && moved->dz > 0)
    zoom = 'A';
  else if (moved && moved->dz < 0)
    zoom = 'B';
  std::string m = automap_write_payload(grid, moved ? moved->move_code : '@', zoom);
  return demo_record("map", m);
}
