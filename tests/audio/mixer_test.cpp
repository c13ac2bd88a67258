// The mixer without a device: the tests call the stream callback and the
// mixer themselves and compare the samples.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_output.h"

// The replacements below pair malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts heap allocations and frees made by the thread that sets the flag, to
// show that the callback thread does neither.
static thread_local int count_heap_use = 0;
static std::atomic<long> heap_calls(0);

void *operator new(std::size_t n)
{
  if (count_heap_use)
    ++heap_calls;
  if (void *p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
  if (count_heap_use && p)
    ++heap_calls;
  std::free(p);
}

void operator delete(void *p, std::size_t) noexcept { operator delete(p); }

namespace {

typedef vesk_audio_object audio;

// Audio on as if the stream were running; everything dropped afterwards.
class Mixer : public ::testing::Test {
protected:
  void SetUp() override
  {
    audio::global_audio_enabled = 1;
    audio::global_audio_starting = 0;
  }
  void TearDown() override
  {
    audio::global_audio_enabled = 0;
    audio::global_audio_starting = 0;
    audio::clear_queues();
  }
};

// Pulls stereo frames from the mixer until nothing plays any more (or a
// limit); the frames are interleaved left, right.
std::vector<int16_t> mix_until_silent(size_t limit = 1000000)
{
  std::vector<int16_t> out;
  while (audio::play_list_length() > 0 && out.size() < 2 * limit) {
    int16_t l, r;
    audio::fetch_channel_data(&l, &r);
    out.push_back(l);
    out.push_back(r);
  }
  return out;
}

// Frames the objects contributed: the last call that found them finished
// outputs what the rest of the list gave (here: nothing, 0, 0).
size_t contributed_frames(const std::vector<int16_t> &mixed) { return mixed.size() / 2 - 1; }

TEST(Limiter, FollowsTheCurve)
{
  const struct {
    int32_t in;
    int16_t out;
  } cases[] = {
      {0, 0},           {16383, 16383},   {-16383, -16383}, {16384, 16384},   {-16384, -16384},
      {32767, 20479},   {32768, 20480},   {-32768, -20480}, {65534, 24575},   {65536, 24576},
      {131071, 28671},  {131072, 28672},  {-131072, -28671}, {262143, 32767}, {-262143, -32767},
      {262144, 32767},  {300000, 32767},  {-300000, -32767}, {2147483647, 32767}, {-2147483647 - 1, -32767},
  };
  for (const auto &c : cases)
    EXPECT_EQ(audio::limit_sample(c.in), c.out) << c.in;
}

TEST(Limiter, IsContinuousToOneUnitAndNeverMinus32768)
{
  int previous = audio::limit_sample(-300001);
  for (int32_t s = -300000; s <= 300000; ++s) {
    int v = audio::limit_sample(s);
    ASSERT_LE(std::abs(v - previous), 1) << s;
    ASSERT_NE(v, -32768) << s;
    previous = v;
  }
}

TEST_F(Mixer, NothingPlayingIsSilenceAndTheCallbackReportsTheSwitch)
{
  std::vector<int16_t> out(2 * 64, 1234);
  audio::global_audio_starting = 1;
  EXPECT_EQ(patestCallback(nullptr, out.data(), 64, nullptr, 0, nullptr), paContinue);
  EXPECT_EQ(out, std::vector<int16_t>(2 * 64, 0));
  EXPECT_EQ(audio::global_audio_starting, 0) << "the first callback ends the start-up";

  audio::global_audio_enabled = 0;
  EXPECT_EQ(patestCallback(nullptr, out.data(), 64, nullptr, 0, nullptr), paComplete);
}

TEST_F(Mixer, PlayoutsPlayTheirWholeFramesExactly)
{
  const int16_t samples[] = {100, -200, 300, -400, 500};
  const struct {
    int channels;
    int64_t bytes;
    std::vector<int16_t> frames; // interleaved output
  } cases[] = {
      {1, 4, {100, 100, -200, -200}},
      {1, 5, {100, 100, -200, -200}},
      {1, 10, {100, 100, -200, -200, 300, 300, -400, -400, 500, 500}},
      {1, 1, {}},
      {2, 7, {100, -200}},
      {2, 8, {100, -200, 300, -400}},
      {2, 3, {}},
      {2, 0, {}},
  };
  for (const auto &c : cases) {
    vesk_atomic_counter counter;
    if (c.channels == 1)
      new vesk_audio_playout_mono_memory(samples, c.bytes, &counter);
    else
      new vesk_audio_playout_stereo_memory(samples, c.bytes, &counter);
    EXPECT_EQ(counter.get(), 1);
    std::vector<int16_t> mixed = mix_until_silent();
    ASSERT_FALSE(mixed.empty());
    // The last frame is the call that found the object finished.
    EXPECT_EQ(std::vector<int16_t>(mixed.begin(), mixed.end() - 2), c.frames) << c.channels << " " << c.bytes;
    EXPECT_EQ(mixed[mixed.size() - 2], 0);
    EXPECT_EQ(mixed.back(), 0);
    audio::clear_queues();
    EXPECT_EQ(counter.get(), 0);
  }
}

TEST_F(Mixer, TwoSoundsAreSummedThroughTheLimiter)
{
  const struct {
    int16_t a, b;
    int16_t out;
  } cases[] = {
      {32767, 32767, 24575}, {-32767, -32767, -24576}, {10000, -3000, 7000}, {16000, 16000, 20288}, {12000, 4384, 16384},
  };
  for (const auto &c : cases) {
    int16_t left_a[] = {c.a, 0}, left_b[] = {c.b, 0};
    new vesk_audio_playout_stereo_memory(left_a, 4, nullptr);
    new vesk_audio_playout_stereo_memory(left_b, 4, nullptr);
    int16_t l, r;
    audio::fetch_channel_data(&l, &r);
    EXPECT_EQ(l, c.out) << c.a << " + " << c.b;
    EXPECT_EQ(r, 0);
    mix_until_silent();
    audio::clear_queues();
  }
}

TEST_F(Mixer, SynthesisedSounds)
{
  // The wall bump: a triangle wave stepping by 74, turning at ±8192.
  new vesk_audio_wall_bump();
  std::vector<int16_t> bump = mix_until_silent();
  ASSERT_EQ(contributed_frames(bump), 660u);
  EXPECT_EQ(bump[0], 74);
  EXPECT_EQ(bump[2], 148);
  EXPECT_EQ(bump[4], 222);
  int top = 0, bottom = 0;
  for (size_t i = 0; i < bump.size(); i += 2) {
    ASSERT_EQ(bump[i], bump[i + 1]) << "both channels";
    top = std::max(top, (int)bump[i]);
    bottom = std::min(bottom, (int)bump[i]);
  }
  EXPECT_GE(top, 8192);
  EXPECT_LT(top, 8192 + 74);
  EXPECT_LE(bottom, -8192);
  EXPECT_GT(bottom, -8192 - 74 * 2);
  audio::clear_queues();

  // The click: 351 pairs, the same on both channels, loud at first and
  // dying away.
  new vesk_audio_noise_tick();
  std::vector<int16_t> tick = mix_until_silent();
  ASSERT_EQ(contributed_frames(tick), 351u);
  long early = 0, late = 0;
  for (size_t f = 0; f < 351; ++f) {
    ASSERT_EQ(tick[2 * f], tick[2 * f + 1]);
    if (f < 50)
      early += std::abs(tick[2 * f]);
    else if (f >= 301)
      late += std::abs(tick[2 * f]);
  }
  EXPECT_GT(early, 0);
  EXPECT_GT(early, 4 * late);
  audio::clear_queues();

  // White noise of 100 ms: 4410 samples, 4409 pairs within -2048..2047, the
  // channels independent.
  new vesk_audio_white_noise(100);
  std::vector<int16_t> noise = mix_until_silent();
  ASSERT_EQ(contributed_frames(noise), 4409u);
  int differ = 0;
  for (size_t f = 0; f < 4409; ++f) {
    ASSERT_GE(noise[2 * f], -2048);
    ASSERT_LE(noise[2 * f], 2047);
    differ += noise[2 * f] != noise[2 * f + 1];
  }
  EXPECT_GT(differ, 4000);
}

// The Sound page's test sound: two notes of 0.2 s, 660 Hz then 880 Hz,
// faded in and out, at most a quarter of full scale, on both channels.
TEST_F(Mixer, TheTestToneIsTwoFadedNotes)
{
  new vesk_audio_test_tone();
  std::vector<int16_t> tone = mix_until_silent();
  ASSERT_EQ(contributed_frames(tone), 2u * VESK_TEST_TONE_NOTE_FRAMES);
  const struct {
    int first;
    int cycles; // whole periods in the note: 660 and 880 Hz over 0.2 s
  } notes[] = {{0, 132}, {VESK_TEST_TONE_NOTE_FRAMES, 176}};
  for (const auto &note : notes) {
    SCOPED_TRACE(note.first);
    int rises = 0, peak = 0;
    for (int f = note.first; f < note.first + VESK_TEST_TONE_NOTE_FRAMES; ++f) {
      ASSERT_EQ(tone[2 * f], tone[2 * f + 1]) << "both channels";
      ASSERT_EQ(tone[2 * f], vesk_audio_test_tone::sample(f));
      rises += f > note.first && tone[2 * f - 2] < 0 && tone[2 * f] >= 0;
      peak = std::max(peak, std::abs((int)tone[2 * f]));
      // Within the fades the level stays under the ramp.
      const int edge = std::min(f - note.first, note.first + VESK_TEST_TONE_NOTE_FRAMES - 1 - f);
      if (edge < VESK_TEST_TONE_FADE_FRAMES) {
        ASSERT_LE(std::abs((int)tone[2 * f]), 8192 * edge / VESK_TEST_TONE_FADE_FRAMES + 1) << f;
      }
    }
    EXPECT_NEAR(rises, note.cycles, 1);
    EXPECT_GE(peak, 8180);
    EXPECT_LE(peak, 8192);
  }
  EXPECT_EQ(vesk_audio_test_tone::sample(2 * VESK_TEST_TONE_NOTE_FRAMES), 0);
}

TEST_F(Mixer, FinishedObjectsWaitForTheGuiThreadToDeleteThem)
{
  vesk_atomic_counter counter;
  int16_t data[] = {5, 6, 7, 8};
  new vesk_audio_playout_mono_memory(data, sizeof(data), &counter);
  new vesk_audio_wall_bump();
  EXPECT_EQ(audio::play_list_length(), 2);
  mix_until_silent();
  EXPECT_EQ(audio::play_list_length(), 0);
  EXPECT_EQ(audio::delete_list_length(), 2);
  EXPECT_EQ(counter.get(), 1) << "not deleted by the mixer";
  audio::clear_queues();
  EXPECT_EQ(audio::delete_list_length(), 0);
  EXPECT_EQ(counter.get(), 0);

  // The next sound's creation also clears the delete list.
  new vesk_audio_playout_mono_memory(data, sizeof(data), &counter);
  mix_until_silent();
  EXPECT_EQ(audio::delete_list_length(), 1);
  new vesk_audio_noise_tick();
  EXPECT_EQ(audio::delete_list_length(), 0);
  EXPECT_EQ(counter.get(), 0);
}

TEST_F(Mixer, SoundsMadeWhileAudioIsOffAreDroppedAtOnce)
{
  audio::global_audio_enabled = 0;
  vesk_atomic_counter counter;
  int16_t data[] = {1, 2, 3, 4};
  new vesk_audio_noise_tick();
  new vesk_audio_wall_bump();
  new vesk_audio_white_noise(10);
  new vesk_audio_playout_stereo_memory(data, sizeof(data), &counter);
  EXPECT_EQ(audio::play_list_length(), 0);
  EXPECT_EQ(audio::delete_list_length(), 0);
  EXPECT_EQ(counter.get(), 0);
  int16_t l = 1, r = 1;
  audio::fetch_channel_data(&l, &r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
}

TEST_F(Mixer, TheCallbackNeitherAllocatesNorFrees)
{
  vesk_atomic_counter counter;
  std::vector<int16_t> data(600, 1000);
  for (int i = 0; i < 8; ++i)
    new vesk_audio_playout_mono_memory(data.data(), (int64_t)(data.size() * 2), &counter);
  new vesk_audio_wall_bump();
  new vesk_audio_noise_tick();
  std::vector<int16_t> out(2 * 1024);
  heap_calls = 0;
  count_heap_use = 1;
  patestCallback(nullptr, out.data(), 1024, nullptr, 0, nullptr);
  count_heap_use = 0;
  EXPECT_EQ(heap_calls.load(), 0);
  // Everything finished within the buffer and waits for the GUI thread.
  EXPECT_EQ(audio::play_list_length(), 0);
  EXPECT_EQ(audio::delete_list_length(), 10);
  EXPECT_EQ(counter.get(), 8);
  audio::clear_queues();
  EXPECT_EQ(counter.get(), 0);
}

TEST_F(Mixer, CallbackThreadAndGuiThreadShareTheListsSafely)
{
  std::atomic<bool> stop(false);
  std::atomic<long> frames(0);
  std::thread callback([&] {
    std::vector<int16_t> out(2 * 256);
    while (!stop) {
      patestCallback(nullptr, out.data(), 256, nullptr, 0, nullptr);
      frames += 256;
    }
  });
  vesk_atomic_counter counter;
  std::vector<int16_t> data(200, 300);
  for (int i = 0; i < 20000; ++i) {
    if (i % 3 == 0)
      new vesk_audio_noise_tick();
    else
      new vesk_audio_playout_stereo_memory(data.data(), (int64_t)(data.size() * 2), &counter);
    if (i % 100 == 0)
      std::this_thread::yield();
  }
  // Everything plays out while the GUI side goes on clearing.
  bool drained = false;
  for (int i = 0; i < 100000 && !drained; ++i) {
    audio::clear_queues();
    drained = audio::play_list_length() == 0 && audio::delete_list_length() == 0;
    std::this_thread::yield();
  }
  stop = true;
  callback.join();
  audio::clear_queues();
  EXPECT_TRUE(drained);
  EXPECT_GT(frames.load(), 0);
  EXPECT_EQ(counter.get(), 0);
}

// ---------------------------------------------------------------- levels

// A client sound (not an effect) of a constant pair for a number of frames.
class constant_sound final : public vesk_audio_object {
public:
  constant_sound(int16_t l, int16_t r, int frames) : l(l), r(r), remaining(frames) { add_global(this); }
  int fetch_data(int16_t *left, int16_t *right) override
  {
    *left = l;
    *right = r;
    return remaining-- > 0;
  }

private:
  int16_t l, r;
  int remaining;
};

// Levels reset to full afterwards; a frame with nothing playing lets the
// mixer take new levels at once.
class Levels : public Mixer {
protected:
  void SetUp() override
  {
    Mixer::SetUp();
    audio::set_output_levels(100, 0, 100);
    settle();
  }
  void TearDown() override
  {
    Mixer::TearDown();
    audio::set_output_levels(100, 0, 100);
    settle();
  }
  static void settle()
  {
    audio::clear_queues();
    int16_t l, r;
    if (audio::play_list_length() == 0)
      audio::fetch_channel_data(&l, &r);
  }
  static std::pair<int16_t, int16_t> frame()
  {
    int16_t l, r;
    audio::fetch_channel_data(&l, &r);
    return {l, r};
  }
};

TEST(LevelGain, PercentIsExactAtTheEndsAndTheMiddle)
{
  EXPECT_EQ(vesk_percent_to_gain(100), VESK_GAIN_UNITY);
  EXPECT_EQ(vesk_percent_to_gain(50), VESK_GAIN_UNITY / 2);
  EXPECT_EQ(vesk_percent_to_gain(0), 0);
  EXPECT_EQ(vesk_percent_to_gain(-5), 0);
  EXPECT_EQ(vesk_percent_to_gain(250), VESK_GAIN_UNITY);
  EXPECT_EQ(vesk_percent_to_gain(33), 21626);
}

TEST_F(Levels, MasterLevelScalesAndRoundsToNearest)
{
  const struct {
    int percent;
    std::vector<int16_t> in, out;
  } cases[] = {
      {100, {1000, -1000, 3, -3, 32767, -32768}, {1000, -1000, 3, -3, 20479, -20480}},
      {50, {1000, -1000, 3, -3, 32767, -32768}, {500, -500, 2, -1, 16384, -16384}},
      {25, {1000, -1000, 3, -3, 2, -2}, {250, -250, 1, -1, 1, 0}},
      {0, {1000, -1000, 32767, -32768}, {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.percent);
    audio::set_output_levels(c.percent, 0, 100);
    settle();
    new vesk_audio_playout_mono_memory(c.in.data(), (int64_t)(c.in.size() * 2), nullptr);
    std::vector<int16_t> mixed = mix_until_silent();
    ASSERT_EQ(contributed_frames(mixed), c.in.size());
    for (size_t i = 0; i < c.in.size(); ++i) {
      EXPECT_EQ(mixed[2 * i], c.out[i]) << "sample " << i;
      EXPECT_EQ(mixed[2 * i + 1], c.out[i]) << "sample " << i;
    }
    settle();
  }
}

TEST_F(Levels, EffectsLevelIsRelativeToTheClientsOwnSounds)
{
  audio::set_output_levels(100, 0, 25);
  settle();
  std::vector<int16_t> effect(8, 1000);
  new constant_sound(1000, -400, 5000);
  new vesk_audio_playout_mono_memory(effect.data(), (int64_t)(effect.size() * 2), nullptr);
  EXPECT_EQ(frame(), std::make_pair((int16_t)1250, (int16_t)-150));
  // The master level scales both: (1000 + 250) / 2, (-400 + 250) / 2.
  audio::set_output_levels(50, 0, 25);
  audio::clear_queues();
  for (int i = 0; i < 1024; ++i)
    frame();
  EXPECT_EQ(audio::current_master_gain(), VESK_GAIN_UNITY / 2);
  new vesk_audio_playout_mono_memory(effect.data(), (int64_t)(effect.size() * 2), nullptr);
  EXPECT_EQ(frame(), std::make_pair((int16_t)625, (int16_t)-75));
}

// The test tone is the client's own sound: the master level applies to it,
// the effects level does not.
TEST_F(Levels, TheTestToneFollowsTheMasterLevelOnly)
{
  audio::set_output_levels(50, 0, 0);
  settle();
  new vesk_audio_test_tone();
  std::vector<int16_t> tone = mix_until_silent();
  ASSERT_EQ(contributed_frames(tone), 2u * VESK_TEST_TONE_NOTE_FRAMES);
  for (int f = 0; f < 2 * VESK_TEST_TONE_NOTE_FRAMES; f += 97)
    ASSERT_EQ(tone[2 * f], (int16_t)((vesk_audio_test_tone::sample(f) + 1) >> 1)) << f;
}

TEST_F(Levels, MuteSilencesAndUnmuteRestoresTheLevel)
{
  audio::set_output_levels(80, 1, 100);
  settle();
  new constant_sound(1000, 1000, 5000);
  EXPECT_EQ(frame(), std::make_pair((int16_t)0, (int16_t)0));
  audio::set_output_levels(80, 0, 100);
  for (int i = 0; i < 2000; ++i)
    frame();
  EXPECT_EQ(frame(), std::make_pair((int16_t)800, (int16_t)800));
}

TEST_F(Levels, ChangesRampWithoutALargeStep)
{
  new constant_sound(16000, -16000, 5000);
  EXPECT_EQ(frame().first, 16000);
  audio::set_output_levels(0, 0, 100);
  // 64/65536 of the gain per frame: 16000 * 65472 / 65536 = 15984.4, ...
  EXPECT_EQ(frame(), std::make_pair((int16_t)15984, (int16_t)-15984));
  EXPECT_EQ(frame(), std::make_pair((int16_t)15969, (int16_t)-15969));
  EXPECT_EQ(frame(), std::make_pair((int16_t)15953, (int16_t)-15953));
  // No step larger than 16000 / 1024 (rounded up, plus rounding), and
  // silence after exactly 1024 frames from the change.
  int previous = 15953;
  int frames = 3;
  while (previous != 0 && frames < 5000) {
    int now = frame().first;
    EXPECT_LE(std::abs(now - previous), 17) << "frame " << frames;
    previous = now;
    ++frames;
  }
  EXPECT_EQ(frames, 1024);
  EXPECT_EQ(audio::current_master_gain(), 0);
  // And back up in the same steps.
  audio::set_output_levels(100, 0, 100);
  EXPECT_EQ(frame().first, 16);
  EXPECT_EQ(frame().first, 31);
}

TEST_F(Levels, TheLimiterStaysTheLastStage)
{
  // Two full-scale sounds at half level: the sum 65534 is halved to 32767
  // first and then limited to 20479 (limited first and then halved it would
  // be 12288).
  audio::set_output_levels(50, 0, 100);
  settle();
  new constant_sound(32767, -32767, 10);
  new constant_sound(32767, -32767, 10);
  // (the shift rounds toward minus infinity: -32767 limits to -20480).
  EXPECT_EQ(frame(), std::make_pair((int16_t)20479, (int16_t)-20480));
  EXPECT_EQ(audio::limit_sample(32767), 20479);
}

} // namespace
