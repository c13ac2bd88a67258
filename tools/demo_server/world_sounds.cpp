// The demo world's sounds: every one names an effect of the demo soundpack
// (build/demo_soundpack/, made by tools/demo_soundpack at build time):
// footsteps and doors when walking, the bell in the tower, a coin when
// buying, a sword hit when practising.
#include "world.h"

#include <cstring>

#define C_RESET "\x1b[0m"
#define C_BOLD "\x1b[1m"
#define C_YELLOW "\x1b[33m"
#define C_WHITE "\x1b[37m"

namespace {

// Rooms entered through a door (or the cellar's trapdoor).
bool behind_a_door(const char *key)
{
  for (const char *k : {"guild_hall", "smithy", "store", "inn", "cellar"})
    if (std::strcmp(k, key) == 0)
      return true;
  return false;
}

bool in_room(int room, const char *a, const char *b)
{
  return std::strcmp(demo_rooms[room].key, a) == 0 || std::strcmp(demo_rooms[room].key, b) == 0;
}

} // namespace

const char *demo_world::walk_sound(int from, int to) const
{
  const bool through_door = behind_a_door(demo_rooms[from].key) != behind_a_door(demo_rooms[to].key);
  const bool trapdoor = in_room(from, "cellar", "cellar") || in_room(to, "cellar", "cellar");
  return through_door || trapdoor ? "demo/door" : "demo/footsteps";
}

void demo_world::cmd_buy(session &s, const std::string &)
{
  if (in_room(s.room, "market", "inn") || in_room(s.room, "store", "store")) {
    const char *what = in_room(s.room, "inn", "inn")       ? "The innkeeper pours you a mug of cider."
                       : in_room(s.room, "store", "store") ? "Old Hobb wraps a coil of rope for you."
                                                           : "The merchant hands you a ripe pear.";
    write(s, C_WHITE + std::string(what) + " You pay with a copper coin." C_RESET "\r\n");
    send(s, demo_record("sound", "demo/coin"));
    tell_room(s.room, &s, C_WHITE + s.name + " drops a coin on the counter." C_RESET);
  } else {
    write(s, C_WHITE "Nobody sells anything here. Try the market, the store or the inn." C_RESET "\r\n");
  }
  prompt(s);
}

void demo_world::cmd_practice(session &s, const std::string &)
{
  if (in_room(s.room, "guild_hall", "smithy")) {
    write(s, C_BOLD C_YELLOW "You swing a practice sword at the training post. CLANG!" C_RESET "\r\n");
    send(s, demo_record("sound", "demo/sword_hit"));
    tell_room(s.room, &s, C_YELLOW + s.name + " hacks at the training post." C_RESET);
  } else {
    write(s, C_WHITE "There is nothing to practise on here. The guild and the smithy have training posts." C_RESET
                     "\r\n");
  }
  prompt(s);
}
