// "//find TEXT": finding text in the main display's scrollback. The search
// walks the text store (so it finds what scrolled out of view, and a word
// split by a colour change or a wrap), newest match first; the match is
// selected and scrolled into the middle of the view, and a line says which
// match of how many it is. "//find" alone, or the same text again, goes to
// the next older match; what arrived after the search began is left out.
#include <string>

#include "app/main_window.h"
#include "text/textctrl.h"
#include "util/debug_log.h"

namespace {

std::string trimmed(const char *text)
{
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.pop_back();
  return s;
}

} // namespace

void vesk_mw::find_command(const char *argument)
{
  vesk_textctrl *store = main_text_display->text_control;
  const std::string needle = trimmed(argument);
  if (needle.empty() && find_state.needle().empty()) {
    main_display_report("Give the text to find: //find TEXT (then //find alone for older matches).");
    return;
  }
  if (needle.empty() || needle == find_state.needle()) {
    find_state.refresh(*store);
    find_state.step(+1);
  } else {
    find_state.search(*store, needle, store->end_chunk_number());
  }
  const int total = (int)find_state.matches().size();
  if (total == 0) {
    main_display_report("No match in the scrollback.");
    return;
  }
  const text_match m = find_state.matches()[(size_t)find_state.current()];
  int column = 0;
  int line = store->line_of_position(m.chunk, m.offset, &column);
  if (line < 0) {
    main_display_report("No match in the scrollback.");
    return;
  }
  // The match may run on over a wrap: its last character's line and column.
  int end_line = line, end_column = column + m.length - 1;
  while (end_column >= store->line_length(end_line) && end_line < store->last_line) {
    end_column -= store->line_length(end_line);
    ++end_line;
  }
  store->anchor_line = line;
  store->anchor_offset = column;
  store->cursor_line = end_line;
  store->cursor_offset = end_column;
  store->selection_active = 1;
  store->set_ordered_selection();

  // The report first (it adds a line), then the view moves to the match.
  std::string text = "Match " + std::to_string(find_state.current_from_newest()) + " of " + std::to_string(total) +
                     ", counted from the newest (//find again for an older one).";
  main_display_report(text.c_str());
  VESK_LOG(2, "vesk_mw::find_command() - match %d of %d at line %d, column %d.\n", find_state.current_from_newest(),
           total, line, column);
  disable_scrolling();
  int top = line - store->get_visible_line_count() / 2;
  main_text_display->disable_and_set_scroll_position(top < 0 ? 0 : top);
  main_text_display->refresh_text();
}
