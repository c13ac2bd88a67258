/*
 * Runs the demo server's TLS side in one thread. open() loads or makes a certificate, builds the
 * SSL context and opens a non-blocking loopback listener. run() then polls the listener, standard
 * input and every live client each round, and service() takes each client through handshake, line
 * reading and queued writes. A clean close sends the TLS close notice, half-closes TCP and lingers
 * until the peer hangs up or a deadline passes. Clients are only marked dead during a round and
 * are released at its end, so handler callbacks can keep client references until then.
 */
#include "tls_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include <openssl/err.h>

#include "net/ssl_context.h"
#include "net/ssl_server.h"

// A connection whose handshake has not finished by then is dropped.
static const int handshake_limit_ms = 10000;
// After a clean close the server waits this long for the client to hang up.
static const int linger_limit_ms = 3000;
// A received "line" longer than this is delivered without waiting for its newline.
static const size_t longest_line = 65536;

// Milliseconds on the monotonic clock, so deadlines ignore wall-clock changes; e.g. 5 s and
// 250000000 ns give 5250.
long long demo_monotonic_ms()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

demo_tls_server::demo_tls_server()
    : context(nullptr), bound_port(0), stopping(false), input_open(true), next_id(1), current_handler(nullptr)
{
}

// finish() frees each client's SSL and closes its socket without any on_disconnected call. The
// context is freed last, after every SSL object made from it.
demo_tls_server::~demo_tls_server()
{
  for (auto &c : clients)
    finish(*c);
  clients.clear();
  if (context)
    SSL_CTX_free(context);
}

bool demo_tls_server::open(int port, const std::string &state_dir, std::string *error,
                           const std::string &listen_address)
{
  // The TLS library must be set up before any key, certificate or context below is made.
  if (!vesk_ssl_startup()) {
    if (error)
      *error = "the TLS library could not be initialised";
    return false;
  }
  // The server is reached as localhost, 127.0.0.1 or ::1 only.
  const char *alt_names = "DNS:localhost,IP:127.0.0.1,IP:::1";
  // Only the two loopback forms are accepted; any other text, "localhost" included, fails before
  // any certificate work is done.
  struct sockaddr_storage where = {};
  socklen_t where_length = 0;
  if (listen_address == "::1") {
    struct sockaddr_in6 *v6 = reinterpret_cast<struct sockaddr_in6 *>(&where);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons((uint16_t)port);
    where_length = sizeof(*v6);
  } else if (listen_address == "127.0.0.1") {
    struct sockaddr_in *v4 = reinterpret_cast<struct sockaddr_in *>(&where);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4->sin_port = htons((uint16_t)port);
    where_length = sizeof(*v4);
  } else {
    if (error)
      *error = "can listen on 127.0.0.1 or ::1 only, not '" + listen_address + "'";
    return false;
  }
  X509 *certificate = nullptr;
  EVP_PKEY *key = nullptr;
  std::string problem;
  // With a state directory the identity is loaded from demo_identity_file_name there, or made and
  // stored there first; identity_made tells which happened.
  if (!state_dir.empty()) {
    identity_path = state_dir + "/" + demo_identity_file_name;
    if (!vesk_ssl_load_or_make_server_identity(identity_path, "localhost", alt_names, &certificate, &key,
                                               &identity_made, &problem)) {
      if (error)
        *error = problem;
      return false;
    }
  } else {
    // Without a state directory, a fresh key and a 365-day certificate live in memory only, so
    // clients see a new fingerprint on every run.
    identity_path.clear();
    identity_made = true;
    key = vesk_ssl_make_key();
    // A failed key leaves the certificate null, which the context step below turns into the error
    // path.
    certificate = key ? vesk_ssl_make_certificate(key, "localhost", alt_names, nullptr, nullptr, false, 365) : nullptr;
  }
  char text[256] = "";
  // text receives the context maker's error message; it stays empty when the certificate itself
  // was missing.
  context = certificate ? vesk_ssl_make_server_context(certificate, key, text, sizeof(text)) : nullptr;
  unsigned char fingerprint[VESK_KEY_FINGERPRINT_SIZE];
  // The fingerprint is set only when the context was built and the fingerprint call succeeds.
  if (context && vesk_ssl_public_key_fingerprint(certificate, fingerprint))
    identity_fingerprint = vesk_format_key_fingerprint(fingerprint);
  // Certificate and key are freed on success and failure alike; only the context is kept.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!context) {
    if (error)
      *error = std::string("could not make the certificate: ") + text;
    return false;
  }
  if (!listener.open(where.ss_family, SOCK_STREAM, 0)) {
    if (error)
      *error = std::string("socket: ") + strerror(errno);
    return false;
  }
  listener.set_reuse_port_mode();
  int code = listener.bind_address(reinterpret_cast<struct sockaddr *>(&where), where_length);
  if (code == 0)
    code = listener.listen();
  if (code != 0) {
    if (error)
      *error = "cannot listen on " + listen_address + " port " + std::to_string(port) + ": " +
               vesk_network_socket::get_error_code_string(code);
    return false;
  }
  // The listener is non-blocking so accept_client can loop until accept stops returning 1.
  // bound_port reads back the real port when 0 was asked for.
  listener.set_nonblocking();
  bound_port = listener.get_local_port();
  return true;
}

// Bytes for a dead client or one already closing are dropped; otherwise they wait in out until
// service() writes them.
void demo_tls_server::send(demo_client &client, const std::string &bytes)
{
  if (client.dead || client.close_requested)
    return;
  client.out += bytes;
}

// Only a flag. service() sends the close notice once pending() reaches zero, so data queued before
// this still goes out, and send() drops anything queued after it.
void demo_tls_server::close_client(demo_client &client) { client.close_requested = true; }

// SO_LINGER with a zero timeout makes close() send a TCP reset instead of a FIN. The SSL object
// stays until finish(), and clean_end is false so the handler sees an abortive end.
void demo_tls_server::abort_client(demo_client &client)
{
  if (client.dead)
    return;
  if (client.socket.fd >= 0) {
    struct linger hard = {1, 0};
    setsockopt(client.socket.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    client.socket.close();
  }
  client.dead = true;
  client.clean_end = false;
}

// Frees the SSL object before closing the socket it was attached to.
void demo_tls_server::finish(demo_client &client)
{
  if (client.ssl) {
    SSL_free(client.ssl);
    client.ssl = nullptr;
  }
  client.socket.close();
  client.dead = true;
}

// Accepts until the listener has nothing more; in script mode it stops as soon as one client
// exists. A client whose SSL object cannot be set up is finished and discarded without any handler
// call. Each kept client gets a handshake attempt at once, which may reach on_connected inside
// this loop.
void demo_tls_server::accept_client(demo_server_handler &handler)
{
  for (;;) {
    if (one_client_at_a_time && !clients.empty())
      return;
    auto client = std::make_unique<demo_client>();
    struct sockaddr_storage from = {};
    int r = listener.accept(client->socket, &from);
    if (r != 1)
      return;
    client->socket.set_nonblocking();
    client->id = next_id++;
    char address[INET6_ADDRSTRLEN] = "?";
    int from_port = 0;
    if (from.ss_family == AF_INET6) {
      const struct sockaddr_in6 *v6 = reinterpret_cast<const struct sockaddr_in6 *>(&from);
      inet_ntop(AF_INET6, &v6->sin6_addr, address, sizeof(address));
      from_port = ntohs(v6->sin6_port);
      client->peer = "[" + std::string(address) + "]:" + std::to_string(from_port);
    } else {
      const struct sockaddr_in *v4 = reinterpret_cast<const struct sockaddr_in *>(&from);
      inet_ntop(AF_INET, &v4->sin_addr, address, sizeof(address));
      from_port = ntohs(v4->sin_port);
      client->peer = std::string(address) + ":" + std::to_string(from_port);
    }
    client->ssl = SSL_new(context);
    if (!client->ssl || !SSL_set_fd(client->ssl, client->socket.fd)) {
      ERR_clear_error();
      finish(*client);
      continue;
    }
    SSL_set_accept_state(client->ssl);
    // run() ends a client still not established once this 10 s deadline passes; the same field
    // later holds the linger deadline.
    client->handshake_deadline = demo_monotonic_ms() + handshake_limit_ms;
    clients.push_back(std::move(client));
    handshake(*clients.back(), handler);
  }
}

void demo_tls_server::handshake(demo_client &client, demo_server_handler &handler)
{
  // Stale entries on the error queue would otherwise distort SSL_get_error's answer and the
  // failure text.
  ERR_clear_error();
  int r = SSL_accept(client.ssl);
  if (r == 1) {
    client.established = true;
    handler.on_connected(client);
    return;
  }
  int e = SSL_get_error(client.ssl, r);
  // A handshake waiting on the socket just returns; run() adds POLLOUT when SSL_want_write says so
  // and always polls for read.
  if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
    return;
  char text[256];
  vesk_ssl_take_error_text(text, sizeof(text));
  handler.on_handshake_failed(client, text);
  // Dead but never established, so run() removes it without on_disconnected.
  client.dead = true;
}

// Reads until SSL has no more decrypted data and splits on '\n'. A run of 65536 bytes without a
// newline is delivered as a line of exactly that size, e.g. 70000 such bytes give one 65536-byte
// line and leave 4464 in partial. Reading stops after any line that leaves the client dead.
void demo_tls_server::read_lines(demo_client &client, demo_server_handler &handler)
{
  char buffer[16384];
  for (;;) {
    if (client.dead)
      return;
    ERR_clear_error();
    int n = SSL_read(client.ssl, buffer, sizeof(buffer));
    if (n <= 0) {
      int e = SSL_get_error(client.ssl, n);
      if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
        return;
      // Only a TLS close notice counts as a clean end; EOF without one, or any other error, does
      // not.
      client.clean_end = e == SSL_ERROR_ZERO_RETURN;
      client.dead = true;
      ERR_clear_error();
      return;
    }
    client.partial.append(buffer, (size_t)n);
    size_t start = 0;
    for (;;) {
      size_t end = client.partial.find('\n', start);
      if (end == std::string::npos) {
        if (client.partial.size() - start < longest_line)
          break;
        end = start + longest_line;
        handler.on_line(client, client.partial.substr(start, end - start));
        start = end;
      } else {
        handler.on_line(client, client.partial.substr(start, end - start));
        start = end + 1;
      }
      if (client.dead)
        return;
    }
    // Consumed lines are erased once per read rather than per line, so a block holding many lines
    // is moved only once.
    client.partial.erase(0, start);
  }
}

// Alternates writing with on_output_progress so a streaming handler can refill the queue. At most
// 64 rounds run per call, so one fast client cannot hold up the loop, and it stops early when the
// socket blocks or the handler added nothing.
void demo_tls_server::write_pending(demo_client &client, demo_server_handler &handler)
{
  for (int round = 0; round < 64 && !client.dead; ++round) {
    bool blocked = false;
    while (client.pending() > 0) {
      size_t n = client.pending() < 16384 ? client.pending() : 16384;
      ERR_clear_error();
      int w = SSL_write(client.ssl, client.out.data() + client.out_pos, (int)n);
      if (w > 0) {
        client.out_pos += (size_t)w;
        continue;
      }
      int e = SSL_get_error(client.ssl, w);
      ERR_clear_error();
      // A write waiting on the socket is retried on a later call from the same out_pos, so
      // SSL_write gets the same bytes again, as OpenSSL requires.
      if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
        blocked = true;
        break;
      }
      client.dead = true;
      return;
    }
    // An emptied buffer is reset. A half-written one is compacted only once more than 1 MiB has
    // been sent, e.g. out_pos 1048577 erases that prefix, which keeps erases rare.
    if (client.out_pos == client.out.size()) {
      client.out.clear();
      client.out_pos = 0;
    } else if (client.out_pos > (1u << 20)) {
      client.out.erase(0, client.out_pos);
      client.out_pos = 0;
    }
    size_t before = client.pending();
    handler.on_output_progress(client);
    // The loop stops if the socket blocked or the handler queued nothing new, since another pass
    // would write nothing.
    if (blocked || client.pending() == before)
      break;
  }
}

// One step of a client's life: handshake until established, then either the lingering close or
// reading, writing and, once the queue is empty after close_client, the close notice.
void demo_tls_server::service(demo_client &client, demo_server_handler &handler, bool readable)
{
  if (client.dead)
    return;
  if (!client.established) {
    handshake(client, handler);
    if (!client.established)
      return;
  }
  if (client.shutdown_sent) {
    // Lingering close: the close notice is out, wait for the client to hang
    // up (throwing away whatever it still sends) so that no reset destroys
    // data it has not read yet.
    if (readable) {
      char discard[4096];
      ssize_t n;
      while ((n = ::recv(client.socket.fd, discard, sizeof(discard), 0)) > 0) {
      }
      // n == 0 is the peer hanging up, and any error other than a retry also ends the linger; both
      // count as a clean end.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        client.clean_end = true;
        client.dead = true;
      }
    }
    return;
  }
  if (readable)
    read_lines(client, handler);
  if (!client.dead && client.established)
    write_pending(client, handler);
  if (!client.dead && client.close_requested && client.pending() == 0 && !client.shutdown_sent) {
    client.shutdown_sent = true;
    ERR_clear_error();
    // Errors from the close notice are ignored and cleared. SHUT_WR sends the TCP FIN but leaves
    // the read side open for the linger.
    SSL_shutdown(client.ssl);
    ERR_clear_error();
    ::shutdown(client.socket.fd, SHUT_WR);
    // The deadline field is reused: the client now has 3 s to hang up before run() ends it.
    client.handshake_deadline = demo_monotonic_ms() + linger_limit_ms;
  }
}

// Reads standard input once per call and hands out complete lines, with a trailing '\r' removed.
// EOF or a real error ends input for good: an unterminated last line is still delivered, then
// on_input_end runs, and run() stops polling fd 0.
void demo_tls_server::read_input(demo_server_handler &handler)
{
  char buffer[65536];
  ssize_t n = ::read(0, buffer, sizeof(buffer));
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  if (n <= 0) {
    input_open = false;
    if (!input_partial.empty()) {
      std::string last;
      last.swap(input_partial);
      handler.on_input_line(last);
    }
    handler.on_input_end();
    return;
  }
  input_partial.append(buffer, (size_t)n);
  size_t start = 0;
  for (;;) {
    size_t end = input_partial.find('\n', start);
    if (end == std::string::npos)
      break;
    std::string line = input_partial.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    start = end + 1;
    handler.on_input_line(line);
  }
  input_partial.erase(0, start);
}

// Each round rebuilds the poll set: the listener first when accepting, then stdin if watched, then
// live clients in order, with owners parallel to fds. The timeout is the handler's timer or the
// nearest handshake or linger deadline, whichever comes first; e.g. a timer of 500 and a deadline
// 120 ms away poll for 120 ms.
void demo_tls_server::run(demo_server_handler &handler)
{
  current_handler = &handler;
  while (!stopping) {
    std::vector<struct pollfd> fds;
    std::vector<demo_client *> owners;
    long long now = demo_monotonic_ms();
    int timeout = handler.timer_ms();

    bool listening = !one_client_at_a_time || clients.empty();
    if (listening) {
      fds.push_back({listener.fd, POLLIN, 0});
      owners.push_back(nullptr);
    }
    if (watch_input && input_open) {
      fds.push_back({0, POLLIN, 0});
      owners.push_back(nullptr);
    }
    for (auto &c : clients) {
      if (c->dead)
        continue;
      short events = POLLIN;
      // Established clients ask for POLLOUT only with bytes queued; during the handshake it
      // follows what SSL last wanted.
      if (c->established && c->pending() > 0)
        events |= POLLOUT;
      if (!c->established && SSL_want_write(c->ssl))
        events |= POLLOUT;
      fds.push_back({c->socket.fd, events, 0});
      owners.push_back(c.get());
      if (!c->established || c->shutdown_sent) {
        long long left = c->handshake_deadline - now;
        // A deadline already passed gives a zero timeout, so it is handled this round.
        int wait = left > 0 ? (int)left : 0;
        if (timeout < 0 || wait < timeout)
          timeout = wait;
      }
    }

    // A poll error other than EINTR ends run() with the clients still in place.
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR)
      break;

    size_t index = 0;
    if (listening) {
      if (n > 0 && (fds[index].revents & POLLIN))
        accept_client(handler);
      ++index;
    }
    // The fd and owner checks make sure this slot is stdin and not the first client.
    if (watch_input && index < fds.size() && fds[index].fd == 0 && owners[index] == nullptr) {
      if (n > 0 && fds[index].revents)
        read_input(handler);
      ++index;
    }
    for (; index < fds.size(); ++index) {
      demo_client *c = owners[index];
      // Hang-up and error count as readable, so the read that follows sees the end and marks the
      // client dead.
      bool readable = n > 0 && (fds[index].revents & (POLLIN | POLLHUP | POLLERR));
      // Every polled client is serviced even without events, which also retries pending handshakes
      // after a timeout.
      service(*c, handler, readable);
    }

    // Output queued by the handler outside a client's own events, and the
    // time limits.
    now = demo_monotonic_ms();
    for (auto &c : clients) {
      if (c->dead)
        continue;
      // This second pass writes output the handler queued during other clients' or stdin
      // callbacks, without waiting for another poll.
      if (c->established && !c->shutdown_sent)
        service(*c, handler, false);
      bool waiting = !c->established || c->shutdown_sent;
      // A handshake past its deadline is reported as failed; a linger past its deadline counts as
      // a clean end.
      if (!c->dead && waiting && now >= c->handshake_deadline) {
        if (!c->established)
          handler.on_handshake_failed(*c, "handshake timed out");
        else
          c->clean_end = true;
        c->dead = true;
      }
    }
    // on_timer runs only when timer_ms reports zero after the round, so the handler keeps its own
    // time.
    if (handler.timer_ms() == 0)
      handler.on_timer();

    // Dead clients are removed only here. on_disconnected runs for established ones only, before
    // their SSL object and socket are released.
    for (size_t i = 0; i < clients.size();) {
      demo_client &c = *clients[i];
      if (!c.dead) {
        ++i;
        continue;
      }
      if (c.established)
        handler.on_disconnected(c);
      finish(c);
      clients.erase(clients.begin() + (long)i);
    }
  }
  current_handler = nullptr;
}
