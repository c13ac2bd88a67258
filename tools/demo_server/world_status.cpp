// The demo world's side of the client's status panels: a game clock that
// runs a whole day in three minutes (skystate: dawn, noon, dusk, night,
// overcast afternoons, indoor rooms), a rat to fight in the inn's cellar
// (combat, enemyhp, ncombat, xpp after the kill), healing over time (hp), the
// status icons (wielding, sleeping, spells, the rat's sickening bite) and two
// companions in the Town Square who join the player's group (group).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "world.h"

#define C_RESET "\x1b[0m"
#define C_BOLD "\x1b[1m"
#define C_RED "\x1b[31m"
#define C_GREEN "\x1b[32m"
#define C_YELLOW "\x1b[33m"
#define C_CYAN "\x1b[36m"
#define C_WHITE "\x1b[37m"

namespace {

// One game minute every 125 ms: 1440 minutes in three minutes of play. The
// world starts at eight in the morning.
const long long ms_per_game_minute = 125;
// The game clock starts at minute 480 of the day, which sky_record shows as 8:00 am.
const int first_minute = 480;
// Taken once, during static initialisation, so game time counts from when the program started and
// not from any login.
const long long clock_start_ms = demo_monotonic_ms();

// Game minutes since a midnight before the start, never wrapped. At 125 ms a minute, one real
// second is 8 game minutes, and 180 000 ms is 1440, a whole day.
long long game_minutes_now() { return first_minute + (demo_monotonic_ms() - clock_start_ms) / ms_per_game_minute; }

const char *const rat_name = "a large black rat";
const char *const companion_names[2] = {"Bran", "Lira"};
const int companion_max_hp[2] = {140, 90};

// Inclusive at both ends: roll(3, 8) gives 3 + rand() % 6, so 3 to 8. It needs high >= low.
int roll(int low, int high) { return low + std::rand() % (high - low + 1); }

bool in_room(const room_def &r, const char *key) { return std::strcmp(r.key, key) == 0; }

} // namespace

// Minute of the current day, 0 to 1439. After exactly three real minutes it is back at 480.
int demo_game_minute() { return (int)(game_minutes_now() % 1440); }

// Every second afternoon clouds cover the sky.
static bool overcast_now()
{
  const long long minutes = game_minutes_now();
  const int minute = (int)(minutes % 1440);
  // Odd-numbered days (the first day is day 0) are overcast from minute 660 to 1079, 11:00 am to
  // 5:59 pm. For example, 1440 + 700 minutes is day 1, minute 700, so cloudy.
  return (minutes / 1440) % 2 == 1 && minute >= 660 && minute < 1080;
}

std::string demo_world::sky_record(const session &s) const
{
  const room_def &r = demo_rooms[s.room];
  // Outdoors the sky is in view; indoors a window shows it, except in the
  // windowless cellar.
  const bool outdoors = r.outdoors != 0;
  // Only the cellar hides the sky. Every other indoor room still reports it as visible.
  const bool visible = outdoors || !in_room(r, "cellar");
  const int minute = demo_game_minute();
  // Hour on a 12-hour clock: minute 810 gives 13 % 12 = 1, so "1:30 pm". Hour 0 is printed as 12,
  // so minute 0 is "12:00 am" and minute 720 is "12:00 pm".
  const int hour = minute / 60 % 12;
  char text[64];
  // Three one-digit flags (outdoors, visible, overcast), then terrain, the minute of the day and
  // the clock text, e.g. "110 3 810 1:30 pm". The flags must stay first, because on_timer compares
  // exactly those three characters to detect a change of weather.
  std::snprintf(text, sizeof(text), "%d%d%d %d %d %d:%02d %s", outdoors ? 1 : 0, visible ? 1 : 0,
                overcast_now() ? 1 : 0, r.terrain, minute, hour == 0 ? 12 : hour, minute % 60,
                minute < 720 ? "am" : "pm");
  return demo_record("skystate", text);
}

std::string demo_world::room_extras(const session &s) const
{
  const room_def &r = demo_rooms[s.room];
  std::string text;
  if (in_room(r, "square")) {
    // The invite hint is shown only for companions who have not joined yet. Joined ones get the
    // "follows you" line below instead, in every room.
    for (int i = 0; i < 2; ++i)
      if (!s.companion_in_group[i])
        text += C_BOLD C_CYAN + std::string(companion_names[i]) +
                (i == 0 ? " the warrior" : " the healer") + C_RESET C_WHITE " waits here for company (" C_BOLD
                C_YELLOW "invite " + (i == 0 ? "bran" : "lira") + C_RESET C_WHITE ")." C_RESET "\r\n";
  }
  if (in_room(r, "cellar")) {
    // While the rat is dead and rat_back_ms is still in the future, the cellar shows no rat at
    // all.
    if (s.enemy_percent > 0)
      text += C_RED "A large black rat is fighting you!" C_RESET "\r\n";
    else if (demo_monotonic_ms() >= s.rat_back_ms)
      text += C_RED "A large black rat glares at you from behind a barrel (" C_BOLD C_YELLOW "kill rat" C_RESET C_RED
                    ")." C_RESET "\r\n";
  }
  for (int i = 0; i < 2; ++i)
    if (s.companion_in_group[i])
      text += C_CYAN + std::string(companion_names[i]) + " follows you." C_RESET "\r\n";
  return text;
}

void demo_world::send_panel_records(session &s, bool force)
{
  char hp[96];
  // Six numbers: hp, max hp, mana, max mana, move, max move. The group record reuses this same
  // text for the player's own line.
  std::snprintf(hp, sizeof(hp), "%d %d %d %d %d %d", s.hp, s.max_hp, s.mana, s.max_mana, s.move, s.max_move);
  std::string out;
  // Records are sent only when their text differs from the one last sent, unless force is set.
  // Most callers here pass no force, so repeated calls cost nothing when nothing changed.
  if (force || s.sent_hp != hp) {
    s.sent_hp = hp;
    out += demo_record("hp", hp);
  }

  const long long now = demo_monotonic_ms();
  std::string icons;
  // The first icon is inverted: '0' means wielding and '1' means unarmed. The other four are '1'
  // while asleep or while burn, shock or sickness has time left.
  icons += s.wielding ? '0' : '1';
  icons += s.asleep ? '1' : '0';
  icons += now < s.burn_until_ms ? '1' : '0';
  icons += now < s.shock_until_ms ? '1' : '0';
  icons += now < s.sick_until_ms ? '1' : '0';
  if (force || s.sent_icons != icons) {
    s.sent_icons = icons;
    out += demo_record("icons", icons);
  }

  // The player first, then the companions who joined; none: an empty record
  // hides the display.
  std::string group;
  // Only companions who joined are listed. With neither companion joined the group text stays
  // empty.
  if (s.companion_in_group[0] || s.companion_in_group[1]) {
    group = std::string(hp) + " " + s.name;
    for (int i = 0; i < 2; ++i) {
      if (!s.companion_in_group[i])
        continue;
      char line[96];
      std::snprintf(line, sizeof(line), "\n%d %d %d %d %d %d %s", s.companion_hp[i], companion_max_hp[i],
                    i == 1 ? 70 : 0, i == 1 ? 80 : 0, 100, 100, companion_names[i]);
      group += line;
    }
  }
  // An empty group is sent only when it differs from the last one sent, which happens once after a
  // disband. A forced refresh with no companions sends nothing.
  if ((force && !group.empty()) || s.sent_group != group) {
    s.sent_group = group;
    out += demo_record("group", group);
  }
  if (!out.empty())
    send(s, out);
}

void demo_world::leave_fight(session &s)
{
  // Does nothing outside a fight, so callers may call it whenever the player leaves.
  if (s.enemy_percent <= 0)
    return;
  s.enemy_percent = 0;
  write(s, C_YELLOW "You flee from the rat!" C_RESET "\r\n");
  // An ncombat record with an empty body ends the combat display that cmd_kill's combat record
  // opened.
  send(s, demo_record("ncombat", ""));
}

void demo_world::cmd_kill(session &s, const std::string &args)
{
  const room_def &r = demo_rooms[s.room];
  // With no argument the rat is the target. An argument counts only if it contains "rat"
  // somewhere, so "kill the rat" works.
  if (!in_room(r, "cellar") || (!args.empty() && args.find("rat") == std::string::npos)) {
    write(s, C_WHITE "There is nothing here to fight. Rats have been heard in the inn's cellar." C_RESET "\r\n");
  } else if (s.enemy_percent > 0) {
    write(s, C_WHITE "You are already fighting the rat!" C_RESET "\r\n");
  } else if (demo_monotonic_ms() < s.rat_back_ms) {
    write(s, C_WHITE "The rat is dead. Another will come out of its hole soon." C_RESET "\r\n");
  } else {
    // Attacking wakes the player. The first round comes 1.5 s later through on_timer, and
    // enemy_percent is the rat's health from 100 down.
    s.asleep = false;
    s.enemy_percent = 100;
    s.next_round_ms = demo_monotonic_ms() + 1500;
    write(s, C_RED "You attack a large black rat!" C_RESET "\r\n");
    send(s, demo_record("combat", rat_name) + demo_record("enemyhp", "100 " + std::string(rat_name)));
    send_panel_records(s);
  }
  prompt(s);
}

void demo_world::cmd_flee(session &s, const std::string &)
{
  if (s.enemy_percent <= 0)
    write(s, C_WHITE "You are not fighting anything." C_RESET "\r\n");
  else
    leave_fight(s);
  prompt(s);
}

void demo_world::fight_round(session &s, long long now)
{
  // Rounds are every 1.5 s. The next one is scheduled first, so a kill leaves a stale time that is
  // ignored while enemy_percent is 0.
  s.next_round_ms = now + 1500;
  std::string text = "\r\n";
  // Damage per round: 18-30 armed or 8-15 bare, +10 if either spell is active, +6 for each
  // companion in the group. Armed with both companions and no spell, that is 30-42, so three or
  // four rounds.
  int damage = s.wielding ? roll(18, 30) : roll(8, 15);
  if (now < s.burn_until_ms || now < s.shock_until_ms)
    damage += 10;
  for (int i = 0; i < 2; ++i)
    if (s.companion_in_group[i])
      damage += 6;
  s.enemy_percent -= damage;
  text += C_GREEN "You hit the rat" + std::string(s.wielding ? " with your sword." : " with your fists.") +
          C_RESET "\r\n";
  if (s.wielding)
    send(s, demo_record("sound", "demo/sword_hit"));
  if (s.enemy_percent <= 0) {
    s.enemy_percent = 0;
    // The rat returns after 30 s and each kill gives 120 progress. At 1000 the level goes up and
    // the surplus carries over: 960 + 120 becomes 80.
    s.rat_back_ms = now + 30000;
    s.progress += 120;
    std::string gained = C_BOLD C_YELLOW "The rat squeals and dies. You feel more experienced.";
    if (s.progress >= 1000) {
      s.progress -= 1000;
      gained += " You reach a new level!";
    }
    text += gained + C_RESET "\r\n";
    write(s, text);
    send(s, demo_record("ncombat", "") + demo_record("xpp", std::to_string(s.progress) + " 40"));
    quest_done(s, QUEST_RAT);
    send_panel_records(s);
    prompt(s);
    return;
  }
  // The rat bites back: the player or a companion.
  const int target = roll(0, 3);
  const int bite = roll(3, 8);
  if (target < 2 && s.companion_in_group[target]) {
    // HP never drops below 1 here, so neither the player nor a companion can die of a bite.
    s.companion_hp[target] = std::max(1, s.companion_hp[target] - bite);
    text += C_RED "The rat bites " + std::string(companion_names[target]) + "." C_RESET "\r\n";
  } else {
    s.hp = std::max(1, s.hp - bite);
    text += C_RED "The rat bites you." C_RESET "\r\n";
    // A one-in-four chance that a bite on the player makes them sick for 20 s, which lights the
    // fifth icon.
    if (roll(0, 3) == 0) {
      s.sick_until_ms = now + 20000;
      text += C_RED "You feel sick from the bite." C_RESET "\r\n";
    }
  }
  write(s, text);
  send(s, demo_record("enemyhp", std::to_string(s.enemy_percent) + " " + rat_name));
  send_panel_records(s);
  prompt(s);
}

void demo_world::heal_tick(session &s)
{
  // There is no healing during a fight. Companions heal whether or not they are in the group.
  if (s.enemy_percent > 0)
    return;
  // Sleeping triples every gain: each heal tick gives +12 hp, +6 mana, +18 move and +15 for each
  // companion, capped at their maximums.
  const int rate = s.asleep ? 3 : 1;
  s.hp = std::min(s.max_hp, s.hp + 4 * rate);
  s.mana = std::min(s.max_mana, s.mana + 2 * rate);
  s.move = std::min(s.max_move, s.move + 6 * rate);
  for (int i = 0; i < 2; ++i)
    s.companion_hp[i] = std::min(companion_max_hp[i], s.companion_hp[i] + 5 * rate);
}

void demo_world::cmd_wield(session &s, const std::string &)
{
  write(s, s.wielding ? C_WHITE "You already hold your sword." C_RESET "\r\n"
                      : C_WHITE "You draw your sword and hold it ready." C_RESET "\r\n");
  s.wielding = true;
  send_panel_records(s);
  prompt(s);
}

void demo_world::cmd_unwield(session &s, const std::string &)
{
  write(s, C_WHITE "You put your sword away." C_RESET "\r\n");
  s.wielding = false;
  send_panel_records(s);
  prompt(s);
}

void demo_world::cmd_sleep(session &s, const std::string &)
{
  if (s.enemy_percent > 0) {
    write(s, C_WHITE "Not while you are fighting!" C_RESET "\r\n");
  } else {
    s.asleep = true;
    write(s, C_WHITE "You lie down and fall asleep. You heal faster while you sleep (" C_BOLD C_YELLOW "wake" C_RESET
                     C_WHITE " to get up)." C_RESET "\r\n");
    send_panel_records(s);
  }
  prompt(s);
}

void demo_world::cmd_wake(session &s, const std::string &)
{
  // The message is chosen before the flag is cleared, so it reflects whether the player was
  // asleep.
  write(s, s.asleep ? C_WHITE "You wake and stand up." C_RESET "\r\n" : C_WHITE "You are already awake." C_RESET "\r\n");
  s.asleep = false;
  send_panel_records(s);
  prompt(s);
}

void demo_world::cmd_cast(session &s, const std::string &args)
{
  const long long now = demo_monotonic_ms();
  long long *until = nullptr;
  const char *text = nullptr;
  // Prefix match: "burning" and "burn" both pick burn. Something shorter such as "bu" matches
  // neither spell.
  if (args.compare(0, 4, "burn") == 0) {
    until = &s.burn_until_ms;
    text = C_RED "Flames dance around your hands." C_RESET "\r\n";
  } else if (args.compare(0, 5, "shock") == 0) {
    until = &s.shock_until_ms;
    text = C_CYAN "Sparks crackle between your fingers." C_RESET "\r\n";
  }
  if (!until) {
    write(s, C_WHITE "Cast what? Try " C_BOLD C_YELLOW "cast burning" C_RESET C_WHITE " or " C_BOLD C_YELLOW
                     "cast shocking" C_RESET C_WHITE "." C_RESET "\r\n");
  } else if (s.mana < 10) {
    write(s, C_WHITE "You are too tired to cast." C_RESET "\r\n");
  } else {
    s.mana -= 10;
    *until = now + 30000;
    write(s, text);
    send_panel_records(s);
  }
  prompt(s);
}

void demo_world::cmd_invite(session &s, const std::string &args)
{
  int who = -1;
  for (int i = 0; i < 2; ++i)
    if (!args.empty() && strncasecmp(args.c_str(), companion_names[i], args.size()) == 0)
      who = i;
  if (who < 0) {
    write(s, C_WHITE "Invite whom? " C_BOLD C_YELLOW "invite bran" C_RESET C_WHITE " or " C_BOLD C_YELLOW
                     "invite lira" C_RESET C_WHITE " in the Town Square." C_RESET "\r\n");
  } else if (s.companion_in_group[who]) {
    write(s, C_WHITE + std::string(companion_names[who]) + " is already in your group." C_RESET "\r\n");
  } else if (!in_room(demo_rooms[s.room], "square")) {
    write(s, C_WHITE + std::string(companion_names[who]) + " waits in the Town Square." C_RESET "\r\n");
  } else {
    s.companion_in_group[who] = true;
    write(s, C_BOLD C_CYAN + std::string(companion_names[who]) + " joins your group." C_RESET "\r\n");
    quest_done(s, QUEST_COMPANION);
    send_panel_records(s);
  }
  prompt(s);
}

void demo_world::cmd_group(session &s, const std::string &)
{
  std::string text = C_BOLD C_WHITE "Your group:" C_RESET "\r\n";
  char line[128];
  // Names are padded to six columns. snprintf cuts a line that would pass 127 characters.
  std::snprintf(line, sizeof(line), C_CYAN "  %-6s" C_WHITE " %d/%d hp" C_RESET "\r\n", s.name.c_str(), s.hp, s.max_hp);
  text += line;
  for (int i = 0; i < 2; ++i) {
    if (!s.companion_in_group[i])
      continue;
    std::snprintf(line, sizeof(line), C_CYAN "  %-6s" C_WHITE " %d/%d hp" C_RESET "\r\n", companion_names[i],
                  s.companion_hp[i], companion_max_hp[i]);
    text += line;
  }
  write(s, text);
  prompt(s);
}

void demo_world::cmd_disband(session &s, const std::string &)
{
  if (!s.companion_in_group[0] && !s.companion_in_group[1]) {
    write(s, C_WHITE "You have no one to send away." C_RESET "\r\n");
  } else {
    // Both companions leave at once. They keep their current hp for a later invite.
    s.companion_in_group[0] = s.companion_in_group[1] = false;
    write(s, C_WHITE "Your companions wave goodbye and return to the Town Square." C_RESET "\r\n");
    send_panel_records(s);
  }
  prompt(s);
}

int demo_world::timer_ms()
{
  // The timer runs only while some session is at stage 2. Otherwise this returns -1.
  bool playing = false;
  for (auto &entry : sessions)
    playing = playing || entry.second.stage == 2;
  if (!playing)
    return -1;
  const long long left = next_timer_ms - demo_monotonic_ms();
  // Milliseconds until on_timer is due, 0 if it is overdue.
  return left > 0 ? (int)left : 0;
}

void demo_world::on_timer()
{
  const long long now = demo_monotonic_ms();
  // The next tick is 250 ms away, about two game minutes.
  next_timer_ms = now + 250;
  const int minute = demo_game_minute();
  const bool new_minute = minute != last_clock_minute;
  // Dawn is crossing minute 360 (6:00 am) and dusk is crossing 1140 (7:00 pm). Crossings are
  // tested rather than exact minutes because ticks skip minutes. The check against 0 keeps the
  // first tick from announcing anything.
  const bool dawn = last_clock_minute >= 0 && last_clock_minute < 360 && minute >= 360;
  const bool dusk = last_clock_minute >= 0 && last_clock_minute < 1140 && minute >= 1140;
  last_clock_minute = minute;
  // The channel tick runs once per timer tick, before any session is handled.
  channel_tick(now);
  // Healing runs every 3 s for all playing sessions together, not per session.
  const bool heal = now >= next_heal_ms;
  if (heal)
    next_heal_ms = now + 3000;

  for (auto &entry : sessions) {
    session &s = entry.second;
    // Only sessions at stage 2 with a client are advanced. The rest keep their fight and healing
    // frozen.
    if (s.stage != 2 || !s.client)
      continue;
    if (s.enemy_percent > 0 && now >= s.next_round_ms)
      fight_round(s, now);
    if (heal)
      heal_tick(s);
    // The sky (and with it the status bar's clock) moves on a steady beat
    // of one second, and at once when the weather turns. The beat is kept
    // by the wall clock, not by the game minute, which this timer sees only
    // every second minute.
    {
      std::string sky = sky_record(s);
      const size_t flags = std::strlen(";sskystate;");
      // This compares the three characters after a header the length of ";sskystate;", meant to be
      // sky_record's outdoors, visible and overcast digits. Until one sky record has been sent it
      // counts as no change.
      const bool weather_changed = s.sent_sky.size() > flags && sky.compare(flags, 3, s.sent_sky, flags, 3) != 0;
      if (now >= s.next_sky_ms || weather_changed) {
        s.sent_sky = sky;
        s.next_sky_ms = now + sky_beat_ms;
        send(s, sky);
      }
    }
    if (new_minute) {
      // Sunrise and sunset are announced only to players standing outdoors.
      if (demo_rooms[s.room].outdoors && (dawn || dusk)) {
        write(s, std::string("\r\n") + (dawn ? C_YELLOW "The sun rises in the east." : C_YELLOW
                                                                                       "The sun sets in the west.") +
                     C_RESET);
        prompt(s);
      }
    }
    // Runs last, so this one record update covers the fight round, the healing and the spell or
    // sickness times expiring.
    send_panel_records(s);
  }
}
