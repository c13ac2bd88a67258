// Knowing the server in the main window, against the demo server in script
// mode with certificates the test makes: a verified server connects
// silently, an unverified one is remembered on first use and known on the
// second, a changed one is refused before the identification line and
// "//trust" accepts it, and a failed connect says where and why. The
// window's ticks are run by the test; what the player saw is read from the
// main display, the remembered identities from the file in the
// configuration directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include <openssl/pem.h>
#include <wx/timer.h>

#include "../../tools/demo_server/tls_server.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "demo_server_harness.h"
#include "loopback_peer.h"
#include "net/ssl_context.h"
#include "test_certificates.h"
#include "test_support.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

namespace {

// The fingerprint a demo server's identity file gives its clients, as the
// client shows it.
std::string shown_fingerprint_of(const std::string &state_dir)
{
  std::string shown;
  if (FILE *f = std::fopen((state_dir + "/" + demo_identity_file_name).c_str(), "r")) {
    EVP_PKEY *key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    X509 *certificate = key ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    unsigned char fingerprint[VESK_KEY_FINGERPRINT_SIZE];
    if (certificate && vesk_ssl_public_key_fingerprint(certificate, fingerprint))
      shown = vesk_format_key_fingerprint(fingerprint);
    X509_free(certificate);
    EVP_PKEY_free(key);
    std::fclose(f);
  }
  return shown;
}

// The same fingerprint as the file of remembered identities writes it.
std::string stored_fingerprint_of(const std::string &state_dir)
{
  std::string hex;
  for (char c : shown_fingerprint_of(state_dir).substr(7))
    if (c != ':')
      hex += (char)std::tolower((unsigned char)c);
  return hex;
}

class ServerTrustWindow : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
    ASSERT_TRUE(authority.ok());
    ASSERT_EQ(1, vesk_ssl_set_trust_locations(authority.ca_file().c_str(), nullptr));
    // A configuration directory of the test's own.
    vesk_client_reset_process_state_for_tests();
    const char *old_home = std::getenv("HOME");
    saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    home_changed = true;
    ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
    known_file = std::string(vesk_client_get_config_directory_path()) + "/known_servers.txt";
    saved_address = connect_address;
    saved_port = connect_port;
  }

  void TearDown() override
  {
    close_window();
    connect_address = saved_address;
    connect_port = saved_port;
    if (home_changed) {
      vesk_client_reset_process_state_for_tests();
      setenv("HOME", saved_home.c_str(), 1);
    }
    unsetenv("SSL_CERT_FILE");
    vesk_ssl_set_trust_locations(nullptr, nullptr);
  }

  // A new main window (a new start of the client) aimed at host and port.
  void open_window(const std::string &host, int port)
  {
    close_window();
    connect_address = host;
    connect_port = port;
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->main_timer.Stop();
    mw->ping_timer.Stop();
    mw->save_timer.Stop();
  }

  void close_window()
  {
    delete mw;
    mw = nullptr;
  }

  void tick()
  {
    wxTimerEvent event(mw->main_timer);
    mw->OnTimer(event);
  }

  // The next line the client sends to `server`, ticking the window meanwhile.
  bool next_line(demo_server_harness &server, std::string *line)
  {
    long long deadline = test_now_ms() + 15000;
    while (test_now_ms() < deadline) {
      tick();
      if (server.wait_line(line, 20))
        return true;
    }
    return false;
  }

  // The client connects (on its first tick, or by the command given) and
  // its first line reaches the server.
  void expect_identified(demo_server_harness &server, const char *command = nullptr)
  {
    if (command)
      mw->handle_async_control_command(command, 0);
    else
      tick();
    ASSERT_TRUE(server.wait_connected()) << server.problem() << "\n" << shown();
    std::string line;
    ASSERT_TRUE(next_line(server, &line)) << server.problem();
    EXPECT_EQ(line, std::string("_mClient ") + global_uuid + " 1.096-mst-rc3");
  }

  std::string shown() const { return mw->main_text_display->render_list_text(); }

  size_t count_shown(const std::string &text) const
  {
    std::string all = shown();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
      ++n;
    return n;
  }

  test_certificate_authority authority;
  temp_dir home;
  std::string known_file;
  vesk_mw *mw = nullptr;
  bool home_changed = false;
  std::string saved_home, saved_address;
  int saved_port = 0;
};

const char RECONNECT_HINT[] = "To log in again, type 'connect' or use the File / Connect menu option.\n";

} // namespace

TEST_F(ServerTrustWindow, VerifiedServersConnectSilentlyOthersAreRememberedOnce)
{
  struct row {
    const char *name;
    const char *alt_names; // null: the demo server makes its own self-signed certificate
    const char *host;
    bool remembered;
  };
  const row rows[] = {
      {"signed by the trusted authority for the host", "DNS:localhost", "localhost", false},
      {"signed by the trusted authority for the address", "IP:127.0.0.1", "127.0.0.1", false},
      {"signed by the trusted authority for another host", "DNS:other.example", "localhost", true},
      {"the demo server's own self-signed certificate", nullptr, "localhost", true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir state;
    if (r.alt_names) {
      ASSERT_TRUE(authority.issue_server_identity(state.path(), r.alt_names, false));
    }
    demo_server_harness server;
    server.set_state_dir(state.path());
    ASSERT_TRUE(server.start()) << server.problem();
    const std::string where = std::string(r.host) + " port " + std::to_string(server.port());
    const std::string note =
        "\nNew server identity remembered for " + where + ": " + shown_fingerprint_of(state.path()) + "\n\n";
    const std::string stored = std::string(r.host) + " " + std::to_string(server.port()) + " " +
                               stored_fingerprint_of(state.path()) + "\n";

    // Two starts of the client: the first may remember, the second is silent.
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      open_window(r.host, server.port());
      ASSERT_NO_FATAL_FAILURE(expect_identified(server));
      EXPECT_EQ(count_shown("New server identity"), r.remembered && start == 1 ? 1u : 0u) << shown();
      if (r.remembered && start == 1) {
        EXPECT_NE(shown().find("Connecting to server...\n" + note), std::string::npos) << shown();
      }
      std::string file = read_file(known_file);
      EXPECT_EQ(file.find(stored) != std::string::npos, r.remembered) << file;
      mw->handle_async_control_command("//disconnect", 0);
      ASSERT_TRUE(server.wait_disconnected()) << server.problem();
    }
  }
}

TEST_F(ServerTrustWindow, AChangedIdentityIsRefusedBeforeTheIdentificationAndTrustConnects)
{
  temp_dir first_state, second_state;
  int port = 0;
  {
    demo_server_harness first;
    first.set_state_dir(first_state.path());
    ASSERT_TRUE(first.start()) << first.problem();
    port = first.port();
    open_window("localhost", port);
    ASSERT_NO_FATAL_FAILURE(expect_identified(first));
    mw->handle_async_control_command("//disconnect", 0);
    ASSERT_TRUE(first.wait_disconnected()) << first.problem();
  }
  const std::string old_key = shown_fingerprint_of(first_state.path());
  const std::string stored_before = read_file(known_file);
  ASSERT_NE(stored_before.find(stored_fingerprint_of(first_state.path())), std::string::npos);

  // The server comes back on the same port with another key.
  demo_server_harness second;
  second.set_state_dir(second_state.path());
  second.set_port(port);
  ASSERT_TRUE(second.start()) << second.problem();
  const std::string new_key = shown_fingerprint_of(second_state.path());
  ASSERT_NE(old_key, new_key);

  log_capture log(1);
  size_t before = shown().size();
  mw->handle_async_control_command("connect", 0);
  // The server saw a connection end without a single byte.
  ASSERT_TRUE(second.wait_disconnected()) << second.problem();
  for (int i = 0; i < 5; ++i)
    tick();
  EXPECT_TRUE(second.lines().empty());
  EXPECT_FALSE(second.wait_event("partial", nullptr, 200));
  EXPECT_FALSE(mw->socket_is_connected());
  EXPECT_EQ(read_file(known_file), stored_before);

  const std::string where = "localhost port " + std::to_string(port);
  const std::string told = shown().substr(before);
  EXPECT_NE(told.find("\n\nUnable to connect to server.\n" + where + ": server identity refused.\n\n" +
                      RECONNECT_HINT + "\n" + "The server at " + where +
                      " showed a different identity than the one remembered for it, so the client closed the "
                      "connection without sending anything (not even your name or password).\n"
                      "Remembered identity: " + old_key + "\n"
                      "Presented identity:  " + new_key + "\n"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("If you are sure the new identity is genuine, type '//trust' to remember it and connect.\n\n"),
            std::string::npos)
      << told;
  EXPECT_NE(log.text().find("refused: key " + new_key + " instead of the remembered " + old_key), std::string::npos)
      << log.text();

  // Connecting again is refused again; "//trust" accepts the new identity
  // and connects.
  mw->handle_async_control_command("connect", 0);
  ASSERT_TRUE(second.wait_disconnected()) << second.problem();
  EXPECT_TRUE(second.lines().empty());
  before = shown().size();
  ASSERT_NO_FATAL_FAILURE(expect_identified(second, "//trust"));
  EXPECT_NE(shown().find("\nNew identity accepted for " + where + ": " + new_key + "\n", before),
            std::string::npos)
      << shown().substr(before);
  std::string stored = read_file(known_file);
  EXPECT_NE(stored.find("localhost " + std::to_string(port) + " " + stored_fingerprint_of(second_state.path())),
            std::string::npos)
      << stored;
  EXPECT_EQ(stored.find(stored_fingerprint_of(first_state.path())), std::string::npos) << stored;

  // Accepted is accepted: nothing waits for "//trust" any more, and a new
  // start of the client connects silently.
  before = shown().size();
  mw->handle_async_control_command("//trust", 0);
  EXPECT_NE(shown().find("There is no refused server identity to accept: '//trust' only follows a connect that the "
                         "client refused.\n\n",
                         before),
            std::string::npos)
      << shown().substr(before);
  EXPECT_TRUE(mw->socket_is_connected());
  mw->handle_async_control_command("//disconnect", 0);
  ASSERT_TRUE(second.wait_disconnected()) << second.problem();
  open_window("localhost", port);
  ASSERT_NO_FATAL_FAILURE(expect_identified(second));
  EXPECT_EQ(shown().find("identity"), std::string::npos) << shown();
}

TEST_F(ServerTrustWindow, ConnectFailuresSayWhereAndWhy)
{
  // A peer that answers the TLS client hello with a line of plain text.
  loopback_listener plain;
  peer_thread talker([&](peer_thread &self) {
    int fd = plain.accept_fd(20000);
    if (fd < 0)
      return;
    const char line[] = "SSH-2.0-NotTls\r\n";
    if (write(fd, line, sizeof(line) - 1) < 0) {
      // The client may already be gone; nothing to report.
    }
    self.wait_released();
    close(fd);
  });
  struct row {
    const char *host;
    int port;
    const char *headline;
    std::string reason;
  };
  const row rows[] = {
      {"no-such-host.invalid", 3102, "Unable to look up address for game server.", "name not found"},
      {"127.0.0.1", unused_port(), "Unable to connect to server.", "connection refused"},
      {"127.0.0.1", plain.port(), "Unable to connect to server.", "TLS handshake failed ("},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.reason);
    open_window(r.host, r.port);
    tick();
    EXPECT_FALSE(mw->socket_is_connected());
    const std::string expected = "\n\n" + std::string(r.headline) + "\n" + r.host + " port " +
                                 std::to_string(r.port) + ": " + r.reason;
    EXPECT_NE(shown().find(expected), std::string::npos) << shown();
  }
  talker.join();
}

// A server remembered on first use (self-signed) comes back with a key that
// an authority of the trust store vouches for: accepted, the player told in
// one line (both fingerprints and the issuer), the new key remembered. The
// trust store is given the way the desktop gives it: SSL_CERT_FILE.
TEST_F(ServerTrustWindow, AKeyATrustedAuthorityVouchesForReplacesTheRememberedOneWithALine)
{
  setenv("SSL_CERT_FILE", authority.ca_file().c_str(), 1);
  ASSERT_EQ(1, vesk_ssl_set_trust_locations(nullptr, nullptr));
  temp_dir self_signed_state, vouched_state;
  ASSERT_TRUE(authority.issue_server_identity(vouched_state.path(), "DNS:localhost", false));

  int port = 0;
  {
    demo_server_harness first;
    first.set_state_dir(self_signed_state.path());
    ASSERT_TRUE(first.start()) << first.problem();
    port = first.port();
    open_window("localhost", port);
    ASSERT_NO_FATAL_FAILURE(expect_identified(first));
    EXPECT_EQ(count_shown("New server identity remembered for localhost port " + std::to_string(port)), 1u);
    mw->handle_async_control_command("//disconnect", 0);
    ASSERT_TRUE(first.wait_disconnected()) << first.problem();
    ASSERT_TRUE(first.stop());
  }

  demo_server_harness second;
  second.set_state_dir(vouched_state.path());
  second.set_port(port);
  ASSERT_TRUE(second.start()) << second.problem();
  ASSERT_NO_FATAL_FAILURE(expect_identified(second, "connect"));
  const std::string line = "\nThe server at localhost port " + std::to_string(port) +
                           " shows a new identity, vouched for by CN=Ombrith Test Authority,O=Ombrith: " +
                           shown_fingerprint_of(vouched_state.path()) + " replaces the remembered " +
                           shown_fingerprint_of(self_signed_state.path()) + "\n\n";
  EXPECT_EQ(count_shown(line), 1u) << shown();
  const std::string file = read_file(known_file);
  EXPECT_NE(file.find("localhost " + std::to_string(port) + " " + stored_fingerprint_of(vouched_state.path()) + "\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find(stored_fingerprint_of(self_signed_state.path())), std::string::npos) << file;

  // The next connect is silent.
  mw->handle_async_control_command("//disconnect", 0);
  ASSERT_TRUE(second.wait_disconnected()) << second.problem();
  ASSERT_NO_FATAL_FAILURE(expect_identified(second, "connect"));
  EXPECT_EQ(count_shown("shows a new identity"), 1u) << shown();
  unsetenv("SSL_CERT_FILE");
}
