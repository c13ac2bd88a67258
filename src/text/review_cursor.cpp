#include "text/review_cursor.h"

#include <algorithm>

#include "text/text_store.h"

namespace {

// The display line where the line holding display line `index` starts:
// back over the lines that were cut by the wrap, not by a newline. The
// oldest kept line counts as a start even when its beginning was dropped.
int line_begin(const vesk_textctrl_store &store, int index)
{
  while (index > 0 && !store.line_ends_with_newline(index - 1))
    --index;
  return index;
}

// The last display line of the line starting at `index`.
int line_finish(const vesk_textctrl_store &store, int index)
{
  while (index < store.last_line && !store.line_ends_with_newline(index))
    ++index;
  return index;
}

bool store_empty(const vesk_textctrl_store &store)
{
  return store.last_line < 0 || (store.last_line == 0 && store.line_length(0) == 0);
}

} // namespace

int review_newest_line(const vesk_textctrl_store &store)
{
  if (store_empty(store))
    return -1;
  int last = store.last_line;
  int begin = line_begin(store, last);
  // An empty line still open (after the last newline) holds nothing yet.
  if (begin == last && last > 0 && store.line_length(last) == 0 && !store.line_ends_with_newline(last))
    begin = line_begin(store, last - 1);
  return begin;
}

std::string review_line_text(const vesk_textctrl_store &store, int index)
{
  std::string text;
  if (index < 0 || index > store.last_line)
    return text;
  int finish = line_finish(store, index);
  for (int i = index; i <= finish; ++i)
    store.for_each_line_piece(i, [&](const char *piece, int length, const vesk_textctrl_chunk &) {
      text.append(piece, (size_t)length);
    });
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  return text;
}

int review_cursor::line(const vesk_textctrl_store &store) const
{
  int newest = review_newest_line(store);
  if (newest < 0)
    return -1;
  if (!reviewing_)
    return newest;
  int at = store.line_of_position(chunk_, offset_, nullptr);
  if (at < 0)
    return 0;  // dropped (or cleared): the oldest line kept
  return std::min(line_begin(store, at), newest);
}

std::string review_cursor::move(const vesk_textctrl_store &store, move_kind how, int page_lines)
{
  int at = line(store);
  if (at < 0) {
    reviewing_ = false;
    return "nothing to review";
  }
  int newest = review_newest_line(store);
  int steps = (how == PAGE_UP || how == PAGE_DOWN) ? std::max(1, page_lines) : 1;
  switch (how) {
  case LINE_UP:
  case PAGE_UP:
    for (int i = 0; i < steps && at > 0; ++i)
      at = line_begin(store, at - 1);
    break;
  case LINE_DOWN:
  case PAGE_DOWN:
    for (int i = 0; i < steps && at < newest; ++i)
      at = std::min(line_finish(store, at) + 1, newest);
    break;
  case TOP:
    at = 0;
    break;
  case BOTTOM:
    at = newest;
    break;
  }
  reviewing_ = at != newest;
  if (!store.line_start(at, &chunk_, &offset_))
    reviewing_ = false;

  std::string text = review_line_text(store, at);
  if (text.find_first_not_of(" \t") == std::string::npos)
    text = "blank";
  if (at == newest)
    return "bottom: " + text;
  if (at == 0)
    return "top: " + text;
  return text;
}

std::string review_next_in_turn(const std::vector<std::string> &names, const std::string &last)
{
  if (names.empty())
    return "";
  auto found = std::find(names.begin(), names.end(), last);
  if (found == names.end() || found + 1 == names.end())
    return names.front();
  return *(found + 1);
}
