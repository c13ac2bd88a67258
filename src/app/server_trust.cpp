// The main window's side of knowing the game server: every connect is
// judged by the window's vesk_server_trust, and the player is told when a
// new server identity was remembered, when an authority vouches for a key
// that replaces the remembered one, why a connect failed, and what to do
// when a server shows an identity other than the remembered one.
#include <string>
#include <vector>

#include "app/client_commands.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "net/connect_failure.h"
#include "util/buffer.h"
#include "util/debug_log.h"

namespace {

// Beside the system configuration in the configuration directory.
const char known_servers_file_name[] = "known_servers.txt";

// The file's path, or "" without a configuration directory.
std::string known_servers_path()
{
  // The configuration directory may be unknown (null); callers then get the empty string and treat
  // it as "no known servers file".
  const char *dir = vesk_client_get_config_directory_path();
  return dir ? std::string(dir) + "/" + known_servers_file_name : std::string();
}

} // namespace

// Called before each connect: the file path is set again every time, and the socket gets the host
// name and a pointer to this window's server_trust, so the outcome that report_server_identity and
// explain_refused_server_identity read is the one from this connect.
void vesk_mw::begin_server_identity_check(const std::string &host, int port)
{
  server_trust.set_file_path(known_servers_path());
  server_trust.begin_connect(host, port);
  game_socket.set_server_name(host.c_str());
  game_socket.identity_check = &server_trust;
}

// Reads the file afresh on each call rather than using server_trust's state. With no configuration
// directory the list is empty and error is left untouched. A failed load also gives an empty list,
// but with error set, so only error tells an empty file from a read failure.
std::vector<vesk_known_server> vesk_mw::remembered_server_identities(std::string *error)
{
  const std::string path = known_servers_path();
  if (path.empty())
    return {};
  vesk_known_servers_file file(path);
  if (!file.load()) {
    *error = file.error_text();
    return {};
  }
  return file.servers();
}

int vesk_mw::forget_server_identity(const std::string &host, int port, std::string *error)
{
  // The session's copy is dropped first, whatever happens to the file below.
  server_trust.forget_session_identity(host, port);
  const std::string path = known_servers_path();
  if (path.empty())
    *error = "no configuration directory";
  // With no path, vesk_forget_known_server is never called, and the error set just above is the
  // one logged; 1 is returned only when the file entry was removed.
  if (path.empty() || !vesk_forget_known_server(path, host, port, error)) {
    VESK_LOG(1, "vesk_mw::forget_server_identity() - %s port %d not forgotten: %s\n", host.c_str(), port,
             error->c_str());
    return 0;
  }
  VESK_LOG(2, "vesk_mw::forget_server_identity() - %s port %d forgotten.\n", host.c_str(), port);
  return 1;
}

// Gives the headline on its own line, then one line built from the host recorded for this connect
// plus the socket's write and handshake errors; handshake_started is an int flag turned into a
// bool here.
std::string vesk_mw::connect_failure_message(const char *headline, int port, bool lookup_failed)
{
  return std::string(headline) + "\n" +
         vesk_connect_failure_line(server_trust.host, port, lookup_failed, game_socket.write_error,
                                   game_socket.handshake_started != 0, game_socket.handshake_error);
}

void vesk_mw::report_server_identity()
{
  const vesk_server_trust &t = server_trust;
  const std::string where = t.host + " port " + std::to_string(t.port);
  const std::string fingerprint = vesk_format_key_fingerprint(t.presented.data());
  // Only the remembered and vouched outcomes reach the player; verified and known are only logged,
  // and every other outcome, including a changed identity, prints nothing here.
  switch (t.outcome) {
  case IDENTITY_VERIFIED:
    VESK_LOG(2, "vesk_mw::socket_connect() - %s verified, key %s.\n", where.c_str(), fingerprint.c_str());
    return;
  case IDENTITY_KNOWN:
    VESK_LOG(2, "vesk_mw::socket_connect() - %s not verified (%s), remembered key %s.\n", where.c_str(),
             t.verify_error.c_str(), fingerprint.c_str());
    return;
  case IDENTITY_REMEMBERED:
    break;
  case IDENTITY_VOUCHED: {
    const std::string old_fingerprint = vesk_format_key_fingerprint(t.remembered.data());
    // With no issuer named, the line falls back to generic wording rather than an empty name.
    const std::string issuer = t.issuer.empty() ? std::string("an authority the system trusts") : t.issuer;
    std::string line = "The server at " + where + " shows a new identity, vouched for by " + issuer + ": " +
                       fingerprint + " replaces the remembered " + old_fingerprint;
    // When saving failed, the new key holds only for this session, and save_error says why.
    if (!t.saved)
      line += " (for this session only: " + t.save_error + ")";
    VESK_LOG(1, "vesk_mw::socket_connect() - %s\n", line.c_str());
    display_set_color(COLOR_NORMAL, COLOR_WHITE);
    display_write("\n");
    display_write(line.c_str());
    display_write("\n");
    display_write("\n");
    display_refresh();
    return;
  }
  default:
    return;
  }
  // Only the IDENTITY_REMEMBERED case gets past the switch to this point.
  VESK_LOG(2, "vesk_mw::socket_connect() - %s not verified (%s), new key %s remembered%s%s.\n", where.c_str(),
           t.verify_error.c_str(), fingerprint.c_str(), t.saved ? "" : ", not saved: ", t.save_error.c_str());
  std::string line = "New server identity remembered for " + where + ": " + fingerprint;
  if (!t.saved)
    line += " (for this session only: " + t.save_error + ")";
  display_set_color(COLOR_NORMAL, COLOR_WHITE);
  display_write("\n");
  display_write(line.c_str());
  display_write("\n");
  display_write("\n");
  display_refresh();
}

void vesk_mw::explain_refused_server_identity()
{
  const vesk_server_trust &t = server_trust;
  // Only a changed identity has both a remembered and a presented key to compare; any other
  // outcome prints nothing.
  if (t.outcome != IDENTITY_CHANGED)
    return;
  const std::string where = t.host + " port " + std::to_string(t.port);
  const std::string remembered = vesk_format_key_fingerprint(t.remembered.data());
  const std::string presented = vesk_format_key_fingerprint(t.presented.data());
  VESK_LOG(1, "vesk_mw::socket_connect() - %s refused: key %s instead of the remembered %s.\n", where.c_str(),
           presented.c_str(), remembered.c_str());
  // The extra space after "Presented identity:" lines the two fingerprints up one above the other.
  std::string text =
      "The server at " + where +
      " showed a different identity than the one remembered for it, so the client closed the connection "
      "without sending anything (not even your name or password).\n"
      "Remembered identity: " + remembered + "\n" +
      "Presented identity:  " + presented + "\n" +
      "This happens when the game's operators give the server a new key, but it can also mean that someone "
      "between you and the server is trying to read what you send.\n"
      "If you are sure the new identity is genuine, type '";
  display_set_color(COLOR_NORMAL, COLOR_WHITE);
  display_write(text.c_str());
  // The command stands out in bright yellow, and the colour goes back to normal white before the
  // sentence ends.
  display_set_color(COLOR_BRIGHT, COLOR_YELLOW);
  display_write("//trust");
  display_set_color(COLOR_NORMAL, COLOR_WHITE);
  display_write("' to remember it and connect.\n");
  display_write("\n");
  display_refresh();
}

void vesk_mw::trust_refused_server_identity()
{
  display_set_color(COLOR_NORMAL, COLOR_WHITE);
  display_write("\n");
  // Without a refused identity, nothing is accepted and no connect is tried.
  if (!server_trust.has_refused_identity()) {
    display_write("There is no refused server identity to accept: '");
    display_set_color(COLOR_BRIGHT, COLOR_YELLOW);
    display_write("//trust");
    display_set_color(COLOR_NORMAL, COLOR_WHITE);
    display_write("' only follows a connect that the client refused.\n");
    display_write("\n");
    display_refresh();
    return;
  }
  // The port is taken before accepting and reused for the new connect at the end.
  int port = server_trust.port;
  // A zero result means the key holds only for this session, and save_error explains why.
  int saved = server_trust.accept_refused_identity();
  std::string line = "New identity accepted for " + server_trust.host + " port " + std::to_string(port) + ": " +
                     vesk_format_key_fingerprint(server_trust.presented.data());
  if (!saved)
    line += " (for this session only: " + server_trust.save_error + ")";
  VESK_LOG(1, "vesk_mw::trust_refused_server_identity() - %s\n", line.c_str());
  display_write(line.c_str());
  display_write("\n");
  display_refresh();
  // Connects again at once to the port of the refused connect.
  socket_connect(port);
}
