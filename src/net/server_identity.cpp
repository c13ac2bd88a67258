#include "net/server_identity.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "config/safe_file_save.h"
#include "util/debug_log.h"
#include "util/strings.h"

namespace {

// Reads a server line ("host port fingerprint", blanks around the fields):
// true with the fields set. Empty lines and lines whose first field begins
// with "#" are comments, never servers.
bool parse_server_line(const std::string &text, std::string *host, int *port, vesk_key_fingerprint *fingerprint)
{
  std::string body = text;
  if (!body.empty() && body.back() == '\r')
    body.pop_back();
  size_t first = body.find_first_not_of(" \t");
  if (first == std::string::npos || body[first] == '#' || body.find('\0') != std::string::npos)
    return false;
  std::istringstream fields(body);
  std::string host_text, port_text, fingerprint_text, extra;
  fields >> host_text >> port_text >> fingerprint_text;
  char *end = nullptr;
  long number = port_text.empty() ? 0 : std::strtol(port_text.c_str(), &end, 10);
  vesk_key_fingerprint value{};
  if (host_text.empty() || !end || *end != 0 || number < 1 || number > 65535 ||
      !vesk_parse_key_fingerprint(fingerprint_text, &value) || (fields >> extra))
    return false;
  *host = host_text;
  *port = (int)number;
  *fingerprint = value;
  return true;
}

std::string hex_of(const vesk_key_fingerprint &fingerprint)
{
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  for (unsigned char b : fingerprint) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

std::string server_line(const std::string &host, int port, const vesk_key_fingerprint &fingerprint)
{
  return host + " " + std::to_string(port) + " " + hex_of(fingerprint);
}

const char file_heading[] = "# Game servers whose identity the Ombrith client remembered on first use:\n"
                            "# host, port, and the SHA-256 of the server's public key.\n";

} // namespace

bool vesk_parse_key_fingerprint(const std::string &text, vesk_key_fingerprint *out)
{
  std::string digits = text;
  if (digits.compare(0, 7, "SHA256:") == 0 || digits.compare(0, 7, "sha256:") == 0)
    digits.erase(0, 7);
  vesk_key_fingerprint value{};
  size_t n = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    char c = digits[i];
    if (c == ':') {
      // Colons only between pairs.
      if (n == 0 || n % 2 != 0 || i + 1 == digits.size())
        return false;
      continue;
    }
    int v = hex_value(c);
    if (v < 0 || n >= 2 * VESK_KEY_FINGERPRINT_SIZE)
      return false;
    value[n / 2] = (unsigned char)(value[n / 2] << 4 | v);
    ++n;
  }
  if (n != 2 * VESK_KEY_FINGERPRINT_SIZE)
    return false;
  if (out)
    *out = value;
  return true;
}

std::string vesk_server_identity_key(const std::string &host, int port)
{
  std::string name = host;
  if (name.size() > 1 && name.back() == '.')
    name.pop_back();
  for (char &c : name)
    c = (char)std::tolower((unsigned char)c);
  return name + " " + std::to_string(port);
}

int vesk_known_servers_file::load()
{
  lines_.clear();
  error_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    if (errno == ENOENT)
      return 1;
    error_ = "cannot read " + path_ + ": " + std::strerror(errno);
    return 0;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    line l;
    l.text = text;
    std::string body = text;
    if (!body.empty() && body.back() == '\r')
      body.pop_back();
    size_t first = body.find_first_not_of(" \t");
    if (first == std::string::npos || body[first] == '#') {
      lines_.push_back(l);
      continue;
    }
    if (parse_server_line(body, &l.host, &l.port, &l.fingerprint)) {
      l.entry = true;
      l.key = vesk_server_identity_key(l.host, l.port);
    } else {
      char message[600];
      std::snprintf(message, sizeof(message),
                    "Warning in vesk_known_servers_file::load(), line %d of '%s' is not 'host port fingerprint'; "
                    "it is kept as it is.",
                    number, path_.c_str());
      library_code_notify(message, 0x40, 0);
    }
    lines_.push_back(l);
  }
  if (in.bad()) {
    lines_.clear();
    error_ = "cannot read " + path_ + ": " + std::strerror(errno);
    return 0;
  }
  return 1;
}

bool vesk_known_servers_file::find(const std::string &host, int port, vesk_key_fingerprint *out) const
{
  const std::string key = vesk_server_identity_key(host, port);
  for (const line &l : lines_)
    if (l.entry && l.key == key) {
      if (out)
        *out = l.fingerprint;
      return true;
    }
  return false;
}

int vesk_known_servers_file::set(const std::string &host, int port, const vesk_key_fingerprint &fingerprint)
{
  // A line with any other port could not be read back: the server would be
  // new on every connection.
  if (port < 1 || port > 65535) {
    error_ = "port " + std::to_string(port) + " cannot be written to " + path_;
    return 0;
  }
  // Only what reads back as this very server is written: anything else
  // (a name with blanks or control characters, or one that begins with "#"
  // and would make its line a comment) would leave the server unknown on
  // every connect, each adding another copy of the line.
  std::string read_host;
  int read_port = 0;
  vesk_key_fingerprint read_fingerprint{};
  bool printable = !host.empty();
  for (unsigned char c : host)
    printable = printable && c > ' ' && c < 127;
  if (!printable || !parse_server_line(server_line(host, port, fingerprint), &read_host, &read_port, &read_fingerprint) ||
      read_host != host || read_port != port || read_fingerprint != fingerprint) {
    error_ = "the server name '" + host + "' cannot be written to " + path_;
    return 0;
  }
  const std::string key = vesk_server_identity_key(host, port);
  line fresh;
  fresh.entry = true;
  fresh.host = host;
  fresh.port = port;
  fresh.key = key;
  fresh.fingerprint = fingerprint;
  // The new identity takes the place of the first line of this server;
  // further lines of the same server are superseded by it.
  bool placed = false;
  for (size_t i = 0; i < lines_.size();) {
    if (lines_[i].entry && lines_[i].key == key) {
      if (!placed) {
        lines_[i] = fresh;
        placed = true;
        ++i;
      } else {
        lines_.erase(lines_.begin() + (long)i);
      }
    } else {
      ++i;
    }
  }
  if (!placed)
    lines_.push_back(fresh);
  return 1;
}

std::vector<vesk_known_server> vesk_known_servers_file::servers() const
{
  std::vector<vesk_known_server> out;
  std::set<std::string> listed;
  for (const line &l : lines_)
    if (l.entry && listed.insert(l.key).second) {
      vesk_known_server server;
      server.host = l.host;
      server.port = l.port;
      server.fingerprint = l.fingerprint;
      out.push_back(server);
    }
  return out;
}

int vesk_known_servers_file::forget(const std::string &host, int port)
{
  const std::string key = vesk_server_identity_key(host, port);
  const size_t before = lines_.size();
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const line &l) { return l.entry && l.key == key; }),
               lines_.end());
  return lines_.size() != before;
}

int vesk_forget_known_server(const std::string &path, const std::string &host, int port, std::string *error)
{
  vesk_known_servers_file file(path);
  // A file that cannot be read is never written over: its unreadable
  // content would be lost.
  if (!file.load()) {
    *error = file.error_text();
    return 0;
  }
  if (!file.forget(host, port))
    return 1;
  if (!file.save()) {
    *error = file.error_text();
    return 0;
  }
  return 1;
}

int vesk_known_servers_file::save()
{
  error_.clear();
  vesk_safe_file_save save(path_.c_str());
  FILE *f = save.open();
  if (!f) {
    error_ = save.error_text();
    return 0;
  }
  bool has_heading = !lines_.empty() && lines_[0].text.compare(0, 2, "# ") == 0;
  if (!has_heading)
    std::fputs(file_heading, f);
  for (const line &l : lines_) {
    if (l.entry) {
      const std::string text = server_line(l.host, l.port, l.fingerprint);
      std::fprintf(f, "%s\n", text.c_str());
    } else {
      std::fwrite(l.text.data(), 1, l.text.size(), f);
      std::fputc('\n', f);
    }
  }
  if (!save.commit()) {
    error_ = save.error_text();
    return 0;
  }
  return 1;
}

void vesk_server_trust::forget_session_identity(const std::string &forget_host, int forget_port)
{
  session_only.erase(vesk_server_identity_key(forget_host, forget_port));
}

void vesk_server_trust::begin_connect(const std::string &to_host, int to_port)
{
  host = to_host;
  port = to_port;
  outcome = IDENTITY_NOT_CHECKED;
  presented.fill(0);
  remembered.fill(0);
  verify_error.clear();
  issuer.clear();
  saved = 0;
  save_error.clear();
  refused_pending = false;
}

bool vesk_server_trust::lookup(vesk_key_fingerprint *out)
{
  auto in_session = session_only.find(vesk_server_identity_key(host, port));
  if (in_session != session_only.end()) {
    *out = in_session->second;
    return true;
  }
  if (file_path.empty())
    return false;
  // A file that cannot be read knows no server; remember() then keeps the
  // identity for this session and says why.
  vesk_known_servers_file file(file_path);
  return file.load() && file.find(host, port, out);
}

int vesk_server_trust::remember(const vesk_key_fingerprint &fingerprint)
{
  const std::string key = vesk_server_identity_key(host, port);
  save_error.clear();
  if (file_path.empty()) {
    save_error = "no configuration directory";
  } else {
    vesk_known_servers_file file(file_path);
    // A file that exists but cannot be read is never written over: its
    // entries would be lost.
    if (file.load() && file.set(host, port, fingerprint) && file.save()) {
      session_only.erase(key);
      return 1;
    }
    save_error = file.error_text();
  }
  session_only[key] = fingerprint;
  return 0;
}

int vesk_server_trust::check_peer_identity(const vesk_peer_identity &identity)
{
  std::memcpy(presented.data(), identity.fingerprint, presented.size());
  verify_error = identity.verify_error;
  issuer = identity.issuer;
  if (identity.verified) {
    // An authority vouches for the key. A server that showed another key
    // before (remembered on first use) has been given a certificate: the
    // new key takes the old one's place, and the player is told.
    if (lookup(&remembered) && remembered != presented) {
      outcome = IDENTITY_VOUCHED;
      saved = remember(presented);
      return 1;
    }
    remembered.fill(0);
    outcome = IDENTITY_VERIFIED;
    return 1;
  }
  if (!lookup(&remembered)) {
    outcome = IDENTITY_REMEMBERED;
    saved = remember(presented);
    return 1;
  }
  if (remembered == presented) {
    outcome = IDENTITY_KNOWN;
    return 1;
  }
  outcome = IDENTITY_CHANGED;
  refused_pending = true;
  return 0;
}

int vesk_server_trust::accept_refused_identity()
{
  saved = 0;
  save_error.clear();
  if (!refused_pending)
    return 0;
  refused_pending = false;
  saved = remember(presented);
  return saved;
}
