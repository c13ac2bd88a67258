// The one line that tells the player where a failed connect went and why it
// failed, so the player knows what to fix.
#ifndef OMBRITH_NET_CONNECT_FAILURE_H
#define OMBRITH_NET_CONNECT_FAILURE_H

#include <string>

// "<host> port <port>: <reason>." The reason: "name not found" when the
// lookup failed; otherwise from the socket's error code after the connect
// (`error`), whether the connect reached the TLS handshake and the
// library's reason for a failed handshake.
std::string vesk_connect_failure_line(const std::string &host, int port, bool lookup_failed, int error,
                                      bool handshake_started, const char *handshake_error);

#endif
