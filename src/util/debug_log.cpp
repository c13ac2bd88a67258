/*
 * Keeps the client's debug log, the filter that library code reports through, small string helpers
 * and the configuration directory, all as process-wide state. The log is opened lazily: the first
 * write, or any of several getters, calls vesk_client_check_debug_logfile_open. That call uses the
 * name set beforehand, else /tmp/ plus the auto-open name, else a duplicate of standard output. A
 * failed open is latched until a name is set again or the log is closed, so later writes return at
 * once. Each open resets the byte count that caps one run's output.
 */
#include "util/debug_log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "util/buffer.h"
#include "util/logfile.h"
#include "util/standard_streams.h"
#include "util/platform.h"

// library_code_notify needs at least 1 for ordinary reports and at least 3 for verbose ones;
// hexdump_data needs 2.
int vesk_client_debug_log_level = 1;

static vesk_signal_safe_logfile vesk_client_debug_logfile;
// Both names are heap copies owned here; setting either one frees both, so at most one is in
// effect.
static char *vesk_client_debug_logfile_name = nullptr;
static char *vesk_client_debug_logfile_autoopen_name = nullptr;
// Set by a failed open and cleared only by setting a name, closing the log, or the test reset.
static bool vesk_client_debug_logfile_open_failed = false;

static bool notify_disabled = false;
static int notify_warning_exclude_mask = 0;

static char *vesk_client_config_directory_path = nullptr;

// The log never grows without end: a server can make the client log a line
// for each record it sends (a sound it does not know, for one), as fast as
// the connection carries them. One run writes at most this many bytes to the
// log, then one line saying so, then nothing; a log found that large when it
// is opened is moved aside to "<name>.old" (replacing an older one) and a
// new one begun. So the log and its predecessor stay within twice the limit.
static long long debug_log_limit = DEBUG_LOG_DEFAULT_LIMIT;
// Atomic so that writes from several threads each add their length exactly once, and only one of
// them writes the limit note.
static std::atomic<long long> debug_log_written{0};
static std::atomic<bool> debug_log_limit_reached{false};

char *vesk_string_dup(const char *text)
{
  // Returns null for null input or when the copy cannot be allocated.
  if (!text)
    return nullptr;
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(n));
  if (copy)
    std::memcpy(copy, text, n);
  return copy;
}

void vesk_string_free(char **text)
{
  // Clears the caller's pointer after freeing, so a second call on it does nothing.
  if (text && *text) {
    std::free(*text);
    *text = nullptr;
  }
}

void sfree(char **text) { vesk_string_free(text); }

void vesk_client_debug_log_function(const char *format, ...)
{
  // Opens on first use; checking the latch first keeps a failed open from being retried for every
  // message.
  if (vesk_client_debug_logfile.fd < 0) {
    if (vesk_client_debug_logfile_open_failed)
      return;
    vesk_client_check_debug_logfile_open();
    if (vesk_client_debug_logfile.fd < 0 || vesk_client_debug_logfile_open_failed)
      return;
  }
  char text[10240];
  va_list args;
  va_start(args, format);
  // A message longer than 10239 bytes is cut there, and the count below is of what was kept.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  const long long length = (long long)std::strlen(text);
  // The count grows even for dropped messages, and a message that would cross the limit is dropped
  // whole. Example: with a limit of 100 and 90 bytes written, a 20-byte message makes 110, so it
  // is left out and the note is written instead; the note itself is not counted.
  if (debug_log_written.fetch_add(length) + length > debug_log_limit) {
    if (!debug_log_limit_reached.exchange(true)) {
      char note[160];
      std::snprintf(note, sizeof(note),
                    "Debug log: %lld bytes written in this run, the most one run writes; later messages are "
                    "left out.\n",
                    debug_log_limit);
      vesk_client_debug_logfile.write(note);
    }
    return;
  }
  vesk_client_debug_logfile.write(text);
}

// A limit of zero or less becomes 1, which leaves only the note in a run's log.
void vesk_client_set_debug_log_limit(long long bytes) { debug_log_limit = bytes > 0 ? bytes : 1; }

long long vesk_client_get_debug_log_limit() { return debug_log_limit; }

void vesk_client_set_debug_logfile_name(const char *path)
{
  // Refused while a log is open, since a name only takes effect at the next open.
  if (vesk_client_debug_logfile.fd >= 0) {
    library_code_notify("Error in vesk_client_set_debug_logfile_name(), logfile already open.", 4, 0);
    return;
  }
  sfree(&vesk_client_debug_logfile_name);
  sfree(&vesk_client_debug_logfile_autoopen_name);
  // Clears the failure latch so the new name gets its own open attempt.
  vesk_client_debug_logfile_open_failed = false;
  if (path)
    vesk_client_debug_logfile_name = vesk_string_dup(path);
}

void vesk_client_set_autoopen_debug_logfile_name(const char *name)
{
  if (vesk_client_debug_logfile.fd >= 0) {
    library_code_notify("Error in vesk_client_set_autoopen_debug_logfile_name(), logfile already open.", 4, 0);
    return;
  }
  sfree(&vesk_client_debug_logfile_name);
  sfree(&vesk_client_debug_logfile_autoopen_name);
  vesk_client_debug_logfile_open_failed = false;
  if (name)
    vesk_client_debug_logfile_autoopen_name = vesk_string_dup(name);
}

void vesk_client_try_open_debug_logfile()
{
  if (vesk_client_debug_logfile.fd >= 0) {
    library_code_notify("Error in vesk_client_try_open_debug_logfile(), logfile already open.", 4, 0);
    return;
  }
  Buffer msg;
  if (vesk_client_debug_logfile_name) {
    struct stat st;
    // Rotation happens only at open, and only for a regular file already at the limit; rename
    // replaces any existing .old file.
    if (stat(vesk_client_debug_logfile_name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= debug_log_limit) {
      Buffer old_name;
      old_name.append(vesk_client_debug_logfile_name);
      old_name.append(".old");
      // If it cannot be moved, appending to it is still better than no log.
      if (old_name.length < Buffer::capacity)
        (void)std::rename(vesk_client_debug_logfile_name, old_name.text);
    }
    // Each opened file starts a fresh count and may write its own limit note.
    debug_log_written = 0;
    debug_log_limit_reached = false;
    if (vesk_client_debug_logfile.open(vesk_client_debug_logfile_name)) {
      vesk_client_debug_logfile_open_failed = false;
      msg.append("vesk_client_try_open_debug_logfile() opened logfile '");
    } else {
      vesk_client_debug_logfile_open_failed = true;
      msg.append("vesk_client_try_open_debug_logfile() failed to open logfile '");
    }
    msg.append(vesk_client_debug_logfile_name);
    msg.append("'");
    // The descriptor or the latch is set before this report, so the report's own write cannot
    // start another open.
    library_code_notify(msg.text, 0x100, 0);
    return;
  }
  debug_log_written = 0;
  debug_log_limit_reached = false;
  // With no name of either kind, the log goes to a duplicate of standard output.
  if (vesk_client_debug_logfile.use_stdout_fd()) {
    library_code_notify("vesk_client_try_open_debug_logfile() - using STDOUT.", 0x100, 0);
  } else {
    vesk_client_debug_logfile_open_failed = true;
    library_code_notify("vesk_client_try_open_debug_logfile() - unable to use STDOUT for log data.", 0x100, 0);
  }
}

void vesk_client_check_debug_logfile_open()
{
  if (vesk_client_debug_logfile.fd >= 0 || vesk_client_debug_logfile_open_failed)
    return;
  // The auto-open name is used only when no explicit path is set, and from then on it serves as
  // that path.
  if (!vesk_client_debug_logfile_name && vesk_client_debug_logfile_autoopen_name) {
    Buffer path;
    path.append("/tmp/");
    path.append(vesk_client_debug_logfile_autoopen_name);
    vesk_client_debug_logfile_name = vesk_string_dup(path.text);
  }
  vesk_client_try_open_debug_logfile();
}

void vesk_client_debug_logfile_close()
{
  if (vesk_client_debug_logfile.fd < 0) {
    library_code_notify("Error in vesk_client_debug_logfile_close(), no logfile open.", 4, 0);
    return;
  }
  // Both names are forgotten, so the next write with no new name opens standard output instead of
  // the old file.
  vesk_client_debug_logfile.close();
  sfree(&vesk_client_debug_logfile_name);
  sfree(&vesk_client_debug_logfile_autoopen_name);
  vesk_client_debug_logfile_open_failed = false;
}

int vesk_client_is_debug_logfile_open() { return vesk_client_debug_logfile.fd >= 0; }

const char *vesk_client_get_debug_logfile_name()
{
  // This getter and the ones below open the log as a side effect before answering.
  vesk_client_check_debug_logfile_open();
  return vesk_client_debug_logfile_name;
}

const char *vesk_client_get_debug_logfile_autoopen_name() { return vesk_client_debug_logfile_autoopen_name; }

vesk_signal_safe_logfile *vesk_client_get_debug_logfile_pointer()
{
  vesk_client_check_debug_logfile_open();
  return &vesk_client_debug_logfile;
}

int vesk_client_get_debug_logfile_open_failed()
{
  vesk_client_check_debug_logfile_open();
  return vesk_client_debug_logfile_open_failed;
}

int vesk_client_try_debug_logfile_open()
{
  vesk_client_check_debug_logfile_open();
  return vesk_client_debug_logfile_open_failed;
}

void library_code_notify(const char *message, int category, int /*module*/)
{
  if (notify_disabled)
    return;
  int remaining = category & ~notify_warning_exclude_mask;
  if (!remaining)
    return;
  // Masked-out bits are ignored; if any bit remains, a verbose bit raises the needed level to 3.
  // Example: category 0x104 with mask 0x4 leaves 0x100 and needs level 3, while category 4 with
  // mask 0 needs level 1. The module argument is ignored.
  int needed = (remaining & 0x100) ? 3 : 1;
  if (vesk_client_debug_log_level >= needed)
    vesk_client_debug_log_function("%s\n", message ? message : "(null)");
}

void enable_library_code_notify() { notify_disabled = false; }
void disable_library_code_notify() { notify_disabled = true; }
void set_library_code_notify_exclude_mask(int mask) { notify_warning_exclude_mask = mask; }

void hexdump_data(const void *data, int length)
{
  if (vesk_client_debug_log_level < 2 || !data)
    return;
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  for (int i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    // Newlines pass through; other control bytes and bytes from 0x7F up print as dots. Each byte
    // is a separate write that counts toward the run's limit.
    if (c != '\n' && (c < 0x20 || c >= 0x7F))
      c = '.';
    vesk_client_debug_log_function("%c", c);
  }
  flush_standard_streams();
}

int vesk_client_verify_config_directory_path(const char *path)
{
  int ok = path ? vesk_create_and_check_writeable_directory(path, 0700, nullptr) : 0;
  Buffer msg;
  msg.append("Checking config directory: ");
  msg.append(path ? path : "(null)");
  if (!ok)
    msg.append(" [FAIL]");
  library_code_notify(msg.text, 0x100, 0);
  return ok;
}

int vesk_client_set_up_config_directory(const char *name)
{
  if (!name)
    return 0;
  // A second setup is reported, but it still goes on and may replace the recorded path.
  if (vesk_client_config_directory_path) {
    library_code_notify("Error in vesk_client_set_up_config_directory(), attempt to change config directory "
                        "path after initial configuration.",
                        4, 0);
    Buffer msg;
    msg.append("Old path '");
    msg.append(vesk_client_config_directory_path);
    msg.append("', new base name '");
    msg.append(name);
    msg.append("'");
    library_code_notify(msg.text, 0x100, 0);
  }
  // Without HOME no candidate is tried, not even the relative ones.
  const char *home = std::getenv("HOME");
  if (!home) {
    library_code_notify("Error in vesk_client_set_up_config_directory(), unable to fetch home directory - "
                        "please set HOME environment variable and restart.",
                        4, 0);
    return 0;
  }
  // Tried in this order: the Library folder under HOME, the dot-prefixed name in the current
  // directory, /tmp, then the bare name in the current directory. The first that can be created
  // and written to is kept.
  Buffer candidates[4];
  candidates[0].append(home);
  candidates[0].append("/Library/");
  candidates[0].append(name);
  candidates[1].append(".");
  candidates[1].append(name);
  candidates[2].append("/tmp/");
  candidates[2].append(name);
  candidates[3].append(name);
  for (Buffer &candidate : candidates) {
    if (vesk_client_verify_config_directory_path(candidate.text)) {
      sfree(&vesk_client_config_directory_path);
      vesk_client_config_directory_path = vesk_string_dup(candidate.text);
      Buffer msg;
      msg.append("vesk_client_set_up_config_directory() - got final config directory '");
      msg.append(candidate.text);
      msg.append("'");
      library_code_notify(msg.text, 0x100, 0);
      return 1;
    }
  }
  library_code_notify("vesk_client_set_up_config_directory() - Giving up.  Cannot create config directory.", 16,
                      0);
  return 0;
}

const char *vesk_client_get_config_directory_path() { return vesk_client_config_directory_path; }

int vesk_client_cd_to_config_directory()
{
  if (!vesk_client_config_directory_path)
    return 0;
  if (chdir(vesk_client_config_directory_path) == 0)
    return 1;
  // Only these three failures are reported; any other errno fails silently.
  switch (errno) {
  case EACCES:
    library_code_notify("Error in vesk_client_cd_to_config_directory(), failed due to access permissions.", 4, 0);
    break;
  case ENOTDIR:
    library_code_notify("Error in vesk_client_cd_to_config_directory(), target path is not a directory.", 4, 0);
    break;
  case ENOENT:
    library_code_notify("Error in vesk_client_cd_to_config_directory(), target path does not exist.", 4, 0);
    break;
  default:
    break;
  }
  return 0;
}

// Closes an open log without the no-logfile report that vesk_client_debug_logfile_close gives,
// then restores every default.
void vesk_client_reset_process_state_for_tests()
{
  if (vesk_client_debug_logfile.fd >= 0)
    vesk_client_debug_logfile.close();
  sfree(&vesk_client_debug_logfile_name);
  sfree(&vesk_client_debug_logfile_autoopen_name);
  vesk_client_debug_logfile_open_failed = false;
  sfree(&vesk_client_config_directory_path);
  notify_disabled = false;
  notify_warning_exclude_mask = 0;
  vesk_client_debug_log_level = 1;
  debug_log_limit = DEBUG_LOG_DEFAULT_LIMIT;
  debug_log_written = 0;
  debug_log_limit_reached = false;
}
