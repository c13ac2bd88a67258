// Encoding PCM samples as an Ogg Vorbis file with libvorbisenc: the demo
// soundpack's tool, the tests and the benchmarks make their sound files
// with it.
#ifndef OMBRITH_OGG_WRITER_H
#define OMBRITH_OGG_WRITER_H

#include <string>
#include <vector>

// `samples` are interleaved floats from -1 to 1 (frames × channels). Quality
// is libvorbisenc's VBR quality from -0.1 to 1. Returns false with a reason
// in *error when the encoder or the file refuses.
bool write_ogg_vorbis(const std::string &path, const std::vector<float> &samples, int channels, int rate,
                      float quality = 0.4f, std::string *error = nullptr);

// The same, into memory.
bool encode_ogg_vorbis(std::string *out, const std::vector<float> &samples, int channels, int rate,
                       float quality = 0.4f, std::string *error = nullptr);

#endif
