// Update runs (the update thread's run) against a web host scripted by the
// test: lists too large to take, one connection for many files and a new
// one when the host closes it, a host that trickles a file out a byte a
// second, and a host on the IPv6 loopback address.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

#include "process_util.h"
#include "scripted_web_host.h"
#include "test_support.h"
#include "update/soundpack_update_thread.h"
#include "update_support.h"
#include "util/debug_log.h"

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

const char list_path[] = "/soundpack/file_manifest_audio.txt.gz";

// AddressSanitizer's red zones and freed-memory quarantine are no measure of
// the client's own memory: the bound holds for the normal build only.
#if defined(__SANITIZE_ADDRESS__)
const bool memory_is_the_clients = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool memory_is_the_clients = false;
#else
const bool memory_is_the_clients = true;
#endif
#else
const bool memory_is_the_clients = true;
#endif

// A name as the request line carries it: every byte but letters, digits,
// "-", ".", "_", "~" and "/" percent-encoded.
std::string escaped(const std::string &name)
{
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::strchr("-._~/", c)) {
      out += (char)c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long status_kb(const char *field)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, std::strlen(field), field) == 0 && line[std::strlen(field)] == ':')
      return std::atol(line.c_str() + std::strlen(field) + 1);
  return -1;
}

// Text made line by line, compressed with gzip as it grows (lists of tens
// of megabytes are never held whole).
class gzip_builder {
public:
  gzip_builder()
  {
    deflateInit2(&s_, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  }
  ~gzip_builder() { deflateEnd(&s_); }
  void add(const std::string &text)
  {
    pending_ += text;
    if (pending_.size() > (1 << 20))
      flush(Z_NO_FLUSH);
  }
  std::string finish()
  {
    flush(Z_FINISH);
    return out_;
  }

private:
  void flush(int mode)
  {
    s_.next_in = reinterpret_cast<Bytef *>(&pending_[0]);
    s_.avail_in = (uInt)pending_.size();
    char piece[65536];
    do {
      s_.next_out = reinterpret_cast<Bytef *>(piece);
      s_.avail_out = sizeof(piece);
      deflate(&s_, mode);
      out_.append(piece, sizeof(piece) - s_.avail_out);
    } while (s_.avail_out == 0 || (mode == Z_FINISH && s_.avail_in > 0));
    pending_.clear();
  }
  z_stream s_ = {};
  std::string pending_, out_;
};

class HostileHost : public ::testing::Test {
protected:
  temp_dir dir;
  scripted_web_host host;
  std::string config_dir, pack, log;
  std::vector<std::string> list_lines;

  void SetUp() override
  {
    config_dir = dir.file("home/Library/Ombrith");
    pack = config_dir + "/soundpack";
    run_capture("mkdir -p '" + config_dir + "'");
  }
  bool start_host(const std::string &address = "127.0.0.1")
  {
    bool ok = host.start(address);
    EXPECT_TRUE(ok) << host.problem();
    return ok;
  }
  void publish(const std::string &name, const std::string &content)
  {
    host.serve("/soundpack/" + escaped(name), content);
    list_lines.push_back(hash_text(content) + " " + std::to_string(content.size()) + " " + name);
  }
  void write_list()
  {
    std::string text;
    for (const std::string &l : list_lines)
      text += l + "\n";
    host.serve(list_path, gzip_data(text));
  }
  soundpack_update_settings settings() const
  {
    soundpack_update_settings s;
    s.config_dir = config_dir;
    s.web_host = "127.0.0.1";
    s.web_port = host.port();
    return s;
  }
  int run(const soundpack_update_settings &s)
  {
    log_capture capture;
    int wait = soundpack_update_run(s);
    log = capture.text();
    return wait;
  }
  int run() { return run(settings()); }
  std::string installed(const std::string &name) const { return read_file(pack + "/" + name); }
};

} // namespace

// The child process of the next test: one update run against the host, in
// a process of its own, so that its memory is measured alone. It prints
// how far its resident memory rose above what it had before the run.
TEST(HostileListChild, RunsOneUpdate)
{
  const char *home = std::getenv("OMBRITH_HOSTILE_CHILD_HOME");
  if (!home)
    GTEST_SKIP() << "runs only as the child process of HostileHost.OversizedListsAreRefused";
  vesk_client_set_debug_logfile_name((std::string(home) + "/child_log.txt").c_str());
  vesk_client_debug_log_level = 3;
  soundpack_update_settings s;
  s.config_dir = std::string(home) + "/Library/Ombrith";
  s.web_host = "127.0.0.1";
  s.web_port = std::atoi(std::getenv("OMBRITH_HOSTILE_CHILD_PORT"));
  const long before = status_kb("VmRSS");
  const int wait = soundpack_update_run(s);
  const long peak = status_kb("VmHWM");
  std::printf("wait %d growth_kb %ld\n", wait, peak - before);
}

TEST_F(HostileHost, OversizedListsAreRefusedWithLittleMemoryAndNothingFetched)
{
  ASSERT_TRUE(start_host());
  const std::string hash = hash_text("x");
  struct {
    const char *name;
    std::string list;
    const char *refusal;
  } cases[] = {
      {"one short line repeated (57 MB inflated, 3 million entries)", [&] {
         gzip_builder b;
         for (int i = 0; i < 3000000; ++i)
           b.add("0123456789 1 a.ogg\n");
         return b.finish();
       }(),
       "list has more than 100000 entries."},
      {"a million distinct names", [&] {
         gzip_builder b;
         for (int i = 0; i < 1000000; ++i)
           b.add(hash + " 100 sounds/effect " + std::to_string(i) + ".ogg\n");
         return b.finish();
       }(),
       "list has more than 100000 entries."},
      {"files adding up to more than 2 GB", gzip_data(hash + " 2000000000 a.ogg\n" + hash + " 147483649 b.ogg\n"),
       "the listed files add up to more than 2147483648 bytes."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir home;
    host.serve(list_path, c.list);
    const int list_requests = host.requests_for(list_path);
    child_process child({"/proc/self/exe", "--gtest_filter=HostileListChild.*"},
                        {{"OMBRITH_HOSTILE_CHILD_HOME", home.path()},
                         {"OMBRITH_HOSTILE_CHILD_PORT", std::to_string(host.port())}},
                        home.path());
    ASSERT_TRUE(child.wait_exit(120));
    const std::string out = child.stdout_text();
    const std::string child_log = read_file(home.path() + "/child_log.txt");
    const size_t at = out.find("growth_kb ");
    ASSERT_NE(at, std::string::npos) << out << child.stderr_text();
    if (memory_is_the_clients) {
      EXPECT_LT(std::atol(out.c_str() + at + 10), 32 * 1024) << "kB of memory taken by the run";
    }
    EXPECT_TRUE(has(out, "wait " + std::to_string(SOUNDPACK_UPDATE_RETRY_MS))) << out;
    // One line says why; nothing else is asked for.
    EXPECT_TRUE(has(child_log, c.refusal)) << child_log;
    EXPECT_TRUE(has(child_log, "Error fetching update file 'file_manifest_audio.txt.gz' from remote server")) << child_log;
    EXPECT_EQ(host.requests_for(list_path), list_requests + 1);
    EXPECT_EQ(host.request_lines().size(), (size_t)host.requests_for(list_path));
  }
}

TEST_F(HostileHost, OneConnectionServesTheFilesAndAClosedOneIsMadeAnew)
{
  ASSERT_TRUE(start_host());
  for (int i = 0; i < 12; ++i)
    publish("demo/sound " + std::to_string(i) + ".ogg", std::string(1000 + i, 'a' + i % 26));
  write_list();
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "12/12 files successfully updated.\n")) << log;
  // One connection for the list, one for all the files.
  EXPECT_EQ(host.connections(), 2);
  EXPECT_EQ(host.requests_for("/soundpack/demo/sound%201.ogg"), 1);

  // A host that closes its connections after every fifth answer: the
  // files still all arrive, over as many connections as that takes.
  list_lines.clear();
  for (int i = 0; i < 12; ++i)
    publish("demo/sound " + std::to_string(i) + ".ogg", std::string(2000 + i, 'A' + i % 26));
  write_list();
  host.close_after_answers(5);
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << log;
  EXPECT_TRUE(has(log, "12/12 files successfully updated.\n")) << log;
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(installed("demo/sound " + std::to_string(i) + ".ogg") == std::string(2000 + i, 'A' + i % 26)) << i;
  EXPECT_EQ(host.connections(), 2 + 1 + 3);
}

TEST_F(HostileHost, ATrickleIsDroppedAtItsDeadlineAndFetchedByTheNextRun)
{
  ASSERT_TRUE(start_host());
  const std::string slow(1000, 's');
  publish("slow.ogg", slow);
  publish("fast.ogg", "fast");
  write_list();
  host.throttle("/soundpack/slow.ogg", 1);
  // One second plus one per 64 KB: a 1000-byte file must be in within
  // about a second, not the 1000 s a byte a second would take.
  soundpack_update_settings s = settings();
  s.transfer_base_ms = 1000;
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run(s)) << log;
  EXPECT_TRUE(has(log, "Error in vesk_http_downloader::download(), transfer not done within 1.01")) << log;
  EXPECT_TRUE(has(log, "Unable to update file 'slow.ogg' - download failed.\n")) << log;
  EXPECT_EQ(installed("fast.ogg"), "fast");
  EXPECT_EQ(read_file(pack + "/update_manifest.lst").find("slow.ogg"), std::string::npos);
  EXPECT_TRUE(wait_until([&] { return host.dropped_answers() == 1; }, 10)) << "the host saw the client go";

  // The next run asks for it again, and gets it from a host at full speed.
  host.throttle("/soundpack/slow.ogg", 0);
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run(s)) << log;
  EXPECT_TRUE(installed("slow.ogg") == slow);
  EXPECT_EQ(host.requests_for("/soundpack/slow.ogg"), 2);
  EXPECT_EQ(host.requests_for("/soundpack/fast.ogg"), 1);
}

TEST_F(HostileHost, AHostOnTheIPv6LoopbackIsReachedByEitherForm)
{
  ASSERT_TRUE(start_host("::1"));
  // The address from the environment, or web_host as the configuration
  // gives it: alone (with web_port), in brackets, or with its port.
  const std::string with_port = "[::1]:" + std::to_string(host.port());
  const struct {
    std::string host;
    int port;
    bool from_environment;
  } forms[] = {
      {"::1", host.port(), false},
      {"[::1]", host.port(), false},
      {with_port, 80, false},
      {with_port, 80, true},
  };
  int round = 0;
  for (const auto &form : forms) {
    SCOPED_TRACE(form.host);
    list_lines.clear();
    publish("v6.ogg", "round " + std::to_string(++round));
    write_list();
    soundpack_update_settings s = settings();
    s.web_host = form.host;
    s.web_port = form.port;
    if (form.from_environment) {
      ASSERT_TRUE(soundpack_parse_web_address(form.host.c_str(), &s.web_host, &s.web_port));
    }
    ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run(s)) << log;
    EXPECT_EQ(installed("v6.ogg"), "round " + std::to_string(round));
  }
}
