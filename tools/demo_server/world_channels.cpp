// The demo world's channels: the villagers chatter on "gossip" now and
// then, the player can gossip too, and a villager speaks to the player on
// "tells" at login and when the player first comes into certain rooms.
// Channel text is framed by the chdiv and chudiv records, so the client
// shows it in its channel window's tabs.
#include <cstdlib>
#include <cstring>

#include "world.h"

#define C_RESET "\x1b[0m"
#define C_BOLD "\x1b[1m"
#define C_GREEN "\x1b[32m"
#define C_YELLOW "\x1b[33m"
#define C_MAGENTA "\x1b[35m"
#define C_CYAN "\x1b[36m"
#define C_WHITE "\x1b[37m"

namespace {

const struct {
  const char *who;
  const char *text;
} village_gossip[] = {
    {"Bran", "Has anyone seen my whetstone? I left it by the well."},
    {"Lira", "The ferry is late again. Third time this week!"},
    {"Old Tam", "Mark my words, there is more than a rat in that cellar."},
    {"Mara", "Fresh bread at the Leaping Fish, while it lasts!"},
    {"Brother Aldo", "The great bell wants ringing. Any volunteers?"},
    {"Pip", "I saw lights in the Deep Wood last night. Green ones."},
    {"Hob", "Swords sharpened at the smithy, two coppers apiece."},
};

// What a villager says to a player who first comes into the room.
const struct {
  const char *room;
  const char *who;
  const char *text;
} room_tells[] = {
    {"inn", "Mara the innkeeper", "Mind the rat in the cellar, love. It bites."},
    {"guild_hall", "The guildmaster", "Type quests to see what the village needs of you."},
    {"smithy", "Hob the smith", "A sword is no use in its sheath: wield it before you fight."},
    {"bell_tower", "Brother Aldo", "Go on, ring it. The whole valley will hear."},
    {"clearing", "A soft voice", "Touch the runes, traveller."},
};

// The first chatter comes soon after someone plays, the rest every 20 to
// 45 seconds.
const long long first_gossip_ms = 8000;

std::string tell_text(const char *who, const char *text)
{
  return C_BOLD C_MAGENTA + std::string(who) + " tells you, '" + text + "'" C_RESET "\r\n";
}

} // namespace

void demo_world::send_channel(session &s, const char *channel, const std::string &text)
{
  send(s, demo_record("chdiv", channel) + demo_text(text) + ";tchudiv;");
}

void demo_world::cmd_gossip(session &s, const std::string &args)
{
  if (args.empty()) {
    write(s, C_WHITE "Gossip what?" C_RESET "\r\n");
    prompt(s);
    return;
  }
  send_channel(s, "gossip", C_CYAN "You gossip, '" + args + "'" C_RESET "\r\n");
  for (auto &entry : sessions) {
    session &other = entry.second;
    if (&other != &s && other.stage == 2)
      send_channel(other, "gossip", C_CYAN + s.name + " gossips, '" + args + "'" C_RESET "\r\n");
  }
  prompt(s);
}

void demo_world::villager_tells_on_arrival(session &s)
{
  const char *room = demo_rooms[s.room].key;
  for (const auto &t : room_tells) {
    if (std::strcmp(t.room, room) != 0 || s.greeted_in.count(room))
      continue;
    s.greeted_in.insert(room);
    send_channel(s, "tells", tell_text(t.who, t.text));
  }
}

void demo_world::channel_tick(long long now)
{
  if (next_gossip_ms == 0)
    next_gossip_ms = now + first_gossip_ms;
  if (now < next_gossip_ms)
    return;
  next_gossip_ms = now + 20000 + std::rand() % 25000;
  const auto &g = village_gossip[gossip_turn++ % (sizeof(village_gossip) / sizeof(village_gossip[0]))];
  for (auto &entry : sessions) {
    session &s = entry.second;
    if (s.stage == 2 && s.client)
      send_channel(s, "gossip", C_CYAN + std::string(g.who) + " gossips, '" + g.text + "'" C_RESET "\r\n");
  }
}

void demo_world::welcome_tell(session &s)
{
  send_channel(s, "tells",
               tell_text("Lira", ("Welcome, " + s.name +
                                  "! Type quests to see what needs doing, and gossip to talk to the whole village.")
                                     .c_str()));
}
