/*
 * Recognises the client's own commands and writes their replies. match_client_command checks a
 * typed line against leading_rows, then against //ping when logged in, then trailing_rows, and,
 * only while not connected, against the plain-word disconnected_rows. It returns the kind it found
 * together with the rest of the line as the argument. The write_* functions put help, about, echo
 * and report text on a command_output. The other helpers parse //volume, put sound-test results
 * into words, and change the debug level or log file through the debug_log functions.
 */
#include "app/client_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/soundpack.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/strings.h"

// Printed by write_about after its label.
const char *const vesk_client_version = "1.096-mst-rc3";

// Begins with a newline, so each separator starts a new line of output.
const char *const menu_separator_line = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

namespace {

// One command word and the kind it stands for; row_matches decides how much of the word must be
// typed.
struct command_row {
  const char *word;
  int minimum;  // abbreviation length; 0 = the whole word only
  client_command_kind kind;
};

// Checked in this order; the first match wins.
const command_row leading_rows[] = {
    {"//commands", 3, CMD_COMMAND_HELP},   {"//help", 3, CMD_KEYBOARD_HELP},
    {"//version", 3, CMD_VERSION},         {"//break", 3, CMD_BREAK},
    {"//history", 3, CMD_HISTORY},         {"//quit", 6, CMD_QUIT},
    {"//exit", 6, CMD_QUIT},               {"//disconnect", 6, CMD_DISCONNECT},
    {"//clear", 4, CMD_CLEAR},             {"//chanclear", 4, CMD_CHANNEL_CLEAR},
    {"//cclear", 4, CMD_CHANNEL_CLEAR},
};

// Checked after leading_rows and //ping. Most rows have minimum 0, so only the exact word counts.
const command_row trailing_rows[] = {
    {"//echo", 3, CMD_ECHO},
    {"//debuglevel", 5, CMD_DEBUG_LEVEL},
    {"//debugfilename", 8, CMD_DEBUG_FILENAME},
    {"//debugfill", 0, CMD_DEBUG_FILL},
    {"//icons", 0, CMD_ICONS},
    {"//soundtest", 0, CMD_SOUND_TEST},
    {"//volume", 5, CMD_VOLUME},
    {"//alias", 0, CMD_ALIAS},
    {"//unalias", 0, CMD_UNALIAS},
    {"//key", 0, CMD_KEY},
    {"//unkey", 0, CMD_UNKEY},
    {"//trigger", 0, CMD_TRIGGER},
    {"//untrigger", 0, CMD_UNTRIGGER},
    {"//group", 0, CMD_GROUP},
    {"//speech", 0, CMD_SPEECH},
    {"//read", 0, CMD_READ},
    // Accepting a server identity is never done by a stray abbreviation.
    {"//trust", 0, CMD_TRUST},
    {"//log", 0, CMD_LOG},
    {"//find", 0, CMD_FIND},
};

// Plain words without the // prefix; several of them map to CMD_CONNECT. They are reached only
// while not connected, because once connected every unmatched line is sent on.
const command_row disconnected_rows[] = {
    {"connect", 1, CMD_CONNECT}, {"restart", 2, CMD_CONNECT}, {"start", 2, CMD_CONNECT},
    {"login", 4, CMD_CONNECT},   {"quit", 3, CMD_QUIT},       {"exit", 2, CMD_QUIT},
};

// A minimum of 0 compares the whole word with wordcmp; any other value uses is_abbrev with that
// minimum.
bool row_matches(const command_row &row, const char *line)
{
  if (row.minimum == 0)
    return wordcmp(line, row.word) != 0;
  return is_abbrev(line, row.word, row.minimum) != 0;
}

} // namespace

client_command_match match_client_command(const char *line, int login_state, bool connected)
{
  // CMD_DROP with a null argument is the result for a null line and for an unmatched line while
  // disconnected.
  client_command_match m{CMD_DROP, nullptr};
  if (!line)
    return m;
  const char *word = line;
  // The argument is taken before any matching, so every returned kind carries it; word still
  // points at the start of the line.
  m.argument = next_arg(line);
  for (const command_row &row : leading_rows)
    if (row_matches(row, word)) {
      m.kind = row.kind;
      return m;
    }
  // Ping is recognised only at login_state 2, either as the exact word mcping or as //ping
  // abbreviated to at least 3 characters.
  if (login_state == 2 && (wordcmp(word, "mcping") || is_abbrev(word, "//ping", 3))) {
    m.kind = CMD_PING;
    return m;
  }
  for (const command_row &row : trailing_rows)
    if (row_matches(row, word)) {
      m.kind = row.kind;
      return m;
    }
  // Any line not matched so far goes to the server, so a plain "quit" typed while connected is
  // sent on and does not close the client.
  if (connected) {
    m.kind = CMD_SEND;
    return m;
  }
  for (const command_row &row : disconnected_rows)
    if (row_matches(row, word)) {
      m.kind = row.kind;
      return m;
    }
  return m;
}

// Echoes a typed line as ">line<" in bright yellow markers. With separator set and a non-empty
// line, it adds a blank line before and a white rule after; an empty line gets neither.
void write_local_echo(command_output &out, const char *line, bool separator)
{
  bool non_empty = line && *line;
  out.reset_colors();
  out.write("\n");
  if (separator && non_empty)
    out.write("\n");
  out.set_color(COLOR_BRIGHT, COLOR_YELLOW);
  out.write(">");
  out.reset_colors();
  out.write(line ? line : "");
  out.set_color(COLOR_BRIGHT, COLOR_YELLOW);
  out.write("<");
  if (separator && non_empty) {
    out.set_color(COLOR_BRIGHT, COLOR_WHITE);
    out.write("\n-------------------------------------------------------------------------");
  }
  out.reset_colors();
  out.refresh();
}

// Leaves normal white set, so text written after the separator is not yellow.
void write_menu_separator(command_output &out)
{
  out.set_color(COLOR_BRIGHT, COLOR_YELLOW);
  out.write(menu_separator_line);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
}

// Prints the fixed help text for client commands, one entry per line, in the default colours.
void write_command_help(command_output &out)
{
  static const char *const lines[] = {
      "\nMClient Control Commands -------------------------------",
      "\n//commands               - this help screen",
      "\n//help                   - show keyboard shortcuts",
      "\n//version                - show client/server versions",
      "\n//break                  - send TTY *break*",
      "\n//history                - show recent client history",
      "\n//ping                   - check/update ping time",
      "\n//debug                  - display/change debug level",
      "\n//debugfile              - change name of debug file",
      "\n//cclear                 - quick clear of channel windows",
      "\n//clear                  - quick clear of all backscroll",
      "\n//quit                   - quick program exit",
      "\n//disconnect             - quick disconnect",
      "\n//log on|off             - start/stop the session log",
      "\n//find TEXT              - find TEXT in the scrollback; again for older",
      "\n//trust                  - accept the new identity of a refused server",
      "\n//volume [0-100]         - show or set the sound volume",
      "\n//alias [name [commands]] - list, show or define aliases (%1..%9, %*, ; between commands)",
      "\n//unalias name            - remove an alias",
      "\n//key [key [command]]     - list, show or bind keys (F5, Ctrl+K, Alt+KP_5)",
      "\n//unkey key               - unbind a key",
      "\n//trigger [pattern => action] - list or define triggers (/regex/; highlight, gag, sound, send, speak)",
      "\n//untrigger pattern       - remove a trigger",
      "\n//group [name [on|off]]   - list groups, choose the group for new ones, switch one",
      "\n//group name export file  - write a group to a file to share it (//group import file)",
      "\n//speech on|off|rate N|stop - spoken text (Ctrl+Shift+T on/off, Ctrl+Shift+X stop)",
      "\n//speech hp N, area on|off - speak health falling by N percent, area changes",
      "\n//read hp|enemy|group|exits|area|time|ping - speak a panel",
      "\n                           (Ctrl+Shift+H, E, G, O, R, W, L)",
      "\n",
      "\nCommands Used While Disconnected -----------------------",
      "\nconnect <port>           - connect on a specified port",
      "\nquit                     - quick program exit",
      "\n",
  };
  out.reset_colors();
  out.write("\n");
  for (const char *line : lines)
    out.write(line);
  out.refresh();
}

// Lists keyboard shortcuts between two separators; the F1-F12 alias line is added only when
// logged_in is true.
void write_keyboard_help(command_output &out, bool logged_in)
{
  static const char *const before_fkeys[] = {
      "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
      "\nEscape            - erase current line",
      "\nControl C         - (break) erase current line and stop all aliases",
      "\nControl \\         - (abort) erase current line and stop all aliases",
      "\nControl K         - erase/kill current line",
      "\nControl M         - toggle automap window",
      "\nControl P         - toggle hitpoint display bar",
      "\nControl S         - freeze screen scrolling",
      "\nControl Z         - freeze screen scrolling",
      "\nControl Q         - unfreeze screen scrolling",
      "\nControl -         - decrease font size",
      "\nControl + or =    - increase font size",
      "\nControl <         - decrease channel window size",
      "\nControl . or >    - increase channel window size",
      "\nControl [         - decrease automap size",
      "\nControl ]         - increase automap size",
      "\nControl {         - decrease input window size",
      "\nControl }         - increase input window size",
      "\nControl 1-9       - quick open/close of popup windows",
      "\nControl ,         - open the Preferences window",
      "\nControl F         - find text in the display (Enter or F3 older, with Shift newer, Escape closes)",
      "\nControl-Shift 1-9 - quick enable/disable of various features",
      "\nControl-Shift Up  - sound volume up",
      "\nControl-Shift Down - sound volume down",
      "\nControl-Shift T   - speech on/off",
      "\nControl-Shift X   - stop speaking",
      "\nControl-Shift H E G O R W L - speak health, enemy, group, exits, area, time, ping",
      "\nAlt Up/Down       - speak the previous/next line of the main text",
      "\nAlt PgUp/PgDn     - speak the main text a page up/down",
      "\nAlt Home/End      - speak the oldest/newest line of the main text",
      "\nAlt-Shift Up/Down/PgUp/PgDn/Home/End - the same in the channel tab shown",
      "\nAlt Right         - speak the last line of each channel in turn",
  };
  out.set_default_colors();
  out.write("\n");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\nKeyboard controls you can use with this client:");
  out.write("\n");
  for (const char *line : before_fkeys)
    out.write(line);
  if (logged_in)
    out.write("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  out.write("\nUp/Down           - look through previous commands");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\n");
  out.refresh();
}

// Shows the client version, the launcher version only when it is non-empty, and the config
// directory, which is printed as "(null)" when null.
void write_about(command_output &out, const char *launcher_version, const char *config_directory,
                 bool server_version_requested)
{
  out.set_default_colors();
  out.write("\n");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\nOmbrith Client Version: ");
  out.write(vesk_client_version);
  if (launcher_version && *launcher_version) {
    out.write("\nLauncher Version:          ");
    out.write(launcher_version);
  }
  out.write("\nClient config directory:   ");
  out.write(config_directory ? config_directory : "(null)");
  out.write("\n");
  out.write("\nOmbrith is operated by the Ombrith team; news, rules and help are on the game's web site.");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\n");
  // The closing notice is written only when no server version was requested.
  if (!server_version_requested)
    out.write("\nUnable to retrieve server version.\n");
  out.refresh();
}

// The reason depends on connected: not connected at all, or connected but not yet logged in.
void write_help_unavailable(command_output &out, bool connected)
{
  out.set_default_colors();
  out.write("\n");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\n");
  if (!connected)
    out.write("\nYou must be connected to the server to view the in-game help.");
  else
    out.write("\nSorry, but in-game help isn't available until after you have logged in.");
  out.write("\n(The on-line help is the same, you could try there instead.)");
  out.write("\n");
  write_menu_separator(out);
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\n");
  out.refresh();
}

// Writes one report line in normal white and then resets the colours; a null text writes an empty
// line.
void write_command_report(command_output &out, const char *text)
{
  out.set_color(COLOR_NORMAL, COLOR_WHITE);
  out.write("\n");
  out.write(text ? text : "");
  out.write("\n");
  out.reset_colors();
  out.refresh();
}

const char *const volume_usage = "Give a volume from 0 to 100: //volume <0-100>";

// Returns 0 for an empty argument, 1 with *percent set for one whole number from 0 to 100 with an
// optional trailing %, and -1 otherwise. *percent is left alone unless the result is 1. Examples:
// "  50% " gives 1 and 50; "101", "0050", "5 0" and "%" each give -1.
int parse_volume_argument(const char *argument, int *percent)
{
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const char *p = argument ? argument : "";
  while (space(*p))
    ++p;
  std::string word;
  while (*p && !space(*p))
    word += *p++;
  while (space(*p))
    ++p;
  if (*p)
    return -1;  // more than one word
  if (word.empty())
    return 0;
  if (word.back() == '%')
    word.pop_back();
  // Three digits at most, so zero-padded values such as "0050" are rejected even though their
  // value is in range.
  if (word.empty() || word.size() > 3)
    return -1;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  if (value > 100)
    return -1;
  *percent = value;
  return 1;
}

// Example: 40, muted, was_set gives "Volume set to 40% (muted)."; 40, not muted, not set gives
// "Volume 40%."
std::string volume_report(int percent, int muted, bool was_set)
{
  std::string text = (was_set ? "Volume set to " : "Volume ") + std::to_string(percent) + "%";
  if (muted)
    text += " (muted)";
  return text + ".";
}

void write_sound_test_report(command_output &out, const char *argument, int result)
{
  // The name as the soundpack reads it: the argument's first word, shown
  // without control characters and cut so that a long one stays one line.
  std::string name;
  // Control bytes and DEL become '?', bytes of 0x80 and above are kept as they are, and after 200
  // characters "..." is added and the copy stops.
  for (const char *p = argument ? argument : ""; *p && *p != ' ' && *p != '\t' && *p != '\n'; ++p) {
    if (name.size() >= 200) {
      name += "...";
      break;
    }
    unsigned char c = (unsigned char)*p;
    name += (c < 0x20 || c == 0x7F) ? '?' : (char)c;
  }
  std::string text;
  switch (result) {
  // -1 is the caller's code for sound switched off; every code not listed here falls to the
  // unplayable-format message.
  case -1:
    text = "Sound is off: tick Enable Sounds to hear //soundtest.";
    break;
  case SOUND_REQUEST_PLAYING:
    text = "Playing sound '" + name + "'.";
    break;
  case SOUND_REQUEST_NO_NAME:
    text = "Give the name of a sound: //soundtest <name>";
    break;
  case SOUND_REQUEST_REFUSED:
    text = "Sound name '" + name + "' refused: it must stay inside the soundpack folder.";
    break;
  case SOUND_REQUEST_NOT_FOUND:
    text = "Sound '" + name + "' not found in the soundpack (or its file does not play).";
    break;
  case SOUND_REQUEST_BUSY:
    text = "Sound '" + name + "' is already playing as often as it may at once.";
    break;
  default:
    text = "Sound '" + name + "' has a format the client cannot play.";
    break;
  }
  write_command_report(out, text.c_str());
}

// Shows the failed file name when the debug log could not be opened; otherwise shows the current
// level and file name.
void dump_debug_logfile_status(command_output &out)
{
  out.write("\n");
  if (vesk_client_get_debug_logfile_open_failed()) {
    out.write("\n");
    out.write("Debug logging is currently DISABLED - unable to open debug file.\n");
    out.write("The failed filename is:  ");
    const char *name = vesk_client_get_debug_logfile_name();
    out.write(name ? name : "(null)");
  } else {
    char line[128];
    // 128 bytes is more than the fixed text plus the digits of any int needs.
    std::snprintf(line, sizeof(line), "The current debug level is:     %d\n", vesk_client_debug_log_level);
    out.write(line);
    out.write("The current debug filename is:  ");
    const char *name = vesk_client_get_debug_logfile_name();
    out.write(name ? name : "(null)");
  }
  out.write("\n");
}

// With an argument, sets the level to the number parsed by is_int and reports the old and new
// values; without one, shows the status and how to change it.
void handle_debug_level_command(command_output &out, const char *argument)
{
  if (argument && *argument) {
    int old_level = vesk_client_debug_log_level;
    int new_level = 0;
    is_int(argument, &new_level);
    vesk_client_debug_log_level = new_level;
    char line[128];
    std::snprintf(line, sizeof(line), "Debug level changed from %d to %d.\n", old_level, new_level);
    out.write("\n");
    out.write(line);
    out.write("\n");
    return;
  }
  dump_debug_logfile_status(out);
  out.write("\n");
  out.write("To change the debug level, you must give a number between 0 and 3.\n");
  out.write("\n");
}

void handle_debug_filename_command(command_output &out, const char *argument)
{
  if (!argument || !*argument) {
    dump_debug_logfile_status(out);
    out.write("\n");
    out.write("You must give a filename to change the debug file.\n");
    out.write("\n");
    return;
  }
  // The old name is copied before the file is closed and renamed, so it can be restored if the new
  // name fails to open.
  Buffer old_name;
  if (const char *name = vesk_client_get_debug_logfile_name())
    old_name.append(name);
  if (vesk_client_is_debug_logfile_open())
    vesk_client_debug_logfile_close();
  vesk_client_set_debug_logfile_name(argument);
  // The new name counts as taken only when the file is open and no open failure is recorded.
  if (!vesk_client_get_debug_logfile_open_failed() && vesk_client_is_debug_logfile_open()) {
    out.write("\n");
    out.write("Debug logfile changed.\n");
  } else if (old_name.length > 0) {
    vesk_client_set_debug_logfile_name(old_name.text);
    out.write("\n");
    if (!vesk_client_get_debug_logfile_open_failed() && vesk_client_is_debug_logfile_open())
      out.write("Unable to open new logfile, old logfile not changed.\n");
    else
      out.write("Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n");
  } else {
    // With no earlier name to fall back on, only the failure is reported.
    out.write("\n");
    out.write("Unable to open logfile.  Please try again with a different name/path.\n");
  }
  out.write("\n");
}
