/*
 * Runs soundpack updates on a background thread. vesk_start_soundpack_updater fills a heap
 * settings object with the configuration directory, web host and port (optionally overridden from
 * the environment), then hands it to a new thread that owns it for the rest of its life. The
 * thread loops forever: it waits, calls soundpack_update_run, and sleeps for the delay that call
 * returns. Each run holds a file lock in the soundpack directory while it drives a
 * vesk_file_updater, whose callbacks share one run_log. Files the updater replaces are reported to
 * the soundpack.
 */
#include "update/soundpack_update_thread.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/soundpack.h"
#include "config/config_store.h"
#include "net/dns_lookup.h"
#include "update/file_updater.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/platform.h"

const char *const soundpack_update_root = "/soundpack";
const char *const soundpack_update_list_name = "file_manifest_audio.txt.gz";
const char *const soundpack_web_address_variable = "OMBRITH_WEB_ADDRESS";

// Parses into temporaries, so *host and *port are left untouched when the split fails. The port
// starts at 80 and keeps that value if the split does not set it.
bool soundpack_parse_web_address(const char *text, std::string *host, int *port)
{
  std::string name;
  int number = 80;
  if (!vesk_split_host_port(text, &name, &number))
    return false;
  *host = name;
  *port = number;
  return true;
}

namespace {

// Carries the caller's callback and its user pointer, so the updater's single user_data (the
// run_log) can reach them.
struct replaced_listener {
  void (*file_replaced)(void *user, const char *name);
  void *user;
};

// Shared user_data for every updater callback in one run; replaced stays null when no listener was
// given.
struct run_log {
  long long last_progress_us = 0;
  replaced_listener *replaced = nullptr;
};

void replaced_to_listener(void *user, const char *name)
{
  replaced_listener *listener = static_cast<run_log *>(user)->replaced;
  if (listener && listener->file_replaced)
    listener->file_replaced(listener->user, name);
}

void status_to_log(void *, const char *text) { VESK_LOG(3, "%s\n", text); }

void progress_to_log(void *user, double done, double total)
{
  run_log *log = static_cast<run_log *>(user);
  long long now = vesk_gettimeofday_useconds();
  // Limits progress lines to one per second. The first call always logs, because last_progress_us
  // starts at 0; a call 0.4 s after the last logged one is dropped.
  if (log->last_progress_us && now - log->last_progress_us < 1000000)
    return;
  log->last_progress_us = now;
  // Keeps the division defined; with done 0 and total 0 the line reads 0.0%.
  if (total <= 0)
    total = 1;
  VESK_LOG(3, "Soundpack %5.1f%% complete.\n", 100.0 * done / total);
}

} // namespace

int soundpack_update_run(const soundpack_update_settings &settings)
{
  std::string dir = settings.config_dir + "/soundpack/";
  if (!vesk_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr)) {
    VESK_LOG(1, "Unable to create soundpack directory '%s'.\n", dir.c_str());
    return SOUNDPACK_UPDATE_RETRY_MS;
  }
  std::string lock_path = dir + "download.lck";
  int lock = vesk_try_get_file_lock(lock_path.c_str());
  if (lock < 0) {
    VESK_LOG(2, "Soundpack update already in progress, doing nothing.\n");
    return SOUNDPACK_UPDATE_RETRY_MS;
  }

  // The inner block ends before the lock is released, so the updater and its files are finished
  // with while the lock is still held.
  bool success = false;
  {
    run_log log;
    vesk_file_updater updater;
    updater.user_data = &log;
    updater.status_callback = &status_to_log;
    updater.overall_progress_callback = &progress_to_log;
    // The host may carry its own port ("host:port", "[::1]:port"); a bare
    // IPv6 address or one in brackets is a host without one.
    std::string web_host = settings.web_host;
    int web_port = settings.web_port;
    // If the split fails, both values go back to the configured ones, whatever the failed split
    // left in them.
    if (!vesk_split_host_port(settings.web_host.c_str(), &web_host, &web_port)) {
      web_host = settings.web_host;
      web_port = settings.web_port;
    }
    updater.web_port = web_port;
    updater.transfer_base_ms = settings.transfer_base_ms;
    updater.transfer_bytes_per_second = settings.transfer_bytes_per_second;
    replaced_listener listener{settings.file_replaced, settings.file_replaced_user};
    // Without a caller callback the updater's file_replaced_callback is left unset by this code.
    if (settings.file_replaced) {
      log.replaced = &listener;
      updater.file_replaced_callback = &replaced_to_listener;
    }
    std::string tmp = dir + "tmp/update.tmp";
    if (!updater.set_download_target_directory(dir.c_str())) {
      VESK_LOG(3, "Unable to access destination directory '%s', aborting update.\n", dir.c_str());
    } else if (!updater.set_download_tmp_filename(tmp.c_str())) {
      VESK_LOG(3, "Unable to access temporary download file '%s', aborting update.\n", tmp.c_str());
    } else {
      std::string record = dir + "update_manifest.lst";
      // A missing or unreadable manifest is not fatal; the update goes on and builds a new one.
      if (!updater.use_local_manifest(record.c_str()))
        VESK_LOG(3, "Error loading manifest file '%s', creating new.\n", record.c_str());
      std::string exclude = dir + "update_exclude.lst";
      updater.use_local_exclude_manifest(exclude.c_str());
      int result = updater.update(web_host.c_str(), soundpack_update_root, soundpack_update_list_name);
      if (result == UPDATE_DONE) {
        success = true;
        if (updater.files_to_update > 0)
          VESK_LOG(3, "%d/%d files successfully updated.\n", updater.files_updated, updater.files_to_update);
      } else if (result == UPDATE_RECORD_NOT_SAVED) {
        VESK_LOG(1, "Error - unable to save the soundpack's manifest file '%s' (%s); this update stopped.\n",
                 record.c_str(), updater.save_error);
      }
    }
  }
  vesk_release_file_lock(lock);
  if (success) {
    VESK_LOG(3, "Soundpack update success, sleeping six hours.\n");
    return SOUNDPACK_UPDATE_SUCCESS_MS;
  }
  VESK_LOG(1, "Soundpack update failed?  Trying again in ten minutes.\n");
  return SOUNDPACK_UPDATE_RETRY_MS;
}

int soundpack_update_main_thread(void *argument)
{
  // Takes ownership of the settings allocated by vesk_start_soundpack_updater; since the loop
  // never returns, they live as long as the thread.
  std::unique_ptr<soundpack_update_settings> settings(static_cast<soundpack_update_settings *>(argument));
  if (!settings)
    return 0;
  for (;;) {
    vesk_sleep_ms(SOUNDPACK_UPDATE_FIRST_WAIT_MS);
    // The wait above runs before every run, so the gap between runs is the first-wait delay plus
    // the delay the last run returned.
    vesk_sleep_ms(soundpack_update_run(*settings));
  }
}

void vesk_start_soundpack_updater()
{
  // A write past the process's file size limit then fails with an error
  // that is reported, instead of ending the whole client.
  std::signal(SIGXFSZ, SIG_IGN);
  // The thread gets its own copy of what it needs from the settings.
  const char *dir = vesk_client_get_config_directory_path();
  if (!dir) {
    VESK_LOG(1, "Error in vesk_start_soundpack_updater(), no configuration directory.\n");
    return;
  }
  soundpack_update_settings *settings = new soundpack_update_settings();
  settings->config_dir = dir;
  // Files the updater replaces are loaded anew at their next request.
  settings->file_replaced = [](void *user, const char *name) {
    static_cast<vesk_soundpack *>(user)->note_file_replaced(name);
  };
  // The lambda captures nothing, so it converts to a plain function pointer; the soundpack
  // instance arrives as its user pointer.
  settings->file_replaced_user = vesk_soundpack::Instance();
  settings->web_host = web_host;
  settings->web_port = web_port;
  // A web address in the environment (scripts/run.sh points it at the demo
  // server) holds for this run only and is never saved.
  const char *address = std::getenv(soundpack_web_address_variable);
  if (address && *address) {
    // On a parse failure the settings keep their configured host and port, which the error message
    // reports.
    if (soundpack_parse_web_address(address, &settings->web_host, &settings->web_port))
      VESK_LOG(1, "Soundpack updater uses web host '%s' port %d from %s for this run.\n", settings->web_host.c_str(),
               settings->web_port, soundpack_web_address_variable);
    else
      VESK_LOG(1, "Error - %s='%.300s' is not host:port; the soundpack updater uses web host '%s' port %d.\n",
               soundpack_web_address_variable, address, settings->web_host.c_str(), settings->web_port);
  }
  // Ownership passes to the thread only when creation succeeds; otherwise the settings are freed
  // here.
  if (!vesk_thread_create("soundpack updater", soundpack_update_main_thread, settings)) {
    delete settings;
    VESK_LOG(1, "Error in vesk_start_soundpack_updater(), unable to create downloader thread.\n");
  }
}
