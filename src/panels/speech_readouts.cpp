/*
 * Builds the spoken sentences from the status, group and sky state, and from a "dirs" exit mask.
 * Each readout is a pure function of its input and falls back to a fixed sentence when nothing is
 * known. Only speech_change_watch keeps state: the health a fall is measured from, and the last
 * area name. So each new value must be passed to it in turn for a change to be spoken.
 */
#include "panels/speech_readouts.h"

#include "panels/automap_model.h"
#include "panels/group_model.h"
#include "panels/status_model.h"

#include <cstdio>

std::string speech_readout_vitals(const vesk_status_state &s)
{
  // Before the first hp record the values are -1.
  if (s.hp < 0 && s.mana < 0 && s.move < 0)
    return "health not known yet";
  return "health " + std::to_string(s.hp) + " of " + std::to_string(s.max_hp) + ", mana " + std::to_string(s.mana) +
         " of " + std::to_string(s.max_mana) + ", movement " + std::to_string(s.move) + " of " +
         std::to_string(s.max_move);
}

std::string speech_readout_enemy(const vesk_status_state &s)
{
  if (s.enemy_percent < 0)
    return "no enemy";
  return std::string("enemy: ") + s.enemy_name.text + ", " + std::to_string(s.enemy_percent) + " percent";
}

std::string speech_readout_ping(int ms)
{
  if (ms < 0)
    return "no ping measured yet";
  return "ping " + std::to_string(ms) + " milliseconds";
}

std::string speech_readout_group(const vesk_group_state &state)
{
  std::string text;
  // Members form a list linked through next. A null head leaves text empty and gives "no group".
  for (const hpbar_display_data *m = state.members; m; m = m->next) {
    text += text.empty() ? "group: " : "; ";
    text += m->name.text;
    // Only full members carry health; the others are spoken by name alone.
    if (m->kind == hpbar_display_data::KIND_FULL)
      text += ", health " + std::to_string(m->hp) + " of " + std::to_string(m->maxhp);
  }
  return text.empty() ? "no group" : text;
}

std::string speech_readout_exits(int mask)
{
  // The table fixes the spoken order, whatever the bit values: a mask with up and north set says
  // "exits: north, up".
  static const struct {
    int bit;
    const char *name;
  } exits[] = {
      {EXIT_NORTH, "north"}, {EXIT_NORTHEAST, "northeast"}, {EXIT_EAST, "east"}, {EXIT_SOUTHEAST, "southeast"},
      {EXIT_SOUTH, "south"}, {EXIT_SOUTHWEST, "southwest"}, {EXIT_WEST, "west"}, {EXIT_NORTHWEST, "northwest"},
      {EXIT_UP, "up"},       {EXIT_DOWN, "down"},
  };
  std::string text;
  for (const auto &e : exits)
    if (mask & e.bit)
      text += (text.empty() ? "exits: " : ", ") + std::string(e.name);
  return text.empty() ? "no exits" : text;
}

std::string speech_readout_area(const char *name)
{
  // Null and an empty string both count as not known.
  if (!name || !*name)
    return "area not known yet";
  return std::string("area: ") + name;
}

std::string speech_readout_time(const vesk_sky_state &s)
{
  if (!s.time_known)
    return "time not known yet";
  // Folds any minute, negative or past a day, into 0..1439: -60 gives 1380, which is 23:00.
  int minute = ((s.minute % 1440) + 1440) % 1440;
  // Minutes 0..359 and 1260..1439 are both night. Minute 1170 (19:30) falls in the evening.
  const char *part = minute < 360    ? "night"
                     : minute < 720  ? "morning"
                     : minute < 1080 ? "afternoon"
                     : minute < 1260 ? "evening"
                                     : "night";
  const char *sky = !s.sky_visible ? "the sky cannot be seen" : s.overcast ? "overcast" : "clear";
  char clock[16];
  std::snprintf(clock, sizeof(clock), "%d:%02d", minute / 60, minute % 60);
  return std::string(part) + ", " + sky + ", " + clock;
}

std::string speech_change_watch::health(int hp, int max_hp, int drop_percent)
{
  // Unknown health forgets the starting point, so the next known value only sets it again.
  if (hp < 0 || max_hp <= 0) {
    hp_known_ = false;  // not known (yet, or again after a new login)
    return "";
  }
  // The first known value, or any rise, moves the starting point and says nothing.
  if (!hp_known_ || hp > hp_from_) {
    hp_known_ = true;
    hp_from_ = hp;
    return "";
  }
  if (drop_percent <= 0) {
    hp_from_ = hp;  // switched off: a fall counts from when it is on again
    return "";
  }
  // The fall that counts: the share of the most, at least 1 point.
  long step = ((long)max_hp * drop_percent + 99) / 100;
  if (step < 1)
    step = 1;
  // A smaller fall keeps the old starting point, so several small falls add up until together they
  // reach the step.
  if ((long)hp_from_ - hp < step)
    return "";
  hp_from_ = hp;
  return "health " + std::to_string(hp) + " of " + std::to_string(max_hp);
}

std::string speech_change_watch::area(const std::string &name, bool on)
{
  // An unchanged name says nothing and leaves the state as it is.
  if (name.empty() || (area_known_ && name == area_))
    return "";
  bool first = !area_known_;
  area_known_ = true;
  area_ = name;
  // The name is stored even while off, so switching on later speaks only the next change.
  return first || !on ? "" : speech_readout_area(name.c_str());
}
