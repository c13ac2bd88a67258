// A 20 MB flood of coloured game text through the main window's
// process_socket_data, with speech off and with speech on. With speech on
// the window's tick runs after every received block, as it does between
// reads, so the lines are split, stripped, queued and handed to the speech
// service one at a time. The service is the one SPEECHD_ADDRESS names (or
// the desktop's); the counters show the speech queue staying bounded.
// Needs an X display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "game_text.h"
#include "gfx/font.h"
#include "text/ansi_display.h"
#include "toolkit_bench_main.h"

namespace {

bool have_display = false;

void BM_FloodWithSpeech(benchmark::State &state)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  const bool speech_on = state.range(0) != 0;
  if (!global_font)
    global_font = new vesk_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                false, wxEmptyString, wxFONTENCODING_DEFAULT);
  MConfig::UseConfig("Bench");
  MConfig::SetSpeechEnable(speech_on ? 1 : 0);
  vesk_mw *mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
  mw->main_timer.Stop();
  mw->ping_timer.Stop();
  mw->save_timer.Stop();
  mw->Show(true);
  const std::string text = game_text(20 << 20);
  size_t max_queued = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += 10000) {
      size_t n = text.size() - at < 10000 ? text.size() - at : 10000;
      mw->process_socket_data(text.data() + at, (int)n);
      mw->speech_tick();
      if (mw->speech_enabled()) {
        size_t q = mw->speech_queued_lines();
        if (q > max_queued)
          max_queued = q;
      }
    }
    state.PauseTiming();
    mw->clear_main_scrollback();
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  state.counters["max_queued_lines"] = (double)max_queued;
  state.counters["lines_to_service"] = (double)mw->speech_messages_sent();
  MConfig::SetSpeechEnable(0);
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_FloodWithSpeech)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
  // The character's settings go to a scratch home, not the player's.
  char home[] = "/tmp/ombrith-speech-bench-XXXXXX";
  if (mkdtemp(home))
    setenv("HOME", home, 1);
  return run_benchmarks_with_toolkit(argc, argv, false, &have_display, nullptr);
}
