// The sound record's payload through the soundpack as the client plays it:
// the name is checked, looked up (custom override first), its file decoded
// once and played by the mixer, which is run for a few samples. The
// soundpack holds real Ogg files (stereo, mono, in a subfolder, an override,
// one at an unusable rate, one that is not Ogg at all), and Ogg files lie
// beside it, outside it: whatever the name, an effect that plays comes from
// a file inside the soundpack folder, and the number of effects the
// soundpack keeps stays bounded.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/sound_name fuzz-corpus/
//      build-fuzz/fuzz_sound_name_fuzz -max_total_time=600 -dict=fuzz/sound_name.dict fuzz-corpus/sound_name
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/soundpack.h"
#include "fuzz_support.h"
#include "ogg_writer.h"

namespace {

std::string home_dir, config_dir, soundpack_dir;

void remove_home()
{
  std::error_code ec;
  std::filesystem::remove_all(home_dir, ec);
}

void make_sound(const std::string &path, double seconds, int channels, int rate)
{
  std::vector<float> samples;
  const int frames = (int)(seconds * rate);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.3f * (float)std::sin(i * 0.05 * (c + 1)));
  if (!write_ogg_vorbis(path, samples, channels, rate))
    std::abort();
}

// The real place of a file, or "" when there is none.
std::string real_path(const std::string &path)
{
  char *resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved ? resolved : "";
  std::free(resolved);
  return result;
}

// The file an effect of this name was loaded from lies in the soundpack.
bool loaded_from_inside(const std::string &name)
{
  const size_t slash = name.find('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const std::string &candidate : {soundpack_dir + "/custom/" + base + ".ogg", soundpack_dir + "/" + name + ".ogg"}) {
    const std::string real = real_path(candidate);
    if (!real.empty())
      return real.compare(0, soundpack_dir.size() + 1, soundpack_dir + "/") == 0;
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(3);
  char home[] = "/tmp/ombrith-fuzz-sound-XXXXXX";
  if (!mkdtemp(home))
    std::abort();
  home_dir = home;
  std::atexit(remove_home);
  setenv("HOME", home, 1);
  if (!vesk_client_set_up_config_directory("Ombrith"))
    std::abort();
  config_dir = real_path(vesk_client_get_config_directory_path());
  soundpack_dir = config_dir + "/soundpack";
  for (const char *dir : {"/soundpack", "/soundpack/custom", "/soundpack/demo"})
    mkdir((config_dir + dir).c_str(), 0700);
  make_sound(soundpack_dir + "/demo/bell.ogg", 0.05, 2, 44100);
  make_sound(soundpack_dir + "/mono.ogg", 0.05, 1, 44100);
  make_sound(soundpack_dir + "/custom/hit.ogg", 0.05, 2, 44100);
  make_sound(soundpack_dir + "/slow.ogg", 0.05, 1, 22050);
  FILE *f = std::fopen((soundpack_dir + "/noise.ogg").c_str(), "wb");
  if (!f)
    std::abort();
  std::fputs("OggS but not really", f);
  std::fclose(f);
  // Outside the soundpack: in the configuration folder and in the home.
  make_sound(config_dir + "/outside.ogg", 0.05, 2, 44100);
  make_sound(std::string(home) + "/outside.ogg", 0.05, 2, 44100);
  make_sound(std::string(home) + "/Library/outside.ogg", 0.05, 2, 44100);
  // Playouts stay on the mixer's list as while a stream runs.
  vesk_audio_object::global_audio_enabled = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string payload(reinterpret_cast<const char *>(data), size);
  const char *p = payload.c_str();

  // The first word, as the record's reader takes it.
  std::string name;
  for (const char *c = p; *c && *c != ' ' && *c != '\t' && *c != '\n'; ++c)
    name += *c;
  vesk_soundpack *pack = vesk_soundpack::Instance();
  const int safe = vesk_sound_name_is_safe(name.c_str());
  vesk_sound_effect *effect = pack->get_sound_data(name.c_str());
  if (effect) {
    fuzz_check(safe);
    fuzz_check(loaded_from_inside(name));
    fuzz_check(effect->data && effect->size > 0 && effect->size <= SOUND_MAX_DECODED_BYTES);
    fuzz_check(effect->channels == 1 || effect->channels == 2);
  }

  pack->parse_audio_tag(p);
  // The mixer plays what was started.
  for (int i = 0; i < 64; ++i) {
    int16_t left, right;
    vesk_audio_object::fetch_channel_data(&left, &right);
  }
  // Unknown names are remembered up to a limit; files found are few.
  fuzz_check(pack->effect_count() <= SOUND_MAX_UNKNOWN_NAMES + 16);
  fuzz_check(pack->unknown_name_count() <= SOUND_MAX_UNKNOWN_NAMES);

  // The playouts end; the effects stay loaded for the next input.
  vesk_audio_object::global_audio_enabled = 0;
  vesk_audio_object::clear_queues();
  vesk_audio_object::global_audio_enabled = 1;
  fuzz_check(vesk_audio_object::play_list_length() == 0);
  return 0;
}
