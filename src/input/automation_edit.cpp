/*
 * Checks and stores entries edited in a form, and explains what a typed command or a received line
 * would do. Each put_* function trims the fields and refuses, naming the field at fault with a
 * message, when something is missing, invalid or clashes with another entry. Otherwise it writes
 * the entry over position `index` or appends it. The explain functions run the engine's alias
 * expansion or trigger matching and turn the result into text.
 */
#include "input/automation_edit.h"

#include <cstdio>

#include "input/automation.h"

namespace {

// Strips spaces and tabs from both ends; an all-blank field becomes empty and is then refused as
// missing.
std::string trim(const std::string &s)
{
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos)
    return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

automation_edit_result refuse(automation_field field, const std::string &text)
{
  automation_edit_result r;
  r.field = field;
  r.error = text;
  return r;
}

// An index inside the list replaces that entry. Any other index, such as -1 or the list's size,
// appends, so a new entry is put with an out-of-range index.
template <class T> void put_at(std::vector<T> &list, int index, T &&entry)
{
  if (index >= 0 && index < (int)list.size())
    list[(size_t)index] = std::move(entry);
  else
    list.push_back(std::move(entry));
}

std::string typed_pattern(const trigger_def &t) { return t.regex ? "/" + t.pattern + "/" : t.pattern; }

// Masks to 24 bits so that "#", six hex digits and the terminator always fit the 8 bytes: 0xff8000
// gives "#ff8000".
std::string colour_text(int rgb)
{
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
  return text;
}

} // namespace

automation_edit_result put_alias(automation_defs &defs, int index, alias_def entry)
{
  entry.name = trim(entry.name);
  entry.body = trim(entry.body);
  entry.group = trim(entry.group);
  if (entry.name.empty())
    return refuse(AUTOMATION_FIELD_NAME, "Give the word to type.");
  if (entry.name.find_first_of(" \t") != std::string::npos)
    return refuse(AUTOMATION_FIELD_NAME, "An alias is one word, without spaces.");
  if (entry.body.empty())
    return refuse(AUTOMATION_FIELD_BODY, "Give the commands it sends.");
  // The entry at `index` itself is skipped, so saving an alias under its own name is allowed. With
  // an out-of-range index, every entry is checked.
  for (size_t i = 0; i < defs.aliases.size(); ++i)
    if ((int)i != index && defs.aliases[i].name == entry.name)
      return refuse(AUTOMATION_FIELD_NAME, "There is an alias " + entry.name + " already.");
  put_at(defs.aliases, index, std::move(entry));
  return automation_edit_result();
}

automation_edit_result put_macro(automation_defs &defs, int index, macro_def entry)
{
  entry.command = trim(entry.command);
  entry.group = trim(entry.group);
  key_chord chord;
  std::string error;
  if (trim(entry.key).empty())
    return refuse(AUTOMATION_FIELD_NAME, "Give the key, for example F5 or Ctrl+K.");
  if (!parse_key_name(trim(entry.key), chord, error))
    return refuse(AUTOMATION_FIELD_NAME, error);
  // The key is stored in the canonical form from key_chord_name. Duplicates are found by chord,
  // passing over stored keys that do not parse.
  entry.key = key_chord_name(chord);
  if (entry.command.empty())
    return refuse(AUTOMATION_FIELD_BODY, "Give the command the key sends.");
  for (size_t i = 0; i < defs.macros.size(); ++i) {
    key_chord other;
    if ((int)i != index && parse_key_name(defs.macros[i].key, other, error) && other == chord)
      return refuse(AUTOMATION_FIELD_NAME, "The key " + entry.key + " is bound already.");
  }
  put_at(defs.macros, index, std::move(entry));
  return automation_edit_result();
}

automation_edit_result put_trigger(automation_defs &defs, int index, trigger_def entry)
{
  entry.pattern = trim(entry.pattern);
  entry.action = trim(entry.action);
  entry.group = trim(entry.group);
  if (entry.pattern.empty())
    return refuse(AUTOMATION_FIELD_NAME, "Give the text or regular expression to look for.");
  // The pattern is checked before the action, so only the pattern's error is shown when both are
  // wrong.
  std::string error = check_trigger_pattern(entry.pattern, entry.regex);
  if (!error.empty())
    return refuse(AUTOMATION_FIELD_NAME, error);
  trigger_action action;
  if (entry.action.empty())
    return refuse(AUTOMATION_FIELD_BODY, "Give the action: highlight COLOUR, gag, sound NAME, send COMMAND or speak.");
  if (!parse_trigger_action(entry.action, action, error))
    return refuse(AUTOMATION_FIELD_BODY, error);
  for (size_t i = 0; i < defs.triggers.size(); ++i)
    if ((int)i != index && defs.triggers[i].pattern == entry.pattern && defs.triggers[i].regex == entry.regex)
      return refuse(AUTOMATION_FIELD_NAME, "There is a trigger " + typed_pattern(entry) + " already.");
  put_at(defs.triggers, index, std::move(entry));
  return automation_edit_result();
}

std::string explain_command(const automation_engine &engine, const std::string &line)
{
  alias_expansion x = engine.expand(line);
  if (!x.error.empty())
    return x.error;
  if (!x.expanded)
    return "No alias: sent as typed.";
  // Counts the commands after full expansion, so an alias whose body has three commands gives
  // "Sends 3 commands:" followed by one command per line.
  std::string text = x.commands.size() == 1 ? "Sends 1 command:" : "Sends " + std::to_string(x.commands.size()) + " commands:";
  for (const std::string &c : x.commands)
    text += "\n" + c;
  return text;
}

std::string explain_line(const automation_engine &engine, const std::string &line)
{
  // Uses match() rather than the scan_line prefilter, so every enabled trigger is tried; each
  // hit's start and end index into `stripped`.
  std::string stripped = strip_colour_codes(line);
  std::vector<trigger_hit> hits = engine.match(stripped);
  if (hits.empty())
    return "No trigger matches.";
  std::string text;
  for (const trigger_hit &hit : hits) {
    const std::vector<trigger_def> &defs = engine.definitions().triggers;
    // A hit whose index falls outside the definitions is named "?" rather than read out of range.
    std::string who = hit.trigger >= 0 && hit.trigger < (int)defs.size() ? typed_pattern(defs[(size_t)hit.trigger])
                                                                          : std::string("?");
    std::string what;
    const trigger_action &a = *hit.action;
    switch (a.kind) {
    case trigger_action::HIGHLIGHT:
      what = a.whole_line ? "colours the line" : "colours \"" + stripped.substr(hit.start, hit.end - hit.start) + "\"";
      if (a.fg >= 0)
        what += " " + colour_text(a.fg);
      if (a.bg >= 0)
        what += " on " + colour_text(a.bg);
      break;
    case trigger_action::GAG:
      what = "hides the line";
      break;
    case trigger_action::SOUND:
      what = "plays the sound " + a.argument;
      break;
    case trigger_action::SEND:
      what = "sends: " + fill_captures(a.argument, hit.captures);
      break;
    case trigger_action::SPEAK:
      what = "speaks the line";
      break;
    }
    if (!text.empty())
      text += "\n";
    text += "Trigger " + who + " matches \"" + stripped.substr(hit.start, hit.end - hit.start) + "\": " + what;
  }
  return text;
}
