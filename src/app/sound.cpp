// The main window's part in sound: starting the audio output with the window
// and playing the server's "sound" records.
#include <string>

#include "app/main_window.h"
#include "audio/audio_output.h"
#include "audio/soundpack.h"
#include "config/config_store.h"
#include "util/debug_log.h"

void vesk_mw::start_audio_at_startup()
{
  if (!MConfig::GetSystemAudio() || start_audio())
    return;
  VESK_LOG(2, "Warning in vesk_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
  // Stored directly: the setter would try to stop the output that never
  // started. The menu check follows; the report at login says sound is off.
  MConfig::Instance()->system_audio_enable = 0;
  MConfig::hook().option_changed(PREF_SYSTEM_AUDIO, 0);
  tell_sound_off();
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
