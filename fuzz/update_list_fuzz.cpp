// A web host's file list as the updater takes it in: the inflated lines go
// through the remote list's reader with small limits, and every list it
// keeps must hold no more entries than allowed, each name once, in its one
// spelling, safe to become a file under the soundpack (no "." or empty or
// ".." component, none of the updater's own files at any depth, the rules
// of sound names), and every name must reach the host percent-encoded so
// that the host reads back exactly that name.
//
// The input: one byte that sets the limit of the listed bytes (in
// thousands), then the list's text.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/update_list fuzz-corpus/
//      build-fuzz/fuzz_update_list_fuzz -max_total_time=600 fuzz-corpus/update_list
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "update/file_manifest.h"
#include "update/http_downloader.h"
#include "update/http_processor.h"
#include "util/relative_path.h"
#include "util/strings.h"

namespace {

enum { ENTRY_LIMIT = 50 };

// The request target of a GET of `path`, as the processor writes it; empty
// when the processor refuses the path (too long for a request line).
std::string request_target(const std::string &path)
{
  vesk_http_data_processor_oline p;
  if (!p.start_http_GET("host", path.c_str()))
    return "";
  char block[8192];
  std::string request;
  for (int n; (n = p.get_tx_data_block(block, sizeof(block))) > 0;)
    request.append(block, (size_t)n);
  const size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

// The name checks a kept entry must pass.
void check_name(const std::string &name)
{
  std::string again;
  // Already in its one spelling, and still safe.
  fuzz_check(rvu_normalise_update_name(name.c_str(), &again) == 1 && again == name);
  fuzz_check(vesk_normalise_relative_path(name.c_str(), &again) == 1 && again == name);
  fuzz_check(!name.empty() && name[0] != '/' && name.back() != '/');
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    fuzz_check(!part.empty() && part != "." && part != "..");
    for (const char *own : {"update_manifest.lst", "update_exclude.lst", "download.lck", "tmp"})
      fuzz_check(part != own);
    fuzz_check(part.compare(0, 24, "update_manifest.lst.tmp.") != 0);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  for (unsigned char c : name)
    fuzz_check(c >= 0x20 && c != 0x7f && c != '\\');

  // On the wire: only unreserved characters, "/" and escapes; the host
  // decodes exactly the name.
  const std::string path = "/soundpack/" + name;
  const std::string target = request_target(path);
  if (target.empty())
    return;
  std::string decoded;
  for (size_t i = 0; i < target.size(); ++i) {
    const unsigned char c = (unsigned char)target[i];
    if (c == '%') {
      fuzz_check(i + 2 < target.size() && hex_value(target[i + 1]) >= 0 && hex_value(target[i + 2]) >= 0);
      decoded += (char)(hex_value(target[i + 1]) * 16 + hex_value(target[i + 2]));
      i += 2;
      continue;
    }
    fuzz_check((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c));
    decoded += (char)c;
  }
  fuzz_check(decoded == path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1)
    return 0;
  http_fetch_remote_manifest_data fetcher;
  fuzz_check(fetcher.reset() == 1);
  fetcher.max_entries = ENTRY_LIMIT;
  fetcher.max_file_bytes = ((long long)data[0] + 1) * 1000;
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  int ok = fetcher.download_data_callback_uncompressed(text.data(), (int)text.size());
  if (ok)
    ok = fetcher.download_data_callback_uncompressed("\n", 1);
  if (!ok) {
    // Refused (too many entries, too many bytes) or a bad line: nothing kept.
    fuzz_check(fetcher.entries == nullptr && fetcher.entry_count == 0);
    fuzz_check(fetcher.too_large || fetcher.parse_failed);
    return 0;
  }
  fuzz_check(fetcher.lines_read <= ENTRY_LIMIT);
  fuzz_check(fetcher.entry_count + fetcher.duplicates == fetcher.lines_read);
  fuzz_check(fetcher.file_bytes <= fetcher.max_file_bytes);
  std::set<std::string> seen;
  int count = 0;
  for (const rvu_file_manifest_entry *e = fetcher.entries; e; e = e->next, ++count) {
    fuzz_check(seen.insert(e->name).second);
    // A name with no safe spelling stays as it came, for the updater to
    // refuse; every other one is checked.
    if (rvu_name_is_safe_for_update(e->name))
      check_name(e->name);
  }
  fuzz_check(count == fetcher.entry_count);
  return 0;
}
