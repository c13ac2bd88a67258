/*
 * Converts host texts into socket addresses. Dotted IPv4 texts are parsed by hand, numeric IPv6
 * texts go to the resolver in numeric-only mode, and other names go to the system resolver, which
 * can block. parse_dotted, built on read_octet, serves the IPv4 test and both lookups, so all
 * three accept the same dotted forms. vesk_split_host_port separates an optional port from the
 * host, and that host can then be passed to the lookups.
 */
#include "net/dns_lookup.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

// Reads the integer at *p (optional sign for the first one only), 0-255.
// Advances *p past it and adds its digits to *digits. 0 if there is none or
// it is out of range.
static int read_octet(const char **p, bool allow_sign, int *digits, unsigned *value)
{
  const char *s = *p;
  bool negative = false;
  if (allow_sign && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  if (*s < '0' || *s > '9')
    return 0;
  unsigned v = 0;
  while (*s >= '0' && *s <= '9') {
    // Accumulation stops once the value passes 255, so a long run of digits cannot overflow; every
    // digit is still counted.
    if (v <= 255)
      v = v * 10 + (unsigned)(*s - '0');
    ++*digits;
    ++s;
  }
  // A negative sign is accepted only with the value zero, so "-0" passes, "-1" fails, and "+7" is
  // 7.
  if (v > 255 || (negative && v != 0))
    return 0;
  *value = v;
  *p = s;
  return 1;
}

// Parses a dotted address into its four parts; 1 on success.
static int parse_dotted(const char *text, unsigned part[4])
{
  if (!text)
    return 0;
  const char *p = text;
  int digits = 0;
  int dots = 0;
  if (!read_octet(&p, true, &digits, &part[0]))
    return 0;
  // Parts past the fourth are still read so the loop reaches the end of the text; they are not
  // stored, and dots != 3 then rejects the text.
  while (*p) {
    if (*p != '.')
      return 0;
    ++p;
    ++dots;
    unsigned v = 0;
    if (!read_octet(&p, false, &digits, &v))
      return 0;
    if (dots <= 3)
      part[dots] = v;
  }
  return dots == 3 && digits >= 4 && digits <= 12;
}

int vesk_dns_is_string_an_ip_address(const char *text)
{
  unsigned part[4];
  return parse_dotted(text, part);
}

int vesk_dns_blocking_lookup(const char *name, struct sockaddr_in *address)
{
  if (!name || !address)
    return 0;
  unsigned part[4];
  if (parse_dotted(name, part)) {
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl((part[0] << 24) | (part[1] << 16) | (part[2] << 8) | part[3]);
    return 1;
  }
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  struct addrinfo *answers = nullptr;
  // answers is freed only after a successful getaddrinfo, since a failed call allocates nothing.
  if (getaddrinfo(name, nullptr, &hints, &answers) != 0 || !answers)
    return 0;
  int found = 0;
  for (struct addrinfo *a = answers; a; a = a->ai_next) {
    // The first IPv4 entry large enough for a sockaddr_in is taken; sin_port is never written.
    if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= sizeof(struct sockaddr_in)) {
      address->sin_family = AF_INET;
      address->sin_addr = reinterpret_cast<struct sockaddr_in *>(a->ai_addr)->sin_addr;
      found = 1;
      break;
    }
  }
  freeaddrinfo(answers);
  return found;
}

int vesk_dns_is_string_an_ipv6_address(const char *text)
{
  // Without a colon the text cannot be IPv6, so plain names and IPv4 texts never reach the
  // resolver here; AI_NUMERICHOST keeps the call from any network lookup.
  if (!text || !std::strchr(text, ':'))
    return 0;
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_NUMERICHOST;
  struct addrinfo *answers = nullptr;
  if (getaddrinfo(text, nullptr, &hints, &answers) != 0 || !answers)
    return 0;
  freeaddrinfo(answers);
  return 1;
}

int vesk_dns_blocking_lookup_all(const char *name, std::vector<vesk_host_address> *out)
{
  if (!out)
    return 0;
  // Cleared first so that every 0 return leaves *out empty.
  out->clear();
  if (!name || !*name)
    return 0;
  unsigned part[4];
  if (parse_dotted(name, part)) {
    vesk_host_address a;
    std::memset(&a, 0, sizeof(a));
    struct sockaddr_in *v4 = reinterpret_cast<struct sockaddr_in *>(&a.address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl((part[0] << 24) | (part[1] << 16) | (part[2] << 8) | part[3]);
    a.length = sizeof(*v4);
    out->push_back(a);
    return 1;
  }
  std::string host = name;
  // Brackets are stripped only when both are present and something lies between them.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  // SOCK_STREAM limits the answers to one socket type; otherwise each address could come back once
  // per type.
  hints.ai_socktype = SOCK_STREAM;
  if (vesk_dns_is_string_an_ipv6_address(host.c_str()))
    hints.ai_flags = AI_NUMERICHOST;
  struct addrinfo *answers = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &answers) != 0 || !answers)
    return 0;
  for (struct addrinfo *a = answers; a; a = a->ai_next) {
    if (!a->ai_addr || (a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
        a->ai_addrlen > sizeof(struct sockaddr_storage))
      continue;
    vesk_host_address entry;
    std::memset(&entry, 0, sizeof(entry));
    std::memcpy(&entry.address, a->ai_addr, a->ai_addrlen);
    entry.length = a->ai_addrlen;
    bool seen = false;
    for (const vesk_host_address &known : *out)
      seen = seen || (known.length == entry.length && !std::memcmp(&known.address, &entry.address, entry.length));
    if (!seen)
      out->push_back(entry);
  }
  freeaddrinfo(answers);
  return out->empty() ? 0 : 1;
}

std::string vesk_host_address_text(const vesk_host_address &a)
{
  // Stays "?" when the family is neither IPv4 nor IPv6.
  char text[INET6_ADDRSTRLEN] = "?";
  if (a.address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(&a.address)->sin_addr, text, sizeof(text));
  else if (a.address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const struct sockaddr_in6 *>(&a.address)->sin6_addr, text, sizeof(text));
  return text;
}

bool vesk_split_host_port(const char *text, std::string *host, int *port)
{
  if (!text)
    return false;
  std::string t(text), name, port_text;
  bool has_port = false;
  if (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    if (close == std::string::npos)
      return false;
    name = t.substr(1, close - 1);
    std::string rest = t.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':')
        return false;
      port_text = rest.substr(1);
      has_port = true;
    }
    // Brackets are allowed only around a numeric IPv6 address, so "[localhost]" fails.
    if (!vesk_dns_is_string_an_ipv6_address(name.c_str()))
      return false;
  } else if (vesk_dns_is_string_an_ipv6_address(t.c_str())) {
    name = t;
  } else {
    size_t colon = t.find(':');
    // Two or more colons outside brackets cannot be host:port, so the text is rejected.
    if (colon != std::string::npos && t.find(':', colon + 1) != std::string::npos)
      return false;
    name = t.substr(0, colon);
    if (colon != std::string::npos) {
      port_text = t.substr(colon + 1);
      has_port = true;
    }
  }
  if (name.empty() || name.size() > 253)
    return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7f || c == '/' || c == '[' || c == ']')
      return false;
  long value = 0;
  if (has_port) {
    // At most five digits keeps value below 100000, far from overflow; the range check then
    // rejects 0 and 65536 to 99999.
    if (port_text.empty() || port_text.size() > 5)
      return false;
    for (char c : port_text) {
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
      return false;
  }
  // The outputs are written only after every check has passed, so a false return leaves them as
  // they were.
  if (host)
    *host = name;
  if (has_port && port)
    *port = (int)value;
  return true;
}
