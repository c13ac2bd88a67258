// The main window's game connection: connecting and identifying, the
// outgoing buffer, the per-tick reader and writer, the end of a connection,
// and the delivery of what the stream demultiplexer separates out of the
// received bytes.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/utils.h>

#include "app/automation.h"
#include "app/client_commands.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "net/dns_lookup.h"
#include "panels/button_groups.h"
#include "panels/channel_window.h"
#include "text/ansi_display.h"
#include "util/buffer.h"
#include "util/debug_log.h"

namespace {

// Bytes asked for per read: one whole TLS record.
enum { READ_BLOCK_SIZE = 16384 };
// Milliseconds allowed for the TCP connect and, again, for the TLS handshake.
enum { CONNECT_TIMEOUT_MS = 5000 };
// A slice of reading ends after this long or this many bytes, so that a
// server sending without pause cannot hold up window and input events; the
// next slice follows as soon as they have been handled.
const long long READ_SLICE_USEC = 8000;
enum { READ_SLICE_BYTES = 1 << 20 };
// While slices follow each other, the received text is redrawn at most this
// often (drawing every slice would cost a good part of the reading speed).
const long long FLOOD_REFRESH_USEC = 100000;

// Tells the main window that its game socket became readable (or failed).
class socket_watch_handler : public wxEventLoopSourceHandler {
public:
  void set_window(vesk_mw *w) { window = w; }
  void OnReadWaiting() override { window->socket_readable(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { window->socket_readable(); }

private:
  vesk_mw *window = nullptr;
};

long long monotonic_usec()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

int vesk_mw::socket_is_connected() { return game_socket.state == SOCKET_CONNECTED ? 1 : 0; }

void vesk_mw::append_outgoing_string(const char *text) { socket_write_buffer.append_string(text); }

void vesk_mw::socket_send_command(const char *line) { socket_write_buffer.append_line(line ? line : ""); }

void vesk_mw::socket_connect(int port)
{
  // The configured address may carry a port of its own ("host:port",
  // "[::1]:port"); a port asked for here comes first, then that one, then
  // connect_port.
  std::string host = connect_address;
  int address_port = 0;
  if (!vesk_split_host_port(connect_address.c_str(), &host, &address_port))
    host = connect_address;
  if (port <= 0)
    port = address_port > 0 ? address_port : connect_port;
  // The game connection always uses TLS; the flag stays set between
  // connections.
  if (!game_socket.ssl_enabled)
    game_socket.enable_ssl();
  // The server programs the hint buttons anew on every connection.
  if (hint_buttons)
    hint_buttons->disable_cmd_buttons();

  display_set_default_colors();
  display_write("\n");
  display_write("Connecting to server...\n");
  // The connect below blocks for a bounded time; show the message first.
  display_refresh();
  Update();

  begin_server_identity_check(host, port);
  std::vector<vesk_host_address> addresses;
  if (!vesk_dns_blocking_lookup_all(host.c_str(), &addresses)) {
    socket_disconnect(connect_failure_message("Unable to look up address for game server.", port, true).c_str());
    display_refresh();
    return;
  }
  VESK_LOG(2, "vesk_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n", host.c_str(), port);

  // A server whose identity is refused is closed inside the connect, right
  // after its handshake: nothing, not even the identification, reaches it.
  // Every address of the name is tried in turn until one connects.
  if (game_socket.blocking_connect_any(addresses, port, CONNECT_TIMEOUT_MS) < 0) {
    game_socket.disconnect_close();
    socket_disconnect(connect_failure_message("Unable to connect to server.", port, false).c_str());
    explain_refused_server_identity();
    display_refresh();
    return;
  }
  // A result of 0 (no TLS object could be made) counts as connected here:
  // the socket stays in its connecting state and the handler never starts
  // reading until the player connects anew.
  VESK_LOG(2, "vesk_mw::socket_connect() - socket connect ok.\n");
  report_server_identity();
  connected_at_ms = reconnect_clock_ms();
  stream_demux.set_text_state();
  unprocessed_input.clear();
  socket_write_buffer.clear();
  // Reading starts once the handler has seen the new connection.
  connect_state = 0;

  Buffer identification;
  identification.append("_mClient ");
  identification.append(global_uuid);
  identification.append(" ");
  identification.append(vesk_client_version);
  socket_send_command(identification.text);

  display_refresh();
  swap_history(1);
}

void vesk_mw::socket_disconnect(const char *message)
{
  if (!message)
    message = "";
  VESK_LOG(2, "vesk_mw::socket_disconnect() - %s\n", message);
  watch_socket(false);
  game_socket.disconnect_close();
  // An intended end is not a lost connection: the handler must not report
  // it a second time.
  connect_state = 0;

  stream_demux.set_text_state();
  unprocessed_input.clear();
  socket_write_buffer.clear();
  swap_history(0);
  login_disconnect();
  login_state = 0;
  SetTitle("Ombrith");
  enable_automap();
  if (fkey_manager)
    fkey_manager->enable_buttons(0);
  status_panels_disconnect();
  popup_panels_disconnect();

  display_set_color(0, 55);
  display_write("\n");
  display_write("\n");
  display_write(message);
  display_write("\n");
  display_write("\n");
  display_write("To log in again, type '");
  display_set_color(1, 51);
  display_write("connect");
  display_set_color(0, 55);
  display_write("' or use the ");
  display_set_color(1, 51);
  display_write("File / Connect");
  display_set_color(0, 55);
  display_write(" menu option.\n");
  display_write("\n");
  display_refresh();
  clear_automap();

  button_panels_disconnected();

  // The channel window is laid out only while logged in.
  resize();
  Refresh();
}

void vesk_mw::socket_handler()
{
  if (!connection_started) {
    socket_connect(0);
    connection_started = 1;
  }

  int status = game_socket.get_connection_status();
  if (!connect_state) {
    // Reading and writing start on the tick after the connection is seen.
    if (status == SOCKET_CONNECTED)
      connect_state = 1;
    return;
  }
  if (status != SOCKET_CONNECTED) {
    VESK_LOG(1, "vesk_mw::socket_handler() - abnormal connection failure?\n");
    connection_lost("Connection to server lost.");
    connect_state = 0;
    return;
  }

  // While the readiness watch is in place the socket was drained and the
  // watch calls the reader when more comes; a read that waits to write is
  // retried here, since readability will not announce it.
  if (!read_watch || game_socket.read_waits_for_write())
    read_slice(false);
  // Text whose redraw a busy stretch put off is shown once the pace allows.
  else if (received_refresh_owed)
    refresh_received_text(true);
  if (socket_write_buffer.size() > 0)
    write_outgoing();
}

void vesk_mw::watch_socket(bool on)
{
  if (!on) {
    delete read_watch;
    read_watch = nullptr;
    return;
  }
  if (read_watch || !connect_state || !socket_is_connected() || game_socket.socket.fd < 0)
    return;
  wxEventLoopBase *loop = wxEventLoopBase::GetActive();
  if (!loop)
    return;
  // One handler serves whichever window installs the watch (there is one
  // window with one game socket at a time).
  static socket_watch_handler handler;
  handler.set_window(this);
  read_watch = loop->AddSourceForFD(game_socket.socket.fd, &handler, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
}

// Data came while the socket was watched: one slice reads it at once. A
// slice that empties the socket leaves the watch in place for the next
// data; one that leaves data waiting takes the watch away (a readable
// socket would call again on every pass of the event loop and keep drawing
// and idle time from ever coming) and reading goes on at idle time.
void vesk_mw::socket_readable()
{
  if (!connect_state || read_more_pending || !socket_is_connected()) {
    watch_socket(false);
    return;
  }
  read_slice(false);
  write_outgoing();
}

void vesk_mw::continue_reading()
{
  read_more_pending = 0;
  if (!connect_state || !socket_is_connected())
    return;
  read_slice(true);
  write_outgoing();
}

// Idle time comes after input, timers and drawing: a flood is read on in
// slices from here, as long as slices keep getting data. A slice that wants
// a next one wakes the idle pass again (read_slice) and does not ask the
// idle event for more: on more, the toolkit looks for pending events from
// inside its idle callback, a nested look at the main loop that leaves a
// reference on each source it finds ready. Such a source is never freed
// and every later turn of the main loop walks it, so the client's idle cost
// would grow with each record read.
void vesk_mw::OnIdle(wxIdleEvent &event)
{
  if (read_more_pending)
    continue_reading();
  event.Skip();
}

// Reads and processes what the server sent, in order, until nothing is left
// or the slice's time or bytes are used up. A slice that stopped with data
// left asks for the next one at idle time, once the window's input, timers
// and drawing have had their turn, so a flood is read at full speed and
// typing, menus, resizing and closing still get through. A slice that
// continues a flood redraws the received text at a bounded pace.
long vesk_mw::read_slice(bool continuing)
{
  static char block[READ_BLOCK_SIZE];
  const long long start = monotonic_usec();
  // The demultiplexer asks between records whether the slice's time is up,
  // so a block of many costly records does not hold the window up either.
  read_slice_deadline_usec = start + READ_SLICE_USEC;
  long bytes = 0;
  bool budget_used = false;
  // What the last slice read and left unprocessed goes first.
  if (!unprocessed_input.empty()) {
    const int n = (int)unprocessed_input.size();
    const int taken = stream_demux.process_socket_data(unprocessed_input.data(), n);
    unprocessed_input.erase(0, (size_t)taken);
    bytes += taken;
    budget_used = !unprocessed_input.empty();
  }
  bool drained = false;
  while (connect_state && !budget_used) {
    int n = game_socket.nonblocking_read(block, READ_BLOCK_SIZE);
    if (n == 0) {
      drained = true;
      break;
    }
    if (n < 0) {
      connection_lost(game_socket.read_error != 0 ? "Connection to server lost." : "Connection closed by server.");
      connect_state = 0;
      break;
    }
    received_bytes += n;
    bytes += n;
    // The displays' changed flags gather until the text is redrawn.
    const int taken = stream_demux.process_socket_data(block, n);
    if (taken < n && connect_state) {
      unprocessed_input.assign(block + taken, (size_t)(n - taken));
      budget_used = true;
      break;
    }
    if (bytes >= READ_SLICE_BYTES || monotonic_usec() - start >= READ_SLICE_USEC) {
      budget_used = true;
      break;
    }
  }
  read_slice_deadline_usec = 0;
  refresh_received_text(budget_used || (continuing && bytes > 0));
  if (!connect_state)
    return bytes;
  if (budget_used) {
    // More is waiting: the next slice comes at idle time.
    watch_socket(false);
    if (!read_more_pending) {
      read_more_pending = 1;
      wxWakeUpIdle();
    }
  } else if (drained) {
    // Nothing more to read for now: the next data wakes the reader. No pass
    // is asked for to find the socket empty once more.
    watch_socket(true);
  }
  return bytes;
}

bool vesk_mw::demux_pause()
{
  return read_slice_deadline_usec != 0 && monotonic_usec() >= read_slice_deadline_usec;
}

void vesk_mw::refresh_received_text(bool flooding)
{
  const long long now = monotonic_usec();
  if (flooding && now - received_refresh_usec < FLOOD_REFRESH_USEC) {
    // The tick shows it when the pace allows (socket_handler).
    received_refresh_owed = true;
    return;
  }
  update_all_displays_changed_flag();
  clear_all_displays_changed_flag();
  received_refresh_usec = now;
  received_refresh_owed = false;
}

void vesk_mw::write_outgoing()
{
  // A record or a client message may have ended the connection meanwhile.
  if (!connect_state || !socket_is_connected())
    return;
  if (socket_write_buffer.size() > 0) {
    int n = game_socket.nonblocking_write(socket_write_buffer.data(), socket_write_buffer.size());
    if (n < 0) {
      connection_lost("Connection to server lost.");
      connect_state = 0;
    } else {
      socket_write_buffer.remove_front(n);
    }
  }
}

// ---------------------------------------------------------------------------
// Received bytes

void vesk_mw::process_socket_data(const char *data, int count)
{
  clear_all_displays_changed_flag();
  stream_demux.process_socket_data(data, count);
  // An unfinished line the triggers held (a prompt) shows now.
  automation_flush(*this);
  update_all_displays_changed_flag();
}

void vesk_mw::display_socket_data(const char *text, int length)
{
  // The triggers see the lines of the main display; a line they hold is
  // let out before any other text goes anywhere.
  if (!channel_divert_flag && current_output_display == main_text_display &&
      automation_main_display_text(*this, text, length))
    return;
  automation_flush(*this);
  if (channel_divert_flag) {
    // The channel window shows the run; the main display too when the
    // channel window is off, when duplication is asked for, or when there
    // is no channel window to take it.
    int taken = display_channel_text(text, length);
    if (speech_enabled()) {
      const channel *c = channel_window ? channel_window->state.divert_channel : nullptr;
      speech_channel_text(c ? c->name.c_str() : "", text, length);
    }
    if (!taken || !MConfig::GetChannelWindow() || MConfig::GetChannelDupe())
      main_text_display->display_socket_data(text, length);
    return;
  }
  // The main display's text is spoken; a popup's while it is open.
  speech_display_text(current_output_display, text, length);
  current_output_display->display_socket_data(text, length);
}

void vesk_mw::clear_all_displays_changed_flag()
{
  main_text_display->changed = 0;
  if (channel_window)
    channel_window->clear_all_displays_changed_flag();
  if (current_output_display != main_text_display)
    current_output_display->changed = 0;
}

void vesk_mw::update_all_displays_changed_flag()
{
  if (main_text_display->changed)
    main_text_display->refresh_text();
  if (channel_window)
    channel_window->update_all_displays_changed_flag();
  // Text appended to a popup shows as it comes; a diverted popup shows
  // its new text when the diversion ends.
  vesk_ansi_display *popup = current_output_display;
  if (popup != main_text_display && popup->changed && !popup->updates_suspended)
    popup->refresh_text();
}

void vesk_mw::demux_text_run(const char *text, int length) { display_socket_data(text, length); }

void vesk_mw::demux_record(const char *name, const char *data, int length)
{
  process_tagged_data(name, data, length);
}

void vesk_mw::demux_local_echo(int enable)
{
  if (enable)
    enable_local_echo();
  else
    disable_local_echo();
}

void vesk_mw::demux_bell() { wxBell(); }
