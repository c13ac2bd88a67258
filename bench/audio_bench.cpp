// The mixer's CPU time per second of output with 1, 8 and 32 sounds playing
// (at full volume, and at half volume, where every frame is scaled)
// (the stream callback's work), the first use of a 2 s effect: decoding its
// Ogg Vorbis file and fading it (which happens on the GUI thread), and a
// request for an effect already loaded (every `sound` record after the
// first), under its own name and under a spelling with "./" and "//".
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_output.h"
#include "audio/soundpack.h"
#include "ogg_writer.h"
#include "util/debug_log.h"

namespace {

// Two seconds of something like a sound effect: a falling tone with noise.
std::vector<float> effect_samples(int channels)
{
  std::vector<float> out((size_t)(2 * 44100 * channels));
  uint32_t noise = 12345;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = (double)(i / (size_t)channels) / 44100.0;
    noise = noise * 1664525u + 1013904223u;
    double n = (double)(noise >> 8) / 8388608.0 - 1.0;
    out[i] = (float)(std::exp(-t * 1.5) * (0.3 * std::sin(2 * M_PI * (600 - 150 * t) * t) + 0.1 * n));
  }
  return out;
}

// The levels in per cent: 100 mixes at unity, below that every frame is
// scaled.
void mixer_second_of_output(benchmark::State &state, int volume)
{
  const int sounds = (int)state.range(0);
  vesk_audio_object::set_output_levels(volume, 0, volume);
  // Stereo data a little longer than one second, so every sound plays
  // through the whole measured second.
  std::vector<int16_t> data(2 * 46000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = (int16_t)((i * 37) % 2000 - 1000);
  std::vector<int16_t> out(2 * VESK_AUDIO_FRAMES_PER_BUFFER);
  vesk_audio_object::global_audio_enabled = 1;
  for (auto _ : state) {
    state.PauseTiming();
    vesk_audio_object::global_audio_enabled = 0;
    vesk_audio_object::clear_queues();
    vesk_audio_object::global_audio_enabled = 1;
    for (int s = 0; s < sounds; ++s)
      new vesk_audio_playout_stereo_memory(data.data(), (int64_t)(data.size() * 2), nullptr);
    state.ResumeTiming();
    // One second: 44100 frames in callbacks of 1024.
    for (int frames = 0; frames < 44100; frames += VESK_AUDIO_FRAMES_PER_BUFFER)
      patestCallback(nullptr, out.data(), VESK_AUDIO_FRAMES_PER_BUFFER, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  vesk_audio_object::global_audio_enabled = 0;
  vesk_audio_object::clear_queues();
  vesk_audio_object::set_output_levels(100, 0, 100);
  state.SetLabel("time per second of output");
}

void BM_MixerSecondOfOutput(benchmark::State &state) { mixer_second_of_output(state, 100); }
void BM_MixerSecondOfOutputAtHalfVolume(benchmark::State &state) { mixer_second_of_output(state, 50); }
BENCHMARK(BM_MixerSecondOfOutputAtHalfVolume)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerSecondOfOutput)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_FirstUseOfTwoSecondEffect(benchmark::State &state)
{
  const int channels = (int)state.range(0);
  char path[] = "/tmp/ombrith-bench-XXXXXX.ogg";
  int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("cannot make a temporary file");
    return;
  }
  close(fd);
  std::string error;
  if (!write_ogg_vorbis(path, effect_samples(channels), channels, 44100, 0.4f, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vesk_soundpack pack;
  for (auto _ : state) {
    vesk_sound_effect effect("soundpack/bench.ogg");
    pack.load_from_file(&effect, path);
    if (effect.state != SOUND_LOADED)
      state.SkipWithError("the effect did not load");
    benchmark::DoNotOptimize(effect.data);
  }
  unlink(path);
  state.SetLabel(channels == 1 ? "mono" : "stereo");
}
BENCHMARK(BM_FirstUseOfTwoSecondEffect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A configuration directory with soundpack/demo/bell.ogg, made once for the
// process and removed when it ends; its path, or "" when it could not be made.
const std::string &bench_config_directory()
{
  static std::string made = [] {
    static char home[] = "/tmp/ombrith-bench-home-XXXXXX";
    if (!mkdtemp(home))
      return std::string();
    std::atexit([] {
      if (std::system((std::string("rm -rf '") + home + "'").c_str()) != 0)
        std::fprintf(stderr, "%s was not removed\n", home);
    });
    setenv("HOME", home, 1);
    if (!vesk_client_set_up_config_directory("Ombrith"))
      return std::string();
    const std::string dir = vesk_client_get_config_directory_path();
    std::string error;
    if (std::system(("mkdir -p '" + dir + "/soundpack/demo'").c_str()) != 0 ||
        !write_ogg_vorbis(dir + "/soundpack/demo/bell.ogg", effect_samples(1), 1, 44100, 0.4f, &error))
      return std::string();
    return dir;
  }();
  return made;
}

void BM_RequestOfALoadedEffect(benchmark::State &state)
{
  if (bench_config_directory().empty()) {
    state.SkipWithError("no configuration directory with a sound");
    return;
  }
  vesk_soundpack pack;
  const char *name = state.range(0) ? ".//demo//bell" : "demo/bell";
  if (!pack.get_sound_data(name)) {
    state.SkipWithError("the effect did not load");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(pack.get_sound_data(name));
  state.SetLabel(name);
}
BENCHMARK(BM_RequestOfALoadedEffect)->Arg(0)->Arg(1);

// The Sound page's list of output devices, made each time the Preferences
// window opens: the audio library starts, probes every device the sound
// system names, and stops.
void BM_ListOutputDevices(benchmark::State &state)
{
  size_t count = 0;
  for (auto _ : state)
    count = audio_output_device_choices().size();
  state.SetLabel(std::to_string(count) + " choices");
}
BENCHMARK(BM_ListOutputDevices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
