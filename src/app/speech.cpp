// Speech in the main window: the decisions (text/speech_decider.h) fed with
// the received text, the commands and keys, the readouts of the panels
// (panels/speech_readouts.h) and the speech service (audio/speech_service.h)
// that speaks off the GUI thread. The service is started the first time
// speech is switched on.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/client_commands.h"
#include "app/main_window.h"
#include "audio/speech_service.h"
#include "config/config_store.h"
#include "input/line_keys.h"
#include "panels/automap.h"
#include "panels/group_display.h"
#include "panels/speech_readouts.h"
#include "panels/status_panels.h"
#include "text/speech_decider.h"
#include "util/strings.h"

struct vesk_speech {
  speech_decider decider;
  std::unique_ptr<speech_service> service;
  bool report_connect_error = false;
  int rate = 0;
  // Before a character is logged in there is no character file to keep
  // the switch: it is held here, and the character's setting follows it
  // at login (the player needs speech for the login prompts already).
  bool before_login = false;
};

namespace {

bool character_loaded() { return MConfig::current() != nullptr; }

} // namespace

bool vesk_mw::speech_wanted()
{
  if (character_loaded())
    return MConfig::GetSpeechEnable() != 0;
  return speech && speech->before_login;
}

void vesk_mw::speech_set_wanted(bool on)
{
  if (character_loaded()) {
    MConfig::SetSpeechEnable(on ? 1 : 0);
  } else {
    speech_state().before_login = on;
    sync_menu_option(PREF_SPEECH_ENABLE, on ? 1 : 0);
  }
  speech_tick();
}

vesk_speech &vesk_mw::speech_state()
{
  if (!speech)
    speech = new vesk_speech;
  return *speech;
}

void vesk_mw::speech_shutdown()
{
  if (!speech)
    return;
  // The client's exit never waits long for the speech service: a worker
  // stuck in a call to it is left behind with its object.
  if (speech->service && !speech->service->stop(2000))
    speech->service.release();
  delete speech;
  speech = nullptr;
}

size_t vesk_mw::speech_queued_lines() const { return speech ? speech->decider.queued_lines() : 0; }

long vesk_mw::speech_messages_sent() const
{
  return speech && speech->service ? speech->service->messages_sent() : 0;
}

bool vesk_mw::speech_enabled() const { return speech && speech->decider.enabled(); }

void vesk_mw::speech_main_text(const char *text, int length)
{
  if (speech_enabled() && length > 0)
    speech->decider.main_text(text, static_cast<size_t>(length));
}

void vesk_mw::speech_channel_text(const char *channel, const char *text, int length)
{
  if (speech_enabled() && length > 0)
    speech->decider.channel_text(channel ? channel : "", text, static_cast<size_t>(length));
}

void vesk_mw::speech_command_sent()
{
  if (speech_enabled())
    speech->decider.command_sent();
}

void vesk_mw::speech_tick()
{
  // The setting decides: the menu, the command, the key and a character's
  // file all change it.
  if (speech && speech->before_login && character_loaded()) {
    speech->before_login = false;
    MConfig::SetSpeechEnable(1);
  }
  bool wanted = speech_wanted();
  if (!speech && !wanted)
    return;
  vesk_speech &s = speech_state();
  if (wanted != s.decider.enabled()) {
    s.decider.set_enabled(wanted);
    if (wanted) {
      if (!s.service)
        s.service.reset(new speech_service);
      s.service->set_rate(MConfig::GetSpeechRate());
      s.rate = MConfig::GetSpeechRate();
      s.report_connect_error = true;
      s.decider.message("Speech on");
    }
  }
  if (!s.service)
    return;
  if (s.rate != MConfig::GetSpeechRate()) {
    s.rate = MConfig::GetSpeechRate();
    s.service->set_rate(s.rate);
  }
  s.decider.end_of_text();
  std::string error;
  if (s.service->take_connect_error(error) && s.report_connect_error) {
    s.report_connect_error = false;
    display_set_default_colors();
    display_write("\nSpeech: no speech service (");
    display_write(error.c_str());
    display_write("); install and start speech-dispatcher to hear the game.\n");
    display_refresh();
  }
  // Lines go one at a time, so that a flood waits here, bounded, and not
  // in the service.
  for (;;) {
    speech_request r = s.decider.next_request(s.service->busy());
    if (r.what == speech_request::NONE)
      break;
    if (r.what == speech_request::CANCEL) {
      s.service->cancel();
      if (!s.decider.enabled())
        s.service->close();
      continue;
    }
    s.service->say(r.text, r.what == speech_request::SAY_MESSAGE ? speech_service::PRIORITY_MESSAGE
                                                                   : speech_service::PRIORITY_TEXT);
    if (r.what == speech_request::SAY_TEXT)
      break;
  }
}

void vesk_mw::speech_say_readout(const std::string &text)
{
  vesk_speech &s = speech_state();
  s.decider.message(text);
}

std::string vesk_mw::speech_readout(const char *what)
{
  if (!what || !*what)
    return "";
  if (is_abbrev(what, "hp", 1))
    return status_display ? speech_readout_vitals(status_display->state) : "health not known yet";
  if (is_abbrev(what, "enemy", 1))
    return status_display ? speech_readout_enemy(status_display->state) : "no enemy";
  if (is_abbrev(what, "ping", 1))
    return speech_readout_ping(last_ping_ms);
  if (is_abbrev(what, "group", 1))
    return group_display ? speech_readout_group(group_display->state) : "no group";
  if (is_abbrev(what, "exits", 2))
    return speech_readout_exits(last_exits_value);
  if (is_abbrev(what, "area", 1))
    return speech_readout_area(global_automap_display ? global_automap_display->area_name.text : "");
  if (is_abbrev(what, "time", 1))
    return status_bar && status_bar->sky ? speech_readout_time(status_bar->sky->state) : "time not known yet";
  return "";
}

void vesk_mw::speech_key(int which)
{
  switch (which) {
  case SPEECH_KEY_TOGGLE:
    // Works while speech is off: it is the way to switch it on.
    speech_set_wanted(!speech_wanted());
    break;
  case SPEECH_KEY_STOP:
    if (speech_enabled())
      speech->decider.stop();
    break;
  case SPEECH_KEY_HP:
    speech_say_readout(speech_readout("hp"));
    break;
  case SPEECH_KEY_ENEMY:
    speech_say_readout(speech_readout("enemy"));
    break;
  case SPEECH_KEY_PING:
    speech_say_readout(speech_readout("ping"));
    break;
  case SPEECH_KEY_GROUP:
    speech_say_readout(speech_readout("group"));
    break;
  case SPEECH_KEY_EXITS:
    speech_say_readout(speech_readout("exits"));
    break;
  case SPEECH_KEY_AREA:
    speech_say_readout(speech_readout("area"));
    break;
  case SPEECH_KEY_TIME:
    speech_say_readout(speech_readout("time"));
    break;
  default:
    break;
  }
}

std::string vesk_mw::speech_command(const char *argument)
{
  char word[32] = {0};
  const char *rest = "";
  if (argument) {
    while (*argument == ' ')
      ++argument;
    size_t n = 0;
    while (argument[n] && argument[n] != ' ' && n + 1 < sizeof(word)) {
      word[n] = argument[n];
      ++n;
    }
    rest = argument + n;
    while (*rest == ' ')
      ++rest;
  }
  if (!word[0])
    return speech_wanted() ? "Speech is on (rate " + std::to_string(MConfig::GetSpeechRate()) + ")"
                                      : "Speech is off";
  if (!std::strcmp(word, "on")) {
    speech_set_wanted(true);
    return "Speech on";
  }
  if (!std::strcmp(word, "off")) {
    speech_set_wanted(false);
    return "Speech off";
  }
  if (!std::strcmp(word, "stop")) {
    if (speech_enabled())
      speech->decider.stop();
    return "Speech stopped";
  }
  if (!std::strcmp(word, "rate")) {
    if (!character_loaded())
      return "The speech rate is kept per character: log in first";
    char *end = nullptr;
    long value = std::strtol(rest, &end, 10);
    if (!*rest || (end && *end) || value < -100 || value > 100)
      return "Usage: //speech rate N, with N from -100 (slowest) to 100 (fastest)";
    MConfig::SetSpeechRate(static_cast<int>(value));
    return "Speech rate " + std::to_string(value);
  }
  return "Usage: //speech on|off|rate N|stop";
}

void vesk_mw::menu_view_speech(wxCommandEvent &)
{
  speech_set_wanted(!speech_wanted());
}
