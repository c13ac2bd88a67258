// Sound in the real main window: the output starts with the window when the
// sound option is on (or the option is switched off when it cannot), the
// "sound" record, //soundtest, button clicks and walks into walls play, and
// the sound switch stops and starts the output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/menu.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "app/menu_ids.h"
#include "audio/audio_engine.h"
#include "audio/audio_output.h"
#include "audio_capture.h"
#include "config/config_store.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "ogg_writer.h"
#include "panels/buttons.h"
#include "process_util.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class WindowSound : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display";
    vesk_client_reset_process_state_for_tests();
    const char *old_home = std::getenv("HOME");
    saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
    config = vesk_client_get_config_directory_path();
    MConfig::clear();
    load_system_config();
    initialize_themes();
    construct_all_images();
    reset_theme();
    log.reset(new log_capture(3));
  }
  void TearDown() override
  {
    if (vesk_audio_object::global_audio_enabled)
      stop_audio();
    if (mw) {
      mw->Destroy();
      wxTheApp->ProcessIdle();
    }
    log.reset();
    device.reset();
    MConfig::set_hook(nullptr);
    MConfig::clear();
    vesk_client_reset_process_state_for_tests();
    setenv("HOME", saved_home.c_str(), 1);
  }

  void open_window() { mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728)); }
  // A stereo effect in the soundpack; returns what it should play as.
  std::vector<int16_t> effect(const std::string &name, double frequency)
  {
    std::string path = config + "/soundpack/" + name + ".ogg";
    run_capture("mkdir -p '" + config + "/soundpack'");
    EXPECT_TRUE(write_ogg_vorbis(path, test_tone(0.25, 2, frequency, 0.3), 2, 44100));
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    EXPECT_TRUE(decode_ogg_file(path, &samples, &channels, &rate));
    return trim_silence(with_fades(samples, 2));
  }

  temp_dir home;
  std::string saved_home, config;
  std::unique_ptr<log_capture> log;
  std::unique_ptr<audio_fifo_device> device;
  vesk_mw *mw = nullptr;
};

TEST_F(WindowSound, WithoutADeviceTheSoundOptionIsSwitchedOff)
{
  if (access("/dev/snd", F_OK) == 0)
    GTEST_SKIP() << "this machine has a sound card";
  ASSERT_EQ(MConfig::GetSystemAudio(), 1) << "a fresh configuration has sound on";
  open_window();
  EXPECT_TRUE(contains(log->text(), "Warning in vesk_mw::delayed_initialization() - unable to open audio path.  "
                                    "Disabling in config.\n"))
      << log->text();
  EXPECT_EQ(MConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(mw->GetMenuBar()->IsChecked(MENU_SOUNDS)) << "the menu item follows";
  EXPECT_EQ(vesk_audio_object::global_audio_enabled, 0);
  // The player is told why, in one line of the main display.
  const std::string why = "Sound is off: no audio output device was found.\n";
  EXPECT_EQ(std::string(mw->pending_text.text), why);
  // The probing of the devices went to the debug log.
  EXPECT_TRUE(contains(log->text(), "Audio library: ")) << log->text();
  // With sound off the records are not even looked at.
  mw->process_tagged_data("sound", "anything", 8);
  EXPECT_FALSE(contains(log->text(), "anything"));

  // Ticking "Enable Sounds" fails the same way, says why again and leaves
  // the item unticked.
  mw->pending_text.clear();
  mw->GetMenuBar()->Check(MENU_SOUNDS, true); // as the toolkit does on a click
  wxCommandEvent tick(wxEVT_MENU, MENU_SOUNDS);
  tick.SetInt(1);
  mw->ProcessWindowEvent(tick);
  EXPECT_EQ(MConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(mw->GetMenuBar()->IsChecked(MENU_SOUNDS));
  EXPECT_EQ(std::string(mw->pending_text.text), why);
  EXPECT_TRUE(contains(log->text(), "MConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"));
}

TEST_F(WindowSound, RecordsAndSoundtestPlayAndTheSwitchStopsAndStarts)
{
  device.reset(new audio_fifo_device(home.path()));
  ASSERT_TRUE(device->ok());
  std::vector<int16_t> chime = effect("chime", 523), gong = effect("gong", 196);
  open_window();
  ASSERT_EQ(MConfig::GetSystemAudio(), 1) << log->text();
  ASSERT_EQ(vesk_audio_object::global_audio_enabled, 1);

  mw->process_tagged_data("sound", "chime", 5);
  ASSERT_TRUE(device->wait_segments(1, 20));
  EXPECT_EQ(device->segments()[0], chime);

  mw->handle_async_control_command("//soundtest gong", 1);
  ASSERT_TRUE(device->wait_segments(2, 20));
  EXPECT_EQ(device->segments()[1], gong);

  // A pressed button clicks: a short burst, the same on both channels.
  ASSERT_NE(vesk_button_host(), nullptr);
  vesk_button_host()->click_sound();
  ASSERT_TRUE(device->wait_segments(3, 20));
  std::vector<int16_t> click = device->segments()[2];
  EXPECT_GT(click.size(), 2 * 300u);
  EXPECT_LE(click.size(), 2 * 351u);
  for (size_t i = 0; i < click.size(); i += 2)
    ASSERT_EQ(click[i], click[i + 1]);

  // A walk into a wall bumps: the triangle stepping by 74 (the automap's
  // jolt is its own business).
  mw->process_tagged_data("walkfail", "2", 1);
  ASSERT_TRUE(device->wait_segments(4, 20));
  std::vector<int16_t> bump = device->segments()[3];
  ASSERT_EQ(bump.size(), 2 * 660u);
  EXPECT_EQ(bump[0], 74);
  EXPECT_EQ(bump[2], 148);

  // Off: the output stops and records are ignored.
  MConfig::SetSystemAudio(0);
  EXPECT_EQ(vesk_audio_object::global_audio_enabled, 0);
  EXPECT_EQ(audio_stream, nullptr);
  mw->process_tagged_data("sound", "silent_one", 10);
  EXPECT_FALSE(contains(log->text(), "silent_one"));

  // On again: it plays.
  MConfig::SetSystemAudio(1);
  ASSERT_EQ(MConfig::GetSystemAudio(), 1) << log->text();
  ASSERT_TRUE(wait_until([] { return vesk_audio_object::global_audio_starting == 0; }, 20));
  mw->process_tagged_data("sound", "chime", 5);
  ASSERT_TRUE(device->wait_segments(5, 20));
  EXPECT_EQ(device->segments()[4], chime);
}

} // namespace
