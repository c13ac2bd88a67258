// A TCP client socket with optional TLS: a four-state connection machine,
// a time-bounded blocking connect, and non-blocking and blocking transfers.
#ifndef OMBRITH_NET_TCP_SOCKET_H
#define OMBRITH_NET_TCP_SOCKET_H

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "net/dns_lookup.h"
#include "net/network_socket.h"
#include "net/ssl_context.h"

enum {
  SOCKET_UNCONNECTED = 1,
  SOCKET_CONNECTING = 2,     // TCP connect in progress
  SOCKET_SSL_CONNECTING = 4, // TLS handshake in progress
  SOCKET_CONNECTED = 8,
};

// What a TLS server showed of itself in a finished handshake.
struct vesk_peer_identity {
  // The certificate chain leads to the trust store and the certificate is
  // valid for the server name the socket was given.
  int verified;
  // Why it did not verify, as the library says it ("" when verified).
  char verify_error[160];
  // SHA-256 of the certificate's public key.
  unsigned char fingerprint[VESK_KEY_FINGERPRINT_SIZE];
  // Who issued the certificate (its issuer's distinguished name, as
  // "CN=...,O=..."), "" when unknown.
  char issuer[256];
};

// Decides whether a TLS peer is accepted once its handshake has finished,
// before a single byte of data is written to it.
class vesk_peer_identity_check {
public:
  virtual ~vesk_peer_identity_check() {}
  // 1 accepts the peer; 0 refuses it: the connection is closed without
  // sending anything and fails with VESK_NET_IDENTITY_REFUSED.
  virtual int check_peer_identity(const vesk_peer_identity &identity) = 0;
};

class vesk_tcp_socket {
public:
  SSL *ssl;          // TLS object of the current connection, or null
  int ssl_enabled;   // use TLS on the next connect
  vesk_network_socket socket;
  struct sockaddr_storage address; // address of the last connect (IPv4 or IPv6)
  socklen_t address_length;
  int state;
  int read_error;  // code of the last failed read; 0 after a clean end of stream
  int write_error; // code of the last failed write or connect
  // The last connect got as far as the TLS handshake; when the handshake
  // failed, handshake_error holds the library's reason.
  int handshake_started;
  char handshake_error[160];
  // Asked about every server that finishes a TLS handshake; null accepts all.
  vesk_peer_identity_check *identity_check;

  vesk_tcp_socket();
  ~vesk_tcp_socket();
  vesk_tcp_socket(const vesk_tcp_socket &) = delete;
  vesk_tcp_socket &operator=(const vesk_tcp_socket &) = delete;

  int enable_ssl();
  int disable_ssl();

  // The name the server is reached by, for the TLS connects that follow: a
  // host name is sent in the handshake (server name indication) and must
  // match the certificate; an IPv4 or IPv6 address must match the certificate's
  // address entries. Empty: no name is sent and no certificate can verify.
  void set_server_name(const char *name);
  const std::string &get_server_name() const { return server_name; }
  // What the server of the current connection showed: 1 with *identity
  // filled in once its TLS handshake has finished, else 0.
  int get_peer_identity(vesk_peer_identity *identity);

  // 1 connected (TLS included), 0 in progress, negative on failure. The
  // address is an IPv4 or IPv6 socket address; its port is replaced.
  int start_nonblocking_connect(const struct sockaddr *address, socklen_t length, int port);
  int start_nonblocking_connect(const struct sockaddr_in *address, int port);
  // 1 connected, -1 failed, 0 when the TLS object could not be made (the
  // socket then stays in its connecting state). The TCP connect and the TLS
  // handshake are each bounded by ms milliseconds; negative waits without
  // limit.
  int blocking_connect(const struct sockaddr *address, socklen_t length, int port, int ms);
  int blocking_connect(const struct sockaddr_in *address, int port, int ms);
  // blocking_connect to each address in turn until one connects: a TCP
  // connect that fails (refused, unreachable, timed out) goes on to the next
  // address; once a TLS handshake has begun, its result is the result. The
  // error codes are those of the last address tried.
  int blocking_connect_any(const std::vector<vesk_host_address> &addresses, int port, int ms);
  // Advances a connect in progress without waiting: 1, 0 or -1.
  int retry_nonblocking_connect();
  // The state, after advancing a TCP connect in progress.
  int get_connection_status();

  // Bytes transferred (> 0), 0 when nothing can be done now, -1 when the
  // connection is gone (the socket is then closed and unconnected;
  // read_error / write_error say why). Writes may be partial.
  int nonblocking_read(char *buffer, int size);
  int nonblocking_write(const char *data, int length);
  // The last read could not go on until the socket takes a write (TLS):
  // readability alone will not say when to read again.
  bool read_waits_for_write() const { return ssl_read_wants_write != 0; }
  int blocking_read(char *buffer, int size, int ms);
  int blocking_write(const char *data, int length, int ms);

  void disconnect_close();

  // TLS step after the TCP connect; with blocking set it waits for the
  // handshake, at most timeout_ms milliseconds (negative: without limit).
  int ssl_try_connect(int blocking, int timeout_ms = -1);
  // One handshake attempt: 1 done, 0 the library waits for the peer, -1 failed.
  int ssl_retry_connect();

private:
  // Asks identity_check about the peer of a finished handshake; 1 accepted,
  // -1 refused (the connection is closed).
  int check_identity();
  int wait_until_ready(int what, int ms, int &error);
  // Runs the handshake to its end, at most timeout_ms milliseconds
  // (negative: without limit); the connect fails with VESK_NET_TIMEOUT when
  // the time runs out.
  int ssl_wait_handshake(int timeout_ms);
  void fail_connect(int code);
  int check_connect_result();
  int ssl_wants_write; // the last handshake attempt waits to write, not to read
  int ssl_read_wants_write; // the last read waits to write (a renegotiation)
  std::string server_name;
  int peer_name_checked; // the TLS object checks the certificate against server_name
};

#endif
