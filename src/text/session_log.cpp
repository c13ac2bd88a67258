/*
 * Makes plain log lines and the per-character, per-day log path. Appends them to that file through
 * a buffered writer. add collects text in pending_ until flush writes it with write(2). A failed
 * write closes the descriptor and discards what was held.
 */
#include "text/session_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string session_log_line(const char *channel, const char *line)
{
  std::string out;
  if (channel && *channel) {
    out += '[';
    out += channel;
    out += "] ";
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(line ? line : "");
  while (*p) {
    if (*p == 0x1B) {
      ++p;
      // ESC followed by NUL stops at the NUL, so the string's end is never passed.
      if (*p == '[') {
        // A control sequence: parameters and intermediates up to its final
        // byte (0x40-0x7E).
        ++p;
        while (*p && !(*p >= 0x40 && *p <= 0x7E))
          ++p;
        if (*p)
          ++p;
      } else if (*p) {
        ++p;  // a two-character escape
      }
      continue;
    }
    // Tabs and bytes from 0x20 up are kept, except DEL. Bytes of 0x80 and above (such as UTF-8)
    // pass through unchanged.
    if (*p == '\t' || *p >= 0x20) {
      if (*p != 0x7F)
        out += (char)*p;
    }
    ++p;
  }
  out += '\n';
  return out;
}

std::string session_log_relative_path(const std::string &name, const std::tm &day)
{
  std::string safe;
  for (size_t i = 0; i < name.size() && safe.size() < 100; ++i) {
    unsigned char c = (unsigned char)name[i];
    // A leading dot is replaced, so ".." becomes "_.". The name is cut at 100 characters.
    bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || (i == 0 && c == '.');
    safe += bad ? '_' : (char)c;
  }
  if (safe.empty())
    safe = "unnamed";
  char date[32];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(date, sizeof(date), "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return "logs/" + safe + "-" + date + ".txt";
}

session_log_writer::~session_log_writer() { close(); }

bool session_log_writer::open(const std::string &path, std::string *error)
{
  close();
  pending_.clear();
  size_t slash = path.rfind('/');
  // slash > 0 skips a path like "/x", which would need mkdir of "". Only the last folder is made;
  // an existing one is fine.
  if (slash != std::string::npos && slash > 0) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error)
        *error = "cannot make the folder '" + folder + "': " + std::strerror(errno);
      return false;
    }
  }
  // O_APPEND makes every write land at the file's end, across runs too.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error)
      *error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

bool session_log_writer::flush(std::string *error)
{
  if (fd_ < 0 || pending_.empty())
    return fd_ >= 0;
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // A write that returns 0 makes no progress and would loop forever, so it is reported as a
      // full disk.
      const int e = n < 0 ? errno : ENOSPC;
      if (error)
        *error = "writing '" + path_ + "' failed: " + std::strerror(e);
      ::close(fd_);
      fd_ = -1;
      pending_.clear();
      return false;
    }
    done += (size_t)n;
  }
  pending_.clear();
  return true;
}

void session_log_writer::close()
{
  if (fd_ < 0)
    return;
  flush(nullptr);
  // flush closes the file itself when it fails, hence the second check.
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}
