// The main window's size: the smallest size at which every panel still gets
// room, and the size and position remembered in the system configuration
// across runs. Both are the frame's outer rectangle (the window manager's
// decorations included): the toolkit reports and places a top-level window
// by that rectangle.
#include <wx/display.h>

#include "app/main_window.h"
#include "app/window_geometry.h"
#include "config/config_store.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

namespace {

// The text display's smallest useful width, and its height besides the
// vertical scroll bar's own minimum.
enum { TEXT_MIN_WIDTH = 120, TEXT_MIN_HEIGHT = 40, TEXT_FRAME = 4 };

// The usable area of every screen (without the desktop's panels).
std::vector<geometry_rect> screen_rects()
{
  std::vector<geometry_rect> screens;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    wxRect r = wxDisplay(i).GetClientArea();
    geometry_rect g;
    g.x = r.x;
    g.y = r.y;
    g.w = r.width;
    g.h = r.height;
    screens.push_back(g);
  }
  return screens;
}

} // namespace

void vesk_mw::update_minimum_size()
{
  int scrollbar = main_text_display && main_text_display->scroll_bar
                      ? main_text_display->scroll_bar->GetBestSize().GetHeight()
                      : 0;
  int text_min_h = std::max(scrollbar, (int)TEXT_MIN_HEIGHT) + TEXT_FRAME;
  int w = 0, h = 0;
  layout_minimum_client_size(gather_layout_input(0, 0), TEXT_MIN_WIDTH, text_min_h, &w, &h);
  // Narrower than its menus, the menu bar would be laid out at less than it
  // needs (GTK warns of it).
  w = std::max(w, menu_bar_width);
  if (GetMinClientSize() != wxSize(w, h))
    SetMinClientSize(wxSize(w, h));
}

void vesk_mw::note_start_position()
{
  start_position = GetPosition();
  start_position_known = 1;
}

void vesk_mw::remember_window_geometry()
{
  // A maximised, full-screen or minimised window keeps the normal size and
  // place it had before.
  if (!IsShown() || IsIconized() || IsMaximized() || IsFullScreen())
    return;
  const wxRect r = GetRect();
  if (r.width < 1 || r.height < 1)
    return;
  main_window_geometry.width = r.width;
  main_window_geometry.height = r.height;
  if (main_window_geometry.has_position || (start_position_known && r.GetPosition() != start_position)) {
    main_window_geometry.has_position = true;
    main_window_geometry.x = r.x;
    main_window_geometry.y = r.y;
  }
}

void vesk_initial_window_geometry(wxPoint *position, wxSize *size)
{
  const saved_window_geometry &g = main_window_geometry;
  geometry_rect saved;
  saved.x = g.has_position ? g.x : 0;
  saved.y = g.has_position ? g.y : 0;
  saved.w = g.width;
  saved.h = g.height;
  const geometry_rect r = clamp_window_rect(saved, screen_rects());
  *size = wxSize(r.w, r.h);
  *position = g.has_position ? wxPoint(r.x, r.y) : wxDefaultPosition;
  if (g.has_position && (r.x != g.x || r.y != g.y || r.w != g.width || r.h != g.height))
    VESK_LOG(2, "vesk_initial_window_geometry() - saved window %d, %d, %d x %d moved onto a screen: %d, %d, %d x %d.\n",
             g.x, g.y, g.width, g.height, r.x, r.y, r.w, r.h);
}

void vesk_mw::place_at_saved_position()
{
  if (!main_window_geometry.has_position || IsMaximized() || IsFullScreen())
    return;
  wxPoint position;
  wxSize size;
  vesk_initial_window_geometry(&position, &size);
  // The frame's outer rectangle, as it was saved.
  SetSize(position.x, position.y, size.x, size.y);
}
