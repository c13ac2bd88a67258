// The player's own commands in the real client against the demo server: an
// alias expands what is typed, triggers on a villager's gossip colour the
// line, put a background behind a phrase of it on the screen and play a
// soundpack sound (heard on the ALSA file device), a key bound to a command
// sends it while the binding exists, and the definitions are kept in the
// character's file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_capture.h"
#include "demo_server_harness.h"
#include "e2e_client.h"
#include "ogg_writer.h"
#include "update_support.h"

namespace {

std::vector<int16_t> playout_of(const std::string &path)
{
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  EXPECT_TRUE(decode_ogg_file(path, &samples, &channels, &rate)) << path;
  samples = with_fades(samples, channels);
  return trim_silence(channels == 1 ? mono_to_stereo(samples) : samples);
}

// The highlight's colour and background, which nothing else on the screen
// has.
const int HL_R = 0x6a, HL_G = 0x1f, HL_B = 0xb3;
const int BG_R = 0x1c, BG_G = 0x5a, BG_B = 0x3d;

// The next line the server received other than the client's pings.
bool next_line(demo_server_harness &server, std::string *line, int timeout_ms = 20000)
{
  return server.wait_line_not_ping(line, timeout_ms);
}

} // namespace

TEST(Automation, AliasTriggerAndKeyAgainstTheDemoServer)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  const std::string bell = std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/demo/bell.ogg";
  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.prepare_home = [&](const std::string &home) {
    device.reset(new audio_fifo_device(home));
    std::string pack = home + "/Library/Ombrith/soundpack";
    run_capture("mkdir -p '" + pack + "/demo' && cp '" + bell + "' '" + pack + "/demo/'");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_TRUE(device && device->ok());
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Wren"));
  std::string line;

  // An alias: the typed word becomes the command with the words after it.
  client.enter("//alias gg gossip %*");
  ASSERT_TRUE(client.wait_log("Alias gg defined: gossip %*")) << client.log();
  client.enter("gg anyone for a pint?");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "gossip anyone for a pint?");

  // Three triggers on the innkeeper's gossip about her bread: one colours the
  // line, one puts a background behind the inn's name, one rings the bell.
  client.enter("//trigger Fresh bread => highlight line #6a1fb3");
  ASSERT_TRUE(client.wait_log("Trigger Fresh bread defined")) << client.log();
  client.enter("//trigger /^(\\w+) gossips, / => sound demo/bell");
  ASSERT_TRUE(client.wait_log("defined: sound demo/bell")) << client.log();
  client.enter("//trigger Leaping Fish => highlight on #1c5a3d");
  ASSERT_TRUE(client.wait_log("Trigger Leaping Fish defined: highlight on #1c5a3d")) << client.log();
  EXPECT_EQ(count_window_pixels_in(client.window(), 0, 0, -1, -1, HL_R, HL_G, HL_B), 0);
  EXPECT_EQ(count_window_pixels_in(client.window(), 0, 0, -1, -1, BG_R, BG_G, BG_B), 0);
  ASSERT_TRUE(server.send("\x1b[36mMara gossips, 'Fresh bread at the Leaping Fish, while it lasts!'\x1b[0m\r\n"));
  ASSERT_TRUE(client.wait_log("Fresh bread at the Leaping Fish")) << client.log();
  EXPECT_TRUE(wait_until(
      [&] { return count_window_pixels_in(client.window(), 0, 0, -1, -1, HL_R, HL_G, HL_B) > 20; }, 20))
      << count_window_pixels_in(client.window(), 0, 0, -1, -1, HL_R, HL_G, HL_B);
  // "Leaping Fish" on its background: twelve character cells, less the ink.
  EXPECT_TRUE(wait_until(
      [&] { return count_window_pixels_in(client.window(), 0, 0, -1, -1, BG_R, BG_G, BG_B) > 300; }, 20))
      << count_window_pixels_in(client.window(), 0, 0, -1, -1, BG_R, BG_G, BG_B);
  ASSERT_TRUE(device->wait_segments(1, 30)) << device->frames() << " frames drained\n" << client.log();
  EXPECT_EQ(device->segments()[0], playout_of(bell));

  // F5 bound to look sends it; unbound, it sends what it always did.
  client.enter("//key F5 look");
  ASSERT_TRUE(client.wait_log("Key F5 bound: look")) << client.log();
  client.key("F5");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "look");
  client.enter("//unkey F5");
  ASSERT_TRUE(client.wait_log("Key F5 unbound")) << client.log();
  client.key("F5");
  ASSERT_TRUE(next_line(server, &line)) << server.problem();
  EXPECT_EQ(line, "f05");

  // A trigger that answers its own output is stopped.
  client.enter("//trigger echo me => send say echo me");
  ASSERT_TRUE(client.wait_log("defined: send say echo me")) << client.log();
  ASSERT_TRUE(server.send("Someone says, 'echo me'\r\n"));
  int says = 0;
  for (int i = 0; i < 10 && next_line(server, &line, 3000); ++i) {
    if (line != "say echo me")
      break;
    ++says;
    ASSERT_TRUE(server.send("You say, 'echo me'\r\n"));
  }
  EXPECT_GE(says, 1);
  EXPECT_LE(says, 6);
  EXPECT_TRUE(client.wait_log("stopped: it fired on its own output")) << client.log();

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  const std::string saved = read_file(client.config_dir() + "/char_configs/Wren.cfg");
  EXPECT_NE(saved.find("<name>gg</name>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<body>gossip %*</body>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<pattern>Fresh bread</pattern>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<action>highlight on #1c5a3d</action>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<key>F5</key>"), std::string::npos) << saved;
}
