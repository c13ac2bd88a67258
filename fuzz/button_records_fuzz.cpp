// The hint ("b<n>") and function-key ("bf<n>") records as the button panels
// read them, and their captions fitted into buttons of any width with a
// font of any character widths: what a button keeps stays within its
// limits, and a caption's lines are pieces of the label that fit.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/button_records fuzz-corpus/
//      build-fuzz/fuzz_button_records_fuzz -max_total_time=600 fuzz-corpus/button_records
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "panels/button_logic.h"

namespace {

bool has_break(const std::string &s) { return s.find('\n') != std::string::npos; }

// The line holds only characters of the label, in order (breaks read as
// spaces).
bool from_label(const std::string &line, const std::string &label)
{
  size_t at = 0;
  for (char c : line) {
    while (at < label.size() && label[at] != c && !(c == ' ' && (label[at] == '\t' || label[at] == '\n')))
      ++at;
    if (at == label.size())
      return false;
    ++at;
  }
  return true;
}

void check_fit(const char_width_fn &width_of, const std::string &text, int width)
{
  const int n = get_max_char_count(width_of, text.c_str(), width);
  const int length = (int)std::strlen(text.c_str());
  fuzz_check(n >= 0 && n <= BUTTON_FIT_MAX_CHARS && n <= length);
  if (length > 0)
    fuzz_check(n >= 1);

  const fkey_caption caption = fit_fkey_caption(width_of, text.c_str(), width);
  fuzz_check((int)caption.line1.size() <= length && caption.line1.size() <= BUTTON_FIT_MAX_CHARS);
  fuzz_check(caption.line2.size() <= FKEY_LINE2_MAX);
  fuzz_check(!has_break(caption.line1) && !has_break(caption.line2));
  const std::string label = text.c_str();
  fuzz_check(from_label(caption.line1, label) && from_label(caption.line2, label));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider in(data, size);
  // The font: a width for each character.
  std::array<int, 256> widths;
  const int base = in.ConsumeIntegralInRange<int>(0, 12);
  for (int &w : widths)
    w = base;
  for (int i = in.ConsumeIntegralInRange<int>(0, 16); i > 0; --i)
    widths[in.ConsumeIntegral<uint8_t>()] = in.ConsumeIntegralInRange<int>(0, 40);
  const char_width_fn width_of = [&widths](unsigned char c) { return widths[c]; };
  const int button_width = in.ConsumeIntegralInRange<int>(-5, 400);

  std::string name = in.ConsumeRandomLengthString(24);
  const bool fkey = in.ConsumeBool();
  if (in.ConsumeBool())
    name = (fkey ? "bf" : "b") + name;
  const std::string payload = in.ConsumeRemainingBytesAsString();

  if (fkey) {
    const fkey_button_setup s = decide_fkey_button(name.c_str(), payload.c_str());
    if (s.kind == fkey_button_setup::SET || s.kind == fkey_button_setup::CLEAR)
      fuzz_check(s.number >= 1 && s.number <= FKEY_BUTTON_COUNT);
    if (s.kind == fkey_button_setup::SET) {
      fuzz_check(!s.label.empty() && s.label.size() <= BUTTON_TEXT_MAX && !has_break(s.label));
      check_fit(width_of, s.label, button_width);
    }
  } else {
    const hint_button_setup s = decide_hint_button(name.c_str(), payload.c_str());
    if (s.kind == hint_button_setup::SET) {
      fuzz_check(s.number >= 1 && s.number <= HINT_BUTTON_COUNT);
      fuzz_check(s.caption.size() <= BUTTON_PAYLOAD_LINE_MAX && !has_break(s.caption));
      fuzz_check(s.command.size() <= BUTTON_TEXT_MAX);
      fuzz_check(s.enabled == !s.command.empty());
    }
    const int n = get_max_char_count(width_of, s.caption.c_str(), button_width);
    fuzz_check(n >= 0 && n <= BUTTON_FIT_MAX_CHARS);
  }
  check_fit(width_of, payload, button_width);
  return 0;
}
