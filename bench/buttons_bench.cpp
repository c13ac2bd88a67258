// What the button panels cost per record: the exits of a "dirs" record
// re-lighting the direction buttons (each walk), a hint button programmed by
// a "b" record, and a function-key caption fitted. Needs an X display: run
// under xvfb-run.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include "app/gui_app.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "panels/button_groups.h"
#include "toolkit_bench_main.h"

namespace {

wxFrame *frame = nullptr;

void BM_DirsExitsRelight(benchmark::State &state)
{
  vesk_direction_buttons dirs(frame);
  dirs.SetSize(0, 0, 97, 130);
  dirs.initial_setup();
  dirs.Show(1);
  dirs.enable();
  // Two rooms with no exit in common: every lit button changes.
  const int rooms[2] = {1 | 4 | 256, 16 | 64 | 512};
  int i = 0;
  for (auto _ : state)
    dirs.enable(rooms[i++ & 1]);
}
BENCHMARK(BM_DirsExitsRelight)->Unit(benchmark::kMicrosecond);

void BM_HintButtonRecord(benchmark::State &state)
{
  vesk_hint_buttons hints(frame);
  hints.SetSize(0, 0, 97, 600);
  hints.Show(1);
  const char *payloads[2] = {"Ring Bell\nring bell", "Touch Runes\ntouch runes"};
  int i = 0;
  for (auto _ : state)
    hints.setup_button("b7", payloads[i++ & 1]);
}
BENCHMARK(BM_HintButtonRecord)->Unit(benchmark::kMicrosecond);

void BM_FkeyCaptionFit(benchmark::State &state)
{
  const char_width_fn widths = font_char_widths(global_button_large_font);
  for (auto _ : state)
    benchmark::DoNotOptimize(fit_fkey_caption(widths, "Cast a fireball at the nearest enemy", 41));
}
BENCHMARK(BM_FkeyCaptionFit);

void set_up()
{
  initialize_themes();
  switch_button_theme_to(THEME_BLUE);
  global_button_small_font = new vesk_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
  global_button_large_font = new vesk_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
  frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(800, 600));
}

} // namespace

int main(int argc, char **argv) { return run_benchmarks_with_toolkit(argc, argv, true, nullptr, set_up); }
