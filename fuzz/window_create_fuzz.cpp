// The "window_create" record's payload through what the popups decide
// without a window: the payload is read (NUL bytes inside it too), the
// window's size is worked out from the text size it asks for with glyph
// sizes from 1 to 64 pixels, the display and the button row are laid out in
// it, and a remembered position from the payload's numbers is checked
// against screens of several sizes. The input is also cut at every NUL into
// records that define popups in turn, kept in order as the popup manager
// keeps them, up to the limit of popups a server may define.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/window_create fuzz-corpus/
//      build-fuzz/fuzz_window_create_fuzz -max_total_time=600 fuzz-corpus/window_create
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "panels/popup_logic.h"

namespace {

bool one_line(const std::string &s, size_t max) { return s.size() <= max && s.find_first_of(std::string("\n\0", 2)) == std::string::npos; }

struct popup {
  std::string name;
};

void check_request(const window_create_request &r)
{
  fuzz_check(r.error >= window_create_request::OK && r.error <= window_create_request::NO_COMMAND);
  fuzz_check((window_create_error_message(r.error) == nullptr) == (r.error == window_create_request::OK));
  fuzz_check(one_line(r.name, POPUP_LINE_MAX));
  fuzz_check(one_line(r.title, POPUP_LINE_MAX));
  // The refresh command is cut to its limit once the payload is complete;
  // a refused one keeps what was read.
  fuzz_check(one_line(r.refresh_command, r.error == window_create_request::OK ? POPUP_COMMAND_MAX : POPUP_LINE_MAX));
  if (r.error != window_create_request::OK)
    fuzz_check(!r.noscroll && !r.nowrap && !r.menuonly);
}

void check_layout(const window_create_request &r)
{
  for (int glyph : {1, 7, 64}) {
    int width = 0, height = 0;
    popup_text_client_size(r.columns, r.rows, glyph, glyph * 2, &width, &height);
    // At least one character of each, at most a thousand.
    fuzz_check(width >= glyph + 4 && width <= 1000 * glyph + 4);
    fuzz_check(height >= glyph * 2 && height <= 1000 * glyph * 2 + glyph + 2);

    const button_place display = popup_display_place(width, height);
    fuzz_check(display.shown && display.w >= 1 && display.h >= 1 && display.x + display.w <= width);

    const int count = (int)(r.title.size() % (POPUP_LIMIT + 1));
    const popup_row_layout row = popup_button_row(0, 0, width, glyph * 3, count, (int)r.rows);
    fuzz_check((int)row.buttons.size() == count);
    int shown = 0;
    for (const button_place &b : row.buttons) {
      fuzz_check(b.w >= 1 && b.h == b.w);
      if (b.shown) {
        ++shown;
        fuzz_check(b.x >= 0 && b.x + b.w <= width);
        // Never under an arrow.
        if (row.back.shown)
          fuzz_check(b.x >= row.back.x + row.back.w && b.x + b.w <= row.forward.x);
      }
    }
    fuzz_check(shown == std::min(row.per_page, count));
    fuzz_check(row.first >= 0 && (count == 0 || row.first < count));

    // The text size's numbers as a remembered position.
    for (int screen : {1, 640, 1920}) {
      const popup_position p = check_popup_position(r.columns, r.rows, width, screen, screen * 5 / 8);
      fuzz_check(p.x_reset ? p.x == POPUP_DEFAULT_POSITION : p.x == r.columns);
      fuzz_check(p.y_reset ? p.y == POPUP_DEFAULT_POSITION : p.y == r.rows);
      if (!p.x_reset)
        fuzz_check(p.x + width / 2 >= 1 && p.x + width / 2 <= screen);
      if (!p.y_reset)
        fuzz_check(p.y >= 0 && p.y < screen * 5 / 8 - 20);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const char *text = reinterpret_cast<const char *>(data);
  const window_create_request whole = parse_window_create(text, (int)size);
  check_request(whole);
  // A NUL ends the payload: the same as the text before the first one.
  const size_t before_nul = strnlen(text, size);
  const window_create_request cut = parse_window_create(text, (int)before_nul);
  fuzz_check(cut.error == whole.error && cut.name == whole.name && cut.title == whole.title &&
             cut.refresh_command == whole.refresh_command && cut.columns == whole.columns && cut.rows == whole.rows);
  if (whole.error == window_create_request::OK)
    check_layout(whole);

  // The records one after the other, as the manager keeps them.
  std::vector<popup> owned;
  owned.reserve(POPUP_LIMIT);
  popup_lists<popup> lists;
  for (size_t at = 0; at <= size;) {
    const size_t length = strnlen(text + at, size - at);
    const window_create_request r = parse_window_create(text + at, (int)length);
    check_request(r);
    at += length + 1;
    if (r.error != window_create_request::OK)
      continue;
    if (lists.find_if([&](const popup *p) { return p->name == r.name; }))
      continue;
    if (lists.count() >= POPUP_LIMIT)
      continue;
    owned.push_back(popup{r.name});
    lists.add(&owned.back(), r.menuonly);
  }
  fuzz_check(lists.count() == (int)owned.size() && lists.count() <= POPUP_LIMIT);
  fuzz_check(!lists.nth(0) && !lists.nth(lists.count() + 1));
  for (int n = 1; n <= lists.count(); ++n)
    fuzz_check(lists.nth(n) != nullptr);
  // Newest first, in the row and then among the menu-only ones.
  if (!lists.panel.empty())
    fuzz_check(lists.nth(1) == lists.panel.front());
  return 0;
}
