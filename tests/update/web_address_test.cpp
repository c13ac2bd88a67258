// The web address from the environment that points the updater elsewhere
// for one run of the client.
#include <gtest/gtest.h>

#include <string>

#include "update/soundpack_update_thread.h"

TEST(WebAddress, HostAndPortAreReadOrTheTextIsRefused)
{
  // Each row is a text and the host and port expected from it, with a null host for a refusal. The
  // rows expect a bracketed address, or a bare one with several colons such as fe80::1:2, to be
  // one host on port 80, and brackets around a name such as localhost to be refused.
  struct {
    const char *text;
    const char *host; // nullptr: refused
    int port;
  } cases[] = {
      {"127.0.0.1:3180", "127.0.0.1", 3180},
      {"localhost", "localhost", 80},
      {"www.example.org:65535", "www.example.org", 65535},
      {"[::1]:8080", "::1", 8080},
      {"[::1]", "::1", 80},
      {"", nullptr, 0},
      {":3180", nullptr, 0},
      {"host:", nullptr, 0},
      {"host:0", nullptr, 0},
      {"host:65536", nullptr, 0},
      {"host:99999999999", nullptr, 0},
      {"host:80x", nullptr, 0},
      {"host:-1", nullptr, 0},
      {"::1", "::1", 80},
      {"fe80::1:2", "fe80::1:2", 80},
      {"[localhost]:80", nullptr, 0},
      {"[::1]x", nullptr, 0},
      {"[::1", nullptr, 0},
      {"two words:80", nullptr, 0},
      {"line\nbreak", nullptr, 0},
      {"http://host", nullptr, 0},
  };
  for (const auto &c : cases) {
    // Values no parse produces, so a refused text that still wrote either output fails the checks
    // below.
    std::string host = "unchanged";
    int port = -7;
    bool ok = soundpack_parse_web_address(c.text, &host, &port);
    EXPECT_EQ(c.host != nullptr, ok) << c.text;
    EXPECT_EQ(c.host ? c.host : "unchanged", host) << c.text;
    EXPECT_EQ(c.host ? c.port : -7, port) << c.text;
  }
  std::string host;
  int port = 0;
  EXPECT_FALSE(soundpack_parse_web_address(nullptr, &host, &port));
}
