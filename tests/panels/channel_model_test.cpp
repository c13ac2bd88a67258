// What the channel window decides without a window: channels in name
// order, the "(all)" channel, unread marks, the two pages, the limit and
// the tab row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/channel_model.h"

namespace {

std::vector<std::string> names(const std::vector<channel *> &list)
{
  std::vector<std::string> out;
  for (channel *c : list)
    out.push_back(c->name);
  return out;
}

std::vector<std::string> all_names(const channel_window_state &s)
{
  std::vector<std::string> out;
  for (const auto &c : s.channels)
    out.push_back(c->name);
  return out;
}

} // namespace

TEST(ChannelModel, FirstDivertMakesAllThenTheChannel)
{
  channel_window_state s;
  std::vector<channel *> created;
  s.set_divert_channel("gossip", &created);
  EXPECT_EQ(names(created), (std::vector<std::string>{"(all)", "gossip"}));
  ASSERT_NE(s.all_channel, nullptr);
  EXPECT_EQ(s.all_channel->name, "(all)");
  EXPECT_EQ(s.divert_channel->name, "gossip");
  // "(all)" came first and is current.
  EXPECT_EQ(s.current_channel, s.all_channel);
  EXPECT_EQ(s.all_channel->active, 1);
  EXPECT_EQ(s.divert_channel->active, 0);

  // Text marks the gossip tab unread, once; "(all)" is selected and stays plain.
  EXPECT_EQ(names(s.receive_text()), (std::vector<std::string>{"gossip"}));
  EXPECT_EQ(s.divert_channel->notify, 1);
  EXPECT_EQ(s.all_channel->notify, 0);
  EXPECT_TRUE(s.receive_text().empty());

  // Selecting gossip clears its mark; text to it then marks only "(all)".
  channel *gossip = s.divert_channel;
  s.select(gossip);
  EXPECT_EQ(gossip->notify, 0);
  EXPECT_EQ(gossip->active, 1);
  EXPECT_EQ(s.all_channel->active, 0);
  EXPECT_EQ(names(s.receive_text()), (std::vector<std::string>{"(all)"}));

  // A second divert makes only the new channel.
  created.clear();
  s.set_divert_channel("tells", &created);
  EXPECT_EQ(names(created), (std::vector<std::string>{"tells"}));
  created.clear();
  s.set_divert_channel("gossip", &created);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(s.divert_channel, gossip);
}

TEST(ChannelModel, UndivertWithoutDivertAndTextWithoutChannel)
{
  channel_window_state s;
  EXPECT_EQ(s.clear_divert_channel(), 0);
  EXPECT_TRUE(s.receive_text().empty());
  s.set_divert_channel("ooc");
  EXPECT_EQ(s.clear_divert_channel(), 1);
  EXPECT_EQ(s.divert_channel, nullptr);
  EXPECT_EQ(s.clear_divert_channel(), 0);
  EXPECT_TRUE(s.receive_text().empty());
}

TEST(ChannelModel, NameOrderAndLongNames)
{
  channel_window_state s;
  bool created = false;
  for (const char *n : {"tells", "Guild", "(all)", "auction", "gossip", "Auction"})
    s.find_or_create_channel(n, &created);
  // Byte order: "(" before capitals before small letters.
  EXPECT_EQ(all_names(s), (std::vector<std::string>{"(all)", "Auction", "Guild", "auction", "gossip", "tells"}));
  // The first one made is current.
  EXPECT_EQ(s.current_channel->name, "tells");

  // A 50-character name is kept and matched as its first 39 characters.
  const std::string fifty = std::string(39, 'x') + "0123456789A";
  channel *c = s.find_or_create_channel(fifty.c_str(), &created);
  ASSERT_TRUE(created);
  EXPECT_EQ(c->name, std::string(39, 'x'));
  const std::string other = std::string(39, 'x') + "something else";
  EXPECT_EQ(s.find_or_create_channel(other.c_str(), &created), c);
  EXPECT_FALSE(created);
  EXPECT_EQ(s.find_channel(std::string(39, 'x').c_str()), c);
  EXPECT_EQ(s.find_channel("Tells"), nullptr);
  EXPECT_EQ(s.find_or_create_channel(nullptr, &created), nullptr);
}

TEST(ChannelModel, TabsMovedBetweenPages)
{
  channel_window_state s;
  s.set_divert_channel("gossip");
  s.set_divert_channel("tells");
  channel *all = s.all_channel, *gossip = s.find_channel("gossip"), *tells = s.find_channel("tells");
  EXPECT_EQ(names(s.on_page(0)), (std::vector<std::string>{"(all)", "gossip", "tells"}));

  // The current tab moves away: the first tab left on the page takes over.
  s.move_to_other_page(all);
  s.choose_current();
  EXPECT_EQ(s.current_channel, gossip);
  EXPECT_EQ(gossip->active, 1);
  EXPECT_EQ(names(s.on_page(1)), (std::vector<std::string>{"(all)"}));

  // Flipping shows page 1 with its only tab; flipping back returns to the
  // channel that was current on page 0.
  s.select(tells);
  s.flip_page();
  EXPECT_EQ(s.current_page, 1);
  EXPECT_EQ(s.current_channel, all);
  s.choose_current();
  EXPECT_EQ(all->active, 1);
  s.flip_page();
  EXPECT_EQ(s.current_page, 0);
  EXPECT_EQ(s.current_channel, tells);

  // Every tab on page 1, page 0 shown: nothing to show there.
  s.move_to_other_page(gossip);
  s.move_to_other_page(tells);
  s.choose_current();
  EXPECT_TRUE(s.on_page(0).empty());
  EXPECT_EQ(s.current_channel, nullptr);
  // A channel made now lands on the page shown and becomes current.
  bool created = false;
  channel *ooc = s.find_or_create_channel("ooc", &created);
  EXPECT_EQ(ooc->page, 0);
  EXPECT_EQ(s.current_channel, ooc);
  s.flip_page();
  EXPECT_EQ(names(s.on_page(1)), (std::vector<std::string>{"(all)", "gossip", "tells"}));
  EXPECT_NE(s.current_channel, nullptr);
  EXPECT_EQ(s.current_channel->page, 1);
}

TEST(ChannelModel, LimitRefusesNewChannelsOnly)
{
  channel_window_state s;
  for (int i = 0; i < CHANNEL_LIMIT; ++i) {
    const std::string name = "ch" + std::to_string(i);
    s.set_divert_channel(name.c_str());
    ASSERT_NE(s.divert_channel, nullptr) << name;
    EXPECT_FALSE(s.divert_refused);
  }
  EXPECT_EQ(s.count(), CHANNEL_LIMIT + 1);  // and "(all)"
  s.set_divert_channel("one too many");
  EXPECT_EQ(s.divert_channel, nullptr);
  EXPECT_TRUE(s.divert_refused);
  EXPECT_TRUE(s.receive_text().empty());
  EXPECT_EQ(s.count(), CHANNEL_LIMIT + 1);
  // A refused divert ends like any other.
  EXPECT_EQ(s.clear_divert_channel(), 1);
  EXPECT_FALSE(s.divert_refused);
  // Known channels still take text.
  s.set_divert_channel("ch7");
  ASSERT_NE(s.divert_channel, nullptr);
  EXPECT_FALSE(s.divert_refused);

  s.clear();
  EXPECT_EQ(s.count(), 0);
  EXPECT_EQ(s.current_channel, nullptr);
  EXPECT_EQ(s.all_channel, nullptr);
  EXPECT_EQ(s.divert_channel, nullptr);
  s.set_divert_channel("fresh");
  EXPECT_EQ(s.count(), 2);
}

TEST(ChannelModel, TabLooks)
{
  EXPECT_EQ(channel_tab_state(1, 0), 0);
  EXPECT_EQ(channel_tab_state(1, 1), 0);
  EXPECT_EQ(channel_tab_state(0, 1), 1);
  EXPECT_EQ(channel_tab_state(0, 0), 2);
}

TEST(ChannelLayout, TabRowAndDisplays)
{
  // "123456789012345678" measures 126 x 13: tabs 17 high, at most 139 wide.
  channel_window_layout l = compute_channel_window_layout(0, 0, 696, 119, 126, 13, 1);
  EXPECT_EQ(l.tab_height, 17);
  // e = 696 - 17 - 1 = 678; one tab: min(139, 678 - 2).
  EXPECT_EQ(l.tab_width, 139);
  EXPECT_EQ(l.paging_button.x, 680);
  EXPECT_EQ(l.paging_button.y, 2);
  EXPECT_EQ(l.paging_button.w, 13);
  EXPECT_EQ(l.paging_button.h, 13);
  EXPECT_EQ(l.placeholder.x, 1);
  EXPECT_EQ(l.placeholder.y, 1);
  EXPECT_EQ(l.display.x, 0);
  EXPECT_EQ(l.display.y, 18);
  EXPECT_EQ(l.display.w, 696);
  EXPECT_EQ(l.display.h, 101);
  ASSERT_EQ(l.tabs.size(), 1u);
  EXPECT_EQ(l.tabs[0].x, 1);

  // A narrow window: one tab is e - 2 wide.
  l = compute_channel_window_layout(0, 0, 100, 119, 126, 13, 1);
  EXPECT_EQ(l.tab_width, 80);

  // Many tabs shrink evenly: 678 / 10 - 2 = 65, 67 apart.
  l = compute_channel_window_layout(10, 0, 696, 119, 126, 13, 10);
  EXPECT_EQ(l.tab_width, 65);
  ASSERT_EQ(l.tabs.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(l.tabs[i].x, 11 + i * 67);
  EXPECT_EQ(l.paging_button.x, 10 + 678 + 2);

  // No tab on the page divides by 1; sizes never fall below 1.
  l = compute_channel_window_layout(0, 0, 696, 119, 126, 13, 0);
  EXPECT_TRUE(l.tabs.empty());
  EXPECT_EQ(l.tab_width, 139);
  l = compute_channel_window_layout(0, 0, 5, 10, 126, 13, 64);
  EXPECT_EQ(l.tab_width, 1);
  EXPECT_EQ(l.display.h, 1);
}
