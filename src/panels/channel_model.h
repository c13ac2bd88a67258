// What the channel window decides without a window: its channels in name
// order with their pages and unread marks, which channel is current and
// which receives diverted text, the page flip and the moving of a tab to
// the other page, which tabs and displays a page shows, and the
// arithmetic of the tab row. vesk_channel_window (panels/channel_window.h)
// owns one and gives each channel its tab and display.
#ifndef OMBRITH_PANELS_CHANNEL_MODEL_H
#define OMBRITH_PANELS_CHANNEL_MODEL_H

#include <memory>
#include <string>
#include <vector>

#include "panels/button_logic.h"

class vesk_channel_button;
class vesk_channel_display;

// Longest channel name kept; longer names are cut, so names that differ
// only after it share a channel.
enum { CHANNEL_NAME_MAX = 39 };
// How many channels a server may open besides "(all)": far above what a
// game uses, so that a runaway server cannot fill the window with tabs.
enum { CHANNEL_LIMIT = 64 };

extern const char CHANNEL_ALL_NAME[];  // "(all)"

struct channel {
  std::string name;  // at most 39 characters
  vesk_channel_button *tab = nullptr;       // owned by the channel window
  vesk_channel_display *display = nullptr;  // owned by the channel window
  int page = 0;
  int notify = 0;  // text arrived while another tab was selected
  int active = 0;  // the selected tab
};

// The look of a tab (and of its page button): 0 selected, 1 unread, 2 plain.
int channel_tab_state(int active, int notify);

class channel_window_state {
public:
  // A name as the window keeps it: cut to 39 characters.
  static std::string channel_name(const char *name);

  // The channel with that name (compared as kept), or null.
  channel *find_channel(const char *name) const;
  // The channel with that name; a new one when there is none: it sits on
  // the current page, in name order, and becomes current if nothing is.
  // Null for a null name, and for a new channel past the limit (refused
  // is then set).
  channel *find_or_create_channel(const char *name, bool *created, bool *refused = nullptr);
  // "(all)" first if it is missing, then the divert channel. A refused
  // channel leaves no divert channel and sets divert_refused.
  // `created` receives the channels made, in the order they were made.
  void set_divert_channel(const char *name, std::vector<channel *> *created = nullptr);
  // 0 when there was no divert channel.
  int clear_divert_channel();

  // The channels that received a text run and whose tabs become unread:
  // the divert channel, then "(all)" (each only when not current and not
  // already marked). Empty when there is nowhere for the text to go.
  std::vector<channel *> receive_text();

  // A click on a tab: its channel becomes current and loses its mark.
  void select(channel *c);
  // The tab moves to the other page.
  void move_to_other_page(channel *c);
  // The page button: the other page is shown, with the channel current
  // that was current there.
  void flip_page();
  // Before showing: a current channel on the page shown (the first there
  // if the current one is not), and the tabs' active flags to match.
  void choose_current();

  // Every channel gone; nothing current, diverted or remembered.
  void clear();

  // The channels on the page, in name order.
  std::vector<channel *> on_page(int page) const;
  int count() const { return (int)channels.size(); }

  std::vector<std::unique_ptr<channel>> channels;  // ascending by strcmp
  channel *current_channel = nullptr;
  channel *divert_channel = nullptr;
  channel *all_channel = nullptr;
  channel *other_page_channel = nullptr;
  int current_page = 0;
  bool divert_refused = false;
};

// The tab row and the displays of a channel window at (x, y), width x
// height, with tw x th the size of "123456789012345678" in the large
// button font and n tabs on the current page.
struct channel_window_layout {
  int tab_width = 1, tab_height = 1;
  button_place paging_button;
  button_place placeholder;
  button_place display;
  std::vector<button_place> tabs;  // the current page's, in name order
};
channel_window_layout compute_channel_window_layout(int x, int y, int width, int height, int tw, int th, int n);

#endif
