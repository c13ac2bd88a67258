/*
 * Keeps the channel window's bookkeeping with no windows involved: the channels in ascending
 * byte-wise name order, plus pointers to the current, divert, "(all)" and remembered other-page
 * channel, and the tab-row geometry. find_or_create_channel is where channels are added, and
 * set_divert_channel builds "(all)" before the divert channel so that receive_text can mark both.
 * Channels are held by unique_ptr, so inserting into the vector moves only the owning pointers,
 * and channel pointers handed out stay valid until clear().
 */
#include "panels/channel_model.h"

#include <algorithm>
#include <cstring>

const char CHANNEL_ALL_NAME[] = "(all)";

// Being selected wins over unread: (1,1) gives 0, (0,1) gives 1 and (0,0) gives 2.
int channel_tab_state(int active, int notify)
{
  if (active)
    return 0;
  return notify ? 1 : 2;
}

std::string channel_window_state::channel_name(const char *name)
{
  // Null becomes empty, and a 45-character name keeps only its first 39 characters.
  std::string kept = name ? name : "";
  if (kept.size() > CHANNEL_NAME_MAX)
    kept.resize(CHANNEL_NAME_MAX);
  return kept;
}

channel *channel_window_state::find_channel(const char *name) const
{
  if (!name)
    return nullptr;
  const std::string kept = channel_name(name);
  for (const auto &c : channels)
    if (c->name == kept)
      return c.get();
  return nullptr;
}

channel *channel_window_state::find_or_create_channel(const char *name, bool *created, bool *refused)
{
  if (created)
    *created = false;
  if (refused)
    *refused = false;
  if (!name)
    return nullptr;
  if (channel *c = find_channel(name))
    return c;
  const std::string kept = channel_name(name);
  // "(all)" is not counted and is never refused. With "(all)" and 64 others already present,
  // others is 64, so a 65th named channel is refused.
  const int others = count() - (all_channel ? 1 : 0);
  if (kept != CHANNEL_ALL_NAME && others >= CHANNEL_LIMIT) {
    if (refused)
      *refused = true;
    return nullptr;
  }
  std::unique_ptr<channel> made(new channel);
  made->name = kept;
  made->page = current_page;
  channel *c = made.get();
  // Before the first channel whose name compares greater or equal (byte-wise).
  auto at = std::find_if(channels.begin(), channels.end(),
                         [&](const std::unique_ptr<channel> &o) { return std::strcmp(o->name.c_str(), kept.c_str()) >= 0; });
  // find_if stops at the first name not less than the new one, so with "b" and "d" present, "c"
  // lands between them. Equality cannot occur because find_channel has already failed for this
  // kept name.
  channels.insert(at, std::move(made));
  // The first channel made becomes current and active, so a freshly shown window has a selected
  // tab.
  if (!current_channel) {
    current_channel = c;
    c->active = 1;
  }
  if (created)
    *created = true;
  return c;
}

void channel_window_state::set_divert_channel(const char *name, std::vector<channel *> *created)
{
  bool made = false;
  if (!all_channel) {
    // "(all)" is made before the divert channel, which keeps the order of `created` and guarantees
    // all_channel is set when receive_text runs.
    all_channel = find_or_create_channel(CHANNEL_ALL_NAME, &made);
    if (made && created)
      created->push_back(all_channel);
  }
  bool refused = false;
  divert_channel = find_or_create_channel(name, &made, &refused);
  divert_refused = refused;
  if (made && created)
    created->push_back(divert_channel);
}

int channel_window_state::clear_divert_channel()
{
  // A refused divert also counts as one, so clearing after a refusal is not reported as an error.
  const bool had = divert_channel != nullptr || divert_refused;
  divert_channel = nullptr;
  divert_refused = false;
  return had ? 1 : 0;
}

std::vector<channel *> channel_window_state::receive_text()
{
  std::vector<channel *> marked;
  if (!divert_channel || !all_channel)
    return marked;
  // When the divert channel is "(all)" itself, the second pass finds notify already set and skips
  // it, so it is listed once. The current channel is never marked.
  for (channel *c : {divert_channel, all_channel}) {
    if (c == current_channel || c->notify)
      continue;
    c->notify = 1;
    marked.push_back(c);
  }
  return marked;
}

void channel_window_state::select(channel *c)
{
  if (!c)
    return;
  if (current_channel && current_channel != c)
    current_channel->active = 0;
  current_channel = c;
  c->active = 1;
  c->notify = 0;
}

void channel_window_state::move_to_other_page(channel *c)
{
  // Only the page changes; if this was the current channel, choose_current later picks the first
  // channel on the shown page.
  if (c)
    c->page = c->page ? 0 : 1;
}

void channel_window_state::flip_page()
{
  current_page = current_page ? 0 : 1;
  // The channel current on the page being left is remembered in other_page_channel, so flipping
  // back restores it. If the remembered one is null or was moved to the other page, the first
  // channel there in name order is used, or null on an empty page.
  std::swap(current_channel, other_page_channel);
  if (!current_channel || current_channel->page != current_page) {
    std::vector<channel *> page = on_page(current_page);
    current_channel = page.empty() ? nullptr : page.front();
  }
}

void channel_window_state::choose_current()
{
  if (!current_channel || current_channel->page != current_page) {
    std::vector<channel *> page = on_page(current_page);
    current_channel = page.empty() ? nullptr : page.front();
  }
  // Channels on the other page keep their active flags, so the one remembered there still looks
  // selected when that page returns.
  for (const auto &c : channels) {
    if (c->page != current_page)
      continue;
    c->active = c.get() == current_channel ? 1 : 0;
  }
}

void channel_window_state::clear()
{
  // Channels only point to their tabs and displays, so the channel window destroys those before
  // calling this.
  channels.clear();
  current_channel = divert_channel = all_channel = other_page_channel = nullptr;
  divert_refused = false;
}

std::vector<channel *> channel_window_state::on_page(int page) const
{
  std::vector<channel *> list;
  for (const auto &c : channels)
    if (c->page == page)
      list.push_back(c.get());
  return list;
}

channel_window_layout compute_channel_window_layout(int x, int y, int width, int height, int tw, int th, int n)
{
  channel_window_layout l;
  const int tabs = n;
  // n is raised to 1 only for the division, while the loop below uses the original count, so zero
  // tabs get no places.
  if (n < 1)
    n = 1;
  l.tab_height = std::max(th + 4, 1);
  const int e = std::max(width - (th + 4) - 1, 1);
  l.paging_button.shown = true;
  l.paging_button.x = x + e + 2;
  l.paging_button.y = 2;
  l.paging_button.w = l.paging_button.h = std::max(th, 1);
  // Example: width 400, tw 120, th 16, n 3 gives tab_height 20 and e 379. The tab width is
  // min(136, 379/3 - 2 = 124) = 124, the tabs sit at x+1, x+127 and x+253, and the paging button
  // sits at x+381.
  l.tab_width = std::max(std::min(tw + th, e / n - 2), 1);
  l.placeholder.shown = true;
  // The placeholder takes the first tab slot.
  l.placeholder.x = x + 1;
  l.placeholder.y = y + 1;
  l.placeholder.w = l.tab_width;
  l.placeholder.h = l.tab_height;
  l.display.shown = true;
  l.display.x = x;
  // The display starts just below the tab row: th + 4 for the tab and one more pixel.
  l.display.y = y + th + 5;
  l.display.w = std::max(width, 1);
  l.display.h = std::max(height - th - 5, 1);
  for (int i = 0; i < tabs; ++i) {
    button_place p;
    p.shown = true;
    p.x = x + 1 + i * (l.tab_width + 2);
    p.y = y + 1;
    p.w = l.tab_width;
    p.h = l.tab_height;
    l.tabs.push_back(p);
  }
  return l;
}
