// Finding text in a text store: every place a piece of text occurs in the
// kept text, oldest first, found in the stored chunks (not on the screen), so
// that a word split by a colour change or by word wrap is still found. A
// match is named by its chunk number and offset, which stay the same through
// relayouts and while older lines are dropped; line_of_position turns it
// into a display line and column for showing.
#ifndef OMBRITH_TEXT_TEXT_SEARCH_H
#define OMBRITH_TEXT_TEXT_SEARCH_H

#include <cstdint>
#include <string>
#include <vector>

class vesk_textctrl_store;

struct text_match {
  uint64_t chunk;  // number of the chunk holding the first character
  int offset;      // of that character in the chunk
  int length;      // characters matched

  bool operator<(const text_match &o) const { return chunk < o.chunk || (chunk == o.chunk && offset < o.offset); }
  bool operator==(const text_match &o) const { return chunk == o.chunk && offset == o.offset; }
};

// Case-insensitive unless `needle` has a capital letter (ASCII letters; the
// store holds ASCII only). A needle with a newline, or an empty one, finds
// nothing. Matches do not overlap.
std::vector<text_match> find_in_store(const vesk_textctrl_store &store, const std::string &needle);
// The same for one piece of text (the whole text as chunk 0).
std::vector<text_match> find_in_text(const std::string &text, const std::string &needle);

// Where a search stands: the text looked for, the matches, and the current
// one. Stepping "older" goes towards the start of the scrollback.
class text_search_state {
public:
  // Searches anew; the current match becomes the newest one (none: -1).
  // With a limit (a chunk number), text from that chunk on is left out, so
  // that what was added after the search began (such as the client's own
  // report of it) is not found.
  void search(const vesk_textctrl_store &store, const std::string &needle, uint64_t limit = UINT64_MAX);
  // Searches again for the same text (new text arrived, old lines were
  // dropped) and keeps the current match where it still exists; otherwise
  // the nearest older one.
  void refresh(const vesk_textctrl_store &store);
  // Moves to the next older (+1 older, -1 newer) match, wrapping around;
  // false when there is none.
  bool step(int older);
  const std::string &needle() const { return needle_; }
  const std::vector<text_match> &matches() const { return matches_; }
  // Index into matches() of the current match, -1 when none.
  int current() const { return current_; }
  // 1 for the newest match, matches().size() for the oldest; 0 without one.
  int current_from_newest() const { return current_ < 0 ? 0 : (int)matches_.size() - current_; }
  void clear();

private:
  void find(const vesk_textctrl_store &store);

  std::string needle_;
  uint64_t limit_ = UINT64_MAX;
  std::vector<text_match> matches_;
  int current_ = -1;
};

#endif
