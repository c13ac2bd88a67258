#include "gfx/embedded_window.h"
#include "gfx/frame.h"
#include "gfx/paint_surface.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>

#include "util/debug_log.h"

vesk_embedded_window *vesk_embedded_window::animation_list = nullptr;

wxBEGIN_EVENT_TABLE(vesk_embedded_window, wxWindow)
  EVT_PAINT(vesk_embedded_window::repaint_handler)
  EVT_ERASE_BACKGROUND(vesk_embedded_window::discard_erase_event_handler)
  EVT_SIZE(vesk_embedded_window::resize_handler)
wxEND_EVENT_TABLE()

vesk_embedded_window::vesk_embedded_window(wxWindow *parent, wxWindowID id, const wxString &name,
                                           const wxPoint &position, const wxSize &size, long style)
    : wxWindow(parent, id, position, size, style, name),
      bitmap(new vesk_bitmap(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1))),
      panel_w(std::max(size.GetWidth(), 1)), panel_h(std::max(size.GetHeight(), 1)), animation_next(nullptr),
      anim_shown(0), anim_steps(0), anim_elapsed_ms(0), anim_period_ms(200)
{
  // The panel paints every pixel itself; the toolkit must never clear it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Panels show no keyboard focus and take no typing: the keyboard belongs to
  // the command line (a native control, a child of one of them).
  SetCanFocus(false);
  note_idle_work();
}

void vesk_embedded_window::note_idle_work()
{
  for (wxWindow *w = this; w; w = w->GetParent()) {
    if (auto *panel = dynamic_cast<vesk_embedded_window *>(w))
      panel->idle_work_pending = 1;
    if (w->IsTopLevel()) {
      if (auto *frame = dynamic_cast<vesk_frame *>(w))
        frame->note_panel_idle_work();
      break;
    }
  }
}

bool vesk_embedded_window::SendIdleEvents(wxIdleEvent &event)
{
  // The flag the toolkit keeps, not its IsShown(), which asks the widget.
  if (!wxWindowBase::IsShown() || !idle_work_pending)
    return false;
  idle_work_pending = 0;
  const bool more = wxWindow::SendIdleEvents(event);
  // A show put off to idle time that this pass could not do yet, or a shown
  // panel inside with work left, keeps the panel in.
  if (m_showOnIdle)
    idle_work_pending = 1;
  for (wxWindow *child : GetChildren()) {
    auto *panel = dynamic_cast<vesk_embedded_window *>(child);
    if (panel && panel->owes_idle_work())
      idle_work_pending = 1;
  }
  return more;
}

bool vesk_embedded_window::Show(bool show)
{
  const bool changed = wxWindow::Show(show);
  if (show)
    note_idle_work();
  return changed;
}

bool vesk_embedded_window::Reparent(wxWindowBase *new_parent)
{
  const bool changed = wxWindow::Reparent(new_parent);
  note_idle_work();
  return changed;
}

vesk_embedded_window::~vesk_embedded_window()
{
  stop_animation();
  delete bitmap;
  bitmap = nullptr;
}

int vesk_embedded_window::animation_callback(int)
{
  VESK_LOG(1, "Error in vesk_embedded_window::animation_callback(), this handler should never be called.\n");
  return 0;
}

void vesk_embedded_window::SetSize(int x, int y, int width, int height)
{
  width = std::max(width, 1);
  height = std::max(height, 1);
  // A held bitmap always has the window's size; a released one is made at
  // the next paint.
  int replaced = 0;
  if (width != panel_w || height != panel_h || (bitmap && (bitmap->GetWidth() != width || bitmap->GetHeight() != height))) {
    panel_w = width;
    panel_h = height;
    if (bitmap) {
      delete bitmap;
      bitmap = new vesk_bitmap(width, height);
    }
    replaced = 1;
  }
  wxWindow::SetSize(x, y, width, height);
  resize(replaced);
}

void vesk_embedded_window::SetSize(int width, int height)
{
  wxPoint at = GetPosition();
  SetSize(at.x, at.y, width, height);
}

void vesk_embedded_window::ResetSize() { resize(1); }

void vesk_embedded_window::release_bitmap()
{
  delete bitmap;
  bitmap = nullptr;
}

void vesk_embedded_window::Refresh(bool erase_background, const wxRect *rect)
{
  wxWindow::Refresh(erase_background, rect);
}

void vesk_embedded_window::repaint() { Refresh(false, nullptr); }

bool vesk_embedded_window::in_animation_list() const
{
  for (vesk_embedded_window *w = animation_list; w; w = w->animation_next)
    if (w == this)
      return true;
  return false;
}

void vesk_embedded_window::start_animation()
{
  if (in_animation_list())
    return;
  animation_next = animation_list;
  animation_list = this;
}

void vesk_embedded_window::stop_animation()
{
  for (vesk_embedded_window **link = &animation_list; *link; link = &(*link)->animation_next) {
    if (*link == this) {
      *link = animation_next;
      animation_next = nullptr;
      return;
    }
  }
}

void vesk_embedded_window::animation_update(int elapsed_ms)
{
  vesk_embedded_window *w = animation_list;
  while (w) {
    // Read the link first: the callback may take the window off the list.
    vesk_embedded_window *next = w->animation_next;
    if (!w->animation_callback(elapsed_ms))
      w->stop_animation();
    w = next;
  }
}

int vesk_embedded_window::animation_step(int elapsed_ms)
{
  anim_elapsed_ms += elapsed_ms;
  if (anim_elapsed_ms >= anim_period_ms) {
    anim_elapsed_ms = elapsed_ms < anim_period_ms ? anim_elapsed_ms - anim_period_ms : 0;
    --anim_steps;
  }
  if (anim_steps != anim_shown) {
    anim_shown = anim_steps;
    repaint();
  }
  return anim_steps > 0;
}

void vesk_embedded_window::start_newbie_demo_mode_flashing()
{
  anim_shown = 0;
  anim_steps = 16;
  anim_elapsed_ms = 0;
  anim_period_ms = 200;
  start_animation();
  if (anim_steps != anim_shown) {
    anim_shown = anim_steps;
    repaint();
  }
}

void vesk_embedded_window::paint_into(wxDC &dc)
{
  if (!IsShown() || !draws_own_pixels())
    return;
  if (!bitmap)
    bitmap = new vesk_bitmap(panel_w, panel_h);
  repaint_dc(*bitmap);
  dc.DrawBitmap(*bitmap, 0, 0, false);
}

void vesk_embedded_window::paint_into(cairo_t *cr, const wxRect &area)
{
  if (!IsShown() || !draws_own_pixels())
    return;
  if (!bitmap)
    bitmap = new vesk_bitmap(panel_w, panel_h);
  repaint_dc(*bitmap);
  // A paint of the whole window goes through the toolkit's bitmap drawing,
  // which keeps its converted copy with the bitmap: for a large window that
  // leaves the X server less memory held once it is closed than a copy made
  // and dropped per paint. A part (the common case: a changed line, the
  // time) is converted alone.
  if (area.Contains(wxRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight())))
    bitmap->Draw(cr, 0, 0, false);
  else
    vesk_paint_bitmap_area(cr, *bitmap, area);
}

// A panel paints its bitmap straight into the toolkit's paint context: a
// paint device context would set up a graphics context, fonts, pens and
// brushes that a panel never uses, and would convert the whole bitmap even
// when only a part is painted. Without such a context (another toolkit
// port) the device context does it.
void vesk_embedded_window::repaint_handler(wxPaintEvent &)
{
#ifdef __WXGTK3__
  if (cairo_t *cr = GTKPaintContext()) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int left = (int)std::floor(x1), top = (int)std::floor(y1);
    paint_into(cr, wxRect(left, top, (int)std::ceil(x2) - left, (int)std::ceil(y2) - top));
    return;
  }
#endif
  wxPaintDC dc(this);
  paint_into(dc);
}

void vesk_embedded_window::discard_erase_event_handler(wxEraseEvent &) {}

void vesk_embedded_window::resize_handler(wxSizeEvent &) {}

vesk_transparent_window::vesk_transparent_window(wxWindow *parent)
    : x(0), y(0), width(10), height(10), shown(1), parent(parent)
{
}

vesk_transparent_window::~vesk_transparent_window() {}

void vesk_transparent_window::SetSize(int x_, int y_, int width_, int height_)
{
  x = x_;
  y = y_;
  width = width_;
  height = height_;
  resize();
}

void vesk_transparent_window::Show(int shown_)
{
  shown = shown_;
  show_handler(shown_);
}
