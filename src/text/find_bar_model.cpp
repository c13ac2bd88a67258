/*
 * Runs the find bar over one text store. Typed text waits in typed_ until settle searches it. Each
 * search records a store_mark, so follow_new_text can tell whether text arrived or was dropped
 * since. Matches live in search_ as chunk and offset positions, which current_line and
 * highlights_in turn into display lines through the store. match_stretches splits a match over
 * wrapped lines, and line_paint_stretches layers those stretches and the selection over one line
 * for drawing.
 */
#include "text/find_bar_model.h"

#include <algorithm>
#include <climits>

#include "text/text_store.h"

// A dark amber behind every match, a bright orange behind the current one:
// both keep light text readable and differ from the selection's grey.
const vesk_color find_match_background(110, 80, 0);
const vesk_color find_current_background(230, 110, 0);

std::vector<line_paint_stretch> line_paint_stretches(int length, int sel_from, int sel_to,
                                                     const std::vector<text_highlight> &highlights)
{
  std::vector<line_paint_stretch> out;
  if (length <= 0)
    return out;
  // The paint of each character, from the weakest to the strongest.
  std::vector<line_paint> paint((size_t)length, PAINT_PLAIN);
  // The enum order PLAIN < MATCH < CURRENT < SELECTED is the strength, and cover only raises a
  // character's paint, clamped to [0, length). So the selection wins over the current match, which
  // wins over other matches, whatever order they come in.
  auto cover = [&](int from, int to, line_paint p) {
    from = std::max(from, 0);
    to = std::min(to, length);
    for (int i = from; i < to; ++i)
      if (paint[(size_t)i] < p)
        paint[(size_t)i] = p;
  };
  for (const text_highlight &h : highlights)
    cover(h.from, h.to, h.current ? PAINT_CURRENT : PAINT_MATCH);
  // sel_to is inclusive and becomes an exclusive end by adding 1. INT_MAX is mapped to length
  // instead, since adding 1 would overflow.
  if (sel_from <= sel_to)
    cover(sel_from, sel_to == INT_MAX ? length : sel_to + 1, PAINT_SELECTED);
  int start = 0;
  // A stretch closes at each change of paint and at the line's end. i == length is tested first,
  // so paint[length] is never read. Example: length 5, match [1,4), selection [3,3] gives {0,1
  // plain}, {1,3 match}, {3,4 selected}, {4,5 plain}.
  for (int i = 1; i <= length; ++i) {
    if (i == length || paint[(size_t)i] != paint[(size_t)start]) {
      out.push_back({start, i, paint[(size_t)start]});
      start = i;
    }
  }
  return out;
}

void visible_lines(const vesk_textctrl_store &store, bool whole, int *first, int *last)
{
  const int h = store.line_height, H = store.view_height;
  *first = 0;
  *last = -1;
  if (h <= 0 || H <= 0 || store.last_line < 0)
    return;
  // Bottom-anchored drawing. Example: H = 100 and h = 20 allow (100-20-1)/20 = 3 whole lines above
  // the bottom one, or (100-2)/20 = 4 counting a partly shown one. With bottom_line 50 that gives
  // 47..50 or 46..50.
  if (!store.top_anchored) {
    // The bottom line's top is at H - h - 1, each older one h higher.
    const int bottom = store.bottom_line;
    const int above = whole ? (H - h - 1) / h : (H - 2) / h;
    *last = std::min(bottom, store.last_line);
    *first = std::max(bottom - std::max(above, 0), 0);
  } else {
    // Top-anchored drawing takes bottom_line as the first line shown. The count is floored for
    // whole lines and rounded up for partial ones. Example: H = 100 and h = 30 give 3 or 4.
    const int top = std::max(store.bottom_line, 0);
    const int count = whole ? H / h : (H + h - 1) / h;
    *first = top;
    *last = std::min(top + count - 1, store.last_line);
  }
}

void match_stretches(const vesk_textctrl_store &store, int line, int column, int length, bool current,
                     std::vector<text_highlight> &out)
{
  int left = length;
  while (left > 0 && line <= store.last_line) {
    // A column past the line's end gives negative room. Nothing is pushed and left stays the same.
    // The match goes on at column 0 of the next line and stops at last_line.
    const int room = store.line_length(line) - column;
    const int n = std::min(left, room);
    if (n > 0)
      out.push_back({line, column, column + n, current});
    left -= std::max(n, 0);
    ++line;
    column = 0;
  }
}

void find_bar_model::set_store(const vesk_textctrl_store *store)
{
  store_ = store;
  // Clearing pending_ keeps text typed for the previous store from being searched in the new one.
  search_.clear();
  pending_ = false;
}

void find_bar_model::set_text(const std::string &text)
{
  // searched_ is left as it was. follow_new_text returns early on an empty needle, so that stale
  // mark is never compared.
  if (!store_ || text.empty()) {
    search_.clear();
    return;
  }
  search_.search(*store_, text);
  searched_ = mark_of_store();
}

find_bar_model::store_mark find_bar_model::mark_of_store() const
{
  store_mark m;
  if (store_) {
    m.end = store_->end_chunk_number();
    m.bytes = store_->stored_text_bytes();
    m.dropped = store_->lines_dropped_total();
  }
  return m;
}

void find_bar_model::typed(const std::string &text, long long now_ms)
{
  typed_ = text;
  typed_ms_ = now_ms;
  pending_ = true;
  if (text.empty())
    settle(now_ms, true);
}

bool find_bar_model::settle(long long now_ms, bool now)
{
  // Without `now`, nothing happens until settle_ms has passed since the last keystroke. Example:
  // typed at 1000, settle(1100) returns false and settle(1150) searches. A clock that went
  // backwards (now_ms < typed_ms_) counts as settled.
  if (!pending_ || (!now && now_ms - typed_ms_ < settle_ms && now_ms >= typed_ms_))
    return false;
  pending_ = false;
  set_text(typed_);
  return true;
}

void find_bar_model::refresh()
{
  if (store_ && !search_.needle().empty()) {
    search_.refresh(*store_);
    searched_ = mark_of_store();
  }
}

bool find_bar_model::follow_new_text(long long now_ms)
{
  // There is no need to follow while typing is pending, since settle searches anyway, or while the
  // store's mark is unchanged.
  if (!store_ || search_.needle().empty() || pending_ || mark_of_store() == searched_)
    return false;
  // followed_ lets the first follow through at once. After that, follows are at least follow_ms
  // apart.
  if (followed_ && now_ms - followed_ms_ < follow_ms && now_ms >= followed_ms_)
    return false;
  refresh();
  followed_ = true;
  followed_ms_ = now_ms;
  return true;
}

bool find_bar_model::step(int older)
{
  // Searching again first means the step moves over the matches the store holds now.
  refresh();
  return search_.step(older);
}

std::string find_bar_model::count_text() const
{
  if (search_.needle().empty())
    return std::string();
  if (search_.matches().empty())
    return "No matches";
  return std::to_string(search_.current_from_newest()) + " of " + std::to_string(search_.matches().size());
}

int find_bar_model::current_line(int *column) const
{
  if (column)
    *column = 0;
  if (!store_ || search_.current() < 0)
    return -1;
  const text_match &m = search_.matches()[(size_t)search_.current()];
  return store_->line_of_position(m.chunk, m.offset, column);
}

int find_bar_model::scroll_top_for(int line, int first, int last, int visible)
{
  if (line >= first && line <= last)
    return -1;
  return std::max(line - visible / 2, 0);
}

void find_bar_model::highlights_in(const vesk_textctrl_store &store, int first, int last,
                                   std::vector<text_highlight> &out) const
{
  out.clear();
  // Only the store this model searches gets highlights.
  if (&store != store_ || last < first || search_.matches().empty())
    return;
  // From the start of the line above the first one (a match there may wrap
  // into view) to the start of the line after the last one.
  uint64_t from_chunk = 0, to_chunk = UINT64_MAX;
  int from_offset = 0, to_offset = 0;
  if (!store.line_start(std::max(first - 1, 0), &from_chunk, &from_offset))
    return;
  // When there is no line after `last`, the end is UINT64_MAX, so every match to the end of the
  // text is taken.
  if (!store.line_start(last + 1, &to_chunk, &to_offset)) {
    to_chunk = UINT64_MAX;
    to_offset = 0;
  }
  const std::vector<text_match> &matches = search_.matches();
  const text_match start{from_chunk, from_offset, 0};
  const text_match end{to_chunk, to_offset, 0};
  // lower_bound needs matches to be sorted by text_match's operator<. The probes use length 0.
  auto it = std::lower_bound(matches.begin(), matches.end(), start);
  const int current = search_.current();
  std::vector<text_highlight> pieces;
  for (; it != matches.end() && *it < end; ++it) {
    int column = 0;
    const int line = store.line_of_position(it->chunk, it->offset, &column);
    // A match whose position no longer maps to a display line is skipped.
    if (line < 0)
      continue;
    pieces.clear();
    match_stretches(store, line, column, it->length, (int)(it - matches.begin()) == current, pieces);
    // Parts outside first..last are dropped, such as the head of a match that starts on the line
    // above.
    for (const text_highlight &h : pieces)
      if (h.line >= first && h.line <= last)
        out.push_back(h);
  }
}
