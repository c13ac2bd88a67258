// The members of the player's group as the group record lists them, kept
// apart from the group display's window: the line parser, the member list,
// the display's wanted height and the member under the pointer.
#ifndef OMBRITH_PANELS_GROUP_MODEL_H
#define OMBRITH_PANELS_GROUP_MODEL_H

#include "util/buffer.h"

struct hpbar_display_data {
  enum { KIND_FULL = 0, KIND_DOT = 1, KIND_DASH = 2 };
  int hp = 0, maxhp = 0, mana = 0, maxmana = 0, move = 0, maxmove = 0;
  int kind = KIND_FULL;
  Buffer name;
  hpbar_display_data *next = nullptr;
};

// Parses the first line of `text` into a new member (owned by the caller),
// or returns null: silently for a missing or empty text, with the
// bad-value message logged for a number that does not parse.
hpbar_display_data *parse_group_line(const char *text);

class vesk_group_state {
public:
  // The tallest the display may become. A record can list over a thousand
  // members; a window and bitmap that tall would be refused by the display
  // server, so the rows past this height are simply not shown.
  enum { MAX_HEIGHT = 16384 };

  vesk_group_state() = default;
  ~vesk_group_state();
  vesk_group_state(const vesk_group_state &) = delete;
  vesk_group_state &operator=(const vesk_group_state &) = delete;

  // Rebuilds the list from a group record: the lines up to the first that
  // does not parse. Returns the number of members (0 hides the display).
  int update(const char *payload);
  void clear();

  // Row heights from the height of the panels' font's text "Abcdefg".
  void set_text_height(int th);

  int count() const;
  // F + S + F x full + S x short + (7 with short members, else 1), at most
  // MAX_HEIGHT.
  int get_ysize() const;
  // The member under the pointer's row py, or null.
  const hpbar_display_data *member_at(int py) const;

  hpbar_display_data *members = nullptr;
  int full_row_height = 24;
  int short_row_height = 13;
};

#endif
