/*
 * Tests the client command helpers without a window. A `recording_output` stands in for the
 * display and logs each output call as a tagged string, so a test can compare either the exact
 * call order or just the text written. The tests cover parsing volume arguments, mapping a typed
 * line to a command kind by login state and connection, the local echo, help texts, and the key
 * list checked against `decide_line_key`. They also cover one-line reports, the about text, and
 * the debug level and logfile commands, whose blocks share the debug log's process state in order.
 */
#include <gtest/gtest.h>

#include <string>

#include <wx/defs.h>
#include <vector>

#include "app/client_commands.h"
#include "audio/soundpack.h"
#include "input/line_keys.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace {

// Records what the command texts do, one entry per call.
class recording_output : public command_output {
public:
  // Each override appends one tag in call order: "W:" plus the text for writes, "C:a,b" for a
  // colour pair, "R" for reset, "D" for defaults and "F" for refresh.
  void write(const char *text) override { calls.push_back(std::string("W:") + text); }
  void set_color(int a, int b) override { calls.push_back("C:" + std::to_string(a) + "," + std::to_string(b)); }
  void reset_colors() override { calls.push_back("R"); }
  void set_default_colors() override { calls.push_back("D"); }
  void refresh() override { calls.push_back("F"); }

  // Joins only the "W:" entries, dropping colour and refresh tags, so a test sees just the written
  // characters; for example calls {"R", "W:\n", "C:1,51", "W:>"} give "\n>".
  std::string text() const
  {
    std::string all;
    for (const auto &c : calls)
      if (c.compare(0, 2, "W:") == 0)
        all += c.substr(2);
    return all;
  }

  std::vector<std::string> calls;
};

// A result of 0 means no argument: null, empty or blank, with percent left alone. A result of 1
// means a value from 0 to 100, where surrounding spaces and a trailing % are allowed. A result of
// -1 covers out of range, a sign, words, an inner space, leading zeros, a bare % and a number too
// large for 32 bits.
TEST(ClientCommands, VolumeArgumentAndReport)
{
  const struct {
    const char *argument;
    int result;
    int percent;
  } cases[] = {
      {nullptr, 0, -1}, {"", 0, -1},     {"  ", 0, -1},     {"50", 1, 50},     {" 0 ", 1, 0},
      {"100", 1, 100},  {"75%", 1, 75},  {"101", -1, -1},   {"-5", -1, -1},    {"loud", -1, -1},
      {"5 0", -1, -1},  {"0050", -1, -1}, {"%", -1, -1},    {"4294967346", -1, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "(none)");
    // Preset to -1 so every row with a result other than 1 also proves the parser left the output
    // unwritten.
    int percent = -1;
    EXPECT_EQ(parse_volume_argument(c.argument, &percent), c.result);
    EXPECT_EQ(percent, c.percent);
  }
  EXPECT_EQ(volume_report(80, 0, false), "Volume 80%.");
  EXPECT_EQ(volume_report(0, 1, true), "Volume set to 0% (muted).");
}

} // namespace

// The same word can map to different kinds by state. "//qui" is sent while connected but dropped
// while not, "//dis" is too short for disconnect and is sent, and "//debugfil" still means the
// filename command while "//debugfill" is the fill command.
TEST(ClientCommands, MatchTable)
{
  struct {
    const char *line;
    int login_state;
    bool connected;
    client_command_kind kind;
  } cases[] = {
      // The abbreviations, checked in table order.
      {"//c", 0, true, CMD_COMMAND_HELP},
      {"//cl", 0, true, CMD_CLEAR},
      {"//cc", 0, true, CMD_CHANNEL_CLEAR},
      {"//chan", 0, true, CMD_CHANNEL_CLEAR},
      {"//h", 0, true, CMD_KEYBOARD_HELP},
      {"//hi", 0, true, CMD_HISTORY},
      {"//v", 0, true, CMD_VERSION},
      {"//b", 0, true, CMD_BREAK},
      {"//QUIT", 0, true, CMD_QUIT},
      {"//exit", 0, false, CMD_QUIT},
      {"//qui", 0, true, CMD_SEND},
      {"//qui", 0, false, CMD_DROP},
      {"//disc", 0, true, CMD_DISCONNECT},
      {"//dis", 0, true, CMD_SEND},
      {"//e hello", 0, false, CMD_ECHO},
      {"//debug 3", 0, false, CMD_DEBUG_LEVEL},
      {"//debugfile /tmp/x", 0, false, CMD_DEBUG_FILENAME},
      {"//debugfill", 0, false, CMD_DEBUG_FILL},
      {"//debugfil", 0, false, CMD_DEBUG_FILENAME},
      {"//icons 1 2", 0, false, CMD_ICONS},
      {"//soundtest boom", 0, false, CMD_SOUND_TEST},
      {"//volume 50", 0, true, CMD_VOLUME},
      {"//vol", 0, false, CMD_VOLUME},
      {"//volum", 0, true, CMD_VOLUME},
      {"//unknown", 0, true, CMD_SEND},
      // The ping only counts while logged in.
      {"//ping", 2, true, CMD_PING},
      {"mcping", 2, true, CMD_PING},
      {"//ping", 1, true, CMD_SEND},
      {"mcping", 0, true, CMD_SEND},
      // Words accepted while disconnected.
      {"co 4000", 0, false, CMD_CONNECT},
      {"st", 0, false, CMD_CONNECT},
      {"re", 0, false, CMD_CONNECT},
      {"r", 0, false, CMD_DROP},
      {"log", 0, false, CMD_DROP},
      {"logi", 0, false, CMD_CONNECT},
      {"qui", 0, false, CMD_QUIT},
      {"ex", 0, false, CMD_QUIT},
      {"look", 0, false, CMD_DROP},
      {"", 0, false, CMD_DROP},
      {"quit", 2, true, CMD_SEND},
      {"look", 2, true, CMD_SEND},
  };
  // The failure message names the line, login state and connection, since several rows share a
  // line and differ only in state.
  for (const auto &c : cases)
    EXPECT_EQ(match_client_command(c.line, c.login_state, c.connected).kind, c.kind)
        << "'" << c.line << "' login " << c.login_state << " connected " << c.connected;
}

TEST(ClientCommands, ArgumentIsRestOfLine)
{
  // The argument starts after the run of spaces following the command word and keeps the rest of
  // the line, inner spaces included; a bare command gives null, not an empty string.
  client_command_match m = match_client_command("co   4000 x", 0, false);
  ASSERT_NE(m.argument, nullptr);
  EXPECT_STREQ(m.argument, "4000 x");
  EXPECT_EQ(match_client_command("connect", 0, false).argument, nullptr);
}

TEST(ClientCommands, LocalEchoWithAndWithoutSeparator)
{
  // The separator is a newline and 73 dashes, written in colour pair 1,55 after the closing "<".
  const std::string dashes = "\n" + std::string(73, '-');
  recording_output with_sep;
  write_local_echo(with_sep, "look", true);
  // Full order: reset, two newlines, ">" in 1,51, reset, the line in default colours, "<" in 1,51,
  // the separator in 1,55, reset, then refresh.
  EXPECT_EQ(with_sep.calls, (std::vector<std::string>{"R", "W:\n", "W:\n", "C:1,51", "W:>", "R", "W:look", "C:1,51",
                                                      "W:<", "C:1,55", "W:" + dashes, "R", "F"}));

  recording_output empty_line;
  write_local_echo(empty_line, "", true);
  // An empty line still gets its markers, but only one newline and no separator even though the
  // separator flag is true.
  EXPECT_EQ(empty_line.text(), "\n><");

  recording_output no_sep;
  write_local_echo(no_sep, "look", false);
  // Without the separator, only one leading newline comes before the markers.
  EXPECT_EQ(no_sep.text(), "\n>look<");
}

TEST(ClientCommands, HelpTexts)
{
  recording_output help;
  write_command_help(help);
  // Help begins with a colour reset, so earlier server colours don't tint it.
  EXPECT_EQ(help.calls.front(), "R");
  EXPECT_NE(help.text().find("\n//commands               - this help screen"), std::string::npos);
  EXPECT_NE(help.text().find("\nconnect <port>           - connect on a specified port\nquit"), std::string::npos);

  recording_output keys_out, keys_in;
  write_keyboard_help(keys_out, false);
  write_keyboard_help(keys_in, true);
  // The flag decides whether the function-key aliases are listed; without it the F1-F12 line is
  // absent.
  EXPECT_EQ(keys_out.text().find("F1-F12"), std::string::npos);
  EXPECT_NE(keys_in.text().find("\nF1-F12            - trigger aliases 'f01' through 'f12'"), std::string::npos);
  EXPECT_NE(keys_in.text().find("\nControl \\         - (abort)"), std::string::npos);
  std::string separator = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
  // The size check fixes the literal at a newline plus 53 characters, so an edit to it cannot go
  // unnoticed.
  EXPECT_EQ(separator.size(), 54u);
  EXPECT_NE(keys_in.text().find(separator), std::string::npos);
}

// Every Ctrl shortcut the key list names does what the list says, pressed as
// a US keyboard delivers it: the toolkit reports the unshifted key with the
// Shift flag, so Control + arrives as = with Shift and Control { as [ with
// Shift.
TEST(ClientCommands, KeyListMatchesTheKeys)
{
  recording_output keys;
  write_keyboard_help(keys, true);
  const std::string list = keys.text();
  // The line must appear in the list, while code and shift are what the toolkit delivers. Rows
  // repeat a line to cover each key form it names: "Control + or =" is tried as '=' with Shift,
  // '=' without, and the numpad add key.
  struct row {
    const char *line;  // the key list's line, up to the description
    int code;
    bool shift;
    line_key_action_kind kind;
    bool alt = false;  // Alt instead of Control
  };
  const row rows[] = {
      {"\nControl -         - decrease font size", '-', false, KEY_ZOOM_OUT},
      {"\nControl + or =    - increase font size", '=', true, KEY_ZOOM_IN},
      {"\nControl + or =    - increase font size", '=', false, KEY_ZOOM_IN},
      {"\nControl + or =    - increase font size", WXK_NUMPAD_ADD, false, KEY_ZOOM_IN},
      {"\nControl <         - decrease channel window size", ',', true, KEY_CHANNEL_LOWER},
      {"\nControl ,         - open the Preferences window", ',', false, KEY_PREFERENCES},
      {"\nControl F         - find text in the display", 'F', false, KEY_FIND},
      {"\nControl . or >    - increase channel window size", '.', false, KEY_CHANNEL_TALLER},
      {"\nControl . or >    - increase channel window size", '.', true, KEY_CHANNEL_TALLER},
      {"\nControl [         - decrease automap size", '[', false, KEY_AUTOMAP_SMALLER},
      {"\nControl ]         - increase automap size", ']', false, KEY_AUTOMAP_LARGER},
      {"\nControl {         - decrease input window size", '[', true, KEY_INPUT_LOWER},
      {"\nControl }         - increase input window size", ']', true, KEY_INPUT_TALLER},
      {"\nControl M         - toggle automap window", 'M', false, KEY_TOGGLE_AUTOMAP},
      {"\nControl K         - erase/kill current line", 'K', false, KEY_CLEAR},
      {"\nControl-Shift Up  - sound volume up", WXK_UP, true, KEY_VOLUME_UP},
      {"\nControl-Shift Down - sound volume down", WXK_DOWN, true, KEY_VOLUME_DOWN},
      {"\nControl-Shift T   - speech on/off", 'T', true, KEY_SPEECH},
      {"\nControl-Shift X   - stop speaking", 'X', true, KEY_SPEECH},
      {"\nControl-Shift H E G O R W L", 'H', true, KEY_SPEECH},
      {"\nControl-Shift H E G O R W L", 'L', true, KEY_SPEECH},
      {"\nAlt Up/Down       - speak the previous/next line", WXK_UP, false, KEY_REVIEW, true},
      {"\nAlt Up/Down       - speak the previous/next line", WXK_DOWN, false, KEY_REVIEW, true},
      {"\nAlt PgUp/PgDn     - speak the main text a page", WXK_PAGEUP, false, KEY_REVIEW, true},
      {"\nAlt PgUp/PgDn     - speak the main text a page", WXK_PAGEDOWN, false, KEY_REVIEW, true},
      {"\nAlt Home/End      - speak the oldest/newest line", WXK_HOME, false, KEY_REVIEW, true},
      {"\nAlt Home/End      - speak the oldest/newest line", WXK_END, false, KEY_REVIEW, true},
      {"\nAlt-Shift Up/Down/PgUp/PgDn/Home/End", WXK_UP, true, KEY_REVIEW, true},
      {"\nAlt-Shift Up/Down/PgUp/PgDn/Home/End", WXK_END, true, KEY_REVIEW, true},
      {"\nAlt Right         - speak the last line of each channel", WXK_RIGHT, false, KEY_REVIEW, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_NE(list.find(r.line), std::string::npos);
    line_key_event k;
    k.key_code = r.code;
    // Each row holds exactly one of Control or Alt, never both.
    k.ctrl = !r.alt;
    k.alt = r.alt;
    k.shift = r.shift;
    // A fresh state and a default context for each row, so no earlier key press affects the
    // decision.
    line_key_state state;
    EXPECT_EQ(decide_line_key(state, k, line_key_context()).kind, r.kind);
  }
}

// What a client command that shows nothing else reports: a line of its own,
// ended, so that a separator before it is closed and the server's next line
// starts on a new line.
TEST(ClientCommands, ReportsAreWholeLines)
{
  recording_output ping;
  // A report is wrapped in a leading and a trailing newline and ends with a refresh, closing any
  // open separator line.
  write_command_report(ping, "Ping sent");
  EXPECT_EQ(ping.text(), "\nPing sent\n");
  EXPECT_EQ(ping.calls.back(), "F");

  // The result code picks the wording, and -1 means sound is off. A null name and an empty name
  // give the same prompt. In "demo/bell 3" only the name before the space is reported, and the ESC
  // byte in the last row is written as '?'.
  const struct {
    const char *argument;
    int result;
    const char *text;
  } rows[] = {
      {"demo/nosuch", SOUND_REQUEST_NOT_FOUND,
       "\nSound 'demo/nosuch' not found in the soundpack (or its file does not play).\n"},
      {"../../etc/passwd", SOUND_REQUEST_REFUSED,
       "\nSound name '../../etc/passwd' refused: it must stay inside the soundpack folder.\n"},
      {"demo/bell 3", SOUND_REQUEST_PLAYING, "\nPlaying sound 'demo/bell'.\n"},
      {"demo/bell", SOUND_REQUEST_BUSY, "\nSound 'demo/bell' is already playing as often as it may at once.\n"},
      {"", SOUND_REQUEST_NO_NAME, "\nGive the name of a sound: //soundtest <name>\n"},
      {nullptr, SOUND_REQUEST_NO_NAME, "\nGive the name of a sound: //soundtest <name>\n"},
      {"demo/bell", -1, "\nSound is off: tick Enable Sounds to hear //soundtest.\n"},
      // Control characters are not written to the display.
      {"a\x1b[2Jb", SOUND_REQUEST_REFUSED,
       "\nSound name 'a?[2Jb' refused: it must stay inside the soundpack folder.\n"},
  };
  for (const auto &r : rows) {
    recording_output out;
    write_sound_test_report(out, r.argument, r.result);
    EXPECT_EQ(out.text(), r.text) << (r.argument ? r.argument : "(none)");
  }
}

TEST(ClientCommands, AboutText)
{
  // An empty launcher version leaves out the launcher line, and false makes the text end with the
  // 36-character "Unable to retrieve server version." line that the tail check slices off.
  recording_output offline;
  write_about(offline, "", "/home/p/Library/Ombrith", false);
  std::string t = offline.text();
  EXPECT_NE(t.find("\nOmbrith Client Version: 1.096-mst-rc3"), std::string::npos);
  EXPECT_EQ(t.find("Launcher Version"), std::string::npos);
  EXPECT_NE(t.find("\nClient config directory:   /home/p/Library/Ombrith"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 36), "\nUnable to retrieve server version.\n");

  recording_output launched;
  write_about(launched, "2.1", "/x", true);
  EXPECT_NE(launched.text().find("\nLauncher Version:          2.1"), std::string::npos);
  EXPECT_EQ(launched.text().find("Unable to retrieve"), std::string::npos);
}

TEST(ClientCommands, DebugLevelAndFile)
{
  temp_dir dir;
  log_capture log(1);
  {
    // The expected report shows the level was 1 before the change, as set up by the log capture.
    recording_output out;
    handle_debug_level_command(out, "3");
    EXPECT_EQ(out.text(), "\nDebug level changed from 1 to 3.\n\n");
    EXPECT_EQ(vesk_client_debug_log_level, 3);
  }
  {
    // Relies on level 3 left by the block above; with no argument the command reports the current
    // level and the allowed range instead.
    recording_output out;
    handle_debug_level_command(out, nullptr);
    EXPECT_NE(out.text().find("The current debug level is:     3\n"), std::string::npos);
    EXPECT_NE(out.text().find("To change the debug level, you must give a number between 0 and 3.\n"),
              std::string::npos);
  }
  {
    recording_output out;
    handle_debug_filename_command(out, dir.file("new.txt").c_str());
    EXPECT_EQ(out.text(), "\nDebug logfile changed.\n\n");
    EXPECT_STREQ(vesk_client_get_debug_logfile_name(), dir.file("new.txt").c_str());
  }
  {
    // A file that cannot be opened: the previous log is opened again.
    write_file(dir.file("plain"), "x");
    recording_output out;
    // A path under a regular file cannot be opened, so the name stays at the "new.txt" from the
    // previous block.
    handle_debug_filename_command(out, dir.file("plain/bad.txt").c_str());
    EXPECT_EQ(out.text(), "\nUnable to open new logfile, old logfile not changed.\n\n");
    EXPECT_STREQ(vesk_client_get_debug_logfile_name(), dir.file("new.txt").c_str());
  }
  {
    recording_output out;
    handle_debug_filename_command(out, nullptr);
    EXPECT_NE(out.text().find("You must give a filename to change the debug file.\n"), std::string::npos);
  }
  {
    // With no previous name there is nothing to go back to.
    vesk_client_debug_logfile_close();
    // With the logfile closed the failure has different wording, and the status dump then names
    // the path that failed.
    recording_output out;
    handle_debug_filename_command(out, dir.file("plain/bad.txt").c_str());
    EXPECT_EQ(out.text(), "\nUnable to open logfile.  Please try again with a different name/path.\n\n");
    recording_output status;
    dump_debug_logfile_status(status);
    EXPECT_NE(status.text().find("Debug logging is currently DISABLED - unable to open debug file.\n"
                                 "The failed filename is:  " +
                                 dir.file("plain/bad.txt")),
              std::string::npos);
  }
}
