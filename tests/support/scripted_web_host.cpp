/*
 * Serves scripted HTTP answers from a loopback listening socket. start binds to port 0 and starts
 * an acceptor thread, which starts one worker thread per accepted connection. Each worker reads
 * requests up to their blank line, records the request line, and answers from answers_ under
 * mutex_, waiting on changed_ while the path is held. stop sets stopping_, writes to the wake pipe
 * so that pending polls return, and notifies changed_; it then joins the acceptor before the
 * workers. Every blocking wait polls or waits for at most 50 ms at a time and rechecks stopping_
 * in between.
 */
#include "scripted_web_host.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

long long now_ms()
{
  // A steady clock, so deadlines do not move when the wall clock is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

scripted_web_host::~scripted_web_host() { stop(); }

bool scripted_web_host::start(const std::string &address)
{
  struct sockaddr_storage where = {};
  socklen_t length = 0;
  // Only "::1" selects IPv6; any other string binds 127.0.0.1. The port stays 0 so the kernel
  // picks a free one, which getsockname reads back.
  if (address == "::1") {
    struct sockaddr_in6 *v6 = reinterpret_cast<struct sockaddr_in6 *>(&where);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    length = sizeof(*v6);
  } else {
    struct sockaddr_in *v4 = reinterpret_cast<struct sockaddr_in *>(&where);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(*v4);
  }
  listen_fd_ = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<struct sockaddr *>(&where), length) != 0 ||
      listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<struct sockaddr *>(&where), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Whatever was opened before the failing step stays open until stop, which the destructor
    // runs, closes it.
    problem_ = "cannot listen on " + address + ": " + std::strerror(errno);
    return false;
  }
  port_ = where.ss_family == AF_INET6 ? ntohs(reinterpret_cast<struct sockaddr_in6 *>(&where)->sin6_port)
                                      : ntohs(reinterpret_cast<struct sockaddr_in *>(&where)->sin_port);
  // port_ is set before the acceptor starts, so port() is valid as soon as start returns true.
  acceptor_ = std::thread([this] { accept_loop(); });
  return true;
}

void scripted_web_host::stop()
{
  stopping_ = true;
  if (wake_[1] >= 0) {
    char c = 1;
    // The byte is never read, so from now on every poll that watches wake_[0] returns at once and
    // the polling loops see stopping_.
    if (write(wake_[1], &c, 1) < 0) {
      // Full: the threads are being woken anyway.
    }
  }
  {
    // Notifying with the mutex held orders this after any waiter's check of stopping_.
    std::lock_guard<std::mutex> hold(mutex_);
    changed_.notify_all();
  }
  // The acceptor is joined first: once it has ended no worker is added, so the swap below takes
  // all of them.
  if (acceptor_.joinable())
    acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // The workers are joined outside the lock, because a worker may still need mutex_ to finish.
    workers.swap(workers_);
  }
  for (std::thread &t : workers)
    t.join();
  // Descriptors are closed only after every thread is joined, and set to -1 so that a second stop
  // (an explicit one, then the destructor's) closes nothing twice.
  for (int *fd : {&listen_fd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

void scripted_web_host::serve(const std::string &path, const std::string &body)
{
  std::lock_guard<std::mutex> hold(mutex_);
  // operator[] creates the entry. throttle or hold on a path that was never served creates one
  // too, and that path then answers 200 with an empty body.
  answers_[path].body = body;
}

void scripted_web_host::throttle(const std::string &path, int bytes_per_second)
{
  std::lock_guard<std::mutex> hold(mutex_);
  answers_[path].bytes_per_second = bytes_per_second;
}

void scripted_web_host::hold(const std::string &path)
{
  std::lock_guard<std::mutex> hold(mutex_);
  answers_[path].held = true;
}

void scripted_web_host::release(const std::string &path)
{
  std::lock_guard<std::mutex> hold(mutex_);
  answers_[path].held = false;
  // Wakes held workers at once instead of after their next 50 ms wait.
  changed_.notify_all();
}

void scripted_web_host::close_after_answers(int answers)
{
  std::lock_guard<std::mutex> hold(mutex_);
  close_after_ = answers;
}

std::vector<std::string> scripted_web_host::request_lines() const
{
  std::lock_guard<std::mutex> hold(mutex_);
  return requests_;
}

int scripted_web_host::requests_for(const std::string &path) const
{
  std::lock_guard<std::mutex> hold(mutex_);
  int n = 0;
  for (const std::string &line : requests_)
    if (line.compare(0, 4 + path.size() + 1, "GET " + path + " ") == 0)
      ++n;
  return n;
}

bool scripted_web_host::wait_requests(const std::string &path, int count, double seconds) const
{
  long long deadline = now_ms() + (long long)(seconds * 1000);
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    int n = 0;
    for (const std::string &line : requests_)
      if (line.compare(0, 4 + path.size() + 1, "GET " + path + " ") == 0)
        ++n;
    if (n >= count)
      return true;
    if (now_ms() >= deadline || stopping_)
      return false;
    // changed_ is notified on every recorded request; the 20 ms limit bounds how late the deadline
    // and stopping_ are noticed.
    changed_.wait_for(hold, std::chrono::milliseconds(20));
  }
}

bool scripted_web_host::wait_readable(int fd, int ms) const
{
  // The wake pipe is watched beside fd so that stop ends the wait. ms < 0 waits without a
  // deadline. Each poll lasts at most 50 ms: ms = 120 gives polls of 50, 50 and 20. Hang-up and
  // error count as readable, so the caller's read reports them.
  struct pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  long long deadline = now_ms() + ms;
  while (!stopping_) {
    long long left = deadline - now_ms();
    if (ms >= 0 && left <= 0)
      return false;
    int n = poll(p, 2, ms < 0 ? 50 : (int)(left < 50 ? left : 50));
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)))
      return true;
  }
  return false;
}

bool scripted_web_host::peer_closed(int fd) const
{
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0)
    return false;
  char c;
  // A zero-byte peek is an orderly close; waiting data is not a close.
  return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0 || (p.revents & (POLLHUP | POLLERR));
}

bool scripted_web_host::send_all(int fd, const char *data, size_t size)
{
  while (size > 0) {
    // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. A full buffer is waited
    // out in 50 ms polls until stop.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 50);
      if (stopping_)
        return false;
      continue;
    }
    if (n <= 0)
      return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

void scripted_web_host::accept_loop()
{
  while (!stopping_) {
    if (!wait_readable(listen_fd_, -1))
      break;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and the loop listens again.
    if (fd < 0)
      continue;
    ++connections_;
    std::lock_guard<std::mutex> hold(mutex_);
    // The worker owns fd and closes it on each way out of serve_connection.
    workers_.emplace_back([this, fd] { serve_connection(fd); });
  }
}

void scripted_web_host::serve_connection(int fd)
{
  std::string pending;
  int answered = 0;
  char buffer[8192];
  while (!stopping_) {
    size_t end;
    // Bytes past the blank line stay in pending and start the next request on this connection.
    // Only headers are read; a request body would be taken as the start of the next request.
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!wait_readable(fd, -1)) {
        close(fd);
        return;
      }
      ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0) {
        close(fd);
        return;
      }
      pending.append(buffer, (size_t)n);
    }
    const std::string request = pending.substr(0, end + 4);
    pending.erase(0, end + 4);
    const std::string line = request.substr(0, request.find("\r\n"));
    const bool client_closes = request.find("\r\nConnection: close\r\n") != std::string::npos;
    // The path lies between "GET " and the last space. Any other method gives an empty path, which
    // answers 404 unless "" was served.
    const std::string path = line.compare(0, 4, "GET ") == 0 ? line.substr(4, line.rfind(' ') - 4) : "";

    answer a;
    bool found = false;
    int close_after = 0;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      // The request is recorded before any hold, so wait_requests and requests_for see held
      // requests.
      requests_.push_back(line);
      changed_.notify_all();
      for (;;) {
        auto it = answers_.find(path);
        found = it != answers_.end();
        // stop ends a hold; the answer, copied into a, is then sent anyway.
        if (!found || !it->second.held || stopping_) {
          if (found)
            a = it->second;
          break;
        }
        changed_.wait_for(hold, std::chrono::milliseconds(50));
      }
      // Read for every answer, so a change also applies to connections already open.
      close_after = close_after_;
    }
    ++answered;
    // With close_after 2, the second answer on each connection carries "Connection: close" and
    // ends it.
    const bool closing = client_closes || (close_after > 0 && answered >= close_after);
    std::string head;
    if (found)
      head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\n";
    else
      head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    head += closing ? "Connection: close\r\n\r\n" : "\r\n";
    if (!send_all(fd, head.data(), head.size())) {
      close(fd);
      return;
    }
    if (a.bytes_per_second <= 0) {
      if (!send_all(fd, a.body.data(), a.body.size())) {
        ++dropped_;
        close(fd);
        return;
      }
    } else {
      // A trickle: one piece a second (or more often for faster rates),
      // giving up as soon as the client has gone.
      const int pieces_per_second = a.bytes_per_second < 20 ? a.bytes_per_second : 20;
      const size_t piece = (size_t)(a.bytes_per_second / pieces_per_second);
      for (size_t at = 0; at < a.body.size() && !stopping_; at += piece) {
        if (peer_closed(fd) || !send_all(fd, a.body.data() + at, std::min(piece, a.body.size() - at))) {
          ++dropped_;
          close(fd);
          return;
        }
        // Between pieces the worker keeps watching the socket, so a client that goes away is
        // noticed before the next piece.
        long long next = now_ms() + 1000 / pieces_per_second;
        while (!stopping_ && now_ms() < next) {
          if (wait_readable(fd, (int)(next - now_ms())) && peer_closed(fd)) {
            ++dropped_;
            close(fd);
            return;
          }
        }
      }
    }
    if (closing) {
      // Only the write side is shut, so the client sees the end of the stream; its reads are
      // drained, with up to 2 s of silence allowed, until it closes.
      shutdown(fd, SHUT_WR);
      // The client reads to the end; its close ends the connection.
      while (wait_readable(fd, 2000) && read(fd, buffer, sizeof(buffer)) > 0) {
      }
      close(fd);
      return;
    }
  }
  close(fd);
}
