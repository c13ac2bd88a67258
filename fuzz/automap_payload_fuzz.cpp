// Random map records through the automap: the reader must give the same
// grid again when its grid is written back and read once more, and the model
// fed with records, failed walks and ticks keeps its queue within bounds and
// always comes to rest.
//
// Build (clang): cmake -S . -B build-fuzz -G Ninja -DOMBRITH_FUZZ=ON ...
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/automap_payload fuzz-corpus/
//      build-fuzz/fuzz_automap_payload_fuzz -max_total_time=600 fuzz-corpus/automap_payload
#include <cstdint>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "panels/automap_model.h"
#include "util/debug_log.h"

namespace {

void check(bool ok)
{
  if (!ok)
    __builtin_trap();
}

int no_jitter() { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  vesk_client_debug_log_level = 0;
  const char *bytes = reinterpret_cast<const char *>(data);

  // Read, write back, read again: the same grid and codes.
  automap_grid first, second;
  automap_payload_info a = automap_read_payload(bytes, (int)size, first);
  const std::string written = automap_write_payload(first, a.move_code, a.has_zoom ? a.zoom_code : 0);
  automap_payload_info b = automap_read_payload(written.data(), (int)written.size(), second);
  check(std::memcmp(first.cell, second.cell, sizeof(first.cell)) == 0);
  check(a.move_code == b.move_code);
  check(b.has_zoom == (a.has_zoom && a.zoom_code != 0));

  // The model: records in pieces, failed walks and ticks in any order.
  FuzzedDataProvider in(data, size);
  vesk_automap_model model(in.ConsumeIntegralInRange<int>(1, 40));
  model.step_jitter = no_jitter;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {
      std::string record = in.ConsumeRandomLengthString(6000);
      model.display_socket_data(record.data(), (int)record.size());
      break;
    }
    case 1:
      model.walk_fail(in.ConsumeRandomLengthString(8).c_str());
      break;
    case 2:
      model.periodic_update();
      break;
    case 3:
      model.set_size(in.ConsumeIntegralInRange<int>(-5, 40));
      break;
    default:
      model.pointer_moved(in.ConsumeIntegralInRange<int>(-10, 800), in.ConsumeIntegralInRange<int>(-10, 800));
      check(model.hover_sector >= 0 && model.hover_sector <= 10);
      break;
    }
    check(model.pending_count() <= AUTOMAP_MAX_PENDING);
    for (const std::string &p : model.pending_maps)
      check(p.size() <= (size_t)AUTOMAP_MAX_QUEUED_PAYLOAD);
    check((model.map_size & 1) || model.map_size >= AUTOMAP_MIN_SIZE);
  }
  // Every transition ends: at most a few ticks per waiting map and pixel.
  long limit = (long)(model.pending_count() + 1) * (4L * 40 * 2 + 20) + 100;
  while (model.transition_active && limit-- > 0)
    model.periodic_update();
  check(!model.transition_active);
  check(model.pending_count() == 0);
  return 0;
}
