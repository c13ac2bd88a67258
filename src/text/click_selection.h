// Selecting by clicks, without a window: counting the clicks of a double
// and a triple click, the word around a character, and the whole line
// (across word wrap) around a display line.
#ifndef OMBRITH_TEXT_CLICK_SELECTION_H
#define OMBRITH_TEXT_CLICK_SELECTION_H

class vesk_textctrl_store;

// Counts the clicks of one spot: a release within `interval_ms` of the
// previous one and within `slop` pixels of it is the next click of the
// same series (2 for a double click, 3 for a triple one; a fourth starts
// over at 1).
class click_counter {
public:
  int release(long long time_ms, int x, int y, int interval_ms, int slop);
  void reset() { count_ = 0; }

private:
  int count_ = 0;
  long long time_ = 0;
  int x_ = 0, y_ = 0;
};

// The characters [*from, *to] (inclusive) a double click at `offset` of the
// text selects: a word (letters, digits and '_', with an apostrophe or a
// hyphen between two of them, as in "goblin's" or "half-elf"), a run of
// spaces, or a single other character. False when offset is outside the text.
bool word_bounds(const char *text, int length, int offset, int *from, int *to);

// The display lines first..last holding the text line (up to its newline,
// through word wrap) that display line `line` belongs to; false when the
// line does not exist.
bool text_line_bounds(const vesk_textctrl_store &store, int line, int *first, int *last);

#endif
