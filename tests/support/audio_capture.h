// Real audio output on a machine without a sound card: an ALSA configuration
// in a home directory makes the default device a `file` plugin over `null`,
// writing the raw 16-bit stereo samples it plays into a FIFO; a thread of the
// test drains the FIFO and keeps the stretches that are not silent.
//
//   temp_dir home;
//   audio_fifo_device device(home.path());   // before the player starts
//   ... start the player with HOME=home ...
//   ASSERT_TRUE(device.wait_segments(1, 20));
//   std::vector<int16_t> played = device.segments()[0];
//
// `null` takes samples far faster than real time, so what is compared is the
// content, never the timing. The drain keeps going until the object goes, so
// the player never blocks on a full FIFO; stop the player first.
#ifndef OMBRITH_TEST_AUDIO_CAPTURE_H
#define OMBRITH_TEST_AUDIO_CAPTURE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class audio_fifo_device {
public:
  // Writes `home`/.asoundrc and makes the FIFO `home`/audio.fifo. With a
  // `name`, adds the device as pcm.`name` to the .asoundrc instead (after
  // the default one), with the FIFO `home`/`name`.fifo, so that a test
  // can offer the player more than one device.
  explicit audio_fifo_device(const std::string &home, const std::string &name = "");
  ~audio_fifo_device();
  audio_fifo_device(const audio_fifo_device &) = delete;
  audio_fifo_device &operator=(const audio_fifo_device &) = delete;

  bool ok() const { return fd_ >= 0; }
  // Stretches of sound between silences of at least 100 ms, as interleaved
  // left/right samples from the first to the last frame that is not 0, 0.
  std::vector<std::vector<int16_t>> segments();
  // Waits until at least n stretches have ended (been followed by silence).
  bool wait_segments(size_t n, double seconds);
  // Frames drained so far.
  uint64_t frames();

private:
  void drain();
  void take_frame(int16_t left, int16_t right);

  std::string fifo_;
  int fd_;
  std::atomic<bool> stop_;
  std::thread thread_;
  std::mutex mutex_;
  uint64_t frames_;
  std::vector<std::vector<int16_t>> done_;
  std::vector<int16_t> current_;
  uint64_t silent_run_;
  size_t stored_;
};

// The silent frames at both ends taken off interleaved stereo samples.
std::vector<int16_t> trim_silence(const std::vector<int16_t> &stereo);

// Interleaved stereo of a mono signal (each sample to both channels).
std::vector<int16_t> mono_to_stereo(const std::vector<int16_t> &mono);

// The samples of a decoded sound file with the client's 5 ms fades at both
// ends, worked out independently of the client's code: sample i of the k
// ramped samples (k = 5 × 44100 × channels / 1000) becomes sample × i / k.
std::vector<int16_t> with_fades(std::vector<int16_t> samples, int channels);

// Decodes an Ogg Vorbis file into 16-bit samples (interleaved); false if it
// cannot be decoded.
bool decode_ogg_file(const std::string &path, std::vector<int16_t> *samples, int *channels, int *rate);

// A sine of `seconds` at `frequency` and `amplitude` (0-1) on every channel,
// the right channel (if any) at a different frequency so channels cannot be
// mistaken for each other; as floats for the Ogg writer.
std::vector<float> test_tone(double seconds, int channels, double frequency, double amplitude, int rate = 44100);

#endif
