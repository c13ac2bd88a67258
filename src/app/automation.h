// The player's aliases, key macros and triggers in the client: the engine
// over the current character's definitions, and what the window does with
// its results (sending, colouring and hiding lines, playing sounds).
#ifndef OMBRITH_APP_AUTOMATION_H
#define OMBRITH_APP_AUTOMATION_H

#include "input/automation.h"
#include "input/automation_commands.h"

class vesk_mw;
class command_output;
struct line_key_event;

// A line from the command line (typed, or from a key): aliases expand it
// (once logged in) and every resulting command goes through the command path.
void automation_command_line(vesk_mw &mw, const char *line, int echo);
// The key's macro, if one is bound: runs it and returns true.
bool automation_key_macro(vesk_mw &mw, const line_key_event &key);
// "//alias", "//key", "//trigger" and the others.
void automation_client_command(vesk_mw &mw, command_output &out, automation_command_kind kind, const char *argument);
// Received text for the main display: through the triggers when there are
// any. Returns false when there are none (the caller shows it as it is).
bool automation_main_display_text(vesk_mw &mw, const char *text, int length);
// Lets out a held unfinished line (a prompt) at the end of received data, or
// before anything else is written to the main display.
void automation_flush(vesk_mw &mw);
// The current character's definitions were changed or replaced in place
// (the editor window): the engine takes them anew and the character file is
// saved, as after a client command.
void automation_definitions_changed();

#endif
