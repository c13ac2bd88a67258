#include "audio/soundpack.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/debug_log.h"
#include "audio/ogg_decode.h"
#include "config/config_store.h"
#include "update/soundpack_update_thread.h"
#include "util/buffer.h"
#include "util/platform.h"

vesk_soundpack *vesk_soundpack::instance = nullptr;

vesk_sound_effect::vesk_sound_effect(const char *key)
    : data(nullptr), size(0), channels(0), state(SOUND_NOT_LOADED), next(nullptr), file_known(false), file_device(0),
      file_inode(0)
{
  std::snprintf(name, sizeof(name), "%s", key ? key : "");
}

vesk_sound_effect::~vesk_sound_effect() { std::free(data); }

int vesk_sound_name_is_safe(const char *name)
{
  if (!name)
    return 0;
  if (name[0] == '/')
    return 0;
  const char *component = name;
  for (const char *p = name;; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c == 0 || c == '/') {
      if (p - component == 2 && component[0] == '.' && component[1] == '.')
        return 0;
      if (c == 0)
        return 1;
      component = p + 1;
    } else if (c == '\\' || c < 0x20 || c == 0x7F) {
      return 0;
    }
  }
}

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

vesk_soundpack::vesk_soundpack() : effects(nullptr), not_found_count(0), unknown_cap_logged(0) {}

vesk_soundpack::~vesk_soundpack()
{
  by_key.clear();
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

vesk_sound_effect *vesk_soundpack::find_same_file(const char *path)
{
  struct stat st;
  if (!can_open_for_reading(path, &st))
    return nullptr;
  vesk_mutex_lock hold(mutex);
  for (vesk_sound_effect *e = effects; e; e = e->next)
    if (e->file_known && e->state != SOUND_NOT_LOADED && e->file_device == st.st_dev && e->file_inode == st.st_ino)
      return e;
  return nullptr;
}

int vesk_soundpack::load_from_file(vesk_sound_effect *effect, const char *path)
{
  struct stat st;
  if (!effect || !path || !can_open_for_reading(path, &st))
    return 0;
  effect->file_known = true;
  effect->file_device = st.st_dev;
  effect->file_inode = st.st_ino;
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

vesk_sound_effect *vesk_soundpack::get_sound_data(const char *n)
{
  if (!n)
    n = "";
  if (refuse_sound_name(n))
    return nullptr;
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
  // before a custom override's base name, doubled slashes, "./") neither
  // decode nor keep the file again.
  vesk_sound_effect *e = find_sound_effect(key.text);
  const bool listed = e != nullptr;
  if (!e)
    e = new vesk_sound_effect(key.text);
  const bool was_unknown = e->state == SOUND_NOT_LOADED;
  vesk_sound_effect *same = nullptr;

  if (e->state == SOUND_NOT_LOADED) {
    const char *slash = std::strchr(n, '/');
    Buffer path;
    path.append(dir);
    path.append("/soundpack/custom/");
    path.append(slash ? slash + 1 : n);
    path.append(".ogg");
    same = find_same_file(path.text);
    if (same && same->state == SOUND_UNUSABLE)
      // An unusable custom file gives way to the normal location, as when
      // it is decoded here.
      same = nullptr;
    else if (same)
      VESK_LOG(3, "vesk_soundpack::get_sound_data() - got custom sound '%s'.\n", n);
    else if (load_from_file(e, path.text))
      e->state = e->state == SOUND_LOADED ? SOUND_LOADED_CUSTOM : SOUND_NOT_LOADED;
    else
      VESK_LOG(3,
               "vesk_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to normal "
               "locations.\n",
               key.text);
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
    Buffer path;
    path.append(dir);
    path.append("/");
    path.append(key.text);
    same = find_same_file(path.text);
    const int opened = same ? 1 : load_from_file(e, path.text);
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
    if (!unknown_cap_logged) {
      unknown_cap_logged = 1;
      VESK_LOG(1,
               "Warning in vesk_soundpack::get_sound_data() - %d sound names without a file are remembered; "
               "further unknown names are looked for but not kept.\n",
               (int)SOUND_MAX_UNKNOWN_NAMES);
    }
  }
  return result;
}

void vesk_soundpack::parse_audio_tag(const char *payload)
{
  if (!payload)
    payload = "";
  Buffer name;
  for (const char *p = payload; *p && *p != '\t' && *p != '\n' && *p != ' ' && name.length < Buffer::capacity - 1;
       ++p)
    name.append_char(*p);
  if (refuse_sound_name(name.text))
    return;
  vesk_sound_effect *e = get_sound_data(name.text);
  if (!e) {
    VESK_LOG(1, "vesk_soundpack::parse_audio_tag - no sound available for '%s'\n", payload);
    return;
  }
  vesk_audio_object::clear_queues();
  if (e->counter.get() >= SOUND_MAX_PLAYOUTS) {
    VESK_LOG(3, "vesk_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", e->name);
    return;
  }
  if (e->channels == 2)
    new vesk_audio_playout_stereo_memory(e->data, e->size, &e->counter);
  else if (e->channels == 1)
    new vesk_audio_playout_mono_memory(e->data, e->size, &e->counter);
  else
    VESK_LOG(1, "vesk_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n", e->name, e->channels);
}

void vesk_soundpack::start_updater()
{
  // A write past the process's file size limit then fails with an error
  // that is reported, instead of ending the whole client.
  std::signal(SIGXFSZ, SIG_IGN);
  // The thread gets its own copy of what it needs from the settings.
  const char *dir = vesk_client_get_config_directory_path();
  if (!dir) {
    VESK_LOG(1, "Error in vesk_soundpack::start_updater(), no configuration directory.\n");
    return;
  }
  soundpack_update_settings *settings = new soundpack_update_settings();
  settings->config_dir = dir;
  settings->web_host = web_host;
  settings->web_port = web_port;
  // A web address in the environment (scripts/run.sh points it at the demo
  // server) holds for this run only and is never saved.
  const char *address = std::getenv(soundpack_web_address_variable);
  if (address && *address) {
    if (soundpack_parse_web_address(address, &settings->web_host, &settings->web_port))
      VESK_LOG(1, "Soundpack updater uses web host '%s' port %d from %s for this run.\n", settings->web_host.c_str(),
               settings->web_port, soundpack_web_address_variable);
    else
      VESK_LOG(1, "Error - %s='%.300s' is not host:port; the soundpack updater uses web host '%s' port %d.\n",
               soundpack_web_address_variable, address, settings->web_host.c_str(), settings->web_port);
  }
  if (!vesk_thread_create("soundpack updater", soundpack_update_main_thread, settings)) {
    delete settings;
    VESK_LOG(1, "Error in vesk_soundpack::start_updater(), unable to create downloader thread.\n");
  }
}
