// Name lookup (IPv4 and IPv6), the dotted-address test, and host[:port]
// texts.
#ifndef OMBRITH_NET_DNS_LOOKUP_H
#define OMBRITH_NET_DNS_LOOKUP_H

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

// 1 if text is a dotted IPv4 address: an integer 0-255 (optional sign), then
// only digits and dots, every dot followed by an integer 0-255, exactly three
// dots and 4 to 12 digits in all. Otherwise 0.
int vesk_dns_is_string_an_ip_address(const char *text);

// 1 with the address stored in *address (family set to IPv4, port left
// alone), or 0. Dotted addresses are converted directly; other names go to
// the system resolver, which may block.
int vesk_dns_blocking_lookup(const char *name, struct sockaddr_in *address);

// One address of a host, IPv4 or IPv6 (the port is set by the connect).
struct vesk_host_address {
  struct sockaddr_storage address;
  socklen_t length;
};

// 1 if text is a numeric IPv6 address ("::1", "fe80::1%lo"), without
// brackets. Otherwise 0.
int vesk_dns_is_string_an_ipv6_address(const char *text);

// Every address of the host, IPv4 and IPv6, in the resolver's order of
// preference (the order to try them in): 1 with at least one address in
// *out, or 0 (*out empty). A dotted IPv4 address (the rule above) or a
// numeric IPv6 address, also in brackets ("[::1]"), is converted without
// asking the resolver. May block.
int vesk_dns_blocking_lookup_all(const char *name, std::vector<vesk_host_address> *out);

// The address as text ("127.0.0.1", "::1"), for logs and messages.
std::string vesk_host_address_text(const vesk_host_address &address);

// Splits "host", "host:port", "[v6 address]" or "[v6 address]:port" (a
// bare IPv6 address such as "::1" is a host without a port). True with
// *host set (brackets removed) and *port set when the text names one (left
// alone otherwise); false (outputs untouched) for an empty host, a host
// with spaces, control characters, "/" or stray brackets, or a port that is
// not a number from 1 to 65535.
bool vesk_split_host_port(const char *text, std::string *host, int *port);

#endif
