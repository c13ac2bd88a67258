// Which soundpack the demo server serves when not told: "demo_soundpack"
// beside the program (the build tree), or else the one an installation keeps
// at a fixed place relative to the program's directory, so that a server
// installed under any prefix serves its own installed soundpack. Each case
// copies the built server into a throw-away tree laid out like a build or an
// installation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

#include "process_util.h"
#include "test_support.h"

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string resolved(const std::string &path)
{
  char out[PATH_MAX];
  return realpath(path.c_str(), out) ? std::string(out) : path;
}

// The body of GET /soundpack/<name> from the web role on `port`.
std::string fetch(int port, const std::string &name)
{
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  std::string request = "GET /soundpack/" + name + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size()) {
    char buffer[4096];
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      got.append(buffer, (size_t)n);
    }
  }
  close(fd);
  size_t body = got.find("\r\n\r\n");
  return got.compare(0, 15, "HTTP/1.1 200 OK") == 0 && body != std::string::npos ? got.substr(body + 4) : "";
}

struct web_root_case {
  const char *name;
  bool beside;           // a demo_soundpack directory next to the program
  bool installed;        // the installed soundpack at its place relative to the program
  const char *expected;  // which one is served ("beside", "installed"); null: the server stops
};

} // namespace

TEST(DemoWebRoot, BesideTheProgramFirstThenTheInstalledPlaceElseAClearStop)
{
  const web_root_case cases[] = {
      {"build tree", true, false, "beside"},
      {"installation", false, true, "installed"},
      {"build tree inside an installation", true, true, "beside"},
      {"neither", false, false, nullptr},
  };
  for (const web_root_case &c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir tree;
    const std::string programs = tree.file("prefix/games");
    const std::string beside = programs + "/demo_soundpack";
    const std::string installed = programs + "/" + OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR;
    ASSERT_EQ("", run_capture("mkdir -p '" + programs + "' && cp '" OMBRITH_DEMO_SERVER_BINARY "' '" + programs +
                              "/ombrith-demo-server' 2>&1"));
    for (const auto &[wanted, dir, text] : {std::make_tuple(c.beside, beside, "beside"),
                                            std::make_tuple(c.installed, installed, "installed")}) {
      if (!wanted)
        continue;
      ASSERT_EQ("", run_capture("mkdir -p '" + dir + "' 2>&1"));
      write_file(dir + "/which.txt", text);
    }

    temp_dir out;
    // An explicit web port: a soundpack that cannot be found stops the server.
    child_process server({programs + "/ombrith-demo-server", "--port", "0", "--web-port", "0", "--state-dir",
                          tree.file("state")},
                         {}, out.path());
    if (!c.expected) {
      ASSERT_TRUE(server.wait_exit(30));
      EXPECT_EQ(1, server.exit_status());
      EXPECT_TRUE(has(server.stderr_text(), "web role")) << server.stderr_text();
      EXPECT_TRUE(has(server.stderr_text(), OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR)) << server.stderr_text();
      continue;
    }
    // The server names the served directory on standard error once its
    // web port is on standard output.
    int web_port = 0;
    ASSERT_TRUE(wait_until(
        [&] {
          std::string text = server.stdout_text();
          size_t at = text.find("\nweb ");
          if (at != std::string::npos)
            web_port = std::atoi(text.c_str() + at + 5);
          return (web_port > 0 && has(server.stderr_text(), "the soundpack in ")) || !server.running();
        },
        30))
        << server.stderr_text();
    ASSERT_GT(web_port, 0) << server.stderr_text();
    const std::string served = std::string(c.expected) == "beside" ? beside : installed;
    EXPECT_TRUE(has(server.stderr_text(), "the soundpack in " + resolved(served) + " at"))
        << server.stderr_text();
    EXPECT_EQ(c.expected, fetch(web_port, "which.txt"));
    server.signal(SIGTERM);
    server.wait_exit(10);
  }
}
