// The automap: reading a busy map record and drawing the whole map bitmap at
// the three menu sizes; one animation tick (a scroll step and the view the
// renderer shows, pointer over the map); and a burst of 50 map records
// arriving in one read, followed until the last one has settled. Needs an X
// display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "panels/automap_draw.h"
#include "panels/automap_model.h"
#include "toolkit_bench_main.h"

namespace {

// Every room shown, with roads, trails, marks, walls, coloured doors and
// diagonal passages; `variant` changes the pattern.
automap_grid busy_grid(int variant)
{
  automap_grid g;
  unsigned r = 12345u + (unsigned)variant * 7919u;
  auto next = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return (int)((r >> 16) % (unsigned)n);
  };
  for (int x = 1; x <= 21; x += 2)
    for (int y = 1; y <= 21; y += 2) {
      g.cell[x][y][CELL_TERRAIN] = next(35);
      g.cell[x][y][CELL_FLAGS] = (next(3) == 0 ? ROOM_ROAD : ROOM_TRAIL) | (next(8) == 0 ? ROOM_STAR : 0) |
                                 (next(10) == 0 ? ROOM_UP | ROOM_DOWN : 0);
      g.cell[x][y][CELL_SEED] = 1 + next(60);
    }
  static const int passages[] = {PASSAGE_OPEN, PASSAGE_OPEN, PASSAGE_WALL, PASSAGE_RED, PASSAGE_GREEN};
  for (int x = 0; x <= 22; ++x)
    for (int y = 0; y <= 22; ++y) {
      if ((x & 1) != (y & 1))
        g.cell[x][y][CELL_PASSAGE] = passages[next(5)];
      else if (!(x & 1))
        g.cell[x][y][CELL_PASSAGE] = passages[next(5)] | passages[next(5)] << 16;
    }
  return g;
}

// Parse and full redraw, as for every map record.
void BM_ParseAndRedraw(benchmark::State &state)
{
  const int size = (int)state.range(0);
  const std::string payload = automap_write_payload(busy_grid(0), 'B');
  automap_grid grid;
  vesk_bitmap map(23 * size + 1, 23 * size + 1);
  for (auto _ : state) {
    automap_read_payload(payload.data(), (int)payload.size(), grid);
    automap_draw_map(map, grid, size);
  }
}
BENCHMARK(BM_ParseAndRedraw)->Arg(7)->Arg(11)->Arg(15)->Unit(benchmark::kMicrosecond);

// Only the reading, for comparison.
void BM_Parse(benchmark::State &state)
{
  const std::string payload = automap_write_payload(busy_grid(0), 'B');
  automap_grid grid;
  for (auto _ : state) {
    automap_read_payload(payload.data(), (int)payload.size(), grid);
    benchmark::DoNotOptimize(grid.cell[11][11][0]);
  }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

// One tick of a scroll: the step and the view (map copy, marker, arrows).
void BM_AnimationTick(benchmark::State &state)
{
  const int size = (int)state.range(0);
  vesk_automap_model model(size);
  model.grid = busy_grid(1);
  model.mouse_inside = 1;
  model.hover_sector = 1;
  model.exits_mask = 0x3FF;
  vesk_bitmap map(model.map_extent + 1, model.map_extent + 1);
  automap_draw_map(map, model.grid, size);
  vesk_bitmap view(model.view_size, model.view_size);
  for (auto _ : state) {
    model.scroll_x = 2 * size;
    model.transition_active = 1;
    model.periodic_update();
    automap_draw_view(view, model, map, true, nullptr);
  }
}
BENCHMARK(BM_AnimationTick)->Arg(7)->Arg(11)->Arg(15)->Unit(benchmark::kMicrosecond);

// The renderer's side of a burst: every waiting map is read and drawn when
// its turn comes, and each tick shows the view.
class burst_host : public automap_model_host {
public:
  explicit burst_host(vesk_automap_model *&m) : model_(m) {}
  void redraw_map() override
  {
    automap_draw_map(*map, model_->grid, model_->map_size);
    ++redraws;
  }
  void repaint_view() override { automap_draw_view(*view, *model_, *map, true, nullptr); }

  vesk_bitmap *map = nullptr;
  vesk_bitmap *view = nullptr;
  int redraws = 0;

private:
  vesk_automap_model *&model_;
};

// 50 map records in one read, each a step east: the time until the last
// one has slid into place, and how many ticks (20 ms each) that takes.
void BM_BurstOf50Maps(benchmark::State &state)
{
  std::vector<std::string> payloads;
  for (int i = 0; i < 50; ++i)
    payloads.push_back(automap_write_payload(busy_grid(i), 'B'));
  long ticks = 0, redraws = 0;
  for (auto _ : state) {
    vesk_automap_model *model = nullptr;
    burst_host host(model);
    vesk_automap_model m(11, &host);
    model = &m;
    vesk_bitmap map(m.map_extent + 1, m.map_extent + 1), view(m.view_size, m.view_size);
    host.map = &map;
    host.view = &view;
    for (const std::string &p : payloads)
      m.display_socket_data(p.data(), (int)p.size());
    long n = 0;
    while (m.transition_active) {
      m.periodic_update();
      ++n;
    }
    ticks = n;
    redraws = host.redraws;
  }
  state.counters["ticks"] = (double)ticks;
  state.counters["maps_drawn"] = (double)redraws;
}
BENCHMARK(BM_BurstOf50Maps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return run_benchmarks_with_toolkit(argc, argv, true, nullptr, nullptr); }
