// The cost of the player's triggers on received text: 20 MB of coloured game
// text through the main window's process_socket_data (demultiplexer, trigger
// line stream, main display) with 0, 20 and 200 triggers, a mix of plain
// words and regular expressions of which a few per cent of the lines match
// (those are highlighted, with or without a background). Needs an X
// display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "app/automation.h"
#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "game_text.h"
#include "gfx/font.h"
#include "text/ansi_display.h"
#include "toolkit_bench_main.h"

namespace {

bool have_display = false;

// `count` triggers: three in four plain text, one in four regular
// expressions; a few of them are phrases that occur in the corpus. With
// `backgrounds`, each highlight also has a background colour.
automation_defs trigger_mix(int count, bool backgrounds = false)
{
  static const char *const matching_plain[] = {"ancient temple", "rusty dagger", "silver shield", "Grimble tells"};
  static const char *const matching_regex[] = {"^You parry (\\w+)", "\\bgoblin misses (\\w+) barely"};
  automation_defs defs;
  for (int i = 0; i < count; ++i) {
    trigger_def t;
    t.action = backgrounds ? "highlight yellow on #203050" : "highlight yellow";
    if (i % 4 == 3) {
      t.regex = true;
      if (i / 4 < 2)
        t.pattern = matching_regex[i / 4];
      else if (i % 3 == 0)
        t.pattern = "^([A-Z]\\w+) tells you: (.*)$";
      else if (i % 3 == 1)
        t.pattern = "(\\d+) gold coins? (fall|drop)s? " + std::to_string(i);
      else
        t.pattern = "\\bwyvern" + std::to_string(i) + "\\b.*breathes";
      if (i % 3 == 0)
        t.pattern += "|zz" + std::to_string(i);
    } else if (i / 4 < 4 && i % 4 == 0) {
      t.pattern = matching_plain[i / 4];
    } else {
      t.pattern = "dragon" + std::to_string(i) + " roars";
    }
    defs.triggers.push_back(t);
  }
  return defs;
}

void BM_TriggersOnReceivedText(benchmark::State &state)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  if (!global_font)
    global_font = new vesk_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                false, wxEmptyString, wxFONTENCODING_DEFAULT);
  vesk_mw *mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
  mw->main_timer.Stop();
  mw->ping_timer.Stop();
  mw->save_timer.Stop();
  mw->Show(true);
  if (!MConfig::current())
    MConfig::setup_default_config(nullptr);
  MConfig::current()->automation = trigger_mix((int)state.range(0), state.range(1) != 0);
  automation_definitions_changed();
  const std::string text = game_text(20 << 20);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += 10000) {
      size_t n = text.size() - at < 10000 ? text.size() - at : 10000;
      mw->process_socket_data(text.data() + at, (int)n);
    }
    state.PauseTiming();
    mw->clear_main_scrollback();
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  MConfig::current()->automation = automation_defs();
  automation_definitions_changed();
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}
// The second number 1: the highlights have backgrounds.
BENCHMARK(BM_TriggersOnReceivedText)
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({200, 0})
    ->Args({20, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);

// The engine alone: stripping and matching every line of the corpus.
void BM_TriggerMatchingOnly(benchmark::State &state)
{
  automation_engine engine;
  engine.set_definitions(trigger_mix((int)state.range(0)));
  const std::string text = game_text(20 << 20);
  size_t hits = 0, lines = 0;
  for (auto _ : state) {
    trigger_line_stream stream(engine);
    trigger_effects fx;
    for (size_t at = 0; at < text.size(); at += 10000) {
      size_t n = text.size() - at < 10000 ? text.size() - at : 10000;
      stream.feed(text.data() + at, n, fx);
      hits += fx.segments.size();
      fx.segments.clear();
    }
    lines += (size_t)std::count(text.begin(), text.end(), '\n');
  }
  state.counters["segments_per_line"] = lines ? (double)hits / (double)lines : 0;
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_TriggerMatchingOnly)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return run_benchmarks_with_toolkit(argc, argv, false, &have_display, nullptr); }
