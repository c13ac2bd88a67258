// The group display: one row per member of the player's group with its
// health, mana and movement bars and its name, in the left column of the
// main window (dock mode 1, bars grow from the left) or inside the main text
// display's text area (dock mode 2, bars grow from the right).
#ifndef OMBRITH_PANELS_GROUP_DISPLAY_H
#define OMBRITH_PANELS_GROUP_DISPLAY_H

#include "gfx/embedded_window.h"
#include "panels/group_model.h"

// One bar of a member (anchor 1 grows from the left, else from the right).
void hpbar_draw_bar(vesk_bitmap &bitmap, const vesk_color &fill, const vesk_color &edge, int value, int maximum, int x,
                    int y, int w, int h, int anchor, int inverted, int framed);
// One member's row: its bars and its name, for bar style `style`
// (1 vertical, 2 horizontal) and the inverted-bars option.
void hpbar_draw_hp_bars(const hpbar_display_data &member, vesk_bitmap &bitmap, int x0, int y0, int w, int h,
                        int mode, int style, int inverted);

class vesk_group_display : public vesk_embedded_window {
public:
  vesk_group_display(wxWindow *parent, wxWindowID id, const wxString &name);

  // The group record; 1 when the display changed its size.
  int update(const char *payload);
  void reset();
  // Fits the height to the members; 1 when the size changed.
  int reposition_window();
  int get_ysize() const { return state.get_ysize(); }
  void change_button_font();

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  void mouse_event_handler(wxMouseEvent &event);
  void OnFocusGot(wxFocusEvent &event);

  int dock_mode;
  vesk_group_state state;

private:
  void measure_rows();
  wxString shown_tooltip;
  wxDECLARE_EVENT_TABLE();
};

#endif
