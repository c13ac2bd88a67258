/*
 * Ties the automap model to wxWidgets windows: the renderer owns the model and a cached map
 * bitmap, redraws that bitmap when the model calls redraw_map, and blits it into each repaint. The
 * display draws the title strip and frame and sizes itself around the renderer, and the frame is a
 * floating tool window that turns a close into a request to the host. All three ask the installed
 * automap_window_host whether a character is logged in, so the map stays black until a host says
 * so. Each destructor resets its global pointer only while that pointer still names the object
 * being destroyed.
 */
#include "panels/automap.h"

#include <algorithm>

#include "audio/audio_engine.h"
#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/focus_return.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "net/tag_dispatch.h"
#include "panels/automap_draw.h"
#include "util/debug_log.h"

vesk_automap_frame *global_automap_frame = nullptr;
vesk_automap_display *global_automap_display = nullptr;

namespace {
// Fallback host whose base-class defaults report no login, ignore walks and ignore frame closes.
automap_window_host no_window;
automap_window_host *installed_host = nullptr;

// Asked anew on every paint and mouse event, so a change of host or login shows at the next
// repaint.
bool player_logged_in() { return installed_automap_window_host().logged_in(); }

// The renderer's side for the configured map size.
int configured_view_size() { return 18 * std::max(MConfig::GetAutomapSize(), (int)AUTOMAP_MIN_SIZE) + 3; }
} // namespace

automap_window_host &installed_automap_window_host() { return installed_host ? *installed_host : no_window; }

// Passing null goes back to the inert default host; the object is not owned here and has to stay
// alive while installed.
void set_automap_window_host(automap_window_host *host) { installed_host = host; }

// ---------------------------------------------------------------------------
// Renderer

wxBEGIN_EVENT_TABLE(vesk_automap_renderer, vesk_embedded_window)
  EVT_LEFT_DOWN(vesk_automap_renderer::mouse_event_handler)
  EVT_LEFT_UP(vesk_automap_renderer::mouse_event_handler)
  EVT_LEFT_DCLICK(vesk_automap_renderer::mouse_event_handler)
  EVT_RIGHT_DOWN(vesk_automap_renderer::mouse_event_handler)
  EVT_RIGHT_UP(vesk_automap_renderer::mouse_event_handler)
  EVT_MOTION(vesk_automap_renderer::mouse_event_handler)
  EVT_ENTER_WINDOW(vesk_automap_renderer::mouse_event_handler)
  EVT_LEAVE_WINDOW(vesk_automap_renderer::mouse_event_handler)
  EVT_SET_FOCUS(vesk_automap_renderer::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_automap_renderer::vesk_automap_renderer(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name, wxPoint(1, 22), wxSize(configured_view_size(), configured_view_size())),
      model(MConfig::GetAutomapSize(), this), map_bitmap(new vesk_bitmap(model.map_extent + 1, model.map_extent + 1))
{
  // Until redraw_map first runs, repaint_dc blits this black bitmap.
  map_bitmap->Clear(vesk_BLACK);
}

// Nonzero keeps the renderer animating; once the model's transition ends it returns 0 and leaves
// the list until transition_started adds it again.
int vesk_automap_renderer::animation_callback(int)
{
  model.periodic_update();
  return model.transition_active;
}

vesk_automap_renderer::~vesk_automap_renderer()
{
  delete map_bitmap;
  map_bitmap = nullptr;
}

// Empty: the renderer's size is set by the display's fit_renderer and by size_changed.
void vesk_automap_renderer::resize(int) {}

void vesk_automap_renderer::repaint_dc(vesk_bitmap &b)
{
  automap_draw_view(b, model, *map_bitmap, player_logged_in(), global_font);
}

void vesk_automap_renderer::redraw_map()
{
  // The model's map_extent changes with the map size, so the cached bitmap is replaced whenever
  // its side no longer matches; an extent of 200 needs a 201 x 201 bitmap.
  const int side = model.map_extent + 1;
  if (!map_bitmap || map_bitmap->GetWidth() != side || map_bitmap->GetHeight() != side) {
    delete map_bitmap;
    map_bitmap = new vesk_bitmap(side, side);
  }
  // Logged out, the cache is blanked rather than drawn, matching the black view repaint_dc then
  // shows.
  if (player_logged_in())
    automap_draw_map(*map_bitmap, model.grid, model.map_size);
  else
    map_bitmap->Clear(vesk_BLACK);
}

void vesk_automap_renderer::display_socket_data(const char *data, int length) { model.display_socket_data(data, length); }

void vesk_automap_renderer::walk_fail(const char *data) { model.walk_fail(data); }

void vesk_automap_renderer::set_exits(int mask)
{
  // The same refusal as the direction buttons': a malformed exits word
  // lights no arrow and leaves the last good exits in place.
  if (!exits_value_is_valid(mask)) {
    VESK_LOG(2, "Warning in vesk_automap_renderer::set_exits(), bogus exits value %d.  Ignoring.\n", mask);
    return;
  }
  // An unchanged mask costs no repaint.
  if (model.exits_mask == mask)
    return;
  model.set_exits(mask);
  // Exit arrows are only drawn while the pointer is inside, so otherwise the new mask waits for
  // the next repaint.
  if (model.mouse_inside)
    repaint();
}

// Creating the bump plays it (and drops it at once while sound is off).
void vesk_automap_renderer::wall_bump() { new vesk_audio_wall_bump(); }

void vesk_automap_renderer::size_changed(int size)
{
  // Stores the size so a newly built renderer starts at it, then matches the window to the model's
  // new view size.
  MConfig::SetAutomapSize(size);
  SetSize(model.view_size, model.view_size);
}

void vesk_automap_renderer::mouse_event_handler(wxMouseEvent &event)
{
  // Skip lets the event go on to other handlers after this one.
  event.Skip();
  if (!player_logged_in())
    return;
  const int px = event.GetX(), py = event.GetY();
  // Collects whether any hover state moved, so one repaint covers all of this event's changes.
  bool changed = false;
  if (event.Entering())
    changed = model.pointer_entered();
  else if (event.Leaving())
    changed = model.pointer_left();
  else if (!model.mouse_inside)
    changed = model.pointer_moved(px, py);

  // Hit-tested for every event kind, including leave, so hover_sector follows the pointer out.
  const int sector = model.sector_at(px, py);
  if (event.LeftDown()) {
    // A null command means the click fell on no arrow; focus returns to the main window either
    // way.
    if (const char *command = automap_sector_command(sector)) {
      VESK_LOG(3, "vesk_automap_renderer::mouse_event_handler() - walking %s.\n", command);
      installed_automap_window_host().walk(command);
    }
    transfer_focus_main(this);
  }
  if (sector != model.hover_sector) {
    model.hover_sector = sector;
    changed = true;
  }
  if (changed)
    repaint();
}

// Any focus the renderer gets is handed straight back to the main window.
void vesk_automap_renderer::OnFocusGot(wxFocusEvent &) { transfer_focus_main(this); }

// ---------------------------------------------------------------------------
// Display

wxBEGIN_EVENT_TABLE(vesk_automap_display, vesk_embedded_window)
  EVT_SET_FOCUS(vesk_automap_display::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_automap_display::vesk_automap_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name), renderer(nullptr), combat_mode(0)
{
  // The renderer reads its size from the configuration, so the display can only fit itself once it
  // exists.
  renderer = new vesk_automap_renderer(this, wxID_ANY, name + " renderer");
  fit_renderer();
}

vesk_automap_display::~vesk_automap_display()
{
  if (global_automap_display == this)
    global_automap_display = nullptr;
}

void vesk_automap_display::resize(int) {}

// One frame pixel on each side: a 93-pixel view makes the display 95 wide.
int vesk_automap_display::get_x_size() const { return renderer->get_view_size() + 2; }

// The top frame line, title strip and divider take rows 0 to 21, plus one bottom frame row: a
// 93-pixel view gives 116.
int vesk_automap_display::get_y_size() const { return renderer->get_view_size() + 23; }

void vesk_automap_display::fit_renderer()
{
  const int D = renderer->get_view_size();
  SetSize(get_x_size(), get_y_size());
  // Placed just below the divider at row 21 and inside the left frame column.
  renderer->SetSize(1, 22, D, D);
  repaint();
}

void vesk_automap_display::repaint_dc(vesk_bitmap &b)
{
  automap_title title;
  title.logged_in = player_logged_in();
  title.combat = combat_mode != 0;
  title.area_name = area_name.text;
  // While the attention flash runs, the frame takes its colour instead of the theme's.
  const vesk_color frame = attention_flash_active() ? attention_flash_colour() : button_theme_colour(0);
  const vesk_font *font = global_button_small_font ? global_button_small_font : global_font;
  automap_draw_display(b, b.GetWidth(), b.GetHeight(), title, font, frame);
}

int vesk_automap_display::animation_callback(int elapsed_ms)
{
  // Repaints only when the step count has changed since the last frame shown.
  if (anim_steps != anim_shown) {
    anim_shown = anim_steps;
    repaint();
  }
  // Stays on the animation list while steps remain and animation_step asks to go on.
  return anim_steps > 0 && animation_step(elapsed_ms);
}

void vesk_automap_display::set_area_name(const char *name)
{
  // A null name is shown as the text "(null)".
  area_name = name ? name : "(null)";
  repaint();
}

void vesk_automap_display::set_combat_mode()
{
  combat_mode = 1;
  repaint();
}

void vesk_automap_display::clear_combat_mode()
{
  combat_mode = 0;
  repaint();
}

void vesk_automap_display::full_clear()
{
  // Clears the title state and the renderer's model together, so no old area name or combat title
  // outlives the map.
  combat_mode = 0;
  area_name.clear();
  renderer->full_clear();
  repaint();
}

// Each size change goes through fit_renderer so the display, title strip and renderer stay in
// step.
void vesk_automap_display::set_size(int n)
{
  renderer->set_size(n);
  fit_renderer();
}

void vesk_automap_display::incr_size()
{
  renderer->incr_size();
  fit_renderer();
}

void vesk_automap_display::decr_size()
{
  renderer->decr_size();
  fit_renderer();
}

void vesk_automap_display::OnFocusGot(wxFocusEvent &) { transfer_focus_main(this); }

// ---------------------------------------------------------------------------
// Frame

wxBEGIN_EVENT_TABLE(vesk_automap_frame, vesk_frame)
  EVT_CLOSE(vesk_automap_frame::OnClose)
  EVT_SET_FOCUS(vesk_automap_frame::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_automap_frame::vesk_automap_frame(wxWindow *parent, wxWindowID id, const wxString &title)
    : vesk_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW |
                     wxFRAME_FLOAT_ON_PARENT)
{
  SetBackgroundColour(*wxBLACK);
}

vesk_automap_frame::~vesk_automap_frame()
{
  if (global_automap_frame == this)
    global_automap_frame = nullptr;
}

void vesk_automap_frame::OnClose(wxCloseEvent &event)
{
  // The frame lives as long as the main window: closing it switches the map
  // off, which hides it.
  if (event.CanVeto()) {
    // Vetoing keeps the window alive; what switching the map off does is left to the host.
    event.Veto();
    installed_automap_window_host().frame_closed();
    return;
  }
  // A close that cannot be vetoed destroys the frame.
  Destroy();
}

void vesk_automap_frame::OnFocusGot(wxFocusEvent &) { transfer_focus_main(this); }
