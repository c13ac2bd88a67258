// Decoding an Ogg Vorbis file completely into 16-bit PCM in memory, and the
// short fades that keep a sound from starting or stopping with a click.
#ifndef OMBRITH_AUDIO_OGG_DECODE_H
#define OMBRITH_AUDIO_OGG_DECODE_H

#include <cstdint>

// Decoded sound: 16-bit signed little-endian samples, interleaved when there
// are two channels. The data is allocated with malloc; the owner frees it.
class vesk_oggdec_output {
public:
  vesk_oggdec_output() : data(nullptr), size(0), rate(0), channels(0) {}

  // Ramp the first (fade-in) or last (fade-out) d × rate × channels / 1000
  // individual samples from 0 up to full scale: sample i of the ramp becomes
  // sample × i / k. Nothing is done for too little data.
  void apply_audio_fadein(int milliseconds);
  void apply_audio_fadeout(int milliseconds);

  char *data;
  int size; // bytes
  int rate;
  int channels;
};

// Results of vesk_ogg_decode_from_file_to_memory.
enum {
  OGGDEC_OK = 0,
  OGGDEC_CANNOT_OPEN = 1,
  OGGDEC_BAD_FORMAT = 2,
  OGGDEC_TOO_LARGE = 3,
};

// Decodes the file at `path` into `out` when its decoded size is at most
// `max_size` bytes. Anything but a regular file counts as not openable.
int vesk_ogg_decode_from_file_to_memory(const char *path, int max_size, vesk_oggdec_output *out);

#endif
