#include "panels/speech_readouts.h"

#include "panels/status_model.h"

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
