#include "text/text_search.h"

#include <algorithm>
#include <cstring>

#include "text/text_store.h"

namespace {

// Text is searched in windows of about this many bytes; the last bytes of
// a window (too few for a match) start the next one.
const size_t WINDOW_BYTES = 1 << 18;

bool has_capital(const std::string &s)
{
  for (unsigned char c : s)
    if (c >= 'A' && c <= 'Z')
      return true;
  return false;
}

// Copies with ASCII capitals made small; written without branches so that
// the compiler can do many bytes at once.
void copy_folded(char *to, const char *from, size_t n)
{
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)from[i];
    to[i] = (char)(c + ((unsigned char)(c - 'A') < 26u ? 32 : 0));
  }
}

// The index of the needle character least likely in game text (letters by
// their frequency in English, a space as the most common), so that few
// candidates need comparing.
size_t rarest_character(const std::string &needle)
{
  static const char by_frequency[] = " etaoinshrdlcumwfgypbvkjxqz";
  size_t best = 0;
  int best_rank = -1;
  for (size_t i = 0; i < needle.size(); ++i) {
    char c = needle[i];
    if (c >= 'A' && c <= 'Z')
      c = (char)(c + 32);
    const char *p = std::strchr(by_frequency, c);
    int rank = (p && c) ? (int)(p - by_frequency) : 40;  // anything else: rare
    if (rank > best_rank) {
      best_rank = rank;
      best = i;
    }
  }
  return best;
}

// Where a stretch of the searched stream came from.
struct segment {
  uint64_t start;  // offset in the stream
  uint64_t chunk;
  int offset;      // in the chunk, at `start`
};

class stream_searcher {
public:
  stream_searcher(const std::string &needle, std::vector<text_match> &out) : out_(out)
  {
    fold_ = !has_capital(needle);
    needle_ = needle;
    if (fold_)
      copy_folded(&needle_[0], needle.data(), needle.size());
    anchor_ = rarest_character(needle_);
    window_.reserve(WINDOW_BYTES + 4096);
  }

  void add(uint64_t chunk, int offset, const char *text, int length)
  {
    segments_.push_back(segment{base_ + window_.size(), chunk, offset});
    size_t at = window_.size();
    window_.resize(at + (size_t)length);
    std::memcpy(&window_[at], text, (size_t)length);
    if (window_.size() >= WINDOW_BYTES)
      search_window(false);
  }

  void finish() { search_window(true); }

private:
  // The next match at or after `from` in the window; npos when none.
  size_t find_next(size_t from)
  {
    const size_t n = needle_.size(), size = window_.size();
    const char *data = window_.data();
    if (from + n > size)
      return std::string::npos;
    if (!fold_) {
      const void *hit = memmem(data + from, size - from, needle_.data(), n);
      return hit ? (size_t)((const char *)hit - data) : std::string::npos;
    }
    // Without a capital: look for the needle's rarest character in both
    // cases with memchr (fast), then compare the rest ignoring case.
    const char small = needle_[anchor_];
    const char capital = (small >= 'a' && small <= 'z') ? (char)(small - 32) : small;
    size_t at = from + anchor_;
    const size_t last_start = size - n;
    // The next place of each case, each looked up again only once passed
    // (kept from one call to the next within a window).
    const char *&next_small = next_small_, *&next_capital = next_capital_;
    bool &small_done = small_done_, &capital_done = capital_done_;
    if (capital == small)
      capital_done = true;
    while (at < size) {
      if (!small_done && (!next_small || next_small < data + at)) {
        next_small = (const char *)std::memchr(data + at, small, size - at);
        small_done = !next_small;
      }
      if (!capital_done && (!next_capital || next_capital < data + at)) {
        next_capital = (const char *)std::memchr(data + at, capital, size - at);
        capital_done = !next_capital;
      }
      const char *a = small_done ? nullptr : next_small;
      const char *b = capital_done ? nullptr : next_capital;
      const char *hit = !a ? b : !b ? a : (a < b ? a : b);
      if (!hit)
        return std::string::npos;
      size_t start = (size_t)(hit - data) - anchor_;
      if (start > last_start)
        return std::string::npos;
      if (equal_folded(data + start))
        return start;
      at = (size_t)(hit - data) + 1;
    }
    return std::string::npos;
  }

  bool equal_folded(const char *text) const
  {
    for (size_t i = 0; i < needle_.size(); ++i) {
      unsigned char c = (unsigned char)text[i];
      if ((char)(c + ((unsigned char)(c - 'A') < 26u ? 32 : 0)) != needle_[i])
        return false;
    }
    return true;
  }

  void search_window(bool last)
  {
    const size_t n = needle_.size();
    const char *data = window_.data();
    const size_t size = window_.size();
    size_t from = next_free_ > base_ ? (size_t)(next_free_ - base_) : 0;
    next_small_ = next_capital_ = nullptr;
    small_done_ = capital_done_ = false;
    for (size_t at; (at = find_next(from)) != std::string::npos;) {
      record(base_ + at);
      next_free_ = base_ + at + n;
      from = at + n;
    }
    if (last)
      return;
    // Keep the bytes that could still begin a match.
    size_t keep = std::min(size, n - 1);
    uint64_t new_base = base_ + (size - keep);
    std::memmove(&window_[0], data + size - keep, keep);
    window_.resize(keep);
    base_ = new_base;
    // Segments wholly before the new base are no longer needed, except the
    // one it falls in.
    size_t first = 0;
    while (first + 1 < segments_.size() && segments_[first + 1].start <= base_)
      ++first;
    segments_.erase(segments_.begin(), segments_.begin() + (long)first);
  }

  void record(uint64_t at)
  {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), at,
                               [](uint64_t v, const segment &s) { return v < s.start; });
    const segment &s = *(it - 1);
    out_.push_back(text_match{s.chunk, s.offset + (int)(at - s.start), (int)needle_.size()});
  }

  std::vector<text_match> &out_;
  std::string needle_;
  size_t anchor_ = 0;
  const char *next_small_ = nullptr, *next_capital_ = nullptr;
  bool small_done_ = false, capital_done_ = false;
  bool fold_;
  std::string window_;
  uint64_t base_ = 0;       // stream offset of window_[0]
  uint64_t next_free_ = 0;  // matches may not start before this (no overlaps)
  std::vector<segment> segments_;
};

bool searchable(const std::string &needle) { return !needle.empty() && needle.find('\n') == std::string::npos; }

} // namespace

std::vector<text_match> find_in_store(const vesk_textctrl_store &store, const std::string &needle)
{
  std::vector<text_match> out;
  if (!searchable(needle))
    return out;
  stream_searcher s(needle, out);
  store.for_each_numbered_chunk(
      [&](uint64_t number, int offset, const char *text, int length) { s.add(number, offset, text, length); });
  s.finish();
  return out;
}

std::vector<text_match> find_in_text(const std::string &text, const std::string &needle)
{
  std::vector<text_match> out;
  if (!searchable(needle))
    return out;
  stream_searcher s(needle, out);
  s.add(0, 0, text.data(), (int)text.size());
  s.finish();
  return out;
}

void text_search_state::find(const vesk_textctrl_store &store)
{
  matches_ = find_in_store(store, needle_);
  while (!matches_.empty() && matches_.back().chunk >= limit_)
    matches_.pop_back();
}

void text_search_state::search(const vesk_textctrl_store &store, const std::string &needle, uint64_t limit)
{
  needle_ = needle;
  limit_ = limit;
  find(store);
  current_ = matches_.empty() ? -1 : (int)matches_.size() - 1;
}

void text_search_state::refresh(const vesk_textctrl_store &store)
{
  if (current_ < 0) {
    search(store, needle_, limit_);
    return;
  }
  const text_match was = matches_[(size_t)current_];
  find(store);
  // The current match, or the nearest older one still kept; when all older
  // ones are gone, the oldest left.
  auto it = std::upper_bound(matches_.begin(), matches_.end(), was);
  if (matches_.empty())
    current_ = -1;
  else if (it == matches_.begin())
    current_ = 0;
  else
    current_ = (int)(it - matches_.begin()) - 1;
}

bool text_search_state::step(int older)
{
  if (matches_.empty())
    return false;
  const int n = (int)matches_.size();
  if (current_ < 0)
    current_ = n - 1;
  else
    current_ = ((current_ - (older > 0 ? 1 : -1)) % n + n) % n;
  return true;
}

void text_search_state::clear()
{
  needle_.clear();
  matches_.clear();
  current_ = -1;
}
