// The soundpack: sound effects the server asks for by name (the `sound`
// record), played from Ogg Vorbis files in "soundpack" under the
// configuration directory, or from a player's override of the same base name
// in "soundpack/custom". Each effect is decoded once, on first use, with a
// 5 ms fade at both ends, and played by mixer playouts, at most three of one
// effect at a time. A file the soundpack updater replaces is decoded anew
// the next time its name is played; playouts of the old samples play on.
#ifndef OMBRITH_AUDIO_SOUNDPACK_H
#define OMBRITH_AUDIO_SOUNDPACK_H

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/audio_engine.h"
#include "util/thread_mutex.h"

enum {
  SOUND_NOT_LOADED = 0,
  SOUND_LOADED = 3,
  SOUND_LOADED_CUSTOM = 5,
  SOUND_UNUSABLE = 99,
};

enum {
  // Decoded bytes one file may take: 10 s of 44.1 kHz 16-bit stereo.
  SOUND_MAX_DECODED_BYTES = 1764000,
  SOUND_MAX_PLAYOUTS = 3,
  SOUND_FADE_MS = 5,
  // Characters of an effect's key ("soundpack/" + name + ".ogg").
  SOUND_KEY_MAX = 999,
  // Distinct names without a file that are remembered (and looked for again
  // at their next request); beyond that unknown names are not kept.
  SOUND_MAX_UNKNOWN_NAMES = 4096,
};

// What became of a request to play a sound.
enum sound_request_result {
  SOUND_REQUEST_PLAYING,
  SOUND_REQUEST_NO_NAME,      // the payload names no sound
  SOUND_REQUEST_REFUSED,      // the name may not become a path under the soundpack
  SOUND_REQUEST_NOT_FOUND,    // no file for the name, or a file that does not decode
  SOUND_REQUEST_BUSY,         // the effect already plays as often as it may at once
  SOUND_REQUEST_BAD_FORMAT,   // decoded with a channel count the mixer cannot play
};

class vesk_sound_effect {
public:
  explicit vesk_sound_effect(const char *key);
  ~vesk_sound_effect();
  vesk_sound_effect(const vesk_sound_effect &) = delete;
  vesk_sound_effect &operator=(const vesk_sound_effect &) = delete;

  char *data;
  int64_t size;
  int channels;
  // "soundpack/" + the requested name (in its one spelling, see
  // vesk_normalise_relative_path) + ".ogg": the lookup key and the path
  // of the standard file relative to the configuration directory.
  char name[SOUND_KEY_MAX + 1];
  int state;
  // Playouts still using the data.
  vesk_atomic_counter counter;
  vesk_sound_effect *next;
  // The file the state came from, relative to the configuration directory
  // ("soundpack/custom/hit.ogg"), empty before: a name that reaches the
  // same file ("a/hit" and "b/hit" share custom/hit.ogg) finds this effect
  // instead of decoding and keeping the file once more. Effects are known
  // by the path, never by what the file system says about the file (a new
  // file may take the place, and the inode, of a deleted one).
  std::string file_path;
  // The file was replaced since it was loaded: the next request loads it
  // anew.
  bool stale;
};

// 1 when a sound name may become a path under the soundpack: no ".."
// component, no leading "/", no backslash, no control character. Names with
// "/" into subfolders are fine; "." and empty components are left out of the
// path (vesk_normalise_relative_path).
int vesk_sound_name_is_safe(const char *name);

class vesk_soundpack {
public:
  static vesk_soundpack *Instance();
  static vesk_soundpack *instance;

  vesk_soundpack();
  // Frees every effect; playouts of them must be gone (tests only: the one
  // instance lives as long as the process).
  ~vesk_soundpack();
  vesk_soundpack(const vesk_soundpack &) = delete;
  vesk_soundpack &operator=(const vesk_soundpack &) = delete;

  // Plays the effect named by the payload's first word and says what
  // became of the request.
  sound_request_result parse_audio_tag(const char *payload);
  // The loaded effect of a name, or null (not found, unusable or refused).
  vesk_sound_effect *get_sound_data(const char *name);
  // The effect with this key, created not loaded if missing.
  vesk_sound_effect *find_or_create_sound_effect(const char *key);
  // The effect with this key, or null.
  vesk_sound_effect *find_sound_effect(const char *key);
  // 0 when the file cannot be opened; otherwise 1 with the effect's state
  // SOUND_LOADED or SOUND_UNUSABLE.
  int load_from_file(vesk_sound_effect *effect, const char *path);
  // Any thread: the file `name` (relative to the soundpack folder, as
  // "demo/bell.ogg") was replaced. An effect loaded from it is loaded anew
  // at its name's next request.
  void note_file_replaced(const char *name);

  int effect_count();
  int unknown_name_count() const { return not_found_count; }

private:
  void link(vesk_sound_effect *effect);
  // The effect, loaded or found unusable and not stale, whose state came
  // from the file `relative` (to the configuration directory), while the
  // file at `path` (the same file) can still be opened; or null.
  vesk_sound_effect *find_same_file(const std::string &relative, const char *path);
  // Records that the effect's state came from the file `relative`.
  void remember_file(vesk_sound_effect *effect, const std::string &relative);
  // Takes in the files replaced since the last request: their effects
  // become stale.
  void take_replaced_files();
  // A stale effect made ready to load again: the same one when no playout
  // uses its samples, else a new one in its place (the old one keeps its
  // samples until its playouts have ended).
  vesk_sound_effect *renew(vesk_sound_effect *stale);
  // Frees the samples of replaced effects whose playouts have ended.
  void free_retired_samples();

  vesk_sound_effect *effects; // newest first
  // The same effects by key: a server may send thousands of names, and a
  // walk through the list for each would make every sound record slower
  // the more names came before it.
  std::unordered_map<std::string, vesk_sound_effect *> by_key;
  // The loaded (or unusable) effects by the file their state came from.
  std::unordered_map<std::string, vesk_sound_effect *> by_file;
  // Effects replaced by a reload while playouts still used their samples.
  std::vector<vesk_sound_effect *> retired;
  vesk_thread_mutex mutex;
  int not_found_count;
  int unknown_cap_logged;

  // Files the updater replaced, not yet taken in (under replaced_mutex);
  // past a limit, every loaded effect counts as replaced.
  vesk_thread_mutex replaced_mutex;
  std::vector<std::string> replaced_files;
  bool all_replaced;
  std::atomic<bool> replaced_pending;
};

#endif
