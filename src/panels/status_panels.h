// The status display (health, mana, movement, enemy and experience bars),
// the status bar (icons, sky, game time, ping, scroll lock) and the sky bar.
// Each draws the state of status_model.h into its own bitmap.
#ifndef OMBRITH_PANELS_STATUS_PANELS_H
#define OMBRITH_PANELS_STATUS_PANELS_H

#include <string>

#include <wx/timer.h>

#include "gfx/embedded_window.h"
#include "panels/status_model.h"

// The font the panels measure and draw their texts with.
text_measure status_panel_measure();

// What the status bar asks of the main window: whether the main text is held
// (scrolled back and locked), and to let it scroll again when the player
// clicks the lock. The main window installs its host; without one the text
// is never held.
class status_bar_host {
public:
  virtual ~status_bar_host() = default;
  virtual bool scrolling_enabled() { return true; }
  virtual void enable_scrolling() {}
};
status_bar_host &installed_status_bar_host();
void set_status_bar_host(status_bar_host *host);

class vesk_status_display_base : public vesk_embedded_window {
public:
  vesk_status_display_base(wxWindow *parent, wxWindowID id, const wxString &name);

  int animation_callback(int elapsed_ms) override;
  virtual void reset() = 0;

  // The border on the chosen sides; the flash colour while flashing.
  void draw_bottom_mode_border(vesk_bitmap &bitmap, int width, int height);
  // One bar: white sides and centre line, the filled part with its edge rows.
  static void draw_large_bar(vesk_bitmap &bitmap, int x, int y, int w, int h, int fill, const vesk_color &fill_colour,
                             const vesk_color &edge_colour);

  void change_theme();
  void change_button_font();
  void OnFocusGot(wxFocusEvent &event);
  // Sets the tooltip, or removes it for null; unchanged texts are left alone.
  void set_tooltip_text(const char *text);

  int border_sides;

private:
  wxString shown_tooltip;
  wxDECLARE_EVENT_TABLE();
};

class vesk_status_display : public vesk_status_display_base {
public:
  vesk_status_display(wxWindow *parent, wxWindowID id, const wxString &name);

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  void reset() override;
  void mouse_event_handler(wxMouseEvent &event);

  vesk_status_state state;

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_sky_bar : public vesk_embedded_window {
public:
  vesk_sky_bar(wxWindow *parent, wxWindowID id, const wxString &name);

  void update_time(int outdoors, int sky_visible, int overcast, int terrain, int minute);
  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  void OnFocusGot(wxFocusEvent &event);

  vesk_sky_state state;

private:
  wxString shown_tooltip;
  wxDECLARE_EVENT_TABLE();
};

class vesk_status_bar : public vesk_status_display_base {
public:
  vesk_status_bar(wxWindow *parent, wxWindowID id, const wxString &name);

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  void reset() override;
  void update_sky_display(const char *payload);
  void update_icon_display(const char *payload);
  void record_ping_time(int ms);
  void mouse_event_handler(wxMouseEvent &event);
  // Shows or hides the sky bar by the sky-bar option.
  void follow_sky_option();
  // Shows a short text (a new volume) in place of the game time for a
  // moment; a new notice replaces the one shown.
  void show_notice(const std::string &text, int milliseconds = 2000);
  const std::string &current_notice() const { return notice; }

  vesk_status_bar_state state;
  vesk_sky_bar *sky;

  // Where the game time is drawn now; empty while a notice stands in its
  // place or there is no time.
  wxRect shown_time_rect() const;

private:
  void notice_expired(wxTimerEvent &event);
  std::string notice;
  wxTimer notice_timer;

  wxDECLARE_EVENT_TABLE();
};

#endif
