/*
 * Mirrors a directory from a web host. update fetches the remote list through
 * http_fetch_remote_manifest_data and normalises each name. It drops entries that are unsafe, do
 * not fit the record, are excluded or are unchanged. download_pass then fetches each remaining
 * file into tmp_path over one kept vesk_http_downloader and renames it into place under
 * target_dir. After each rename the entry goes into file_manifest and manifest_dirty is set;
 * try_file_save writes the record at most once per SAVE_INTERVAL_SECONDS, and finish_file_save
 * writes what is left at the end. A failed save sets save_failed, which ends the run and makes
 * every later save return 0.
 */
#include "update/file_updater.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/http_downloader.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/platform.h"

namespace {

// Returns a new[] copy including the terminator; the caller frees it with delete[], as
// replace_string and the destructor do. text must not be null.
char *copy_string(const char *text)
{
  size_t n = std::strlen(text);
  char *s = new char[n + 1];
  std::memcpy(s, text, n + 1);
  return s;
}

// The old string is freed first; a null text leaves the field null, which the methods read as "not
// set".
void replace_string(char **field, const char *text)
{
  delete[] *field;
  *field = text ? copy_string(text) : nullptr;
}

// dir + "/" + name without doubling a separator the directory ends with;
// just the name when the directory is empty.
void join_path(Buffer &out, const char *dir, const char *name)
{
  // Example: dir "/data/" or "/data" with name "a/b.wav" both give "/data/a/b.wav".
  out.clear();
  if (dir && *dir) {
    out.append(dir);
    if (out.length > 0 && out.text[out.length - 1] != '/')
      out.append("/");
  }
  out.append(name);
}

// The name as it may be shown: control characters become '?'.
void printable(Buffer &out, const char *name)
{
  out.clear();
  // Output stops near 300 characters, so a long remote name cannot grow a status line without
  // bound; "a\tb" is shown as "a?b".
  for (const unsigned char *p = (const unsigned char *)name; *p && out.length < 300; ++p)
    out.append_char((*p < 0x20 || *p == 0x7F) ? '?' : (char)*p);
}

// Creates the folders of `relative` (every component before its last "/")
// under base. An existing component must be a real folder: a symbolic link
// or a file in the way makes it fail rather than be followed.
bool make_folders_under(const char *base, const char *relative)
{
  // Trailing slashes are trimmed but a lone "/" is kept, so "/srv//" becomes "/srv".
  Buffer path;
  path.append(base);
  while (path.length > 1 && path.text[path.length - 1] == '/')
    path.text[--path.length] = 0;
  const char *p = relative;
  // Example: base "/t", relative "a/b/c.wav" checks or makes "/t/a" then "/t/a/b"; the loop ends
  // at "c.wav" because it has no slash after it.
  for (;;) {
    const char *slash = std::strchr(p, '/');
    if (!slash)
      return true;
    // Empty components, as in "a//b" or a leading "/", are passed over.
    if (slash > p) {
      path.append("/");
      for (const char *c = p; c < slash; ++c)
        path.append_char(*c);
      // A truncated path would name a different folder, so it fails instead.
      if (path.is_full())
        return false;
      struct stat st;
      if (lstat(path.text, &st) != 0) {
        // Only a missing component is created (0700). EEXIST is accepted when it appeared in
        // between, and it is examined again so the check below sees what is really there now.
        if (errno != ENOENT || (mkdir(path.text, 0700) != 0 && errno != EEXIST) || lstat(path.text, &st) != 0)
          return false;
      }
      // lstat does not follow links, so a link to a folder is not S_ISDIR here and fails.
      if (!S_ISDIR(st.st_mode))
        return false;
    }
    p = slash + 1;
  }
}

// The part of path below dir, when path lies inside dir; else null.
const char *inside(const char *path, const char *dir)
{
  // Example: dir "/t/" trims to "/t"; path "/t/x/tmp" gives "x/tmp", but "/tmp/x" gives null
  // because path[2] is 'm', so a prefix that is not a whole component never counts.
  size_t n = std::strlen(dir);
  while (n > 1 && dir[n - 1] == '/')
    --n;
  if (std::strncmp(path, dir, n) != 0 || path[n] != '/')
    return nullptr;
  const char *rest = path + n;
  while (*rest == '/')
    ++rest;
  return rest;
}

// The downloader's progress callback; user is the updater that download_file stored in the
// downloader.
void file_progress_hook(void *user, long long received, long long expected)
{
  static_cast<vesk_file_updater *>(user)->file_progress(received, expected);
}

} // namespace

vesk_file_updater::vesk_file_updater()
    : manifest_path(nullptr), tmp_path(nullptr), target_dir(nullptr), web_port(DEFAULT_WEB_PORT), last_save_time(0),
      manifest_dirty(0), current_file_bytes(0), last_download_bytes(0), save_failed(0), user_data(nullptr),
      status_callback(nullptr), file_progress_callback(nullptr), overall_progress_callback(nullptr),
      file_replaced_callback(nullptr), transfer_base_ms(HTTP_TRANSFER_BASE_MS),
      transfer_bytes_per_second(HTTP_TRANSFER_BYTES_PER_SECOND), connections_made(0), entries_loaded(0), entries_remaining(0), remote_records(0), files_skipped(0), files_to_update(0),
      files_updated(0), downloads_failed(0), other_failures(0), bytes_to_download(0), bytes_processed(0),
      progress_value(0), bytes_updated(0)
{
  // save_error stays an empty string until a failed save writes its reason.
  save_error[0] = 0;
}

vesk_file_updater::~vesk_file_updater()
{
  delete[] manifest_path;
  delete[] tmp_path;
  delete[] target_dir;
}

void vesk_file_updater::status(const char *text)
{
  // With no callback set the text is dropped.
  if (status_callback)
    status_callback(user_data, text);
}

void vesk_file_updater::status(const char *before, const char *name, const char *after)
{
  Buffer shown, b;
  // The name comes from the remote list, so it is passed through printable before being shown.
  printable(shown, name);
  b.append(before);
  b.append(shown.text);
  b.append(after);
  status(b.text);
}

int vesk_file_updater::set_download_target_directory(const char *path)
{
  if (!path)
    return 0;
  // The path is kept even when the directory check below fails.
  replace_string(&target_dir, path);
  return vesk_create_and_check_writeable_directory(path, 0700, nullptr);
}

// Makes the folders of the temporary file and creates it empty. Inside the
// target directory no symbolic link is followed on the way.
int vesk_file_updater::prepare_tmp_file()
{
  if (!tmp_path)
    return 0;
  // Inside the target, folders are made by make_folders_under so no link is followed; elsewhere
  // vesk_recursive_mkdir is used.
  const char *relative = target_dir ? inside(tmp_path, target_dir) : nullptr;
  if (relative) {
    if (!make_folders_under(target_dir, relative))
      return 0;
  } else if (!vesk_recursive_mkdir(tmp_path, 0700, nullptr)) {
    return 0;
  }
  // O_TRUNC empties an older file and O_NOFOLLOW makes the open fail when tmp_path itself is a
  // symbolic link; the file is closed at once because this only proves it can be written.
  int fd = ::open(tmp_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    return 0;
  ::close(fd);
  return 1;
}

int vesk_file_updater::set_download_tmp_filename(const char *path)
{
  if (!path)
    return 0;
  replace_string(&tmp_path, path);
  // The temporary file is made at once, so a bad path is reported when it is set.
  return prepare_tmp_file();
}

int vesk_file_updater::use_local_manifest(const char *path)
{
  if (!path)
    return 0;
  replace_string(&manifest_path, path);
  int loaded = file_manifest.load_file(path);
  // Counted even when loading stopped at a bad line.
  entries_loaded = file_manifest.count();
  // Entries read before a bad line are checked against the disk too, so a
  // file deleted by hand is fetched again either way.
  entries_remaining = file_manifest.remove_entries_for_deleted_files(target_dir ? target_dir : "");
  return loaded < 0 ? 0 : 1;
}

int vesk_file_updater::use_local_exclude_manifest(const char *path)
{
  return exclude_manifest.load_file(path) < 0 ? 0 : 1;
}

int vesk_file_updater::should_update_based_on_manifest_entry(const rvu_file_manifest_entry *remote) const
{
  const rvu_file_manifest_entry *local = file_manifest.get(remote);
  // Only an existing local entry with the same size and hash counts as up to date; no entry or any
  // difference means a download.
  if (local && local->size == remote->size && !std::strcmp(local->hash, remote->hash))
    return 0;
  return 1;
}

int vesk_file_updater::save_failure()
{
  // The message is shown once; later calls only return 0.
  if (!save_failed) {
    save_failed = 1;
    status("Error - unable to save manifest file.  Bailing out.");
  }
  return 0;
}

int vesk_file_updater::try_file_save()
{
  if (save_failed)
    return 0;
  long long now = (long long)std::time(nullptr);
  // While nothing is pending the clock keeps moving, so the interval counts from the last clean
  // moment: clean at t=100, a file lands at 105 (105-100=5, no save), the next call at 111 saves.
  if (!manifest_dirty) {
    last_save_time = now;
    return 1;
  }
  if (now - last_save_time <= SAVE_INTERVAL_SECONDS)
    return 1;
  last_save_time = now;
  // A failure here is sticky through save_failure.
  if (!file_manifest.save_file(manifest_path, save_error, sizeof(save_error)))
    return save_failure();
  manifest_dirty = 0;
  return 1;
}

int vesk_file_updater::finish_file_save()
{
  if (save_failed)
    return 0;
  if (!manifest_dirty)
    return 1;
  // Unlike try_file_save, no interval applies here.
  if (!file_manifest.save_file(manifest_path, save_error, sizeof(save_error)))
    return save_failure();
  manifest_dirty = 0;
  last_save_time = (long long)std::time(nullptr);
  return 1;
}

void vesk_file_updater::clear_file_save()
{
  // Pending changes are dropped without being written.
  manifest_dirty = 0;
  last_save_time = (long long)std::time(nullptr);
}

void vesk_file_updater::file_progress(long long received, long long expected)
{
  if (file_progress_callback)
    file_progress_callback(user_data, received, expected);
  // A finished file is counted by download_pass through its listed size, so current_file_bytes
  // goes back to 0 to avoid counting it twice.
  if (received == expected) {
    current_file_bytes = 0;
    return;
  }
  current_file_bytes = received;
  // Saving from here lets a long download still flush the record of earlier files every interval.
  try_file_save();
  if (overall_progress_callback)
    overall_progress_callback(user_data, bytes_processed + (double)current_file_bytes, bytes_to_download);
}

int vesk_file_updater::download_file(const char *host, const char *root, const char *name, long long max_bytes)
{
  // Reset first so a call that fails early reports 0 bytes.
  last_download_bytes = 0;
  if (!host || !name || !tmp_path)
    return 0;
  // A new setup happens when there is no connection, the host text or port changed, or the last
  // lookup failed.
  if (!connection || connection_host != host || connection->port != web_port || !connection->address_valid) {
    if (!connection) {
      connection.reset(new vesk_http_downloader());
      connection->progress_callback = &file_progress_hook;
      connection->user_data = this;
      // keep_alive lets the files of one update share a connection.
      connection->keep_alive = 1;
    }
    connection_host = host;
    if (!connection->set_connection(host, web_port, 0))
      return 0;
  }
  vesk_http_downloader &downloader = *connection;
  downloader.max_body_length = max_bytes;
  downloader.transfer_size = max_bytes;
  downloader.deadline_base_ms = transfer_base_ms;
  downloader.deadline_bytes_per_second = transfer_bytes_per_second;
  Buffer path;
  path.append(root ? root : "");
  // Example: root "/snd" and name "a.wav" give "/snd/a.wav"; a name starting with "/" gets no
  // extra slash.
  if (name[0] != '/')
    path.append("/");
  path.append(name);
  const int connections_before = downloader.connections_made;
  int ok = downloader.download(host, path.text, tmp_path);
  // Only the connections this call opened are added.
  connections_made += downloader.connections_made - connections_before;
  last_download_bytes = downloader.received_length;
  return ok;
}

int vesk_file_updater::update(const char *host, const char *root, const char *list_name)
{
  if (!manifest_path) {
    status("No manifest filename set.");
    return UPDATE_NO_MANIFEST_NAME;
  }
  if (!tmp_path) {
    status("No temporary download filename set.");
    return UPDATE_NO_TMP_NAME;
  }
  if (!target_dir) {
    status("No destination path set to store downloaded files.");
    return UPDATE_NO_DESTINATION;
  }
  if (!list_name)
    list_name = "";

  Buffer list_path;
  list_path.append(root ? root : "");
  // The slash is always added, so a null root gives "/" + list_name.
  list_path.append("/");
  list_path.append(list_name);
  http_fetch_remote_manifest_data fetcher;
  fetcher.deadline_base_ms = transfer_base_ms;
  fetcher.deadline_bytes_per_second = transfer_bytes_per_second;
  if (fetcher.fetch(host, web_port, 0, list_path.text) < 0) {
    status("Error fetching update file '", list_name, "' from remote server, aborting update.");
    return UPDATE_LIST_FETCH_FAILED;
  }
  remote_records = fetcher.entry_count;

  // The remote entries stay owned by the fetcher until it goes. Each name
  // is taken in its one spelling before it is checked, so that "./x" is
  // judged (and excluded, and recorded) as "x".
  PointerArray<rvu_file_manifest_entry> to_update;
  for (rvu_file_manifest_entry *e = fetcher.entries; e; e = e->next) {
    std::string normal;
    // Unsafe names are counted as skipped and never fetched.
    if (!rvu_normalise_update_name(e->name, &normal)) {
      status("Skipping file with an unsafe name '", e->name, "'.");
      ++files_skipped;
      continue;
    }
    // Renamed in place so the exclusion check, the record lookup and the record all use the normal
    // spelling.
    if (normal != e->name)
      e->rename(normal.c_str());
    if (!rvu_entry_fits_record(e)) {
      // Its record line would not read back the same, and the record's
      // later entries would be lost with it.
      status("Skipping file '", e->name, "' - its list line does not fit the local record.");
      ++files_skipped;
    } else if (exclude_manifest.contains(e)) {
      status("Skipping file '", e->name, "'.");
      ++files_skipped;
    } else if (should_update_based_on_manifest_entry(e)) {
      // Pointers into the fetcher's list; they stay valid until fetcher is destroyed when update
      // returns, after download_pass.
      to_update.push(e);
    }
  }
  // Nothing to fetch means nothing is saved either.
  if (to_update.count == 0)
    return UPDATE_DONE;
  if (to_update.count == 1) {
    status("One file to update.");
  } else {
    char text[64];
    std::snprintf(text, sizeof(text), "%d files to update.", to_update.count);
    status(text);
  }
  return download_pass(host, root, to_update);
}

int vesk_file_updater::download_pass(const char *host, const char *root,
                                     const PointerArray<rvu_file_manifest_entry> &list)
{
  // The temporary file is made again after the list fetch, before any file.
  if (!prepare_tmp_file()) {
    status("Temporary file unwriteable.");
    return UPDATE_NOT_WRITABLE;
  }
  if (!target_dir) {
    status("No destination path set to store downloaded files.");
    return UPDATE_NO_DESTINATION;
  }
  if (!vesk_create_and_check_writeable_directory(target_dir, 0700, nullptr)) {
    status("Download base path appears to be unwriteable.");
    return UPDATE_NOT_WRITABLE;
  }
  for (int i = 0; i < list.count; ++i)
    bytes_to_download += list[i]->size > 0 ? list[i]->size : 0;
  files_to_update = list.count;
  // The save clock starts with the pass, with nothing pending.
  last_save_time = (long long)std::time(nullptr);
  manifest_dirty = 0;

  for (int i = 0; i < list.count; ++i) {
    const rvu_file_manifest_entry *e = list[i];
    Buffer destination;
    join_path(destination, target_dir, e->name);
    // A truncated destination or a folder that cannot be made counts as another failure; the loop
    // moves on.
    if (destination.is_full() || !make_folders_under(target_dir, e->name)) {
      status("Unable to update file '", e->name, "' - cannot create directory.");
      ++other_failures;
      continue;
    }
    // The listed size is both the cut-off and the basis of the transfer deadline.
    long long listed = e->size > 0 ? e->size : 0;
    int downloaded = download_file(host, root, e->name, listed);
    // Progress advances by the listed size whether or not the download worked, so the total is
    // reached at the end.
    bytes_processed += (double)listed;
    // A save during the download (through file_progress) may have failed.
    if (save_failed)
      return UPDATE_RECORD_NOT_SAVED;
    if (!downloaded) {
      status("Unable to update file '", e->name, "' - download failed.");
      ++downloads_failed;
      continue;
    }
    // On a size mismatch the file stays in tmp_path and the record is untouched.
    if (last_download_bytes != e->size) {
      char counts[100];
      std::snprintf(counts, sizeof(counts), "' - got %lld bytes, the list says %d.", last_download_bytes, e->size);
      status("Unable to update file '", e->name, counts);
      ++downloads_failed;
      continue;
    }
    // Renaming over the old file replaces it in one step: a reader sees
    // either the old sound or the new one, never a missing or partial file.
    // A symbolic link in its place is replaced, not followed.
    if (std::rename(tmp_path, destination.text) != 0) {
      status("Unable to update file '", e->name, "' - cannot write new version.");
      ++other_failures;
      continue;
    }
    // The record changes only after the rename, so it names only files that are in place.
    file_manifest.update_entry(e);
    if (file_replaced_callback)
      file_replaced_callback(user_data, e->name);
    bytes_updated += (double)e->size;
    ++files_updated;
    manifest_dirty = 1;
    if (!try_file_save())
      return UPDATE_RECORD_NOT_SAVED;
    if (overall_progress_callback)
      overall_progress_callback(user_data, bytes_processed + (double)current_file_bytes, bytes_to_download);
  }
  if (connection)
    connection->close_connection();
  // Writes whatever the interval held back.
  if (!finish_file_save())
    return UPDATE_RECORD_NOT_SAVED;
  return UPDATE_DONE;
}
