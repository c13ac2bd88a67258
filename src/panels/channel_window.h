// The tabbed channel window above the main text: one tab and one text
// display per channel the server diverts text into, plus "(all)", which
// shows every channel combined. The tabs sit on two pages; the page button
// at the right flips between them and each tab's own small button moves it
// to the other page. A tab that gets text while another is selected shows
// unread. Before the first channel a placeholder tab and a blank display
// say what will appear here.
//
// The window is a rectangle of its parent (the main window); its tabs,
// buttons and displays are children of the parent placed inside it. What
// it decides lives in channel_window_state (panels/channel_model.h).
#ifndef OMBRITH_PANELS_CHANNEL_WINDOW_H
#define OMBRITH_PANELS_CHANNEL_WINDOW_H

#include "gfx/embedded_window.h"
#include "panels/buttons.h"
#include "panels/channel_model.h"
#include "panels/refusal_log.h"
#include "text/ansi_display.h"

class vesk_channel_window;
class vesk_channel_paging_button;

// One tab. Its look: selected (0), unread (1) or plain (2); its page
// button always shows the same look.
class vesk_channel_button : public vesk_button {
public:
  // `owner` is the tab's channel (null for the placeholder).
  vesk_channel_button(wxWindow *parent, vesk_channel_window *window, channel *owner);

  void set_notify(int n);
  void set_active(int a);
  // Places the page button at the right end whenever the size changes.
  void resize(int changed) override;
  void redraw_bitmaps() override;
  // Every mouse event comes here; a left press selects the tab's channel.
  void mouse_handler(wxMouseEvent &event);

  vesk_channel_window *window;
  channel *owner;
  vesk_channel_paging_button *page_button;
  int notify;
  int active;

private:
  void update_look();
  wxDECLARE_EVENT_TABLE();
};

// The page flip button of the window, or (owned by a tab) the button that
// moves that tab to the other page.
class vesk_channel_paging_button : public vesk_button {
public:
  // `owner` is the channel whose tab holds the button, or null.
  vesk_channel_paging_button(wxWindow *parent, vesk_channel_window *window, channel *owner);

  void redraw_bitmaps() override;
  void mouse_handler(wxMouseEvent &event);

  vesk_channel_window *window;
  channel *owner;

private:
  wxDECLARE_EVENT_TABLE();
};

// One channel's text: the main display's frame, open at the top beneath
// its tab.
class vesk_channel_display : public vesk_ansi_display {
public:
  vesk_channel_display(wxWindow *parent, const wxString &name, vesk_channel_button *tab);
  void repaint_dc(vesk_bitmap &bitmap) override;
  void single_line_trigger(Buffer &line) override;

  vesk_channel_button *tab;
};

class vesk_channel_window : public vesk_transparent_window {
public:
  explicit vesk_channel_window(wxWindow *parent);
  ~vesk_channel_window() override;

  // A "chdiv" record: "(all)" exists from the first one on.
  void set_divert_channel(const char *name);
  // A "chudiv" record.
  void clear_divert_channel();
  // A text run while channel text is diverted: into the divert channel and
  // "(all)". 0 when the window did not take it (its channel was refused by
  // the limit, or the channels were cleared during the divert): the caller
  // shows it in the main display instead.
  int display_socket_data(const char *text, int length);

  channel *find_or_create_channel(const char *name, int all);
  channel *find_channel(const char *name) const { return state.find_channel(name); }
  void switch_tab(const char *name);
  // Every channel with its tab and display goes.
  void clear();

  void show_handler(int shown) override;
  void resize() override;
  void change_theme() override;
  void change_font(vesk_font *font);
  void change_button_font();

  // The main window brackets each block of received text with these.
  void clear_all_displays_changed_flag();
  void update_all_displays_changed_flag();

  // Scroll lock and selection of the display shown.
  int current_channel_scrolling_enabled();
  void set_current_channel_scrolling(int enable);
  void clear_mouse_selection();

  // Clicks of the tabs and the page buttons.
  void tab_clicked(vesk_channel_button *tab);
  void paging_clicked(vesk_channel_paging_button *button);

  // The display shown now: the current channel's, else the blank one.
  vesk_ansi_display *shown_display();

  channel_window_state state;
  vesk_channel_button *placeholder_button;
  vesk_ansi_display *blank_display;
  vesk_channel_paging_button *paging_button;

private:
  // The tab and display of a new channel, hidden, with their tooltips and
  // the display's first line.
  void add_channel_windows(channel &c);
  void destroy_channel_windows(channel &c);
  // Logs a channel refused by the limit, once per name.
  void log_refusal(const char *name);
  void mark_unread(channel *c);
  // Typing goes on in the command line after a click.
  void return_focus(wxWindow *clicked);
  refusal_log refused_names;
};

#endif
