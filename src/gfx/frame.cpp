#include "gfx/frame.h"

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
  for (wxWindow *child : GetChildren())
    if (!child->IsTopLevel() && child->SendIdleEvents(event))
      more = true;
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
