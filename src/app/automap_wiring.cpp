// The main window's side of the automap: creating the floating frame and the
// display, docking the display in the main window (or in the main text
// display's text area in the Embedded layout) or floating it in its frame,
// switching it on and off, its size steps, its place in the layout, and the
// records that feed it.
#include <algorithm>

#include "app/main_window.h"
#include "config/config_store.h"
#include "panels/automap.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

// Both windows start with the main window as parent, and the main text display keeps the display
// as its docked map; set_automap_dock_state later moves the display where the settings put it.
void vesk_mw::create_automap_panels()
{
  global_automap_frame = new vesk_automap_frame(this, wxID_ANY, "Ombrith Map");
  global_automap_display = new vesk_automap_display(this, wxID_ANY, "main automap");
  main_text_display->docked_automap = global_automap_display;
}

void vesk_mw::set_automap_dock_state()
{
  vesk_automap_display *display = global_automap_display;
  vesk_automap_frame *frame = global_automap_frame;
  // Does nothing until create_automap_panels has made both windows.
  if (!display || !frame)
    return;
  const bool enabled = MConfig::GetAutomapEnable() != 0;
  display->Show(enabled);
  if (MConfig::GetAutomapDocked()) {
    // Docked: the display's parent is the main window, or the main text display's text control in
    // the Embedded layout. Reparent runs only when the parent differs, and the floating frame is
    // always hidden.
    wxWindow *home = this;
    if (MConfig::GetLayout() == LAYOUT_EMBEDDED)
      home = main_text_display->text_control;
    if (display->GetParent() != home)
      display->Reparent(home);
    frame->Hide();
  } else {
    // Floating: the display sits at 0,0 in the frame at its own size, and the frame's client area
    // matches it, so a 200x150 map gives a 200x150 client area; the frame is shown only while the
    // map is enabled.
    if (display->GetParent() != frame)
      display->Reparent(frame);
    display->SetSize(0, 0, display->get_x_size(), display->get_y_size());
    frame->SetClientSize(display->get_x_size(), display->get_y_size());
    show_floating_automap_frame(enabled);
  }
}

void vesk_mw::enable_automap()
{
  vesk_automap_display *display = global_automap_display;
  vesk_automap_frame *frame = global_automap_frame;
  if (!display || !frame)
    return;
  // The frame is shown only when the map is enabled and not docked, but disabling hides the frame
  // whatever the dock state.
  if (MConfig::GetAutomapEnable()) {
    if (!MConfig::GetAutomapDocked())
      show_floating_automap_frame(true);
    display->Show();
  } else {
    show_floating_automap_frame(false);
    display->Hide();
  }
}

void vesk_mw::set_automap_display_enable(int enable)
{
  // The stored value is normalised to 0 or 1 and read back for the menu option; then menu items,
  // windows and layout follow in that order.
  MConfig::SetAutomapEnable(enable ? 1 : 0);
  sync_menu_option(PREF_AUTOMAP_DISPLAY, MConfig::GetAutomapEnable());
  enable_menu_items();
  enable_automap();
  resize();
}

void vesk_mw::toggle_automap_display() { set_automap_display_enable(MConfig::GetAutomapEnable() ? 0 : 1); }

void vesk_mw::incr_automap_size()
{
  if (!global_automap_display)
    return;
  // Each size change reruns the layout, since the map's share of the window depends on its size.
  global_automap_display->incr_size();
  resize();
  Refresh();
}

void vesk_mw::decr_automap_size()
{
  if (!global_automap_display)
    return;
  global_automap_display->decr_size();
  resize();
  Refresh();
}

void vesk_mw::set_automap_size(int size)
{
  if (!global_automap_display)
    return;
  global_automap_display->set_size(size);
  resize();
  Refresh();
}

void vesk_mw::refresh_automap_prefs()
{
  vesk_automap_display *display = global_automap_display;
  if (!display)
    return;
  // A character of its own may keep another size, dock and switch.
  const int size = std::max(MConfig::GetAutomapSize(), (int)AUTOMAP_MIN_SIZE);
  // The stored size is raised to at least AUTOMAP_MIN_SIZE, and set_size runs only when that
  // differs from the model's current size; dock state and visibility are then applied again.
  if (size != display->renderer->model.map_size)
    display->set_size(size);
  set_automap_dock_state();
  enable_automap();
}

void vesk_mw::place_automap(const layout_result &r)
{
  vesk_automap_display *display = global_automap_display;
  if (!display)
    return;
  // A floating map gets the layout's floating rectangle as the frame's client area, with the
  // display at 0,0 in it. A docked map gets its rectangle within its parent. When neither is
  // shown, nothing is resized.
  if (r.floating_automap.shown) {
    if (global_automap_frame)
      global_automap_frame->SetClientSize(r.floating_automap.w, r.floating_automap.h);
    display->SetSize(0, 0, r.floating_automap.w, r.floating_automap.h);
  } else if (r.automap.shown) {
    display->SetSize(r.automap.x, r.automap.y, r.automap.w, r.automap.h);
  }
}

void vesk_mw::automap_record(record_kind kind, const char *data, int length)
{
  vesk_automap_display *display = global_automap_display;
  if (!display)
    return;
  // Map data and walk failures go to the renderer and area names to the display; combat records
  // switch combat mode on and off. Any other record kind is ignored, as is every record before the
  // display exists.
  switch (kind) {
  case REC_MAP:
    display->renderer->display_socket_data(data, length);
    break;
  case REC_WALKFAIL:
    display->renderer->walk_fail(data);
    break;
  case REC_AREANAME:
    display->set_area_name(data);
    break;
  case REC_COMBAT:
    display->set_combat_mode();
    break;
  case REC_NCOMBAT:
    display->clear_combat_mode();
    break;
  default:
    break;
  }
}

void vesk_mw::set_automap_exits(int exits)
{
  if (global_automap_display)
    global_automap_display->renderer->set_exits(exits);
}

void vesk_mw::flash_automap()
{
  if (global_automap_display)
    global_automap_display->start_newbie_demo_mode_flashing();
}

void vesk_mw::clear_automap()
{
  if (global_automap_display)
    global_automap_display->full_clear();
}

namespace {

// The map's windows reach the main window through this host.
class main_window_automap_host : public automap_window_host {
public:
  // A login_state of 2 counts as logged in. The map's walk commands go through the control command
  // path with echo on, and closing the floating frame switches the map off the same way the menu
  // does.
  bool logged_in() override { return main_window && main_window->login_state == 2; }
  void walk(const char *command) override
  {
    if (main_window)
      main_window->handle_async_control_command(command, 1);
  }
  void frame_closed() override
  {
    if (main_window)
      main_window->set_automap_display_enable(0);
  }
};

} // namespace

void install_main_window_automap_host()
{
  // A function-local static lives until the program ends, so the pointer handed over stays valid.
  static main_window_automap_host host;
  set_automap_window_host(&host);
}
