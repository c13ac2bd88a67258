// Channel names as the server sends them (the "chdiv" record's payload, any
// bytes) through the channel window's state: the input is a script of
// diversions to named channels, ends of diversion, text arriving, tab
// clicks, tabs moved to the other page, page flips and clearing. After each
// step the channels stay unique and in name order, within the length and
// count limits, and what is current, diverted or remembered for the other
// page is one of them; the tab row is laid out for the page shown.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/channel_names fuzz-corpus/
//      build-fuzz/fuzz_channel_names_fuzz -max_total_time=600 fuzz-corpus/channel_names
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "panels/channel_model.h"

namespace {

bool is_one_of(const channel_window_state &s, const channel *c)
{
  if (!c)
    return true;
  for (const auto &o : s.channels)
    if (o.get() == c)
      return true;
  return false;
}

void check_state(const channel_window_state &s)
{
  fuzz_check(s.count() <= CHANNEL_LIMIT + 1);
  for (size_t i = 0; i < s.channels.size(); ++i) {
    const channel &c = *s.channels[i];
    fuzz_check(c.name.size() <= CHANNEL_NAME_MAX && c.name.find('\0') == std::string::npos);
    fuzz_check(c.page == 0 || c.page == 1);
    if (i)
      fuzz_check(std::strcmp(s.channels[i - 1]->name.c_str(), c.name.c_str()) < 0);
    fuzz_check(s.find_channel(c.name.c_str()) == &c);
  }
  fuzz_check(is_one_of(s, s.current_channel) && is_one_of(s, s.divert_channel) && is_one_of(s, s.all_channel) &&
             is_one_of(s, s.other_page_channel));
  fuzz_check(!s.all_channel || s.all_channel->name == CHANNEL_ALL_NAME);
  fuzz_check(!(s.divert_channel && s.divert_refused));
}

channel *pick(const channel_window_state &s, uint8_t n)
{
  return s.channels.empty() ? nullptr : s.channels[n % s.channels.size()].get();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider input(data, size);
  channel_window_state s;
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 8)) {
    case 0:
    case 1: {
      // Diversion to a channel: the common step.
      const std::string name = input.ConsumeRandomLengthString(80);
      const int before = s.count();
      std::vector<channel *> created;
      s.set_divert_channel(name.c_str(), &created);
      fuzz_check(s.count() == before + (int)created.size());
      const std::string kept = channel_window_state::channel_name(name.c_str());
      if (s.divert_refused) {
        fuzz_check(!s.find_channel(name.c_str()));
      } else {
        fuzz_check(s.divert_channel && s.divert_channel->name == kept);
      }
      fuzz_check(s.all_channel != nullptr);
      break;
    }
    case 2:
      s.clear_divert_channel();
      fuzz_check(!s.divert_channel && !s.divert_refused);
      break;
    case 3: {
      const std::vector<channel *> marked = s.receive_text();
      fuzz_check(marked.size() <= 2);
      for (channel *c : marked)
        fuzz_check(c->notify == 1 && c != s.current_channel && is_one_of(s, c));
      break;
    }
    case 4: {
      channel *c = pick(s, input.ConsumeIntegral<uint8_t>());
      s.select(c);
      if (c)
        fuzz_check(s.current_channel == c && c->active && !c->notify);
      break;
    }
    case 5:
      s.move_to_other_page(pick(s, input.ConsumeIntegral<uint8_t>()));
      break;
    case 6:
      s.flip_page();
      fuzz_check(!s.current_channel || s.current_channel->page == s.current_page);
      break;
    case 7: {
      s.choose_current();
      const std::vector<channel *> page = s.on_page(s.current_page);
      fuzz_check(page.empty() ? !s.current_channel : s.current_channel && s.current_channel->page == s.current_page);
      int active = 0;
      for (channel *c : page)
        active += c->active;
      fuzz_check(active == (s.current_channel ? 1 : 0));
      // The tab row of the page shown, in a window of some size.
      const int width = input.ConsumeIntegralInRange<int>(0, 4000);
      const int height = input.ConsumeIntegralInRange<int>(0, 4000);
      const int tw = input.ConsumeIntegralInRange<int>(0, 400), th = input.ConsumeIntegralInRange<int>(0, 100);
      const channel_window_layout l = compute_channel_window_layout(0, 0, width, height, tw, th, (int)page.size());
      fuzz_check(l.tabs.size() == page.size() && l.tab_width >= 1 && l.tab_height >= 1);
      fuzz_check(l.display.w >= 1 && l.display.h >= 1);
      for (const button_place &p : l.tabs)
        fuzz_check(p.w == l.tab_width && p.h == l.tab_height);
      break;
    }
    default:
      s.clear();
      fuzz_check(s.count() == 0 && !s.current_channel && !s.divert_channel && !s.all_channel);
      break;
    }
    check_state(s);
  }
  return 0;
}
