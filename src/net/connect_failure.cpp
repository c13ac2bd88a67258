/*
 * Builds the single message line for a failed connect, naming the server and port and choosing the
 * reason by a fixed order of checks.
 */
#include "net/connect_failure.h"

#include "net/network_socket.h"

namespace {

// The library writes "error:<code>:<library>::<reason>"; the player needs
// only the reason.
std::string plain_tls_reason(const char *text)
{
  std::string reason = text ? text : "";
  // Keeps only the text after the last colon, so "error:1:lib::bad cert" gives "bad cert"; a text
  // ending in a colon, or not starting with "error:", is kept whole.
  if (reason.compare(0, 6, "error:") == 0) {
    size_t colon = reason.rfind(':');
    if (colon != std::string::npos && colon + 1 < reason.size())
      reason.erase(0, colon + 1);
  }
  return reason;
}

} // namespace

std::string vesk_connect_failure_line(const std::string &host, int port, bool lookup_failed, int error,
                                      bool handshake_started, const char *handshake_error)
{
  std::string reason;
  // A failed lookup wins over any error code; the port message is used only when the port really
  // is out of range.
  if (lookup_failed)
    reason = "name not found";
  else if (error == VESK_NET_BAD_ARGUMENT && (port < 1 || port > 65535))
    reason = "not a port number (1 to 65535)";
  else if (error == VESK_NET_IDENTITY_REFUSED)
    reason = "server identity refused";
  else if (error == VESK_NET_REFUSED)
    reason = "connection refused";
  else if (error == VESK_NET_TIMEOUT)
    reason = handshake_started ? "TLS handshake timed out" : "timed out";
  else if (handshake_started) {
    reason = "TLS handshake failed";
    std::string detail = plain_tls_reason(handshake_error);
    // A null or empty library reason leaves the bare "TLS handshake failed".
    if (!detail.empty())
      reason += " (" + detail + ")";
  } else {
    reason = vesk_network_socket::get_error_code_string(error);
  }
  // For example: "localhost port 23: connection refused."
  return (host.empty() ? std::string("(no server name)") : host) + " port " + std::to_string(port) + ": " + reason +
         ".";
}
