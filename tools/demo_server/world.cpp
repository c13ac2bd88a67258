/*
 * Runs a small text world for each connected client. Each client gets a session, keyed by client
 * id, that moves through numbered stages: 0 asks for a name, 1 for a password, 2 is in the game
 * and 3 has quit. on_line trims each line and answers the client's protocol lines at any stage. It
 * then acts on the current stage; in stage 2 it maps button lines, tries directions and then the
 * command table by prefix. Plain text goes out through write, which escapes ';', while framed
 * records built by demo_record go out raw through send. Room exits are parsed once, in the
 * constructor, into room_exits, which every movement and exit query reads.
 */
#include "world.h"
#include "world_buttons.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <unistd.h>

// Colours as single-parameter sequences: the client reads one number per
// escape sequence, and ';' is reserved by the record framing anyway.
#define C_RESET "\x1b[0m"
#define C_BOLD "\x1b[1m"
#define C_RED "\x1b[31m"
#define C_GREEN "\x1b[32m"
#define C_YELLOW "\x1b[33m"
#define C_BLUE "\x1b[34m"
#define C_MAGENTA "\x1b[35m"
#define C_CYAN "\x1b[36m"
#define C_WHITE "\x1b[37m"

// Telnet: the Ombrith client hides typed text on IAC DONT ECHO and shows it
// again on IAC DO ECHO; ordinary telnet clients act on WILL / WONT ECHO
// instead, so both pairs are sent.
static const char echo_off[] = "\xff\xfb\x01\xff\xfe\x01";
static const char echo_on[] = "\xff\xfc\x01\xff\xfd\x01";

// Frames data as ";s<name>;<data>;e<name>;", first turning every ';' in the data into ',' so it
// cannot end the record early. For example, name "xpp" and data "5 40" give ";sxpp;5 40;expp;".
std::string demo_record(const std::string &name, const std::string &data)
{
  std::string clean = data;
  for (char &c : clean)
    if (c == ';')
      c = ',';
  return ";s" + name + ";" + clean + ";e" + name + ";";
}

// Doubles each ';' in plain text, so "a;b" goes out as "a;;b" and stays apart from the single ';'
// used by record framing. The 8 spare bytes reserved leave room for a few doubled characters
// without growing the buffer.
std::string demo_text(const std::string &text)
{
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == ';')
      out += ';';
  }
  return out;
}

// Breaks text into lines of at most `width` characters at spaces.
static std::string wrap(const std::string &text, size_t width)
{
  // Words are split on single spaces and each line ends in "\r\n". A word longer than width gets a
  // line of its own and is never broken. For example, at width 10 "aa bbb cccc dd" becomes "aa
  // bbb" and "cccc dd", because adding "cccc" would make 6+1+4=11 characters. Two spaces in a row
  // yield an empty word, which adds one space.
  std::string out, line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos)
      end = text.size();
    std::string word = text.substr(i, end - i);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Stepping past the space, or one past the end on the last word, moves to the next word and
    // ends the loop once the text runs out.
    i = end + 1;
  }
  if (!line.empty())
    out += line + "\r\n";
  return out;
}

static int game_minute() { return demo_game_minute(); }

static std::string game_time_text(int minute)
{
  // The minute counts from midnight: 0 shows as "12:00 am", and 750 gives hour 750/60%12=0, shown
  // as 12, minute 30, and "pm" because 750 is not below 720.
  int hour = minute / 60 % 12;
  char text[32];
  std::snprintf(text, sizeof(text), "%d:%02d %s", hour == 0 ? 12 : hour, minute % 60, minute < 720 ? "am" : "pm");
  return text;
}

// Each entry holds a word, the fewest letters that select it, its handler and its help text.
// on_line takes the first entry in this order that the typed word begins, when the typed word has
// at least the minimum letters. So "go" is rejected, while "gos" reaches gossip, because gossip
// needs 3 letters and no entry takes "go". Likewise "quit" must be typed in full.
const demo_world::command_def demo_world::commands[] = {
    {"look", 1, &demo_world::cmd_look, "look around"},
    {"exits", 2, &demo_world::cmd_exits, "list the ways out"},
    {"say", 2, &demo_world::cmd_say, "say something to the room (also: 'text)"},
    {"who", 2, &demo_world::cmd_who, "who is playing"},
    {"score", 2, &demo_world::cmd_score, "your health and progress"},
    {"time", 1, &demo_world::cmd_time, "the time of day"},
    {"show", 2, &demo_world::cmd_show, "point out a panel: show map, bars, exp, input, text, buttons, dirs, keys"},
    {"ring", 2, &demo_world::cmd_ring, "ring the bell (in the bell tower)"},
    {"touch", 2, &demo_world::cmd_touch, "touch something (try the runes in the clearing)"},
    {"buy", 2, &demo_world::cmd_buy, "buy something (at the market, in the store or in the inn)"},
    {"practice", 2, &demo_world::cmd_practice, "practise your swordplay (in the guild or the smithy)"},
    {"out", 3, &demo_world::cmd_out, "leave a building"},
    {"kill", 1, &demo_world::cmd_kill, "fight something (the rat in the inn's cellar)"},
    {"flee", 2, &demo_world::cmd_flee, "run from a fight"},
    {"wield", 2, &demo_world::cmd_wield, "draw your sword"},
    {"unwield", 3, &demo_world::cmd_unwield, "put your sword away"},
    {"sleep", 2, &demo_world::cmd_sleep, "sleep to heal faster"},
    {"wake", 2, &demo_world::cmd_wake, "wake up"},
    {"cast", 2, &demo_world::cmd_cast, "cast a spell: cast burning, cast shocking"},
    {"invite", 2, &demo_world::cmd_invite, "invite a companion into your group (in the Town Square)"},
    {"group", 2, &demo_world::cmd_group, "your group"},
    {"disband", 3, &demo_world::cmd_disband, "send your companions away"},
    {"gossip", 3, &demo_world::cmd_gossip, "talk to the whole village (the gossip channel)"},
    {"quests", 5, &demo_world::cmd_quests, "what the village needs of you (in the Quest Log window)"},
    {"news", 4, &demo_world::cmd_news, "the village news (in its window, from the Popups menu)"},
    {"recall", 3, &demo_world::cmd_recall, "pray to be taken back to the Town Square"},
    {"version", 4, &demo_world::cmd_version, "the version of this server"},
    {"help", 1, &demo_world::cmd_help, "this list"},
    {"quit", 4, &demo_world::cmd_quit, "leave the game"},
};

demo_world::demo_world(demo_tls_server &server) : server(server)
{
  // Every room starts with -1, meaning no exit, in every direction.
  room_exits.assign((size_t)demo_room_count, std::vector<int>((size_t)demo_direction_count, -1));
  // Each room's exits string reads as "direction=roomkey" pairs separated by spaces, such as
  // "north=square east=inn". A pair with an unknown direction or room key is logged and skipped.
  // Text after the last '=' pair is ignored.
  for (int r = 0; r < demo_room_count; ++r) {
    const char *p = demo_rooms[r].exits;
    while (p && *p) {
      while (*p == ' ')
        ++p;
      const char *eq = std::strchr(p, '=');
      if (!eq)
        break;
      const char *end = std::strchr(eq, ' ');
      if (!end)
        end = eq + std::strlen(eq);
      std::string direction(p, eq), target(eq + 1, end);
      int d = -1;
      for (int i = 0; i < demo_direction_count; ++i)
        if (direction == demo_directions[i].name)
          d = i;
      int t = find_room(target.c_str());
      if (d < 0 || t < 0)
        std::fprintf(stderr, "demo world: room '%s' has a bad exit '%s=%s'\n", demo_rooms[r].key, direction.c_str(),
                     target.c_str());
      else
        room_exits[(size_t)r][(size_t)d] = t;
      // end points at the separating space or at the terminator, so the next pass skips the spaces
      // or the loop stops.
      p = end;
    }
  }
}

// Linear search by key; -1 when no room has it.
int demo_world::find_room(const char *key) const
{
  for (int i = 0; i < demo_room_count; ++i)
    if (std::strcmp(demo_rooms[i].key, key) == 0)
      return i;
  return -1;
}

// The first room at those coordinates, or -1 when none is there.
int demo_world::room_at(int x, int y, int z) const
{
  for (int i = 0; i < demo_room_count; ++i)
    if (demo_rooms[i].x == x && demo_rooms[i].y == y && demo_rooms[i].z == z)
      return i;
  return -1;
}

int demo_world::exit_target(int room, int direction) const
{
  // Out-of-range rooms or directions answer -1, the same as a missing exit, instead of indexing
  // past the table.
  if (room < 0 || room >= demo_room_count || direction < 0 || direction >= demo_direction_count)
    return -1;
  return room_exits[(size_t)room][(size_t)direction];
}

int demo_world::exits_mask(int room) const
{
  // ORs together the exit_bit of every direction that has a target room.
  int mask = 0;
  for (int d = 0; d < demo_direction_count; ++d)
    if (exit_target(room, d) >= 0)
      mask |= demo_directions[d].exit_bit;
  return mask;
}

void demo_world::send(session &s, const std::string &bytes)
{
  // Once on_disconnected has cleared the client pointer, output to the session is silently
  // dropped.
  if (s.client)
    server.send(*s.client, bytes);
}

// Text goes through demo_text so any ';' it holds is escaped; records and telnet bytes use send
// directly.
void demo_world::write(session &s, const std::string &text) { send(s, demo_text(text)); }

void demo_world::prompt(session &s)
{
  char text[96];
  // Stats prompt on a fresh line; 96 bytes leave room for the colour sequences and three numbers.
  std::snprintf(text, sizeof(text), "\r\n" C_GREEN "<%dhp %dmn %dmv>" C_RESET " ", s.hp, s.mana, s.move);
  write(s, text);
}

void demo_world::send_status_records(session &s) { send_panel_records(s); }

void demo_world::tell_room(int room, const session *except, const std::string &text)
{
  // Only stage-2 sessions in that room, other than except, hear the text. Each gets it on a new
  // line followed by its own prompt.
  for (auto &entry : sessions) {
    session &other = entry.second;
    if (&other == except || other.stage != 2 || other.room != room)
      continue;
    write(other, "\r\n" + text);
    prompt(other);
  }
}

void demo_world::show_room(session &s, int direction)
{
  const room_def &r = demo_rooms[s.room];
  int mask = exits_mask(s.room);
  std::string dirs = "on ";
  // The exits mask goes out as two letters: its bits from 5 up, then its low five bits, each added
  // to 'A'. For example, mask 35 gives 35>>5=1, 'B', and 35&31=3, 'D', so "on BD".
  dirs += (char)('A' + (mask >> 5));
  dirs += (char)('A' + (mask & 31));
  const std::string sky = sky_record(s);
  // Stores the sky record just sent and makes the next one due sky_beat_ms from now.
  s.sent_sky = sky;
  s.next_sky_ms = demo_monotonic_ms() + sky_beat_ms;
  // The records (map, direction letters, area name, sky, room button) go out before the room's
  // text.
  send(s, map_record(s.room, direction) + demo_record("dirs", dirs) + demo_record("areaname", r.area) + sky +
              demo_room_button(r.key));

  std::string text = C_BOLD C_CYAN + std::string(r.name) + C_RESET "\r\n" C_WHITE + wrap(r.description, 76);
  std::string exit_list;
  for (int d = 0; d < demo_direction_count; ++d)
    if (exit_target(s.room, d) >= 0)
      exit_list += std::string(exit_list.empty() ? "" : " ") + demo_directions[d].name;
  // Exits are listed in direction-table order, or as "none" when the room has none.
  text += C_GREEN "[Exits: " + (exit_list.empty() ? std::string("none") : exit_list) + "]" C_RESET "\r\n";
  for (auto &entry : sessions) {
    const session &other = entry.second;
    if (&other != &s && other.stage == 2 && other.room == s.room)
      text += C_BOLD C_YELLOW + other.name + " is standing here." C_RESET "\r\n";
  }
  text += room_extras(s);
  write(s, text);

  // The guild switches the experience bar on, once, and says so.
  if (std::strcmp(r.key, "guild_hall") == 0 && !s.guild_visited) {
    s.guild_visited = true;
    quest_done(s, QUEST_GUILD);
    send(s, demo_record("config", "exp_bar enable") + demo_record("xpp", std::to_string(s.progress) + " 40"));
    write(s, C_BOLD C_YELLOW "The guildmaster says, 'I have switched on your experience bar: watch it fill as you "
             "learn.'" C_RESET "\r\n");
  }
}

// 32 lower-case hexadecimal digits for a client that has no identifier of
// its own yet.
static std::string new_client_identifier()
{
  // rand is seeded once per process from the time XORed with the process id. Each of the 32 draws
  // then picks one of the 16 digits.
  static bool seeded = false;
  if (!seeded) {
    std::srand((unsigned)std::time(nullptr) ^ (unsigned)getpid());
    seeded = true;
  }
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i)
    id += hex[std::rand() % 16];
  return id;
}

void demo_world::enter_game(session &s)
{
  s.stage = 2;
  // When the start room's key is not found, the player starts in room 0.
  s.room = find_room(demo_start_room);
  if (s.room < 0)
    s.room = 0;
  std::fprintf(stderr, "demo world: %s entered the game\n", s.name.c_str());
  // The client logs the player in under this name (its window title and
  // character settings follow). A client still using the default
  // identifier it made for itself gets a real one.
  send(s, demo_record("login", s.name));
  send(s, demo_login_buttons());
  send_login_popups(s);
  // Only the first word of the client's identification counts. A client that sent none, or one
  // whose first word starts with "DFLT" (for example "DFLT1234 1.0"), is sent a fresh identifier.
  std::string id = s.client_id.substr(0, s.client_id.find(' '));
  if (id.empty() || id.compare(0, 4, "DFLT") == 0) {
    std::string fresh = new_client_identifier();
    std::fprintf(stderr, "demo world: giving %s the identifier %s\n", s.name.c_str(), fresh.c_str());
    send(s, demo_record("uuid", fresh));
  }
  write(s, "\r\n" C_BOLD C_YELLOW "Welcome to Ombrith, " + s.name + "!" C_RESET "\r\n" C_WHITE
           "Type " C_BOLD C_YELLOW "help" C_RESET C_WHITE " for the list of commands. Walk with " C_BOLD C_YELLOW
           "north" C_RESET C_WHITE ", " C_BOLD C_YELLOW "east" C_RESET C_WHITE ", " C_BOLD C_YELLOW "south" C_RESET
           C_WHITE ", " C_BOLD C_YELLOW "west" C_RESET C_WHITE " (or n, e, s, w) and the rest." C_RESET "\r\n" C_WHITE
           "The flashing box at the bottom is your command line: type there. " C_BOLD C_YELLOW "show" C_RESET C_WHITE
           " points out the other panels." C_RESET "\r\n" C_WHITE "The buttons on the right run the commands a "
           "newcomer needs; " C_BOLD C_YELLOW "show dirs" C_RESET C_WHITE " adds buttons to walk with, " C_BOLD
           C_YELLOW "show keys" C_RESET C_WHITE " the function keys F1 to F8." C_RESET "\r\n\r\n");
  welcome_tell(s);
  send(s, demo_record("config", "input_window flash"));
  send(s, demo_record("xpp", std::to_string(s.progress) + " 40"));
  send_panel_records(s, true);
  // The room is shown before the first prompt, and the room hears of the arrival only after that.
  show_room(s, -1);
  prompt(s);
  tell_room(s.room, &s, C_BOLD C_YELLOW + s.name + " appears in a shimmer of light." C_RESET);
}

void demo_world::walk(session &s, int direction)
{
  // A direction outside the table is ignored with no reply.
  if (direction < 0 || direction >= demo_direction_count)
    return;
  int target = exit_target(s.room, direction);
  const direction_def &d = demo_directions[direction];
  // A wall, or a door that stays shut: the map jolts against the direction.
  std::string blocked = target < 0 ? std::string("Alas, you cannot go that way.") : locked_door_text(s.room, direction);
  if (!blocked.empty()) {
    write(s, C_RED + blocked + C_RESET "\r\n");
    // Only move codes 'A' to 'H' send a walkfail, as the numbers 0 to 7; for example 'C' sends
    // "2".
    if (d.move_code >= 'A' && d.move_code <= 'H')
      send(s, demo_record("walkfail", std::to_string(d.move_code - 'A')));
    prompt(s);
    return;
  }
  // The fight is left, the old room told and the sound picked from the old and new rooms, all
  // before the room changes.
  leave_fight(s);
  tell_room(s.room, &s, C_YELLOW + s.name + " leaves " + d.name + "." C_RESET);
  send(s, demo_record("sound", walk_sound(s.room, target)));
  s.room = target;
  // Each step costs one movement point, but movement never drops below 1 this way.
  if (s.move > 1)
    --s.move;
  show_room(s, direction);
  villager_tells_on_arrival(s);
  send_status_records(s);
  prompt(s);
  // The new room hears of the arrival only after the walker has seen the room and a prompt.
  tell_room(s.room, &s, C_YELLOW + s.name + " arrives." C_RESET);
}

void demo_world::cmd_look(session &s, const std::string &)
{
  show_room(s, -1);
  prompt(s);
}

void demo_world::cmd_exits(session &s, const std::string &)
{
  std::string text = C_GREEN "Obvious exits:" C_RESET "\r\n";
  for (int d = 0; d < demo_direction_count; ++d) {
    int t = exit_target(s.room, d);
    if (t >= 0) {
      char line[160];
      // Each direction name is padded to 10 columns, followed by the name of the room it leads to.
      std::snprintf(line, sizeof(line), C_GREEN "  %-10s" C_WHITE "- %s" C_RESET "\r\n", demo_directions[d].name,
                    demo_rooms[t].name);
      text += line;
    }
  }
  write(s, text);
  prompt(s);
}

void demo_world::cmd_say(session &s, const std::string &args)
{
  if (args.empty()) {
    write(s, "Say what?\r\n");
  } else {
    // The speaker gets their own echo; everyone else in the room gets it through tell_room.
    write(s, C_BOLD C_YELLOW "You say, '" + args + "'" C_RESET "\r\n");
    tell_room(s.room, &s, C_BOLD C_YELLOW + s.name + " says, '" + args + "'" C_RESET);
  }
  prompt(s);
}

void demo_world::cmd_who(session &s, const std::string &)
{
  std::string text = C_BOLD C_WHITE "Players in Ombrith:" C_RESET "\r\n";
  int count = 0;
  for (auto &entry : sessions) {
    const session &other = entry.second;
    // Lists every stage-2 player, the caller included, with their room, then a count with "player"
    // or "players".
    if (other.stage != 2)
      continue;
    text += C_CYAN "  " + other.name + C_WHITE " - " + demo_rooms[other.room].name + C_RESET "\r\n";
    ++count;
  }
  text += C_WHITE + std::to_string(count) + (count == 1 ? " player" : " players") + " online." C_RESET "\r\n";
  write(s, text);
  prompt(s);
}

void demo_world::cmd_score(session &s, const std::string &)
{
  char text[512];
  // Progress is kept in tenths of a percent: 125 prints as "12.5%".
  std::snprintf(text, sizeof(text),
                C_WHITE "You are " C_BOLD C_CYAN "%s" C_RESET C_WHITE ", a newcomer to Ombrith." C_RESET "\r\n"
                C_RED "  Health   %d/%d" C_RESET "\r\n" C_BLUE "  Mana     %d/%d" C_RESET "\r\n" C_GREEN
                "  Movement %d/%d" C_RESET "\r\n" C_MAGENTA "  Progress %d.%d%% to the next level" C_RESET "\r\n",
                s.name.c_str(), s.hp, s.max_hp, s.mana, s.max_mana, s.move, s.max_move, s.progress / 10,
                s.progress % 10);
  write(s, text);
  send_status_records(s);
  prompt(s);
}

void demo_world::cmd_time(session &s, const std::string &)
{
  write(s, C_WHITE "It is " + game_time_text(game_minute()) + " in Ombrith." C_RESET "\r\n");
  prompt(s);
}

void demo_world::cmd_show(session &s, const std::string &args)
{
  // Each word makes the client point out one of its panels.
  static const struct {
    const char *word;
    const char *config;
    const char *text;
  } panels[] = {
      {"map", "automap flash", "The map of the rooms around you flashes."},
      {"bars", "status_bar flash", "Your health, mana and movement bars flash."},
      {"exp", "exp_bar enable", "The experience bar is switched on."},
      {"input", "input_window flash", "Your command line flashes: everything you type goes there."},
      {"text", "main_window flash", "The text window flashes: the game's words appear there."},
      {"buttons", "hint_buttons flash", "The buttons on the right flash: each runs a command for you."},
      {"dirs", "direction_buttons enable", "Buttons to walk with appear; the lit ones lead somewhere."},
      {"keys", "fkey_buttons enable", "The function keys F1 to F8 appear under the text, with what they do."},
  };
  // Only the first word counts, in lower case. The first panel whose word begins with it wins, so
  // "b" means bars and "bu" means buttons. An empty word, or one longer than a panel word, matches
  // none and gets the usage line.
  std::string word = args.substr(0, args.find(' '));
  for (char &c : word)
    c = (char)std::tolower((unsigned char)c);
  for (const auto &p : panels) {
    if (!word.empty() && std::strncmp(p.word, word.c_str(), word.size()) == 0) {
      send(s, demo_record("config", p.config));
      write(s, C_WHITE + std::string(p.text) + C_RESET "\r\n");
      prompt(s);
      return;
    }
  }
  write(s, C_WHITE "Show what? Try " C_BOLD C_YELLOW "show map" C_RESET C_WHITE ", " C_BOLD C_YELLOW "show bars"
           C_RESET C_WHITE ", " C_BOLD C_YELLOW "show exp" C_RESET C_WHITE ", " C_BOLD C_YELLOW "show input"
           C_RESET C_WHITE ", " C_BOLD C_YELLOW "show text" C_RESET C_WHITE ", " C_BOLD C_YELLOW "show buttons"
           C_RESET C_WHITE ", " C_BOLD C_YELLOW "show dirs" C_RESET C_WHITE " or " C_BOLD C_YELLOW "show keys"
           C_RESET C_WHITE "." C_RESET "\r\n");
  prompt(s);
}

void demo_world::cmd_ring(session &s, const std::string &)
{
  // The bell works only in the room keyed "bell_tower".
  if (std::strcmp(demo_rooms[s.room].key, "bell_tower") != 0) {
    write(s, C_WHITE "There is no bell here. The great bell hangs in the tower above the temple steps." C_RESET
                     "\r\n");
    prompt(s);
    return;
  }
  // A bell byte, and the text window glows gold and fades back.
  write(s, C_BOLD C_YELLOW "You pull the rope. BONG! The whole tower shakes." C_RESET "\a\r\n");
  send(s, demo_record("event", "colorflash ffd700 000000 25"));
  send(s, demo_record("sound", "demo/bell"));
  quest_done(s, QUEST_BELL);
  tell_room(s.room, &s, C_BOLD C_YELLOW + s.name + " rings the great bell. BONG!" C_RESET);
  prompt(s);
}

void demo_world::cmd_touch(session &s, const std::string &args)
{
  // Needs the room keyed "clearing" and "rune" somewhere in the arguments. The match is
  // case-sensitive, so "runes" works and "Runes" does not.
  if (std::strcmp(demo_rooms[s.room].key, "clearing") != 0 || args.find("rune") == std::string::npos) {
    write(s, C_WHITE "You feel nothing special." C_RESET "\r\n");
    prompt(s);
    return;
  }
  // Green light, fading to blue, then to dark.
  write(s, C_BOLD C_GREEN "The runes flare with green light under your fingers, then fade through blue." C_RESET
                          "\r\n");
  send(s, demo_record("event", "colorflash 00ff80 000000 15 0040ff 15 000000 20"));
  quest_done(s, QUEST_RUNES);
  prompt(s);
}

void demo_world::cmd_help(session &s, const std::string &)
{
  std::string text = C_BOLD C_WHITE "Commands:" C_RESET "\r\n";
  size_t help_width = 0;
  // The first column is two wider than the longest command word. With "practice", 8 letters, the
  // second column starts 10 characters after the indent.
  for (const command_def &c : commands)
    help_width = std::max(help_width, std::strlen(c.word));
  for (const command_def &c : commands) {
    char line[160];
    // The command and its text in two columns, with at least two spaces
    // between them whatever the command's length.
    std::snprintf(line, sizeof(line), C_BOLD C_YELLOW "  %-*s" C_RESET C_WHITE "%s" C_RESET "\r\n",
                  (int)help_width + 2, c.word, c.help);
    text += line;
  }
  text += C_BOLD C_WHITE "Directions:" C_RESET C_WHITE;
  for (int d = 0; d < demo_direction_count; ++d)
    text += std::string(" ") + demo_directions[d].name + " (" + demo_directions[d].abbreviation + ")";
  text += C_RESET "\r\n";
  write(s, text);
  prompt(s);
}

void demo_world::cmd_quit(session &s, const std::string &args)
{
  // The client asks "quit -check" before it offers to log the character
  // off; nothing stops a character from leaving this world.
  if (args == "-check") {
    write(s, C_WHITE "You could leave the game safely right now." C_RESET "\r\n");
    prompt(s);
    return;
  }
  write(s, C_BOLD C_YELLOW "Farewell, " + s.name + ". Come back soon!" C_RESET "\r\n");
  // The client learns that the character is gone before the connection
  // ends, as from the game's own logoff.
  send(s, demo_record("event", "logoff"));
  // Stage 3 takes the session out of who lists and room messages. When the connection's close
  // later reaches on_disconnected, the session is erased without a "has left" message.
  s.stage = 3;
  tell_room(s.room, &s, C_YELLOW + s.name + " fades away." C_RESET);
  if (s.client)
    server.close_client(*s.client);
}

void demo_world::cmd_recall(session &s, const std::string &)
{
  const int square = find_room(demo_start_room);
  // When the start room's key is not found, or the player is already there, nothing moves and the
  // same message is shown.
  if (square < 0 || s.room == square) {
    write(s, C_WHITE "You are already in the Town Square." C_RESET "\r\n");
    prompt(s);
    return;
  }
  // Leaves the fight and tells the old room before the player is moved to the square.
  leave_fight(s);
  write(s, C_BOLD C_CYAN "You pray to be taken home. The world blurs around you..." C_RESET "\r\n");
  tell_room(s.room, &s, C_YELLOW + s.name + " disappears in a shimmer of light." C_RESET);
  s.room = square;
  show_room(s, -1);
  send_status_records(s);
  prompt(s);
  tell_room(s.room, &s, C_BOLD C_YELLOW + s.name + " appears in a shimmer of light." C_RESET);
}

void demo_world::cmd_version(session &s, const std::string &)
{
  write(s, C_WHITE "Ombrith demo server " OMBRITH_DEMO_SERVER_VERSION
                   ": a small world on your own machine to try the client." C_RESET "\r\n");
  prompt(s);
}

void demo_world::unbound_function_key(session &s, const std::string &key)
{
  // "cf10" is Ctrl+F10, "sf10" Shift+F10, "f10" the key alone.
  std::string name = key[0] == 'c' ? "Ctrl+" : key[0] == 's' ? "Shift+" : "";
  // The last two characters are the key's number, with a leading zero dropped. For example, "sf01"
  // becomes "Shift+F1" and "f10" becomes "F10".
  std::string number = key.substr(key.size() - 2);
  if (number[0] == '0')
    number.erase(0, 1);
  name += "F" + number;
  write(s, C_WHITE "Nothing happens: " + name + " has no command in this world. F1 to F8 run the commands on the "
                     "buttons at the bottom of the window (" C_BOLD C_YELLOW "show keys" C_RESET C_WHITE ")." C_RESET
                     "\r\n");
  prompt(s);
}

void demo_world::on_connected(demo_client &client)
{
  // operator[] creates the session for a new client id; it starts at the name question.
  session &s = sessions[client.id];
  s.client = &client;
  std::fprintf(stderr, "demo world: connection from %s\n", client.peer.c_str());
  write(s, "\r\n" C_BOLD C_CYAN "        O M B R I T H" C_RESET "\r\n" C_CYAN "   ~ a small world to try the client ~" C_RESET
           "\r\n\r\n" C_WHITE "This demo server runs on your own machine. Any name and password will do." C_RESET
           "\r\n\r\n" C_BOLD C_WHITE "By what name do you wish to be known? " C_RESET);
}

void demo_world::on_handshake_failed(demo_client &client, const std::string &reason)
{
  std::fprintf(stderr, "demo world: TLS handshake with %s failed: %s\n", client.peer.c_str(), reason.c_str());
}

void demo_world::on_disconnected(demo_client &client)
{
  auto found = sessions.find(client.id);
  if (found == sessions.end())
    return;
  session &s = found->second;
  std::fprintf(stderr, "demo world: %s disconnected\n", s.name.empty() ? client.peer.c_str() : s.name.c_str());
  // The client pointer is cleared first, so nothing is sent to the closed connection while the
  // room is told.
  s.client = nullptr;
  if (s.stage == 2)
    tell_room(s.room, &s, C_YELLOW + s.name + " has left the game." C_RESET);
  sessions.erase(found);
}

void demo_world::on_line(demo_client &client, const std::string &raw)
{
  auto found = sessions.find(client.id);
  if (found == sessions.end())
    return;
  session &s = found->second;
  std::string line = raw;
  // Trailing carriage returns and spaces are removed, then leading spaces, so "  look \r" becomes
  // "look".
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  size_t lead = line.find_first_not_of(' ');
  line = lead == std::string::npos ? "" : line.substr(lead);

  // The client's own protocol lines: its identification on connect, the
  // ping (answered at once, so the client can show the round trip), and
  // its settings and popup reports, which this world only notes.
  if (line.compare(0, 9, "_mClient ") == 0) {
    s.client_id = line.substr(9);
    std::fprintf(stderr, "demo world: client identifies as '%s'\n", s.client_id.c_str());
    return;
  }
  if (line == "mcping") {
    send(s, demo_record("event", "mcpong"));
    return;
  }
  if (line.compare(0, 10, "mclstatus ") == 0)
    return;
  if (line.compare(0, 10, "mclwindow ") == 0) {
    note_popup_line(s, line);
    return;
  }

  if (s.stage == 0) {
    // A name needs 2 to 15 letters and nothing else. It is stored with only the first letter
    // capitalised, so "aLiCe" becomes "Alice".
    bool ok = line.size() >= 2 && line.size() <= 15;
    for (char c : line)
      ok = ok && std::isalpha((unsigned char)c);
    if (!ok) {
      write(s, "\r\n" C_RED "A name has 2 to 15 letters and nothing else." C_RESET "\r\n" C_BOLD C_WHITE
               "By what name do you wish to be known? " C_RESET);
      return;
    }
    s.name = line;
    for (char &c : s.name)
      c = (char)std::tolower((unsigned char)c);
    s.name[0] = (char)std::toupper((unsigned char)s.name[0]);
    s.stage = 1;
    write(s, "\r\n" C_WHITE "Greetings, " C_BOLD C_CYAN + s.name + C_RESET C_WHITE ". Choose a password: " C_RESET);
    // Typed text is hidden for the password.
    send(s, echo_off);
    return;
  }
  if (s.stage == 1) {
    // Any non-empty password is accepted; typed text is shown again before the player enters the
    // game.
    if (line.empty()) {
      write(s, "\r\n" C_RED "A password cannot be empty." C_RESET "\r\n" C_WHITE "Password: " C_RESET);
      return;
    }
    send(s, echo_on);
    enter_game(s);
    return;
  }
  // Stage-3 sessions, and any other stage, ignore further lines.
  if (s.stage != 2)
    return;

  if (line.empty()) {
    prompt(s);
    return;
  }
  // What the client's buttons and function keys send.
  line = demo_button_line(line);
  // The answer starts on a line of its own, after the client's echo of the
  // command.
  write(s, "\r\n");
  // A leading apostrophe is shorthand for say: "' hi there" says "hi there".
  if (line[0] == '\'') {
    std::string said = line.substr(1);
    size_t start = said.find_first_not_of(' ');
    cmd_say(s, start == std::string::npos ? "" : said.substr(start));
    return;
  }
  // The first word is the command, and the arguments start at the next non-space character after
  // it.
  size_t space = line.find(' ');
  std::string word = line.substr(0, space);
  std::string args;
  if (space != std::string::npos) {
    size_t start = line.find_first_not_of(' ', space);
    if (start != std::string::npos)
      args = line.substr(start);
  }
  for (char &c : word)
    c = (char)std::tolower((unsigned char)c);

  if (demo_function_key_word(word)) {
    unbound_function_key(s, word);
    return;
  }

  // A whole direction name or its abbreviation first ("south" is also the
  // beginning of "southeast"), then the beginning of a name.
  for (int d = 0; d < demo_direction_count; ++d) {
    if (word == demo_directions[d].abbreviation || word == demo_directions[d].name) {
      walk(s, d);
      return;
    }
  }
  // Then the first direction, in table order, whose name begins with the word. Any word that
  // begins some direction name walks and so never reaches the command table.
  for (int d = 0; d < demo_direction_count; ++d) {
    if (std::strncmp(demo_directions[d].name, word.c_str(), word.size()) == 0) {
      walk(s, d);
      return;
    }
  }
  for (const command_def &c : commands) {
    // The word must have at least the entry's minimum letters, no more letters than the entry's
    // word, and be its beginning. For example, "prac" runs practice.
    if (word.size() >= (size_t)c.minimum && word.size() <= std::strlen(c.word) &&
        std::strncmp(c.word, word.c_str(), word.size()) == 0) {
      (this->*c.handler)(s, args);
      return;
    }
  }
  write(s, C_WHITE "Huh? Type " C_BOLD C_YELLOW "help" C_RESET C_WHITE " for the list of commands." C_RESET "\r\n");
  prompt(s);
}
