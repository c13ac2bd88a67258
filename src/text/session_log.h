// The session log: every line the main display shows (and channel lines,
// marked with their channel) as plain text in one file per character and
// day under the configuration directory, appended across runs. Free of
// windows: the main window feeds completed lines, flushes about once a
// second and at exit, and shows what went wrong.
#ifndef OMBRITH_TEXT_SESSION_LOG_H
#define OMBRITH_TEXT_SESSION_LOG_H

#include <ctime>
#include <string>

// The line as it goes into the file: escape sequences (colours, cursor
// codes) and other control characters removed, tabs kept; a channel line
// starts with its channel in brackets. Ends in a newline.
std::string session_log_line(const char *channel, const char *line);

// "logs/NAME-YYYY-MM-DD.txt" for the character and the local day; a name
// that cannot be a file name as it is (empty, "/", control characters, a
// leading dot) has those characters replaced by '_' ("unnamed" when empty).
std::string session_log_relative_path(const std::string &name, const std::tm &day);

// Appends text to one file: held in memory until flush writes it. An error
// closes the file and says why; what was held stays unwritten.
class session_log_writer {
public:
  session_log_writer() = default;
  ~session_log_writer();
  session_log_writer(const session_log_writer &) = delete;
  session_log_writer &operator=(const session_log_writer &) = delete;

  // Opens `path` for appending, making its folder (one level) when it is
  // missing; false with the reason in *error.
  bool open(const std::string &path, std::string *error);
  bool is_open() const { return fd_ >= 0; }
  const std::string &path() const { return path_; }
  // Held until the next flush.
  void add(const std::string &text) { pending_ += text; }
  size_t pending_bytes() const { return pending_.size(); }
  // Writes everything held; false (file closed, reason in *error) when the
  // write fails, e.g. on a full disk.
  bool flush(std::string *error);
  // Flushes (ignoring errors) and closes.
  void close();

private:
  int fd_ = -1;
  std::string path_;
  std::string pending_;
};

#endif
