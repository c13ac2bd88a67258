// The main window's text display: the coloured text panel with the automap
// and group panels docked in its text area.
#ifndef OMBRITH_APP_MAIN_TEXT_DISPLAY_H
#define OMBRITH_APP_MAIN_TEXT_DISPLAY_H

#include "text/ansi_display.h"

// The main text display. The automap and group panels, when docked inside
// its text area (Embedded layout), sit in the upper right corner of the
// text, the automap first.
class vesk_main_window : public vesk_ansi_display {
public:
  vesk_main_window(wxWindow *parent, wxWindowID id, const wxString &name);

  void resize(int bitmap_replaced) override;
  void single_line_trigger(Buffer &line) override;

  // Where an overlay below the automap goes, and how wide it is.
  struct overlay_slot {
    int x = 0, y = 0, width = 0;
  };
  // Places the automap in the text's upper right corner when it is a child
  // of the text area (shown while logged in and switched on, else hidden).
  overlay_slot place_docked_automap();

  wxWindow *docked_automap;
  wxWindow *docked_group;
};

#endif
