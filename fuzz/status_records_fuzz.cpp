// The records behind the status display, the status bar and the sky bar
// (hp, enemyhp, xpp, skystate, icons) and measured ping times, in any order,
// through the state those panels draw from; between them the panels are laid
// out at any size and asked for their texts, tooltips, bar fills, hundred
// marks and sky positions. Checks that every number a panel draws with stays
// inside its bar or bitmap.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/status_records fuzz-corpus/
//      build-fuzz/fuzz_status_records_fuzz -max_total_time=600 fuzz-corpus/status_records
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "panels/status_model.h"

namespace {

// A font of fixed-width glyphs.
void measure(const char *text, int *width, int *height)
{
  *width = 7 * (int)std::strlen(text);
  *height = 13;
}

// True when the buffer passes fuzz_buffer_consistent and its text has no line feed, so it draws as
// a single line.
bool printable_line(const Buffer &b)
{
  return fuzz_buffer_consistent(b) && !std::strchr(b.text, '\n');
}

void check_texts(const vesk_status_state &status)
{
  // One buffer is reused for every call, so each text is checked in a buffer that already held the
  // previous one.
  Buffer text;
  status.exp_text(text);
  fuzz_check(printable_line(text));
  for (int which = -1; which <= 3; ++which) {
    status.vital_text(which, text);
    fuzz_check(printable_line(text));
  }
}

// The width runs from -10 to 3000 so that zero and negative widths are reached; with width -5 the
// fill must be 0 and no hundred mark can pass the column check.
void check_bars(FuzzedDataProvider &in, const vesk_status_state &status)
{
  const int width = in.ConsumeIntegralInRange<int>(-10, 3000);
  const int values[][2] = {{status.hp, status.max_hp}, {status.mana, status.max_mana}, {status.move, status.max_move}};
  for (const auto &v : values) {
    const int fill = status_bar_fill(v[0], v[1], width);
    fuzz_check(fill >= 0 && fill <= std::max(width, 0));
    // Starting last at -1 lets a first mark at column 0 pass the strictly-increasing test.
    int marks = 0, last = -1;
    status_hundred_marks(v[0], v[1], width, [&](const hundred_mark &m) {
      // One visit per column, left to right, inside the bar.
      fuzz_check(m.column > last && m.column >= 0 && m.column < width);
      last = m.column;
      ++marks;
    });
    fuzz_check(marks <= std::max(width, 0));
  }
  // The enemy bar has no maximum of its own, so its percentage is measured against 100.
  const int fill = status_bar_fill(status.enemy_percent, 100, width);
  fuzz_check(fill >= 0 && fill <= std::max(width, 0));
}

void check_sky(FuzzedDataProvider &in, const vesk_sky_state &sky)
{
  // Both sizes are at least 1, so a star position inside the bitmap is always possible.
  const int W = in.ConsumeIntegralInRange<int>(1, 4000), H = in.ConsumeIntegralInRange<int>(1, 100);
  const int g = sky.daylight();
  fuzz_check(g >= 0 && g <= sky.top());
  int v = 0;
  const int glow = sky.glow(&v);
  fuzz_check(glow >= 0 && glow <= 2 && v >= 0 && v <= 510);
  for (int i = 0; i < vesk_sky_state::STARS; ++i) {
    int x = -1, y = -1;
    if (sky.star_position(i, W, H, &x, &y))
      fuzz_check(x >= 0 && x < W && y >= 0 && y < H);
    // The colour, sun and moon calls have nothing to compare; they are made so that the sanitizers
    // see them run at any width and daylight.
    sky.star_colour(i, g);
  }
  sky.sun_x(W);
  sky.moon_x(W);
  fuzz_check(sky.tooltip() != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider in(data, size);
  vesk_status_state status;
  vesk_status_bar_state bar;
  static vesk_sky_state sky; // its stars are drawn once, from the process's random source
  // The sky is static and keeps its stars, so each input first sets it back to the all-zero time
  // rather than the last input's.
  sky.update_time(0, 0, 0, 0, 0);

  // Each pass takes one record kind from 0 to 7; kind 7 falls to the default and checks the bars
  // and sky. When the bytes run out the provider returns defaults, so the last record may get
  // empty arguments.
  while (in.remaining_bytes() > 0) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 7);
    switch (kind) {
    case 0: {
      const int r = status.apply_hp(in.ConsumeRandomLengthString(300).c_str());
      fuzz_check(r == 0 || r == 1);
      break;
    }
    case 1: {
      const vesk_status_state::enemy_result r = status.apply_enemy_hp(
          in.ConsumeRandomLengthString(300).c_str(), in.ConsumeBool(), in.ConsumeBool(), in.ConsumeBool());
      fuzz_check(r.repaint == 0 || r.repaint == 1);
      fuzz_check(r.visibility >= -1 && r.visibility <= 1);
      fuzz_check(fuzz_buffer_consistent(status.enemy_name));
      break;
    }
    case 2: {
      status.apply_xpp(in.ConsumeRandomLengthString(300).c_str(), in.ConsumeBool());
      // After any xpp record the experience values must never rise from one index to the next.
      for (int i = 1; i < vesk_status_state::EXP_VALUES; ++i)
        fuzz_check(status.exp_values[i - 1] >= status.exp_values[i]);
      break;
    }
    case 3: {
      sky_values values;
      Buffer time_text;
      const char *error = nullptr;
      // A parse that fails must still leave a non-empty error text; one that succeeds feeds both
      // the sky and the status bar's time text.
      if (parse_skystate(in.ConsumeRandomLengthString(300).c_str(), values, time_text, &error)) {
        fuzz_check(values.outdoors == 0 || values.outdoors == 1);
        fuzz_check(values.sky_visible == 0 || values.sky_visible == 1);
        fuzz_check(values.overcast == 0 || values.overcast == 1);
        fuzz_check(printable_line(time_text));
        sky.update_time(values.outdoors, values.sky_visible, values.overcast, values.terrain, values.minute);
        bar.time_text = time_text;
      } else {
        fuzz_check(error && *error);
      }
      break;
    }
    case 4: {
      bar.update_icons(in.ConsumeRandomLengthString(12).c_str());
      for (int f : bar.icon_flags)
        fuzz_check(f == 0 || f == 1);
      break;
    }
    case 5: {
      // The ping time can be any int, including INT_MIN and INT_MAX. Whatever the stored samples,
      // the average must lie between the lowest and highest, e.g. samples 10 and 30 allow 10 to
      // 30.
      bar.record_ping_time(in.ConsumeIntegral<int>());
      int low = INT_MAX, high = INT_MIN;
      for (int i = 0; i < bar.ping_count; ++i) {
        low = std::min(low, bar.ping_samples[i]);
        high = std::max(high, bar.ping_samples[i]);
      }
      fuzz_check(bar.ping_count >= 1 && bar.ping_count <= vesk_status_bar_state::PING_SAMPLES);
      fuzz_check(bar.ping_average >= low && bar.ping_average <= high);
      break;
    }
    case 6: {
      status.show_vitals = in.ConsumeBool();
      status.show_exp = in.ConsumeBool();
      status.show_enemy = in.ConsumeBool();
      // Zero width and height are allowed; the tooltip points reach 10 pixels past the edges.
      const int W = in.ConsumeIntegralInRange<int>(0, 5000), H = in.ConsumeIntegralInRange<int>(0, 200);
      status.layout(W, H, measure);
      fuzz_check(status.compact_level >= 0 && status.compact_level <= 3);
      check_texts(status);
      status.tooltip_at(in.ConsumeIntegralInRange<int>(-10, W + 10), in.ConsumeIntegralInRange<int>(-10, H + 10));
      bar.layout(W, H, in.ConsumeIntegralInRange<int>(0, 40), measure);
      // The time text starts at column 131 or later, however small the layout.
      fuzz_check(bar.time_x >= 131);
      bar.tooltip_at(in.ConsumeIntegralInRange<int>(-10, W + 200), in.ConsumeBool());
      break;
    }
    default:
      check_bars(in, status);
      check_sky(in, sky);
      break;
    }
  }
  // Checked once more at the end, so the texts are read even when no layout record came.
  check_texts(status);
  return 0;
}
