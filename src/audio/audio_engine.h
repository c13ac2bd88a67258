// The software mixer: every playing sound is a vesk_audio_object that
// produces one stereo sample pair per call. Creating one plays it (its
// constructor puts it on the play list); the output stream's callback thread
// pulls mixed, limited pairs through fetch_channel_data; finished objects go
// to the delete list and are deleted on the GUI thread, so the callback
// thread never allocates or frees memory.
//
// Before the limiter the mixer applies the player's levels: the effects (the
// soundpack's playouts) are scaled by the effects level relative to the
// client's own sounds (clicks, bumps, noise), then everything by the master
// level (0 when muted). Levels change in a ramp of at most
// VESK_GAIN_RAMP_STEP per frame so that a change does not click.
//
// Nothing here needs an audio device: the mixer runs whenever something
// calls fetch_channel_data, which is how the tests drive it.
#ifndef OMBRITH_AUDIO_AUDIO_ENGINE_H
#define OMBRITH_AUDIO_AUDIO_ENGINE_H

#include <atomic>
#include <cstdint>

#include "util/thread_mutex.h"

// A count changed and read only under its own mutex. The playouts of one
// decoded effect share one, so the effect knows how many still use its data.
class vesk_atomic_counter {
public:
  vesk_atomic_counter() : count(0) {}
  void increment()
  {
    vesk_mutex_lock hold(mutex);
    ++count;
  }
  void decrement()
  {
    vesk_mutex_lock hold(mutex);
    --count;
  }
  int get()
  {
    vesk_mutex_lock hold(mutex);
    return count;
  }

private:
  vesk_thread_mutex mutex;
  int count;
};

// Gains are fixed-point with VESK_GAIN_UNITY as 1; a ramp moves a gain by at
// most VESK_GAIN_RAMP_STEP per frame (full scale in 1024 frames, 23 ms).
enum { VESK_GAIN_UNITY = 65536, VESK_GAIN_RAMP_STEP = 64 };

// A level in per cent (clamped to 0..100) as a gain: 50 % is exactly 1/2.
int32_t vesk_percent_to_gain(int percent);

class vesk_audio_object {
public:
  vesk_audio_object() : next(nullptr), is_effect(false) {}
  // Stores the next sample pair; non-zero while the object still plays, 0
  // once it has finished (the pair of that call is not used).
  virtual int fetch_data(int16_t *left, int16_t *right) = 0;
  virtual ~vesk_audio_object() = default;
  vesk_audio_object(const vesk_audio_object &) = delete;
  vesk_audio_object &operator=(const vesk_audio_object &) = delete;

  // Puts the object at the head of the play list, then clear_queues(). Every
  // subclass constructor calls it as its last step; while audio is off the
  // object is deleted at once, so the pointer `new` returned must not be
  // used afterwards.
  static void add_global(vesk_audio_object *object);
  // While audio is off: deletes everything on the play list. Always: deletes
  // everything on the delete list. GUI thread only.
  static void clear_queues();
  // The mixer: one limited stereo pair of everything playing. Called by the
  // stream callback (and by tests).
  static void fetch_channel_data(int16_t *left, int16_t *right);
  // The limiter of the mixed sums: gain 1 up to 16384, then 1/4, 1/8, 1/16
  // and 1/32 over successive doublings, ±32767 from ±262143 on.
  static int16_t limit_sample(int32_t sum);

  // The levels the mixer moves to (GUI thread): master and effects in per
  // cent, mute silences everything without changing the master level.
  static void set_output_levels(int master_percent, int muted, int effects_percent);
  // The gains the mixer applies at this moment (mixer thread; tests).
  static int32_t current_master_gain();
  static int32_t current_effects_gain();

  // Number of objects on each list (takes the list's lock).
  static int play_list_length();
  static int delete_list_length();

  // Link to the next object of whichever list holds this one.
  vesk_audio_object *next;
  // Set by the playouts: the effects level applies to this sound.
  bool is_effect;

  static vesk_audio_object *global_audio_play_list;
  static vesk_audio_object *global_audio_delete_list;
  // Written by one thread and read by the other.
  static std::atomic<int> global_audio_enabled;
  static std::atomic<int> global_audio_starting;
  // play_mutex may be held while delete_mutex is taken, never the reverse.
  static vesk_thread_mutex play_mutex;
  static vesk_thread_mutex delete_mutex;
};

// Uniform noise from -2048 to 2047 on each channel, for a given time.
class vesk_audio_white_noise final : public vesk_audio_object {
public:
  explicit vesk_audio_white_noise(int milliseconds);
  int fetch_data(int16_t *left, int16_t *right) override;

private:
  int32_t remaining;
};

// An 8 ms click of filtered noise under a falling envelope (button clicks).
class vesk_audio_noise_tick final : public vesk_audio_object {
public:
  vesk_audio_noise_tick();
  int fetch_data(int16_t *left, int16_t *right) override;

private:
  int32_t remaining;
  int32_t total;
  int32_t accumulator;
  uint32_t generator;
};

// A 15 ms triangle wave of about 100 Hz (walking into a wall).
class vesk_audio_wall_bump final : public vesk_audio_object {
public:
  vesk_audio_wall_bump();
  int fetch_data(int16_t *left, int16_t *right) override;

private:
  int32_t remaining;
  int32_t limit;
  int32_t step;
  int16_t value;
};

// The Sound page's test sound: two notes of VESK_TEST_TONE_NOTE_FRAMES
// each, 660 Hz then 880 Hz, at a quarter of full scale, each note faded in
// and out over VESK_TEST_TONE_FADE_FRAMES so that it does not click. One of
// the client's own sounds: the master level applies, the effects level
// does not.
enum { VESK_TEST_TONE_NOTE_FRAMES = 8820, VESK_TEST_TONE_FADE_FRAMES = 441 };
class vesk_audio_test_tone final : public vesk_audio_object {
public:
  vesk_audio_test_tone();
  int fetch_data(int16_t *left, int16_t *right) override;
  // Sample `frame` of the sound (0 past its end).
  static int16_t sample(int frame);

private:
  int32_t position;
};

// Plays 16-bit samples from memory it does not own: one channel to both
// outputs (mono) or interleaved left and right (stereo). A trailing partial
// frame is not played. The counter, if any, counts the object while it
// exists.
class vesk_audio_playout_mono_memory final : public vesk_audio_object {
public:
  vesk_audio_playout_mono_memory(const void *data, int64_t size, vesk_atomic_counter *counter);
  ~vesk_audio_playout_mono_memory() override;
  int fetch_data(int16_t *left, int16_t *right) override;

private:
  int64_t position;
  const unsigned char *data;
  int64_t size;
  vesk_atomic_counter *counter;
};

class vesk_audio_playout_stereo_memory final : public vesk_audio_object {
public:
  vesk_audio_playout_stereo_memory(const void *data, int64_t size, vesk_atomic_counter *counter);
  ~vesk_audio_playout_stereo_memory() override;
  int fetch_data(int16_t *left, int16_t *right) override;

private:
  int64_t position;
  const unsigned char *data;
  int64_t size;
  vesk_atomic_counter *counter;
};

#endif
