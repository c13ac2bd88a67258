// The soundpack: names to files, custom overrides, limits, the refused names
// and the playouts, on Ogg files made here and the mixer driven directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/soundpack.h"
#include "audio_capture.h"
#include "ogg_writer.h"
#include "process_util.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace {

typedef vesk_audio_object audio;

size_t count(const std::string &text, const std::string &part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class Soundpack : public ::testing::Test {
protected:
  void SetUp() override
  {
    vesk_client_reset_process_state_for_tests();
    const char *old_home = std::getenv("HOME");
    saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
    config = vesk_client_get_config_directory_path();
    mkdir((config + "/soundpack").c_str(), 0700);
    mkdir((config + "/soundpack/custom").c_str(), 0700);
    log.reset(new log_capture(3));
    // Sounds play into the mixer as if a stream were running.
    audio::global_audio_enabled = 1;
  }
  void TearDown() override
  {
    audio::global_audio_enabled = 0;
    audio::clear_queues();
    log.reset();
    vesk_client_reset_process_state_for_tests();
    setenv("HOME", saved_home.c_str(), 1);
  }

  // An Ogg file at a path relative to the configuration directory (folders
  // made as needed); returns its full path.
  std::string sound_file(const std::string &relative, double seconds, int channels, int rate = 44100,
                         double frequency = 440)
  {
    std::string path = config + "/" + relative;
    run_capture("mkdir -p '" + path.substr(0, path.rfind('/')) + "'");
    std::string error;
    EXPECT_TRUE(write_ogg_vorbis(path, test_tone(seconds, channels, frequency, 0.3, rate), channels, rate, 0.4f,
                                 &error))
        << error;
    return path;
  }

  // What the mixer plays of everything playing now, as interleaved stereo
  // without the final call that found the sounds finished.
  std::vector<int16_t> play_out()
  {
    std::vector<int16_t> out;
    while (audio::play_list_length() > 0) {
      int16_t l, r;
      audio::fetch_channel_data(&l, &r);
      out.push_back(l);
      out.push_back(r);
    }
    if (!out.empty())
      out.resize(out.size() - 2);
    return out;
  }

  // The stereo samples a file should play as: decoded here, faded, mono
  // doubled onto both channels.
  std::vector<int16_t> expected_playout(const std::string &path)
  {
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    EXPECT_TRUE(decode_ogg_file(path, &samples, &channels, &rate));
    samples = with_fades(samples, channels);
    return channels == 1 ? mono_to_stereo(samples) : samples;
  }

  temp_dir home;
  std::string saved_home, config;
  std::unique_ptr<log_capture> log;
  vesk_soundpack pack;
};

TEST_F(Soundpack, TheFirstWordNamesTheFileAndItPlaysWithFades)
{
  for (int channels : {1, 2}) {
    std::string name = channels == 1 ? "fight/hit" : "weather/rain";
    std::string path = sound_file("soundpack/" + name + ".ogg", 0.3, channels);
    pack.parse_audio_tag((name + " with the sword\nmore").c_str());
    vesk_sound_effect *e = pack.find_sound_effect(("soundpack/" + name + ".ogg").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state, SOUND_LOADED);
    EXPECT_EQ(e->channels, channels);
    EXPECT_EQ(e->counter.get(), 1);
    std::vector<int16_t> played = play_out();
    std::vector<int16_t> expected = expected_playout(path);
    ASSERT_EQ(played.size(), expected.size()) << name;
    EXPECT_EQ(played, expected) << name;
    EXPECT_EQ(played[0], 0);
    EXPECT_EQ(played.back(), 0);
    EXPECT_NE(log->text().find("vesk_soundpack::get_sound_data() - loaded sound 'soundpack/" + name + ".ogg'.\n"),
              std::string::npos);
    // The looked-for custom file is the base name after the first folder.
    std::string base = name.substr(name.find('/') + 1);
    EXPECT_NE(log->text().find("unable to open custom soundpack file 'soundpack/" + name + ".ogg'"),
              std::string::npos);
    audio::clear_queues();
    EXPECT_EQ(e->counter.get(), 0);
  }
}

TEST_F(Soundpack, ACustomFileWinsAndABrokenOneFallsBack)
{
  // The standard file is no Ogg at all: if it were read, its failure would
  // be logged and the effect would be unusable.
  write_file(config + "/soundpack/fight/hit.ogg", "not a sound");
  std::string custom = sound_file("soundpack/custom/hit.ogg", 0.2, 2, 44100, 660);
  vesk_sound_effect *e = pack.get_sound_data("fight/hit");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, SOUND_LOADED_CUSTOM);
  EXPECT_EQ(log->text().find("bad file format"), std::string::npos) << log->text();
  EXPECT_NE(log->text().find("vesk_soundpack::get_sound_data() - got custom sound 'fight/hit'.\n"),
            std::string::npos);
  pack.parse_audio_tag("fight/hit");
  EXPECT_EQ(play_out(), expected_playout(custom));

  // A custom file that cannot be decoded gives way to the standard one.
  write_file(config + "/soundpack/custom/bell.ogg", "broken");
  std::string standard = sound_file("soundpack/village/bell.ogg", 0.2, 1);
  vesk_sound_effect *bell = pack.get_sound_data("village/bell");
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(bell->state, SOUND_LOADED);
  pack.parse_audio_tag("village/bell");
  EXPECT_EQ(play_out(), expected_playout(standard));
}

TEST_F(Soundpack, FilesThatDecodeButCannotBePlayedAreNotRetried)
{
  const struct {
    const char *name;
    int channels, rate;
    double seconds;
    const char *message;
  } cases[] = {
      {"slow", 1, 22050, 0.2, "had unusable sample rate 22050.\n"},
      {"surround", 3, 44100, 0.2, "had unusable channel count 3.\n"},
      {"long_stereo", 2, 44100, 11.0, "exceeds available decode space.\n"},
  };
  for (const auto &c : cases) {
    sound_file(std::string("soundpack/") + c.name + ".ogg", c.seconds, c.channels, c.rate);
    for (int i = 0; i < 3; ++i)
      pack.parse_audio_tag(c.name);
    EXPECT_EQ(audio::play_list_length(), 0) << c.name;
    vesk_sound_effect *e = pack.find_sound_effect((std::string("soundpack/") + c.name + ".ogg").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state, SOUND_UNUSABLE) << c.name;
    EXPECT_EQ(count(log->text(), c.message), 1u) << c.name << "\n" << log->text();
    EXPECT_EQ(count(log->text(), std::string("no sound available for '") + c.name + "'"), 3u);
  }
  // Eleven seconds of mono fit.
  sound_file("soundpack/long_mono.ogg", 11.0, 1);
  vesk_sound_effect *mono = pack.get_sound_data("long_mono");
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->size, 11 * 44100 * 2);
}

TEST_F(Soundpack, ANameWithoutAFileIsLookedForAgainUntilItTurnsUp)
{
  pack.parse_audio_tag("later");
  pack.parse_audio_tag("later");
  EXPECT_EQ(count(log->text(), "vesk_soundpack::get_sound_data() - file 'soundpack/later.ogg' not found.\n"), 2u);
  EXPECT_EQ(count(log->text(), "vesk_soundpack::parse_audio_tag - no sound available for 'later'\n"), 2u);
  EXPECT_EQ(pack.unknown_name_count(), 1);
  std::string path = sound_file("soundpack/later.ogg", 0.1, 1);
  pack.parse_audio_tag("later");
  EXPECT_EQ(play_out(), expected_playout(path));
  EXPECT_EQ(pack.unknown_name_count(), 0);
  EXPECT_EQ(pack.effect_count(), 1);
}

TEST_F(Soundpack, NamesThatCouldLeaveTheSoundpackAreRefused)
{
  // A valid sound file outside the soundpack that "../secret" would reach.
  sound_file("secret.ogg", 0.1, 1);
  sound_file("soundpack/a/b.ogg", 0.1, 1);
  const std::string refused[] = {
      "../secret", "a/../../secret", "..", "a/..", "/etc/passwd", "a\\b", std::string("bell\x01", 5),
      "bell\x7f", "bell\x1b[31m", std::string(986, 'x'),
  };
  for (const std::string &name : refused) {
    pack.parse_audio_tag(name.c_str());
    EXPECT_EQ(pack.get_sound_data(name.c_str()), nullptr);
  }
  EXPECT_EQ(audio::play_list_length(), 0);
  EXPECT_EQ(pack.effect_count(), 0);
  EXPECT_EQ(count(log->text(), "Warning in vesk_soundpack - refused sound name '"), 2 * 10u);
  EXPECT_NE(log->text().find("refused sound name 'bell?'"), std::string::npos) << "control characters not logged";
  EXPECT_EQ(log->text().find("no sound available"), std::string::npos);

  // Ordinary names, folders included, are looked up.
  const std::string ordinary[] = {"a/b", "..a", "b..", "a/.b", ".hidden", "deep/er/name", "caf\xe9"};
  for (const std::string &name : ordinary)
    EXPECT_TRUE(vesk_sound_name_is_safe(name.c_str())) << name;
  pack.parse_audio_tag("a/b");
  EXPECT_EQ(audio::play_list_length(), 1);
}

TEST_F(Soundpack, AtMostThreePlayoutsOfOneEffect)
{
  sound_file("soundpack/drum.ogg", 0.05, 1);
  for (int i = 0; i < 4; ++i)
    pack.parse_audio_tag("drum");
  vesk_sound_effect *e = pack.find_sound_effect("soundpack/drum.ogg");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->counter.get(), 3);
  EXPECT_EQ(audio::play_list_length(), 3);
  EXPECT_EQ(count(log->text(),
                  "vesk_soundpack::parse_audio_tag() - too many simultaneous playouts of 'soundpack/drum.ogg'\n"),
            1u);
  // Once they have played out, the next request clears them away and plays.
  play_out();
  EXPECT_EQ(e->counter.get(), 3) << "finished playouts wait on the delete list";
  pack.parse_audio_tag("drum");
  EXPECT_EQ(e->counter.get(), 1);
}

TEST_F(Soundpack, UnknownNamesAreRememberedUpToALimit)
{
  log.reset();
  log.reset(new log_capture(1));
  for (int i = 0; i < SOUND_MAX_UNKNOWN_NAMES; ++i)
    pack.get_sound_data(("missing" + std::to_string(i)).c_str());
  EXPECT_EQ(pack.effect_count(), SOUND_MAX_UNKNOWN_NAMES);
  EXPECT_EQ(pack.unknown_name_count(), SOUND_MAX_UNKNOWN_NAMES);
  EXPECT_EQ(log->text().find("are remembered"), std::string::npos);

  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(pack.get_sound_data(("beyond" + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(pack.effect_count(), SOUND_MAX_UNKNOWN_NAMES);
  EXPECT_EQ(count(log->text(), "further unknown names are looked for but not kept"), 1u);

  // Found effects are still kept beyond the limit.
  sound_file("soundpack/found.ogg", 0.1, 1);
  ASSERT_NE(pack.get_sound_data("found"), nullptr);
  EXPECT_EQ(pack.effect_count(), SOUND_MAX_UNKNOWN_NAMES + 1);
  ASSERT_NE(pack.find_sound_effect("soundpack/found.ogg"), nullptr);
  EXPECT_NE(pack.get_sound_data("found"), nullptr);
  EXPECT_EQ(pack.effect_count(), SOUND_MAX_UNKNOWN_NAMES + 1);

  // A remembered name whose file arrives makes room for another unknown one.
  sound_file("soundpack/missing7.ogg", 0.1, 1);
  ASSERT_NE(pack.get_sound_data("missing7"), nullptr);
  EXPECT_EQ(pack.unknown_name_count(), SOUND_MAX_UNKNOWN_NAMES - 1);
  pack.get_sound_data("newcomer");
  EXPECT_NE(pack.find_sound_effect("soundpack/newcomer.ogg"), nullptr);
}

TEST_F(Soundpack, NamesThatReachOneFileShareItsEffect)
{
  // Every custom override answers any folder before its base name, and a
  // path may be spelt many ways: however many such names a server sends,
  // a file is decoded once and kept once.
  std::string custom = sound_file("soundpack/custom/hit.ogg", 0.2, 2);
  std::string bell = sound_file("soundpack/demo/bell.ogg", 0.2, 1);
  write_file(config + "/soundpack/noise.ogg", "not a sound");
  std::vector<std::string> hits, bells, noises;
  for (int i = 0; i < 50; ++i) {
    hits.push_back("folder" + std::to_string(i) + "/hit");
    bells.push_back("." + std::string(i % 5, '/') + "/demo/" + std::string(1 + i / 5, '/') + "bell");
    noises.push_back("." + std::string(1 + i, '/') + "noise");
  }
  const struct {
    const char *first;
    const std::vector<std::string> &others;
    bool plays;
  } cases[] = {
      {"fight/hit", hits, true},
      {"demo/bell", bells, true},
      {"noise", noises, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    vesk_sound_effect *first = pack.get_sound_data(c.first);
    EXPECT_EQ(first != nullptr, c.plays);
    const int effects = pack.effect_count();
    for (const std::string &name : c.others)
      EXPECT_EQ(pack.get_sound_data(name.c_str()), first) << name;
    EXPECT_EQ(pack.effect_count(), effects);
    EXPECT_EQ(pack.unknown_name_count(), 0);
  }
  EXPECT_EQ(count(log->text(), "bad file format for"), 1u) << "the broken file is decoded once";
  // What plays under another name is the shared file.
  pack.parse_audio_tag("elsewhere/hit");
  EXPECT_EQ(play_out(), expected_playout(custom));
  pack.parse_audio_tag(".//demo/bell");
  EXPECT_EQ(play_out(), expected_playout(bell));
}

} // namespace

namespace {

// The samples an effect holds.
std::vector<int16_t> samples_of(const vesk_sound_effect *e)
{
  const int16_t *data = reinterpret_cast<const int16_t *>(e->data);
  return std::vector<int16_t>(data, data + e->size / 2);
}

} // namespace

TEST_F(Soundpack, AReplacedFileIsLoadedAnewAndANewNameNeverPlaysAnOldFile)
{
  // What the updater does: a new file written aside and renamed into
  // place, so the old one's inode is free for the next new file.
  auto install = [&](const std::string &name, double frequency) {
    std::string aside = sound_file("soundpack/tmp/update.ogg", 0.2, 1, 44100, frequency);
    std::string path = config + "/soundpack/" + name;
    EXPECT_EQ(0, std::rename(aside.c_str(), path.c_str()));
    pack.note_file_replaced(name.c_str());
    return path;
  };
  auto decoded = [&](const std::string &path) {
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    EXPECT_TRUE(decode_ogg_file(path, &samples, &channels, &rate));
    return with_fades(samples, channels);
  };
  const std::string a_path = install("a.ogg", 440);
  const std::vector<int16_t> old_a = decoded(a_path), old_a_playout = expected_playout(a_path);
  pack.parse_audio_tag("a");
  vesk_sound_effect *first = pack.find_sound_effect("soundpack/a.ogg");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->counter.get(), 1) << "a playout of the old samples is running";

  // An update replaces "a" and brings "b".
  install("a.ogg", 660);
  const std::string b_path = install("b.ogg", 880);
  vesk_sound_effect *b = pack.get_sound_data("b");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, first);
  EXPECT_EQ(samples_of(b), decoded(b_path)) << "the new name plays its own file";
  vesk_sound_effect *a = pack.get_sound_data("a");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, first) << "the old samples stay with the playout";
  EXPECT_EQ(samples_of(a), decoded(a_path));
  EXPECT_NE(samples_of(a), old_a);
  EXPECT_EQ(pack.find_sound_effect("soundpack/a.ogg"), a);

  // The running playout ends on the old samples, which then go.
  EXPECT_EQ(play_out(), old_a_playout);
  audio::clear_queues();
  EXPECT_EQ(first->counter.get(), 0);
  pack.parse_audio_tag("a");
  EXPECT_EQ(play_out(), expected_playout(a_path));
  EXPECT_EQ(first->data, nullptr);
  pack.parse_audio_tag("b");
  EXPECT_EQ(play_out(), expected_playout(b_path));

  // Replaced while nothing plays it: the same effect takes the new samples.
  audio::clear_queues();
  install("a.ogg", 550);
  EXPECT_EQ(pack.get_sound_data("a"), a);
  EXPECT_EQ(samples_of(a), decoded(a_path));
  // A file that was not replaced is not decoded again.
  EXPECT_EQ(count(log->text(), "loaded sound 'soundpack/b.ogg'"), 1u);
  EXPECT_EQ(count(log->text(), "loaded sound 'soundpack/a.ogg'"), 3u);
  EXPECT_EQ(pack.unknown_name_count(), 0);
}
