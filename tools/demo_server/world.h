// The demo world: a village and a wood to walk, a login with a hidden
// password, coloured room text, a few commands, and the records that drive
// the client's panels (login, uuid, map, dirs, areaname, hp, xpp, skystate,
// icons, config commands, colour flashes, sounds of the demo soundpack, and
// mcpong answers to mcping).
// Rooms, directions and commands are tables: extending the world means adding
// rows (world_data.cpp) and, for a new command, one handler.
#ifndef OMBRITH_DEMO_SERVER_WORLD_H
#define OMBRITH_DEMO_SERVER_WORLD_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tls_server.h"

struct room_def {
  const char *key;
  const char *name;
  const char *area;
  int x, y, z;     // position on the map (x east, y south); one level z is drawn at a time
  int terrain;     // automap terrain colour index (0-34)
  int flags;       // automap marks: 1 star, 2 road, 4 trail, 8 up chevron, 16 down chevron
  int outdoors;    // the sky is visible
  const char *exits; // "north=key east=key ..."
  const char *description;
};

extern const room_def demo_rooms[];
extern const int demo_room_count;
extern const char *const demo_start_room;

struct direction_def {
  const char *name;
  const char *abbreviation;
  int dx, dy, dz;
  char move_code; // first character of the map record: how the map scrolls in
  int exit_bit;   // bit of the exits value in the dirs record
  int reverse;    // index of the opposite direction
};

extern const direction_def demo_directions[];
extern const int demo_direction_count;

// The minute of the game day (0-1439) on the demo world's fast clock.
int demo_game_minute();
// How often the skystate record goes out while nothing else sends it.
const long long sky_beat_ms = 1000;

// ";s" name ";" data ";e" name ";", with any ';' in the data replaced.
std::string demo_record(const std::string &name, const std::string &data);
// Game text with every ';' doubled, as the stream framing requires.
std::string demo_text(const std::string &text);

class demo_world : public demo_server_handler {
public:
  explicit demo_world(demo_tls_server &server);

  void on_connected(demo_client &client) override;
  void on_line(demo_client &client, const std::string &line) override;
  void on_disconnected(demo_client &client) override;
  void on_handshake_failed(demo_client &client, const std::string &reason) override;
  // The game clock, weather, fights, healing and spells run on this timer.
  int timer_ms() override;
  void on_timer() override;

  struct session {
    demo_client *client = nullptr;
    int stage = 0; // 0 asking the name, 1 asking the password, 2 playing
    std::string name;
    std::string client_id; // the identification line of the Ombrith client
    bool guild_visited = false; // the experience bar was switched on
    int room = 0;
    int hp = 120, max_hp = 150, mana = 30, max_mana = 40, move = 88, max_move = 100;

    // The status panels' side of play (world_status.cpp): the fight with the
    // cellar rat, experience, the status icons, the group of companions and
    // what was last sent of each, so that records go out only on change.
    int enemy_percent = 0;              // the rat's health while fighting, 0 = no fight
    long long next_round_ms = 0;
    long long rat_back_ms = 0;          // the rat is dead until then
    int progress = 250;                 // towards the next level, tenths of a percent
    bool wielding = false, asleep = false;
    long long burn_until_ms = 0, shock_until_ms = 0, sick_until_ms = 0;
    bool companion_in_group[2] = {false, false};
    int companion_hp[2] = {90, 60};
    std::string sent_hp, sent_icons, sent_group, sent_sky;
    long long next_sky_ms = 0; // when the sky is sent again

    // Channels and popups (world_channels.cpp, world_popups.cpp): the
    // quests done (bits of demo_quest), the popup windows the client has
    // open (from its mclwindow lines) and the rooms whose villager has
    // spoken to the player.
    int quests_done = 0;
    std::set<std::string> open_popups;
    std::set<std::string> greeted_in;
  };

  // The village's quests, as bits of session::quests_done.
  enum demo_quest {
    QUEST_GUILD = 1,
    QUEST_BELL = 2,
    QUEST_RUNES = 4,
    QUEST_RAT = 8,
    QUEST_COMPANION = 16,
  };

  // The map record for a room, as if the player just walked in direction
  // `direction` (an index into demo_directions, or -1) (world_map.cpp).
  std::string map_record(int room, int direction) const;
  // What the player is told at a locked door in that direction; empty when
  // there is none.
  std::string locked_door_text(int room, int direction) const;
  // The exits value of the dirs record.
  int exits_mask(int room) const;
  int find_room(const char *key) const;
  int room_at(int x, int y, int z) const;
  int exit_target(int room, int direction) const;

private:
  typedef void (demo_world::*command_handler)(session &, const std::string &);
  struct command_def {
    const char *word;
    int minimum; // shortest accepted abbreviation
    command_handler handler;
    const char *help;
  };
  static const command_def commands[];

  void send(session &s, const std::string &bytes);
  void write(session &s, const std::string &text);
  void prompt(session &s);
  void enter_game(session &s);
  void show_room(session &s, int direction);
  void send_status_records(session &s);
  void tell_room(int room, const session *except, const std::string &text);
  void walk(session &s, int direction);

  void cmd_look(session &s, const std::string &args);
  void cmd_exits(session &s, const std::string &args);
  void cmd_say(session &s, const std::string &args);
  void cmd_who(session &s, const std::string &args);
  void cmd_score(session &s, const std::string &args);
  void cmd_time(session &s, const std::string &args);
  void cmd_help(session &s, const std::string &args);
  void cmd_show(session &s, const std::string &args);
  void cmd_ring(session &s, const std::string &args);
  void cmd_touch(session &s, const std::string &args);
  // Sounds of the demo soundpack (world_sounds.cpp).
  void cmd_buy(session &s, const std::string &args);
  void cmd_practice(session &s, const std::string &args);
  // The sound of walking from one room into another: a door where there is
  // one, footsteps otherwise.
  const char *walk_sound(int from, int to) const;
  void cmd_out(session &s, const std::string &args); // world_buttons.cpp
  void cmd_quit(session &s, const std::string &args);
  void cmd_recall(session &s, const std::string &args);
  void cmd_version(session &s, const std::string &args);
  // A function key the world gives no command ("f10", "cf01", ...).
  void unbound_function_key(session &s, const std::string &key);

  // Channels (world_channels.cpp): text for one channel tab of the client,
  // the player's own gossip, a villager's word when the player arrives
  // somewhere, and the villagers' chatter now and then.
  void send_channel(session &s, const char *channel, const std::string &text);
  void cmd_gossip(session &s, const std::string &args);
  void welcome_tell(session &s);
  void villager_tells_on_arrival(session &s);
  void channel_tick(long long now);
  long long next_gossip_ms = 0;
  size_t gossip_turn = 0;

  // Popups (world_popups.cpp): the Quest Log and the news, defined at
  // login; their contents diverted into them; the client's mclwindow lines.
  void send_login_popups(session &s);
  void cmd_quests(session &s, const std::string &args);
  void cmd_news(session &s, const std::string &args);
  void note_popup_line(session &s, const std::string &line);
  // Marks a quest done and, when the Quest Log is open, shows it anew.
  void quest_done(session &s, int quest);
  std::string quest_log(const session &s) const;

  // Status panels in play (world_status.cpp).
  void cmd_kill(session &s, const std::string &args);
  void cmd_flee(session &s, const std::string &args);
  void cmd_wield(session &s, const std::string &args);
  void cmd_unwield(session &s, const std::string &args);
  void cmd_sleep(session &s, const std::string &args);
  void cmd_wake(session &s, const std::string &args);
  void cmd_cast(session &s, const std::string &args);
  void cmd_invite(session &s, const std::string &args);
  void cmd_group(session &s, const std::string &args);
  void cmd_disband(session &s, const std::string &args);
  // The skystate record for the room the player stands in.
  std::string sky_record(const session &s) const;
  // What the room shows of the fight and the companions.
  std::string room_extras(const session &s) const;
  // hp, icons and group records, each only when it changed.
  void send_panel_records(session &s, bool force = false);
  // Ends a fight when the player leaves the room.
  void leave_fight(session &s);
  void fight_round(session &s, long long now);
  void heal_tick(session &s);
  long long next_timer_ms = 0;
  long long next_heal_ms = 0;
  int last_clock_minute = -1;

  demo_tls_server &server;
  std::map<int, session> sessions; // by client id
  std::vector<std::vector<int>> room_exits; // room -> direction -> room index, or -1
};

#endif
