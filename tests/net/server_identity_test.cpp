// Knowing the server without a window: the TLS socket's server name and
// certificate verification on loopback with certificates made by the test,
// a refused peer that receives nothing, the file of remembered identities,
// the trust-on-first-use decisions and the line that explains a failed
// connect.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "loopback_peer.h"
#include "net/connect_failure.h"
#include "net/network_socket.h"
#include "net/server_identity.h"
#include "net/ssl_context.h"
#include "net/ssl_server.h"
#include "net/tcp_socket.h"
#include "test_certificates.h"
#include "test_support.h"

namespace {

vesk_key_fingerprint fingerprint_of(X509 *certificate)
{
  vesk_key_fingerprint f{};
  vesk_ssl_public_key_fingerprint(certificate, f.data());
  return f;
}

vesk_key_fingerprint filled(unsigned char value)
{
  vesk_key_fingerprint f;
  f.fill(value);
  return f;
}

// The fingerprint `filled(value)` as the file writes it.
std::string hex_of(unsigned char value)
{
  char pair[3];
  std::snprintf(pair, sizeof(pair), "%02x", value);
  std::string text;
  for (int i = 0; i < VESK_KEY_FINGERPRINT_SIZE; ++i)
    text += pair;
  return text;
}

std::set<std::string> list_dir(const std::string &path)
{
  std::set<std::string> names;
  if (DIR *d = opendir(path.c_str())) {
    while (struct dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
        names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// What a TLS peer on loopback saw of the client.
struct peer_report {
  std::atomic<bool> handshake_done{false};
  std::string server_name; // the name the client sent, "" for none
  std::string received;    // every byte the client sent
};

// Accepts one connection with `context`, notes the name the client sent,
// and reads until the client goes away.
void serve_one(loopback_listener &listener, SSL_CTX *context, peer_report &report)
{
  int fd = listener.accept_fd();
  if (fd < 0)
    return;
  SSL *ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    report.handshake_done = true;
    const char *name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    report.server_name = name ? name : "";
    char buffer[4096];
    for (;;) {
      int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      report.received.append(buffer, (size_t)n);
    }
  }
  SSL_free(ssl);
  close(fd);
}

class ServerIdentity : public ::testing::Test {
protected:
  void SetUp() override
  {
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
    ASSERT_TRUE(authority.ok());
  }
  void TearDown() override { vesk_ssl_set_trust_locations(nullptr, nullptr); }

  test_certificate_authority authority;
};

// Records what it was asked and answers as told.
class scripted_check : public vesk_peer_identity_check {
public:
  explicit scripted_check(int answer) : answer(answer) {}
  int check_peer_identity(const vesk_peer_identity &identity) override
  {
    ++calls;
    seen = identity;
    return answer;
  }
  int answer;
  int calls = 0;
  vesk_peer_identity seen{};
};

} // namespace

TEST_F(ServerIdentity, ServerNameIsSentAndTheCertificateVerifiedAgainstTheTrustStore)
{
  struct row {
    const char *name;
    const char *alt_names;
    bool self_signed;
    bool authority_trusted;
    const char *server_name;
    bool verified;
    const char *sent_name;
  };
  const row rows[] = {
      {"signed for the host", "DNS:localhost", false, true, "localhost", true, "localhost"},
      {"host name in another case", "DNS:localhost", false, true, "LocalHost", true, "LocalHost"},
      {"signed for another host", "DNS:other.example", false, true, "localhost", false, "localhost"},
      {"wildcard of another domain", "DNS:*.example.org", false, true, "localhost", false, "localhost"},
      {"signed for the address", "IP:127.0.0.1", false, true, "127.0.0.1", true, ""},
      {"signed for the name, reached by address", "DNS:localhost", false, true, "127.0.0.1", false, ""},
      {"self-signed", "DNS:localhost", true, true, "localhost", false, "localhost"},
      {"authority not trusted", "DNS:localhost", false, false, "localhost", false, "localhost"},
      {"no server name to check", "DNS:localhost", false, true, "", false, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(1, r.authority_trusted ? vesk_ssl_set_trust_locations(authority.ca_file().c_str(), nullptr)
                                     : vesk_ssl_set_trust_locations(nullptr, nullptr));
    X509 *certificate = nullptr;
    EVP_PKEY *key = nullptr;
    ASSERT_TRUE(authority.issue(r.alt_names, r.self_signed, &certificate, &key));
    SSL_CTX *context = vesk_ssl_make_server_context(certificate, key);
    ASSERT_NE(context, nullptr);
    loopback_listener listener;
    peer_report report;
    {
      peer_thread peer([&](peer_thread &) { serve_one(listener, context, report); });
      vesk_tcp_socket socket;
      socket.enable_ssl();
      socket.set_server_name(r.server_name);
      struct sockaddr_in address = loopback_address();
      ASSERT_EQ(1, socket.blocking_connect(&address, listener.port(), 5000));
      vesk_peer_identity identity;
      ASSERT_EQ(1, socket.get_peer_identity(&identity));
      EXPECT_EQ(identity.verified, r.verified ? 1 : 0) << identity.verify_error;
      EXPECT_EQ(identity.verified != 0, identity.verify_error[0] == 0) << identity.verify_error;
      EXPECT_TRUE(fingerprint_of(certificate) ==
                  vesk_key_fingerprint(*reinterpret_cast<const vesk_key_fingerprint *>(identity.fingerprint)));
      socket.disconnect_close();
    }
    EXPECT_TRUE(report.handshake_done);
    EXPECT_EQ(report.server_name, r.sent_name);
    SSL_CTX_free(context);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
}

TEST_F(ServerIdentity, TheDefaultTrustStoreIsTheSystems)
{
  // Debian's ca-certificates bundle (installed by the set-up script) is
  // loaded; a store made of the test's authority holds that one only.
  ASSERT_EQ(1, vesk_ssl_set_trust_locations(nullptr, nullptr));
  int system_count = sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(global_ssl_context)));
  EXPECT_GT(system_count, 10);
  ASSERT_EQ(1, vesk_ssl_set_trust_locations(authority.ca_file().c_str(), nullptr));
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(global_ssl_context))), 1);
  // A missing file is refused and the store stays as it was.
  EXPECT_EQ(0, vesk_ssl_set_trust_locations("/nonexistent/ca.pem", nullptr));
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(global_ssl_context))), 1);
}

TEST_F(ServerIdentity, ARefusedPeerIsClosedBeforeAnyByteIsSent)
{
  SSL_CTX *context = authority.server_context("DNS:localhost", true);
  ASSERT_NE(context, nullptr);
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer ? "accepted" : "refused");
    loopback_listener listener;
    peer_report report;
    scripted_check check(answer);
    {
      peer_thread peer([&](peer_thread &) { serve_one(listener, context, report); });
      vesk_tcp_socket socket;
      socket.enable_ssl();
      socket.set_server_name("localhost");
      socket.identity_check = &check;
      struct sockaddr_in address = loopback_address();
      int result = socket.blocking_connect(&address, listener.port(), 5000);
      EXPECT_EQ(check.calls, 1);
      EXPECT_EQ(check.seen.verified, 0);
      if (answer) {
        ASSERT_EQ(result, 1);
        EXPECT_EQ(socket.blocking_write("hello\n", 6, 5000), 6);
      } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(socket.write_error, VESK_NET_IDENTITY_REFUSED);
        EXPECT_EQ(socket.state, SOCKET_UNCONNECTED);
        EXPECT_EQ(socket.socket.fd, -1);
        // Nothing can be written afterwards either.
        EXPECT_EQ(socket.nonblocking_write("hello\n", 6), -1);
      }
      socket.disconnect_close();
    }
    EXPECT_EQ(report.received, answer ? "hello\n" : "");
  }
  SSL_CTX_free(context);
}

TEST(KeyFingerprint, ParsedFromHexWithOrWithoutColonsAndPrefix)
{
  const std::string hex(64, 'a');
  std::string pairs;
  for (int i = 0; i < 32; ++i)
    pairs += std::string(i ? ":" : "") + "AA";
  struct row {
    std::string text;
    bool ok;
  };
  const row rows[] = {
      {hex, true},
      {pairs, true},
      {"SHA256:" + pairs, true},
      {"sha256:" + hex, true},
      {hex.substr(1), false},
      {hex + "a", false},
      {hex.substr(1) + "g", false},
      {":" + pairs, false},
      {pairs + ":", false},
      {"A:" + pairs.substr(3) + "A", false}, // a colon inside a pair
      {"", false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    vesk_key_fingerprint f{};
    EXPECT_EQ(vesk_parse_key_fingerprint(r.text, &f), r.ok);
    if (r.ok) {
      EXPECT_TRUE(f == filled(0xaa));
    }
  }
  EXPECT_EQ(vesk_format_key_fingerprint(filled(0xaa).data()), "SHA256:" + pairs);
}

TEST(KnownServersFile, ReadsEntriesKeepsWhatItCannotReadAndReplacesOnSet)
{
  temp_dir dir;
  const std::string path = dir.file("known_servers.txt");
  const std::string a(64, 'a'), b(64, 'b');
  const std::string original = "# my servers\n"
                               "\n"
                               "Game.Example.org. 3102 " + a + "\n"
                               "localhost 4000 SHA256:" + vesk_format_key_fingerprint(filled(0xbb).data()).substr(7) +
                               "\r\n"
                               "broken line without a fingerprint\n"
                               "localhost 99999 " + a + "\n"
                               "game.example.org 3102 " + b + "\n"
                               "tail 1 " + a;
  write_file(path, original);
  vesk_known_servers_file file(path);
  ASSERT_EQ(file.load(), 1) << file.error_text();

  struct lookup {
    const char *host;
    int port;
    bool found;
    unsigned char value;
  };
  const lookup lookups[] = {
      {"game.example.org", 3102, true, 0xaa}, // names in any case, final dot or not; the first line counts
      {"GAME.EXAMPLE.ORG.", 3102, true, 0xaa},
      {"game.example.org", 3103, false, 0},
      {"localhost", 4000, true, 0xbb},        // the displayed form, with a carriage return
      {"localhost", 99999, false, 0},         // not a port
      {"tail", 1, true, 0xaa},                // no final newline
      {"broken", 0, false, 0},
  };
  for (const lookup &l : lookups) {
    SCOPED_TRACE(std::string(l.host) + " " + std::to_string(l.port));
    vesk_key_fingerprint f{};
    EXPECT_EQ(file.find(l.host, l.port, &f), l.found);
    if (l.found) {
      EXPECT_TRUE(f == filled(l.value));
    }
  }

  // A new identity for a known server replaces its first line and drops the
  // superseded one; another server is added at the end; everything else,
  // unreadable lines included, is written back as it was.
  ASSERT_EQ(file.set("game.example.org", 3102, filled(0xcc)), 1);
  ASSERT_EQ(file.set("new.example.org", 5000, filled(0xdd)), 1);
  // Names whose line would not read back as that server: blanks, control
  // characters, and a "#" in front, which makes the line a comment.
  for (const char *unreadable : {"bad host", "", "#laolhost", "tab\there", "caf\xe9"})
    EXPECT_EQ(file.set(unreadable, 5000, filled(0xdd)), 0) << unreadable;
  EXPECT_EQ(file.set("a#b", 5000, filled(0xdd)), 1) << "a '#' further on is part of the name";
  EXPECT_EQ(file.set("a#b", 5000, filled(0xdd)), 1);
  // Ports the reader would not take back.
  for (int port : {0, -1, 65536, 70000})
    EXPECT_EQ(file.set("new.example.org", port, filled(0xdd)), 0) << port;
  ASSERT_EQ(file.save(), 1) << file.error_text();
  EXPECT_EQ(read_file(path), "# my servers\n"
                             "\n"
                             "game.example.org 3102 " + hex_of(0xcc) + "\n"
                             "localhost 4000 " + hex_of(0xbb) + "\n"
                             "broken line without a fingerprint\n"
                             "localhost 99999 " + a + "\n"
                             "tail 1 " + a + "\n"
                             "new.example.org 5000 " + hex_of(0xdd) + "\n"
                             "a#b 5000 " + hex_of(0xdd) + "\n");
  EXPECT_EQ(list_dir(dir.path()), (std::set<std::string>{"known_servers.txt"}));
  // Every server it wrote reads back.
  vesk_known_servers_file again(path);
  ASSERT_EQ(again.load(), 1);
  for (const char *host : {"game.example.org", "new.example.org", "a#b"})
    EXPECT_TRUE(again.find(host, host[0] == 'g' ? 3102 : 5000, nullptr)) << host;

  // A missing file is an empty list; a new file explains itself.
  vesk_known_servers_file fresh(dir.file("none.txt"));
  ASSERT_EQ(fresh.load(), 1);
  EXPECT_FALSE(fresh.find("localhost", 3102, nullptr));
  ASSERT_EQ(fresh.set("localhost", 3102, filled(0x01)), 1);
  ASSERT_EQ(fresh.save(), 1);
  EXPECT_EQ(read_file(dir.file("none.txt")),
            "# Game servers whose identity the Ombrith client remembered on first use:\n"
            "# host, port, and the SHA-256 of the server's public key.\n"
            "localhost 3102 " + hex_of(0x01) + "\n");
}

TEST(KnownServersFile, AFailedSaveLeavesTheFileUnchanged)
{
  temp_dir dir;
  const std::string path = dir.file("known_servers.txt");
  vesk_known_servers_file file(path);
  ASSERT_EQ(file.load(), 1);
  ASSERT_EQ(file.set("localhost", 3102, filled(0x11)), 1);
  ASSERT_EQ(file.save(), 1);
  const std::string before = read_file(path);

  // Enough servers to pass the size limit below.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(file.set("server" + std::to_string(i) + ".example.org", 3102, filled(0x22)), 1);
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = file.save();
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, 0);
  EXPECT_NE(file.error_text(), "");
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(list_dir(dir.path()), (std::set<std::string>{"known_servers.txt"}));
  // With room again the same list is saved.
  EXPECT_EQ(file.save(), 1);
  EXPECT_NE(read_file(path).find("server39.example.org 3102"), std::string::npos);
}

// The Preferences window lists the servers and forgets one: the file is
// rewritten atomically without that server's lines and with every other
// line, unreadable ones included, as it was.
TEST(KnownServersFile, ListsTheServersAndForgetsOneKeepingEveryOtherLine)
{
  temp_dir dir;
  log_capture log(1);
  const std::string path = dir.file("known_servers.txt");
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  const std::string kept_as_they_are = std::string("garbled \xff\xfe line\n") + "localhost 70000 " + a + "\n" +
                                       "half a line\r\n" + std::string("nul\0inside", 10) + "\n";
  write_file(path, "# my servers\n"
                   "game.example.org 3102 " + a + "\n" +
                   kept_as_they_are +
                   "other.example.org 4000 " + b + "\n"
                   "GAME.example.org. 3102 " + c + "\n");
  vesk_known_servers_file file(path);
  ASSERT_EQ(file.load(), 1);
  std::vector<vesk_known_server> servers = file.servers();
  ASSERT_EQ(servers.size(), 2u) << "a server with two lines is listed once";
  EXPECT_EQ(servers[0].host, "game.example.org");
  EXPECT_EQ(servers[0].port, 3102);
  EXPECT_TRUE(servers[0].fingerprint == filled(0xaa)) << "the line find() uses";
  EXPECT_EQ(servers[1].host, "other.example.org");
  EXPECT_TRUE(servers[1].fingerprint == filled(0xbb));

  std::string error;
  // Named in another case with a final dot: both of its lines go.
  ASSERT_EQ(vesk_forget_known_server(path, "Game.Example.Org.", 3102, &error), 1) << error;
  EXPECT_EQ(read_file(path), "# my servers\n" + kept_as_they_are + "other.example.org 4000 " + hex_of(0xbb) + "\n");
  EXPECT_EQ(list_dir(dir.path()), (std::set<std::string>{"known_servers.txt"}));

  // A server the file does not name, or a port of another server: nothing
  // changes.
  const std::string after = read_file(path);
  for (auto server : {std::make_pair("game.example.org", 3102), std::make_pair("other.example.org", 4001)}) {
    EXPECT_EQ(vesk_forget_known_server(path, server.first, server.second, &error), 1) << error;
    EXPECT_EQ(read_file(path), after);
  }
  // No file: nothing to forget, and none is made.
  EXPECT_EQ(vesk_forget_known_server(dir.file("none.txt"), "localhost", 1, &error), 1) << error;
  EXPECT_EQ(list_dir(dir.path()), (std::set<std::string>{"known_servers.txt"}));

  // A file that cannot be read (here a directory) is never written over.
  ASSERT_EQ(mkdir(dir.file("a_directory").c_str(), 0700), 0);
  error.clear();
  EXPECT_EQ(vesk_forget_known_server(dir.file("a_directory"), "localhost", 1, &error), 0);
  EXPECT_NE(error, "");
  // Nor one that cannot be replaced: the file stays as it was.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  error.clear();
  int result = vesk_forget_known_server(path, "other.example.org", 4000, &error);
  chmod(dir.path().c_str(), 0700);
  if (geteuid() != 0) {
    EXPECT_EQ(result, 0);
    EXPECT_NE(error, "");
    EXPECT_EQ(read_file(path), after);
  }
}

TEST(ServerTrust, VerifiedKnownNewAndChangedServers)
{
  temp_dir dir;
  const std::string path = dir.file("known_servers.txt");
  log_capture log(1);
  vesk_server_trust trust;
  trust.set_file_path(path);

  struct step {
    const char *name;
    const char *host;
    int port;
    int verified;
    unsigned char key;
    int accepted;
    vesk_identity_outcome outcome;
  };
  const step steps[] = {
      {"verified: accepted, nothing remembered", "game.example.org", 3102, 1, 0x01, 1, IDENTITY_VERIFIED},
      {"first use: remembered", "localhost", 3102, 0, 0x02, 1, IDENTITY_REMEMBERED},
      {"the same key again", "LOCALHOST", 3102, 0, 0x02, 1, IDENTITY_KNOWN},
      {"another port is another server", "localhost", 4000, 0, 0x03, 1, IDENTITY_REMEMBERED},
      {"a changed key is refused", "localhost", 3102, 0, 0x04, 0, IDENTITY_CHANGED},
      {"an authority vouches for another key: it replaces the remembered one", "localhost", 3102, 1, 0x05, 1,
       IDENTITY_VOUCHED},
      {"the vouched key again", "localhost", 3102, 1, 0x05, 1, IDENTITY_VERIFIED},
      {"a self-signed certificate with the vouched key", "localhost", 3102, 0, 0x05, 1, IDENTITY_KNOWN},
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.name);
    trust.begin_connect(s.host, s.port);
    vesk_peer_identity identity{};
    identity.verified = s.verified;
    std::snprintf(identity.issuer, sizeof(identity.issuer), "CN=Test Authority");
    std::memset(identity.fingerprint, s.key, sizeof(identity.fingerprint));
    EXPECT_EQ(trust.check_peer_identity(identity), s.accepted);
    EXPECT_EQ(trust.issuer, "CN=Test Authority");
    EXPECT_EQ(trust.outcome, s.outcome);
    EXPECT_EQ(trust.has_refused_identity(), s.outcome == IDENTITY_CHANGED);
    if (s.outcome == IDENTITY_REMEMBERED) {
      EXPECT_EQ(trust.saved, 1) << trust.save_error;
    }
    if (s.outcome == IDENTITY_CHANGED || s.outcome == IDENTITY_VOUCHED) {
      EXPECT_TRUE(trust.remembered == filled(0x02));
    }
    if (s.outcome == IDENTITY_VOUCHED) {
      EXPECT_EQ(trust.saved, 1) << trust.save_error;
      EXPECT_NE(read_file(path).find("localhost 3102 " + hex_of(0x05) + "\n"), std::string::npos);
    }
  }
  std::string text = read_file(path);
  EXPECT_EQ(text.find("game.example.org"), std::string::npos) << text;
  EXPECT_EQ(text.find(hex_of(0x02)), std::string::npos) << text;
  EXPECT_NE(text.find("localhost 4000 " + hex_of(0x03) + "\n"), std::string::npos) << text;

  // A refusal waits for the player only until the next connect begins.
  trust.begin_connect("localhost", 3102);
  vesk_peer_identity changed{};
  std::memset(changed.fingerprint, 0x04, sizeof(changed.fingerprint));
  EXPECT_EQ(trust.check_peer_identity(changed), 0);
  trust.begin_connect("localhost", 3102);
  EXPECT_FALSE(trust.has_refused_identity());
  EXPECT_EQ(trust.accept_refused_identity(), 0);
  EXPECT_EQ(trust.save_error, "");

  // Accepted: the new key replaces the old one and is known from then on.
  EXPECT_EQ(trust.check_peer_identity(changed), 0);
  EXPECT_EQ(trust.accept_refused_identity(), 1) << trust.save_error;
  EXPECT_FALSE(trust.has_refused_identity());
  text = read_file(path);
  EXPECT_NE(text.find("localhost 3102 " + hex_of(0x04) + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(hex_of(0x02)), std::string::npos) << text;
  trust.begin_connect("localhost", 3102);
  EXPECT_EQ(trust.check_peer_identity(changed), 1);
  EXPECT_EQ(trust.outcome, IDENTITY_KNOWN);
}

TEST(ServerTrust, IdentitiesThatCannotBeSavedAreKeptForTheSession)
{
  temp_dir dir;
  log_capture log(1);
  // No file at all; a file in a directory that does not exist; a "file"
  // that is a directory and so cannot be read (and is never written over).
  ASSERT_EQ(mkdir(dir.file("a_directory").c_str(), 0700), 0);
  const std::string paths[] = {"", dir.file("missing/known_servers.txt"), dir.file("a_directory")};
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    vesk_server_trust trust;
    trust.set_file_path(path);
    vesk_peer_identity first{}, second{};
    std::memset(first.fingerprint, 0x01, sizeof(first.fingerprint));
    std::memset(second.fingerprint, 0x02, sizeof(second.fingerprint));
    trust.begin_connect("localhost", 3102);
    EXPECT_EQ(trust.check_peer_identity(first), 1);
    EXPECT_EQ(trust.outcome, IDENTITY_REMEMBERED);
    EXPECT_EQ(trust.saved, 0);
    EXPECT_NE(trust.save_error, "");
    // Still known for the rest of the session, and still guarded.
    trust.begin_connect("localhost", 3102);
    EXPECT_EQ(trust.check_peer_identity(first), 1);
    EXPECT_EQ(trust.outcome, IDENTITY_KNOWN);
    trust.begin_connect("localhost", 3102);
    EXPECT_EQ(trust.check_peer_identity(second), 0);
    EXPECT_EQ(trust.accept_refused_identity(), 0);
    trust.begin_connect("localhost", 3102);
    EXPECT_EQ(trust.check_peer_identity(second), 1);
    // Forgotten: the next connect is a first use again.
    trust.forget_session_identity("LOCALHOST", 3102);
    trust.begin_connect("localhost", 3102);
    EXPECT_EQ(trust.check_peer_identity(first), 1);
    EXPECT_EQ(trust.outcome, IDENTITY_REMEMBERED);
  }
  EXPECT_EQ(list_dir(dir.file("a_directory")), std::set<std::string>{});
}

TEST(ConnectFailure, OneLineSaysWhereAndWhy)
{
  struct row {
    bool lookup_failed;
    int error;
    bool handshake_started;
    const char *handshake_error;
    const char *line;
  };
  const row rows[] = {
      {true, 0, false, "", "game.example.org port 3102: name not found."},
      {false, VESK_NET_REFUSED, false, "", "game.example.org port 3102: connection refused."},
      {false, VESK_NET_TIMEOUT, false, "", "game.example.org port 3102: timed out."},
      {false, VESK_NET_TIMEOUT, true, "timed out", "game.example.org port 3102: TLS handshake timed out."},
      {false, VESK_NET_CONNECTION_RESET, true, "error:0A00010B:SSL routines::wrong version number",
       "game.example.org port 3102: TLS handshake failed (wrong version number)."},
      {false, VESK_NET_CONNECTION_RESET, true, "the server closed the connection",
       "game.example.org port 3102: TLS handshake failed (the server closed the connection)."},
      {false, VESK_NET_CONNECTION_RESET, true, "", "game.example.org port 3102: TLS handshake failed."},
      {false, VESK_NET_IDENTITY_REFUSED, true, "", "game.example.org port 3102: server identity refused."},
      {false, VESK_NET_HOST_UNREACHABLE, false, "", "game.example.org port 3102: remote host unreachable."},
  };
  for (const row &r : rows)
    EXPECT_EQ(vesk_connect_failure_line("game.example.org", 3102, r.lookup_failed, r.error, r.handshake_started,
                                        r.handshake_error),
              r.line);
  // "connect 70000": a number that is no port.
  EXPECT_EQ(vesk_connect_failure_line("game.example.org", 70000, false, VESK_NET_BAD_ARGUMENT, false, ""),
            "game.example.org port 70000: not a port number (1 to 65535).");
}
