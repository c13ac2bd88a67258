// The audio output: one 16-bit stereo stream at 44100 frames per second on
// the default output device (PortAudio; on Linux its ALSA host API), fed by
// the mixer from PortAudio's callback thread.
#ifndef OMBRITH_AUDIO_AUDIO_OUTPUT_H
#define OMBRITH_AUDIO_AUDIO_OUTPUT_H

#include <portaudio.h>

enum { VESK_AUDIO_SAMPLE_RATE = 44100, VESK_AUDIO_FRAMES_PER_BUFFER = 1024 };

// Opens and starts the output stream: 1 on success; 0 (logged, audio left
// off) when it is already running or starting, or there is no usable device.
int start_audio();
// Stops and closes the stream and drops every sound; logs when audio is not
// on.
void stop_audio();
// Stops and closes the stream only (the requested exit).
void release_audio();

// The stream callback: n frames of interleaved 16-bit stereo from the mixer.
int patestCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time_info,
                   PaStreamCallbackFlags status, void *user_data);

// The open stream, or null.
extern PaStream *audio_stream;

#endif
