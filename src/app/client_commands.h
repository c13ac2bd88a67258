// The client's own commands ("//..." and the words accepted while
// disconnected) and the texts the client shows about itself. The matching and
// the texts are free of windows: they write through command_output, which the
// main window implements on its main text display.
#ifndef OMBRITH_APP_CLIENT_COMMANDS_H
#define OMBRITH_APP_CLIENT_COMMANDS_H

#include <string>

extern const char *const vesk_client_version;

// Where the command texts go.
class command_output {
public:
  virtual ~command_output() {}
  virtual void write(const char *text) = 0;
  virtual void set_color(int code1, int code2) = 0;
  virtual void reset_colors() = 0;
  // Scrolling on, colours reset, a newline, plain-text state.
  virtual void set_default_colors() = 0;
  virtual void refresh() = 0;
};

enum client_command_kind {
  CMD_COMMAND_HELP,
  CMD_KEYBOARD_HELP,
  CMD_VERSION,
  CMD_BREAK,
  CMD_HISTORY,
  CMD_QUIT,
  CMD_DISCONNECT,
  CMD_CLEAR,
  CMD_CHANNEL_CLEAR,
  CMD_PING,
  CMD_ECHO,
  CMD_DEBUG_LEVEL,
  CMD_DEBUG_FILENAME,
  CMD_DEBUG_FILL,
  CMD_ICONS,
  CMD_SOUND_TEST,
  CMD_VOLUME,    // say the sound volume, or set it to the argument (0-100)
  CMD_ALIAS,     // the player's aliases, key macros, triggers and groups
  CMD_UNALIAS,
  CMD_KEY,
  CMD_UNKEY,
  CMD_TRIGGER,
  CMD_UNTRIGGER,
  CMD_GROUP,
  CMD_SPEECH,    // speech on, off, rate or stop
  CMD_READ,      // a spoken readout of a panel
  CMD_TRUST,     // accept the server identity the last connect refused
  CMD_LOG,       // the session log: "on", "off", or how it stands
  CMD_FIND,      // find the text in the main display's scrollback (not echoed)
  CMD_SEND,      // queue the line for the server
  CMD_CONNECT,   // connect; the port is the argument as an integer, 0 without one
  CMD_DROP,      // nothing happens
};

struct client_command_match {
  client_command_kind kind;
  const char *argument;  // rest of the line after the first word; null when missing
};

client_command_match match_client_command(const char *line, int login_state, bool connected);

// Colour pairs of the texts.
enum { COLOR_BRIGHT = 1, COLOR_NORMAL = 0, COLOR_YELLOW = 51, COLOR_WHITE = 55 };

extern const char *const menu_separator_line;

void write_local_echo(command_output &out, const char *line, bool separator);
void write_menu_separator(command_output &out);
void write_command_help(command_output &out);
void write_keyboard_help(command_output &out, bool logged_in);
// The about text; `server_version_requested` tells whether the server was
// asked for its version (otherwise the text says it cannot be retrieved).
void write_about(command_output &out, const char *launcher_version, const char *config_directory,
                 bool server_version_requested);
// Basic or more help when it cannot come from the server.
void write_help_unavailable(command_output &out, bool connected);

// What a client command did, on a line of its own: the line a local echo
// left open (the command separator) is ended first, and the text is ended
// too, so the next text from the server starts on a new line.
void write_command_report(command_output &out, const char *text);
// What became of "//soundtest": `result` is a sound_request_result of the
// soundpack, or -1 when the sound option is off and nothing was tried.
void write_sound_test_report(command_output &out, const char *argument, int result);

// "//volume" and "//volume N": the volume to set (0-100) in *percent and 1,
// 0 without an argument (say it), -1 for anything else.
int parse_volume_argument(const char *argument, int *percent);
// The line that says the volume ("Volume 80%.", with "(muted)" while
// muted); `was_set` words it as a change.
std::string volume_report(int percent, int muted, bool was_set);
extern const char *const volume_usage;

void dump_debug_logfile_status(command_output &out);
void handle_debug_level_command(command_output &out, const char *argument);
void handle_debug_filename_command(command_output &out, const char *argument);

#endif
