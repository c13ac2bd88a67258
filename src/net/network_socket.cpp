/*
 * Wraps one POSIX socket descriptor, fd, where -1 means none. Failures are turned from errno into
 * VESK_NET codes by error_code_from_errno, and get_error_code_string gives those codes their text.
 * connect, the binds, listen and set_reuse_port_mode return 0 on success or a code. open, accept
 * and the blocking setters return 1 on success. read and write return a byte count, and wait
 * returns 1 when something is ready. After a non-blocking connect reports in progress, wait for
 * writing and then get_socket_error give its result.
 */
#include "net/network_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "util/debug_log.h"

// Each errno listed gets its own code, and errno 0 gives VESK_NET_NO_ERROR; any other value is
// VESK_NET_UNKNOWN_ERROR.
int vesk_network_socket::error_code_from_errno(int e)
{
  switch (e) {
  case 0:
    return VESK_NET_NO_ERROR;
  case EBADF:
  case EINVAL:
  case ENOTSOCK:
    return VESK_NET_BAD_ARGUMENT;
  case EFAULT:
    return VESK_NET_FAULT;
  case ENFILE:
  case EMFILE:
    return VESK_NET_NO_DESCRIPTORS;
  case ENOMEM:
  case ENOBUFS:
    return VESK_NET_NO_MEMORY;
  case EMSGSIZE:
    return VESK_NET_TOO_BIG;
  case EADDRINUSE:
    return VESK_NET_ADDRESS_IN_USE;
  case EPIPE:
  case ESHUTDOWN:
    return VESK_NET_BROKEN_PIPE;
  case ECONNABORTED:
  case ECONNRESET:
    return VESK_NET_CONNECTION_RESET;
  case EHOSTDOWN:
    return VESK_NET_HOST_DOWN;
  case EHOSTUNREACH:
    return VESK_NET_HOST_UNREACHABLE;
  case ENETDOWN:
    return VESK_NET_NETWORK_DOWN;
  case ENETUNREACH:
    return VESK_NET_NETWORK_UNREACHABLE;
  case ENETRESET:
    return VESK_NET_NETWORK_RESET;
  case EAGAIN:
    return VESK_NET_WOULD_BLOCK;
  case EINPROGRESS:
    return VESK_NET_IN_PROGRESS;
  case EINTR:
    return VESK_NET_INTERRUPTED;
  case ECONNREFUSED:
    return VESK_NET_REFUSED;
  case ETIMEDOUT:
    return VESK_NET_TIMEOUT;
  case EALREADY:
    return VESK_NET_ALREADY;
  case EISCONN:
    return VESK_NET_IS_CONNECTED;
  case ENOTCONN:
    return VESK_NET_NOT_CONNECTED;
  default:
    return VESK_NET_UNKNOWN_ERROR;
  }
}

// Must run straight after the failing system call, before anything else can change errno.
int vesk_network_socket::get_error_value() { return error_code_from_errno(errno); }

// Codes that mean "not finished yet" rather than failure, so the caller can simply try again.
int vesk_network_socket::is_generic_retry_error_code(int code)
{
  return code == VESK_NET_NO_ERROR || code == VESK_NET_WOULD_BLOCK || code == VESK_NET_IN_PROGRESS ||
         code == VESK_NET_INTERRUPTED;
}

const char *vesk_network_socket::get_error_code_string(int code)
{
  switch (code) {
  case VESK_NET_NO_ERROR:
    return "no error";
  case VESK_NET_UNINITIALIZED:
    return "network socket subsystem uninitialized";
  case VESK_NET_BAD_ARGUMENT:
    return "bad function argument";
  case VESK_NET_FAULT:
    return "address/segmentation fault";
  case VESK_NET_NO_DESCRIPTORS:
    return "out of file descriptors";
  case VESK_NET_NO_MEMORY:
    return "oom or buffer space";
  case VESK_NET_TOO_BIG:
    return "data too big for operation";
  case VESK_NET_ADDRESS_IN_USE:
    return "address in use";
  case VESK_NET_BROKEN_PIPE:
    return "broken network pipe";
  case VESK_NET_CONNECTION_RESET:
    return "connection aborted/reset";
  case VESK_NET_HOST_DOWN:
    return "remote host down";
  case VESK_NET_HOST_UNREACHABLE:
    return "remote host unreachable";
  case VESK_NET_NETWORK_DOWN:
    return "network down";
  case VESK_NET_NETWORK_UNREACHABLE:
    return "network unreachable";
  case VESK_NET_NETWORK_RESET:
    return "network was reset";
  case VESK_NET_WOULD_BLOCK:
    return "would block";
  case VESK_NET_IN_PROGRESS:
    return "in progress";
  case VESK_NET_INTERRUPTED:
    return "interrupted";
  case VESK_NET_REFUSED:
    return "connection refused";
  case VESK_NET_TIMEOUT:
    return "timeout";
  case VESK_NET_ALREADY:
    return "already done";
  case VESK_NET_IS_CONNECTED:
    return "already is connected";
  case VESK_NET_NOT_CONNECTED:
    return "is not connected";
  case VESK_NET_IDENTITY_REFUSED:
    return "server identity refused";
  default:
    return "unknown error";
  }
}

int vesk_network_socket::open(int family, int type, int protocol)
{
  // Any descriptor already held is closed first, so opening again does not leak it; SOCK_CLOEXEC
  // keeps the socket out of programs started by exec.
  close();
  fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd >= 0 ? 1 : 0;
}

int vesk_network_socket::connect(const struct sockaddr *address, socklen_t length)
{
  // 0 means connected at once; a non-blocking socket instead gives VESK_NET_IN_PROGRESS.
  if (::connect(fd, address, length) == 0)
    return 0;
  return get_error_value();
}

int vesk_network_socket::read(void *buffer, int size)
{
  // A count of 0 from recv means the peer closed the stream.
  ssize_t n = ::recv(fd, buffer, (size_t)size, 0);
  if (n >= 0)
    return (int)n;
  return get_error_value();
}

int vesk_network_socket::write(const void *data, int length)
{
  // MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE (VESK_NET_BROKEN_PIPE) instead of
  // raising SIGPIPE.
  ssize_t n = ::send(fd, data, (size_t)length, MSG_NOSIGNAL);
  if (n >= 0)
    return (int)n;
  return get_error_value();
}

int vesk_network_socket::select(int count, fd_set *read_set, fd_set *write_set, fd_set *exception_set,
                                struct timeval *timeout)
{
  int n = ::select(count, read_set, write_set, exception_set, timeout);
  if (n >= 0)
    return n;
  return get_error_value();
}

int vesk_network_socket::wait(int events, int ms, int *ready)
{
  if (ready)
    *ready = 0;
  struct pollfd p;
  p.fd = fd;
  // POLLPRI is always requested, so urgent data reports VESK_WAIT_EXCEPTION even when only reading
  // or writing was asked for.
  p.events = POLLPRI;
  if (events & VESK_WAIT_READ)
    p.events |= POLLIN;
  if (events & VESK_WAIT_WRITE)
    p.events |= POLLOUT;
  p.revents = 0;
  // Any negative ms waits without limit; 0 only checks and returns at once.
  int n = ::poll(&p, 1, ms < 0 ? -1 : ms);
  if (n < 0)
    return get_error_value();
  // Timeout: the result is 0 with *ready left at 0.
  if (n == 0)
    return 0;
  int seen = 0;
  if (p.revents & POLLIN)
    seen |= VESK_WAIT_READ;
  if (p.revents & POLLOUT)
    seen |= VESK_WAIT_WRITE;
  if (p.revents & (POLLPRI | POLLNVAL))
    seen |= VESK_WAIT_EXCEPTION;
  // poll reports errors and hang-ups without being asked for them; both become VESK_WAIT_HANGUP.
  if (p.revents & (POLLERR | POLLHUP))
    seen |= VESK_WAIT_HANGUP;
  if (ready)
    *ready = seen;
  return 1;
}

void vesk_network_socket::close()
{
  if (fd >= 0) {
    ::close(fd);
    // Resetting fd makes a second close, or a later open, skip the old descriptor.
    fd = -1;
  }
}

void vesk_network_socket::shutdown()
{
  // Ends both directions but keeps the descriptor; close is still needed to release it.
  if (fd >= 0)
    ::shutdown(fd, SHUT_RDWR);
}

int vesk_network_socket::set_blocking()
{
  // With no socket, flags stays -1 and the call fails as a failed fcntl would, with the same
  // notice.
  int flags = fd >= 0 ? fcntl(fd, F_GETFL, 0) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    library_code_notify("Error in vesk_network_socket::set_blocking(), setting blocking mode failed.", 2, 0);
    return 0;
  }
  return 1;
}

int vesk_network_socket::set_nonblocking()
{
  int flags = fd >= 0 ? fcntl(fd, F_GETFL, 0) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    library_code_notify("Error in vesk_network_socket::set_nonblocking(), setting nonblocking mode failed.", 2, 0);
    return 0;
  }
  return 1;
}

int vesk_network_socket::get_socket_error()
{
  int value = 0;
  socklen_t length = sizeof(value);
  // SO_ERROR reads and clears the pending error, which is where a finished non-blocking connect
  // leaves its result.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) < 0)
    return get_error_value();
  // 0 when no error is pending; otherwise the errno value mapped to a VESK_NET code.
  return value ? error_code_from_errno(value) : 0;
}

int vesk_network_socket::bind_port(int port, uint32_t address_host_order)
{
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(address_host_order);
  if (::bind(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) == 0)
    return 0;
  return get_error_value();
}

int vesk_network_socket::bind_address(const struct sockaddr *address, socklen_t length)
{
  // A null address is answered with VESK_NET_BAD_ARGUMENT without calling bind.
  if (address && ::bind(fd, address, length) == 0)
    return 0;
  return address ? get_error_value() : VESK_NET_BAD_ARGUMENT;
}

int vesk_network_socket::listen()
{
  // Allows at most 3 pending connections in the queue.
  if (::listen(fd, 3) == 0)
    return 0;
  return get_error_value();
}

int vesk_network_socket::accept(vesk_network_socket &client, struct sockaddr_storage *from)
{
  struct sockaddr_storage a = {};
  socklen_t length = sizeof(a);
  // If accept fails, the client keeps its previous descriptor; only on success is that descriptor
  // closed and replaced.
  int n = ::accept4(fd, reinterpret_cast<struct sockaddr *>(&a), &length, SOCK_CLOEXEC);
  if (n < 0)
    return get_error_value();
  client.close();
  client.fd = n;
  if (from)
    *from = a;
  return 1;
}

int vesk_network_socket::set_reuse_port_mode()
{
  int on = 1;
  // SO_REUSEADDR lets the address be bound again while earlier connections on it are still winding
  // down; it only matters when set before binding.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0)
    return 0;
  return get_error_value();
}

int vesk_network_socket::get_local_port()
{
  struct sockaddr_storage a = {};
  socklen_t length = sizeof(a);
  // 0 when there is no socket or the query fails; after binding port 0, this gives the port the
  // system chose.
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<struct sockaddr *>(&a), &length) < 0)
    return 0;
  // IPv6 sockets are read through sockaddr_in6; every other family is read as IPv4.
  if (a.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<struct sockaddr_in6 *>(&a)->sin6_port);
  return ntohs(reinterpret_cast<struct sockaddr_in *>(&a)->sin_port);
}
