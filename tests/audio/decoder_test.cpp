// Decoding Ogg Vorbis files the tests make with libvorbisenc, and the fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/ogg_decode.h"
#include "audio_capture.h"
#include "ogg_writer.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A decoder result that frees its data.
struct decoded : vesk_oggdec_output {
  decoded() = default;
  decoded(const decoded &) = delete;
  // Copying is deleted so two objects never free the same buffer, and std::free of a null pointer
  // does nothing, so a result that a failed decode left without data is destroyed without harm.
  ~decoded() { std::free(data); }
};

class Decoder : public ::testing::Test {
protected:
  // Each test gets a new log_capture, built before any decode runs, so the warning texts checked
  // below come from that test's own calls.
  void SetUp() override { log.reset(new log_capture(3)); }

  // The default limit of 1764000 bytes is 10 s of 44100 Hz stereo at 2 bytes a sample (10 × 44100
  // × 4), so SizeLimit's 11 s stereo file is over it while 11 s of mono (970200 bytes) fits.
  int decode(const std::string &path, decoded &out, int max = 1764000)
  {
    return vesk_ogg_decode_from_file_to_memory(path.c_str(), max, &out);
  }
  std::string make(const std::string &name, const std::vector<float> &samples, int channels, int rate = 44100)
  {
    std::string path = dir.file(name), error;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed write still returns the path, and the decode that follows then fails.
    EXPECT_TRUE(write_ogg_vorbis(path, samples, channels, rate, 0.4f, &error)) << error;
    return path;
  }

  temp_dir dir;
  std::unique_ptr<log_capture> log;
};

int16_t sample(const vesk_oggdec_output &o, size_t i)
{
  int16_t s;
  // memcpy reads the i-th 16-bit sample in host byte order from the char buffer without assuming
  // int16_t alignment or breaking aliasing rules.
  std::memcpy(&s, o.data + 2 * i, 2);
  return s;
}

TEST_F(Decoder, MonoAndStereoDecodeToTheirSamples)
{
  for (int channels : {1, 2}) {
    std::vector<float> tone = test_tone(0.5, channels, 440, 0.5);
    std::string path = make("tone" + std::to_string(channels) + ".ogg", tone, channels);
    decoded out;
    ASSERT_EQ(decode(path, out), OGGDEC_OK) << channels;
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, channels);
    // size counts bytes: the interleaved sample count times 2, e.g. 0.5 s of mono at 44100 Hz is
    // 22050 samples and 44100 bytes.
    ASSERT_EQ((size_t)out.size, tone.size() * 2) << "every frame, nothing more";
    // Lossy, but close to the tone on each channel (the channels have
    // different frequencies, so a swap would show).
    for (int c = 0; c < channels; ++c) {
      double error = 0, power = 0;
      // Starting at c and stepping by the channel count visits only channel c's samples in the
      // interleaved data.
      for (size_t i = (size_t)c; i < tone.size(); i += (size_t)channels) {
        double want = tone[i] * 32767.0;
        error += (sample(out, i) - want) * (sample(out, i) - want);
        power += want * want;
      }
      // Relative RMS error: the square root of the summed squared differences over the summed
      // squared wanted values, which must stay under 2%.
      EXPECT_LT(std::sqrt(error / power), 0.02) << "channel " << c;
    }
  }
}

TEST_F(Decoder, FilesThatAreNotUsableOggVorbis)
{
  std::string good;
  ASSERT_TRUE(encode_ogg_vorbis(&good, test_tone(2.0, 2, 300, 0.4), 2, 44100));
  std::string corrupted = good;
  // XOR with 0x55 flips four bits of the byte three quarters of the way into a copy, leaving good
  // whole for the headers-cut case.
  corrupted[good.size() * 3 / 4] ^= 0x55;
  const struct {
    const char *name;
    std::string content;
    int result;
    const char *report;
  } cases[] = {
      {"empty.ogg", "", OGGDEC_BAD_FORMAT, "not an Ogg bitstream?"},
      {"text.ogg", "This is not a sound file at all, just some words.\n", OGGDEC_BAD_FORMAT, "not an Ogg bitstream?"},
      {"headers-cut.ogg", good.substr(0, 100), OGGDEC_BAD_FORMAT, "not an Ogg bitstream?"},
      {"wave.ogg", "RIFF\x24\x00\x00\x00WAVEfmt " + std::string(200, '\x01'), OGGDEC_BAD_FORMAT,
       "not an Ogg bitstream?"},
  };
  for (const auto &c : cases) {
    write_file(dir.file(c.name), c.content);
    decoded out;
    EXPECT_EQ(decode(dir.file(c.name), out), c.result) << c.name;
    EXPECT_EQ(out.data, nullptr) << c.name;
    // Besides the result code, each failure must leave data null and log the warning with the
    // case's reason.
    EXPECT_TRUE(contains(log->text(), std::string("Warning in vesk_ogg_decode_from_file_to_memory() - ") + c.report))
        << c.name << "\n" << log->text();
  }

  // A damaged page in the middle: the decoder either stops with an error or
  // gives fewer samples, never more and never garbage past the data.
  write_file(dir.file("damaged.ogg"), corrupted);
  decoded damaged;
  int r = decode(dir.file("damaged.ogg"), damaged);
  // 2 s of stereo is 88200 frames of 4 bytes, 352800 bytes in all, so an OK result must give less
  // than the intact file would.
  if (r == OGGDEC_OK)
    EXPECT_LT(damaged.size, 2 * 2 * 88200);
  else
    EXPECT_EQ(r, OGGDEC_BAD_FORMAT);
}

TEST_F(Decoder, ATruncatedFileGivesTheSamplesOfItsWholePages)
{
  std::string good;
  ASSERT_TRUE(encode_ogg_vorbis(&good, test_tone(3.0, 2, 300, 0.4), 2, 44100));
  write_file(dir.file("whole.ogg"), good);
  // Dropping the last 10 bytes leaves the final page incomplete; the memcmp then checks that the
  // shorter output is an exact prefix of the whole one.
  write_file(dir.file("cut.ogg"), good.substr(0, good.size() - 10));
  decoded whole, cut;
  ASSERT_EQ(decode(dir.file("whole.ogg"), whole), OGGDEC_OK);
  ASSERT_EQ(decode(dir.file("cut.ogg"), cut), OGGDEC_OK);
  EXPECT_LT(cut.size, whole.size);
  EXPECT_GT(cut.size, 0);
  EXPECT_EQ(std::memcmp(cut.data, whole.data, (size_t)cut.size), 0);
}

TEST_F(Decoder, WhatCannotBeOpened)
{
  // A directory and a FIFO exist under these names; both must fail like the missing file, with the
  // same warning naming the path.
  mkdir(dir.file("folder.ogg").c_str(), 0700);
  mkfifo(dir.file("pipe.ogg").c_str(), 0600);
  for (const char *name : {"missing.ogg", "folder.ogg", "pipe.ogg"}) {
    decoded out;
    EXPECT_EQ(decode(dir.file(name), out), OGGDEC_CANNOT_OPEN) << name;
    EXPECT_TRUE(contains(log->text(), "Warning in vesk_ogg_decode_from_file_to_memory() - unable to open file '" +
                                          dir.file(name) + "'."))
        << name;
  }
}

TEST_F(Decoder, SizeLimit)
{
  // 11 s of stereo decodes to 11 × 44100 × 4 bytes: over the limit; mono
  // of the same length fits.
  std::string stereo = make("stereo11.ogg", test_tone(11.0, 2, 200, 0.3), 2);
  std::string mono = make("mono11.ogg", test_tone(11.0, 1, 200, 0.3), 1);
  decoded big, fits;
  EXPECT_EQ(decode(stereo, big), OGGDEC_TOO_LARGE);
  EXPECT_EQ(big.data, nullptr);
  // The estimate is 11 × 44100 × 4 = 1940400 bytes, above the 1764000 default.
  EXPECT_TRUE(contains(log->text(), "file is too large for constraint, estimated size 1940400."));
  ASSERT_EQ(decode(mono, fits), OGGDEC_OK);
  EXPECT_EQ(fits.size, 11 * 44100 * 2);

  decoded tiny;
  // A limit under 1024 is refused on its own: the mono file that fit above now gives
  // OGGDEC_TOO_LARGE.
  EXPECT_EQ(decode(mono, tiny, 1023), OGGDEC_TOO_LARGE);
  EXPECT_TRUE(contains(log->text(), "vesk_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes."));
}

TEST_F(Decoder, OtherRatesAndChannelCountsAreDecodedAsTheyAre)
{
  const struct {
    int channels, rate;
  } cases[] = {{1, 22050}, {3, 44100}};
  for (const auto &c : cases) {
    std::string path = make("other" + std::to_string(c.channels) + "-" + std::to_string(c.rate) + ".ogg",
                            test_tone(0.2, c.channels, 500, 0.3, c.rate), c.channels, c.rate);
    decoded out;
    ASSERT_EQ(decode(path, out), OGGDEC_OK);
    EXPECT_EQ(out.rate, c.rate);
    EXPECT_EQ(out.channels, c.channels);
  }
}

// Fades on data made here: ramps of 220 samples (mono) and 441 (stereo,
// counting interleaved samples) at 44100 Hz.
TEST(Fades, RampBothEndsOfTheData)
{
  const struct {
    int channels, frames, value;
    long ramp; // samples ramped at each end; 0 when the data is left alone
  } cases[] = {
      {1, 1000, 1000, 220}, {2, 1000, -1000, 441}, {1, 220, 3000, 220}, {1, 219, 3000, 0}, {2, 440, 3000, 0},
  };
  for (const auto &c : cases) {
    // The ramp is 5 × rate × channels / 1000 truncated: 220 for mono and 441 for stereo; the cases
    // show data with fewer frames than that (219 mono, 440 stereo) is left alone, while 220 mono
    // frames are ramped.
    std::vector<int16_t> data((size_t)(c.frames * c.channels), (int16_t)c.value);
    vesk_oggdec_output o;
    o.data = reinterpret_cast<char *>(data.data());
    o.size = (int)(data.size() * 2);
    o.rate = 44100;
    o.channels = c.channels;
    o.apply_audio_fadein(5);
    o.apply_audio_fadeout(5);
    const size_t n = data.size();
    if (c.ramp == 0) {
      EXPECT_EQ(data, std::vector<int16_t>(n, (int16_t)c.value)) << c.frames;
      continue;
    }
    const long k = c.ramp;
    // 220 mono samples against two ramps of 220 overlap, so only the two ends are checked.
    if ((long)n < 2 * k) {
      // Just long enough: the two ramps overlap; both ends are 0.
      EXPECT_EQ(data.front(), 0);
      EXPECT_EQ(data.back(), 0);
      continue;
    }
    // sample × i / k, truncated toward zero; the ends are 0.
    for (long i : {0L, 1L, k / 2, k - 1}) {
      // Truncation toward zero: value -1000, k 441, i 220 gives -220000 / 441 = -498.87, so -498.
      int16_t want = (int16_t)((long)c.value * i / k);
      EXPECT_EQ(data[(size_t)i], want) << c.channels << " " << i;
      EXPECT_EQ(data[n - 1 - (size_t)i], want) << c.channels << " " << i;
    }
    // The first sample past each ramp keeps its value.
    EXPECT_EQ(data[(size_t)k], c.value);
    EXPECT_EQ(data[n - 1 - (size_t)k], c.value);
  }
}

TEST(Fades, TooBriefOrNoData)
{
  int16_t data[4000];
  for (int16_t &s : data)
    s = 500;
  vesk_oggdec_output o;
  o.data = reinterpret_cast<char *>(data);
  o.size = (int)sizeof(data);
  o.channels = 1;
  o.rate = 100; // 5 × 100 × 1 is below 1000
  o.apply_audio_fadein(5);
  o.rate = 44100;
  // A fade of 0 ms leaves the data alone as well, so all 4000 samples stay 500.
  o.apply_audio_fadeout(0);
  for (int16_t s : data)
    ASSERT_EQ(s, 500);
  vesk_oggdec_output empty;
  empty.rate = 44100;
  empty.channels = 2;
  // data and size are not set on empty; both fades must simply return.
  empty.apply_audio_fadein(5);
  empty.apply_audio_fadeout(5);
}

} // namespace
