// The file of remembered server identities, as any hand edit or damage may
// leave it, through the client's reading, writing and trust decisions: the
// file is read, written back unchanged (a second round gives the same
// bytes, and every server it knew is still known with the same key), and
// then a server named by the input presents a key, presents it again,
// presents another one that the player accepts, and a third one that an
// authority vouches for. Servers other than the one that connected keep
// their keys throughout.
//
// The input is the file, then after a NUL byte the host name, then a second
// NUL byte, the port as text, and the first byte of the presented key.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/known_servers fuzz-corpus/
//      build-fuzz/fuzz_known_servers_fuzz -max_total_time=600 fuzz-corpus/known_servers
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fuzz_support.h"
#include "net/server_identity.h"

namespace {

std::string dir, path;

void remove_dir()
{
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string slurp(const std::string &file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const std::string &file, const std::string &text)
{
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), (std::streamsize)text.size());
}

vesk_peer_identity presenting(uint8_t first)
{
  vesk_peer_identity id{};
  id.verified = 0;
  for (size_t i = 0; i < sizeof(id.fingerprint); ++i)
    id.fingerprint[i] = (unsigned char)(first + 7 * i);
  return id;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(3);
  // Saving syncs the file: in memory where possible, so that fuzzing is not
  // held up by the disk.
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/ombrith-fuzz-servers-XXXXXX";
  if (!mkdtemp(&pattern[0]))
    std::abort();
  dir = pattern;
  path = dir + "/known_servers.txt";
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t end_of_file = std::min(input.find('\0'), input.size());
  const std::string text = input.substr(0, end_of_file);
  std::string rest = end_of_file < input.size() ? input.substr(end_of_file + 1) : "";
  const size_t end_of_host = std::min(rest.find('\0'), rest.size());
  const std::string host = rest.substr(0, end_of_host);
  rest = end_of_host < rest.size() ? rest.substr(end_of_host + 1) : "";
  const int port = std::atoi(rest.c_str());
  const uint8_t first_key_byte = rest.empty() ? 0 : (uint8_t)rest.back();

  put(path, text);
  vesk_known_servers_file original(path);
  fuzz_check(original.load() == 1);

  // Written back unchanged: read again it knows the same servers; a second
  // round writes the same bytes.
  fuzz_check(original.save() == 1);
  const std::string once = slurp(path);
  vesk_known_servers_file reread(path);
  fuzz_check(reread.load() == 1);
  fuzz_check(reread.save() == 1);
  fuzz_check(slurp(path) == once);

  // Every entry the first reading found is found again with its key.
  // By server key: a host name as written (looking up the key's own text
  // would name another server: "a.." is kept as "a.", which names "a"),
  // its port, whether it was found and its fingerprint.
  struct known_server {
    std::string host;
    int port;
    bool found;
    vesk_key_fingerprint fingerprint;
  };
  std::map<std::string, known_server> known;
  {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string h, p;
      fields >> h >> p;
      const long number = std::strtol(p.c_str(), nullptr, 10);
      if (h.empty() || number < 1 || number > 65535)
        continue;
      vesk_key_fingerprint a{}, b{};
      const bool in_original = original.find(h, (int)number, &a);
      const bool in_reread = reread.find(h, (int)number, &b);
      fuzz_check(in_original == in_reread && a == b);
      known[vesk_server_identity_key(h, (int)number)] = {h, (int)number, in_original, a};
    }
  }

  // A server presents its key: accepted on first use, or compared with the
  // remembered one.
  vesk_server_trust trust;
  trust.set_file_path(path);
  trust.begin_connect(host, port);
  const vesk_peer_identity first = presenting(first_key_byte);
  const int accepted = trust.check_peer_identity(first);
  fuzz_check(accepted == (trust.outcome != IDENTITY_CHANGED));
  fuzz_check(trust.outcome == IDENTITY_REMEMBERED || trust.outcome == IDENTITY_KNOWN ||
             trust.outcome == IDENTITY_CHANGED);
  if (accepted) {
    // The same key again is known.
    trust.begin_connect(host, port);
    fuzz_check(trust.check_peer_identity(first) == 1 && trust.outcome == IDENTITY_KNOWN);
  }
  // Another key is refused until the player accepts it; then it is known.
  trust.begin_connect(host, port);
  const vesk_peer_identity second = presenting((uint8_t)(first_key_byte + 1));
  fuzz_check(trust.check_peer_identity(second) == 0 && trust.outcome == IDENTITY_CHANGED);
  fuzz_check(trust.has_refused_identity());
  trust.accept_refused_identity();
  trust.begin_connect(host, port);
  fuzz_check(trust.check_peer_identity(second) == 1 && trust.outcome == IDENTITY_KNOWN);
  // An authority vouches for a third key: accepted, and it takes the place
  // of the remembered one.
  trust.begin_connect(host, port);
  vesk_peer_identity third = presenting((uint8_t)(first_key_byte + 2));
  third.verified = 1;
  fuzz_check(trust.check_peer_identity(third) == 1 && trust.outcome == IDENTITY_VOUCHED);
  trust.begin_connect(host, port);
  third.verified = 0;
  fuzz_check(trust.check_peer_identity(third) == 1 && trust.outcome == IDENTITY_KNOWN);

  // The other servers keep their keys.
  vesk_known_servers_file after(path);
  fuzz_check(after.load() == 1);
  const std::string connected = vesk_server_identity_key(host, port);
  for (const auto &k : known) {
    if (k.first == connected)
      continue;
    vesk_key_fingerprint now{};
    const bool found = after.find(k.second.host, k.second.port, &now);
    fuzz_check(found == k.second.found && (!found || now == k.second.fingerprint));
  }
  return 0;
}
