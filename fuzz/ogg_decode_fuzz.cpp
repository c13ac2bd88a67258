// Feeds arbitrary bytes as a sound file through the decoder the soundpack
// uses, then through the fades, as loading an effect does: whatever the file
// holds, the decoded size stays within the limit and the fades stay inside
// the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "audio/ogg_decode.h"
#include "util/debug_log.h"

namespace {

std::string decode_path;

void remove_file() { unlink(decode_path.c_str()); }

std::string set_up()
{
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_client_debug_log_level = 3;
  char path[] = "/tmp/ombrith-fuzz-XXXXXX.ogg";
  int fd = mkstemps(path, 4);
  if (fd < 0)
    std::abort();
  close(fd);
  decode_path = path;
  std::atexit(remove_file);
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const std::string path = set_up();
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    std::abort();
  if (size && std::fwrite(data, 1, size, f) != size)
    std::abort();
  std::fclose(f);

  // A small limit too, so the size checks are reached with little input.
  for (int limit : {1764000, 4096}) {
    vesk_oggdec_output out;
    int result = vesk_ogg_decode_from_file_to_memory(path.c_str(), limit, &out);
    if (result == OGGDEC_OK) {
      if (out.size < 0 || out.size > limit)
        std::abort();
      out.apply_audio_fadein(5);
      out.apply_audio_fadeout(5);
    } else if (out.data) {
      std::abort();
    }
    std::free(out.data);
  }
  return 0;
}
