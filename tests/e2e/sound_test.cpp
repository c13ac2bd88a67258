// Sound in the real client: with the sound option on and an ALSA device that
// writes into a FIFO (audio_capture.h), a "sound" record from the server and
// //soundtest play an effect of the demo soundpack, whose samples (with the
// 5 ms fades) are found in what the device received; without any device the
// option is switched off and the server's status line says so.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

#include "audio_capture.h"
#include "demo_server_harness.h"
#include "e2e_client.h"
#include "ogg_writer.h"
#include "scripted_web_host.h"
#include "update_support.h"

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

// "//volume 50" halves every sample the device receives (rounded to the
// nearest, halves upward), and the level is kept in the system file.
TEST(Sound, HalfVolumeHalvesTheSamplesOnTheDevice)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  const std::string coin = std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/demo/coin.ogg";
  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.prepare_home = [&](const std::string &home) {
    device.reset(new audio_fifo_device(home));
    std::string pack = home + "/Library/Ombrith/soundpack";
    run_capture("mkdir -p '" + pack + "/demo' && cp '" + coin + "' '" + pack + "/demo/'");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_TRUE(device && device->ok());

  client.enter("//volume 50");
  client.enter("//soundtest demo/coin");
  ASSERT_TRUE(device->wait_segments(1, 30)) << client.log();
  std::vector<int16_t> half = playout_of(coin);
  ASSERT_FALSE(half.empty());
  for (int16_t &s : half)
    s = (int16_t)((s + 1) >> 1);
  EXPECT_EQ(device->segments()[0], trim_silence(half));

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_NE(read_file(client.config_dir() + "/ombrith.cfg").find("<sound_volume>50</sound_volume>"),
            std::string::npos);
}

// The Preferences window's "Test sound" button plays its tone on the device;
// with the volume set to 50 % on the Sound page and applied, every sample
// of the tone is half the one at 100 % (rounded to the nearest, halves
// upward). All by keyboard, as a player would.
TEST(Sound, TestSoundButtonAtHalfVolumeHalvesTheSamplesOnTheDevice)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  // A display of its own: the window's keys go to it alone.
  private_display display(1920, 1200);
  ASSERT_TRUE(display.ok());
  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.prepare_home = [&](const std::string &home) { device.reset(new audio_fifo_device(home)); };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_TRUE(device && device->ok());
  const std::string search = "xdotool search --all --onlyvisible --pid " + std::to_string(client.process().pid()) +
                             " --name '^Preferences$' 2>/dev/null";
  // Ctrl+, ; Ctrl+Page Down twice to the Sound page.
  auto open_sound_page = [&] {
    client.xdotool("windowfocus --sync " + client.window());
    client.key("ctrl+comma");
    std::string dialog;
    wait_until(
        [&] {
          dialog = run_capture(search + " | head -1");
          while (!dialog.empty() && dialog.back() == '\n')
            dialog.pop_back();
          return !dialog.empty();
        },
        20);
    if (!dialog.empty()) {
      client.xdotool("windowfocus --sync " + dialog);
      client.key("ctrl+Next ctrl+Next");
    }
    return !dialog.empty();
  };

  // Alt+T: "Test sound" at 100 %.
  ASSERT_TRUE(open_sound_page()) << client.log();
  client.key("alt+t");
  ASSERT_TRUE(device->wait_segments(1, 30)) << device->frames() << " frames drained\n" << client.log();
  const std::vector<int16_t> full = device->segments()[0];
  ASSERT_FALSE(full.empty());

  // Alt+V to the volume; Home (0 %), fifty steps right (50 %); OK applies
  // and closes the window (a button pressed by its mnemonic acts a moment
  // later, so the window gone shows that it was applied).
  std::string steps = "alt+v Home";
  for (int i = 0; i < 50; ++i)
    steps += " Right";
  client.key(steps);
  client.key("alt+o");
  ASSERT_TRUE(wait_until([&] { return run_capture(search).empty(); }, 20)) << "OK closes it";

  // Opened again: "Test sound" at 50 %.
  ASSERT_TRUE(open_sound_page()) << client.log();
  client.key("alt+t");
  ASSERT_TRUE(device->wait_segments(2, 30)) << client.log();
  std::vector<int16_t> half = full;
  for (int16_t &s : half)
    s = (int16_t)((s + 1) >> 1);
  EXPECT_EQ(device->segments()[1], trim_silence(half));

  client.key("Escape");
  client.xdotool("windowfocus --sync " + client.window());
  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
  EXPECT_NE(read_file(client.config_dir() + "/ombrith.cfg").find("<sound_volume>50</sound_volume>"),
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

namespace {

// Openbox on the test's display while the object lives.
class openbox_session {
public:
  explicit openbox_session(const std::string &program) : process_({program, "--sm-disable"}, {}, out_.path()) {}
  ~openbox_session()
  {
    process_.signal(SIGTERM);
    if (!process_.wait_exit(10))
      process_.signal(SIGKILL);
    process_.wait_exit(10);
  }
  // Waits until it manages the screen.
  bool ready()
  {
    return wait_until(
        [&] {
          return !process_.running() ||
                 run_capture("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
        },
        20) &&
           process_.running();
  }

private:
  temp_dir out_;
  child_process process_;
};

size_t count_of(const std::string &text, const std::string &part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

} // namespace

// A start with sound on and no audio device, without a window manager and
// under one: the audio library's probing goes to the debug log, the toolkit
// warns of nothing, and one line in the window says why sound is off.
TEST(Sound, StartWithoutADeviceIsQuietOnTheTerminalAndSaysWhyInTheWindow)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (access("/dev/snd", F_OK) == 0)
    GTEST_SKIP() << "this machine has a sound card";
  std::string openbox = run_capture("command -v openbox");
  while (!openbox.empty() && openbox.back() == '\n')
    openbox.pop_back();
  const bool have_openbox = !openbox.empty();
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under Openbox" : "without a window manager");
    if (managed && !have_openbox) {
      ADD_FAILURE() << "openbox is not installed";
      continue;
    }
    std::unique_ptr<openbox_session> wm;
    if (managed) {
      wm.reset(new openbox_session(openbox));
      ASSERT_TRUE(wm->ready());
    }
    e2e_options options;
    options.sound = 1;
    options.environment["OMBRITH_DEBUG_LEVEL"] = "3";
    demo_server_harness server;
    std::unique_ptr<e2e_client> started;
    ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
    e2e_client &client = *started;
    const std::string told = e2e_client::shown_line("Sound is off: no audio output device was found.");
    ASSERT_TRUE(client.wait_log(told)) << client.log();
    // Logged in, every panel is laid out as well.
    ASSERT_TRUE(server.send_record("login", "Bard"));
    ASSERT_TRUE(server.wait_line_containing("mclstatus ")) << server.problem();
    client.enter("//quit");
    ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
    EXPECT_EQ(client.process().exit_status(), 0);

    const std::string log = client.log();
    EXPECT_EQ(count_of(log, "single_line_trigger() - 'Sound is off"), 1u) << log;
    EXPECT_NE(log.find("Audio library: "), std::string::npos) << "the probing is in the debug log";
    const std::string terminal = client.process().stderr_text() + client.process().stdout_text();
    for (const char *noise : {"ALSA", "jack", "JACK", "Jack", "Gtk-", "GLib-", "CRITICAL", "WARNING"})
      EXPECT_EQ(terminal.find(noise), std::string::npos) << noise << " in:\n" << terminal;
  }
}

TEST(Sound, AfterAnUpdateANewNamePlaysItsOwnFileAndAnUpdatedNameItsNewOne)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  // Three tones: "demo/a" before and after the update, and "demo/b", which
  // the update brings.
  temp_dir tones;
  auto tone = [&](const std::string &name, double frequency) {
    std::string path = tones.file(name), error;
    EXPECT_TRUE(write_ogg_vorbis(path, test_tone(0.3, 1, frequency, 0.3), 1, 44100, 0.4f, &error)) << error;
    return path;
  };
  const std::string old_a = tone("old_a.ogg", 440), new_a = tone("new_a.ogg", 660), b = tone("b.ogg", 880);
  const std::string list_path = "/soundpack/file_manifest_audio.txt.gz";
  scripted_web_host host;
  ASSERT_TRUE(host.start()) << host.problem();
  host.serve("/soundpack/demo/a.ogg", read_file(new_a));
  host.serve("/soundpack/demo/b.ogg", read_file(b));
  std::string list;
  for (const auto &file : {std::make_pair(std::string("demo/a.ogg"), new_a), std::make_pair(std::string("demo/b.ogg"), b)})
    list += hash_text(read_file(file.second)) + " " + std::to_string(read_file(file.second).size()) + " " + file.first +
            "\n";
  host.serve(list_path, gzip_data(list));
  // The update waits until the old "demo/a" has been played.
  host.hold(list_path);

  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.system_elements = "  <web_host>127.0.0.1</web_host>\n  <web_port>" + std::to_string(host.port()) +
                            "</web_port>\n";
  options.prepare_home = [&](const std::string &home) {
    device.reset(new audio_fifo_device(home));
    std::string pack = home + "/Library/Ombrith/soundpack";
    run_capture("mkdir -p '" + pack + "/demo' && cp '" + old_a + "' '" + pack + "/demo/a.ogg'");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_TRUE(device && device->ok());

  ASSERT_TRUE(server.send_record("sound", "demo/a"));
  ASSERT_TRUE(device->wait_segments(1, 30)) << client.log();
  EXPECT_EQ(device->segments()[0], playout_of(old_a));

  host.release(list_path);
  const std::string record = client.config_dir() + "/soundpack/update_manifest.lst";
  ASSERT_TRUE(wait_until([&] { return read_file(record).find(" demo/b.ogg\n") != std::string::npos; }, 60))
      << client.log();
  ASSERT_TRUE(server.send_record("sound", "demo/b"));
  ASSERT_TRUE(device->wait_segments(2, 30)) << client.log();
  EXPECT_EQ(device->segments()[1], playout_of(b));
  ASSERT_TRUE(server.send_record("sound", "demo/a"));
  ASSERT_TRUE(device->wait_segments(3, 30)) << client.log();
  EXPECT_EQ(device->segments()[2], playout_of(new_a));
  EXPECT_EQ(host.requests_for("/soundpack/demo/a.ogg"), 1);

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(20)) << client.log();
}
