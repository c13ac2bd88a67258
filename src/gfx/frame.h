// The base of the client's top-level windows: a frame that carries the
// program's icons once start-up has made them.
#ifndef OMBRITH_GFX_FRAME_H
#define OMBRITH_GFX_FRAME_H

#include <wx/frame.h>
#include <wx/iconbndl.h>

#include <vector>

class vesk_embedded_window;

class vesk_frame : public wxFrame {
public:
  vesk_frame(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &pos, const wxSize &size,
             long style);

  // The icons every frame made from now on shows; null (the default) leaves
  // the toolkit's. The bundle must outlive the frames.
  static void set_frame_icons(const wxIconBundle *icons);

  // A hidden window and everything in it have nothing to do at idle time
  // until shown again: the toolkit's idle pass leaves them out (it would
  // otherwise walk every hidden panel, dialog and popup after each tick).
  // Windows of their own among the children get their own pass.
  bool SendIdleEvents(wxIdleEvent &event) override;
  void AddChild(wxWindowBase *child) override;
  void RemoveChild(wxWindowBase *child) override;

  // A panel inside the frame owes the toolkit idle work (it was made, shown
  // or moved here): the next idle pass walks the panels. Otherwise the pass
  // leaves them out altogether: walking some fifty idle panels after every
  // tick cost about as much as all the rest of the pass.
  void note_panel_idle_work() { panel_idle_pending = true; }

  // The panels among the frame's children, in the children's order.
  const std::vector<vesk_embedded_window *> &panel_children();

  // The toolkit asks the theme for the frame's font and colours each time
  // a drawing context is made on the frame (every paint), and the theme
  // lookup costs more than the paint itself. The answer changes only with
  // the theme or the screen's resolution, so it is kept until one of them
  // changes.
  wxVisualAttributes GetDefaultAttributes() const override;

private:
  static const wxIconBundle *frame_icons;
  mutable wxVisualAttributes default_attributes;
  mutable bool default_attributes_known = false;
  // The children that are neither panels nor windows of their own, which
  // take part in every idle pass; found again after the children change.
  std::vector<wxWindow *> plain_children;
  std::vector<vesk_embedded_window *> panels;
  void sort_children();
  bool children_changed = true;
  bool panel_idle_pending = true;
};

// A name from the server as it may appear in a window title: escape
// sequences and control characters dropped.
wxString vesk_title_safe_name(const char *name);

#endif
