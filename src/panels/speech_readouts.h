// The spoken readouts of the panels' state: what a readout key or "//read"
// says, from the models the panels draw.
#ifndef OMBRITH_PANELS_SPEECH_READOUTS_H
#define OMBRITH_PANELS_SPEECH_READOUTS_H

#include <string>

class vesk_status_state;

// "health 120 of 150, mana 30 of 40, movement 80 of 90".
std::string speech_readout_vitals(const vesk_status_state &state);
// "enemy: a goblin, 40 percent" or "no enemy".
std::string speech_readout_enemy(const vesk_status_state &state);
// "ping 42 milliseconds"; `ms` below 0: "no ping measured yet".
std::string speech_readout_ping(int ms);

#endif
