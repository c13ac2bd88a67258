// The real client against a hostile server. One after the other the server
// sends random bytes, a record that never closes followed by 10 MB, 100 000
// escape sequences, 10 000 different popup and channel names, 10 000 map
// records in one burst and 50 000 sound names. After each, a configuration
// record turns the experience bar off or on, which the client answers with
// its settings line: it must do so within 5 s, its resident memory must stay
// under a bound, and in the end it must quit with status 0 when told to.
// The figures of every step are printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/gdicmn.h>

#include "audio_capture.h"
#include "demo_server_harness.h"
#include "e2e_client.h"
#include "panels/automap_model.h"

namespace {

// Resident memory is measured against the client's own figure right after
// it logged in. The client keeps up to 500 000 lines of scrollback, and the
// steps send some 15 MB of text, so its text alone may take that much and
// more for its line records. Besides, a server may define 64 popups, each
// window at most the size of the screen; none is opened here, so none holds
// a bitmap, and the bound leaves room for two of the screen's size each.
// Everything else must stay put. The sanitizers' own bookkeeping (shadow
// memory, freed memory held back to catch late use) needs a wider bound.
#if defined(__SANITIZE_ADDRESS__)
const long TEXT_GROWTH_BOUND_KB = 768 * 1024;
#else
const long TEXT_GROWTH_BOUND_KB = 256 * 1024;
#endif
const long POPUPS = 64, BITMAPS_PER_POPUP = 2;

// What a step may take to be answered once its bytes are written. The
// sanitizers make the client several times slower, the defining of 64
// popups (their windows and bitmaps) most of all; the sanitizer build
// checks that the client keeps answering, the normal build checks the 5 s.
#if defined(__SANITIZE_ADDRESS__)
const int MARKER_MS = 15000;
#else
const int MARKER_MS = 5000;
#endif

long resident_kb(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    std::string rest;
    std::getline(status, rest);
  }
  return -1;
}

long file_size(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

// From any state of the stream's record reader these bytes lead back to
// plain text: a ';' ends any name, data or telnet command (a record read
// that way gets the data "x" at most), and ";;" is a literal ';'.
const char RESYNC[] = ";x;;\r\n";

std::string record(const std::string &name, const std::string &data) { return ";s" + name + ";" + data + ";e" + name + ";"; }

std::string random_bytes(std::mt19937 &random, size_t n)
{
  std::string s(n, '\0');
  for (char &c : s)
    c = (char)(random() & 0xFF);
  return s;
}

// Printable bytes without ';' or newline.
std::string unframed_text(std::mt19937 &random, size_t n)
{
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:-!?'\"()[]{}<>";
  std::string s(n, ' ');
  for (char &c : s)
    c = alphabet[random() % (sizeof(alphabet) - 1)];
  return s;
}

// A parameter list of escape sequences; ';' is doubled so that it reaches
// the display as a separator (a single one may open a record).
std::string parameters(std::mt19937 &random, int count, int limit)
{
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i)
      s += ";;";
    s += std::to_string(random() % limit);
  }
  return s;
}

std::string escape_sequences(std::mt19937 &random, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) {
    switch (random() % 12) {
    case 0:
      s += "\x1b[" + parameters(random, 1 + random() % 8, 110) + "m";
      break;
    case 1:
      s += "\x1b[38;;5;;" + std::to_string(random() % 300) + "m";
      break;
    case 2:
      s += "\x1b[38;;2;;" + parameters(random, 3, 300) + "m";
      break;
    case 3:
      s += "\x1b[" + parameters(random, random() % 3, 100000) + "HJKABCDfsu"[random() % 10];
      break;
    case 4:
      s += "\x1b" "c";
      break;
    case 5:
      s += "\x1b]0;;" + std::string(random() % 300, 'T') + "\x07";
      break;
    case 6:
      // Parameters that never end: digits until the next sequence.
      s += "\x1b[" + std::string(1 + random() % 200, '9');
      break;
    case 7:
      s += "\x1b" + std::string(1, (char)(32 + random() % 95));
      break;
    case 8:
      s += "\x1b[" + parameters(random, 300, 10) + "m";
      break;
    case 9:
      s += "\x1b[?" + std::to_string(random() % 3000) + (random() % 2 ? "h" : "l");
      break;
    case 10:
      s += "\x1b[5m\x1b[1m\x1b[7m\x1b[4m";
      break;
    default:
      s += "text " + std::to_string(i) + (random() % 8 == 0 ? "\r\n" : " ");
      break;
    }
  }
  return s + "\x1b[0m\r\n";
}

// A name of the kind i: plain, long, with control and escape bytes, with
// bytes above 127.
std::string odd_name(std::mt19937 &random, const std::string &stem, int i)
{
  switch (i % 5) {
  case 0:
    return stem + std::to_string(i);
  case 1:
    return stem + std::string(100 + random() % 200, 'n') + std::to_string(i);
  case 2:
    return stem + "\x1b[31m" + std::to_string(i) + "\x07\x01";
  case 3:
    return stem + "\xe9\xff\x80" + std::to_string(i);
  default:
    return std::to_string(i) + " " + stem + " with spaces";
  }
}

std::string popup_and_channel_names(std::mt19937 &random, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) {
    const std::string popup = odd_name(random, "popup", i);
    s += record("window_create", popup + "\nTitle " + std::to_string(i) + "\n" + std::to_string(random() % 500) + " " +
                                     std::to_string(random() % 500) + "\nlook " + std::to_string(i) + "\n" +
                                     (i % 3 ? "nowrap" : "menuonly noscroll"));
    s += record("divert", popup) + "diverted " + std::to_string(i) + "\r\n" + ";tundivert;";
    s += record("append", popup) + "appended\r\n" + ";tunappend;";
    s += record("chdiv", odd_name(random, "channel", i)) + "said " + std::to_string(i) + "\r\n" + ";tchudiv;";
  }
  return s;
}

std::string map_burst(std::mt19937 &random, int n)
{
  std::string s;
  automap_grid grid;
  for (int i = 0; i < n; ++i) {
    for (int x = 0; x < AUTOMAP_CELLS; ++x)
      for (int y = 0; y < AUTOMAP_CELLS; ++y)
        for (int k = 0; k < 5; ++k)
          grid.cell[x][y][k] = (int)(random() % 40);
    s += record("map", automap_write_payload(grid, 'A' + (int)(random() % 9), random() % 4 ? 0 : 'A' + (int)(random() % 3)));
  }
  return s;
}

std::string sound_names(std::mt19937 &random, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string name;
    switch (i % 8) {
    case 0:
      name = "demo/coin";
      break;
    case 1:
      name = "../../escape" + std::to_string(i);
      break;
    case 2:
      name = "/etc/passwd";
      break;
    case 3:
      name = std::string(900, 'x') + std::to_string(i);
      break;
    case 4:
      name = "bad\x01name" + std::to_string(i);
      break;
    default:
      name = "hostile/sound" + std::to_string(i) + " with words after it";
      break;
    }
    (void)random;
    s += record("sound", name);
  }
  return s;
}

} // namespace

TEST(HostileServer, EveryAbuseIsAnsweredMemoryStaysBoundedAndQuitEndsCleanly)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  // Sound on, into a device that takes the samples, with a sound the server
  // names among its hostile ones.
  std::unique_ptr<audio_fifo_device> device;
  e2e_options options;
  options.sound = 1;
  options.prepare_home = [&](const std::string &home) {
    device.reset(new audio_fifo_device(home));
    const std::string pack = home + "/Library/Ombrith/soundpack";
    run_capture("mkdir -p '" + pack + "/demo' && cp '" + OMBRITH_DEMO_SOUNDPACK_DIR + "/demo/coin.ogg' '" + pack +
                "/demo/'");
  };
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  const pid_t pid = client.process().pid();

  std::string line;
  ASSERT_TRUE(server.send_record("login", "Hostile"));
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
  // The experience bar's place in the settings line.
  const size_t exp_flag = std::string("mclstatus ").size() + 7;
  ASSERT_GT(line.size(), exp_flag);
  ASSERT_EQ(line[std::string("mclstatus ").size()], '1') << "sound is on: " << line << "\n" << client.log();
  const long baseline_kb = resident_kb(pid);
  ASSERT_GT(baseline_kb, 0);
  const wxSize screen = wxGetDisplaySize();
  const long RESIDENT_GROWTH_BOUND_KB =
      TEXT_GROWTH_BOUND_KB + POPUPS * BITMAPS_PER_POPUP * screen.GetWidth() * screen.GetHeight() * 4 / 1024;
  std::printf("hostile: resident %ld kB after login (bound: %ld kB more, for a screen of %d x %d)\n", baseline_kb,
              RESIDENT_GROWTH_BOUND_KB, screen.GetWidth(), screen.GetHeight());

  std::mt19937 random(20);
  struct step {
    const char *what;
    std::function<std::string()> bytes;
  };
  const step steps[] = {
      {"4 MB of random bytes", [&] { return random_bytes(random, 4u << 20); }},
      {"a record that never closes, then 10 MB", [&] { return ";smap;" + unframed_text(random, 10u << 20); }},
      {"100 000 escape sequences", [&] { return escape_sequences(random, 100000); }},
      {"10 000 popup and channel names", [&] { return popup_and_channel_names(random, 10000); }},
      {"10 000 map records in one burst", [&] { return map_burst(random, 10000); }},
      {"50 000 sound names", [&] { return sound_names(random, 50000); }},
  };
  char exp_shown = line[exp_flag];
  long peak_kb = baseline_kb;
  for (const step &s : steps) {
    SCOPED_TRACE(s.what);
    const std::string bytes = s.bytes() + RESYNC;
    const auto start = std::chrono::steady_clock::now();
    // Writing may take as long as the client takes to read; that is not
    // what is measured.
    ASSERT_TRUE(server.send(bytes, 600000)) << server.problem();
    const double written_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The marker: the experience bar the other way round.
    exp_shown = exp_shown == '1' ? '0' : '1';
    const auto marker = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.send_record("config", exp_shown == '1' ? "exp_bar enable" : "exp_bar disable"));
    bool answered = false;
    for (;;) {
      const int left = MARKER_MS - (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - marker)
                                         .count();
      if (left <= 0 || !server.wait_line_containing("mclstatus ", &line, left))
        break;
      if (line.size() > exp_flag && line[exp_flag] == exp_shown) {
        answered = true;
        break;
      }
    }
    const double answer_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - marker).count();
    EXPECT_TRUE(answered) << "no settings line with the experience bar " << (exp_shown == '1' ? "on" : "off")
                          << " within " << MARKER_MS << " ms";

    const long kb = resident_kb(pid);
    peak_kb = std::max(peak_kb, kb);
    std::printf("hostile: %-40s %9zu bytes written in %6.2f s, answered in %5.3f s, resident %ld kB (+%ld kB), "
                "debug log %ld bytes\n",
                s.what, bytes.size(), written_s, answer_s, kb, kb - baseline_kb,
                file_size(client.config_dir() + "/mclient_log.txt"));
    EXPECT_LE(kb - baseline_kb, RESIDENT_GROWTH_BOUND_KB) << "resident memory grew too much";
    ASSERT_TRUE(client.process().running()) << client.process().stderr_text();
  }
  std::printf("hostile: peak resident %ld kB, %ld kB above the baseline\n", peak_kb, peak_kb - baseline_kb);

  client.enter("//quit");
  ASSERT_TRUE(client.process().wait_exit(60)) << client.log();
  EXPECT_EQ(client.process().exit_status(), 0) << client.process().stderr_text();
  EXPECT_TRUE(server.wait_disconnected()) << server.problem();
}
