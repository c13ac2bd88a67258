/*
 * Chooses the host a new command line starts with: the one installed through
 * set_client_line_edit_host, or a shared host that does nothing.
 */
#include "input/line_edit_host.h"

namespace {

// A command line with no window behind it: commands and requests go nowhere,
// the displays count as scrolling, and the clipboard is empty.
class no_window_host : public line_edit_host {
public:
  int keypad_walking() override { return 0; }
  int cmd_pushthrough() override { return 0; }
  int locking_scrollback() override { return 0; }
  int logged_in() override { return 0; }
  void handle_async_control_command(const char *, int) override {}
  void handle_async_control_break() override {}
  void handle_async_control_abort() override {}
  void handle_async_tty_stop() override {}
  void handle_async_tty_start() override {}
  // Reporting scrolling on means that with this host, Escape's release_held_display returns false
  // and Escape clears the line.
  int scrolling_enabled() override { return 1; }
  void disable_scrolling() override {}
  void scroll_up() override {}
  void scroll_down() override {}
  void scroll_up(int) override {}
  void scroll_down(int) override {}
  int has_mouse_selection() override { return 0; }
  void clear_mouse_selection() override {}
  void display_set_default_colors() override {}
  void display_write(const char *) override {}
  void display_refresh() override {}
  int channel_window_scrolling_enabled() override { return 1; }
  void set_channel_window_scrolling(int) override {}
  void clear_channel_window_selection() override {}
  void window_shortcut(const line_key_action &) override {}
  // Returns 0, so a paste inserts nothing.
  int get_clipboard_data(wxString &) override { return 0; }
  void set_clipboard_data(const wxString &) override {}
};

no_window_host no_window;
line_edit_host *installed = nullptr;

} // namespace

// Read only when an editor is built, so an editor keeps the host it got even if another is
// installed later.
line_edit_host &client_line_edit_host() { return installed ? *installed : no_window; }

// Only the pointer is stored; null makes later editors use no_window again.
void set_client_line_edit_host(line_edit_host *host) { installed = host; }
