// Received text routed away from the main display, through the main
// window's process_socket_data in blocks of 10000 bytes: every line a
// channel line (chdiv, the line, chudiv) shown in its tab and in "(all)";
// every line diverted into a popup; and channel lines among plain text for
// as many channels as the client allows. Needs an X display: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <string>

#include <wx/app.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "game_text.h"
#include "gfx/font.h"
#include "panels/channel_model.h"
#include "panels/channel_window.h"
#include "text/ansi_display.h"
#include "toolkit_bench_main.h"

namespace {

bool have_display = false;

// The game text with each line after a `record` record naming its target
// and before `end`, the
// channel cycling through `channels` names when there are several.
std::string wrapped_lines(size_t bytes, const std::string &record, const std::string &end, int channels)
{
  const std::string text = game_text(bytes);
  std::string out;
  out.reserve(text.size() * 2);
  size_t at = 0;
  int n = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos)
      nl = text.size() - 1;
    const std::string name = channels > 1 ? "channel" + std::to_string(n++ % channels) : "gossip";
    out += ";s" + record + ";" + name + ";e" + record + ";" + text.substr(at, nl + 1 - at) + end;
    at = nl + 1;
  }
  return out;
}

vesk_mw *logged_in_window()
{
  if (!global_font)
    global_font = new vesk_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                false, wxEmptyString, wxFONTENCODING_DEFAULT);
  vesk_mw *mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
  mw->main_timer.Stop();
  mw->ping_timer.Stop();
  mw->save_timer.Stop();
  mw->Show(true);
  mw->process_tagged_data("login", "Bencher", 7);
  MConfig::SetChannelWindow(1);
  MConfig::SetChannelDupe(0);
  return mw;
}

void feed(vesk_mw *mw, const std::string &bytes)
{
  for (size_t at = 0; at < bytes.size(); at += 10000) {
    size_t n = bytes.size() - at < 10000 ? bytes.size() - at : 10000;
    mw->process_socket_data(bytes.data() + at, (int)n);
  }
}

void run(benchmark::State &state, const std::string &bytes, bool popup)
{
  if (!have_display) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  vesk_mw *mw = logged_in_window();
  if (popup) {
    const std::string who = "gossip\nGossip\n60 20\ngossip\n";
    mw->process_tagged_data("window_create", who.c_str(), (int)who.size());
  }
  for (auto _ : state) {
    feed(mw, bytes);
    state.PauseTiming();
    mw->clear_channel_window();
    mw->clear_main_scrollback();
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
  mw->Destroy();
  wxTheApp->ProcessPendingEvents();
}

void BM_ChannelLines(benchmark::State &state)
{
  static const std::string bytes = wrapped_lines(4 << 20, "chdiv", ";tchudiv;", 1);
  run(state, bytes, false);
}
BENCHMARK(BM_ChannelLines)->Unit(benchmark::kMillisecond);

void BM_ChannelLinesManyChannels(benchmark::State &state)
{
  static const std::string bytes = wrapped_lines(4 << 20, "chdiv", ";tchudiv;", CHANNEL_LIMIT);
  run(state, bytes, false);
}
BENCHMARK(BM_ChannelLinesManyChannels)->Unit(benchmark::kMillisecond);

void BM_PopupAppendLines(benchmark::State &state)
{
  static const std::string bytes = wrapped_lines(4 << 20, "append", ";tunappend;", 1);
  run(state, bytes, true);
}
BENCHMARK(BM_PopupAppendLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return run_benchmarks_with_toolkit(argc, argv, false, &have_display, nullptr); }
