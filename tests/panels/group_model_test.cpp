// The group record's lines, the member list, the display's height and the
// member under the pointer, without windows.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "panels/group_model.h"
#include "test_support.h"

namespace {

// Copies a member's six numbers, kind and name into plain values, so that each case is checked
// with one loop.
struct member_view {
  int values[6];
  int kind;
  std::string name;
};

member_view view(const hpbar_display_data &m)
{
  // The six numbers are taken in the order hp, maxhp, mana, maxmana, move, maxmove, and the name
  // text is copied into a std::string.
  return {{m.hp, m.maxhp, m.mana, m.maxmana, m.move, m.maxmove}, m.kind, m.name.text};
}

} // namespace

// In these cases a plain name gives kind 0, a name wrapped in dots gives kind 1 and a leading dash
// gives kind 2; marks are removed from the name, and numbers beyond int range clamp to INT_MAX or
// INT_MIN.
TEST(GroupLine, MembersAndTheirMarks)
{
  struct {
    const char *line;
    int values[6];
    int kind;
    const char *name;
  } cases[] = {
      {"100 100 50 80 30 30 Tom", {100, 100, 50, 80, 30, 30}, 0, "Tom"},
      {"10 20 0 0 5 10 -Rex", {10, 20, 0, 0, 5, 10}, 2, "Rex"},
      {"10 20 0 0 5 10 .Rex.", {10, 20, 0, 0, 5, 10}, 1, "Rex"},
      {"10 20 0 0 5 10 -Rex-\nnext", {10, 20, 0, 0, 5, 10}, 2, "Rex"},
      {"1 2 3 4 5 6 Sir Tom the Bold\nJim", {1, 2, 3, 4, 5, 6}, 0, "Sir Tom the Bold"},
      {"1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}, 0, ""},
      // A line ending right after its sixth number takes the next line's text.
      {"1 2 3 4 5 6\n7 8 9 10 11 12 Ann", {1, 2, 3, 4, 5, 6}, 0, "7 8 9 10 11 12 Ann"},
      {"-5 0 +3 99999999999 -99999999999 0 Max", {-5, 0, 3, INT_MAX, INT_MIN, 0}, 0, "Max"},
      {"1 2 3 4 5 6 -", {1, 2, 3, 4, 5, 6}, 2, ""},
  };
  for (const auto &c : cases) {
    hpbar_display_data *m = parse_group_line(c.line);
    ASSERT_NE(m, nullptr) << c.line;
    member_view v = view(*m);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(v.values[i], c.values[i]) << c.line << " field " << i;
    EXPECT_EQ(v.kind, c.kind) << c.line;
    EXPECT_EQ(v.name, c.name) << c.line;
    // parse_group_line hands back a member allocated with new, so each case deletes it.
    delete m;
  }
}

TEST(GroupLine, BadNumbersAreLoggedWithTheirOffset)
{
  // The log is captured so that the messages from bad lines can be searched for.
  log_capture log(2);
  struct {
    const char *line;
    int offset;
  } cases[] = {
      {"100 100 50 x 30 30 Tom", 3}, {"Tom", 0}, {" 1 2 3 4 5 6 Tom", 0}, {"1 2 3 4 5", 5}, {"1 2 3 4 5 y", 5},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parse_group_line(c.line), nullptr) << c.line;
    EXPECT_NE(log.text().find("vesk_group_display::parse_update_line() - bad value at offset " +
                              std::to_string(c.offset) + "."),
              std::string::npos)
        << c.line;
  }
  // Nothing at all is no member, silently.
  const std::string before = log.text();
  EXPECT_EQ(parse_group_line(""), nullptr);
  EXPECT_EQ(parse_group_line(nullptr), nullptr);
  EXPECT_EQ(log.text(), before);
}

TEST(GroupList, UpdateKeepsTheMembersBeforeABadLine)
{
  log_capture log(2);
  vesk_group_state g;
  // update returns how many members it parsed, and links them through next in record order.
  EXPECT_EQ(g.update("100 100 50 80 30 30 Tom\n10 20 0 0 5 10 -Rex\n1 1 1 1 1 1 .Pip."), 3);
  EXPECT_EQ(g.count(), 3);
  EXPECT_EQ(std::string(g.members->next->name.text), "Rex");

  // The bad third field "zz" ends the parse at offset 2, so Tom is kept and Late, which comes
  // after the bad line, is dropped.
  EXPECT_EQ(g.update("100 100 50 80 30 30 Tom\n1 2 zz 4 5 6 Bad\n1 1 1 1 1 1 Late"), 1);
  ASSERT_EQ(g.count(), 1);
  EXPECT_EQ(std::string(g.members->name.text), "Tom");
  EXPECT_NE(log.text().find("bad value at offset 2."), std::string::npos);

  // A bad first line, an empty or missing record: no members.
  for (const char *payload : {"a b c", "", (const char *)nullptr}) {
    // Each of these payloads leaves zero members and empties the list that the previous update
    // filled.
    EXPECT_EQ(g.update(payload), 0);
    EXPECT_EQ(g.members, nullptr);
  }

  // A trailing newline ends the list quietly; a 15 000-byte name is cut.
  const std::string long_name(15000, 'n');
  // A name of 15 000 bytes is cut to 5999 characters whether it is plain or dash-marked, and the
  // trailing newline adds no member.
  EXPECT_EQ(g.update(("1 1 1 1 1 1 " + long_name + "\n").c_str()), 1);
  EXPECT_EQ(std::string(g.members->name.text), std::string(5999, 'n'));
  EXPECT_EQ(g.update(("1 1 1 1 1 1 -" + long_name).c_str()), 1);
  EXPECT_EQ(std::string(g.members->name.text), std::string(5999, 'n'));
}

TEST(GroupList, HeightOfTheDisplay)
{
  vesk_group_state g;
  // A text height of 15 gives rows of 24 for full members and 13 for dash-marked ones.
  g.set_text_height(15);
  EXPECT_EQ(g.full_row_height, 24);
  EXPECT_EQ(g.short_row_height, 13);
  g.update("1 1 1 1 1 1 A\n1 1 1 1 1 1 B\n1 1 1 1 1 1 -C");
  EXPECT_EQ(g.get_ysize(), 3 + 48 + 13 + 7);

  struct {
    int members;
    int height;
  } full[] = {{1, 1 + 24 + 1}, {3, 3 + 72 + 1}, {6, 6 + 144 + 1}};
  // A record of full members only measures one pixel per member, plus their rows, plus one: three
  // members give 3 + 72 + 1 = 76.
  for (const auto &c : full) {
    std::string record;
    for (int i = 0; i < c.members; ++i)
      record += "10 10 10 10 10 10 M" + std::to_string(i) + "\n";
    g.update(record.c_str());
    EXPECT_EQ(g.get_ysize(), c.height) << c.members;
  }
  g.clear();
  // With no members the display is one pixel high.
  EXPECT_EQ(g.get_ysize(), 1);

  // The most members a record can hold stay within the height limit.
  std::string flood;
  while (flood.size() < 14980)
    flood += "0 0 0 0 0 0\n";
  g.set_text_height(40);
  // A record of nearly 15 000 bytes yields more than a thousand members, and at text height 40 the
  // height is capped at MAX_HEIGHT.
  EXPECT_GT(g.update(flood.c_str()), 1000);
  EXPECT_EQ(g.get_ysize(), (int)vesk_group_state::MAX_HEIGHT);
}

TEST(GroupList, MemberUnderThePointer)
{
  vesk_group_state g;
  g.set_text_height(15); // rows 24 and 13
  g.update("1 1 1 1 1 1 Tom\n1 1 1 1 1 1 -Rex\n1 1 1 1 1 1 -Ann");
  struct {
    int y;
    const char *name;
  } cases[] = {{0, nullptr}, {1, "Tom"}, {25, "Tom"}, {26, "Rex"}, {42, "Rex"}, {43, "Ann"}, {56, "Ann"}, {57, nullptr}};
  for (const auto &c : cases) {
    const hpbar_display_data *m = g.member_at(c.y);
    if (!c.name) {
      EXPECT_EQ(m, nullptr) << c.y;
    } else {
      // A miss is printed as "(none)", so the failure message puts the expected name next to what
      // was found.
      EXPECT_EQ(m ? std::string(m->name.text) : "(none)", c.name) << c.y;
    }
  }
}
