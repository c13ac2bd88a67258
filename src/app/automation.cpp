/*
 * Runs the player's aliases, key macros and triggers for the main window over one process-wide
 * state, built on first use. Before each use, synced() makes the engine take the current
 * character's definitions whenever MConfig::current() points at a different configuration. Client
 * commands and the editor change definitions in place, so they call definitions_changed, which
 * reloads the engine and saves the character file. Received text goes through the trigger stream,
 * which yields effects: segments to show, lines to speak, sounds, and commands to send.
 * apply_effects carries these out, with sends held to a rate limit and stopped when a trigger
 * fires on its own output.
 */
#include "app/automation.h"

#include <chrono>
#include <string>

#include "app/client_commands.h"
#include "app/main_display_output.h"
#include "app/main_text_display.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "input/line_keys.h"
#include "util/debug_log.h"

namespace {

// The stream holds a reference to the engine, so the engine must be declared first, since members
// are initialised in declaration order. Refusal reports start far in the past so that the first
// refused send is reported at once.
struct automation_state {
  automation_engine engine;
  trigger_line_stream stream{engine};
  send_rate_limit limit{10};
  self_trigger_guard guard;
  // Where definitions made by client commands go ("//group NAME").
  std::string current_group;
  // The configuration the engine's definitions came from.
  const character_config *config = nullptr;
  int refused_sends = 0;
  double last_refusal_report = -1e9;
};

automation_state &state()
{
  static automation_state s;
  return s;
}

double now_seconds()
{
  // Seconds from the steady clock, so wall-clock changes do not upset the rate limit or the guard.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The engine follows the current character's definitions.
automation_state &synced()
{
  automation_state &s = state();
  character_config *c = MConfig::current();
  // Compared by pointer: switching character reloads the definitions, but in-place edits of the
  // same configuration are not seen here. With no character, the engine gets empty definitions.
  if (c != s.config) {
    s.config = c;
    s.engine.set_definitions(c ? c->automation : automation_defs());
  }
  return s;
}

void definitions_changed(automation_state &s, character_config &c)
{
  s.engine.set_definitions(c.automation);
  s.config = &c;
  // Only a named character that is not held in memory alone is saved, and only when something
  // changed.
  if (!c.name.empty() && !c.memory_only)
    c.save_config_xml_if_changed();
}

void report(vesk_mw &mw, const std::string &text)
{
  main_display_output out(mw);
  write_command_report(out, text.c_str());
}

void stop_self_trigger(vesk_mw &mw, automation_state &s, int index)
{
  character_config *c = MConfig::current();
  std::string pattern;
  // For a known index, the trigger is switched off in the character's definitions, forgotten by
  // the guard, and the definitions are reloaded and saved; a regex pattern is shown in slashes.
  // Otherwise only the engine stops it, and the report shows an empty pattern.
  if (c && index >= 0 && index < (int)c->automation.triggers.size()) {
    trigger_def &t = c->automation.triggers[(size_t)index];
    pattern = t.regex ? "/" + t.pattern + "/" : t.pattern;
    t.enabled = false;
    s.guard.forget(index);
    definitions_changed(s, *c);
  } else {
    s.engine.stop_trigger(index);
  }
  report(mw, "Trigger " + pattern + " stopped: it fired on its own output. Define it again to switch it back on.");
}

void apply_effects(vesk_mw &mw, automation_state &s, const trigger_effects &fx)
{
  vesk_main_window *display = mw.main_text_display;
  for (const trigger_segment &seg : fx.segments) {
    // A colour of -1 means none; the highlight is set only for coloured segments and reset
    // afterwards so later text stays plain.
    bool coloured = seg.fg >= 0 || seg.bg >= 0;
    if (coloured)
      display->set_highlight(seg.fg, seg.bg);
    display->display_socket_data(seg.data(), (int)seg.size());
    if (coloured)
      display->set_highlight(-1, -1);
    // The text the triggers let through is read as any other main-display
    // text (a hidden line's segment holds only its colour codes); a line a
    // "speak" trigger matched is said below instead.
    if (!seg.spoken)
      mw.speech_display_text(display, seg.data(), (int)seg.size());
  }
  // Said at once, ahead of the lines waiting to be read; nothing while
  // speech is off.
  if (mw.speech_enabled())
    for (const std::string &line : fx.speeches)
      mw.speech_say_readout(line);
  for (const std::string &sound : fx.sounds)
    mw.handle_sound_record(sound.c_str());
  for (const trigger_effects::send &send : fx.sends) {
    // The guard is checked first, so a self-firing trigger is stopped and its send dropped.
    // Refused sends are counted and reported at most once a second: three refusals within 0.4 s of
    // a report give no message, and a refusal a second after that report names all four.
    double now = now_seconds();
    if (s.guard.fired(send.trigger, now)) {
      stop_self_trigger(mw, s, send.trigger);
      continue;
    }
    if (!s.limit.allow(now)) {
      ++s.refused_sends;
      if (now - s.last_refusal_report >= 1.0) {
        report(mw, "Trigger sends are limited to 10 a second: " + std::to_string(s.refused_sends) +
                       " not sent.");
        s.last_refusal_report = now;
        s.refused_sends = 0;
      }
      continue;
    }
    // Recorded in the guard before sending, so that later fired() checks for this trigger can see
    // it.
    s.guard.sent(send.trigger, now);
    VESK_LOG(2, "automation - trigger sends '%s'.\n", send.command.c_str());
    mw.handle_async_control_command(send.command.c_str(), 0);
  }
}

} // namespace

void automation_command_line(vesk_mw &mw, const char *line, int echo)
{
  // A null line is taken as empty.
  if (!line)
    line = "";
  automation_state &s = synced();
  // Before login the lines are the character's name and password.
  if (mw.login_state != 2 || s.engine.definitions().aliases.empty()) {
    mw.handle_async_control_command(line, echo);
    return;
  }
  // An expansion error is reported and nothing is sent. A line no alias changed goes out as typed;
  // otherwise each resulting command goes out in order with the same echo.
  alias_expansion x = s.engine.expand(line);
  if (!x.error.empty()) {
    report(mw, x.error);
    return;
  }
  if (!x.expanded) {
    mw.handle_async_control_command(line, echo);
    return;
  }
  for (const std::string &command : x.commands)
    mw.handle_async_control_command(command.c_str(), echo);
}

bool automation_key_macro(vesk_mw &mw, const line_key_event &key)
{
  automation_state &s = synced();
  if (s.engine.definitions().macros.empty())
    return false;
  // Ctrl and Meta count as one modifier in the chord.
  const std::string *bound =
      s.engine.macro_for(key_chord_of_event(key.key_code, key.ctrl || key.meta, key.alt, key.shift));
  if (!bound)
    return false;
  // The command may change the definitions (an //unkey in a macro).
  std::string command = *bound;
  VESK_LOG(2, "automation - key macro '%s'.\n", command.c_str());
  automation_command_line(mw, command.c_str(), 1);
  return true;
}

void automation_client_command(vesk_mw &, command_output &out, automation_command_kind kind, const char *argument)
{
  automation_state &s = synced();
  character_config *c = MConfig::current();
  // With no character settings, nothing runs and nothing is changed.
  if (!c) {
    write_command_report(out, "There are no character settings to keep them in yet.");
    return;
  }
  // The command edits the character's definitions and the current group directly; reload and save
  // happen only when it reports a change.
  automation_command_result r = run_automation_command(kind, argument, c->automation, s.current_group);
  if (r.changed)
    definitions_changed(s, *c);
  write_command_report(out, r.text.c_str());
}

bool automation_main_display_text(vesk_mw &mw, const char *text, int length)
{
  automation_state &s = synced();
  // With no triggers, a held partial line is let out first, so it is not left behind the text the
  // caller then shows directly. A negative length feeds nothing.
  if (!s.engine.has_triggers()) {
    automation_flush(mw);
    return false;
  }
  trigger_effects fx;
  s.stream.feed(text, length > 0 ? (size_t)length : 0, fx);
  apply_effects(mw, s, fx);
  return true;
}

void automation_flush(vesk_mw &mw)
{
  // Uses state() rather than synced(), so the stream is flushed without reloading definitions;
  // effects are applied only when there are segments to show.
  automation_state &s = state();
  trigger_effects fx;
  s.stream.flush(fx);
  if (!fx.segments.empty())
    apply_effects(mw, s, fx);
}

void automation_definitions_changed()
{
  automation_state &s = state();
  if (character_config *c = MConfig::current()) {
    definitions_changed(s, *c);
    return;
  }
  s.config = nullptr;
  synced();
}
