/*
 * click_counter counts releases that come close in time and place, cycling from 1 to 3.
 * word_bounds widens an offset to its word or its run of spaces. text_line_bounds widens a store
 * line to all the lines that run on into it without a newline.
 */
#include "text/click_selection.h"

#include <cstdlib>

#include "text/text_store.h"

int click_counter::release(long long time_ms, int x, int y, int interval_ms, int slop)
{
  // A release timed before the previous one starts a new count.
  const bool same = count_ > 0 && time_ms >= time_ && time_ms - time_ <= interval_ms && std::abs(x - x_) <= slop &&
                    std::abs(y - y_) <= slop;
  // A fourth quick click wraps round to 1, so counts run 1, 2, 3, 1.
  count_ = same && count_ < 3 ? count_ + 1 : 1;
  time_ = time_ms;
  x_ = x;
  y_ = y;
  return count_;
}

namespace {

bool is_word(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_joiner(char c) { return c == '\'' || c == '-'; }

// Whether text[i] belongs to the word: a word character, or a joiner with
// word characters on both sides.
bool in_word(const char *text, int length, int i)
{
  if (i < 0 || i >= length)
    return false;
  if (is_word(text[i]))
    return true;
  // In "don't" the apostrophe counts as part of the word; a leading "-" in "-x" does not.
  return is_joiner(text[i]) && i > 0 && i + 1 < length && is_word(text[i - 1]) && is_word(text[i + 1]);
}

} // namespace

bool word_bounds(const char *text, int length, int offset, int *from, int *to)
{
  if (!text || offset < 0 || offset >= length)
    return false;
  int a = offset, b = offset;
  // On punctuation, from and to both stay at offset.
  if (in_word(text, length, offset)) {
    while (in_word(text, length, a - 1))
      --a;
    while (in_word(text, length, b + 1))
      ++b;
  } else if (text[offset] == ' ') {
    while (a > 0 && text[a - 1] == ' ')
      --a;
    while (b + 1 < length && text[b + 1] == ' ')
      ++b;
  }
  *from = a;
  *to = b;
  return true;
}

bool text_line_bounds(const vesk_textctrl_store &store, int line, int *first, int *last)
{
  if (line < 0 || line > store.last_line)
    return false;
  int a = line, b = line;
  // Steps back while the earlier line ends without a newline, as a wrapped line does.
  while (a > 0 && !store.line_ends_with_newline(a - 1))
    --a;
  while (b < store.last_line && !store.line_ends_with_newline(b))
    ++b;
  *first = a;
  *last = b;
  return true;
}
