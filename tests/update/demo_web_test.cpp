// The demo server's web role: the client's updater mirrors what it serves,
// and raw requests get the answers a web host gives (and nothing outside
// the served folder).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "demo_server_harness.h"
#include "process_util.h"
#include "test_support.h"
#include "update/soundpack_update_thread.h"

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Sends the bytes on a new connection and reads until the server closes it
// (or nothing comes for a while, for connections kept open).
std::string exchange(int port, const std::string &request, int quiet_ms = 3000)
{
  // Connects to the IPv4 loopback only; if the connect or the whole send fails, nothing is read
  // and the empty string comes back, so every check on the answer fails.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size()) {
    char buffer[65536];
    struct pollfd p = {fd, POLLIN, 0};
    // Each poll waits at most quiet_ms, and the loop ends on the first quiet wait, on end of file
    // or on a read error; a connection the server keeps open therefore costs quiet_ms after its
    // last byte.
    while (poll(&p, 1, quiet_ms) > 0) {
      ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      got.append(buffer, (size_t)n);
    }
  }
  close(fd);
  return got;
}

// Each test gets a running demo server whose web role serves a small folder, plus an empty client
// configuration directory for the updater to fill.
class DemoWeb : public ::testing::Test {
protected:
  temp_dir dir;
  // Declared after dir, so the server is destroyed before the temporary tree it serves.
  demo_server_harness server;
  std::string root, config_dir;
  int web_port = 0;

  void SetUp() override
  {
    root = dir.file("pack");
    config_dir = dir.file("client");
    mkdir(root.c_str(), 0700);
    mkdir((root + "/demo").c_str(), 0700);
    mkdir(config_dir.c_str(), 0700);
    // 3000 bytes, so the HEAD case can tell this file by its Content-Length.
    write_file(root + "/demo/bell.ogg", std::string(3000, 'b'));
    // A name with a space makes requests carry %20 and the mirror keep the decoded name.
    write_file(root + "/with space.ogg", "spaced");
    // secret.txt lies outside the served folder; link.ogg inside it points there, and no answer or
    // mirror may expose its text.
    write_file(dir.file("secret.txt"), "not for the web");
    ASSERT_EQ(0, symlink(dir.file("secret.txt").c_str(), (root + "/link.ogg").c_str()));
    server.add_argument("--web-port");
    server.add_argument("0");
    server.add_argument("--web-root");
    server.add_argument(root);
    ASSERT_TRUE(server.start_world()) << server.problem();
    std::string port;
    // The "web" event carries the port the server chose for port 0, as text.
    ASSERT_TRUE(server.wait_event("web", &port)) << server.problem();
    web_port = std::atoi(port.c_str());
    ASSERT_GT(web_port, 0);
  }

  // One update run against this server's web port; the log is kept in last_log so failed
  // assertions can print it, and the return is the wait the updater asks for.
  int run()
  {
    soundpack_update_settings s;
    s.config_dir = config_dir;
    s.web_host = "localhost";
    s.web_port = web_port;
    log_capture log;
    int wait = soundpack_update_run(s);
    last_log = log.text();
    return wait;
  }
  std::string last_log;
};

} // namespace

TEST_F(DemoWeb, TheUpdaterMirrorsTheServedSoundpack)
{
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << last_log;
  EXPECT_EQ(std::string(3000, 'b'), read_file(config_dir + "/soundpack/demo/bell.ogg"));
  EXPECT_EQ("spaced", read_file(config_dir + "/soundpack/with space.ogg"));
  struct stat st;
  EXPECT_NE(0, lstat((config_dir + "/soundpack/link.ogg").c_str(), &st)) << "links are not served";
  std::string record = read_file(config_dir + "/soundpack/update_manifest.lst");
  // The hash is the file's SHA-256.
  EXPECT_TRUE(has(record, "4cf28831d09470e8185fbb6ace85c0ae1238bebb05972737d6422c7ff8783cce          6 with space.ogg\n")) << record;
  // Two files, not three: bell.ogg and "with space.ogg", with link.ogg left out.
  EXPECT_TRUE(has(last_log, "2/2 files successfully updated.\n")) << last_log;

  // Nothing changed: nothing fetched. A changed file is fetched again.
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << last_log;
  EXPECT_FALSE(has(last_log, "to update")) << last_log;
  // New content, so a new size and hash: only this file differs from the saved record on the next
  // run.
  write_file(root + "/with space.ogg", "spaced out");
  ASSERT_EQ(SOUNDPACK_UPDATE_SUCCESS_MS, run()) << last_log;
  EXPECT_TRUE(has(last_log, "One file to update.\n")) << last_log;
  EXPECT_EQ("spaced out", read_file(config_dir + "/soundpack/with space.ogg"));
}

TEST_F(DemoWeb, AnswersLikeAWebHost)
{
  // Each case is one raw request on its own connection and the answer it must get.
  struct {
    const char *request;
    const char *start; // the response begins so
    const char *contains;
  } cases[] = {
      {"GET /soundpack/with%20space.ogg HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       "Content-Length: 6\r\nConnection: close\r\n\r\nspaced"},
      {"HEAD /soundpack/demo/bell.ogg HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       "Content-Length: 3000\r\nConnection: close\r\n\r\n"},
      {"GET /soundpack/missing.ogg HTTP/1.0\r\n\r\n", "HTTP/1.1 404 Not Found\r\n", "Connection: close"},
      {"GET /soundpack/..%2fsecret.txt HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found\r\n", ""},
      {"GET /soundpack/link.ogg HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found\r\n", ""},
      {"DELETE /soundpack/demo/bell.ogg HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 501 Unimplemented\r\n", ""},
      {"GET /soundpack/demo/bell.ogg\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", "Connection: close"},
      {"GET /soundpack/file_manifest_audio.txt.gz HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       "\r\n\r\n\x1f\x8b"},
  };
  for (const auto &c : cases) {
    std::string answer = exchange(web_port, c.request);
    // Position 0 means the answer begins with the expected status line.
    EXPECT_EQ(0u, answer.find(c.start)) << c.request << "\n" << answer;
    EXPECT_TRUE(has(answer, c.contains)) << c.request << "\n" << answer;
    EXPECT_FALSE(has(answer, "not for the web")) << c.request;
  }
  // Two requests on one connection kept open, answered in turn.
  std::string both = exchange(web_port,
                              "GET /soundpack/with%20space.ogg HTTP/1.1\r\n\r\n"
                              "GET /soundpack/with%20space.ogg HTTP/1.1\r\nConnection: close\r\n\r\n");
  size_t first = both.find("HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(0u, first) << both;
  EXPECT_NE(std::string::npos, both.find("HTTP/1.1 200 OK\r\n", first + 1)) << both;
  // The first body is exactly the six bytes "spaced", and the second status line follows it with
  // nothing between.
  EXPECT_TRUE(has(both, "\r\n\r\nspacedHTTP/1.1 200 OK\r\n")) << both;
}
