// The popup windows the server defines: small floating tool windows, each
// holding one text display into which the server writes by name. Every
// popup has a button in the row along the bottom of the main window (unless
// it is menu-only) and an item in the "&Popups" menu; the button, the item,
// the window's close box and Ctrl+digit open and close it, and each opening
// and closing is told to the server. Positions and sizes are remembered per
// character.
//
// vesk_popup_manager owns the buttons and lays out the row; each
// vesk_popup_button owns its vesk_popup_window. What they decide without a
// window is in panels/popup_logic.h.
#ifndef OMBRITH_PANELS_POPUP_WINDOWS_H
#define OMBRITH_PANELS_POPUP_WINDOWS_H

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "gfx/embedded_window.h"
#include "panels/buttons.h"
#include "panels/popup_logic.h"

class vesk_ansi_display;
class vesk_font;
class vesk_popup_button;
class vesk_popup_manager;

// What the popups ask of the rest of the client. The client installs one
// that goes to the main window; tests install a recording one.
class popup_host {
public:
  virtual ~popup_host() {}
  // The general command path, without echo (sent only while connected).
  virtual void send_command(const char *line) = 0;
  // The "&Popups" menu: an item for a new popup, its check mark, and the
  // menu back to "Not Connected".
  virtual void add_menu_item(const char *name) = 0;
  virtual void check_menu_item(const char *name, int on) = 0;
  virtual void clear_menu() = 0;
  // After a click on a button: typing goes on in the command line.
  virtual void return_focus(wxWindow *clicked) = 0;
  // A right click in a popup window at this screen position: the popups'
  // menu as a context menu.
  virtual void context_menu(wxWindow *, const wxPoint &) {}
  // Where the main window and its menu bar are on the screen, and the
  // usable area of that screen; false when there is no main window (a
  // popup then opens where it is).
  virtual bool main_window_place(popup_rect *, popup_rect *, popup_rect *) { return false; }
};

class vesk_popup_window : public vesk_frame {
public:
  // A hidden floating tool window over `parent` with the title.
  vesk_popup_window(wxWindow *parent, const wxString &title);
  ~vesk_popup_window() override;

  // The client area fits columns x rows of the display's text.
  void set_text_size(int columns, int rows);
  // Cut to 400 characters.
  void set_refresh_command(const char *command);
  // Sends the refresh command (when there is one).
  void cmd_refresh();
  void change_font(vesk_font *font);
  // A minimised window is restored before it is shown; a hidden one lets
  // its bitmaps go.
  bool Show(bool show = true) override;
  // The display's and the text's bitmaps go (the next paint makes them at
  // the window's size); whether either is held.
  void release_bitmaps();
  bool holds_bitmaps() const;

  // The window is to be at `target` once shown: a window manager's own
  // placement is corrected (three times at most).
  void expect_place(const wxPoint &target);
  void OnMove(wxMoveEvent &event);
  void OnResize(wxSizeEvent &event);
  void OnClose(wxCloseEvent &event);
  void OnIconize(wxIconizeEvent &event);
  void repaint_handler(wxPaintEvent &event);
  void discard_erase_event_handler(wxEraseEvent &event);
  void context_menu_handler(wxMouseEvent &event);

  vesk_ansi_display *display;
  vesk_popup_button *button;
  std::string refresh_command;
  popup_host *host;
  // The window was opened in this run, or the character remembers where
  // the player had it: it opens where it is rather than beside the main
  // window.
  bool placed = false;
  bool place_pending = false;
  bool correcting_place = false;
  int place_corrections = 0;
  wxPoint place_target;
  // Until when (wxGetLocalTimeMillis) a place other than the target is
  // taken for the window manager's and corrected.
  wxLongLong place_deadline;

protected:
  void DoSetSize(int x, int y, int width, int height, int flags) override;

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_popup_button : public vesk_button {
public:
  // A toggle button captioned with the popup's name; it owns `window`.
  vesk_popup_button(wxWindow *parent, vesk_popup_manager *manager, const char *name, vesk_popup_window *window);
  ~vesk_popup_button() override;

  // A click opens or closes the popup.
  void clicked_handler() override;
  void toggle_state();
  void close_window();
  // Moves the window to where it opens (see place_popup); that place.
  wxPoint place_window();
  void change_theme();
  void change_window_font(vesk_font *font);
  void unlink_window(vesk_popup_window *w);
  bool is_open() const;

  vesk_popup_manager *manager;
  vesk_popup_window *window;
};

class vesk_popup_manager : public vesk_transparent_window {
public:
  // `parent` (the main window) is the parent of the buttons and windows.
  explicit vesk_popup_manager(wxWindow *parent, popup_host *host = nullptr);
  ~vesk_popup_manager() override;

  // A "window_create" record.
  void create_window(const char *data, int length);
  vesk_popup_window *find_window(const char *name) const;
  vesk_ansi_display *find_display(const char *name) const;
  vesk_popup_button *find_button(const char *name) const;
  // Popup n in the order (1 = the row's newest); nothing outside 1 .. count.
  void toggle_window(int n);
  // The popup of that name (the "&Popups" menu's items).
  void toggle_window(const char *name);

  void show_handler(int shown) override;
  void resize() override;
  void change_theme() override;
  void change_button_font();
  void change_font(vesk_font *font);
  void start_newbie_demo_mode_flashing();
  // Remembers every window's place and size in the configuration.
  void save_positions();
  // Every window back to (48, 48) at its text size; the remembered places
  // are forgotten.
  void reset_positions();
  // Saves the positions, then every popup goes; the menu says "Not Connected".
  void clear();
  int count() const { return lists.count(); }
  // The row by a page of buttons: towards the older ones (1) or back (-1).
  void scroll_row(int pages);

  popup_lists<vesk_popup_button> lists;
  popup_host *host;
  // The row's arrows, shown while its buttons do not all fit, and the
  // first button shown.
  vesk_button *back_arrow = nullptr;
  vesk_button *forward_arrow = nullptr;
  int row_first = 0;
  int row_per_page = 0;

private:
  // Buttons of cleared popups, deleted once the events under way are handled.
  void delete_retired();
  std::vector<vesk_popup_button *> retired;
  refusal_log refused_names;
};

#endif
