// Editing the player's aliases, key macros and triggers one entry at a time,
// as the editor window does, and explaining what a sample command or line
// would do. Free of windows: an edit is checked whole before it changes
// anything, so a refused entry leaves the definitions as they were.
#ifndef OMBRITH_INPUT_AUTOMATION_EDIT_H
#define OMBRITH_INPUT_AUTOMATION_EDIT_H

#include <string>

#include "config/automation_defs.h"

class automation_engine;

// The field of an entry a refusal is about.
enum automation_field {
  AUTOMATION_FIELD_NAME,  // an alias's name, a macro's key, a trigger's pattern
  AUTOMATION_FIELD_BODY,  // an alias's commands, a macro's command, a trigger's action
};

struct automation_edit_result {
  std::string error;  // empty when the entry was taken
  automation_field field = AUTOMATION_FIELD_NAME;
  bool ok() const { return error.empty(); }
};

// Puts an entry into the definitions: replacing the one at `index`, or as a
// new one when `index` is -1. Names, keys and patterns are trimmed; a key is
// stored under its canonical name. Refused (and nothing changed) when a
// field is empty, an alias name has a space, a key or action does not parse,
// a regular expression does not compile (the library's message and
// position), or another entry has the same name, key or pattern.
automation_edit_result put_alias(automation_defs &defs, int index, alias_def entry);
automation_edit_result put_macro(automation_defs &defs, int index, macro_def entry);
automation_edit_result put_trigger(automation_defs &defs, int index, trigger_def entry);

// What a command typed on the command line would do through the aliases:
// the commands it sends, one a line, a loop's message, or that it is sent as
// typed.
std::string explain_command(const automation_engine &engine, const std::string &line);
// What a received line (colour codes allowed) would do through the
// triggers: one line per matching trigger with its action, captures filled
// in, or that no trigger matches.
std::string explain_line(const automation_engine &engine, const std::string &line);

#endif
