// The soundpack update thread started at the end of start-up: every run
// mirrors the web host's soundpack into "soundpack" under the configuration
// directory, then sleeps (six hours after a good run, ten minutes after a
// failed one). It reports only to the debug log.
#ifndef OMBRITH_UPDATE_SOUNDPACK_UPDATE_THREAD_H
#define OMBRITH_UPDATE_SOUNDPACK_UPDATE_THREAD_H

#include <string>

// What the thread needs, copied on the GUI thread before it starts, so the
// thread shares no settings with it.
struct soundpack_update_settings {
  std::string config_dir; // the configuration directory
  std::string web_host;
  int web_port = 80;
  // Each transfer must be done within this many milliseconds plus one
  // second per transfer_bytes_per_second bytes of its size.
  int transfer_base_ms = 30000;
  long long transfer_bytes_per_second = 65536;
  // Told (on the update thread) the name of every sound file a run put in
  // place, relative to the soundpack folder ("demo/bell.ogg"), so that the
  // one who plays them can load it anew; may be null.
  void (*file_replaced)(void *user, const char *name) = nullptr;
  void *file_replaced_user = nullptr;
};

enum {
  SOUNDPACK_UPDATE_FIRST_WAIT_MS = 3000,
  SOUNDPACK_UPDATE_RETRY_MS = 600000,     // ten minutes
  SOUNDPACK_UPDATE_SUCCESS_MS = 21600000, // six hours
};

// Root of the soundpack on the web host, and its compressed file list there.
extern const char *const soundpack_update_root;
extern const char *const soundpack_update_list_name;

// The environment variable that points the updater at another web host for
// this run of the client only ("host:port", "host" for port 80, an IPv6
// address such as "::1", or "[v6 address]:port"); the configuration keeps
// what the player set.
extern const char *const soundpack_web_address_variable;

// Reads such an address (vesk_split_host_port, port 80 when none is given);
// false (outputs untouched) for an empty host, a host with spaces or
// control characters, or a port outside 1..65535.
bool soundpack_parse_web_address(const char *text, std::string *host, int *port);

// One run; the milliseconds to wait before the next.
int soundpack_update_run(const soundpack_update_settings &settings);

// The thread's body; the argument is a soundpack_update_settings made with
// new, which the thread takes over. Never returns.
int soundpack_update_main_thread(void *argument);

// Starts the soundpack updater's thread for the configuration directory and
// the web host of the settings (or of the environment's web address); files
// it replaces are loaded anew by the soundpack at their next request.
void vesk_start_soundpack_updater();

#endif
