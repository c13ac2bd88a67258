// The main window's part in sound: starting the audio output with the window
// and playing the server's "sound" records.
#include <string>

#include "app/client_commands.h"
#include "app/main_window.h"
#include "audio/audio_engine.h"
#include "audio/audio_output.h"
#include "audio/soundpack.h"
#include "config/config_store.h"
#include "panels/status_panels.h"
#include "util/debug_log.h"

void apply_sound_levels()
{
  vesk_audio_object::set_output_levels(MConfig::GetVolume(), MConfig::GetMute(), MConfig::GetEffectsVolume());
}

int start_audio_on_chosen_device(bool at_startup)
{
  set_audio_output_device(MConfig::GetAudioDevice());
  const int started = start_audio();
  const std::string &notice = audio_device_notice();
  if (started && !notice.empty() && main_window) {
    // At start-up the main display is not ready yet: the line waits.
    if (at_startup)
      main_window->delayed_write((notice + "\n").c_str());
    else
      main_window->write_client_report(notice.c_str());
  }
  return started;
}

// Turns the sound option off after the output failed to start, without the
// setter (which would stop the output that never started); the menu check
// follows and the player is told why.
static void sound_failed_to_start(vesk_mw &mw)
{
  MConfig::Instance()->system_audio_enable = 0;
  MConfig::hook().option_changed(PREF_SYSTEM_AUDIO, 0);
  mw.tell_sound_off();
}

void switch_audio_device(const std::string &name)
{
  if (name == MConfig::GetAudioDevice())
    return;
  MConfig::SetAudioDevice(name);
  VESK_LOG(2, "switch_audio_device() - output device '%s'.\n", name.c_str());
  if (!MConfig::GetSystemAudio())
    return;
  // The stream is reopened on the new device; what was playing stops.
  stop_audio();
  if (!start_audio_on_chosen_device(false) && main_window)
    sound_failed_to_start(*main_window);
}

int play_test_sound(std::string *why)
{
  if (!MConfig::GetSystemAudio() || !vesk_audio_object::global_audio_enabled) {
    *why = "Sounds are off: tick \"Enable sounds\" and apply first.";
    return 0;
  }
  new vesk_audio_test_tone();
  return 1;
}

void vesk_mw::start_audio_at_startup()
{
  apply_sound_levels();
  if (!MConfig::GetSystemAudio() || start_audio_on_chosen_device(true))
    return;
  VESK_LOG(2, "Warning in vesk_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
  // The report at login says sound is off.
  sound_failed_to_start(*this);
}

void vesk_mw::tell_sound_off()
{
  const char *why = audio_start_failure();
  std::string line = std::string("Sound is off: ") + (*why ? why : "the audio output could not be started") + ".\n";
  VESK_LOG(1, "%s", line.c_str());
  delayed_write(line.c_str());
}

void vesk_mw::handle_sound_record(const char *data)
{
  if (MConfig::GetSystemAudio())
    vesk_soundpack::Instance()->parse_audio_tag(data);
}

int vesk_mw::sound_test(const char *data)
{
  if (!MConfig::GetSystemAudio())
    return -1;
  return vesk_soundpack::Instance()->parse_audio_tag(data);
}

enum { VOLUME_KEY_STEP = 10 };

void vesk_mw::step_volume(int direction)
{
  int volume = MConfig::GetVolume();
  // To the next multiple of the step, so that a volume set by hand (47 %)
  // joins the steps.
  if (direction > 0)
    volume = (volume / VOLUME_KEY_STEP + 1) * VOLUME_KEY_STEP;
  else
    volume = ((volume + VOLUME_KEY_STEP - 1) / VOLUME_KEY_STEP - 1) * VOLUME_KEY_STEP;
  MConfig::SetVolume(volume);
  std::string text = volume_report(MConfig::GetVolume(), MConfig::GetMute(), false);
  if (status_bar && status_bar->IsShown()) {
    text.pop_back();  // no full stop in the bar
    status_bar->show_notice(text);
  } else {
    write_client_report(text.c_str());
  }
}

void vesk_mw::volume_command(const char *argument)
{
  int percent = 0;
  switch (parse_volume_argument(argument, &percent)) {
  case 1:
    MConfig::SetVolume(percent);
    write_client_report(volume_report(MConfig::GetVolume(), MConfig::GetMute(), true).c_str());
    break;
  case 0:
    write_client_report(volume_report(MConfig::GetVolume(), MConfig::GetMute(), false).c_str());
    break;
  default:
    write_client_report(volume_usage);
    break;
  }
}
