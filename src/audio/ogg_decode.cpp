/*
 * Decodes a whole Ogg Vorbis file through libvorbisfile into one malloc'd buffer of 16-bit signed
 * little-endian PCM, and ramps the start or end of that buffer to silence. The file is opened so
 * that a FIFO or any other non-regular file is refused without blocking. The decoded size is
 * checked against the caller's limit before anything is allocated. The fades then work in place on
 * the decoded bytes.
 */
#include "audio/ogg_decode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "util/debug_log.h"

// ---------------------------------------------------------------- fades

// The number of individual samples a fade of `milliseconds` ramps, or 0 when
// the data is too short or the fade too brief to do anything.
static int64_t fade_samples(const vesk_oggdec_output &o, int milliseconds)
{
  // k counts individual samples, not frames: 10 ms at 44100 Hz stereo gives 10 × 44100 × 2 =
  // 882000, so k = 882; a product under 1000 would round k to 0.
  int64_t product = (int64_t)milliseconds * o.rate * o.channels;
  if (product < 1000 || !o.data || o.size <= 0)
    return 0;
  int64_t k = product / 1000;
  int64_t frames = o.size / (2 * (int64_t)o.channels);
  if (frames < k)
    return 0;
  return k;
}

static void scale_sample(char *data, int64_t index, int64_t i, int64_t k)
{
  int16_t s;
  std::memcpy(&s, data + index * 2, 2);
  // The product is formed in 64 bits before dividing, so sample i of a k-sample ramp keeps i/k of
  // its value, and i = 0 gives silence.
  s = (int16_t)(s * i / k);
  std::memcpy(data + index * 2, &s, 2);
}

void vesk_oggdec_output::apply_audio_fadein(int milliseconds)
{
  int64_t k = fade_samples(*this, milliseconds);
  for (int64_t i = 0; i < k; ++i)
    scale_sample(data, i, i, k);
}

void vesk_oggdec_output::apply_audio_fadeout(int milliseconds)
{
  int64_t k = fade_samples(*this, milliseconds);
  // Counting back from the last sample, the final sample gets factor 0 and the ramp rises toward
  // earlier samples.
  int64_t last = size / 2 - 1;
  for (int64_t i = 0; i < k; ++i)
    scale_sample(data, last - i, i, k);
}

// ---------------------------------------------------------------- decoding

static void notify(int category, const char *format, ...) __attribute__((format(printf, 2, 3)));

static void notify(int category, const char *format, ...)
{
  // Messages longer than the buffer are cut off by vsnprintf.
  char text[1400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  library_code_notify(text, category, 0);
}

// Opens a regular file for reading without ever blocking (a FIFO under the
// sound's name would otherwise hang the caller).
static FILE *open_regular_file(const char *path)
{
  // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting; the type
  // check then runs on the open descriptor.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  // Blocking mode is restored for the stdio reads; if the flags cannot be read, the descriptor
  // stays non-blocking.
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *file = fdopen(fd, "rb");
  // When fdopen fails, no FILE owns the descriptor, so it is closed here.
  if (!file)
    close(fd);
  return file;
}

int vesk_ogg_decode_from_file_to_memory(const char *path, int max_size, vesk_oggdec_output *out)
{
  // A limit below 1024 bytes is reported as too large before the file is touched.
  if (max_size < 1024) {
    library_code_notify("vesk_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.", 2, 0);
    return OGGDEC_TOO_LARGE;
  }
  FILE *file = path ? open_regular_file(path) : nullptr;
  if (!file) {
    notify(64, "Warning in vesk_ogg_decode_from_file_to_memory() - unable to open file '%s'.",
           path ? path : "(null)");
    return OGGDEC_CANNOT_OPEN;
  }
  OggVorbis_File vf;
  // The file still belongs to this function at this point, so it is closed here.
  if (ov_open(file, &vf, nullptr, 0) < 0) {
    library_code_notify("Warning in vesk_ogg_decode_from_file_to_memory() - not an Ogg bitstream?", 64, 0);
    fclose(file);
    return OGGDEC_BAD_FORMAT;
  }
  // From here ov_clear closes the file.
  ov_pcm_seek(&vf, 0);
  vorbis_info *info = ov_info(&vf, -1);
  ogg_int64_t frames = info ? ov_pcm_total(&vf, -1) : -1;
  if (!info || frames < 0) {
    library_code_notify("Warning in vesk_ogg_decode_from_file_to_memory() - unable to fetch vfile info.", 64, 0);
    ov_clear(&vf);
    return OGGDEC_BAD_FORMAT;
  }
  out->rate = (int)info->rate;
  out->channels = info->channels;

  // Bytes = frames × channels × 2, computed in long long so the comparison with max_size cannot
  // overflow; 44100 stereo frames need 176400 bytes.
  long long size = (long long)frames * info->channels * 2;
  if (size > max_size) {
    notify(64, "Warning in vesk_ogg_decode_from_file_to_memory() - file is too large for constraint, estimated size %ld.",
           (long)size);
    ov_clear(&vf);
    return OGGDEC_TOO_LARGE;
  }

  char *data = nullptr;
  // A stream with zero frames keeps data null and still succeeds with size 0.
  if (size > 0) {
    data = static_cast<char *>(std::malloc((size_t)size));
    if (!data) {
      notify(1, "Error in vesk_ogg_decode_from_file_to_memory() - unable to allocate %ld bytes.", (long)size);
      ov_clear(&vf);
      return 4;
    }
  }
  long total = 0;
  char chunk[4096];
  while (total < size) {
    int bitstream = 0;
    // The arguments ask for little-endian, 2-byte, signed samples, which is the layout of the
    // output.
    long n = ov_read(&vf, chunk, (int)sizeof(chunk), 0, 2, 1, &bitstream);
    if (n == 0)
      break;
    if (n < 0) {
      library_code_notify("Warning in vesk_ogg_decode_from_file_to_memory() - error in ogg bitstream.", 64, 0);
      std::free(data);
      ov_clear(&vf);
      return OGGDEC_BAD_FORMAT;
    }
    // Output beyond the predicted size is cut to fit, so the copy never runs past the buffer.
    if (total + n > size) {
      notify(128, "Warning in vesk_ogg_decode_from_file_to_memory() - read data past end of buffer?  Got %ld, expected %ld.",
             total + n, (long)size);
      n = (long)size - total;
    }
    std::memcpy(data + total, chunk, (size_t)n);
    total += n;
  }
  // A stream shorter than predicted is kept with the bytes actually decoded, and out->size records
  // that shorter length.
  if (total < size)
    notify(128, "Warning in vesk_ogg_decode_from_file_to_memory() - done reading, total size %ld, expected %ld.", total,
           (long)size);
  out->data = data;
  // total never exceeds size, which is at most max_size, so the cast to int loses nothing.
  out->size = (int)total;
  ov_clear(&vf);
  return OGGDEC_OK;
}
