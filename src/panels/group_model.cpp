/*
 * Turns a group record into a singly linked list of members and answers questions about it for the
 * display. Each line holds six numbers, then a name that a leading '-' or '.' marks as a short
 * row. The state owns the list, rebuilds it on each record, and works out the display's height and
 * the member under the pointer from the same row heights.
 */
#include "panels/group_model.h"

#include <algorithm>
#include <cstring>

#include "util/debug_log.h"
#include "util/strings.h"

hpbar_display_data *parse_group_line(const char *text)
{
  if (!text || !*text)
    return nullptr;
  int values[6];
  const char *cursor = text;
  // The six numbers fill hp, maxhp, mana, maxmana, move and maxmove in order, and any one that
  // fails rejects the whole line.
  for (int offset = 0; offset < 6; ++offset) {
    if (!is_int(cursor, &values[offset])) {
      VESK_LOG(2, "vesk_group_display::parse_update_line() - bad value at offset %d.\n", offset);
      return nullptr;
    }
    cursor = next_arg(cursor);
  }
  hpbar_display_data *m = new hpbar_display_data;
  m->hp = values[0];
  m->maxhp = values[1];
  m->mana = values[2];
  m->maxmana = values[3];
  m->move = values[4];
  m->maxmove = values[5];
  // A line with no words after the numbers gives a full row with an empty name.
  if (!cursor)
    return m;
  // A marked name runs to the line's end, with one trailing marker dropped, so "-Bob-" gives the
  // dash member "Bob".
  if (*cursor == '-' || *cursor == '.') {
    m->kind = *cursor == '-' ? hpbar_display_data::KIND_DASH : hpbar_display_data::KIND_DOT;
    const char *start = cursor + 1;
    const char *end = start;
    while (*end && *end != '\n' && *end != '\r')
      ++end;
    if (end > start && (end[-1] == '-' || end[-1] == '.'))
      --end;
    for (const char *p = start; p < end; ++p)
      m->name.append_char(*p);
  } else {
    for (const char *p = cursor; *p && *p != '\n'; ++p)
      m->name.append_char(*p);
  }
  return m;
}

vesk_group_state::~vesk_group_state() { clear(); }

void vesk_group_state::clear()
{
  while (members) {
    hpbar_display_data *next = members->next;
    delete members;
    members = next;
  }
}

int vesk_group_state::update(const char *payload)
{
  // The list is emptied first, so a record whose first line fails leaves no members.
  clear();
  hpbar_display_data *first = parse_group_line(payload);
  if (!first)
    return 0;
  members = first;
  hpbar_display_data *last = first;
  int n = 1;
  const char *p = std::strchr(payload, '\n');
  p = p ? p + 1 : payload + std::strlen(payload);
  // Members are collected line by line until the payload ends or a line fails to parse.
  while (*p) {
    hpbar_display_data *m = parse_group_line(p);
    if (!m)
      break;
    last->next = m;
    last = m;
    ++n;
    const char *nl = std::strchr(p, '\n');
    p = nl ? nl + 1 : p + std::strlen(p);
  }
  return n;
}

void vesk_group_state::set_text_height(int th)
{
  // A height of 15 gives rows of 13 and 24, the same as the defaults.
  short_row_height = th - 2;
  full_row_height = 2 * th - 6;
}

int vesk_group_state::count() const
{
  int n = 0;
  for (const hpbar_display_data *m = members; m; m = m->next)
    ++n;
  return n;
}

int vesk_group_state::get_ysize() const
{
  // Counted wide so that a huge member list cannot overflow before the clamp. For example, two
  // full members and one short one give 3 + 48 + 13 + 7 = 71.
  long long full = 0, shorts = 0;
  for (const hpbar_display_data *m = members; m; m = m->next)
    (m->kind == hpbar_display_data::KIND_FULL ? full : shorts)++;
  const long long h = full + shorts + full * full_row_height + shorts * short_row_height + (shorts > 0 ? 7 : 1);
  return (int)std::min<long long>(h, MAX_HEIGHT);
}

const hpbar_display_data *vesk_group_state::member_at(int py) const
{
  if (!members || py <= 0)
    return nullptr;
  bool first_dash = true;
  // Each step removes the gap above a row (4 for the first dash, 1 otherwise) and then the row
  // itself. For example, py = 10 over a full first row gives 9 - 24 < 0, which is the first
  // member.
  for (const hpbar_display_data *m = members; m; m = m->next) {
    if (m->kind == hpbar_display_data::KIND_DASH && first_dash) {
      first_dash = false;
      py -= 4;
    } else {
      py -= 1;
    }
    const int rest = py - (m->kind == hpbar_display_data::KIND_FULL ? full_row_height : short_row_height);
    if (rest <= 0)
      return m;
    py = rest;
  }
  return nullptr;
}
