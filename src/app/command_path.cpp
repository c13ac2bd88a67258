// The main window's command path and help texts.
#include <ctime>
#include <string>

#include "app/automation.h"
#include "app/client_commands.h"
#include "app/main_display_output.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/strings.h"

void vesk_mw::write_client_report(const char *text)
{
  main_display_output out(*this);
  write_command_report(out, text);
}

// Runs one typed line. It is matched first, echoed if the input's and the config's local echo are
// on and echo is 1, and then dispatched by kind.
void vesk_mw::handle_async_control_command(const char *line, int echo)
{
  // A null line is treated as empty, so matching, echo and sending always get a string.
  if (!line)
    line = "";
  // The command time is stamped for every line, including ones that end up dropped.
  last_command_time = std::time(nullptr);
  main_display_output out(*this);

  // The same words can match differently depending on login_state and whether the socket is
  // connected, so both are passed to the matcher.
  client_command_match m = match_client_command(line, login_state, socket_is_connected() != 0);
  // A search is not echoed: the echo would be its own newest match.
  if (input_local_echo_enabled() && MConfig::GetLocalEcho() && echo == 1 && m.kind != CMD_FIND)
    write_local_echo(out, line, MConfig::GetCommandSeparator() != 0);

  // The player taking a hand stops the automatic reconnect; a line that
  // goes nowhere while disconnected does not.
  if (m.kind != CMD_DROP && m.kind != CMD_SEND)
    stop_reconnecting();
  // Sending a command stops the speech, as typing does in a screen reader;
  // the line itself is never spoken (it may be a password).
  if (m.kind != CMD_SPEECH && m.kind != CMD_READ)
    speech_command_sent();
  // Each kind reaches here after the reconnect and speech checks above; CMD_DROP does nothing
  // further.
  switch (m.kind) {
  case CMD_COMMAND_HELP:
    send_command_help();
    break;
  // The menu handlers ignore their event parameter, so a local dummy event is passed in.
  case CMD_KEYBOARD_HELP: {
    wxCommandEvent unused;
    menu_help_kb_shortcuts(unused);
    break;
  }
  case CMD_VERSION: {
    wxCommandEvent unused;
    menu_help_about(unused);
    break;
  }
  // Break queues 0x03 for the server and turns scrolling back on before the report is written.
  case CMD_BREAK:
    handle_async_control_break();
    write_command_report(out, "Break sent");
    break;
  case CMD_HISTORY:
    history_display();
    break;
  case CMD_QUIT:
    system_shutdown_handler();
    break;
  case CMD_DISCONNECT:
    socket_disconnect("Disconnecting.");
    break;
  case CMD_CLEAR:
    clear_main_scrollback();
    display_refresh();
    break;
  case CMD_CHANNEL_CLEAR:
    clear_channel_window();
    write_command_report(out, "Channel window cleared");
    break;
  case CMD_PING:
    send_ping();
    write_command_report(out, "Ping sent");
    break;
  case CMD_ECHO:
    // The argument is written between newlines so it stands on a line of its own; a null argument
    // writes an empty line.
    display_write("\n");
    display_write(m.argument ? m.argument : "");
    display_write("\n");
    display_refresh();
    break;
  case CMD_DEBUG_LEVEL:
    handle_debug_level_command(out, m.argument);
    break;
  case CMD_DEBUG_FILENAME:
    handle_debug_filename_command(out, m.argument);
    break;
  case CMD_DEBUG_FILL:
    main_display_debug_fill();
    display_refresh();
    break;
  case CMD_ICONS:
    run_record("icons", m.argument ? m.argument : "");
    write_command_report(out, "Icons record shown in the status bar");
    display_refresh();
    break;
  case CMD_SOUND_TEST:
    // The report gets the raw argument, which may be null, but sound_test always gets a string.
    write_sound_test_report(out, m.argument, sound_test(m.argument ? m.argument : ""));
    break;
  case CMD_VOLUME:
    volume_command(m.argument);
    break;
  case CMD_TRUST:
    trust_refused_server_identity();
    break;
  case CMD_ALIAS:
    automation_client_command(*this, out, AUTOMATION_ALIAS, m.argument);
    break;
  case CMD_UNALIAS:
    automation_client_command(*this, out, AUTOMATION_UNALIAS, m.argument);
    break;
  case CMD_KEY:
    automation_client_command(*this, out, AUTOMATION_KEY, m.argument);
    break;
  case CMD_UNKEY:
    automation_client_command(*this, out, AUTOMATION_UNKEY, m.argument);
    break;
  case CMD_TRIGGER:
    automation_client_command(*this, out, AUTOMATION_TRIGGER, m.argument);
    break;
  case CMD_UNTRIGGER:
    automation_client_command(*this, out, AUTOMATION_UNTRIGGER, m.argument);
    break;
  case CMD_GROUP:
    automation_client_command(*this, out, AUTOMATION_GROUP, m.argument);
    break;
  case CMD_LOG:
    session_log_command(m.argument);
    break;
  case CMD_FIND:
    find_command(m.argument);
    break;
  case CMD_SPEECH:
    write_command_report(out, speech_command(m.argument).c_str());
    break;
  case CMD_READ: {
    // An empty readout is taken as an unrecognised panel: the usage is shown and nothing is
    // spoken.
    std::string text = speech_readout(m.argument);
    if (text.empty()) {
      write_command_report(out, "Usage: //read hp|enemy|group|exits|area|time|ping");
      break;
    }
    write_command_report(out, text.c_str());
    speech_say_readout(text);
    break;
  }
  case CMD_SEND:
    // The whole line is queued, not just its argument.
    socket_send_command(line);
    break;
  case CMD_CONNECT: {
    // The port starts at 0 and is_int may fill it from the argument. socket_connect treats 0 as
    // "no port" and falls back to the address's own port, then connect_port. For example, "connect
    // 4000" tries port 4000.
    int port = 0;
    if (m.argument)
      is_int(m.argument, &port);
    socket_connect(port);
    break;
  }
  case CMD_DROP:
    break;
  }
}

void vesk_mw::main_display_report(const char *text)
{
  main_display_output out(*this);
  write_command_report(out, text);
}

void vesk_mw::send_command_help()
{
  main_display_output out(*this);
  write_command_help(out);
}

void vesk_mw::menu_help_kb_shortcuts(wxCommandEvent &)
{
  main_display_output out(*this);
  // The keyboard help text depends on whether login_state is 2, which is taken as logged in.
  write_keyboard_help(out, login_state == 2);
}

void vesk_mw::menu_help_about(wxCommandEvent &)
{
  main_display_output out(*this);
  // The server is asked for its version only while connected and at login_state 2. write_about is
  // told this so its text can say whether a version will follow.
  bool ask_server = socket_is_connected() && login_state == 2;
  write_about(out, bootloader_version, vesk_client_get_config_directory_path(), ask_server);
  if (ask_server)
    socket_send_command("version");
}

void vesk_mw::menu_help_mud_basic_help(wxCommandEvent &)
{
  // Connected and logged in, the server's own "help" is requested. Otherwise the local text is
  // shown, and it differs by connection state.
  if (socket_is_connected() && login_state == 2) {
    socket_send_command("help");
    return;
  }
  main_display_output out(*this);
  write_help_unavailable(out, socket_is_connected() != 0);
}

void vesk_mw::menu_help_mud_more_help(wxCommandEvent &)
{
  // Same rule as basic help, but it asks the server for "help me".
  if (socket_is_connected() && login_state == 2) {
    socket_send_command("help me");
    return;
  }
  main_display_output out(*this);
  write_help_unavailable(out, socket_is_connected() != 0);
}

void vesk_mw::handle_async_control_break()
{
  // 0x03 goes out as a whole line through the write buffer, not as a bare byte.
  socket_send_command("\x03");
  enable_scrolling();
}

void vesk_mw::handle_async_control_abort()
{
  // Abort queues 0x1a the same way and, like break, re-enables scrolling.
  socket_send_command("\x1a");
  enable_scrolling();
}

// Stop and start only toggle the main display's scrolling; nothing is sent.
void vesk_mw::handle_async_tty_stop() { disable_scrolling(); }

void vesk_mw::handle_async_tty_start() { enable_scrolling(); }

void vesk_mw::display_write_menu_separator()
{
  main_display_output out(*this);
  write_menu_separator(out);
}
