// The spoken readouts of the panels' state: what a readout key or "//read"
// says, from the models the panels draw.
#ifndef OMBRITH_PANELS_SPEECH_READOUTS_H
#define OMBRITH_PANELS_SPEECH_READOUTS_H

#include <string>

class vesk_status_state;
class vesk_sky_state;
class vesk_group_state;

// "health 120 of 150, mana 30 of 40, movement 80 of 90".
std::string speech_readout_vitals(const vesk_status_state &state);
// "enemy: a goblin, 40 percent" or "no enemy".
std::string speech_readout_enemy(const vesk_status_state &state);
// "group: Anna, health 50 of 100; Bo, health 20 of 30" or "no group".
std::string speech_readout_group(const vesk_group_state &state);
// "exits: north, east, up" from the bits of a "dirs" record, "no exits".
std::string speech_readout_exits(int exits_mask);
// "area: The Old Forest"; an empty name: "area not known yet".
std::string speech_readout_area(const char *name);
// "evening, overcast, 19:30" from the time record's values.
std::string speech_readout_time(const vesk_sky_state &state);
// "ping 42 milliseconds"; `ms` below 0: "no ping measured yet".
std::string speech_readout_ping(int ms);

// The changes spoken on their own when the player asks for them: the
// health once it has fallen by a chosen share of the most since the
// highest value seen after it was last spoken, and the area's name when
// it changes. Each call gives what to say now, or "".
class speech_change_watch {
public:
  // `drop_percent` 0 (or a most of 0 or less, or no health known yet)
  // says nothing; healing raises the value a fall is counted from.
  std::string health(int hp, int max_hp, int drop_percent);
  // The first name seen and a name seen while switched off are only noted;
  // an empty name (not known) is ignored.
  std::string area(const std::string &name, bool on);

private:
  bool hp_known_ = false;
  int hp_from_ = 0;
  bool area_known_ = false;
  std::string area_;
};

#endif
