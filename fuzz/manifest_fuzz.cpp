// Random bytes as soundpack file lists: lines through the line parser and
// the local record (names that pass the safety check must really stay
// inside the soundpack; a saved record reads back the same), and the
// compressed remote list through the inflating fetcher, both as raw bytes
// and as a list compressed here, fed in blocks cut at random points. The
// fetcher must give what the line parser gives, however the blocks are cut.
//
// Build (clang): cmake -S . -B build-fuzz -G Ninja -DOMBRITH_FUZZ=ON ...
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/manifest fuzz-corpus/
//      build-fuzz/fuzz_manifest_fuzz -max_total_time=600 fuzz-corpus/manifest
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "update/file_manifest.h"
#include "update/http_downloader.h"
#include "util/debug_log.h"

namespace {

void check(bool ok)
{
  if (!ok)
    __builtin_trap();
}

std::string record_path;

struct parsed {
  bool ok = true;
  std::vector<std::string> entries; // "hash|size|name"
};

std::string describe(const rvu_file_manifest_entry *e)
{
  return std::string(e->hash) + "|" + std::to_string(e->size) + "|" + e->name;
}

// A name the updater may write to: relative, no ".." component, no
// backslash or control character.
void check_safe_name(const char *name)
{
  if (!rvu_name_is_safe_for_update(name))
    return;
  std::string n(name);
  check(!n.empty() && n[0] != '/' && n.back() != '/');
  check(n.find('\\') == std::string::npos);
  for (unsigned char c : n)
    check(c >= 0x20 && c != 0x7f);
  size_t at = 0;
  for (;;) {
    size_t slash = n.find('/', at);
    std::string part = n.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    check(part != "..");
    if (slash == std::string::npos)
      break;
    at = slash + 1;
  }
}

// The lines as the list parser reads them: split at line feeds (a C string
// ends at a NUL byte), the last line even without its line feed.
parsed parse_lines(const std::string &text)
{
  parsed out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    rvu_file_manifest_entry *e = nullptr;
    if (!parse_manifest_entry("fuzz", line.c_str(), &e)) {
      check(e == nullptr);
      out.ok = false;
      out.entries.clear();
      return out;
    }
    if (e) {
      check(e->name[0] && e->hash[0]);
      check(!std::strchr(e->name, '\n'));
      check_safe_name(e->name);
      out.entries.push_back(describe(e));
      delete e;
    }
  }
  return out;
}

parsed fetched(http_fetch_remote_manifest_data &f, int result)
{
  parsed out;
  out.ok = result == 1 && !f.parse_failed;
  if (out.ok)
    for (const rvu_file_manifest_entry *e = f.entries; e; e = e->next)
      out.entries.push_back(describe(e));
  else
    check(f.entries == nullptr && f.entry_count == 0);
  return out;
}

// Feeds the bytes to a new fetcher in the blocks the cuts make; the first
// result that is not 1, or 1.
int feed(http_fetch_remote_manifest_data &f, const std::string &bytes, const std::vector<size_t> &cuts)
{
  check(f.reset() == 1);
  f.max_list_bytes = 1 << 20;
  size_t at = 0;
  for (size_t c : cuts) {
    if (c == at)
      continue;
    int r = f.download_data_callback(bytes.data() + at, (int)(c - at));
    check(r == 0 || r == 1);
    at = c;
    if (r != 1)
      return r;
  }
  check(f.inflated_bytes <= f.max_list_bytes);
  return 1;
}

std::string gzip(const std::string &data)
{
  z_stream s;
  std::memset(&s, 0, sizeof(s));
  check(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::string out(deflateBound(&s, (uLong)data.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  s.avail_in = (uInt)data.size();
  s.next_out = reinterpret_cast<Bytef *>(&out[0]);
  s.avail_out = (uInt)out.size();
  check(deflate(&s, Z_FINISH) == Z_STREAM_END);
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return out;
}

std::vector<size_t> make_cuts(std::vector<uint16_t> raw, size_t size)
{
  std::vector<size_t> cuts;
  for (uint16_t c : raw)
    cuts.push_back(size ? c % (size + 1) : 0);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(size);
  return cuts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_client_debug_log_level = 2;
  const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  record_path = std::string(dir) + "/ombrith-manifest-fuzz-" + std::to_string(getpid()) + ".lst";
  std::atexit([] { unlink(record_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider input(data, size);
  uint8_t mode = input.ConsumeIntegral<uint8_t>() % 3;
  std::vector<uint16_t> raw_cuts;
  int cut_count = input.ConsumeIntegralInRange<int>(0, 12);
  for (int i = 0; i < cut_count; ++i)
    raw_cuts.push_back(input.ConsumeIntegral<uint16_t>());
  std::string text = input.ConsumeRemainingBytesAsString();

  if (mode == 0) {
    // Lines into the local record; a saved record reads back the same.
    parsed lines = parse_lines(text);
    if (!lines.ok)
      return 0;
    rvu_file_manifest record;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      rvu_file_manifest_entry *e = nullptr;
      check(parse_manifest_entry("fuzz", line.c_str(), &e) == 1);
      if (e) {
        record.update_entry(e);
        const rvu_file_manifest_entry *got = record.get(e->name);
        check(got && got->size == e->size && !std::strcmp(got->hash, e->hash));
        delete e;
      }
    }
    // Entries the updater does not record (control characters, overlong
    // lines) and names ending in blanks are beyond this check.
    bool plain = true;
    for (const rvu_file_manifest_entry *e = record.entries; e; e = e->next) {
      size_t n = std::strlen(e->name);
      if (!rvu_entry_fits_record(e) || e->name[n - 1] == ' ' || e->name[n - 1] == '\t')
        plain = false;
    }
    if (!plain || record.count() == 0)
      return 0;
    char error[256] = "";
    if (!record.save_file(record_path.c_str(), error, sizeof(error)))
      return 0;
    rvu_file_manifest again;
    check(again.load_file(record_path.c_str()) == record.count());
    for (const rvu_file_manifest_entry *e = record.entries; e; e = e->next) {
      const rvu_file_manifest_entry *got = again.get(e->name);
      check(got && got->size == e->size && !std::strcmp(got->hash, e->hash));
    }
    return 0;
  }

  http_fetch_remote_manifest_data split, whole;
  if (mode == 1) {
    // A list compressed here: the fetcher reads what the line parser reads.
    std::string packed = gzip(text);
    int result = feed(split, packed, make_cuts(raw_cuts, packed.size()));
    check(split.stream_ended || result != 1);
    parsed direct = parse_lines(text);
    parsed got = fetched(split, result);
    if (text.size() <= (size_t)split.max_list_bytes) {
      check(got.ok == direct.ok);
      check(got.entries == direct.entries);
    }
    return 0;
  }
  // Raw bytes as the compressed list: cut or whole, the same outcome.
  int split_result = feed(split, text, make_cuts(raw_cuts, text.size()));
  int whole_result = feed(whole, text, {text.size()});
  parsed a = fetched(split, split_result), b = fetched(whole, whole_result);
  check(split_result == whole_result);
  check(a.ok == b.ok && a.entries == b.entries);
  check(split.stream_ended == whole.stream_ended);
  return 0;
}
