#include "gfx/frame.h"

#include "gfx/embedded_window.h"

#include <string>

const wxIconBundle *vesk_frame::frame_icons = nullptr;

vesk_frame::vesk_frame(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &pos,
                       const wxSize &size, long style)
    : wxFrame(parent, id, title, pos, size, style, wxString("vesk frame ") + title)
{
  if (frame_icons)
    SetIcons(*frame_icons);
  auto forget_attributes = [this](wxEvent &event) {
    default_attributes_known = false;
    event.Skip();
  };
  Bind(wxEVT_SYS_COLOUR_CHANGED, forget_attributes);
  Bind(wxEVT_DPI_CHANGED, forget_attributes);
}

wxVisualAttributes vesk_frame::GetDefaultAttributes() const
{
  if (!default_attributes_known) {
    default_attributes = wxFrame::GetDefaultAttributes();
    default_attributes_known = true;
  }
  return default_attributes;
}

void vesk_frame::set_frame_icons(const wxIconBundle *icons) { frame_icons = icons; }

void vesk_frame::AddChild(wxWindowBase *child)
{
  wxFrame::AddChild(child);
  children_changed = true;
  panel_idle_pending = true;
}

void vesk_frame::RemoveChild(wxWindowBase *child)
{
  wxFrame::RemoveChild(child);
  children_changed = true;
}

void vesk_frame::sort_children()
{
  if (!children_changed)
    return;
  children_changed = false;
  plain_children.clear();
  panels.clear();
  for (wxWindow *child : GetChildren()) {
    if (child->IsTopLevel())
      continue;
    if (auto *panel = dynamic_cast<vesk_embedded_window *>(child))
      panels.push_back(panel);
    else
      plain_children.push_back(child);
  }
}

const std::vector<vesk_embedded_window *> &vesk_frame::panel_children()
{
  sort_children();
  return panels;
}

bool vesk_frame::SendIdleEvents(wxIdleEvent &event)
{
  if (!wxWindowBase::IsShown())
    return false;
  // The toolkit's own pass, less the windows of their own (popups, the map,
  // dialogs) among the children: the toolkit's pass over every top-level
  // window reaches them anyway, and would otherwise reach them twice.
  OnInternalIdle();
  bool more = false;
  if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
    event.SetEventObject(this);
    HandleWindowEvent(event);
    more = event.MoreRequested();
  }
  // Children are sorted once they are whole (a child is added while it is
  // still being made, when it cannot yet tell what it is).
  sort_children();
  // A child's idle work may add or destroy children: the walk then stops,
  // and the next pass starts over with the children as they are.
  for (wxWindow *child : plain_children) {
    if (child->SendIdleEvents(event))
      more = true;
    if (children_changed)
      return more;
  }
  if (panel_idle_pending) {
    panel_idle_pending = false;
    for (vesk_embedded_window *panel : panels) {
      if (panel->SendIdleEvents(event))
        more = true;
      if (children_changed) {
        panel_idle_pending = true;
        return more;
      }
      if (panel->owes_idle_work())
        panel_idle_pending = true;
    }
  }
  return more;
}

wxString vesk_title_safe_name(const char *name)
{
  // The name comes from the server: escape sequences and control characters
  // are dropped so that nothing but the name's letters reach the title bar.
  std::string kept;
  for (const unsigned char *p = (const unsigned char *)(name ? name : ""); *p; ++p) {
    if (*p == 0x1B) {
      if (p[1] == '[') {
        // ESC [ parameters, up to the final byte.
        p += 2;
        while (*p && !(*p >= 0x40 && *p <= 0x7E))
          ++p;
      } else if (p[1] == ']') {
        // ESC ] text, up to BEL or ESC backslash (a terminal title request).
        p += 2;
        while (*p && *p != 0x07 && !(*p == 0x1B && p[1] == '\\'))
          ++p;
        if (*p == 0x1B)
          ++p;
      } else if (p[1]) {
        ++p;
      }
      if (!*p)
        break;
      continue;
    }
    if (*p < 0x20 || *p == 0x7F || (*p >= 0x80 && *p < 0xA0))
      continue;
    kept.push_back((char)*p);
  }
  return wxString(kept.c_str(), wxConvISO8859_1);
}
