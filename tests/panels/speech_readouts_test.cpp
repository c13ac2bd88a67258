// The spoken readouts from the status model's state, as the records left it.
#include <gtest/gtest.h>

#include "panels/speech_readouts.h"
#include "panels/status_model.h"

TEST(SpeechReadouts, VitalsEnemyAndPingFromTheRecords)
{
  vesk_status_state s;
  EXPECT_EQ(speech_readout_vitals(s), "health not known yet");
  EXPECT_EQ(speech_readout_enemy(s), "no enemy");
  s.apply_hp("75 150 20 40 100 110");
  EXPECT_EQ(speech_readout_vitals(s), "health 75 of 150, mana 20 of 40, movement 100 of 110");
  s.apply_hp("0 150 0 40 0 110");
  EXPECT_EQ(speech_readout_vitals(s), "health 0 of 150, mana 0 of 40, movement 0 of 110");
  s.apply_enemy_hp("40 a cave troll", 1, 1, 1);
  EXPECT_EQ(speech_readout_enemy(s), "enemy: a cave troll, 40 percent");
  s.apply_enemy_hp("", 1, 1, 1);
  EXPECT_EQ(speech_readout_enemy(s), "no enemy");
  EXPECT_EQ(speech_readout_ping(-1), "no ping measured yet");
  EXPECT_EQ(speech_readout_ping(42), "ping 42 milliseconds");
}
