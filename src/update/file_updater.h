// Mirrors a directory from a web host: fetches the host's compressed file
// list, downloads every file whose hash or size differs from the local
// record (or that has no record) into a temporary file, renames it into
// place and keeps the record up to date on disk as it goes.
#ifndef OMBRITH_UPDATE_FILE_UPDATER_H
#define OMBRITH_UPDATE_FILE_UPDATER_H

#include <memory>
#include <string>

#include "update/file_manifest.h"

class vesk_http_downloader;

// Results of vesk_file_updater::update.
enum {
  UPDATE_DONE = 0, // also when nothing needed updating or single files failed
  UPDATE_NO_TMP_NAME = 1,
  UPDATE_NO_DESTINATION = 2,
  UPDATE_NO_MANIFEST_NAME = 3,
  UPDATE_LIST_FETCH_FAILED = 4,
  UPDATE_NOT_WRITABLE = 5,
  // The local record could not be saved: the run stopped there.
  UPDATE_RECORD_NOT_SAVED = 6,
};

class vesk_file_updater {
public:
  enum { SAVE_INTERVAL_SECONDS = 10, DEFAULT_WEB_PORT = 80 };

  vesk_file_updater();
  ~vesk_file_updater();
  vesk_file_updater(const vesk_file_updater &) = delete;
  vesk_file_updater &operator=(const vesk_file_updater &) = delete;

  int set_download_target_directory(const char *path);
  int set_download_tmp_filename(const char *path);
  // 1 when the local record was loaded; entries whose file is gone are
  // dropped either way (set the target directory first).
  int use_local_manifest(const char *path);
  int use_local_exclude_manifest(const char *path);
  // Brings the target directory in step with the list at root + "/" +
  // list_name on the host (port web_port); one of the UPDATE_ results.
  int update(const char *host, const char *root, const char *list_name);
  int should_update_based_on_manifest_entry(const rvu_file_manifest_entry *remote) const;
  // Downloads root + "/" + name into the temporary file, at most max_bytes
  // of it (negative: no limit), within the transfer deadline for max_bytes;
  // 1 if downloaded. last_download_bytes tells how many bytes it brought.
  // The files of one update share a connection to the host for as long as
  // the host keeps it open; a closed one is made anew.
  int download_file(const char *host, const char *root, const char *name, long long max_bytes = -1);
  // Saves the record when it changed and the last save is more than 10 s
  // ago; 0 when a save failed.
  int try_file_save();
  // Saves the record now if it changed; 0 when that failed.
  int finish_file_save();
  void clear_file_save();

  // Progress of the file being downloaded (called by the downloader).
  void file_progress(long long received, long long expected);

  rvu_exclude_manifest exclude_manifest;
  rvu_file_manifest file_manifest;
  char *manifest_path;
  char *tmp_path;
  char *target_dir;
  int web_port;
  long long last_save_time; // seconds
  int manifest_dirty;
  long long current_file_bytes;
  long long last_download_bytes;
  // Set once the record could not be saved; save_error says why.
  int save_failed;
  char save_error[256];

  void *user_data;
  void (*status_callback)(void *user, const char *text);
  void (*file_progress_callback)(void *user, long long received, long long expected);
  void (*overall_progress_callback)(void *user, double done, double total);
  // Told the name (relative to the target directory) of every file an
  // update has put in place, right after it is there.
  void (*file_replaced_callback)(void *user, const char *name);

  // Each transfer must be done within transfer_base_ms plus one second per
  // transfer_bytes_per_second bytes of its listed size.
  int transfer_base_ms;
  long long transfer_bytes_per_second;
  // Connections made to the host for the files (the list has its own).
  int connections_made;

  int entries_loaded;
  int entries_remaining;
  int remote_records;
  int files_skipped;
  int files_to_update;
  int files_updated;
  int downloads_failed;
  int other_failures;

  double bytes_to_download;
  double bytes_processed;
  double progress_value;
  double bytes_updated;

private:
  void status(const char *text);
  void status(const char *before, const char *name, const char *after);
  int save_failure();
  int prepare_tmp_file();
  int download_pass(const char *host, const char *root, const PointerArray<rvu_file_manifest_entry> &list);

  std::unique_ptr<vesk_http_downloader> connection;
  std::string connection_host;
};

#endif
