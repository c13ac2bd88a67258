// What the find bar decides, without a window: the search of one text
// store as the player types, stepping to older and newer matches, the count
// the bar shows, which stretches of the lines in view are matches (and
// which one is the current match), and where the view must go so that the
// current match shows. The text view draws the stretches it is given; the
// bar only carries keys and text here and shows the count.
#ifndef OMBRITH_TEXT_FIND_BAR_MODEL_H
#define OMBRITH_TEXT_FIND_BAR_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/color.h"
#include "text/text_search.h"

class vesk_textctrl_store;

// Characters [from, to) of display line `line` are part of a match.
struct text_highlight {
  int line;
  int from, to;
  bool current;  // the current match (drawn so that it stands out)

  bool operator==(const text_highlight &o) const
  {
    return line == o.line && from == o.from && to == o.to && current == o.current;
  }
};

// Backgrounds of a match and of the current match.
extern const vesk_color find_match_background;
extern const vesk_color find_current_background;

// What a text view asks before drawing: the highlighted stretches of its
// lines first..last (in line order).
class text_highlight_source {
public:
  virtual ~text_highlight_source() = default;
  virtual void highlights_in(const vesk_textctrl_store &store, int first, int last,
                             std::vector<text_highlight> &out) const = 0;
};

// How one character of a line is drawn.
enum line_paint { PAINT_PLAIN, PAINT_MATCH, PAINT_CURRENT, PAINT_SELECTED };

struct line_paint_stretch {
  int from, to;  // characters [from, to)
  line_paint paint;

  bool operator==(const line_paint_stretch &o) const { return from == o.from && to == o.to && paint == o.paint; }
};

// Cuts a line of `length` characters into stretches of one paint each, in
// order and covering the line: the selected characters [sel_from, sel_to]
// (inclusive; sel_to may be INT_MAX, none when sel_from > sel_to) over the
// current match over the other matches. `highlights` are this line's.
std::vector<line_paint_stretch> line_paint_stretches(int length, int sel_from, int sel_to,
                                                     const std::vector<text_highlight> &highlights);

// The lines a view of the store shows at least partly (first..last; last <
// first when the store shows none), as its drawing places them; with
// `whole`, only those shown whole.
void visible_lines(const vesk_textctrl_store &store, bool whole, int *first, int *last);

// The stretches of a match of `length` characters that starts at (line,
// column), going on over the lines it wraps onto.
void match_stretches(const vesk_textctrl_store &store, int line, int column, int length, bool current,
                     std::vector<text_highlight> &out);

class find_bar_model : public text_highlight_source {
public:
  // The store searched (null: none); the search starts again empty.
  void set_store(const vesk_textctrl_store *store);
  const vesk_textctrl_store *store() const { return store_; }
  // The text in the bar changed: searches anew, and the current match is
  // the newest one.
  void set_text(const std::string &text);
  const std::string &text() const { return search_.needle(); }
  // Typing: the search waits until the text has stayed the same for
  // settle_ms (a first letter alone may match millions of times in a full
  // scrollback), so that a word typed quickly is searched once. Emptying
  // the field clears the search at once.
  enum { settle_ms = 150 };
  void typed(const std::string &text, long long now_ms);
  // Searches for the typed text once it has settled, or at once with
  // `now`; true when it searched.
  bool settle(long long now_ms, bool now);
  bool typing_pending() const { return pending_; }
  // Enter and F3 (older = +1), with Shift (-1, newer): searches again first
  // (text arrived, old lines were dropped), then moves, wrapping around.
  // False when there is no match.
  bool step(int older);
  // Searches again, keeping the current match where it still exists.
  void refresh();
  // Text arrived or old lines were dropped while the bar is open: searches
  // again, keeping the current match, at most once a second (a search of a
  // full scrollback takes tens of milliseconds); true when it searched.
  enum { follow_ms = 1000 };
  bool follow_new_text(long long now_ms);
  // What the bar shows: "" before any text, "No matches", or "k of n" with
  // k counted from the newest match.
  std::string count_text() const;
  // The display line and column of the current match; -1 without one.
  int current_line(int *column) const;
  // The top line (as the view's scroll position counts it) that puts `line`
  // in the middle of a view of `visible` lines; -1 when the line is within
  // first..last already (no scrolling needed).
  static int scroll_top_for(int line, int first, int last, int visible);

  void highlights_in(const vesk_textctrl_store &store, int first, int last,
                     std::vector<text_highlight> &out) const override;

  const text_search_state &state() const { return search_; }

private:
  const vesk_textctrl_store *store_ = nullptr;
  text_search_state search_;
  // What the store held at the last search: its end, its text and the
  // lines it dropped (text appended in the colour before goes on the last
  // chunk, so the end alone does not show it).
  struct store_mark {
    uint64_t end = 0;
    long long bytes = 0, dropped = 0;
    bool operator==(const store_mark &o) const { return end == o.end && bytes == o.bytes && dropped == o.dropped; }
  };
  store_mark mark_of_store() const;
  store_mark searched_;
  long long followed_ms_ = 0;
  bool followed_ = false;
  bool pending_ = false;
  std::string typed_;
  long long typed_ms_ = 0;
};

#endif
