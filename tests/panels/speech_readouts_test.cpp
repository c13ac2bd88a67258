// The spoken readouts from the status model's state, as the records left it.
#include <gtest/gtest.h>

#include "panels/automap_model.h"
#include "panels/group_model.h"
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

TEST(SpeechReadouts, GroupExitsAreaAndTime)
{
  vesk_group_state group;
  EXPECT_EQ(speech_readout_group(group), "no group");
  group.update("50 100 10 20 30 40 Anna\n20 30 1 2 3 4 -Bo\n");
  EXPECT_EQ(speech_readout_group(group), "group: Anna, health 50 of 100; Bo");

  struct row {
    int mask;
    const char *said;
  } exits[] = {
      {0, "no exits"},
      {EXIT_NORTH | EXIT_EAST | EXIT_UP, "exits: north, east, up"},
      {EXIT_SOUTHWEST | EXIT_DOWN, "exits: southwest, down"},
  };
  for (const row &r : exits)
    EXPECT_EQ(speech_readout_exits(r.mask), r.said) << r.mask;

  EXPECT_EQ(speech_readout_area(""), "area not known yet");
  EXPECT_EQ(speech_readout_area("The Old Forest"), "area: The Old Forest");

  vesk_sky_state sky;
  EXPECT_EQ(speech_readout_time(sky), "time not known yet");
  struct time_row {
    int sky_visible, overcast, minute;
    const char *said;
  } times[] = {
      {1, 1, 19 * 60 + 30, "evening, overcast, 19:30"},
      {1, 0, 6 * 60, "morning, clear, 6:00"},
      {0, 0, 23 * 60 + 5, "night, the sky cannot be seen, 23:05"},
      {1, 0, 12 * 60, "afternoon, clear, 12:00"},
  };
  for (const time_row &t : times) {
    sky.update_time(1, t.sky_visible, t.overcast, 0, t.minute);
    EXPECT_EQ(speech_readout_time(sky), t.said);
  }
}

TEST(SpeechReadouts, HealthSpokenWhenItFallsByTheChosenShare)
{
  // Most health 150, 10 percent: a fall of 15 points from the highest value
  // since it was last spoken.
  const struct {
    int hp;
    int percent;
    const char *said;
  } steps[] = {
      {-1, 10, ""},                    // not known yet
      {150, 10, ""},                   // the first value is only noted
      {140, 10, ""},                   // 10 down
      {136, 10, ""},                   // 14 down in two steps
      {135, 10, "health 135 of 150"},  // 15 down from 150
      {125, 10, ""},                   // counted from 135 now
      {145, 10, ""},                   // healing: counted from 145
      {131, 10, ""},
      {130, 10, "health 130 of 150"},
      {100, 0, ""},                    // switched off
      {90, 10, ""},                    // 10 down from 100 (the value seen while off)
      {85, 10, "health 85 of 150"},
  };
  speech_change_watch watch;
  for (const auto &s : steps)
    EXPECT_EQ(watch.health(s.hp, 150, s.percent), s.said) << s.hp << " " << s.percent;
  // A most of 0 says nothing and forgets the value.
  EXPECT_EQ(watch.health(10, 0, 10), "");
  EXPECT_EQ(watch.health(5, 150, 1), "");
}

TEST(SpeechReadouts, AreaSpokenWhenItChanges)
{
  const struct {
    const char *name;
    bool on;
    const char *said;
  } steps[] = {
      {"", true, ""},                                  // not known yet
      {"The Old Forest", true, ""},                    // the first name is only noted
      {"The Old Forest", true, ""},
      {"Riverside", true, "area: Riverside"},
      {"", true, ""},                                  // not known: ignored
      {"Riverside", true, ""},
      {"Hills", false, ""},                            // off: noted only
      {"Hills", true, ""},
      {"Market", true, "area: Market"},
  };
  speech_change_watch watch;
  for (const auto &s : steps)
    EXPECT_EQ(watch.area(s.name, s.on), s.said) << s.name;
}
