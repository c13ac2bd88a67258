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
#include "app/main_text_display.h"
#include "panels/automap.h"
#include "panels/channel_window.h"
#include "panels/group_display.h"
#include "panels/popup_windows.h"
#include "panels/speech_readouts.h"
#include "panels/status_panels.h"
#include "text/review_cursor.h"
#include "text/speech_decider.h"
#include "util/strings.h"

struct vesk_speech {
  speech_decider decider;
  std::unique_ptr<speech_service> service;
  bool report_connect_error = false;
  int rate = 0;
  // While no character is logged in the switch is the session's, held
  // here: the settings in use then are a default or the last character's,
  // not those of the character who logs in next. At login a switch that is
  // on turns the character's setting on (the player needed speech for the
  // login already); when the character leaves, the switch keeps its state.
  bool session_on = false;
  bool was_logged_in = false;
  // Review of the main text and of the channel tab shown (`channel_store`:
  // the tab the channel cursor belongs to); the channel whose last line
  // was spoken last by the in-turn key.
  review_cursor main_review;
  review_cursor channel_review;
  const vesk_textctrl_store *channel_store = nullptr;
  std::string last_turn_channel;
  // The spoken changes of health and area.
  speech_change_watch changes;
};

// A character is logged in: its settings are the ones in use.
static bool character_logged_in(const vesk_mw &mw) { return mw.login_state == 2 && MConfig::current() != nullptr; }

// The health and area changes the player asked to hear: the health
// interrupts (it is urgent), the area's name waits for the lines before it.
static void speech_watch_changes(vesk_mw &mw, vesk_speech &s)
{
  const bool on = s.decider.enabled() && character_logged_in(mw);
  if (mw.status_display) {
    const vesk_status_state &st = mw.status_display->state;
    std::string said = s.changes.health(st.hp, st.max_hp, on ? MConfig::GetSpeechHpDrop() : 0);
    if (!said.empty())
      s.decider.message(said);
  }
  if (global_automap_display) {
    const char *name = global_automap_display->area_name.text;
    std::string said = s.changes.area(name ? name : "", on && MConfig::GetSpeechAreaChange());
    if (!said.empty())
      s.decider.client_line(said);
  }
}

bool vesk_mw::speech_wanted()
{
  if (character_logged_in(*this))
    return MConfig::GetSpeechEnable() != 0;
  return speech && speech->session_on;
}

void vesk_mw::speech_set_wanted(bool on)
{
  if (character_logged_in(*this)) {
    MConfig::SetSpeechEnable(on ? 1 : 0);
  } else {
    speech_state().session_on = on;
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

void vesk_mw::speech_display_text(vesk_ansi_display *display, const char *text, int length)
{
  if (!speech_enabled() || length <= 0 || !display)
    return;
  if (display == main_text_display) {
    speech->decider.main_text(text, static_cast<size_t>(length));
    return;
  }
  // A popup's display sits in its window.
  vesk_popup_window *popup = nullptr;
  for (wxWindow *w = display; w && !popup; w = w->GetParent())
    popup = dynamic_cast<vesk_popup_window *>(w);
  if (!popup)
    return;
  std::string name = popup->button ? popup->button->caption() : std::string();
  speech->decider.popup_text(name, popup->IsShown(), text, static_cast<size_t>(length));
}

void vesk_mw::speech_channel_text(const char *channel, const char *text, int length)
{
  if (speech_enabled() && length > 0)
    speech->decider.channel_text(channel ? channel : "", text, static_cast<size_t>(length));
}

void vesk_mw::speech_command_sent()
{
  // Back to playing: the review cursors follow the new text again.
  if (speech) {
    speech->main_review.follow();
    speech->channel_review.follow();
  }
  if (speech_enabled())
    speech->decider.command_sent();
}

void vesk_mw::speech_tick()
{
  // The setting decides: the menu, the command, the key and a character's
  // file all change it.
  const bool logged_in = character_logged_in(*this);
  if (speech && logged_in != speech->was_logged_in) {
    speech->was_logged_in = logged_in;
    if (logged_in && speech->session_on)
      MConfig::SetSpeechEnable(1);
    else if (!logged_in)
      speech->session_on = speech->decider.enabled();
    sync_menu_option(PREF_SPEECH_ENABLE, speech_wanted() ? 1 : 0);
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
  speech_watch_changes(*this, s);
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

namespace {

review_cursor::move_kind review_move(int which)
{
  switch (which) {
  case REVIEW_KEY_LINE_UP:
    return review_cursor::LINE_UP;
  case REVIEW_KEY_PAGE_UP:
    return review_cursor::PAGE_UP;
  case REVIEW_KEY_PAGE_DOWN:
    return review_cursor::PAGE_DOWN;
  case REVIEW_KEY_TOP:
    return review_cursor::TOP;
  case REVIEW_KEY_BOTTOM:
    return review_cursor::BOTTOM;
  default:
    return review_cursor::LINE_DOWN;
  }
}

} // namespace

void vesk_mw::speech_review_key(int which, bool channel_tab)
{
  if (which == REVIEW_KEY_NONE)
    return;
  vesk_speech &s = speech_state();
  if (which == REVIEW_KEY_CHANNELS) {
    // The last line of the next channel, "(all)" left out (it repeats them).
    std::vector<std::string> names;
    if (channel_window)
      for (const auto &c : channel_window->state.channels)
        if (c->name != CHANNEL_ALL_NAME && c->display)
          names.push_back(c->name);
    if (names.empty()) {
      s.decider.message("no channels");
      return;
    }
    s.last_turn_channel = review_next_in_turn(names, s.last_turn_channel);
    channel *c = channel_window->find_channel(s.last_turn_channel.c_str());
    const vesk_textctrl_store &store = *c->display->text_store;
    int newest = review_newest_line(store);
    std::string line = newest < 0 ? "" : review_line_text(store, newest);
    s.decider.message(s.last_turn_channel + ": " + (line.empty() ? "nothing yet" : line));
    return;
  }
  const vesk_textctrl_store *store = nullptr;
  review_cursor *cursor = &s.main_review;
  if (channel_tab) {
    channel *current = channel_window ? channel_window->state.current_channel : nullptr;
    if (!current || !current->display) {
      s.decider.message("no channel tab");
      return;
    }
    store = current->display->text_store;
    cursor = &s.channel_review;
    // Another tab shown since the last review: start from its newest line.
    if (store != s.channel_store) {
      s.channel_store = store;
      cursor->follow();
    }
  } else if (main_text_display) {
    store = main_text_display->text_store;
  }
  if (!store)
    return;
  s.decider.message(cursor->move(*store, review_move(which), store->get_visible_line_count()));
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
    if (!character_logged_in(*this))
      return "The speech rate is kept per character: log in first";
    char *end = nullptr;
    long value = std::strtol(rest, &end, 10);
    if (!*rest || (end && *end) || value < -100 || value > 100)
      return "Usage: //speech rate N, with N from -100 (slowest) to 100 (fastest)";
    MConfig::SetSpeechRate(static_cast<int>(value));
    return "Speech rate " + std::to_string(value);
  }
  if (!std::strcmp(word, "hp") || !std::strcmp(word, "area")) {
    if (!character_logged_in(*this))
      return "The spoken changes are kept per character: log in first";
    if (word[0] == 'a') {
      if (std::strcmp(rest, "on") && std::strcmp(rest, "off"))
        return "Usage: //speech area on|off";
      MConfig::SetSpeechAreaChange(rest[1] == 'n' ? 1 : 0);
      return rest[1] == 'n' ? "The area's name is spoken when it changes" : "The area's name is not spoken on its own";
    }
    char *end = nullptr;
    long value = std::strtol(rest, &end, 10);
    if (!std::strcmp(rest, "off"))
      value = 0;
    else if (!*rest || (end && *end) || value < 0 || value > 100)
      return "Usage: //speech hp N, with N the percentage of your most health (1 to 100; 0 or off: never)";
    MConfig::SetSpeechHpDrop(static_cast<int>(value));
    return value ? "Health is spoken when it falls by " + std::to_string(value) + " percent"
                 : "Health is not spoken on its own";
  }
  return "Usage: //speech on|off|rate N|hp N|area on|off|stop";
}

void vesk_mw::menu_view_speech(wxCommandEvent &)
{
  speech_set_wanted(!speech_wanted());
}
