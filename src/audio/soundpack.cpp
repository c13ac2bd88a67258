#include "audio/soundpack.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/ogg_decode.h"
#include "config/config_store.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/platform.h"
#include "util/relative_path.h"

vesk_soundpack *vesk_soundpack::instance = nullptr;

vesk_sound_effect::vesk_sound_effect(const char *key)
    : data(nullptr), size(0), channels(0), state(SOUND_NOT_LOADED), next(nullptr), stale(false)
{
  std::snprintf(name, sizeof(name), "%s", key ? key : "");
}

vesk_sound_effect::~vesk_sound_effect() { std::free(data); }

int vesk_sound_name_is_safe(const char *name) { return vesk_normalise_relative_path(name, nullptr); }

// The name as it may appear in the log: control characters become '?'.
static void printable_name(const char *name, Buffer &out)
{
  out.clear();
  for (const unsigned char *p = (const unsigned char *)name; *p && out.length < 200; ++p)
    out.append_char((*p < 0x20 || *p == 0x7F) ? '?' : (char)*p);
}

// Logs and refuses a name that could leave the soundpack directory, or whose
// key would not fit an effect (it could never name a file anyway).
static bool refuse_sound_name(const char *name)
{
  if (vesk_sound_name_is_safe(name) && std::strlen(name) + 14 <= SOUND_KEY_MAX)
    return false;
  Buffer shown;
  printable_name(name, shown);
  VESK_LOG(2, "Warning in vesk_soundpack - refused sound name '%s'.\n", shown.text);
  return true;
}

vesk_soundpack *vesk_soundpack::Instance()
{
  if (!instance)
    instance = new vesk_soundpack();
  return instance;
}

vesk_soundpack::vesk_soundpack()
    : effects(nullptr), not_found_count(0), unknown_cap_logged(0), all_replaced(false), replaced_pending(false)
{
}

vesk_soundpack::~vesk_soundpack()
{
  by_key.clear();
  by_file.clear();
  retired.clear();
  while (vesk_sound_effect *e = effects) {
    effects = e->next;
    delete e;
  }
}

void vesk_soundpack::link(vesk_sound_effect *effect)
{
  vesk_mutex_lock hold(mutex);
  effect->next = effects;
  effects = effect;
  by_key[effect->name] = effect;
}

vesk_sound_effect *vesk_soundpack::find_sound_effect(const char *key)
{
  vesk_mutex_lock hold(mutex);
  const auto found = by_key.find(key);
  return found == by_key.end() ? nullptr : found->second;
}

vesk_sound_effect *vesk_soundpack::find_or_create_sound_effect(const char *key)
{
  vesk_mutex_lock hold(mutex);
  const auto found = by_key.find(key);
  if (found != by_key.end())
    return found->second;
  vesk_sound_effect *e = new vesk_sound_effect(key);
  e->next = effects;
  effects = e;
  by_key[e->name] = e;
  return e;
}

int vesk_soundpack::effect_count()
{
  vesk_mutex_lock hold(mutex);
  int n = 0;
  for (vesk_sound_effect *e = effects; e; e = e->next)
    ++n;
  return n;
}

// 1 when the path names a regular file that can be opened for reading;
// `st` then describes it.
static int can_open_for_reading(const char *path, struct stat *st)
{
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return 0;
  int regular = fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  close(fd);
  return regular;
}

vesk_sound_effect *vesk_soundpack::find_same_file(const std::string &relative, const char *path)
{
  vesk_sound_effect *e = nullptr;
  {
    vesk_mutex_lock hold(mutex);
    const auto found = by_file.find(relative);
    if (found == by_file.end() || found->second->stale || found->second->state == SOUND_NOT_LOADED)
      return nullptr;
    e = found->second;
  }
  struct stat st;
  return can_open_for_reading(path, &st) ? e : nullptr;
}

void vesk_soundpack::remember_file(vesk_sound_effect *effect, const std::string &relative)
{
  vesk_mutex_lock hold(mutex);
  if (!effect->file_path.empty()) {
    const auto old = by_file.find(effect->file_path);
    if (old != by_file.end() && old->second == effect)
      by_file.erase(old);
  }
  effect->file_path = relative;
  by_file[relative] = effect;
}

// Effects whose replaced files count beyond this many at once are all
// reloaded (the list of names is not kept).
enum { MOST_REPLACED_NAMES_KEPT = 10000 };

void vesk_soundpack::note_file_replaced(const char *name)
{
  if (!name)
    return;
  vesk_mutex_lock hold(replaced_mutex);
  if (!all_replaced) {
    if (replaced_files.size() >= MOST_REPLACED_NAMES_KEPT) {
      all_replaced = true;
      replaced_files.clear();
      replaced_files.shrink_to_fit();
    } else {
      replaced_files.push_back(name);
    }
  }
  replaced_pending = true;
}

void vesk_soundpack::take_replaced_files()
{
  if (!replaced_pending)
    return;
  std::vector<std::string> names;
  bool everything = false;
  {
    vesk_mutex_lock hold(replaced_mutex);
    names.swap(replaced_files);
    everything = all_replaced;
    all_replaced = false;
    replaced_pending = false;
  }
  static const char custom_folder[] = "soundpack/custom/";
  vesk_mutex_lock hold(mutex);
  for (vesk_sound_effect *e = effects; e; e = e->next)
    if (everything && e->state != SOUND_NOT_LOADED)
      e->stale = true;
  for (const std::string &replaced : names) {
    std::string normal;
    if (!vesk_normalise_relative_path(replaced.c_str(), &normal))
      continue;
    const std::string relative = "soundpack/" + normal;
    const auto found = by_file.find(relative);
    if (found != by_file.end())
      found->second->stale = true;
    // A new or changed custom file answers every name of its base name
    // from now on, whatever answered them before.
    if (relative.compare(0, sizeof(custom_folder) - 1, custom_folder) == 0) {
      for (vesk_sound_effect *e = effects; e; e = e->next) {
        if (e->state == SOUND_NOT_LOADED)
          continue;
        const char *requested = e->name + 10; // after "soundpack/"
        const char *slash = std::strchr(requested, '/');
        if (relative.compare(sizeof(custom_folder) - 1, std::string::npos, slash ? slash + 1 : requested) == 0)
          e->stale = true;
      }
    }
  }
}

vesk_sound_effect *vesk_soundpack::renew(vesk_sound_effect *e)
{
  vesk_mutex_lock hold(mutex);
  if (!e->file_path.empty()) {
    const auto old = by_file.find(e->file_path);
    if (old != by_file.end() && old->second == e)
      by_file.erase(old);
  }
  // Until it is found again the name counts as one without a file.
  ++not_found_count;
  if (e->counter.get() == 0) {
    std::free(e->data);
    e->data = nullptr;
    e->size = 0;
    e->channels = 0;
    e->state = SOUND_NOT_LOADED;
    e->file_path.clear();
    e->stale = false;
    return e;
  }
  // Playouts still read the old samples: they stay with the old effect,
  // which leaves the lookups; its samples go once those playouts have ended.
  retired.push_back(e);
  vesk_sound_effect *fresh = new vesk_sound_effect(e->name);
  fresh->next = effects;
  effects = fresh;
  by_key[fresh->name] = fresh;
  return fresh;
}

void vesk_soundpack::free_retired_samples()
{
  // Only the GUI thread retires effects: with none retired there is
  // nothing to lock for.
  if (retired.empty())
    return;
  vesk_mutex_lock hold(mutex);
  for (size_t i = 0; i < retired.size();) {
    vesk_sound_effect *e = retired[i];
    if (e->counter.get() != 0) {
      ++i;
      continue;
    }
    std::free(e->data);
    e->data = nullptr;
    e->size = 0;
    retired[i] = retired.back();
    retired.pop_back();
  }
}

int vesk_soundpack::load_from_file(vesk_sound_effect *effect, const char *path)
{
  struct stat st;
  if (!effect || !path || !can_open_for_reading(path, &st))
    return 0;
  vesk_oggdec_output out;
  int result = vesk_ogg_decode_from_file_to_memory(path, SOUND_MAX_DECODED_BYTES, &out);
  switch (result) {
  case OGGDEC_OK:
    if (out.rate != 44100 || (out.channels != 1 && out.channels != 2)) {
      if (out.rate != 44100)
        VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - file '%s' had unusable sample rate %d.\n", path,
                 out.rate);
      else
        VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - file '%s' had unusable channel count %d.\n", path,
                 out.channels);
      std::free(out.data);
      effect->state = SOUND_UNUSABLE;
      return 1;
    }
    out.apply_audio_fadein(SOUND_FADE_MS);
    out.apply_audio_fadeout(SOUND_FADE_MS);
    std::free(effect->data);
    effect->data = out.data;
    effect->size = out.size;
    effect->channels = out.channels;
    effect->state = SOUND_LOADED;
    return 1;
  case OGGDEC_CANNOT_OPEN:
    VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - cannot open '%s'.\n", path);
    return 0;
  case OGGDEC_BAD_FORMAT:
    VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - bad file format for '%s'.\n", path);
    break;
  case OGGDEC_TOO_LARGE:
    VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - file '%s' exceeds available decode space.\n", path);
    break;
  default:
    VESK_LOG(2, "Error in vesk_soundpack::load_from_file() - decode failed for file '%s'.\n", path);
    break;
  }
  effect->state = SOUND_UNUSABLE;
  return 1;
}

vesk_sound_effect *vesk_soundpack::get_sound_data(const char *requested)
{
  if (!requested)
    requested = "";
  // One spelling per file: "./demo//bell" is "demo/bell".
  std::string normal;
  if (!vesk_normalise_relative_path(requested, &normal) || std::strlen(requested) + 14 > SOUND_KEY_MAX) {
    refuse_sound_name(requested);
    return nullptr;
  }
  const char *n = normal.c_str();
  take_replaced_files();
  free_retired_samples();
  Buffer key;
  key.append("soundpack/");
  key.append(n);
  key.append(".ogg");
  const char *dir = vesk_client_get_config_directory_path();
  if (!dir)
    dir = "(null)";

  // A name not seen before is remembered while there is room for unknown
  // names; past that it is kept only once its file turns up. A name whose
  // file another effect already came from is not kept at all: that effect
  // answers for it, so the names a server can invent for one file (folders
  // before a custom override's base name) neither decode nor keep the file
  // again.
  vesk_sound_effect *e = find_sound_effect(key.text);
  if (e && e->stale)
    e = renew(e);
  const bool listed = e != nullptr;
  if (!e)
    e = new vesk_sound_effect(key.text);
  const bool was_unknown = e->state == SOUND_NOT_LOADED;
  vesk_sound_effect *same = nullptr;
  std::string loaded_from;

  if (e->state == SOUND_NOT_LOADED) {
    const char *slash = std::strchr(n, '/');
    const std::string relative = std::string("soundpack/custom/") + (slash ? slash + 1 : n) + ".ogg";
    const std::string path = std::string(dir) + "/" + relative;
    same = find_same_file(relative, path.c_str());
    if (same && same->state == SOUND_UNUSABLE) {
      // An unusable custom file gives way to the normal location, as when
      // it is decoded here.
      same = nullptr;
    } else if (same) {
      VESK_LOG(3, "vesk_soundpack::get_sound_data() - got custom sound '%s'.\n", n);
    } else if (load_from_file(e, path.c_str())) {
      e->state = e->state == SOUND_LOADED ? SOUND_LOADED_CUSTOM : SOUND_NOT_LOADED;
      if (e->state == SOUND_LOADED_CUSTOM)
        loaded_from = relative;
    } else {
      VESK_LOG(3,
               "vesk_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to normal "
               "locations.\n",
               key.text);
    }
  }

  vesk_sound_effect *result = nullptr;
  if (same) {
    // Answered by the effect of the same custom file.
  } else if (e->state == SOUND_LOADED_CUSTOM) {
    VESK_LOG(3, "vesk_soundpack::get_sound_data() - got custom sound '%s'.\n", n);
    result = e;
  } else if (e->state == SOUND_LOADED) {
    result = e;
  } else if (e->state == SOUND_NOT_LOADED) {
    const std::string path = std::string(dir) + "/" + key.text;
    same = find_same_file(key.text, path.c_str());
    const int opened = same ? 1 : load_from_file(e, path.c_str());
    if (!same && opened)
      loaded_from = key.text;
    if (same) {
      // Answered by the effect of the same file.
    } else if (e->state == SOUND_LOADED) {
      VESK_LOG(3, "vesk_soundpack::get_sound_data() - loaded sound '%s'.\n", key.text);
      result = e;
    } else if (opened) {
      VESK_LOG(3, "vesk_soundpack::get_sound_data() - file '%s' failed decode.\n", key.text);
    } else {
      VESK_LOG(3, "vesk_soundpack::get_sound_data() - file '%s' not found.\n", key.text);
    }
  }

  if (same) {
    VESK_LOG(3, "vesk_soundpack::get_sound_data() - '%s' has the file of '%s'.\n", key.text, same->name);
    // This name stays as it was: unknown if it was remembered so, or not kept.
    if (!listed)
      delete e;
    return same->state == SOUND_UNUSABLE ? nullptr : same;
  }
  bool kept = true;
  if (listed) {
    if (was_unknown && e->state != SOUND_NOT_LOADED)
      --not_found_count;
  } else if (e->state != SOUND_NOT_LOADED) {
    link(e);
  } else if (not_found_count < SOUND_MAX_UNKNOWN_NAMES) {
    link(e);
    ++not_found_count;
  } else {
    delete e;
    kept = false;
    if (!unknown_cap_logged) {
      unknown_cap_logged = 1;
      VESK_LOG(1,
               "Warning in vesk_soundpack::get_sound_data() - %d sound names without a file are remembered; "
               "further unknown names are looked for but not kept.\n",
               (int)SOUND_MAX_UNKNOWN_NAMES);
    }
  }
  if (kept && !loaded_from.empty())
    remember_file(e, loaded_from);
  return result;
}

sound_request_result vesk_soundpack::parse_audio_tag(const char *payload)
{
  if (!payload)
    payload = "";
  Buffer name;
  for (const char *p = payload; *p && *p != '\t' && *p != '\n' && *p != ' ' && name.length < Buffer::capacity - 1;
       ++p)
    name.append_char(*p);
  if (name.length == 0) {
    refuse_sound_name(name.text);
    return SOUND_REQUEST_NO_NAME;
  }
  if (refuse_sound_name(name.text))
    return SOUND_REQUEST_REFUSED;
  vesk_sound_effect *e = get_sound_data(name.text);
  if (!e) {
    VESK_LOG(1, "vesk_soundpack::parse_audio_tag - no sound available for '%s'\n", payload);
    return SOUND_REQUEST_NOT_FOUND;
  }
  vesk_audio_object::clear_queues();
  if (e->counter.get() >= SOUND_MAX_PLAYOUTS) {
    VESK_LOG(3, "vesk_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", e->name);
    return SOUND_REQUEST_BUSY;
  }
  if (e->channels == 2) {
    new vesk_audio_playout_stereo_memory(e->data, e->size, &e->counter);
  } else if (e->channels == 1) {
    new vesk_audio_playout_mono_memory(e->data, e->size, &e->counter);
  } else {
    VESK_LOG(1, "vesk_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n", e->name, e->channels);
    return SOUND_REQUEST_BAD_FORMAT;
  }
  return SOUND_REQUEST_PLAYING;
}

