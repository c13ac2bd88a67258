// The record dispatcher's own reading of what the server sends: record names
// (including the numbered button records), the login record's name as it
// goes into the title bar and becomes a configuration's file name, the
// event and config payloads, and the dirs payload. The input is a name, a
// NUL byte, then the payload.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/record_dispatch fuzz-corpus/
//      build-fuzz/fuzz_record_dispatch_fuzz -max_total_time=600 fuzz-corpus/record_dispatch
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "config/config_store.h"
#include "fuzz_support.h"
#include "net/tag_dispatch.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.find('\0');
  const std::string name = input.substr(0, split);
  const std::string payload = split == std::string::npos ? "" : input.substr(split + 1);
  const char *p = payload.c_str();

  int button = 0;
  const record_kind kind = classify_record(name.c_str(), &button);
  fuzz_check(kind >= REC_LOGIN && kind <= REC_UNKNOWN);
  if (kind == REC_FKEY_BUTTON || kind == REC_HINT_BUTTON)
    fuzz_check(button > 0);

  // The login name: nothing that would steer a terminal or title bar.
  const wxString title = vesk_title_safe_name(p);
  for (wxUniChar c : title) {
    const unsigned v = c.GetValue();
    fuzz_check(v >= 0x20 && v != 0x7F && !(v >= 0x80 && v < 0xA0) && v <= 0xFF);
  }
  // A name that may become a file name stays one name in the folder of
  // character files.
  if (config_name_is_safe_file_name(p))
    fuzz_check(*p && !std::strchr(p, '/') && std::strcmp(p, ".") != 0 && std::strcmp(p, "..") != 0);

  const char *rest = nullptr;
  const event_kind event = classify_event(p, &rest);
  fuzz_check(event >= EVENT_COLORFLASH && event <= EVENT_UNKNOWN);
  // The arguments: inside the payload, or an empty text when there are none.
  if (event == EVENT_COLORFLASH)
    fuzz_check(rest && (*rest == 0 || (rest >= p && rest < p + payload.size())));

  const config_command command = parse_config_command(p);
  fuzz_check(command.target >= CFG_AUTOMAP && command.target <= CFG_UNKNOWN);
  fuzz_check(command.action >= CFG_NONE && command.action <= CFG_BAD_ARGUMENT);
  if (command.action == CFG_BAD_ARGUMENT) {
    // The message names the argument once, however it reads.
    char message[12000];
    std::snprintf(message, sizeof(message), config_bad_argument_format(command.target), command.argument);
  }

  const dirs_record dirs = parse_dirs_record(p);
  fuzz_check(dirs.switch_state >= -1 && dirs.switch_state <= 1);
  return 0;
}
