// Whole update runs (the update thread's run with its lock, record, exclude
// list and log lines) against a real nginx on a loopback port, which serves
// a soundpack and its compressed list made by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audio/soundpack.h"
#include "config/config_store.h"
#include "nginx_server.h"
#include "process_util.h"
#include "test_support.h"
#include "update/soundpack_update_thread.h"
#include "update_support.h"
#include "util/debug_log.h"
#include "util/platform.h"

namespace {

// True when part occurs anywhere in text.
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

bool exists(const std::string &path)
{
  struct stat st;
  // lstat, so a symbolic link counts by itself, even a dangling one.
  return lstat(path.c_str(), &st) == 0;
}

void make_dirs_for(const std::string &path)
{
  // Makes each ancestor up to every '/', starting the search at index 1 so a leading '/' gives no
  // empty name; the part after the last '/' is not made. For "a/b/c.ogg" it makes "a" and "a/b".
  // mkdir errors, such as an existing folder, are ignored.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0700);
}

// The exact header the updater's record must begin with; tests compare whole records against it.
const char record_header[] = "# This is an automatically generated file - do not modify\n"
                             "# It contains a list of the files currently managed by the\n"
                             "# updater.  Changing or deleting it may cause your next\n"
                             "# update to download far more things than it needs.\n"
                             "\n";

std::string record_line(const std::string &hash, int size, const std::string &name)
{
  char line[600];
  // The size is right-aligned in ten columns: 4 becomes nine spaces and "4".
  std::snprintf(line, sizeof(line), "%s %10d %s\n", hash.c_str(), size, name.c_str());
  return line;
}

class Updater : public ::testing::Test {
protected:
  temp_dir dir;
  nginx_server web;
  std::string host_pack;   // what nginx serves under /soundpack
  std::string config_dir;  // the client's configuration directory
  std::string pack;        // the client's soundpack
  // Lines of the remote list; write_list packs them on each run, and tests clear them to publish a
  // new list.
  std::vector<std::string> list_lines;
  // The debug log of the last run.
  std::string log;

  void SetUp() override
  {
    host_pack = dir.file("www/soundpack");
    config_dir = dir.file("home/Library/Ombrith");
    pack = config_dir + "/soundpack";
    // The trailing "/" makes make_dirs_for create the folder itself.
    make_dirs_for(host_pack + "/");
    make_dirs_for(config_dir + "/");
    mkdir(dir.file("nginx").c_str(), 0700);
    // The test stops here, with nginx's reason, if the server cannot be started.
    ASSERT_TRUE(web.start(dir.file("www"), dir.file("nginx"))) << web.problem();
  }

  // A file on the host and its list line (the listed size may differ from
  // the file's, the hash defaults to one made from the content).
  void publish(const std::string &name, const std::string &content, int listed_size = -1, std::string hash = "")
  {
    make_dirs_for(host_pack + "/" + name);
    write_file(host_pack + "/" + name, content);
    // A negative listed_size means the content's size; an empty hash means hash_text(content).
    list(name, listed_size < 0 ? (int)content.size() : listed_size, hash.empty() ? hash_text(content) : hash);
  }
  void list(const std::string &name, int size, const std::string &hash)
  {
    // Name comes last, so names with spaces stay whole in the line.
    list_lines.push_back(hash + " " + std::to_string(size) + " " + name);
  }
  void write_list()
  {
    std::string text;
    for (const std::string &l : list_lines)
      text += l + "\n";
    // Rewritten on every run, so changes to list_lines reach the next run.
    write_file(host_pack + "/file_manifest_audio.txt.gz", gzip_data(text));
  }
  soundpack_update_settings settings() const
  {
    soundpack_update_settings s;
    s.config_dir = config_dir;
    s.web_host = "127.0.0.1";
    s.web_port = web.port();
    return s;
  }
  // One run of the update thread; the wait it chose.
  int run()
  {
    write_list();
    // Collects what the run logs, kept in log for the checks.
    log_capture capture;
    int wait = soundpack_update_run(settings());
    log = capture.text();
    return wait;
  }
  std::string installed(const std::string &name) const { return read_file(pack + "/" + name); }
  std::string record() const { return read_file(pack + "/update_manifest.lst"); }
  // Requests nginx saw for a file of the soundpack.
  int requests_for(const std::string &name) const
  {
    // The prefix anchors the name right after /soundpack/ and the trailing space ends the path, so
    // "a.ogg" does not match "demo/a.ogg". Names must be given as they appear in the URL, e.g.
    // with %20.
    std::string log_text = web.access_log(), needle = "GET /soundpack/" + name + " ";
    int n = 0;
    for (size_t at = log_text.find(needle); at != std::string::npos; at = log_text.find(needle, at + 1))
      ++n;
    return n;
  }
};

} // namespace

TEST_F(Updater, FetchesWhatIsMissingThenNothingWhileTheListEqualsTheRecord)
{
  std::string a(1234, 'a'), b = "bbbb", c = "a file in a folder with spaces";
  publish("demo/a.ogg", a);
  publish("b.ogg", b);
  publish("my sounds/c c.ogg", c);
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ(a, installed("demo/a.ogg"));
  EXPECT_EQ(b, installed("b.ogg"));
  EXPECT_EQ(c, installed("my sounds/c c.ogg"));
  // The space in the name reaches nginx escaped as %20.
  EXPECT_EQ(1, requests_for("my%20sounds/c%20c.ogg"));
  // The newest entry comes first; the size is right-aligned in 10 columns.
  EXPECT_EQ(record_header + record_line(hash_text(c), (int)c.size(), "my sounds/c c.ogg") +
                record_line(hash_text(b), 4, "b.ogg") + hash_text(a) + "       1234 demo/a.ogg\n",
            record());
  EXPECT_TRUE(has(log, "3 files to update.\n")) << log;
  EXPECT_TRUE(has(log, "3/3 files successfully updated.\nSoundpack update success, sleeping six hours.\n")) << log;
  EXPECT_TRUE(has(log, "% complete.\n")) << log;

  std::string before = record();
  // A second run with an unchanged list fetches only the list: two list requests in total, one for
  // each file.
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_FALSE(has(log, "to update")) << log;
  EXPECT_EQ(1, requests_for("demo/a.ogg"));
  EXPECT_EQ(2, requests_for("file_manifest_audio.txt.gz"));
  EXPECT_EQ(before, record());
}

TEST_F(Updater, AFileDeletedByHandIsFetchedAgain)
{
  publish("a.ogg", "first");
  publish("b.ogg", "second");
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  // The record still lists b.ogg, so fetching it again shows the run checks the disk, not only the
  // record.
  ASSERT_EQ(0, unlink((pack + "/b.ogg").c_str()));
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ("second", installed("b.ogg"));
  EXPECT_TRUE(has(log, "One file to update.\n")) << log;
  EXPECT_EQ(1, requests_for("a.ogg"));
  EXPECT_EQ(2, requests_for("b.ogg"));
}

TEST_F(Updater, AnExcludedNameIsNeverFetched)
{
  publish("keep.ogg", "k");
  publish("demo/mine.ogg", "theirs");
  make_dirs_for(pack + "/");
  // A comment line and leading spaces in the exclude list are passed over.
  write_file(pack + "/update_exclude.lst", "# my own sounds\n  demo/mine.ogg\n");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "Skipping file 'demo/mine.ogg'.\n")) << log;
  EXPECT_FALSE(exists(pack + "/demo/mine.ogg"));
  EXPECT_EQ(0, requests_for("demo/mine.ogg"));
  EXPECT_EQ("k", installed("keep.ogg"));
}

TEST_F(Updater, AHashDifferingOnlyInLetterCaseIsFetchedAgain)
{
  publish("a.ogg", "old", -1, "0123456789abcdefabcd");
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  list_lines.clear();
  // Only the letter case of the hash changes; the new file and its new spelling of the hash must
  // be taken.
  publish("a.ogg", "new", -1, "0123456789abcdefABCD");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ("new", installed("a.ogg"));
  EXPECT_TRUE(has(record(), "0123456789abcdefABCD          3 a.ogg\n"));
}

TEST_F(Updater, ARecordLineWithANineDigitHashEndsTheRecordThere)
{
  publish("first.ogg", "1");
  publish("nine.ogg", "2");
  publish("after.ogg", "3");
  make_dirs_for(pack + "/");
  for (const char *name : {"first.ogg", "nine.ogg", "after.ogg"})
    write_file(pack + "/" + name, read_file(host_pack + "/" + name));
  // The middle line's nine-digit hash is a syntax error; the first line's file is not fetched
  // again, the bad line's and the later one's are.
  write_file(pack + "/update_manifest.lst", std::string(record_header) + record_line(hash_text("1"), 1, "first.ogg") +
                                                "012345678          1 nine.ogg\n" +
                                                record_line(hash_text("3"), 1, "after.ogg"));
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "Syntax error in file manifest - bad or missing hash field for line:\n"
                       "012345678          1 nine.ogg\n"))
      << log;
  EXPECT_TRUE(has(log, "Error loading manifest file '" + pack + "/update_manifest.lst', creating new.\n")) << log;
  EXPECT_EQ(0, requests_for("first.ogg"));
  EXPECT_EQ(1, requests_for("nine.ogg"));
  EXPECT_EQ(1, requests_for("after.ogg"));
  // The rebuilt record holds nine.ogg with its proper hash.
  EXPECT_TRUE(has(record(), record_line(hash_text("2"), 1, "nine.ogg"))) << record();
}

TEST_F(Updater, ALockHeldByAnotherProcessMeansNoRun)
{
  publish("a.ogg", "a");
  make_dirs_for(pack + "/");
  std::string lock = pack + "/download.lck";
  // The pipe lets the parent wait until the child holds the lock.
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t holder = fork();
  if (holder == 0) {
    // Only system calls between fork and the end.
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    // F_TLOCK fails at once instead of waiting if the lock is taken.
    char ok = (fd >= 0 && lockf(fd, F_TLOCK, 0) == 0) ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1)
      _exit(1);
    // Keeps the lock until the parent kills the process.
    pause();
    _exit(0);
  }
  // With the write end closed here, read returns 0 if the child dies without writing, and the test
  // fails instead of hanging.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(1, read(ready[0], &ok, 1));
  close(ready[0]);
  ASSERT_EQ('y', ok);
  EXPECT_EQ(SOUNDPACK_UPDATE_RETRY_MS, run());
  // Killing the holder releases its lock for the second run below.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // The last log line starting with "Soundpack" must be the refusal.
  EXPECT_EQ("Soundpack update already in progress, doing nothing.\n", log.substr(log.rfind("Soundpack")));
  EXPECT_FALSE(exists(pack + "/a.ogg"));
  EXPECT_EQ(0, requests_for("file_manifest_audio.txt.gz"));
  // Once the other process is gone the run goes ahead.
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ("a", installed("a.ogg"));
}

TEST_F(Updater, NamesThatWouldLeaveTheSoundpackAreSkipped)
{
  // The process ID makes the outside path unique to this run.
  std::string outside = "/tmp/ombrith-updater-test-" + std::to_string(getpid()) + ".ogg";
  // Lies one level above /soundpack, where "../escape.ogg" would lead.
  write_file(dir.file("www/escape.ogg"), "escaped");
  list("../escape.ogg", 7, hash_text("escaped"));
  list(outside, 7, hash_text("escaped"));
  list("/tmp/x.ogg", 7, hash_text("escaped"));
  list("back\\slash.ogg", 7, hash_text("escaped"));
  // Logged with the control byte shown as '?', as checked below.
  list("control\x01.ogg", 7, hash_text("escaped"));
  // The updater's own files, however they are spelt and at any depth.
  const std::string own[] = {"update_exclude.lst", "./update_exclude.lst", "./download.lck", ".//update_manifest.lst",
                             "tmp/update.tmp", "sounds/./tmp/x.ogg", "deep/update_manifest.lst",
                             "update_manifest.lst.tmp.1.2"};
  for (const std::string &name : own)
    list(name, 7, hash_text("escaped"));
  publish("fine.ogg", "fine");
  make_dirs_for(pack + "/");
  // Must come through the run unchanged.
  write_file(pack + "/update_exclude.lst", "# mine\nmine.ogg\n");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  for (const std::string &name : {std::string("../escape.ogg"), outside, std::string("/tmp/x.ogg"),
                                  std::string("back\\slash.ogg"), std::string("control?.ogg")})
    EXPECT_TRUE(has(log, "Skipping file with an unsafe name '" + name + "'.\n")) << name << "\n" << log;
  for (const std::string &name : own)
    EXPECT_TRUE(has(log, "Skipping file with an unsafe name '" + name + "'.\n")) << name << "\n" << log;
  EXPECT_FALSE(exists(config_dir + "/escape.ogg"));
  EXPECT_FALSE(exists(outside));
  EXPECT_EQ(read_file(pack + "/update_exclude.lst"), "# mine\nmine.ogg\n");
  EXPECT_FALSE(exists(pack + "/sounds"));
  EXPECT_FALSE(exists(pack + "/deep"));
  EXPECT_EQ("fine", installed("fine.ogg"));
  EXPECT_FALSE(has(web.access_log(), "escape")) << web.access_log();
  EXPECT_EQ(record_header + record_line(hash_text("fine"), 4, "fine.ogg"), record());
  EXPECT_EQ(1, requests_for("fine.ogg"));
  const std::string requests = web.access_log();
  // Exactly two requests: the list and fine.ogg.
  EXPECT_EQ(2, (int)std::count(requests.begin(), requests.end(), '\n')) << requests;
}

TEST_F(Updater, NamesAreTakenInOneSpellingTheFirstOfAKindCountsAndEveryByteTravelsEscaped)
{
  // Written on the host under its plain name, listed with "." and doubled
  // slashes: fetched, installed and recorded under the plain name.
  publish("demo/a.ogg", "a");
  // The file stays under its plain name on the host; only its list line uses "." and a doubled
  // slash.
  list_lines.back() = hash_text("a") + " 1 ./demo//a.ogg";
  // Listed twice: the first entry counts, the file is asked for once.
  publish("twice.ogg", "first");
  // A second entry for the same file with another hash and size; the first entry must win.
  list("./twice.ogg", 6, hash_text("second"));
  // An exclusion in another spelling still excludes.
  publish("mine.ogg", "theirs");
  make_dirs_for(pack + "/");
  // Excludes mine.ogg even though it is written as "./mine.ogg".
  write_file(pack + "/update_exclude.lst", "./mine.ogg\n");
  // Characters that would end the path or start a query reach the host as
  // part of the name.
  const std::string odd = "odd ?#%+&=;name.ogg";
  publish(odd, "odd");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ("a", installed("demo/a.ogg"));
  EXPECT_EQ("first", installed("twice.ogg"));
  EXPECT_EQ("odd", installed(odd));
  EXPECT_FALSE(exists(pack + "/mine.ogg"));
  EXPECT_TRUE(has(log, "Skipping file 'mine.ogg'.\n")) << log;
  EXPECT_TRUE(has(log, "1 entries name a file listed before; the first entry of each name is used.")) << log;
  EXPECT_EQ(1, requests_for("demo/a.ogg"));
  EXPECT_EQ(1, requests_for("twice.ogg"));
  // Each reserved byte travels as a lowercase %xx escape.
  EXPECT_EQ(1, requests_for("odd%20%3f%23%25%2b%26%3d%3bname.ogg")) << web.access_log();
  EXPECT_TRUE(has(record(), record_line(hash_text("a"), 1, "demo/a.ogg"))) << record();
  EXPECT_TRUE(has(record(), record_line(hash_text("first"), 5, "twice.ogg"))) << record();
  // The next run finds everything in step.
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_FALSE(has(log, "to update")) << log;
}

TEST_F(Updater, AnEntryTheRecordCannotHoldIsSkippedAndTheRecordStaysWhole)
{
  publish("first.ogg", "first");
  // A carriage return in the hash makes a line the record cannot store.
  publish("carriage.ogg", "carriage", -1, hash_text("carriage") + "\r");
  publish("last.ogg", "last");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "Skipping file 'carriage.ogg' - its list line does not fit the local record.\n")) << log;
  EXPECT_FALSE(exists(pack + "/carriage.ogg"));
  // The record reads back whole: the next run fetches nothing.
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_FALSE(has(log, "to update")) << log;
  EXPECT_FALSE(has(log, "Error loading manifest file")) << log;
}

TEST_F(Updater, ASymbolicLinkInTheWayIsNotFollowed)
{
  std::string elsewhere = dir.file("elsewhere");
  mkdir(elsewhere.c_str(), 0700);
  write_file(elsewhere + "/target.ogg", "mine");
  make_dirs_for(pack + "/");
  // A folder link inside the soundpack; the updater must not create or write through it.
  ASSERT_EQ(0, symlink(elsewhere.c_str(), (pack + "/linked").c_str()));
  // A file link; the new file must replace the link, leaving its target untouched.
  ASSERT_EQ(0, symlink((elsewhere + "/target.ogg").c_str(), (pack + "/direct.ogg").c_str()));
  publish("linked/a.ogg", "through the link");
  publish("direct.ogg", "replaces the link");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "Unable to update file 'linked/a.ogg' - cannot create directory.\n")) << log;
  EXPECT_FALSE(exists(elsewhere + "/a.ogg"));
  EXPECT_EQ("mine", read_file(elsewhere + "/target.ogg"));
  struct stat st;
  // lstat shows direct.ogg is now a regular file, not the link.
  ASSERT_EQ(0, lstat((pack + "/direct.ogg").c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ("replaces the link", installed("direct.ogg"));
  // A link in place of the temporary folder stops the run before any download.
  ASSERT_EQ(0, rmdir((pack + "/tmp").c_str()));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), (pack + "/tmp").c_str()));
  list_lines.clear();
  publish("new.ogg", "new");
  EXPECT_EQ(SOUNDPACK_UPDATE_RETRY_MS, run()) << log;
  EXPECT_TRUE(has(log, "Unable to access temporary download file '" + pack + "/tmp/update.tmp', aborting update.\n"))
      << log;
  EXPECT_FALSE(exists(elsewhere + "/update.tmp"));
}

TEST_F(Updater, AFileOfAnotherSizeThanListedIsNeitherInstalledNorRecorded)
{
  publish("short.ogg", std::string(1000, 's'));
  publish("long.ogg", std::string(1000, 'l'));
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  std::string before = record();
  list_lines.clear();
  // The host's file is shorter than listed, the next one longer.
  publish("short.ogg", std::string(600, 'S'), 1000);  // truncated on the host
  publish("long.ogg", std::string(50000, 'L'), 1000); // longer than listed
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_EQ(std::string(1000, 's'), installed("short.ogg"));
  EXPECT_EQ(std::string(1000, 'l'), installed("long.ogg"));
  // Neither wrong-sized file changes the record or the installed files.
  EXPECT_EQ(before, record());
  EXPECT_TRUE(has(log, "Unable to update file 'short.ogg' - got 600 bytes, the list says 1000.\n")) << log;
  EXPECT_TRUE(has(log, "body longer than 1000 bytes, cut off there.")) << log;
  EXPECT_TRUE(has(log, "Unable to update file 'long.ogg' - download failed.\n")) << log;
  EXPECT_TRUE(has(log, "0/2 files successfully updated.\n")) << log;
  struct stat st;
  ASSERT_EQ(0, stat((pack + "/tmp/update.tmp").c_str(), &st));
  // The download is cut at the listed 1000 bytes.
  EXPECT_LE(st.st_size, 1000);
}

TEST_F(Updater, ANewVersionReplacesTheOldFileInOneStep)
{
  publish("a.ogg", "old sound");
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  // Opened before the update, to see what a reader of the old file gets.
  int reader = open((pack + "/a.ogg").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  list_lines.clear();
  publish("a.ogg", "the new sound");
  EXPECT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  char buffer[64] = {0};
  // The open descriptor still reads all nine old bytes; an in-place rewrite would have changed
  // them.
  EXPECT_EQ(9, read(reader, buffer, sizeof(buffer)));
  EXPECT_STREQ("old sound", buffer) << "a reader of the old file still reads all of it";
  close(reader);
  EXPECT_EQ("the new sound", installed("a.ogg"));
}

TEST_F(Updater, AListInflatingPastTheCapFailsTheRun)
{
  publish("a.ogg", "a");
  // Written for a.ogg, then replaced by the oversized list below.
  write_list();
  // 65 MB of comment lines, compressed as they are made.
  z_stream s = {};
  // A window size of 31 is 15 plus 16, which makes zlib write a gzip wrapper.
  ASSERT_EQ(Z_OK, deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY));
  std::string block, packed(1 << 20, '\0'), out;
  // 16384 lines of 64 bytes: 1 MiB.
  for (int i = 0; i < 16384; ++i) // 1 MB
    block += "# a comment line of sixty-four bytes, over and over and over ..\n";
  // 65 rounds make 65 MiB, past the 67108864-byte (64 MiB) cap; only the last round finishes the
  // stream.
  for (int round = 0; round < 65; ++round) {
    s.next_in = reinterpret_cast<Bytef *>(&block[0]);
    s.avail_in = (uInt)block.size();
    // Loops until deflate leaves room in packed, so all output of the round is taken.
    do {
      s.next_out = reinterpret_cast<Bytef *>(&packed[0]);
      s.avail_out = (uInt)packed.size();
      deflate(&s, round == 64 ? Z_FINISH : Z_NO_FLUSH);
      out.append(packed.data(), packed.size() - s.avail_out);
    } while (s.avail_out == 0);
  }
  deflateEnd(&s);
  // Stays small when packed, so the run fails on the inflated size, not on the download.
  ASSERT_LT(out.size(), 1000000u);
  write_file(host_pack + "/file_manifest_audio.txt.gz", out);
  log_capture capture;
  // Called directly because run() would rewrite the list with write_list.
  EXPECT_EQ(SOUNDPACK_UPDATE_RETRY_MS, soundpack_update_run(settings()));
  log = capture.text();
  EXPECT_TRUE(has(log, "list larger than 67108864 bytes.")) << log;
  EXPECT_TRUE(has(log, "Error fetching update file 'file_manifest_audio.txt.gz' from remote server, aborting "
                       "update.\nSoundpack update failed?  Trying again in ten minutes.\n"))
      << log;
  EXPECT_FALSE(exists(pack + "/a.ogg"));
}

TEST_F(Updater, AnUnreachableHostIsRetriedInTenMinutes)
{
  // Taken while nginx runs, so the settings name the port it used.
  soundpack_update_settings s = settings();
  web.stop();
  log_capture capture;
  EXPECT_EQ(SOUNDPACK_UPDATE_RETRY_MS, soundpack_update_run(s));
  log = capture.text();
  EXPECT_TRUE(has(log, "Error in vesk_http_downloader::download(), connect failed.")) << log;
  EXPECT_TRUE(has(log, "Soundpack update failed?  Trying again in ten minutes.\n")) << log;
}

// The child process of the next test: the client's way of starting the
// update thread, under a file size limit, with the debug log on standard
// output (a pipe, which the limit does not touch). Its main thread keeps
// saying it is alive.
TEST(UpdaterChildProcess, RunsTheUpdateThreadUnderAFileSizeLimit)
{
  // Set only by the parent test; otherwise this test is skipped.
  const char *home = std::getenv("OMBRITH_UPDATER_CHILD_HOME");
  if (!home)
    GTEST_SKIP() << "runs only as the child process of Updater.ARecordThatCannotBeSavedStopsTheRunNotTheClient";
  vesk_client_reset_process_state_for_tests();
  // HOME points at the test's home folder before the config directory is set up.
  setenv("HOME", home, 1);
  ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
  vesk_client_debug_log_level = 3;
  web_host = "127.0.0.1";
  web_port = std::atoi(std::getenv("OMBRITH_UPDATER_CHILD_PORT"));
  struct rlimit limit;
  // The file size limit in bytes, 2048 from the parent.
  limit.rlim_cur = limit.rlim_max = (rlim_t)std::atol(std::getenv("OMBRITH_UPDATER_CHILD_FSIZE"));
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  vesk_start_soundpack_updater();
  // 1200 steps of 100 ms, about two minutes; each line is flushed so the parent sees it through
  // the pipe.
  for (int i = 0; i < 1200; ++i) {
    std::printf("alive %d\n", i);
    std::fflush(stdout);
    usleep(100000);
  }
}

TEST_F(Updater, ARecordThatCannotBeSavedStopsTheRunNotTheClient)
{
  // Small sound files, a record larger than the limit.
  const int limit = 2048;
  // Twenty long names make a record well over the 2048-byte limit, while each file is 50 bytes.
  for (int i = 0; i < 20; ++i)
    publish("a sound with a rather long name to make the record grow quickly " + std::to_string(i) + ".ogg",
            std::string(50, 'x'));
  write_list();
  make_dirs_for(pack + "/");
  // An earlier record and file that must survive the failed save.
  std::string old_record = std::string(record_header) + record_line(hash_text("old"), 3, "old.ogg");
  write_file(pack + "/update_manifest.lst", old_record);
  write_file(pack + "/old.ogg", "old");

  int out[2];
  // O_CLOEXEC keeps both ends out of the exec'd child; the copy made by dup2 onto standard output
  // does not carry the flag.
  ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
  // Everything the child needs is made before the fork: between fork and
  // exec it only makes system calls.
  extern char **environ;
  // Made before fork, so the child only makes system calls before exec.
  std::vector<std::string> env_text = {"OMBRITH_UPDATER_CHILD_HOME=" + dir.file("home"),
                                       "OMBRITH_UPDATER_CHILD_PORT=" + std::to_string(web.port()),
                                       "OMBRITH_UPDATER_CHILD_FSIZE=" + std::to_string(limit)};
  for (char **e = environ; *e; ++e)
    env_text.push_back(*e);
  std::vector<char *> env;
  for (std::string &e : env_text)
    env.push_back(&e[0]);
  env.push_back(nullptr);
  // Runs this same test binary with only the child test selected.
  char name[] = "test_update", filter[] = "--gtest_filter=UpdaterChildProcess.*";
  char *argv[] = {name, filter, nullptr};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    // /proc/self/exe names the running binary on Linux.
    execve("/proc/self/exe", argv, env.data());
    // 127 tells the parent exec failed.
    _exit(127);
  }
  close(out[1]);
  // Non-blocking, so pump returns when no more output is waiting.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string output;
  auto pump = [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
      output.append(buffer, (size_t)n);
  };
  const std::string retry = "Soundpack update failed?  Trying again in ten minutes.\n";
  int status = 0;
  bool ended = false;
  // Polls under a limit of 60, reading output each time; stops when done() holds or the child
  // ends. ended stays true once set and status keeps the exit status.
  auto watch = [&](const std::function<bool()> &done) {
    return wait_until(
        [&] {
          pump();
          if (done())
            return true;
          ended = ended || waitpid(child, &status, WNOHANG) == child;
          return ended;
        },
        60);
  };
  // watch also returns true when the child ends, so the message is checked again.
  bool failed_run = watch([&] { return has(output, retry); }) && has(output, retry);
  // Where the first failure message starts; "alive" is looked for only after it.
  size_t after = output.find(retry);
  // The client goes on after the failed run.
  bool alive_after = failed_run && watch([&] { return output.find("alive", after) != std::string::npos; }) && !ended;
  bool running = !ended && waitpid(child, &status, WNOHANG) == 0;
  // Taken while the child still lives: getting the lock shows the child let go of it after the
  // failed run.
  int lock = vesk_try_get_file_lock((pack + "/download.lck").c_str());
  // The child is killed before the checks, so a failing ASSERT does not leave it running.
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(out[0]);

  ASSERT_TRUE(failed_run) << (ended ? "the child ended, status " + std::to_string(status) + "\n" : "") << output;
  EXPECT_TRUE(alive_after) << output;
  EXPECT_TRUE(running) << "status " << status << "\n" << output;
  EXPECT_GE(lock, 0) << "the lock is released before the wait";
  vesk_release_file_lock(lock);
  EXPECT_TRUE(has(output, "Error - unable to save manifest file.  Bailing out.\n")) << output;
  EXPECT_TRUE(has(output, "Error - unable to save the soundpack's manifest file '" + pack +
                              "/update_manifest.lst' (write failed: File too large); this update stopped.\n"))
      << output;
  EXPECT_EQ(old_record, record()) << "the old record stays as it was";
  // No temporary record file may remain in the soundpack.
  EXPECT_EQ("", run_capture("ls -a '" + pack + "' | grep update_manifest.lst.tmp")) << "no temporary record is left";
}
