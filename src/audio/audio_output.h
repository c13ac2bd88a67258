// The audio output: one 16-bit stereo stream at 44100 frames per second on
// the output device the player chose (the default one unless another is
// named), through PortAudio (on Linux its ALSA host API), fed by the mixer
// from PortAudio's callback thread.
#ifndef OMBRITH_AUDIO_AUDIO_OUTPUT_H
#define OMBRITH_AUDIO_AUDIO_OUTPUT_H

#include <portaudio.h>

#include <string>
#include <vector>

enum { VESK_AUDIO_SAMPLE_RATE = 44100, VESK_AUDIO_FRAMES_PER_BUFFER = 1024 };

// Opens and starts the output stream: 1 on success; 0 (logged, audio left
// off) when it is already running or starting, or there is no usable device.
int start_audio();
// Stops and closes the stream and drops every sound; logs when audio is not
// on.
void stop_audio();
// Stops and closes the stream only (the requested exit).
void release_audio();

// The output device the next start_audio() opens, by name ("" = the
// system's default device). A device that is not present or will not open
// is passed over for the default one, and audio_device_notice() says so.
void set_audio_output_device(const std::string &name);
// The one line for the player when the last start_audio() passed over the
// chosen device; empty when it opened the device asked for.
const std::string &audio_device_notice();
// The names the player chooses from: "" (the default device) first, then
// every other output device present now.
std::vector<std::string> audio_output_device_choices();
// Opens the named device ("" = default) the way start_audio() would and
// closes it again at once, leaving a running output alone: 1 when it
// opens; 0 with *why saying why not, in words for the player.
int probe_audio_output_device(const std::string &name, std::string *why);

// Why the last start_audio() failed, in words for the player ("no audio
// output device was found", ...); empty after a successful start.
const char *audio_start_failure();

// What the audio library and the sound system below it (ALSA, JACK) print on
// the standard error stream while it probes the devices goes to the debug
// log instead, one log line per line printed, while an object of this class
// lives. The whole process's standard error is taken meanwhile: anything
// another thread prints then goes to the debug log too, and nothing is lost.
class audio_library_output_capture {
public:
  audio_library_output_capture();
  ~audio_library_output_capture();
  audio_library_output_capture(const audio_library_output_capture &) = delete;
  audio_library_output_capture &operator=(const audio_library_output_capture &) = delete;

private:
  int capture_fd_ = -1; // where the standard error goes meanwhile
  int saved_fd_ = -1;   // the standard error as it was
};

// The stream callback: n frames of interleaved 16-bit stereo from the mixer.
int patestCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time_info,
                   PaStreamCallbackFlags status, void *user_data);

// The open stream, or null.
extern PaStream *audio_stream;

#endif
