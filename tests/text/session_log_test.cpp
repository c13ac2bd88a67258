// The session log: the plain-text line with colours and other control codes
// stripped, the per-character, per-day file name, and the writer appending
// across runs and stopping cleanly on a full disk or an unusable folder.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "test_support.h"
#include "text/session_log.h"

TEST(SessionLog, LinesArePlainTextWithTheirChannel)
{
  struct row {
    const char *channel;
    const char *line;
    const char *expected;
  };
  const row rows[] = {
      {nullptr, "You walk north.", "You walk north.\n"},
      {nullptr, "\x1b[1;31mThe red\x1b[0m dragon", "The red dragon\n"},
      // A colour change inside a word leaves the word whole.
      {nullptr, "dra\x1b[32mg\x1b[0mon", "dragon\n"},
      {nullptr, "a\tb\r\x07" "c\x7f", "a\tbc\n"},
      // An escape cut off at the end of the line takes nothing else with it.
      {nullptr, "end\x1b[1;3", "end\n"},
      {nullptr, "", "\n"},
      {"gossip", "\x1b[33mBob: hi\x1b[0m", "[gossip] Bob: hi\n"},
      {"", "plain", "plain\n"},
      {nullptr, "caf\xc3\xa9", "caf\xc3\xa9\n"},
  };
  for (const row &r : rows)
    EXPECT_EQ(session_log_line(r.channel, r.line), r.expected) << r.line;
}

TEST(SessionLog, OneFilePerCharacterAndDay)
{
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 2;
  day.tm_mday = 7;
  struct row {
    const char *name;
    const char *expected;
  };
  const row rows[] = {
      {"Aria", "logs/Aria-2026-03-07.txt"},
      {"", "logs/unnamed-2026-03-07.txt"},
      {"../x/y", "logs/_._x_y-2026-03-07.txt"},
      {"a\nb", "logs/a_b-2026-03-07.txt"},
  };
  for (const row &r : rows)
    EXPECT_EQ(session_log_relative_path(r.name, day), r.expected) << r.name;
}

TEST(SessionLog, WriterAppendsAcrossRunsAndStopsOnErrors)
{
  temp_dir dir;
  const std::string path = dir.file("logs/Aria-2026-03-07.txt");
  std::string error;
  {
    session_log_writer w;
    ASSERT_TRUE(w.open(path, &error)) << error;
    w.add("first run\n");
    EXPECT_EQ(read_file(path), "");  // held until the flush
    EXPECT_TRUE(w.flush(&error)) << error;
    w.add("unflushed at close\n");
  }
  session_log_writer w;
  ASSERT_TRUE(w.open(path, &error)) << error;
  w.add("second run\n");
  w.close();
  EXPECT_EQ(read_file(path), "first run\nunflushed at close\nsecond run\n");

  // A full disk: the write fails, the file is closed and the reason given.
  session_log_writer full;
  ASSERT_TRUE(full.open("/dev/full", &error)) << error;
  full.add("lost\n");
  EXPECT_FALSE(full.flush(&error));
  EXPECT_FALSE(full.is_open());
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(full.pending_bytes(), 0u);

  // A folder that cannot be made (its parent is a file).
  write_file(dir.file("plain"), "x");
  session_log_writer bad;
  EXPECT_FALSE(bad.open(dir.file("plain/logs/x.txt"), &error));
  EXPECT_NE(error.find("cannot"), std::string::npos) << error;
  EXPECT_FALSE(bad.is_open());
}
