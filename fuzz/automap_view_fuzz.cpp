// The automap as the server drives it, drawn: map records, the exits of
// dirs records, failed walks (walkfail), pointer moves, size changes and
// animation ticks in any order. The model asks its host to draw, and the
// host draws the map bitmap and the view as the renderer does, so every
// grid the reader accepts goes through the five layers of the drawing, the
// scroll and zoom steps and the exit arrows. Checks the direction buttons'
// answer for any exits value too.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/automap_view fuzz-corpus/
//      build-fuzz/fuzz_automap_view_fuzz -max_total_time=600 fuzz-corpus/automap_view
#include <cstdint>
#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <wx/init.h>

#include "fuzz_support.h"
#include "net/tag_dispatch.h"
#include "panels/automap_draw.h"
#include "panels/automap_model.h"
#include "panels/button_logic.h"

namespace {

int no_jitter() { return 0; }

// Draws what the model asks for into bitmaps of the renderer's sizes.
struct drawing_host : automap_model_host {
  vesk_automap_model *model = nullptr;
  std::unique_ptr<vesk_bitmap> map, view;
  bool logged_in = true;
  int bumps = 0;

  void redraw_map() override
  {
    const int side = model->map_extent + 1;
    if (!map || map->GetWidth() != side)
      map.reset(new vesk_bitmap(side, side));
    if (logged_in)
      automap_draw_map(*map, model->grid, model->map_size);
    else
      map->Clear(vesk_color(0, 0, 0));
  }
  void repaint_view() override
  {
    if (!map)
      redraw_map();
    const int side = model->view_size;
    if (!view || view->GetWidth() != side)
      view.reset(new vesk_bitmap(side, side));
    automap_draw_view(*view, *model, *map, logged_in, nullptr);
  }
  void wall_bump() override { ++bumps; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  // The toolkit's bitmaps need its base library, not a display.
  static wxInitializer toolkit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider in(data, size);
  drawing_host host;
  // Small maps keep the drawing quick; the size steps below reach larger ones.
  vesk_automap_model model(in.ConsumeIntegralInRange<int>(5, 13), &host);
  host.model = &model;
  model.step_jitter = no_jitter;
  int steps = 0;
  while (in.remaining_bytes() > 0 && ++steps < 64) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
      std::string record = in.ConsumeRandomLengthString(4500);
      model.display_socket_data(record.data(), (int)record.size());
      break;
    }
    case 1: {
      const std::string payload = in.ConsumeRandomLengthString(16);
      const dirs_record d = parse_dirs_record(payload.c_str());
      fuzz_check(d.switch_state >= -1 && d.switch_state <= 1);
      if (d.has_exits) {
        for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
          const int lit = direction_highlight(i, d.exits);
          fuzz_check(lit >= -1 && lit <= 1);
        }
        model.set_exits(d.exits);
        host.repaint_view();
      }
      break;
    }
    case 2:
      model.walk_fail(in.ConsumeRandomLengthString(12).c_str());
      break;
    case 3:
      model.periodic_update();
      break;
    case 4: {
      const int x = in.ConsumeIntegralInRange<int>(-20, 800), y = in.ConsumeIntegralInRange<int>(-20, 800);
      if (model.pointer_moved(x, y))
        host.repaint_view();
      fuzz_check(model.hover_sector >= 0 && model.hover_sector <= 10);
      break;
    }
    case 5:
      if (in.ConsumeBool())
        model.pointer_left();
      else
        model.pointer_entered();
      host.repaint_view();
      break;
    case 6:
      switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        model.incr_size();
        break;
      case 1:
        model.decr_size();
        break;
      case 2:
        model.set_size(in.ConsumeIntegralInRange<int>(-3, 17));
        break;
      default:
        model.full_clear();
        break;
      }
      break;
    default:
      host.logged_in = !host.logged_in;
      model.redraw();
      break;
    }
    fuzz_check((model.map_size & 1) || model.map_size >= AUTOMAP_MIN_SIZE);
    fuzz_check(model.pending_count() <= AUTOMAP_MAX_PENDING);
  }
  // The transitions come to rest, drawing every step.
  long limit = (long)(model.pending_count() + 1) * (4L * 40 * 2 + 20) + 100;
  while (model.transition_active && limit-- > 0)
    model.periodic_update();
  fuzz_check(!model.transition_active);
  fuzz_check(!model.in_transition());
  host.repaint_view();
  fuzz_check(host.map && host.map->GetWidth() == model.map_extent + 1);

  // The display's frame and title strip around a view of this size.
  vesk_bitmap display(model.view_size + 2, model.view_size + 23);
  automap_title title;
  title.logged_in = host.logged_in;
  automap_draw_display(display, display.GetWidth(), display.GetHeight(), title, nullptr, vesk_color(128, 128, 128));
  return 0;
}
