// The main window's button groups: creating them, the room they take in the
// layout, placing them, and what a pressed button asks of the window.
#include <algorithm>
#include <vector>

#include "app/main_window.h"
#include "audio/audio_engine.h"
#include "config/config_store.h"
#include "panels/button_groups.h"

namespace {


// Presses go through the window's command path; then typing goes on in the
// command line and the main display follows new text again.
class main_window_button_host : public button_host {
public:
  void handle_async_control_command(const char *line, int echo) override
  {
    if (main_window)
      main_window->handle_async_control_command(line, echo);
  }
  int logged_in() override { return main_window && main_window->login_state == 2; }
  void return_focus(wxWindow *clicked) override
  {
    transfer_focus_main(clicked);
    if (main_window)
      main_window->enable_scrolling();
  }
  // Creating the click plays it (and drops it at once while sound is off).
  void click_sound() override { new vesk_audio_noise_tick(); }
};

main_window_button_host button_host_of_main_window;

} // namespace

void vesk_mw::create_button_panels()
{
  direction_buttons = new vesk_direction_buttons(this);
  hint_buttons = new vesk_hint_buttons(this);
  fkey_manager = new vesk_fkey_manager(this);
  set_vesk_button_host(&button_host_of_main_window);
}

void vesk_mw::destroy_button_panels()
{
  if (vesk_button_host() == &button_host_of_main_window)
    set_vesk_button_host(nullptr);
  delete direction_buttons;
  delete hint_buttons;
  delete fkey_manager;
  direction_buttons = nullptr;
  hint_buttons = nullptr;
  fkey_manager = nullptr;
}

void vesk_mw::add_button_layout_input(layout_input &in) const
{
  in.direction_buttons = direction_buttons && MConfig::GetDirectionButton();
  in.hint_buttons = hint_buttons && MConfig::GetHintButton();
  in.fkey_buttons = fkey_manager && MConfig::GetFkeyButton();
  // The right column is as wide and the direction buttons as high as the
  // direction buttons need, whether or not they are shown.
  if (direction_buttons) {
    in.buttons_min_w = direction_buttons->get_min_xsize();
    in.buttons_min_h = direction_buttons->get_min_ysize();
  }
  // The rows are as high as the function keys need for two caption lines
  // (the popup row alongside takes the same height).
  in.button_row_height = in.fkey_buttons ? fkey_manager->row_height() : 46;
  in.fkey_min_w = fkey_manager ? fkey_manager->row_width(in.button_row_height)
                               : vesk_fkey_manager::calc_min_xsize(in.button_row_height);
  // How far down the enabled hint buttons reach below the group's top.
  in.hint_extent = 0;
  if (hint_buttons) {
    std::vector<bool> enabled;
    for (vesk_command_button *b : hint_buttons->buttons)
      enabled.push_back(b->is_enabled() != 0);
    for (const button_place &p : hint_button_layout(enabled, 0, 0))
      if (p.shown)
        in.hint_extent = std::max(in.hint_extent, p.y + p.h);
  }
}

void vesk_mw::button_rows_changed()
{
  if (!mw_constructor_finished)
    return;
  const layout_input in = gather_layout_input(0, 0);
  const int need[4] = {in.fkey_min_w, in.hint_extent, in.popup_count, in.button_row_height};
  if (std::equal(need, need + 4, button_rows_need))
    return;
  std::copy(need, need + 4, button_rows_need);
  resize();
  const wxSize minimum = GetMinClientSize(), now = GetClientSize();
  if (now.x < minimum.x || now.y < minimum.y)
    SetClientSize(wxSize(std::max(now.x, minimum.x), std::max(now.y, minimum.y)));
}

void vesk_mw::place_button_panels(const layout_result &r)
{
  struct {
    vesk_transparent_window *group;
    const layout_rect &place;
  } groups[] = {
      {direction_buttons, r.direction_buttons},
      {hint_buttons, r.hint_buttons},
      {fkey_manager, r.fkey_row},
  };
  for (auto &g : groups) {
    if (!g.group)
      continue;
    if (g.place.shown)
      g.group->SetSize(g.place.x, g.place.y, g.place.w, g.place.h);
    g.group->Show(g.place.shown ? 1 : 0);
  }
}

void vesk_mw::button_panels_disconnected()
{
  if (direction_buttons)
    direction_buttons->disable();
  if (hint_buttons) {
    hint_buttons->disable_cmd_buttons();
    hint_buttons->enable_disconnected_buttons();
  }
}

void vesk_mw::function_key_sent(const char *command)
{
  if (fkey_manager)
    fkey_manager->show_key_press(command);
}
