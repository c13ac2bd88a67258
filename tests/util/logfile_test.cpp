// The descriptor-based log file: opening, writing, the once-only report of a
// failing descriptor and the recursion limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "test_support.h"
#include "util/debug_log.h"
#include "util/logfile.h"

static const char write_failed_report[] = "Error in vesk_signal_safe_logfile::write(), write failed.\n";
static const char limiter_report[] = "Error in vesk_signal_safe_logfile::write(), recursion limiter triggered.\n";

static int count_of(const std::string &text, const std::string &what)
{
  int n = 0;
  // The search resumes one past each match, so overlapping matches count: "aa" in "aaa" gives 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(LogFile, OpensForAppendingAndWritesWholeTexts)
{
  temp_dir tmp;
  const std::string path = tmp.file("log.txt");
  // The file already holds text, so the expected content shows that open() appends rather than
  // truncates.
  write_file(path, "old\n");
  vesk_signal_safe_logfile log;
  EXPECT_EQ(log.fd, -1);
  ASSERT_EQ(log.open(path.c_str()), 1);
  EXPECT_EQ(log.write("one\n"), 1);
  // A null text is written as "(null)" with no newline and still counts as success.
  EXPECT_EQ(log.write(nullptr), 1);
  log.close();
  EXPECT_EQ(log.fd, -1);
  EXPECT_EQ(read_file(path), "old\none\n(null)");

  EXPECT_EQ(log.open(tmp.file("no/such/dir/log.txt").c_str()), 0);
  EXPECT_EQ(log.fd, -1);

  // use_stdout_fd() takes a duplicate of standard output rather than descriptor 1 itself, and a
  // later open() replaces that duplicate.
  ASSERT_EQ(log.use_stdout_fd(), 1);
  EXPECT_GE(log.fd, 0);
  EXPECT_NE(log.fd, 1);
  ASSERT_EQ(log.open(path.c_str()), 1);  // replaces the duplicate
  EXPECT_EQ(log.write("two\n"), 1);
  EXPECT_EQ(read_file(path), "old\none\n(null)two\n");
}

TEST(LogFile, FailingDescriptorIsReportedOnceUntilAWriteSucceeds)
{
  log_capture capture(1);
  temp_dir tmp;
  write_file(tmp.file("target"), "");
  // Two descriptors on one file: assigning log.fd switches writes between failing and succeeding
  // without reopening anything.
  int read_only = ::open(tmp.file("target").c_str(), O_RDONLY);
  int writable = ::open(tmp.file("target").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(read_only, 0);
  ASSERT_GE(writable, 0);

  vesk_signal_safe_logfile log;
  log.fd = read_only;
  EXPECT_EQ(log.write("a"), 0);
  // Two failures give one report: write_failed stays set and silences repeats, and recursion_count
  // is back to 0 once write() returns.
  EXPECT_EQ(log.write("b"), 0);
  EXPECT_EQ(log.write_failed, 1);
  EXPECT_EQ(log.recursion_count, 0);
  EXPECT_EQ(capture.text(), write_failed_report);

  log.fd = writable;
  // A success clears write_failed, so the next failure reports again, making two reports; only "c"
  // reached the file.
  EXPECT_EQ(log.write("c"), 1);
  EXPECT_EQ(log.write_failed, 0);
  log.fd = read_only;
  EXPECT_EQ(log.write("d"), 0);
  EXPECT_EQ(count_of(capture.text(), write_failed_report), 2);
  EXPECT_EQ(read_file(tmp.file("target")), "c");

  log.fd = -1;
  ::close(read_only);
  ::close(writable);
}

TEST(LogFile, RecursionLimit)
{
  log_capture capture(1);
  vesk_signal_safe_logfile log;
  // At a depth of 26 write() refuses silently; at 25 it still emits the limiter report, and either
  // way the count is left as found.
  log.recursion_count = 26;
  EXPECT_EQ(log.write("x"), 0);
  EXPECT_EQ(capture.text(), "");

  log.recursion_count = 25;
  EXPECT_EQ(log.write("x"), 0);
  EXPECT_EQ(log.recursion_count, 25);
  EXPECT_EQ(capture.text(), limiter_report);
}

TEST(LogFile, DebugLogOnAFailingDescriptorEndsItsReportChain)
{
  // The debug log's own object reports its failures into itself: each nested
  // report fails and reports again until the limiter ends the chain.
  log_capture capture(1);
  vesk_signal_safe_logfile *debug_log = vesk_client_get_debug_logfile_pointer();
  ASSERT_GE(debug_log->fd, 0);
  int good_fd = debug_log->fd;
  temp_dir tmp;
  write_file(tmp.file("target"), "");
  int read_only = ::open(tmp.file("target").c_str(), O_RDONLY);
  ASSERT_GE(read_only, 0);

  debug_log->fd = read_only;
  vesk_client_debug_log_function("lost line\n");
  // Once the limiter ends the chain the count is back to 0, while write_failed stays set for the
  // next message.
  EXPECT_EQ(debug_log->recursion_count, 0);
  EXPECT_EQ(debug_log->write_failed, 1);
  vesk_client_debug_log_function("also lost\n");
  EXPECT_EQ(debug_log->recursion_count, 0);

  debug_log->fd = good_fd;
  ::close(read_only);
  vesk_client_debug_log_function("back\n");
  EXPECT_EQ(debug_log->write_failed, 0);
  // Neither lost line nor its failure reports reach the capture; only the line written after the
  // descriptor is restored does.
  EXPECT_EQ(capture.text(), "back\n");
}

TEST(LogFile, DebugLogStopsAtItsLimitAndAFullOneIsMovedAside)
{
  temp_dir tmp;
  const std::string path = tmp.file("log.txt");
  const std::string line = "0123456789\n";
  const std::string note =
      "Debug log: 100 bytes written in this run, the most one run writes; later messages are left out.\n";
  auto open_log = [&] {
    if (vesk_client_is_debug_logfile_open())
      vesk_client_debug_logfile_close();
    // Setting the name is what opens the file; closing first makes each call act as the start of a
    // new run.
    vesk_client_set_debug_logfile_name(path.c_str());
  };
  const int old_level = vesk_client_debug_log_level;
  vesk_client_debug_log_level = 1;
  vesk_client_set_debug_log_limit(100);

  // A log an earlier run filled is moved aside; this run writes up to the
  // limit, says so once, and then nothing more.
  write_file(path, std::string(100, 'o'));
  // Exactly 100 bytes counts as full, so the file is moved to path + ".old" when opened.
  open_log();
  // Each line is 11 bytes: nine make 99 and a tenth would pass 100, so it, every later line and
  // the report below are dropped, with the note written once instead.
  for (int i = 0; i < 20; ++i)
    vesk_client_debug_log_function("%s", line.c_str());
  library_code_notify("a report", 1, 0);
  std::string expected;
  for (int i = 0; i < 9; ++i)
    expected += line;
  EXPECT_EQ(read_file(path), expected + note);
  EXPECT_EQ(read_file(path + ".old"), std::string(100, 'o'));

  // The next run starts counting afresh; a log below the limit is kept.
  write_file(path, "short\n");
  open_log();
  vesk_client_debug_log_function("%s", line.c_str());
  // Reopening resets the count; six bytes is under the limit, so the file is kept and appended to,
  // and .old keeps the earlier log.
  EXPECT_EQ(read_file(path), "short\n" + line);
  EXPECT_EQ(read_file(path + ".old"), std::string(100, 'o'));

  vesk_client_debug_logfile_close();
  vesk_client_set_debug_logfile_name(nullptr);
  vesk_client_set_debug_log_limit(DEBUG_LOG_DEFAULT_LIMIT);
  vesk_client_debug_log_level = old_level;
}
