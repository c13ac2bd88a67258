// The client commands that define aliases, key macros and triggers:
//   //alias [NAME [BODY]]      //unalias NAME
//   //key [KEY [COMMAND]]      //unkey KEY
//   //trigger [PATTERN => ACTION]   //untrigger PATTERN
//   //group [NAME [on|off]]    //group NAME export FILE    //group import FILE
// PATTERN is plain text or /regular expression/. New definitions go into the
// current group (set by "//group NAME"). Window-free: the command changes the
// definitions and returns the text to show.
#ifndef OMBRITH_INPUT_AUTOMATION_COMMANDS_H
#define OMBRITH_INPUT_AUTOMATION_COMMANDS_H

#include <string>

#include "config/automation_defs.h"

enum automation_command_kind {
  AUTOMATION_ALIAS,
  AUTOMATION_UNALIAS,
  AUTOMATION_KEY,
  AUTOMATION_UNKEY,
  AUTOMATION_TRIGGER,
  AUTOMATION_UNTRIGGER,
  AUTOMATION_GROUP,
};

struct automation_command_result {
  std::string text;      // what to show, lines separated by "\n"
  bool changed = false;  // the definitions changed (save them)
};

// `argument` is the rest of the line after the command word (may be null);
// `current_group` is where new definitions go, and "//group NAME" changes it.
automation_command_result run_automation_command(automation_command_kind kind, const char *argument,
                                                 automation_defs &defs, std::string &current_group);

#endif
