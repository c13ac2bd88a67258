// Knowing the game server: a server whose certificate verifies against the
// trust store is accepted as it is (when it shows another key than the one
// remembered for it, the new key replaces the remembered one and the player
// is told); any other server is trusted on first use: the fingerprint of
// its public key is remembered per host and port, later connections must
// show the same key, and a different key is refused until the player
// accepts it. Free of windows: the main window owns one
// vesk_server_trust, hands it to the game socket and tells the player what
// it decided.
#ifndef OMBRITH_NET_SERVER_IDENTITY_H
#define OMBRITH_NET_SERVER_IDENTITY_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "net/tcp_socket.h"

typedef std::array<unsigned char, VESK_KEY_FINGERPRINT_SIZE> vesk_key_fingerprint;

// Parses a fingerprint written as 64 hexadecimal digits, optionally after
// "SHA256:" and with colons between the pairs. True with *out filled in.
bool vesk_parse_key_fingerprint(const std::string &text, vesk_key_fingerprint *out);

// The key under which a server is remembered: the host name in lower case
// without a final dot (names are case-insensitive), and the port.
std::string vesk_server_identity_key(const std::string &host, int port);

// One remembered server as the file of remembered identities names it.
struct vesk_known_server {
  std::string host;
  int port = 0;
  vesk_key_fingerprint fingerprint{};
};

// The file of remembered identities. One server per line:
//   <host> <port> <64 hexadecimal digits>
// Lines starting with '#' and empty lines are comments. A line that cannot
// be read is reported, ignored and written back unchanged, so a hand edit
// gone wrong loses nothing.
class vesk_known_servers_file {
public:
  explicit vesk_known_servers_file(const std::string &path) : path_(path) {}

  // Reads the file; a missing file is an empty list. 0 when it exists but
  // cannot be read (error_text() says why); the list is then empty.
  int load();
  // The remembered fingerprint of host and port.
  bool find(const std::string &host, int port, vesk_key_fingerprint *out) const;
  // Remembers (or replaces) the fingerprint of host and port. A host name
  // whose line would not read back as this host (empty, spaces, control
  // characters, a leading "#" that makes the line a comment) or a port
  // outside 1-65535 is refused with 0.
  int set(const std::string &host, int port, const vesk_key_fingerprint &fingerprint);
  // The remembered servers in the file's order; a server with several
  // lines is listed once, with the fingerprint find() uses (its first).
  std::vector<vesk_known_server> servers() const;
  // Forgets host and port: every line of that server goes, everything else
  // stays. 1 when it was remembered, 0 when it was not.
  int forget(const std::string &host, int port);
  // Replaces the file with the list, atomically: 1 on success; on failure
  // the old file stays exactly as it was (error_text() says why).
  int save();

  const std::string &error_text() const { return error_; }
  const std::string &path() const { return path_; }

private:
  struct line {
    std::string text;      // the line as read, for lines kept as they are
    bool entry = false;    // a readable server line
    std::string key;       // vesk_server_identity_key of the entry
    std::string host;
    int port = 0;
    vesk_key_fingerprint fingerprint{};
  };
  std::string path_;
  std::vector<line> lines_;
  std::string error_;
};

// Forgets a server in the file at `path` (read, server removed, written back
// atomically with every other line as it was): 1 when the file no longer
// names it (also when it never did); 0 with *error set when the file cannot
// be read or written, and then the file stays exactly as it was.
int vesk_forget_known_server(const std::string &path, const std::string &host, int port, std::string *error);

// What the last identity check decided.
enum vesk_identity_outcome {
  IDENTITY_NOT_CHECKED, // no handshake has finished since the connect began
  IDENTITY_VERIFIED,    // the certificate verified: accepted
  IDENTITY_KNOWN,       // the remembered key: accepted
  IDENTITY_REMEMBERED,  // a server not seen before: accepted and remembered
  IDENTITY_CHANGED,     // a key other than the remembered one: refused
  // A key other than the remembered one, in a certificate that verified:
  // accepted, and remembered in place of the old key.
  IDENTITY_VOUCHED,
};

class vesk_server_trust : public vesk_peer_identity_check {
public:
  // The file of remembered identities; empty keeps them for this session.
  void set_file_path(const std::string &path) { file_path = path; }
  // Before every connect: where it goes. Forgets a refused identity that
  // was not accepted.
  void begin_connect(const std::string &host, int port);

  // Judges the server of the connect begun last (see the outcomes).
  int check_peer_identity(const vesk_peer_identity &identity) override;

  // The server a refused identity belongs to is waiting for the player's
  // decision.
  bool has_refused_identity() const { return refused_pending; }
  // Remembers the refused identity in place of the old one: 1 saved, 0
  // remembered for this session only (save_error says why). Nothing
  // happens without a refused identity (returns 0, save_error empty).
  int accept_refused_identity();
  // Forgets an identity kept for this session only (one that could not be
  // saved), so that the next connect to host and port is a first use.
  void forget_session_identity(const std::string &host, int port);

  // Results of the last check (and of accept_refused_identity, which sets
  // host, port, presented, saved and save_error).
  vesk_identity_outcome outcome = IDENTITY_NOT_CHECKED;
  std::string host;
  int port = 0;
  vesk_key_fingerprint presented{};
  vesk_key_fingerprint remembered{}; // for IDENTITY_CHANGED and IDENTITY_VOUCHED
  std::string verify_error;          // why the certificate did not verify
  std::string issuer;                // who issued the certificate
  // For IDENTITY_REMEMBERED and IDENTITY_VOUCHED: whether the file holds it now.
  int saved = 0;
  std::string save_error;

private:
  // Looks host:port up: identities of this session that could not be
  // saved first, then the file as it is now (another client may have
  // changed it).
  bool lookup(vesk_key_fingerprint *out);
  // Adds or replaces the identity in the file (read again first, so other
  // entries stay as they are); falls back to this session when it cannot.
  int remember(const vesk_key_fingerprint &fingerprint);

  std::string file_path;
  std::map<std::string, vesk_key_fingerprint> session_only;
  bool refused_pending = false;
};

#endif
