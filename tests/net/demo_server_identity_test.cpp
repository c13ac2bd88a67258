// The demo server's certificate: made once and kept in its state directory,
// so a client that remembered it knows it again on the next run; the tests'
// servers each keep theirs apart from a newcomer's; a file that cannot be
// used is never replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "../../tools/demo_server/tls_server.h"
#include "demo_server_harness.h"
#include "loopback_peer.h"
#include "net/ssl_context.h"
#include "net/tcp_socket.h"
#include "process_util.h"
#include "test_support.h"

namespace {

// The key fingerprint the server on `port` presents.
std::string presented_key(int port)
{
  vesk_tcp_socket s;
  s.enable_ssl();
  s.set_server_name("localhost");
  struct sockaddr_in a = loopback_address();
  if (s.blocking_connect(&a, port, 5000) != 1)
    return "connect failed";
  vesk_peer_identity identity;
  std::string key = s.get_peer_identity(&identity) ? vesk_format_key_fingerprint(identity.fingerprint) : "none";
  s.disconnect_close();
  return key;
}

bool exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Points HOME elsewhere while it lives.
class scoped_home {
public:
  explicit scoped_home(const std::string &path)
  {
    const char *old = std::getenv("HOME");
    had_ = old != nullptr;
    saved_ = old ? old : "";
    setenv("HOME", path.c_str(), 1);
  }
  ~scoped_home()
  {
    if (had_)
      setenv("HOME", saved_.c_str(), 1);
    else
      unsetenv("HOME");
  }

private:
  bool had_;
  std::string saved_;
};

class DemoServerIdentity : public ::testing::Test {
protected:
  void SetUp() override
  {
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
  }
};

} // namespace

TEST_F(DemoServerIdentity, KeptAcrossRunsInItsStateDirectoryAndApartForEveryOther)
{
  // The harness's servers never touch the home directory's state.
  temp_dir home;
  scoped_home use(home.path());

  temp_dir state;
  const std::string file = state.file(demo_identity_file_name);
  std::string keys[2], contents[2];
  for (int run = 0; run < 2; ++run) {
    demo_server_harness server;
    server.set_state_dir(state.path());
    ASSERT_TRUE(server.start()) << server.problem();
    keys[run] = presented_key(server.port());
    contents[run] = read_file(file);
    ASSERT_TRUE(server.stop());
  }
  EXPECT_EQ(keys[0].compare(0, 7, "SHA256:"), 0) << keys[0];
  EXPECT_EQ(keys[1], keys[0]);
  EXPECT_EQ(contents[1], contents[0]);
  EXPECT_NE(contents[0].find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
  EXPECT_NE(contents[0].find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A server without a state directory of the test's choosing gets one of
  // its own: another key.
  demo_server_harness other;
  ASSERT_TRUE(other.start()) << other.problem();
  EXPECT_NE(presented_key(other.port()), keys[0]);
  other.stop();
  EXPECT_FALSE(exists(home.file(".local")));
}

TEST_F(DemoServerIdentity, WithoutAStateDirectoryItKeepsItsStateUnderTheHomeDirectory)
{
  struct row {
    const char *name;
    bool xdg_state_home;
    const char *file; // below the temporary home
  };
  const row rows[] = {
      {"home", false, "/.local/state/ombrith-demo-server/server_identity.pem"},
      {"XDG_STATE_HOME", true, "/xdg/ombrith-demo-server/server_identity.pem"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir home, out;
    std::map<std::string, std::string> env = {{"HOME", home.path()}};
    env["XDG_STATE_HOME"] = r.xdg_state_home ? home.path() + "/xdg" : ENV_UNSET;
    child_process server({OMBRITH_DEMO_SERVER_BINARY, "--port", "0"}, env, out.path());
    EXPECT_TRUE(wait_until([&] { return server.stdout_text().find("listening") != std::string::npos; }, 20))
        << server.stderr_text();
    // The server says where it stored its identity on its error output,
    // after the line it listens on: the two outputs are read apart.
    const std::string stored = "made and stored the certificate " + home.path() + r.file + ", key SHA256:";
    EXPECT_TRUE(wait_until([&] { return server.stderr_text().find(stored) != std::string::npos; }, 10))
        << server.stderr_text();
    EXPECT_TRUE(exists(home.path() + r.file)) << server.stderr_text();
    server.signal(SIGTERM);
    EXPECT_TRUE(server.wait_exit(10));
  }
}

TEST_F(DemoServerIdentity, AFileThatCannotBeUsedIsReportedAndKept)
{
  temp_dir state, out;
  const std::string file = state.file(demo_identity_file_name);
  write_file(file, "not a key\n");
  child_process server({OMBRITH_DEMO_SERVER_BINARY, "--port", "0", "--state-dir", state.path(), "--script"}, {},
                       out.path());
  ASSERT_TRUE(server.wait_exit(20));
  EXPECT_EQ(server.exit_status(), 1);
  EXPECT_NE(server.stderr_text().find(file + " holds no usable private key and certificate"), std::string::npos)
      << server.stderr_text();
  EXPECT_NE(server.stderr_text().find("move it away to make a new one"), std::string::npos) << server.stderr_text();
  EXPECT_EQ(server.stdout_text(), "");
  EXPECT_EQ(read_file(file), "not a key\n");
}
