// What the command line editor asks of the rest of the client: the command
// path, the main text display's scrolling and selection, the channel window,
// the window's size and panel switches, the options it reads and the
// clipboard. The client's implementation (in the window's wiring) forwards
// to the main window; tests install a recording one.
#ifndef OMBRITH_INPUT_LINE_EDIT_HOST_H
#define OMBRITH_INPUT_LINE_EDIT_HOST_H

#include <wx/string.h>

#include "input/line_keys.h"

class line_edit_host {
public:
  virtual ~line_edit_host() {}

  // Options.
  virtual int keypad_walking() = 0;
  virtual int cmd_pushthrough() = 0;
  virtual int locking_scrollback() = 0;
  virtual int logged_in() = 0;

  // The command path.
  virtual void handle_async_control_command(const char *line, int echo) = 0;
  virtual void handle_async_control_break() = 0;
  virtual void handle_async_control_abort() = 0;
  virtual void handle_async_tty_stop() = 0;
  virtual void handle_async_tty_start() = 0;
  // A key the player bound to a command (a key macro): true when the
  // binding ran it and the key does nothing else.
  virtual bool run_key_macro(const line_key_event &) { return false; }
  // A function key's command went out: its button on the screen shows the press.
  virtual void function_key_sent(const char *) {}

  // The main text display.
  virtual int scrolling_enabled() = 0;
  virtual void disable_scrolling() = 0;
  virtual void scroll_up() = 0;  // half a page
  virtual void scroll_down() = 0;
  virtual void scroll_up(int lines) = 0;
  virtual void scroll_down(int lines) = 0;
  virtual int has_mouse_selection() = 0;
  virtual void clear_mouse_selection() = 0;
  virtual void display_set_default_colors() = 0;
  virtual void display_write(const char *text) = 0;
  virtual void display_refresh() = 0;

  // The channel window.
  virtual int channel_window_scrolling_enabled() = 0;
  virtual void set_channel_window_scrolling(int enable) = 0;
  virtual void clear_channel_window_selection() = 0;

  // Font and window sizes, panel and option switches (KEY_ZOOM_IN to
  // KEY_VOLUME_DOWN other than the editing and clipboard ones, the
  // Preferences window, the speech keys and the find bar).
  virtual void window_shortcut(const line_key_action &action) = 0;

  // The clipboard, as plain transliterated text. get returns 1 when text was read.
  virtual int get_clipboard_data(wxString &text) = 0;
  virtual void set_clipboard_data(const wxString &text) = 0;
};

// The host a new command line starts with: the one the client installed
// (its main window's), or one that does nothing where none is installed.
line_edit_host &client_line_edit_host();
// Installs the client's host for command lines made from now on; null
// removes it. The host must outlive them.
void set_client_line_edit_host(line_edit_host *host);

#endif
