// The real output path: PortAudio's ALSA host API playing into an ALSA
// device that writes the samples into a FIFO (audio_capture.h); the tests
// compare what was played, never when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_output.h"
#include "audio/soundpack.h"
#include "audio_capture.h"
#include "ogg_writer.h"
#include "process_util.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace {

typedef vesk_audio_object audio;

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The wall bump as it should sound: a triangle from 74 in steps of 74,
// turning at ±8192, 660 frames on both channels.
std::vector<int16_t> wall_bump_samples()
{
  std::vector<int16_t> out;
  int value = 0, step = 74;
  for (int i = 0; i < 660; ++i) {
    value += step;
    if (value >= 8192 || value <= -8192)
      step = -step;
    out.push_back((int16_t)value);
    out.push_back((int16_t)value);
  }
  return out;
}

class AudioOutput : public ::testing::Test {
protected:
  void SetUp() override
  {
    const char *old_home = std::getenv("HOME");
    saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    log.reset(new log_capture(3));
  }
  void TearDown() override
  {
    set_audio_output_device("");
    if (audio::global_audio_enabled)
      stop_audio();
    audio::global_audio_starting = 0;
    log.reset();
    setenv("HOME", saved_home.c_str(), 1);
  }
  bool wait_first_callback()
  {
    return wait_until([] { return audio::global_audio_starting == 0; }, 20);
  }

  temp_dir home;
  std::string saved_home;
  std::unique_ptr<log_capture> log;
};

TEST_F(AudioOutput, SoundsReachTheDeviceAndTheStreamStopsAndStartsAgain)
{
  audio_fifo_device device(home.path());
  ASSERT_TRUE(device.ok());
  ASSERT_EQ(start_audio(), 1) << log->text();
  EXPECT_NE(audio_stream, nullptr);
  EXPECT_TRUE(contains(log->text(), "Requested output latency = "));
  EXPECT_TRUE(contains(log->text(), "1024 frames per buffer.\n."));
  ASSERT_TRUE(wait_first_callback());

  new vesk_audio_wall_bump();
  ASSERT_TRUE(device.wait_segments(1, 20)) << "nothing played; " << device.frames() << " frames drained";
  EXPECT_EQ(device.segments()[0], wall_bump_samples());

  EXPECT_EQ(start_audio(), 0);
  EXPECT_TRUE(contains(log->text(), "Error in start_audio(), audio already enabled.\n"));

  stop_audio();
  EXPECT_EQ(audio::global_audio_enabled, 0);
  EXPECT_EQ(audio_stream, nullptr);
  EXPECT_FALSE(contains(log->text(), "Error in release_audio()")) << log->text();
  stop_audio();
  EXPECT_TRUE(contains(log->text(), "Error in stop_audio(), audio not enabled.\n"));
  // Off: a new sound is dropped at once.
  new vesk_audio_noise_tick();
  EXPECT_EQ(audio::play_list_length(), 0);

  // On again: the click plays, 351 frames, the same on both channels.
  ASSERT_EQ(start_audio(), 1) << log->text();
  ASSERT_TRUE(wait_first_callback());
  new vesk_audio_noise_tick();
  ASSERT_TRUE(device.wait_segments(2, 20));
  std::vector<int16_t> click = device.segments()[1];
  EXPECT_LE(click.size(), 2 * 351u);
  EXPECT_GT(click.size(), 2 * 300u);
  for (size_t i = 0; i < click.size(); i += 2)
    ASSERT_EQ(click[i], click[i + 1]);
  stop_audio();
}

TEST_F(AudioOutput, ASoundpackEffectPlaysItsDecodedSamplesWithFades)
{
  audio_fifo_device device(home.path());
  ASSERT_TRUE(device.ok());
  vesk_client_reset_process_state_for_tests();
  ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
  std::string dir = std::string(vesk_client_get_config_directory_path()) + "/soundpack";
  mkdir(dir.c_str(), 0700);
  std::string path = dir + "/chime.ogg";
  ASSERT_TRUE(write_ogg_vorbis(path, test_tone(0.4, 2, 523, 0.3), 2, 44100));
  std::vector<int16_t> decoded;
  int channels = 0, rate = 0;
  ASSERT_TRUE(decode_ogg_file(path, &decoded, &channels, &rate));

  ASSERT_EQ(start_audio(), 1) << log->text();
  ASSERT_TRUE(wait_first_callback());
  vesk_soundpack pack;
  pack.parse_audio_tag("chime");
  ASSERT_TRUE(device.wait_segments(1, 20));
  EXPECT_EQ(device.segments()[0], trim_silence(with_fades(decoded, 2)));
  stop_audio();
  vesk_client_reset_process_state_for_tests();
}

// The player's choice of device, by name: the chosen device plays; one that
// is not present, or will not open, gives way to the default device with
// one line saying so; the Sound page's probe says the same without
// disturbing the running output.
TEST_F(AudioOutput, TheChosenDevicePlaysAndOneThatFailsGivesWayToTheDefault)
{
  audio_fifo_device main_device(home.path());
  audio_fifo_device second(home.path(), "ombrith_second");
  ASSERT_TRUE(main_device.ok() && second.ok());
  // A device with one channel: it is listed, but a stereo stream will not
  // open on it.
  write_file(home.path() + "/.asoundrc", read_file(home.path() + "/.asoundrc") +
                                             "pcm.ombrith_broken {\n  type multi\n"
                                             "  slaves.a { pcm \"null\" channels 1 }\n"
                                             "  bindings.0 { slave a channel 0 }\n}\n");

  const std::vector<std::string> choices = audio_output_device_choices();
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0], "") << "the default device first";
  EXPECT_EQ(std::count(choices.begin(), choices.end(), "ombrith_second"), 1);
  EXPECT_EQ(std::count(choices.begin(), choices.end(), "ombrith_broken"), 1);

  std::string why;
  EXPECT_EQ(probe_audio_output_device("", &why), 1) << why;
  EXPECT_EQ(probe_audio_output_device("ombrith_second", &why), 1) << why;
  EXPECT_EQ(probe_audio_output_device("unplugged", &why), 0);
  EXPECT_EQ(why, "the device is not present");
  why.clear();
  EXPECT_EQ(probe_audio_output_device("ombrith_broken", &why), 0);
  EXPECT_TRUE(contains(why, "could not be opened")) << why;

  // The chosen device plays; the default one hears nothing.
  set_audio_output_device("ombrith_second");
  ASSERT_EQ(start_audio(), 1) << log->text();
  EXPECT_EQ(audio_device_notice(), "");
  ASSERT_TRUE(wait_first_callback());
  // Probing another device leaves the running output alone.
  EXPECT_EQ(probe_audio_output_device("", &why), 1) << why;
  new vesk_audio_wall_bump();
  ASSERT_TRUE(second.wait_segments(1, 20)) << log->text();
  EXPECT_EQ(second.segments()[0], wall_bump_samples());
  stop_audio();

  struct fallback_case {
    const char *device;
    const char *notice_starts;
  } cases[] = {
      {"unplugged", "The sound device \"unplugged\" is not present; sounds play on the default device."},
      {"ombrith_broken", "The sound device \"ombrith_broken\" could not be opened ("},
  };
  size_t played = 0;
  for (const fallback_case &c : cases) {
    SCOPED_TRACE(c.device);
    set_audio_output_device(c.device);
    ASSERT_EQ(start_audio(), 1) << log->text();
    EXPECT_EQ(audio_device_notice().compare(0, std::strlen(c.notice_starts), c.notice_starts), 0)
        << audio_device_notice();
    EXPECT_TRUE(contains(audio_device_notice(), "; sounds play on the default device."));
    EXPECT_STREQ(audio_start_failure(), "");
    ASSERT_TRUE(wait_first_callback());
    new vesk_audio_wall_bump();
    ASSERT_TRUE(main_device.wait_segments(++played, 20)) << log->text();
    EXPECT_EQ(main_device.segments()[played - 1], wall_bump_samples());
    stop_audio();
  }
  EXPECT_EQ(second.segments().size(), 1u);
}

TEST_F(AudioOutput, WithoutADeviceTheStartFailsAndLeavesAudioOff)
{
  if (access("/dev/snd", F_OK) == 0)
    GTEST_SKIP() << "this machine has a sound card";
  EXPECT_EQ(start_audio(), 0);
  EXPECT_TRUE(contains(log->text(), "Error in start_audio_internal() - no device available.\n")) << log->text();
  EXPECT_EQ(audio::global_audio_enabled, 0);
  EXPECT_EQ(audio::global_audio_starting, 0);
  EXPECT_EQ(audio_stream, nullptr);
  new vesk_audio_wall_bump();
  EXPECT_EQ(audio::play_list_length(), 0);
  // Trying again fails the same way (the library was shut down in between).
  EXPECT_EQ(start_audio(), 0);
  EXPECT_EQ(audio::global_audio_enabled, 0);
}

} // namespace
