// Sound in the real client: with the sound option on and an ALSA device that
// writes into a FIFO (audio_capture.h), a "sound" record from the server and
// //soundtest play an effect of the demo soundpack, whose samples (with the
// 5 ms fades) are found in what the device received; without any device the
// option is switched off and the server's status line says so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "audio_capture.h"
#include "demo_server_harness.h"
#include "e2e_client.h"

namespace {

// What a sound file plays as: decoded, faded, on both channels.
std::vector<int16_t> playout_of(const std::string &path)
{
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  EXPECT_TRUE(decode_ogg_file(path, &samples, &channels, &rate)) << path;
  EXPECT_EQ(rate, 44100);
  samples = with_fades(samples, channels);
  return trim_silence(channels == 1 ? mono_to_stereo(samples) : samples);
}

} // namespace

TEST(Sound, ServerRecordsAndSoundtestPlayOnTheDevice)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  const std::string coin = std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/demo/coin.ogg";
  const std::string steps = std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/demo/footsteps.ogg";
  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.prepare_home = [&](const std::string &home) {
    device.reset(new audio_fifo_device(home));
    std::string pack = home + "/Library/Ombrith/soundpack";
    run_capture("mkdir -p '" + pack + "/demo' && cp '" + coin + "' '" + steps + "' '" + pack + "/demo/'");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_TRUE(device && device->ok());

  ASSERT_TRUE(server.send_record("sound", "demo/coin drops on the counter"));
  ASSERT_TRUE(device->wait_segments(1, 30)) << device->frames() << " frames drained\n" << client.log();
  std::vector<int16_t> expected = playout_of(coin);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(device->segments()[0], expected);

  client.enter("//soundtest demo/footsteps");
  ASSERT_TRUE(device->wait_segments(2, 30)) << client.log();
  EXPECT_EQ(device->segments()[1], playout_of(steps));

  // The requested exit releases the output and ends the client at once.
  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_EQ(client.process().exit_status(), 0);
  EXPECT_NE(read_file(client.config_dir() + "/ombrith.cfg").find("<system_audio_enable>1</system_audio_enable>"),
            std::string::npos);
}

TEST(Sound, WithoutADeviceTheOptionIsSwitchedOffAndReported)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (access("/dev/snd", F_OK) == 0)
    GTEST_SKIP() << "this machine has a sound card";
  e2e_options options;
  options.sound = 1;
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;

  ASSERT_TRUE(server.send_record("login", "Bard"));
  std::string line;
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
  EXPECT_EQ(line.substr(0, 11), "mclstatus 0") << line;

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_EQ(client.process().exit_status(), 0);
  EXPECT_NE(read_file(client.config_dir() + "/ombrith.cfg").find("<system_audio_enable>0</system_audio_enable>"),
            std::string::npos);
}
