// The status panels' costs: one hp record from the dispatcher to the
// repainted status display bitmap (the record arrives after almost every
// server output), one sky repaint, and one repaint of a group of six. Needs
// an X display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstring>

#include <wx/app.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "panels/group_display.h"
#include "panels/status_panels.h"
#include "toolkit_bench_main.h"

namespace {

bool have_display = false;

void make_fonts()
{
  if (!global_font)
    global_font = new vesk_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                false, wxEmptyString, wxFONTENCODING_DEFAULT);
  if (!global_button_large_font)
    global_button_large_font = new vesk_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                             false, wxEmptyString, wxFONTENCODING_DEFAULT);
  initialize_themes();
  construct_all_images();
  reset_theme();
}

// The window as a logged-in player sees it, without its timers.
vesk_mw *make_window()
{
  vesk_mw *mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
  mw->main_timer.Stop();
  mw->ping_timer.Stop();
  mw->save_timer.Stop();
  mw->Show(true);
  mw->process_tagged_data("login", "", 0);
  return mw;
}

void BM_HpRecordToRepaintedBitmap(benchmark::State &state)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  vesk_mw *mw = make_window();
  // Two records that differ, so that every one repaints.
  const char *records[2] = {"120 150 30 40 88 100", "119 150 31 40 87 100"};
  int n = 0;
  for (auto _ : state) {
    const char *data = records[n++ & 1];
    mw->process_tagged_data("hp", data, (int)std::strlen(data));
    mw->status_display->repaint_dc(*mw->status_display->bitmap);
    benchmark::DoNotOptimize(mw->status_display->bitmap);
  }
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_HpRecordToRepaintedBitmap)->Unit(benchmark::kMicrosecond);

void BM_SkyRepaint(benchmark::State &state)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  vesk_mw *mw = make_window();
  vesk_sky_bar *sky = mw->status_bar->sky;
  // Sunrise: glow, stars and sun and moon all drawn.
  sky->update_time(1, 1, 0, 3, 400);
  for (auto _ : state) {
    sky->repaint_dc(*sky->bitmap);
    benchmark::DoNotOptimize(sky->bitmap);
  }
  state.counters["width"] = sky->bitmap->GetWidth();
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_SkyRepaint)->Unit(benchmark::kMicrosecond);

void BM_GroupRepaintSixMembers(benchmark::State &state)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  vesk_mw *mw = make_window();
  const char *group = "100 120 50 80 30 30 Thorin\n80 100 20 20 90 100 Bran\n40 90 70 80 100 100 Lira\n"
                      "10 20 0 0 5 10 -Rex\n60 60 10 10 50 50 Ann\n5 40 3 30 2 20 .Pip.";
  mw->process_tagged_data("group", group, (int)std::strlen(group));
  vesk_group_display *g = mw->group_display;
  for (auto _ : state) {
    g->repaint_dc(*g->bitmap);
    benchmark::DoNotOptimize(g->bitmap);
  }
  state.counters["members"] = g->state.count();
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_GroupRepaintSixMembers)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return run_benchmarks_with_toolkit(argc, argv, false, &have_display, make_fonts); }
