// The demo world's automap: the map record of the 11 x 11 rooms around the
// player (terrain, road and trail marks, walls wherever two neighbours are
// not linked, coloured marks on the doors below), and the doors themselves.
#include "world.h"

#include <cstring>

namespace {

// Doors drawn with a coloured mark across their passage: red for a locked
// door, green for a shop's open door. A locked door keeps the player out
// from both sides.
struct demo_door {
  const char *room;
  const char *direction;
  char mark;           // passage value of the map record: 'B' green, 'C' red
  const char *locked;  // what the player is told; null for an open door
};

const demo_door demo_doors[] = {
    {"smithy", "east", 'C', "The iron-bound door to the yard is locked. The smith keeps the key."},
    {"smithy_yard", "west", 'C', "The iron-bound door to the smithy is locked."},
    {"market", "south", 'B', nullptr},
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
  // The mark of a door between two linked rooms, '@' (open) without one.
  auto door_mark = [&](int a, int b) -> char {
    for (const demo_door &door : demo_doors) {
      int from = find_room(door.room), d = direction_index(door.direction);
      if (from < 0 || d < 0)
        continue;
      int to = exit_target(from, d);
      if ((from == a && to == b) || (from == b && to == a))
        return door.mark;
    }
    return '@';
  };
  // Nothing between two empty cells; open (or a door) between linked
  // rooms; a wall everywhere else. Diagonals the same, so that a corner
  // with no room on one of its diagonals lets the other one's road through.
  auto passage = [&](int a, int b) -> char {
    if (a < 0 && b < 0)
      return '@';
    return linked(a, b) ? door_mark(a, b) : 'D';
  };

  std::string m;
  const direction_def *moved = direction >= 0 && direction < demo_direction_count ? &demo_directions[direction] : nullptr;
  m += moved ? moved->move_code : '@';
  for (int y = 0; y <= 22; y += 2) { // north-south passages
    for (int x = 1; x <= 21; x += 2)
      m += passage(room_at_cell(x, y - 1), room_at_cell(x, y + 1));
    m += '\n';
  }
  for (int y = 1; y <= 21; y += 2) { // east-west passages
    for (int x = 0; x <= 22; x += 2)
      m += passage(room_at_cell(x - 1, y), room_at_cell(x + 1, y));
    m += '\n';
  }
  for (int y = 0; y <= 22; y += 2) { // corners, northwest-southeast diagonal
    for (int x = 0; x <= 22; x += 2)
      m += passage(room_at_cell(x - 1, y - 1), room_at_cell(x + 1, y + 1));
    m += '\n';
  }
  for (int y = 0; y <= 22; y += 2) { // corners, northeast-southwest diagonal
    for (int x = 0; x <= 22; x += 2)
      m += passage(room_at_cell(x + 1, y - 1), room_at_cell(x - 1, y + 1));
    m += '\n';
  }
  for (int y = 1; y <= 21; y += 2) { // rooms: terrain, marks, texture seed, spare
    for (int x = 1; x <= 21; x += 2) {
      int r = room_at_cell(x, y);
      if (r < 0) {
        m += "@@@@";
        continue;
      }
      m += (char)(64 + demo_rooms[r].terrain);
      m += (char)(64 + demo_rooms[r].flags);
      m += (char)(64 + 1 + (r * 7 + 3) % 50);
      m += '@';
    }
    m += '\n';
  }
  // Climbing to another level: the map zooms (growing squares going up,
  // shrinking going down).
  if (moved && moved->dz > 0)
    m += 'A';
  else if (moved && moved->dz < 0)
    m += 'B';
  return demo_record("map", m);
}
