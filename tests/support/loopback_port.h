// Ports on the loopback interface for helper servers that tests and
// benchmarks start: a port nothing listens on yet, and whether a server
// accepts connections on a port. Header-only so that benchmark programs,
// which do not link the test support library, can use it too.
#ifndef OMBRITH_TEST_LOOPBACK_PORT_H
#define OMBRITH_TEST_LOOPBACK_PORT_H

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that was free a moment ago (the kernel picks it), or 0.
inline int free_loopback_port()
{
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(a);
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0)
    close(fd);
  return port;
}

// True when a connection to the loopback `port` succeeds.
inline bool accepts_connections(int port)
{
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
  if (fd >= 0)
    close(fd);
  return ok;
}

#endif
