// The socket layer on loopback: error codes, the dotted-address rule, name
// lookup, plain and TLS connects, reads and writes, and the ways a
// connection fails or ends.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "loopback_peer.h"
#include "net/dns_lookup.h"
#include "net/network_socket.h"
#include "net/ssl_context.h"
#include "net/ssl_server.h"
#include "net/tcp_socket.h"
#include "test_support.h"

namespace {

class SocketTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
  }
};

// A pattern that shows lost, doubled or reordered bytes.
std::string pattern(size_t n)
{
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = (char)('a' + (i * 7 + i / 4093) % 26);
  return s;
}

} // namespace

// Each errno goes through error_code_from_errno and the resulting code through
// get_error_code_string, so one row checks both steps. Several errnos share a code: EBADF, EINVAL
// and ENOTSOCK all give -11. An errno missing from the mapping, such as ENOENT, falls to -1,
// "unknown error".
TEST(NetworkErrorCodes, SystemErrorsMapToCodesAndTexts)
{
  struct row {
    int error_number;
    int code;
    const char *text;
  };
  const row table[] = {
      {0, -2, "no error"},
      {EBADF, -11, "bad function argument"},
      {EINVAL, -11, "bad function argument"},
      {ENOTSOCK, -11, "bad function argument"},
      {EFAULT, -12, "address/segmentation fault"},
      {ENFILE, -13, "out of file descriptors"},
      {EMFILE, -13, "out of file descriptors"},
      {ENOMEM, -14, "oom or buffer space"},
      {ENOBUFS, -14, "oom or buffer space"},
      {EMSGSIZE, -15, "data too big for operation"},
      {EADDRINUSE, -16, "address in use"},
      {EPIPE, -20, "broken network pipe"},
      {ESHUTDOWN, -20, "broken network pipe"},
      {ECONNABORTED, -21, "connection aborted/reset"},
      {ECONNRESET, -21, "connection aborted/reset"},
      {EHOSTDOWN, -22, "remote host down"},
      {EHOSTUNREACH, -23, "remote host unreachable"},
      {ENETDOWN, -24, "network down"},
      {ENETUNREACH, -25, "network unreachable"},
      {ENETRESET, -26, "network was reset"},
      {EAGAIN, -30, "would block"},
      {EINPROGRESS, -31, "in progress"},
      {EINTR, -32, "interrupted"},
      {ECONNREFUSED, -40, "connection refused"},
      {ETIMEDOUT, -41, "timeout"},
      {EALREADY, -42, "already done"},
      {EISCONN, -43, "already is connected"},
      {ENOTCONN, -44, "is not connected"},
      {ENOENT, -1, "unknown error"},
  };
  for (const row &r : table) {
    int code = vesk_network_socket::error_code_from_errno(r.error_number);
    EXPECT_EQ(r.code, code) << "errno " << r.error_number;
    EXPECT_STREQ(r.text, vesk_network_socket::get_error_code_string(code)) << "errno " << r.error_number;
  }
  // Code -10 has its own text even though no errno in the table maps to it.
  EXPECT_STREQ("network socket subsystem uninitialized", vesk_network_socket::get_error_code_string(-10));
  EXPECT_STREQ("unknown error", vesk_network_socket::get_error_code_string(-3));
  // Errno 0 maps to -2, "no error", but code 0 itself is not a known code and reads as "unknown
  // error".
  EXPECT_STREQ("unknown error", vesk_network_socket::get_error_code_string(0));

  // Every code from -50 to 0 is checked. Only -2 (no error), -30 (would block), -31 (in progress)
  // and -32 (interrupted) count as worth retrying; every other code must return 0.
  for (int code = -50; code <= 0; ++code) {
    bool retry = code == -2 || code == -30 || code == -31 || code == -32;
    EXPECT_EQ(retry ? 1 : 0, vesk_network_socket::is_generic_retry_error_code(code)) << code;
  }
}

// The cases fix the rule. There must be exactly four dot-separated numbers, each at most 255, with
// leading zeros allowed. A leading '+' is accepted but '-' is not. "001.002.003.0004" is refused
// even though each number is small, because it has 13 digits. A trailing space, an empty part or
// an empty string also refuse.
TEST(DottedAddress, OnlyFourNumbersUpTo255WithFourToTwelveDigits)
{
  struct row {
    const char *text;
    int dotted;
  };
  const row table[] = {
      {"10.0.0.1", 1},         {"255.255.255.255", 1}, {"1.2.3.4", 1},
      {"0.0.0.0", 1},          {"01.02.03.04", 1},     {"+1.2.3.4", 1},
      {"256.1.1.1", 0},        {"1.2.3", 0},           {"1.2.3.4.5", 0},
      {"1.2.3.x", 0},          {"-1.2.3.4", 0},        {"001.002.003.0004", 0},
      {"1.2.3.256", 0},        {"1..2.3", 0},          {"1.2.3.", 0},
      {".1.2.3", 0},           {"1.2.3.4 ", 0},        {"localhost", 0},
      {"", 0},                 {"1.2.3.99999999999", 0},
  };
  for (const row &r : table)
    EXPECT_EQ(r.dotted, vesk_dns_is_string_an_ip_address(r.text)) << "'" << r.text << "'";
  // A null string is answered with 0 like any other non-address.
  EXPECT_EQ(0, vesk_dns_is_string_an_ip_address(nullptr));
}

TEST(DnsLookup, DottedAddressesNeedNoResolverAndNamesDo)
{
  struct sockaddr_in a = {};
  // The port is set before the lookup so the check below can show that the lookup writes only the
  // family and the address.
  a.sin_port = htons(4321);
  ASSERT_EQ(1, vesk_dns_blocking_lookup("01.2.3.255", &a));
  EXPECT_EQ(AF_INET, a.sin_family);
  EXPECT_EQ(htonl(0x010203ff), a.sin_addr.s_addr);
  EXPECT_EQ(htons(4321), a.sin_port) << "the port is left alone";

  struct sockaddr_in b = {};
  ASSERT_EQ(1, vesk_dns_blocking_lookup("localhost", &b));
  EXPECT_EQ(htonl(INADDR_LOOPBACK), b.sin_addr.s_addr);

  // Names under .invalid never resolve, so this exercises the 0 return of a real resolver miss.
  EXPECT_EQ(0, vesk_dns_blocking_lookup("no-such-host.invalid", &b));
}

TEST(DnsLookup, EveryAddressOfANameIPv4AndIPv6)
{
  struct row {
    const char *name;
    int found;
    int family; // of the first address
    const char *text;
  };
  const row rows[] = {
      {"127.0.0.1", 1, AF_INET, "127.0.0.1"},
      {"::1", 1, AF_INET6, "::1"},
      {"[::1]", 1, AF_INET6, "::1"},
      {"0:0:0:0:0:0:0:1", 1, AF_INET6, "::1"},
      {"::ffff:127.0.0.1", 1, AF_INET6, "::ffff:127.0.0.1"},
      {"localhost", 1, 0, nullptr},
      {"no-such-host.invalid", 0, 0, nullptr},
      {"[::1", 0, 0, nullptr},
      {"", 0, 0, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    // The vector starts with three entries so that the check below proves the lookup replaces the
    // contents: on a miss it must leave the vector empty rather than keep the three defaults.
    std::vector<vesk_host_address> addresses(3);
    EXPECT_EQ(r.found, vesk_dns_blocking_lookup_all(r.name, &addresses));
    EXPECT_EQ(r.found != 0, !addresses.empty());
    // Rows with family 0 check only success and a non-empty list. For "localhost" that is all that
    // is checked.
    if (r.family) {
      ASSERT_FALSE(addresses.empty());
      EXPECT_EQ(r.family, addresses[0].address.ss_family);
      EXPECT_EQ(r.text, vesk_host_address_text(addresses[0]));
    }
  }
  // The bracketed form is accepted by the lookup but is not a bare IPv6 address to this test.
  EXPECT_EQ(1, vesk_dns_is_string_an_ipv6_address("fe80::1"));
  EXPECT_EQ(0, vesk_dns_is_string_an_ipv6_address("[::1]"));
  EXPECT_EQ(0, vesk_dns_is_string_an_ipv6_address("1.2.3.4"));

  // Host and port texts in every form an address may take.
  struct split {
    const char *text;
    const char *host; // nullptr: refused
    int port;         // -7: none given
  };
  const split splits[] = {
      {"game.example.org", "game.example.org", -7}, {"game.example.org:4000", "game.example.org", 4000},
      {"::1", "::1", -7},                           {"[::1]", "::1", -7},
      {"[::1]:4000", "::1", 4000},                  {"[fe80::1]:1", "fe80::1", 1},
      {"[::1]:0", nullptr, 0},                      {"[host]:80", nullptr, 0},
      {"a:b:c", nullptr, 0},                        {"", nullptr, 0},
  };
  for (const split &c : splits) {
    std::string host = "unchanged";
    int port = -7;
    // The split succeeds exactly for rows with a host. Examples: "[::1]:0" is refused for its zero
    // port, and "[host]:80" is refused because a bracketed name is not IPv6.
    EXPECT_EQ(c.host != nullptr, vesk_split_host_port(c.text, &host, &port)) << c.text;
    EXPECT_EQ(c.host ? c.host : "unchanged", host) << c.text;
    EXPECT_EQ(c.host ? c.port : -7, port) << c.text;
  }
}

// The addresses of a name are tried in order until one connects: a name
// whose IPv4 address refuses still reaches its server on IPv6, and the
// other way round.
TEST_F(SocketTest, EachAddressIsTriedUntilOneConnects)
{
  std::vector<vesk_host_address> v4, v6;
  // Looking up the literal addresses yields ready-made socket addresses with their lengths for
  // bind and for blocking_connect_any.
  ASSERT_EQ(1, vesk_dns_blocking_lookup_all("127.0.0.1", &v4));
  ASSERT_EQ(1, vesk_dns_blocking_lookup_all("::1", &v6));
  for (bool listen_on_v6 : {true, false}) {
    SCOPED_TRACE(listen_on_v6 ? "server on ::1" : "server on 127.0.0.1");
    int fd = socket(listen_on_v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    vesk_host_address where = listen_on_v6 ? v6[0] : v4[0];
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&where.address), where.length));
    ASSERT_EQ(0, listen(fd, 4));
    socklen_t length = where.length;
    // getsockname reads back the bound address, and the port is then taken from the IPv6 or IPv4
    // layout according to the listening family.
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr *>(&where.address), &length));
    const int port = listen_on_v6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&where.address)->sin6_port)
                                  : ntohs(reinterpret_cast<sockaddr_in *>(&where.address)->sin_port);
    // The other family first: refused on this port (nothing listens there).
    std::vector<vesk_host_address> both = listen_on_v6 ? v4 : v6;
    // The list ends with the listening address, so the connect succeeds only if the call moves
    // past the refused entry.
    both.push_back(listen_on_v6 ? v6[0] : v4[0]);
    vesk_tcp_socket s;
    ASSERT_EQ(1, s.blocking_connect_any(both, port, 5000));
    // After success, s.address holds the family of the address that connected, not the first one
    // tried.
    EXPECT_EQ(listen_on_v6 ? AF_INET6 : AF_INET, s.address.ss_family);
    int peer = accept(fd, nullptr, nullptr);
    EXPECT_GE(peer, 0);
    // A 5-byte round trip through the accepted socket shows it is the same connection the client
    // made.
    EXPECT_EQ(5, s.blocking_write("hello", 5, 1000));
    char got[8] = {0};
    EXPECT_EQ(5, read(peer, got, sizeof(got)));
    s.disconnect_close();
    close(peer);
    // Alone, the refusing address fails with its reason.
    vesk_tcp_socket refused;
    // With only the refusing address, the call returns -1 and write_error keeps the specific
    // reason, VESK_NET_REFUSED.
    EXPECT_EQ(-1, refused.blocking_connect_any(listen_on_v6 ? v4 : v6, port, 5000));
    EXPECT_EQ(VESK_NET_REFUSED, refused.write_error);
    close(fd);
  }
  vesk_tcp_socket none;
  // An empty address list fails with -1.
  EXPECT_EQ(-1, none.blocking_connect_any({}, 80, 5000));
}

TEST_F(SocketTest, UnconnectedSocketRefusesTransfersAndAcceptsTlsSwitch)
{
  vesk_tcp_socket s;
  EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
  EXPECT_EQ(-1, s.socket.fd);
  char buffer[16];
  // On a socket that never connected, reads and writes return -1 and store VESK_NET_NOT_CONNECTED
  // in read_error or write_error respectively.
  EXPECT_EQ(-1, s.nonblocking_read(buffer, sizeof(buffer)));
  EXPECT_EQ(VESK_NET_NOT_CONNECTED, s.read_error);
  EXPECT_EQ(-1, s.blocking_write("x", 1, 10));
  EXPECT_EQ(VESK_NET_NOT_CONNECTED, s.write_error);
  EXPECT_EQ(-1, s.retry_nonblocking_connect());

  log_capture log;
  // Switching TLS on is allowed while unconnected, and repeating it still returns 1 but logs a
  // note. After connecting, the same call returns 0.
  EXPECT_EQ(1, s.enable_ssl());
  EXPECT_EQ(1, s.enable_ssl());
  EXPECT_NE(std::string::npos, log.text().find("socket already SSL enabled."));
  EXPECT_EQ(1, s.disable_ssl());
  EXPECT_EQ(0, s.ssl_enabled);
}

TEST_F(SocketTest, PlainConnectExchangeNothingToReadAndPeerClose)
{
  loopback_listener listener;
  std::string peer_got;
  peer_thread peer([&](peer_thread &self) {
    int fd = listener.accept_fd();
    if (fd < 0)
      return;
    (void)!write(fd, "hello", 5);
    char buffer[64];
    ssize_t r = read(fd, buffer, sizeof(buffer));
    if (r > 0)
      peer_got.assign(buffer, (size_t)r);
    self.wait_released();
    close(fd);
  });

  vesk_tcp_socket s;
  struct sockaddr_in a = loopback_address();
  // A successful blocking_connect returns 1 and records the peer's address, with the port in
  // network order and the sockaddr_in length.
  ASSERT_EQ(1, s.blocking_connect(&a, listener.port(), 5000));
  EXPECT_EQ(SOCKET_CONNECTED, s.state);
  EXPECT_EQ(SOCKET_CONNECTED, s.get_connection_status());
  EXPECT_EQ(htons((uint16_t)listener.port()), reinterpret_cast<const sockaddr_in *>(&s.address)->sin_port);
  EXPECT_EQ(sizeof(sockaddr_in), s.address_length);

  EXPECT_EQ("hello", client_read(s, 5));
  char buffer[64];
  // A return of 0 means nothing is available yet, and the socket stays connected. End of stream is
  // reported differently, as -1 (see below).
  EXPECT_EQ(0, s.nonblocking_read(buffer, sizeof(buffer))) << "nothing to read";
  EXPECT_EQ(SOCKET_CONNECTED, s.state);
  // A zero-length read and a null write buffer both return 0.
  EXPECT_EQ(0, s.nonblocking_read(buffer, 0));
  EXPECT_EQ(0, s.nonblocking_write(nullptr, 3));

  EXPECT_EQ(5, s.blocking_write("ping\n", 5, 1000));
  // The join comes before peer_got is read, because the peer thread writes that string.
  peer.join();
  EXPECT_EQ("ping\n", peer_got);

  // When the peer closes, the read returns -1 with read_error 0, which tells a clean end apart
  // from a failure. The socket is closed (fd -1), and any later read reports
  // VESK_NET_NOT_CONNECTED.
  EXPECT_EQ(-1, client_read_until_end(s));
  EXPECT_EQ(0, s.read_error) << "a clean end of stream";
  EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
  EXPECT_EQ(-1, s.socket.fd);
  EXPECT_EQ(-1, s.nonblocking_read(buffer, sizeof(buffer)));
  EXPECT_EQ(VESK_NET_NOT_CONNECTED, s.read_error);
}

TEST_F(SocketTest, RefusedPortFailsBothWays)
{
  // Nothing listens on this port, so every connect attempt to it is refused.
  int port = unused_port();
  struct sockaddr_in a = loopback_address();

  vesk_tcp_socket blocking;
  EXPECT_EQ(-1, blocking.blocking_connect(&a, port, 5000));
  // A refused blocking connect returns -1 with VESK_NET_REFUSED and tears the socket down to
  // unconnected with fd -1.
  EXPECT_EQ(VESK_NET_REFUSED, blocking.write_error);
  EXPECT_EQ(SOCKET_UNCONNECTED, blocking.state);
  EXPECT_EQ(-1, blocking.socket.fd);

  vesk_tcp_socket nonblocking;
  // The start call returns 0 while the connect is pending. The loop waits up to 100 ms for
  // writability and retries until the result is nonzero or 10 seconds pass. The refusal then shows
  // up as a negative result, with the same cleanup as the blocking case.
  int r = nonblocking.start_nonblocking_connect(&a, port);
  for (long long deadline = test_now_ms() + 10000; r == 0 && test_now_ms() < deadline;) {
    nonblocking.socket.wait(VESK_WAIT_WRITE, 100, nullptr);
    r = nonblocking.retry_nonblocking_connect();
  }
  EXPECT_LT(r, 0);
  EXPECT_EQ(VESK_NET_REFUSED, nonblocking.write_error);
  EXPECT_EQ(SOCKET_UNCONNECTED, nonblocking.state);
  EXPECT_EQ(-1, nonblocking.socket.fd);
}

TEST_F(SocketTest, PortsOutsideTheRangeAreRefusedNotWrappedAround)
{
  loopback_listener listener;
  struct sockaddr_in a = loopback_address();
  // Port + 65536 has the same low 16 bits as the listener's port; for example, 40000 + 65536 =
  // 105536 truncates back to 40000. Truncating the number would therefore connect to the listener.
  // That port, 0 and -1 must all fail with VESK_NET_BAD_ARGUMENT before any connection is made.
  for (int port : {listener.port() + 65536, 0, -1}) {
    SCOPED_TRACE(port);
    vesk_tcp_socket s;
    EXPECT_EQ(-1, s.blocking_connect(&a, port, 1000));
    EXPECT_EQ(VESK_NET_BAD_ARGUMENT, s.write_error);
    EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
    EXPECT_EQ(-1, s.socket.fd);
  }
  // No connection may arrive within 200 ms, which shows the out-of-range port was not truncated
  // onto the listener.
  EXPECT_EQ(-1, listener.accept_fd(200)) << "nothing reached the port the number wraps around to";
}

TEST_F(SocketTest, TcpConnectThatNeverCompletesTimesOut)
{
  // A listener whose accept queue is full drops further connection requests.
  loopback_listener listener(0);
  struct sockaddr_in a = loopback_address();
  vesk_tcp_socket filler;
  // This connection occupies the zero-length queue, so the next connect request gets no answer.
  ASSERT_EQ(1, filler.blocking_connect(&a, listener.port(), 5000));

  vesk_tcp_socket s;
  // With a 200 ms limit, the unanswered connect returns -1 with VESK_NET_TIMEOUT and the socket is
  // torn down.
  EXPECT_EQ(-1, s.blocking_connect(&a, listener.port(), 200));
  EXPECT_EQ(VESK_NET_TIMEOUT, s.write_error);
  EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
  EXPECT_EQ(-1, s.socket.fd);
  filler.disconnect_close();
}

TEST_F(SocketTest, NonblockingConnectPlainAndTls)
{
  for (int tls : {0, 1}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    loopback_listener listener;
    peer_thread peer([&](peer_thread &) {
      int fd = listener.accept_fd();
      if (fd < 0)
        return;
      // The TLS peer completes the handshake before sending "ok"; the plain peer sends it at once.
      SSL *ssl = tls ? tls_accept(test_server_context(), fd) : nullptr;
      if (tls && ssl)
        SSL_write(ssl, "ok", 2);
      else if (!tls)
        (void)!write(fd, "ok", 2);
      char c;
      (void)!read(fd, &c, 1); // until the client hangs up
      SSL_free(ssl);
      close(fd);
    });
    vesk_tcp_socket s;
    if (tls)
      s.enable_ssl();
    struct sockaddr_in a = loopback_address();
    int r = s.start_nonblocking_connect(&a, listener.port());
    ASSERT_GE(r, 0);
    for (long long deadline = test_now_ms() + 10000; r == 0 && test_now_ms() < deadline;) {
      // While state is SOCKET_CONNECTING the loop waits for writability. Once the state has moved
      // on and r is still 0, it waits for readability instead.
      s.socket.wait(s.state == SOCKET_CONNECTING ? VESK_WAIT_WRITE : VESK_WAIT_READ, 100, nullptr);
      r = s.retry_nonblocking_connect();
    }
    EXPECT_EQ(1, r);
    EXPECT_EQ(SOCKET_CONNECTED, s.state);
    // Once connected, both retry_nonblocking_connect and a new start_nonblocking_connect return -1
    // with VESK_NET_IS_CONNECTED.
    EXPECT_EQ(-1, s.retry_nonblocking_connect());
    EXPECT_EQ(VESK_NET_IS_CONNECTED, s.write_error);
    EXPECT_EQ(-1, s.start_nonblocking_connect(&a, listener.port())) << "connect while connected";
    EXPECT_EQ(VESK_NET_IS_CONNECTED, s.write_error);
    {
      log_capture log(1);
      EXPECT_EQ(0, s.enable_ssl());
      EXPECT_NE(std::string::npos, log.text().find("enable_ssl(), socket not in unconnected state."));
    }
    // The "ok" sent by the peer is still readable after the refused calls, so those calls did not
    // disturb the connection.
    EXPECT_EQ("ok", client_read(s, 2));
    s.disconnect_close();
    EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
    peer.join();
  }
}

TEST_F(SocketTest, TlsConnectExchangeAndEndOfStream)
{
  // The peer ends with a TLS close notice, or just drops the TCP connection:
  // both are the end of the stream, not an error.
  for (int notify : {1, 0}) {
    SCOPED_TRACE(notify ? "close notice" : "TCP close only");
    loopback_listener listener;
    std::string peer_got;
    peer_thread peer([&](peer_thread &) {
      int fd = listener.accept_fd();
      SSL *ssl = fd >= 0 ? tls_accept(test_server_context(), fd) : nullptr;
      if (ssl) {
        SSL_write(ssl, "welcome\n", 8);
        char buffer[64];
        int n = SSL_read(ssl, buffer, sizeof(buffer));
        if (n > 0)
          peer_got.assign(buffer, (size_t)n);
        if (notify)
          SSL_shutdown(ssl);
        SSL_free(ssl);
      }
      if (fd >= 0)
        close(fd);
    });
    vesk_tcp_socket s;
    ASSERT_EQ(1, s.enable_ssl());
    struct sockaddr_in a = loopback_address();
    ASSERT_EQ(1, s.blocking_connect(&a, listener.port(), 5000));
    EXPECT_EQ(SOCKET_CONNECTED, s.state);
    // The TLS object exists once blocking_connect has succeeded with TLS enabled.
    ASSERT_NE(nullptr, s.ssl);
    EXPECT_EQ("welcome\n", client_read(s, 8));
    EXPECT_EQ(6, s.nonblocking_write("hello\n", 6));
    // Both ways of ending give the same result: -1 with read_error 0, the socket closed, and fd
    // -1.
    EXPECT_EQ(-1, client_read_until_end(s));
    EXPECT_EQ(0, s.read_error);
    EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
    EXPECT_EQ(-1, s.socket.fd);
    EXPECT_NE(nullptr, s.ssl) << "the TLS object stays until the next connect";
    peer.join();
    EXPECT_EQ("hello\n", peer_got);
  }
}

TEST_F(SocketTest, TlsHandshakeWithSilentPeerTimesOut)
{
  loopback_listener listener;
  peer_thread peer([&](peer_thread &self) {
    // The peer accepts but never answers the handshake, so only the client's deadline can end the
    // connect.
    int fd = listener.accept_fd();
    // Accept and say nothing until the client has given up.
    self.wait_released();
    if (fd >= 0)
      close(fd);
  });
  log_capture log(1);
  vesk_tcp_socket s;
  s.enable_ssl();
  struct sockaddr_in a = loopback_address();
  // The 300 ms limit covers the TLS handshake as well as the TCP connect. The result is -1 with
  // VESK_NET_TIMEOUT, and the handshake timeout is logged.
  EXPECT_EQ(-1, s.blocking_connect(&a, listener.port(), 300));
  peer.join();
  EXPECT_EQ(VESK_NET_TIMEOUT, s.write_error);
  EXPECT_EQ(SOCKET_UNCONNECTED, s.state);
  EXPECT_EQ(-1, s.socket.fd);
  EXPECT_NE(std::string::npos, log.text().find("TLS handshake timed out"));
}

TEST_F(SocketTest, TlsWithoutContextLeavesConnectInProgress)
{
  loopback_listener listener;
  SSL_CTX *saved = global_ssl_context;
  // Clearing the global context makes the connect behave as if TLS startup had not run. The
  // context is restored right after the call, so later tests get it back.
  global_ssl_context = nullptr;
  vesk_tcp_socket s;
  s.enable_ssl();
  struct sockaddr_in a = loopback_address();
  int r;
  {
    log_capture log(1);
    r = s.blocking_connect(&a, listener.port(), 5000);
    EXPECT_NE(std::string::npos, log.text().find("did you run vesk_ssl_startup()?"));
  }
  global_ssl_context = saved;
  // Without a context, the connect neither succeeds nor fails: it returns 0 and leaves an open
  // socket in SOCKET_CONNECTING. disconnect_close then closes it.
  EXPECT_EQ(0, r);
  EXPECT_EQ(SOCKET_CONNECTING, s.state);
  EXPECT_GE(s.socket.fd, 0);
  s.disconnect_close();
}

TEST_F(SocketTest, PartialWritesLoseNothingPlainAndTls)
{
  // 8 << 20 is 8,388,608 bytes, enough to fill the loopback buffers while the peer is not reading.
  const std::string data = pattern(8 << 20);
  for (int tls : {0, 1}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    loopback_listener listener;
    std::string peer_got;
    peer_thread peer([&](peer_thread &self) {
      int fd = listener.accept_fd();
      SSL *ssl = (fd >= 0 && tls) ? tls_accept(test_server_context(), fd) : nullptr;
      // The peer reads nothing until it is released, so the client's writes must run into a full
      // socket.
      self.wait_released();
      char buffer[65536];
      for (;;) {
        int n = ssl ? SSL_read(ssl, buffer, sizeof(buffer)) : (int)read(fd, buffer, sizeof(buffer));
        if (n <= 0)
          break;
        peer_got.append(buffer, (size_t)n);
      }
      SSL_free(ssl);
      if (fd >= 0)
        close(fd);
    });
    vesk_tcp_socket s;
    if (tls)
      s.enable_ssl();
    struct sockaddr_in a = loopback_address();
    ASSERT_EQ(1, s.blocking_connect(&a, listener.port(), 5000));

    // Write as the game connection does: offer everything not yet taken,
    // keep the rest. The peer reads nothing until a write took nothing.
    size_t offset = 0;
    int partial_writes = 0;
    int refused_writes = 0;
    while (offset < data.size()) {
      // Each call offers at most 100000 bytes, starting at the first byte not yet taken.
      size_t asked = std::min<size_t>(100000, data.size() - offset);
      int n = s.nonblocking_write(data.data() + offset, (int)asked);
      ASSERT_GE(n, 0) << "write error " << s.write_error;
      // A return of 0 means the call took nothing. The peer is released so it can drain the
      // socket, and the client waits up to 100 ms for writability before offering the same bytes
      // again.
      if (n == 0) {
        ++refused_writes;
        peer.release();
        s.socket.wait(VESK_WAIT_WRITE, 100, nullptr);
        continue;
      }
      if ((size_t)n < asked)
        ++partial_writes;
      offset += (size_t)n;
    }
    // Hang up only after the peer has read everything: closing a socket with
    // unread bytes (a TLS session ticket, say) would reset the connection.
    s.socket.shutdown();
    peer.join();
    s.disconnect_close();
    // Both counters must be above zero: this proves the run actually hit a full buffer and short
    // writes, not only whole writes.
    EXPECT_GT(refused_writes, 0) << "the socket never filled up";
    EXPECT_GT(partial_writes, 0);
    EXPECT_EQ(data.size(), peer_got.size());
    EXPECT_TRUE(peer_got == data) << "bytes lost, doubled or reordered";
  }
}

TEST_F(SocketTest, DiffieHellmanGroupsAreBuiltOnceAndOddLengthsRefused)
{
  log_capture log(1);
  // Each supported size yields a group of exactly that many bits, and a second call with the same
  // size must return the same pointer.
  for (int bits : {512, 768, 1024, 1536, 2048, 3072, 4096}) {
    EVP_PKEY *group = get_tmp_dh_callback(nullptr, 0, bits);
    ASSERT_NE(nullptr, group) << bits;
    EXPECT_EQ(bits, EVP_PKEY_get_bits(group));
    EXPECT_EQ(group, get_tmp_dh_callback(nullptr, 0, bits)) << "cached";
  }
  // A length of 1000 with export set returns null and logs an unsupported-length warning.
  EXPECT_EQ(nullptr, get_tmp_dh_callback(nullptr, 1, 1000));
  // Asking for 512 bits again must log the short-key warning checked below.
  get_tmp_dh_callback(nullptr, 0, 512);
  std::string text = log.text();
  EXPECT_NE(std::string::npos,
            text.find("Warning in get_tmp_dh_callback(), unsupported key length 1000, export 1.\n"));
  EXPECT_NE(std::string::npos,
            text.find("Warning in get_tmp_dh_callback(), requested short key length  512, export 0.\n"));
}

TEST_F(SocketTest, ServerContextOffersDiffieHellmanKeyExchange)
{
  // A server that allows only a DHE cipher can complete a handshake only if
  // its context hands out a group.
  SSL_CTX *server = vesk_ssl_make_self_signed_server_context("localhost");
  ASSERT_NE(nullptr, server);
  // TLS 1.2 is the maximum because SSL_CTX_set_cipher_list governs only suites up to TLS 1.2. This
  // forces the single DHE suite below to be the one negotiated.
  SSL_CTX_set_max_proto_version(server, TLS1_2_VERSION);
  ASSERT_EQ(1, SSL_CTX_set_cipher_list(server, "DHE-RSA-AES256-GCM-SHA384"));
  loopback_listener listener;
  peer_thread peer([&](peer_thread &) {
    int fd = listener.accept_fd();
    SSL *ssl = fd >= 0 ? tls_accept(server, fd) : nullptr;
    if (ssl)
      SSL_write(ssl, "x", 1);
    char c;
    if (fd >= 0)
      (void)!read(fd, &c, 1);
    SSL_free(ssl);
    if (fd >= 0)
      close(fd);
  });
  vesk_tcp_socket s;
  s.enable_ssl();
  struct sockaddr_in a = loopback_address();
  EXPECT_EQ(1, s.blocking_connect(&a, listener.port(), 5000));
  // The cipher name is read only after a successful connect, so a failed handshake is reported by
  // the check above instead of through a null TLS object.
  if (s.ssl && s.state == SOCKET_CONNECTED) {
    EXPECT_STREQ("DHE-RSA-AES256-GCM-SHA384", SSL_get_cipher_name(s.ssl));
  }
  s.disconnect_close();
  peer.join();
  SSL_CTX_free(server);
}
