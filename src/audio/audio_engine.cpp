/*
 * Mixes every playing sound object into one stereo pair per call and defines the generated sounds
 * and memory playouts. The play list, the delete list and the gains live in statics shared by the
 * GUI thread and the mixer thread, guarded by play_mutex and delete_mutex. The GUI thread writes
 * targets and adds objects. The mixer ramps toward the targets, sums the pairs, scales them and
 * limits the result.
 */
#include "audio/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/random.h"

// The output rate the tone is written for.
static const double VESK_AUDIO_TONE_RATE = 44100.0;

// The play list is read and changed only under play_mutex, and the delete list only under
// delete_mutex.
vesk_audio_object *vesk_audio_object::global_audio_play_list = nullptr;
vesk_audio_object *vesk_audio_object::global_audio_delete_list = nullptr;
std::atomic<int> vesk_audio_object::global_audio_enabled(0);
std::atomic<int> vesk_audio_object::global_audio_starting(0);
vesk_thread_mutex vesk_audio_object::play_mutex;
vesk_thread_mutex vesk_audio_object::delete_mutex;

// Targets written by the GUI thread; the gains in use belong to the mixer
// (changed only under play_mutex).
static std::atomic<int32_t> target_master(VESK_GAIN_UNITY);
static std::atomic<int32_t> target_effects(VESK_GAIN_UNITY);
// These are changed only under play_mutex, which is why current_master_gain and
// current_effects_gain lock it.
static int32_t gain_master = VESK_GAIN_UNITY;
static int32_t gain_effects = VESK_GAIN_UNITY;

int32_t vesk_percent_to_gain(int percent)
{
  if (percent <= 0)
    return 0;
  if (percent >= 100)
    return VESK_GAIN_UNITY;
  // Truncated toward zero: 50 gives 32768 exactly, and 1 gives 655.
  return (int32_t)((int64_t)percent * VESK_GAIN_UNITY / 100);
}

void vesk_audio_object::set_output_levels(int master_percent, int muted, int effects_percent)
{
  // Muting stores a target of 0 and leaves the master percent for the caller to keep. Relaxed
  // order is enough, because the mixer only needs to see the value on some later frame.
  target_master.store(muted ? 0 : vesk_percent_to_gain(master_percent), std::memory_order_relaxed);
  target_effects.store(vesk_percent_to_gain(effects_percent), std::memory_order_relaxed);
}

int32_t vesk_audio_object::current_master_gain()
{
  vesk_mutex_lock hold(play_mutex);
  return gain_master;
}

int32_t vesk_audio_object::current_effects_gain()
{
  vesk_mutex_lock hold(play_mutex);
  return gain_effects;
}

// One frame's step of a gain toward its target.
static inline int32_t ramp_toward(int32_t gain, int32_t target)
{
  // This steps without overshooting: from 0 toward 100 the gain goes 0, 64, 100.
  if (gain < target)
    return gain + VESK_GAIN_RAMP_STEP < target ? gain + VESK_GAIN_RAMP_STEP : target;
  if (gain > target)
    return gain - VESK_GAIN_RAMP_STEP > target ? gain - VESK_GAIN_RAMP_STEP : target;
  return gain;
}

// The clicks at unity plus the effects at their gain, all at the master
// gain, rounded to the nearest integer (halves upward).
static inline int32_t apply_levels(int32_t clicks, int32_t effects, int32_t master, int32_t fx)
{
  // The clicks and the scaled effects are both at 2^16 scale, and the master brings the product to
  // 2^32. Adding 2^31 before the shift rounds: clicks 3 at master 32768 gives (3·2^31 + 2^31) >>
  // 32 = 2, that is 1.5 rounded up.
  int64_t scaled = ((int64_t)clicks * VESK_GAIN_UNITY + (int64_t)effects * fx) * master;
  return (int32_t)((scaled + ((int64_t)1 << 31)) >> 32);
}

void vesk_audio_object::add_global(vesk_audio_object *object)
{
  // A null object only clears the queues.
  if (object) {
    vesk_mutex_lock hold(play_mutex);
    object->next = global_audio_play_list;
    global_audio_play_list = object;
  }
  // While audio is off, this deletes the object just added.
  clear_queues();
}

void vesk_audio_object::clear_queues()
{
  // With audio off no callback drains the play list, so it is emptied here.
  if (!global_audio_enabled) {
    vesk_mutex_lock hold(play_mutex);
    while (vesk_audio_object *o = global_audio_play_list) {
      global_audio_play_list = o->next;
      delete o;
    }
  }
  // Detached under the lock, deleted outside it: the mixer may want the
  // lock meanwhile to hand over the next finished object.
  vesk_audio_object *finished;
  {
    vesk_mutex_lock hold(delete_mutex);
    finished = global_audio_delete_list;
    global_audio_delete_list = nullptr;
  }
  while (finished) {
    vesk_audio_object *o = finished;
    finished = o->next;
    delete o;
  }
}

int16_t vesk_audio_object::limit_sample(int32_t s)
{
  // The segments join without jumps: 16384 maps to 16384, 32768 to 20480 by both neighbouring
  // formulas, 65536 to 24576, 131072 to 28672, and 262143 to 32767.
  if (s > -16384 && s < 16384)
    return (int16_t)s;
  if (s >= 0) {
    if (s < 32768)
      return (int16_t)((s >> 2) + 12288);
    if (s < 65536)
      return (int16_t)((s >> 3) + 16384);
    if (s < 131072)
      return (int16_t)((s >> 4) + 20480);
    if (s <= 262143)
      return (int16_t)((s >> 5) + 24576);
    return 32767;
  }
  if (s > -32768)
    return (int16_t)((s >> 2) - 12288);
  if (s > -65536)
    return (int16_t)((s >> 3) - 16384);
  if (s > -131072)
    return (int16_t)((s >> 4) - 20480);
  if (s >= -262143)
    return (int16_t)((s >> 5) - 24575);
  return -32767;
}

void vesk_audio_object::fetch_channel_data(int16_t *left, int16_t *right)
{
  // The targets are read before the lock, so the GUI thread never waits on the mixer.
  const int32_t want_master = target_master.load(std::memory_order_relaxed);
  const int32_t want_effects = target_effects.load(std::memory_order_relaxed);
  play_mutex.lock();
  if (!global_audio_play_list) {
    // Silence: a new level can take effect at once without a click.
    gain_master = want_master;
    gain_effects = want_effects;
    play_mutex.unlock();
    *left = 0;
    *right = 0;
    return;
  }
  // While sounds play, each frame moves a gain by at most one ramp step.
  gain_master = ramp_toward(gain_master, want_master);
  gain_effects = ramp_toward(gain_effects, want_effects);
  // These are copied so the scaling after the unlock uses this frame's gains.
  const int32_t master = gain_master, fx = gain_effects;
  int32_t sum_left = 0, sum_right = 0;
  int32_t fx_left = 0, fx_right = 0;
  // Walking a pointer to the link lets a finished object be unlinked without tracking the previous
  // node.
  vesk_audio_object **link = &global_audio_play_list;
  while (vesk_audio_object *o = *link) {
    // The successor is saved first because moving `o` to the delete list overwrites o->next.
    vesk_audio_object *successor = o->next;
    int16_t l = 0, r = 0;
    if (o->fetch_data(&l, &r)) {
      if (o->is_effect) {
        fx_left += l;
        fx_right += r;
      } else {
        sum_left += l;
        sum_right += r;
      }
      link = &o->next;
    } else {
      // Finished: unlinked here, deleted later on the GUI thread.
      *link = successor;
      delete_mutex.lock();
      o->next = global_audio_delete_list;
      global_audio_delete_list = o;
      delete_mutex.unlock();
    }
  }
  // The lock is released before the scaling, which touches no shared state.
  play_mutex.unlock();
  // The levels, then the limiter, which stays the last stage.
  if (master == VESK_GAIN_UNITY && fx == VESK_GAIN_UNITY) {
    sum_left += fx_left;
    sum_right += fx_right;
  } else {
    sum_left = apply_levels(sum_left, fx_left, master, fx);
    sum_right = apply_levels(sum_right, fx_right, master, fx);
  }
  *left = limit_sample(sum_left);
  *right = limit_sample(sum_right);
}

// This counts under the list's lock, so the mixer cannot change the list mid-walk.
int vesk_audio_object::play_list_length()
{
  vesk_mutex_lock hold(play_mutex);
  int n = 0;
  for (vesk_audio_object *o = global_audio_play_list; o; o = o->next)
    ++n;
  return n;
}

int vesk_audio_object::delete_list_length()
{
  vesk_mutex_lock hold(delete_mutex);
  int n = 0;
  for (vesk_audio_object *o = global_audio_delete_list; o; o = o->next)
    ++n;
  return n;
}

// ---------------------------------------------------------------- generators
// Each plays while its remaining count before the call was above 1, so a
// sound of k samples contributes k-1 pairs.

vesk_audio_white_noise::vesk_audio_white_noise(int milliseconds)
    : remaining((int32_t)(milliseconds * 44100.0 / 1000.0))
{
  // At 44100 samples per second, 100 ms gives remaining 4410.
  add_global(this);
}

// Masking gives 0..4095, and adding 0xF800 wraps in 16 bits: 0 becomes -2048 and 4095 becomes
// 2047.
int vesk_audio_white_noise::fetch_data(int16_t *left, int16_t *right)
{
  *left = (int16_t)(uint16_t)((xrand() & 0xFFF) + 0xF800);
  *right = (int16_t)(uint16_t)((xrand() & 0xFFF) + 0xF800);
  return remaining-- > 1;
}

// 352 samples at 44100 Hz is about 8 ms. `total` fixes the envelope's scale while `remaining`
// counts down.
vesk_audio_noise_tick::vesk_audio_noise_tick() : remaining(352), total(352), accumulator(0), generator(689052)
{
  add_global(this);
}

int vesk_audio_noise_tick::fetch_data(int16_t *left, int16_t *right)
{
  // The envelope falls linearly from 2048 at the first sample to 5 at the last (352 · 2048 / 352
  // down to 1 · 2048 / 352).
  int32_t envelope = remaining * 2048 / total;
  generator = generator * 1103515245u + 12345u;
  int32_t noise = (int32_t)(generator & 0xFFF) - 2048;
  // The accumulator keeps 15/16 of itself each sample and adds the new weighted noise, a one-pole
  // filter that softens the click.
  accumulator = accumulator - (accumulator >> 4) + envelope * noise;
  *left = *right = (int16_t)(accumulator / 4096);
  return remaining-- > 1;
}

// Climbing by 74 reaches 8192 after 111 steps, so one triangle period is about 444 samples, close
// to 100 Hz. 661 samples is 15 ms.
vesk_audio_wall_bump::vesk_audio_wall_bump() : remaining(661), limit(8192), step(74), value(0)
{
  add_global(this);
}

int vesk_audio_wall_bump::fetch_data(int16_t *left, int16_t *right)
{
  value = (int16_t)(uint16_t)(value + step);
  if (value >= limit)
    step = -step;
  if (value <= -limit)
    step = -step;
  *left = *right = value;
  return remaining-- > 1;
}

// ---------------------------------------------------------------- test tone

vesk_audio_test_tone::vesk_audio_test_tone() : position(0) { add_global(this); }

int16_t vesk_audio_test_tone::sample(int frame)
{
  if (frame < 0 || frame >= 2 * VESK_TEST_TONE_NOTE_FRAMES)
    return 0;
  const int note = frame / VESK_TEST_TONE_NOTE_FRAMES;
  const int in_note = frame % VESK_TEST_TONE_NOTE_FRAMES;
  const double frequency = note == 0 ? 660.0 : 880.0;
  // `edge` is the distance to the nearer end of the note. Frame 8821 is note 1 (880 Hz), in_note
  // 1, so its fade is 1/441.
  const int edge = std::min(in_note, VESK_TEST_TONE_NOTE_FRAMES - 1 - in_note);
  const double fade = edge < VESK_TEST_TONE_FADE_FRAMES ? (double)edge / VESK_TEST_TONE_FADE_FRAMES : 1.0;
  const double two_pi = 6.283185307179586;
  // The phase restarts at in_note 0 for each note, where the fade is zero anyway.
  return (int16_t)std::lround(8192.0 * fade * std::sin(two_pi * frequency * in_note / VESK_AUDIO_TONE_RATE));
}

int vesk_audio_test_tone::fetch_data(int16_t *left, int16_t *right)
{
  // The tone ends after 2 · 8820 = 17640 frames.
  if (position >= 2 * VESK_TEST_TONE_NOTE_FRAMES)
    return 0;
  *left = *right = sample(position++);
  return 1;
}

// ---------------------------------------------------------------- playouts

static int16_t sample_at(const unsigned char *data, int64_t position)
{
  int16_t s;
  // memcpy reads a sample at any byte offset, in the machine's byte order.
  std::memcpy(&s, data + position, sizeof(s));
  return s;
}

vesk_audio_playout_mono_memory::vesk_audio_playout_mono_memory(const void *d, int64_t n, vesk_atomic_counter *c)
    : position(0), data(static_cast<const unsigned char *>(d)), size(d ? n : 0), counter(c)
{
  is_effect = true;
  // The counter is raised before add_global, which may delete the object at once. The destructor
  // then lowers it again, keeping the count balanced.
  if (counter)
    counter->increment();
  add_global(this);
}

vesk_audio_playout_mono_memory::~vesk_audio_playout_mono_memory()
{
  if (counter)
    counter->decrement();
}

int vesk_audio_playout_mono_memory::fetch_data(int16_t *left, int16_t *right)
{
  // Two bytes are needed per frame. With size 5 the frames at 0 and 2 play, then 4 + 1 >= 5 ends
  // the sound.
  if (position + 1 >= size)
    return 0;
  *left = *right = sample_at(data, position);
  position += 2;
  return 1;
}

vesk_audio_playout_stereo_memory::vesk_audio_playout_stereo_memory(const void *d, int64_t n,
                                                                   vesk_atomic_counter *c)
    : position(0), data(static_cast<const unsigned char *>(d)), size(d ? n : 0), counter(c)
{
  is_effect = true;
  if (counter)
    counter->increment();
  add_global(this);
}

vesk_audio_playout_stereo_memory::~vesk_audio_playout_stereo_memory()
{
  if (counter)
    counter->decrement();
}

int vesk_audio_playout_stereo_memory::fetch_data(int16_t *left, int16_t *right)
{
  // Four bytes are needed per frame. With size 10 the frames at 0 and 4 play, then 8 + 3 >= 10
  // ends the sound.
  if (position + 3 >= size)
    return 0;
  *left = sample_at(data, position);
  *right = sample_at(data, position + 2);
  position += 4;
  return 1;
}
