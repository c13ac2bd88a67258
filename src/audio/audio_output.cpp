/*
 * Runs the client's single PortAudio output stream and the device probes around it. start_audio
 * initialises the library and picks the wanted device, falling back to the default. It opens a
 * 16-bit stereo stream whose callback pulls frames from the mixer, and records a failure text and
 * a fallback notice for the player. stop_audio and release_audio stop and close the stream and
 * terminate the library. The callback thread shares the enabled and starting flags of
 * vesk_audio_object: starting is set after a successful start and cleared by the first callback or
 * by release_audio.
 */
#include "audio/audio_output.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "audio/audio_devices.h"
#include "audio/audio_engine.h"
#include "util/debug_log.h"

// Set by start_stream_on just before the stream is started, and reset to null when that start
// fails or when release_audio closes the stream.
PaStream *audio_stream = nullptr;

// Pa_Initialize succeeded and Pa_Terminate is still owed. The library is
// shut down whenever the stream goes, so that switching sound on again finds
// the devices present at that moment.
static int audio_library_initialised = 0;

// Holds the reason for the last failed start in words for the player; snprintf cuts longer texts
// to 255 characters, and an empty string means no failure is recorded.
static char start_failure[256];
// The device name the next start looks for; an empty name asks for the default device.
static std::string wanted_device;
// Emptied at each start_audio; it is filled only when the wanted device was missing or failed to
// start and the default was tried instead.
static std::string device_notice;

void set_audio_output_device(const std::string &name) { wanted_device = name; }
const std::string &audio_device_notice() { return device_notice; }

static void set_start_failure(const char *what, PaError code)
{
  // With paNoError only the plain reason is kept; any other code appends PortAudio's error text in
  // parentheses after the reason.
  if (code == paNoError)
    std::snprintf(start_failure, sizeof(start_failure), "%s", what);
  else
    std::snprintf(start_failure, sizeof(start_failure), "%s (%s)", what, Pa_GetErrorText(code));
}

const char *audio_start_failure() { return start_failure; }

audio_library_output_capture::audio_library_output_capture()
{
  // Flushing first sends text that stdio has already buffered to the real standard error, not into
  // the capture.
  std::fflush(stderr);
  // An anonymous in-memory file collects the redirected output; if it cannot be made, both
  // descriptors stay -1 and the destructor does nothing.
  capture_fd_ = memfd_create("audio library output", MFD_CLOEXEC);
  if (capture_fd_ < 0)
    return;
  // A duplicate of the current standard error is kept so the destructor can put it back.
  saved_fd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  // If saving or redirecting fails, whatever was opened is closed and both fields return to -1, so
  // standard error is left as it was.
  if (saved_fd_ < 0 || dup2(capture_fd_, STDERR_FILENO) < 0) {
    if (saved_fd_ >= 0)
      close(saved_fd_);
    close(capture_fd_);
    saved_fd_ = capture_fd_ = -1;
  }
}

audio_library_output_capture::~audio_library_output_capture()
{
  if (capture_fd_ < 0)
    return;
  // Flushing before dup2 sends text still buffered by stdio into the capture rather than to the
  // restored stream.
  std::fflush(stderr);
  dup2(saved_fd_, STDERR_FILENO);
  close(saved_fd_);
  std::string text;
  char block[4096];
  off_t offset = 0;
  for (;;) {
    // Writes left the file position at the end, so reading uses explicit offsets from 0; it stops
    // at end of data (0) or on an error.
    ssize_t n = pread(capture_fd_, block, sizeof(block), offset);
    if (n <= 0)
      break;
    text.append(block, (size_t)n);
    offset += n;
  }
  close(capture_fd_);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    // Empty lines, such as the one between two consecutive newlines, are skipped; a last line
    // without a newline is logged as it stands.
    if (end > start)
      VESK_LOG(2, "Audio library: %.*s\n", (int)(end - start), text.c_str() + start);
    start = end + 1;
  }
}

static void shut_down_audio_library()
{
  if (audio_library_initialised) {
    // The flag stops a second Pa_Terminate, since both release_audio and the failure path of
    // start_audio call this function.
    Pa_Terminate();
    audio_library_initialised = 0;
  }
}

static void log_audio_error(const char *function, const char *what, PaError code)
{
  VESK_LOG(2, "Error in %s(), '%s' - err code %d '%s'.\n", function, what, (int)code, Pa_GetErrorText(code));
}

int patestCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                   PaStreamCallbackFlags, void *)
{
  int16_t *out = static_cast<int16_t *>(output);
  // Each frame is two interleaved int16 samples, left then right, so the pointer advances by two
  // per frame; 1024 frames fill 2048 samples.
  for (unsigned long i = 0; i < frames; ++i) {
    vesk_audio_object::fetch_channel_data(&out[0], &out[1]);
    out += 2;
  }
  // The first callback marks the start as finished, which lets a later start_audio through.
  vesk_audio_object::global_audio_starting = 0;
  // Once stop_audio has cleared the enabled flag, the callback asks PortAudio to finish the
  // stream.
  return vesk_audio_object::global_audio_enabled ? paContinue : paComplete;
}

// Starts the library (counted: a running output keeps its own start); 1
// on success, else 0 with *code set. Every start is ended by Pa_Terminate.
static int initialise_library(PaError *code)
{
  // A JACK server is used when one runs; probing for it must not start one.
  setenv("JACK_NO_START_SERVER", "1", 0);
  *code = Pa_Initialize();
  return *code == paNoError;
}

// The output devices, while the library runs. One that cannot take the
// client's stereo stream (a single channel) is listed too: choosing it
// says why it will not open.
static std::vector<vesk_output_device> output_devices()
{
  std::vector<vesk_output_device> devices;
  // These indices are PortAudio's own and mean something only while the library stays initialised,
  // so the list must be used before the matching Pa_Terminate.
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
    // Devices with no output channels, and entries with no info or no name, are left out.
    if (info && info->name && info->maxOutputChannels > 0)
      devices.push_back({i, info->name});
  }
  return devices;
}

// Opens a stream on `device`: the stream, or null with *code and *what set.
static PaStream *open_stream_on(PaDeviceIndex device, PaError *code, const char **what)
{
  *code = paNoError;
  const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
  // A null info means the index names no device; *code stays paNoError, so the failure text
  // carries no library error.
  if (!info) {
    *what = "the audio output device could not be read";
    return nullptr;
  }
  PaStreamParameters parameters;
  parameters.device = device;
  // Two int16 channels match exactly what patestCallback writes per frame.
  parameters.channelCount = 2;
  parameters.sampleFormat = paInt16;
  parameters.suggestedLatency = info->defaultLowOutputLatency;
  parameters.hostApiSpecificStreamInfo = nullptr;
  VESK_LOG(2, "Opening output device '%s'.\n", info->name ? info->name : "");
  VESK_LOG(2, "Requested output latency = %.4f seconds.\n", parameters.suggestedLatency);
  VESK_LOG(2, "%d frames per buffer.\n.", (int)VESK_AUDIO_FRAMES_PER_BUFFER);
  // Samples reach the device as the mixer produced them, because clipping and dithering are
  // switched off in the open flags.
  PaStream *stream = nullptr;
  *code = Pa_OpenStream(&stream, nullptr, &parameters, VESK_AUDIO_SAMPLE_RATE, VESK_AUDIO_FRAMES_PER_BUFFER,
                        paClipOff | paDitherOff, patestCallback, nullptr);
  if (*code != paNoError) {
    log_audio_error("open_stream_on", "unable to open stream", *code);
    *what = "the audio output device could not be opened";
    return nullptr;
  }
  return stream;
}

// Opens and starts a stream on `device`: 1 with audio_stream set, else 0
// with the start failure set.
static int start_stream_on(PaDeviceIndex device)
{
  PaError err = paNoError;
  const char *what = "";
  PaStream *stream = open_stream_on(device, &err, &what);
  if (!stream) {
    set_start_failure(what, err);
    return 0;
  }
  // audio_stream is set before Pa_StartStream and cleared again if starting fails, so a closed
  // stream is never left published.
  audio_stream = stream;
  err = Pa_StartStream(stream);
  if (err != paNoError) {
    log_audio_error("start_stream_on", "unable to start stream", err);
    set_start_failure("the audio output device could not be started", err);
    Pa_CloseStream(stream);
    audio_stream = nullptr;
    return 0;
  }
  return 1;
}

static int start_audio_internal()
{
  PaError err = paNoError;
  if (!initialise_library(&err)) {
    log_audio_error("start_audio_internal", "unable to initialize", err);
    set_start_failure("the audio library could not be started", err);
    return 0;
  }
  // Set right after initialisation, so the failure path in start_audio terminates the library
  // whichever way this function returns.
  audio_library_initialised = 1;

  // The chosen device first; one that is not present or will not start
  // gives way to the default device, and the player is told.
  const vesk_device_pick pick = vesk_pick_output_device(output_devices(), wanted_device);
  // When the pick has neither an index nor a missing name, no notice is made and the default
  // device is opened directly.
  if (pick.index >= 0) {
    if (start_stream_on(pick.index))
      return 1;
    // The notice quotes the reason from the failed start; start_failure is then emptied so that a
    // successful fallback leaves no failure recorded.
    device_notice = vesk_device_fallback_line(wanted_device, start_failure);
    start_failure[0] = 0;
  } else if (pick.missing) {
    device_notice = vesk_device_fallback_line(wanted_device, "");
  }
  if (!device_notice.empty())
    VESK_LOG(1, "%s\n", device_notice.c_str());

  // Without a default device the start fails with a player-facing reason and no stream.
  PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  if (device == paNoDevice) {
    VESK_LOG(2, "Error in %s() - %s.\n", "start_audio_internal", "no device available");
    set_start_failure("no audio output device was found", paNoError);
    return 0;
  }
  return start_stream_on(device);
}

std::vector<std::string> audio_output_device_choices()
{
  // The capture lives until return, so text printed by initialisation, enumeration and
  // Pa_Terminate all reaches the debug log.
  audio_library_output_capture capture;
  PaError err = paNoError;
  if (!initialise_library(&err)) {
    log_audio_error("audio_output_device_choices", "unable to initialize", err);
    // When the library cannot start, the list still holds the default entry alone.
    return {""};
  }
  std::vector<std::string> choices = vesk_output_device_choices(output_devices(), Pa_GetDefaultOutputDevice());
  // Only this call's own initialisation is ended here; a running output keeps its own.
  Pa_Terminate();
  return choices;
}

int probe_audio_output_device(const std::string &name, std::string *why)
{
  audio_library_output_capture capture;
  PaError err = paNoError;
  if (!initialise_library(&err)) {
    *why = std::string("the audio library could not be started (") + Pa_GetErrorText(err) + ")";
    return 0;
  }
  int opened = 0;
  const vesk_device_pick pick = vesk_pick_output_device(output_devices(), name);
  // An empty name always means the default device, whatever the pick says; otherwise the pick's
  // index is used.
  const PaDeviceIndex device = name.empty() ? Pa_GetDefaultOutputDevice() : pick.index;
  // A missing named device is reported before any check of the index.
  if (pick.missing) {
    *why = "the device is not present";
  } else if (device == paNoDevice || device < 0) {
    *why = "no audio output device was found";
  } else {
    const char *what = "";
    // The stream is opened, never started, and closed at once, so no callback runs and the global
    // audio flags stay as they were.
    if (PaStream *stream = open_stream_on(device, &err, &what)) {
      Pa_CloseStream(stream);
      opened = 1;
    } else {
      *why = err == paNoError ? std::string(what) : std::string(what) + " (" + Pa_GetErrorText(err) + ")";
    }
  }
  Pa_Terminate();
  return opened;
}

int start_audio()
{
  // A start is refused while the previous one has not yet seen its first callback, and while audio
  // is on.
  if (vesk_audio_object::global_audio_starting) {
    VESK_LOG(2, "Error in start_audio(), startup already in progress.\n");
    set_start_failure("the audio output is still starting", paNoError);
    return 0;
  }
  if (vesk_audio_object::global_audio_enabled) {
    VESK_LOG(2, "Error in start_audio(), audio already enabled.\n");
    set_start_failure("the audio output is already on", paNoError);
    return 0;
  }
  // Queues are emptied and enabled is set before the stream exists, so the first callback
  // continues rather than completing.
  vesk_audio_object::clear_queues();
  vesk_audio_object::global_audio_enabled = 1;
  start_failure[0] = 0;
  device_notice.clear();
  // Everything start_audio_internal prints while probing and opening is captured until this
  // function returns.
  audio_library_output_capture capture;
  if (start_audio_internal()) {
    // Starting stays set until the first callback or release_audio clears it.
    vesk_audio_object::global_audio_starting = 1;
    return 1;
  }
  // On any failure the library is shut down and both flags and audio_stream are reset, leaving
  // audio off with start_failure saying why.
  shut_down_audio_library();
  vesk_audio_object::global_audio_starting = 0;
  vesk_audio_object::global_audio_enabled = 0;
  audio_stream = nullptr;
  return 0;
}

void release_audio()
{
  audio_library_output_capture capture;
  if (audio_stream) {
    // Errors while stopping or closing are only logged; the stream pointer is dropped either way.
    PaError err = Pa_StopStream(audio_stream);
    if (err != paNoError)
      log_audio_error("release_audio", "unable to stop stream", err);
    err = Pa_CloseStream(audio_stream);
    if (err != paNoError)
      log_audio_error("release_audio", "unable to close stream", err);
    audio_stream = nullptr;
    // The callback cannot run any more: a stream stopped before its first
    // callback must not keep later starts refused.
    vesk_audio_object::global_audio_starting = 0;
  }
  // The library is terminated even with no stream, so the next start enumerates the devices
  // present at that moment.
  shut_down_audio_library();
}

void stop_audio()
{
  if (!vesk_audio_object::global_audio_enabled) {
    VESK_LOG(2, "Error in stop_audio(), audio not enabled.\n");
    return;
  }
  // Clearing enabled before stopping makes any further callback return paComplete.
  vesk_audio_object::global_audio_enabled = 0;
  release_audio();
  // Queues are emptied only after the stream is closed, when the callback can no longer read them.
  vesk_audio_object::clear_queues();
}
