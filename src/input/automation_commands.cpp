/*
 * Carries out the typed client commands on a set of definitions: run_automation_command picks a
 * handler by kind, and each handler parses its argument, edits the aliases, key macros or triggers
 * in place and returns the text to show. `changed` is set only when `defs` was altered. New
 * entries take the current group and start enabled, and redefining an existing entry keeps its
 * group but switches it on again. Keys are compared as parsed chords, and patterns by their text
 * together with the regex flag.
 */
#include "input/automation_commands.h"

#include "input/automation.h"

namespace {

// Strips only spaces, not tabs, from both ends: "  look " gives "look", and an all-space string
// gives empty.
std::string trim(const std::string &s)
{
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos)
    return std::string();
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Cuts at the first space after trimming, so "foo  bar baz" gives word "foo" and rest "bar baz".
// Text without a space is all word, with an empty rest.
void split_word(const std::string &text, std::string &word, std::string &rest)
{
  std::string t = trim(text);
  size_t sp = t.find(' ');
  if (sp == std::string::npos) {
    word = t;
    rest.clear();
    return;
  }
  word = t.substr(0, sp);
  rest = trim(t.substr(sp + 1));
}

// Marks a listed entry with " [combat]" for its group, or " [combat, group off]" when the group is
// switched off, then adds " (off)" when the entry itself is off.
std::string group_suffix(const std::string &group, const automation_defs &defs, bool enabled)
{
  std::string s;
  if (!group.empty())
    s += " [" + group + (defs.group_enabled(group) ? "" : ", group off") + "]";
  if (!enabled)
    s += " (off)";
  return s;
}

// "/re/" as a regular expression, anything else as plain text.
void pattern_of(const std::string &typed, std::string &pattern, bool &regex)
{
  // At least two characters are needed, so a lone "/" stays plain text, while "//" becomes an
  // empty regex that the trigger command refuses.
  if (typed.size() >= 2 && typed.front() == '/' && typed.back() == '/') {
    pattern = typed.substr(1, typed.size() - 2);
    regex = true;
  } else {
    pattern = typed;
    regex = false;
  }
}

std::string typed_pattern(const trigger_def &t) { return t.regex ? "/" + t.pattern + "/" : t.pattern; }

automation_command_result alias_command(const std::string &arg, automation_defs &defs, const std::string &group)
{
  automation_command_result r;
  std::string name, body;
  split_word(arg, name, body);
  if (name.empty()) {
    if (defs.aliases.empty())
      r.text = "No aliases defined.";
    else {
      r.text = "Aliases:";
      for (const alias_def &a : defs.aliases)
        r.text += "\n  " + a.name + " = " + a.body + group_suffix(a.group, defs, a.enabled);
    }
    return r;
  }
  // An existing name with no body only shows the alias. With a body, it replaces the body and
  // re-enables the alias, keeping its old group rather than the current one.
  for (alias_def &a : defs.aliases)
    if (a.name == name) {
      if (body.empty()) {
        r.text = "Alias " + a.name + " = " + a.body + group_suffix(a.group, defs, a.enabled);
        return r;
      }
      a.body = body;
      a.enabled = true;
      r.changed = true;
      r.text = "Alias " + name + " changed: " + body;
      return r;
    }
  if (body.empty()) {
    r.text = "No alias " + name + ". Use: //alias NAME COMMANDS";
    return r;
  }
  defs.aliases.push_back(alias_def{name, body, group, true});
  r.changed = true;
  r.text = "Alias " + name + " defined: " + body;
  return r;
}

automation_command_result unalias_command(const std::string &arg, automation_defs &defs)
{
  automation_command_result r;
  std::string name = trim(arg);
  // Only the first entry with the name is removed. An empty argument that matches no alias gets
  // the usage text.
  for (size_t i = 0; i < defs.aliases.size(); ++i)
    if (defs.aliases[i].name == name) {
      defs.aliases.erase(defs.aliases.begin() + (long)i);
      r.changed = true;
      r.text = "Alias " + name + " removed";
      return r;
    }
  r.text = name.empty() ? "Use: //unalias NAME" : "No alias " + name;
  return r;
}

automation_command_result key_command(const std::string &arg, automation_defs &defs, const std::string &group)
{
  automation_command_result r;
  std::string key, command;
  split_word(arg, key, command);
  if (key.empty()) {
    if (defs.macros.empty())
      r.text = "No keys bound.";
    else {
      r.text = "Keys:";
      for (const macro_def &m : defs.macros)
        r.text += "\n  " + m.key + " = " + m.command + group_suffix(m.group, defs, m.enabled);
    }
    return r;
  }
  key_chord chord;
  std::string error;
  if (!parse_key_name(key, chord, error)) {
    r.text = error;
    return r;
  }
  std::string name = key_chord_name(chord);
  // Stored keys are compared as parsed chords, so "ctrl+f5" finds an entry saved as "Ctrl+F5", and
  // a stored key that does not parse is passed over. A rebinding also rewrites the stored key to
  // its canonical name.
  for (macro_def &m : defs.macros) {
    key_chord other;
    std::string unused;
    if (parse_key_name(m.key, other, unused) && other == chord) {
      if (command.empty()) {
        r.text = "Key " + m.key + " = " + m.command + group_suffix(m.group, defs, m.enabled);
        return r;
      }
      m.key = name;
      m.command = command;
      m.enabled = true;
      r.changed = true;
      r.text = "Key " + name + " changed: " + command;
      return r;
    }
  }
  if (command.empty()) {
    r.text = "Key " + name + " is not bound. Use: //key KEY COMMAND";
    return r;
  }
  defs.macros.push_back(macro_def{name, command, group, true});
  r.changed = true;
  r.text = "Key " + name + " bound: " + command;
  return r;
}

automation_command_result unkey_command(const std::string &arg, automation_defs &defs)
{
  automation_command_result r;
  key_chord chord;
  std::string error;
  // When parsing fails, an empty argument gets the usage text rather than the parser's message.
  if (!parse_key_name(trim(arg), chord, error)) {
    r.text = trim(arg).empty() ? "Use: //unkey KEY" : error;
    return r;
  }
  for (size_t i = 0; i < defs.macros.size(); ++i) {
    key_chord other;
    if (parse_key_name(defs.macros[i].key, other, error) && other == chord) {
      defs.macros.erase(defs.macros.begin() + (long)i);
      r.changed = true;
      r.text = "Key " + key_chord_name(chord) + " unbound";
      return r;
    }
  }
  r.text = "Key " + key_chord_name(chord) + " is not bound";
  return r;
}

automation_command_result trigger_command(const std::string &arg, automation_defs &defs, const std::string &group)
{
  automation_command_result r;
  std::string text = trim(arg);
  if (text.empty()) {
    if (defs.triggers.empty())
      r.text = "No triggers defined.";
    else {
      r.text = "Triggers:";
      for (const trigger_def &t : defs.triggers)
        r.text += "\n  " + typed_pattern(t) + " => " + t.action + group_suffix(t.group, defs, t.enabled);
    }
    return r;
  }
  // The last "=>" splits pattern from action, so a pattern may contain "=>" but an action may not:
  // "a => b => gag" gives pattern "a => b" and action "gag".
  size_t arrow = text.rfind("=>");
  if (arrow == std::string::npos) {
    r.text = "Use: //trigger PATTERN => ACTION";
    return r;
  }
  std::string typed = trim(text.substr(0, arrow));
  std::string action_text = trim(text.substr(arrow + 2));
  std::string pattern;
  bool regex = false;
  pattern_of(typed, pattern, regex);
  if (pattern.empty()) {
    r.text = "The pattern is empty. Use: //trigger PATTERN => ACTION";
    return r;
  }
  // The action is parsed only when the pattern compiled, so a refusal names a single error, the
  // pattern's first.
  std::string error = check_trigger_pattern(pattern, regex);
  trigger_action action;
  if (error.empty())
    parse_trigger_action(action_text, action, error);
  if (!error.empty()) {
    r.text = "Trigger refused: " + error;
    return r;
  }
  // A trigger is the same one only when both the pattern text and the regex flag agree, so "/hp/"
  // and "hp" are two triggers. A match gets the new action, is switched on and keeps its group.
  for (trigger_def &t : defs.triggers)
    if (t.pattern == pattern && t.regex == regex) {
      t.action = action_text;
      t.enabled = true;
      r.changed = true;
      r.text = "Trigger " + typed + " changed: " + action_text;
      return r;
    }
  defs.triggers.push_back(trigger_def{pattern, regex, action_text, group, true});
  r.changed = true;
  r.text = "Trigger " + typed + " defined: " + action_text;
  return r;
}

automation_command_result untrigger_command(const std::string &arg, automation_defs &defs)
{
  automation_command_result r;
  std::string typed = trim(arg);
  std::string pattern;
  bool regex = false;
  pattern_of(typed, pattern, regex);
  // Removal needs the pattern typed the way it was defined, with slashes included for a regex.
  for (size_t i = 0; i < defs.triggers.size(); ++i)
    if (defs.triggers[i].pattern == pattern && defs.triggers[i].regex == regex) {
      defs.triggers.erase(defs.triggers.begin() + (long)i);
      r.changed = true;
      r.text = "Trigger " + typed + " removed";
      return r;
    }
  r.text = typed.empty() ? "Use: //untrigger PATTERN" : "No trigger " + typed;
  return r;
}

automation_command_result group_command(const std::string &arg, automation_defs &defs, std::string &current)
{
  automation_command_result r;
  std::string name, state;
  split_word(arg, name, state);
  // With no name, lists every group with its state. When there are no groups yet but a current one
  // is set, it says where new definitions will go.
  if (name.empty()) {
    const std::vector<std::string> names = defs.group_names();
    r.text = names.empty() ? "No groups." : "Groups:";
    for (const std::string &n : names)
      r.text += "\n  " + n + (defs.group_enabled(n) ? " on" : " off") + (n == current ? " (current)" : "");
    if (!current.empty() && names.empty())
      r.text += "\nNew definitions go into group " + current;
    return r;
  }
  // "//group import FILE" and "//group NAME export FILE": a group to share.
  if (name == "import" && !state.empty()) {
    automation_defs imported;
    std::string error = import_automation_file(state.c_str(), imported);
    if (!error.empty()) {
      r.text = error;
      return r;
    }
    // The counts shown are those of the imported set itself.
    defs.merge(imported);
    r.changed = true;
    r.text = "Imported from " + state + ": " + std::to_string(imported.aliases.size()) + " aliases, " +
             std::to_string(imported.macros.size()) + " keys, " + std::to_string(imported.triggers.size()) +
             " triggers";
    return r;
  }
  std::string verb, path;
  split_word(state, verb, path);
  if (verb == "export") {
    if (path.empty()) {
      r.text = "Use: //group NAME export FILE";
      return r;
    }
    // Exports only the named group's definitions and leaves `changed` false, since nothing in
    // `defs` is altered.
    std::string error = export_automation_file(path.c_str(), defs.only_group(name));
    r.text = error.empty() ? "Group " + name + " exported to " + path : error;
    return r;
  }
  if (state.empty()) {
    current = name;
    r.text = "New aliases, keys and triggers go into group " + name;
    return r;
  }
  if (state != "on" && state != "off") {
    r.text = "Use: //group NAME on|off, //group NAME export FILE or //group import FILE";
    return r;
  }
  defs.set_group_enabled(name, state == "on");
  r.changed = true;
  r.text = "Group " + name + " " + state;
  return r;
}

} // namespace

automation_command_result run_automation_command(automation_command_kind kind, const char *argument,
                                                 automation_defs &defs, std::string &current_group)
{
  // A null argument is treated as empty. The alias, key, trigger and group commands then list
  // their entries, and the removing commands answer with their usage text.
  std::string arg = argument ? argument : "";
  switch (kind) {
  case AUTOMATION_ALIAS:
    return alias_command(arg, defs, current_group);
  case AUTOMATION_UNALIAS:
    return unalias_command(arg, defs);
  case AUTOMATION_KEY:
    return key_command(arg, defs, current_group);
  case AUTOMATION_UNKEY:
    return unkey_command(arg, defs);
  case AUTOMATION_TRIGGER:
    return trigger_command(arg, defs, current_group);
  case AUTOMATION_UNTRIGGER:
    return untrigger_command(arg, defs);
  case AUTOMATION_GROUP:
    return group_command(arg, defs, current_group);
  }
  // Reached only for a kind outside the enum; it returns an empty result with nothing changed.
  return automation_command_result();
}
