// Reviewing a scrollback by ear: a cursor that moves through the lines of a
// text store line by line and page by page and gives the text to speak,
// without moving the view or the command line's focus. Lines are the
// lines of the text as received (a line wrapped on the display is one
// line here). Free of any window: it reads the store only.
//
// While the player is not reviewing, the cursor stands on the newest line,
// so new text takes it along; once the player moves it away from the newest
// line it stays on its line while text arrives, until the player moves it
// back to the newest line or `follow` is called (a command was sent). The
// position is kept as a place in the store's text, so it survives new text,
// a new layout (font or width) and the dropping of old lines: a line
// dropped under the cursor leaves it on the oldest line kept.
#ifndef OMBRITH_TEXT_REVIEW_CURSOR_H
#define OMBRITH_TEXT_REVIEW_CURSOR_H

#include <cstdint>
#include <string>
#include <vector>

class vesk_textctrl_store;

class review_cursor {
public:
  enum move_kind { LINE_UP, LINE_DOWN, PAGE_UP, PAGE_DOWN, TOP, BOTTOM };

  // Moves the cursor (`page_lines` lines for a page, at least 1) and gives
  // what to say: the line, "top: " before it on the oldest line kept and
  // "bottom: " on the newest, "blank" for an empty line, "nothing to
  // review" when the store holds no text.
  std::string move(const vesk_textctrl_store &store, move_kind how, int page_lines);

  bool reviewing() const { return reviewing_; }
  // Back to the newest line, following new text again.
  void follow() { reviewing_ = false; }

  // The display line where the cursor's line starts; -1 when the store is empty.
  int line(const vesk_textctrl_store &store) const;

private:
  bool reviewing_ = false;
  uint64_t chunk_ = 0;
  int offset_ = 0;
};

// The first display line of the newest line with text (an empty line still
// open at the end is not one); -1 when there is none.
int review_newest_line(const vesk_textctrl_store &store);

// The text of the line starting at display line `index`, wrapped parts
// joined, trailing blanks removed.
std::string review_line_text(const vesk_textctrl_store &store, int index);

// The name that comes after `last` in `names`, from the start again after
// the end (the first when `last` is not among them); "" for no names.
std::string review_next_in_turn(const std::vector<std::string> &names, const std::string &last);

#endif
