/*
 * Captures what an ALSA player plays by routing a PCM device into a FIFO, and builds reference
 * samples to compare it with. The constructor writes the .asoundrc entry, makes the FIFO, opens
 * its read end and starts a thread running drain(). drain() cuts the raw bytes into 4-byte stereo
 * frames and hands each to take_frame(), which groups sound into segments split by 100 ms of
 * silence. segments(), wait_segments() and frames() read that state under the same mutex. The free
 * functions trim, widen, fade, decode or synthesize samples for comparison.
 */
#include "audio_capture.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "process_util.h"
#include "test_support.h"

namespace {
// Frames of 0, 0 that end a stretch of sound: 100 ms.
const uint64_t SILENCE_FRAMES = 4410;
// Samples kept at most, so a runaway stream cannot fill the memory.
const size_t STORE_LIMIT = 8u << 20;
} // namespace

audio_fifo_device::audio_fifo_device(const std::string &home, const std::string &name)
    : fifo_(home + "/" + (name.empty() ? std::string("audio") : name) + ".fifo"), fd_(-1), stop_(false), frames_(0),
      silent_run_(0), stored_(0)
{
  const std::string config = home + "/.asoundrc";
  const std::string device = "pcm." + (name.empty() ? std::string("!default") : name) +
                             " {\n"
                             "  type file\n"
                             "  slave.pcm \"null\"\n"
                             "  file \"" + fifo_ + "\"\n"
                             "  format \"raw\"\n"
                             "}\n";
  // With no name the file is replaced, so the default device must be made first; a named device is
  // appended to what is already there.
  write_file(config, name.empty() ? device : read_file(config) + device);
  // Removes a FIFO left by an earlier run so mkfifo can succeed; if mkfifo or open fails, fd_
  // stays -1, ok() is false and no thread starts.
  unlink(fifo_.c_str());
  if (mkfifo(fifo_.c_str(), 0600) != 0)
    return;
  // Opened without waiting for a writer; the player opens its end when its
  // stream starts.
  fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0)
    thread_ = std::thread([this] { drain(); });
}

audio_fifo_device::~audio_fifo_device()
{
  // The drain thread checks stop_ after each poll of at most 50 ms, so the join waits about that
  // long.
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  if (fd_ >= 0)
    close(fd_);
}

void audio_fifo_device::take_frame(int16_t left, int16_t right)
{
  ++frames_;
  if (left == 0 && right == 0) {
    // Silence before any sound is neither stored nor ends a segment.
    if (current_.empty())
      return;
    // Silence inside a segment is kept as zeros until the run reaches SILENCE_FRAMES; the 4410th
    // silent frame in a row ends the segment.
    if (++silent_run_ < SILENCE_FRAMES) {
      current_.push_back(0);
      current_.push_back(0);
      return;
    }
    // Drops the 4409 zero frames pushed for this run (8818 samples), so the segment ends at its
    // last frame that is not 0, 0.
    current_.resize(current_.size() - 2 * (silent_run_ - 1));
    done_.push_back(std::move(current_));
    current_.clear();
    silent_run_ = 0;
    return;
  }
  silent_run_ = 0;
  // Past STORE_LIMIT sound frames are still counted in frames_ but not kept; zero padding never
  // counts toward stored_.
  if (stored_ >= STORE_LIMIT)
    return;
  current_.push_back(left);
  current_.push_back(right);
  stored_ += 2;
}

void audio_fifo_device::drain()
{
  // Four spare bytes leave room for the up to three bytes of a split frame ahead of a full read.
  unsigned char buffer[16384 + 4];
  size_t pending = 0;
  while (!stop_) {
    struct pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0)
      continue;
    ssize_t n = read(fd_, buffer + pending, 16384);
    if (n <= 0) {
      // No writer at the moment (EOF) or nothing yet.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    size_t have = pending + (size_t)n;
    // Example: pending 2 and a read of 11 give have 13, whole 12 (three frames) and 1 byte moved
    // to the front.
    size_t whole = have / 4 * 4;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (size_t i = 0; i < whole; i += 4) {
        int16_t left, right;
        std::memcpy(&left, buffer + i, 2);
        std::memcpy(&right, buffer + i + 2, 2);
        take_frame(left, right);
      }
    }
    pending = have - whole;
    std::memmove(buffer, buffer + whole, pending);
    // Keeps the player from running flat out: a few dozen times real time
    // is plenty.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<std::vector<int16_t>> audio_fifo_device::segments()
{
  std::lock_guard<std::mutex> hold(mutex_);
  return done_;
}

bool audio_fifo_device::wait_segments(size_t n, double seconds)
{
  return wait_until(
      [&] {
        std::lock_guard<std::mutex> hold(mutex_);
        return done_.size() >= n;
      },
      seconds);
}

uint64_t audio_fifo_device::frames()
{
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_;
}

std::vector<int16_t> trim_silence(const std::vector<int16_t> &s)
{
  // Works in frame indices; 0,0,3,4,0,0 gives begin 1 and end 2 and returns 3,4; an all-silent
  // input returns an empty vector.
  size_t begin = 0, end = s.size() / 2;
  while (begin < end && s[2 * begin] == 0 && s[2 * begin + 1] == 0)
    ++begin;
  while (end > begin && s[2 * end - 2] == 0 && s[2 * end - 1] == 0)
    --end;
  return std::vector<int16_t>(s.begin() + (long)(2 * begin), s.begin() + (long)(2 * end));
}

std::vector<int16_t> mono_to_stereo(const std::vector<int16_t> &mono)
{
  std::vector<int16_t> out;
  out.reserve(mono.size() * 2);
  for (int16_t s : mono) {
    out.push_back(s);
    out.push_back(s);
  }
  return out;
}

std::vector<int16_t> with_fades(std::vector<int16_t> samples, int channels)
{
  // k counts samples, not frames: 441 for stereo, 220 for mono.
  long k = 5L * 44100 * channels / 1000;
  long frames = (long)samples.size() / channels;
  if (samples.empty() || frames < k)
    return samples;
  for (long i = 0; i < k; ++i) {
    // The first and last samples become 0; with k 441 the sample at i 220 from either edge is
    // scaled by 220/441.
    samples[(size_t)i] = (int16_t)((long)samples[(size_t)i] * i / k);
    size_t back = samples.size() - 1 - (size_t)i;
    samples[back] = (int16_t)((long)samples[back] * i / k);
  }
  return samples;
}

bool decode_ogg_file(const std::string &path, std::vector<int16_t> *samples, int *channels, int *rate)
{
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  OggVorbis_File vf;
  // On success the FILE belongs to vf and ov_clear closes it, so it is closed here only on
  // failure.
  if (ov_open(f, &vf, nullptr, 0) < 0) {
    std::fclose(f);
    return false;
  }
  vorbis_info *info = ov_info(&vf, -1);
  *channels = info->channels;
  *rate = (int)info->rate;
  samples->clear();
  char chunk[4096];
  for (;;) {
    int bitstream = 0;
    // Requests little-endian, 16-bit, signed output; n is a count of bytes.
    long n = ov_read(&vf, chunk, sizeof(chunk), 0, 2, 1, &bitstream);
    if (n < 0) {
      ov_clear(&vf);
      return false;
    }
    if (n == 0)
      break;
    size_t at = samples->size();
    samples->resize(at + (size_t)n / 2);
    std::memcpy(samples->data() + at, chunk, (size_t)n / 2 * 2);
  }
  ov_clear(&vf);
  return true;
}

std::vector<float> test_tone(double seconds, int channels, double frequency, double amplitude, int rate)
{
  size_t frames = (size_t)(seconds * rate);
  std::vector<float> out(frames * (size_t)channels);
  const double two_pi = 6.28318530717958647692;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * (size_t)channels + (size_t)c] =
          (float)(amplitude * std::sin(two_pi * frequency * (1.0 + 0.5 * c) * (double)i / rate));
  return out;
}
