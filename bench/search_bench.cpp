// Finding text in a full scrollback: 500 000 stored lines of coloured game
// text searched for a word that is not there (the whole store is walked),
// case-insensitive (small letters) and exact (with a capital), and for a
// word that is there often; what typing the first letter of a word into the
// find bar costs; and the matches of one view picked out of a search with
// very many of them (done before every paint while the find bar is open).
#include <benchmark/benchmark.h>

#include <string>

#include "game_text.h"
#include "text/ansi_interpreter.h"
#include "text/find_bar_model.h"
#include "text/text_search.h"
#include "text/text_store.h"

namespace {

vesk_textctrl_store &full_store()
{
  static vesk_textctrl_store *store = nullptr;
  static vesk_ansi_interpreter *display = nullptr;
  if (!store) {
    store = new vesk_textctrl_store;
    store->view_width = 1900;
    store->view_height = 1080;
    int widths[256] = {};
    for (int c = 32; c <= 126; ++c)
      widths[c] = 8;
    store->set_char_metrics(widths, 16);
    display = new vesk_ansi_interpreter(store);
    display->reset_colors();
    std::string text = game_text(500000 * 80);
    display->display_socket_data(text.data(), (int)text.size());
    while (store->last_line < 499999)
      display->write("one more line of text to round the count\n");
  }
  return *store;
}

void run(benchmark::State &state, const std::string &needle)
{
  vesk_textctrl_store &store = full_store();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<text_match> m = find_in_store(store, needle);
    found = m.size();
    benchmark::DoNotOptimize(m.data());
  }
  state.counters["stored_lines"] = store.last_line + 1;
  state.counters["matches"] = (double)found;
  state.SetBytesProcessed(state.iterations() * store.stored_text_bytes());
}

void BM_FindNothingSmallLetters(benchmark::State &state) { run(state, "wyvern"); }
void BM_FindNothingWithCapital(benchmark::State &state) { run(state, "Wyvern"); }
void BM_FindCommonWord(benchmark::State &state) { run(state, "goblin"); }
void BM_FindOneLetter(benchmark::State &state) { run(state, "e"); }

void BM_HighlightsOfOneView(benchmark::State &state)
{
  vesk_textctrl_store &store = full_store();
  find_bar_model model;
  model.set_store(&store);
  model.set_text("goblin");
  std::vector<text_highlight> out;
  const int first = 250000, last = first + 67;  // 1080 pixels of 16-pixel lines
  for (auto _ : state) {
    model.highlights_in(store, first, last, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["matches"] = (double)model.state().matches().size();
  state.counters["in_view"] = (double)out.size();
}

} // namespace

BENCHMARK(BM_FindNothingSmallLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothingWithCapital)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOneLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightsOfOneView)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
