/*
 * Builds the button and function-key records the world sends, and turns the words those buttons
 * send back into ordinary commands. demo_login_buttons clears the panel and labels hint buttons b1
 * to b5 and keys bf1 to bf8 once at login. demo_room_button reuses slot b7 for the current room's
 * own command, or empties it. cmd_out is the handler behind the rooms' "out" buttons.
 */
#include "world_buttons.h"

#include <cctype>
#include <cstring>

#include "world.h"

namespace {

// The hint buttons every player gets, in a block from the top.
const struct {
  const char *caption;
  const char *command;
} hint_buttons[] = {
    {"Look", "look"}, {"Exits", "exits"}, {"Score", "score"}, {"Who", "who"}, {"Help", "help"},
};

// The button of a room's own command, apart from the others.
const char room_button_record[] = "b7";
// Each room key is matched with strcmp, and a room with no row gets an empty b7. The cellar's
// "Climb Out" works because cmd_out falls back to the way up when no exit reaches the open air.
const struct {
  const char *room;
  const char *caption;
  const char *command;
} room_buttons[] = {
    {"bell_tower", "Ring Bell", "ring bell"}, {"clearing", "Touch Runes", "touch runes"},
    {"guild_hall", "Go Out", "out"},          {"smithy", "Go Out", "out"},
    {"inn", "Go Out", "out"},                 {"cellar", "Climb Out", "out"},
};

// F1 to F8: caption and the command the key runs.
const struct {
  // Row order is the key number: demo_button_line sends "f03" to row 2, which is "score".
  const char *caption;
  const char *command;
} function_keys[] = {
    {"Look", "look"},          {"Exits", "exits"},       {"Score", "score"}, {"Who", "who"},
    {"Time", "time"},          {"Say hello", "say hello"}, {"Show map", "show map"}, {"Help", "help"},
};

// The short words of the client's direction buttons.
const struct {
  const char *word;
  const char *direction;
} direction_words[] = {
    {"nwest", "northwest"}, {"neast", "northeast"}, {"swest", "southwest"}, {"seast", "southeast"},
};

} // namespace

// Hint buttons carry caption and command split by a newline; function keys get only captions,
// since demo_button_line supplies their commands.
std::string demo_login_buttons()
{
  std::string records = demo_record("bclear", "");
  int n = 1;
  for (const auto &b : hint_buttons)
    records += demo_record("b" + std::to_string(n++), std::string(b.caption) + "\n" + b.command);
  n = 1;
  for (const auto &k : function_keys)
    records += demo_record("bf" + std::to_string(n++), k.caption);
  return records;
}

std::string demo_room_button(const char *room_key)
{
  for (const auto &b : room_buttons)
    if (room_key && std::strcmp(b.room, room_key) == 0)
      return demo_record(room_button_record, std::string(b.caption) + "\n" + b.command);
  return demo_record(room_button_record, "");
}

std::string demo_button_line(const std::string &line)
{
  std::string word = line.substr(0, line.find(' '));
  std::string rest = word.size() < line.size() ? line.substr(word.size()) : std::string();
  for (char &c : word)
    c = (char)std::tolower((unsigned char)c);
  // Only f01 to f08 are translated, and anything after the key word is dropped; "F03" lower-cases
  // to "f03" and becomes "score", while "f09" comes back unchanged.
  if (word.size() == 3 && word[0] == 'f' && word[1] == '0' && word[2] >= '1' && word[2] <= '8')
    return function_keys[word[2] - '1'].command;
  for (const auto &d : direction_words)
    if (word == d.word)
      return d.direction + rest;
  return line;
}

bool demo_function_key_word(const std::string &word)
{
  // An optional c or s prefix shifts the digits by one place: "cf01" gives 1 and passes, while
  // "f13" and "f00" fail the 1 to 12 range.
  size_t f = word.size() == 4 && (word[0] == 'c' || word[0] == 's') ? 1 : 0;
  if (word.size() != f + 3 || word[f] != 'f' || !std::isdigit((unsigned char)word[f + 1]) ||
      !std::isdigit((unsigned char)word[f + 2]))
    return false;
  int number = (word[f + 1] - '0') * 10 + (word[f + 2] - '0');
  return number >= 1 && number <= 12;
}

void demo_world::cmd_out(session &s, const std::string &)
{
  // Out of a building: the way to the open air, else the way up.
  if (demo_rooms[s.room].outdoors) {
    write(s, "You are already out in the open.\r\n");
    prompt(s);
    return;
  }
  // Directions are tried in table order, so the first unlocked exit into an outdoor room wins;
  // from the smithy the locked east door is skipped and west to the market is taken.
  int up = -1;
  for (int d = 0; d < demo_direction_count; ++d) {
    int t = exit_target(s.room, d);
    // A locked door is no way out.
    if (t < 0 || !locked_door_text(s.room, d).empty())
      continue;
    if (demo_rooms[t].outdoors) {
      walk(s, d);
      return;
    }
    if (demo_directions[d].dz > 0)
      up = d;
  }
  if (up >= 0) {
    walk(s, up);
    return;
  }
  write(s, "There is no obvious way out.\r\n");
  prompt(s);
}
