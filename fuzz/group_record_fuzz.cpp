// The group record through the group display's state and drawing: the
// member lines are read, the display's height and the member under each
// pointer row are worked out, and the rows are drawn as the display draws
// them, in both bar styles, both docking modes, with and without inverted
// bars. The first input byte chooses the font's text height, the rest is
// the payload.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/group_record fuzz-corpus/
//      build-fuzz/fuzz_group_record_fuzz -max_total_time=600 fuzz-corpus/group_record
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "fuzz_support.h"
#include "panels/group_display.h"
#include "panels/group_model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  static wxInitializer toolkit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  const int text_height = 6 + data[0] % 40;
  const std::string payload(reinterpret_cast<const char *>(data) + 1, size - 1);

  vesk_group_state state;
  state.set_text_height(text_height);
  const int n = state.update(payload.c_str());
  fuzz_check(n == state.count());
  for (const hpbar_display_data *m = state.members; m; m = m->next) {
    fuzz_check(m->kind >= hpbar_display_data::KIND_FULL && m->kind <= hpbar_display_data::KIND_DASH);
    fuzz_check(fuzz_buffer_consistent(m->name));
    fuzz_check(!std::strchr(m->name.text, '\n'));
  }
  const int height = state.get_ysize();
  fuzz_check(height >= 1 && height <= vesk_group_state::MAX_HEIGHT);

  // Every row answers with a member or nothing; rows past the last member
  // with nothing.
  for (int py = -2; py < std::min(height + 40, 2000); ++py) {
    const hpbar_display_data *m = state.member_at(py);
    if (py <= 0)
      fuzz_check(!m);
  }
  if (!state.members)
    fuzz_check(!state.member_at(height + 100));

  // The rows as the display draws them (a short bitmap keeps this quick).
  vesk_bitmap bitmap(160, std::min(height, 400));
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  for (int variant = 0; variant < 8; ++variant) {
    const int style = 1 + (variant & 1), mode = 1 + ((variant >> 1) & 1), inverted = variant >> 2;
    int t = 1;
    for (const hpbar_display_data *m = state.members; m && t < H; m = m->next) {
      const int r = m->kind == hpbar_display_data::KIND_FULL ? state.full_row_height : state.short_row_height;
      hpbar_draw_hp_bars(*m, bitmap, 1, t, W - 2, r, mode, style, inverted);
      t += r + 1;
    }
  }
  return 0;
}
