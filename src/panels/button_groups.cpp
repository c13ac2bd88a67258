/*
 * Runs three groups of buttons laid over a parent window: the direction buttons, the hint buttons
 * and the function-key buttons. Each group is a transparent window. It creates its buttons as
 * children of its own parent, not of itself, and deletes them in its destructor. Which button a
 * record sets, its caption and where buttons go come from helpers such as decide_hint_button,
 * hint_button_layout and fkey_button_layout. The methods here apply those results through each
 * group's x and y fields and its shown flag. Visibility follows show_handler; the hint and fkey
 * buttons change whenever records arrive.
 */
#include "panels/button_groups.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/display_globals.h"
#include "gfx/font.h"
#include "net/tag_dispatch.h"
#include "util/debug_log.h"

// ---------------------------------------------------------------------------
// Direction buttons

vesk_direction_buttons::vesk_direction_buttons(wxWindow *parent) : vesk_transparent_window(parent)
{
  // Siblings on the parent, hidden until show_handler shows them; this group deletes them.
  for (vesk_command_button *&b : buttons) {
    b = new vesk_command_button(parent);
    b->Hide();
  }
  shown = 0;
}

vesk_direction_buttons::~vesk_direction_buttons()
{
  for (vesk_command_button *b : buttons)
    delete b;
}

void vesk_direction_buttons::initial_setup()
{
  // Every button starts highlighted but disabled; commands enable them later.
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
    buttons[i]->setup(direction_buttons_table[i].caption, direction_buttons_table[i].command, 0);
    buttons[i]->set_highlight(1);
  }
  disable();
}

void vesk_direction_buttons::enable()
{
  for (vesk_command_button *b : buttons)
    b->set_enabled(1);
}

void vesk_direction_buttons::disable()
{
  for (vesk_command_button *b : buttons)
    b->set_enabled(0);
}

void vesk_direction_buttons::enable(int exits)
{
  // A bad mask is logged and leaves every button as it was.
  if (!exits_value_is_valid(exits)) {
    VESK_LOG(2, "Warning in vesk_direction_buttons::enable(), bogus exits value %d.  Ignoring.\n", exits);
    return;
  }
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
    // A negative result leaves that button's highlight unchanged; the enabled state is not
    // touched.
    int lit = direction_highlight(i, exits);
    if (lit >= 0)
      buttons[i]->set_highlight(lit);
  }
}

void vesk_direction_buttons::show_handler(int s)
{
  // Positioned before they become visible, so they never appear at a stale place.
  if (s)
    resize();
  for (vesk_command_button *b : buttons)
    b->Show(s != 0);
}

void vesk_direction_buttons::resize()
{
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
    const direction_button_def &d = direction_buttons_table[i];
    // Each button sits at the group's origin plus its table offset.
    buttons[i]->SetSize(x + d.x, y + d.y, d.w, d.h);
  }
}

void vesk_direction_buttons::change_theme()
{
  for (vesk_command_button *b : buttons)
    b->redraw_bitmaps();
}

// ---------------------------------------------------------------------------
// Hint buttons

vesk_hint_buttons::vesk_hint_buttons(wxWindow *parent) : vesk_transparent_window(parent)
{
  for (vesk_command_button *&b : buttons) {
    b = new vesk_command_button(parent);
    b->Hide();
  }
  shown = 0;
}

vesk_hint_buttons::~vesk_hint_buttons()
{
  for (vesk_command_button *b : buttons)
    delete b;
}

void vesk_hint_buttons::relayout_if_shown()
{
  // resize() also shows and hides buttons, so it runs only while the group is shown.
  if (shown)
    resize();
}

void vesk_hint_buttons::setup_button(const char *record_name, const char *payload)
{
  hint_button_setup d = decide_hint_button(record_name, payload);
  switch (d.kind) {
  case hint_button_setup::IGNORED:
    return;
  case hint_button_setup::BOGUS:
    VESK_LOG(2, "Warning in vesk_hint_buttons::setup_button(), requested button number %d is bogus.  Ignoring.\n",
             d.number);
    return;
  case hint_button_setup::SET:
    break;
  }
  // Button numbers are 1-based.
  vesk_command_button *b = buttons[d.number - 1];
  // The same flag drives enabling and highlight.
  b->setup(d.caption.c_str(), d.command.c_str(), d.enabled ? 1 : 0);
  b->set_highlight(d.enabled ? 1 : 0);
  // A change of enabled state can change which buttons the layout shows.
  relayout_if_shown();
}

void vesk_hint_buttons::clear()
{
  for (vesk_command_button *b : buttons)
    b->clear();
  relayout_if_shown();
}

void vesk_hint_buttons::disable_cmd_buttons()
{
  for (vesk_command_button *b : buttons)
    b->setup("", "", 0);
  relayout_if_shown();
}

void vesk_hint_buttons::enable_disconnected_buttons()
{
  // Only the first and last buttons are set, and no relayout follows.
  buttons[0]->setup("Connect", "connect", 1);
  buttons[0]->set_highlight(1);
  buttons[HINT_BUTTON_COUNT - 1]->setup("Quit", "quit", 1);
  buttons[HINT_BUTTON_COUNT - 1]->set_highlight(1);
}

void vesk_hint_buttons::start_newbie_demo_mode_flashing()
{
  for (vesk_command_button *b : buttons)
    b->start_newbie_demo_mode_flashing();
}

void vesk_hint_buttons::show_handler(int s)
{
  if (s) {
    resize();
    return;
  }
  // Hiding covers every button; showing goes through resize(), which shows only those the layout
  // places.
  for (vesk_command_button *b : buttons)
    b->Hide();
}

void vesk_hint_buttons::resize()
{
  if (!shown)
    return;
  // The enabled flags, in button order, decide the layout; places come back in the same order.
  std::vector<bool> enabled;
  for (vesk_command_button *b : buttons)
    enabled.push_back(b->is_enabled() != 0);
  std::vector<button_place> places = hint_button_layout(enabled, x, y);
  for (int i = 0; i < HINT_BUTTON_COUNT; ++i) {
    const button_place &p = places[(size_t)i];
    if (!p.shown) {
      buttons[i]->Hide();
      continue;
    }
    buttons[i]->SetSize(p.x, p.y, p.w, p.h);
    buttons[i]->Show(true);
    // A button shown again is repainted at its new place.
    buttons[i]->repaint();
  }
}

void vesk_hint_buttons::change_theme()
{
  for (vesk_command_button *b : buttons)
    b->redraw_bitmaps();
}

// ---------------------------------------------------------------------------
// Function keys

vesk_fkey_manager::vesk_fkey_manager(wxWindow *parent) : vesk_transparent_window(parent)
{
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i) {
    // Function-key buttons are numbered from 1.
    buttons[i] = new vesk_fkey_button(parent, i + 1);
    buttons[i]->Hide();
  }
  shown = 0;
}

vesk_fkey_manager::~vesk_fkey_manager()
{
  for (vesk_fkey_button *b : buttons)
    delete b;
}

void vesk_fkey_manager::setup_button(const char *record_name, const char *payload)
{
  fkey_button_setup d = decide_fkey_button(record_name, payload);
  switch (d.kind) {
  case fkey_button_setup::SET:
    buttons[d.number - 1]->setup(d.label.c_str(), 1, 0);
    break;
  case fkey_button_setup::CLEAR:
    buttons[d.number - 1]->clear();
    break;
  case fkey_button_setup::IGNORED:
    break;
  case fkey_button_setup::BOGUS:
    VESK_LOG(2, "Warning in vesk_fkey_manager::setup_button(), requested button number %d is bogus.  Ignoring.\n",
             d.number);
    break;
  }
}

void vesk_fkey_manager::enable_buttons(int flag)
{
  for (vesk_fkey_button *b : buttons)
    b->set_enable(flag);
}

void vesk_fkey_manager::clear_buttons()
{
  for (vesk_fkey_button *b : buttons)
    b->clear();
}

void vesk_fkey_manager::show_key_press(const char *command)
{
  // Accepts exactly "f01" to "f08" (the fourth character must end the string), and only while
  // shown; '1' to '8' pick buttons 0-7.
  if (!shown || !command || command[0] != 'f' || command[1] != '0' || command[2] < '1' || command[2] > '8' ||
      command[3])
    return;
  buttons[command[2] - '1']->show_press(FKEY_PRESS_SHOWN_MS);
}

void vesk_fkey_manager::show_handler(int s)
{
  for (vesk_fkey_button *b : buttons)
    b->Show(s != 0);
}

int vesk_fkey_manager::row_height() const
{
  // A missing font leaves its height at 0.
  int key_height = 0, line_height = 0;
  if (global_button_small_font)
    global_button_small_font->GetTextSize("F8", nullptr, &key_height);
  if (global_button_large_font)
    global_button_large_font->GetCharacterSize('A', nullptr, &line_height);
  return fkey_row_height(fkey_button_side(key_height, line_height));
}

std::vector<int> vesk_fkey_manager::button_widths(int h) const
{
  // The button side is the row height less 5, at least 1; each label's width is capped at
  // FKEY_MAX_WIDTH_SQUARES sides.
  const int side = std::max(h - 5, 1);
  const char_width_fn widths = font_char_widths(global_button_large_font);
  std::vector<int> out;
  for (const vesk_fkey_button *b : buttons)
    out.push_back(fkey_button_width(widths, b->label.c_str(), side, FKEY_MAX_WIDTH_SQUARES * side));
  return out;
}

int vesk_fkey_manager::row_width(int h) const { return fkey_min_width(h, button_widths(h)); }

void vesk_fkey_manager::resize()
{
  // Widths are computed from the current height on every layout.
  std::vector<button_place> places = fkey_button_layout(x, y, height, button_widths(height));
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i) {
    const button_place &p = places[(size_t)i];
    buttons[i]->SetSize(p.x, p.y, p.w, p.h);
  }
}

void vesk_fkey_manager::change_theme()
{
  // Also after a change of the button fonts: the captions are fitted anew.
  for (vesk_fkey_button *b : buttons)
    b->resize(0);
}
