// The automap panels: the renderer (the square map with its scroll
// animation, player marker and clickable exit arrows), the display around
// it (title strip with the area name or "Combat!", frame, attention flash)
// and the floating frame "Ombrith Map" that holds the display when it is not
// docked in the main window. The logic lives in vesk_automap_model, the
// drawing in automap_draw.
#ifndef OMBRITH_PANELS_AUTOMAP_H
#define OMBRITH_PANELS_AUTOMAP_H

#include "gfx/frame.h"
#include "gfx/embedded_window.h"
#include "panels/automap_model.h"
#include "util/buffer.h"

// What the map's windows ask of the main window: whether a character is
// logged in (the map shows only then), a walk command from a click on an
// arrow, and that the player closed the floating map's frame. The main
// window installs its host; without one the map is never live.
class automap_window_host {
public:
  virtual ~automap_window_host() = default;
  virtual bool logged_in() { return false; }
  virtual void walk(const char *) {}
  virtual void frame_closed() {}
};
automap_window_host &installed_automap_window_host();
void set_automap_window_host(automap_window_host *host);

class vesk_automap_renderer : public vesk_embedded_window, public automap_model_host {
public:
  // The map size comes from the configuration.
  vesk_automap_renderer(wxWindow *parent, wxWindowID id, const wxString &name);
  ~vesk_automap_renderer() override;

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;

  // Records.
  void display_socket_data(const char *data, int length);
  void walk_fail(const char *data);
  void set_exits(int mask);

  void periodic_update() { model.periodic_update(); }
  void set_size(int n) { model.set_size(n); }
  void incr_size() { model.incr_size(); }
  void decr_size() { model.decr_size(); }
  void full_clear() { model.full_clear(); }
  int get_view_size() const { return model.view_size; }

  void mouse_event_handler(wxMouseEvent &event);
  void OnFocusGot(wxFocusEvent &event);

  // automap_model_host
  void redraw_map() override;
  void repaint_view() override { repaint(); }
  void wall_bump() override;
  // The renderer is on the tick's animation list only while the model
  // moves, so a still map costs the tick nothing.
  void transition_started() override { start_animation(); }
  int animation_callback(int elapsed_ms) override;
  void size_changed(int size) override;

  vesk_automap_model model;
  // The map drawn once per payload, map_extent + 1 pixels square.
  vesk_bitmap *map_bitmap;

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_automap_display : public vesk_embedded_window {
public:
  vesk_automap_display(wxWindow *parent, wxWindowID id, const wxString &name);
  ~vesk_automap_display() override;

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  int animation_callback(int elapsed_ms) override;

  void set_area_name(const char *name);
  void set_combat_mode();
  void clear_combat_mode();
  void full_clear();
  void set_size(int n);
  void incr_size();
  void decr_size();
  // The size the display wants (its window size once laid out).
  int get_x_size() const;
  int get_y_size() const;
  void change_theme() { repaint(); }
  void change_button_font() { repaint(); }
  void change_font() { repaint(); }

  void OnFocusGot(wxFocusEvent &event);

  vesk_automap_renderer *renderer;
  Buffer area_name;
  int combat_mode;

private:
  // Sizes itself to fit the renderer, places it, and repaints.
  void fit_renderer();

  wxDECLARE_EVENT_TABLE();
};

// A captioned tool window that floats on the main window and holds the
// display while the map is not docked. Closing it switches the map off.
class vesk_automap_frame : public vesk_frame {
public:
  vesk_automap_frame(wxWindow *parent, wxWindowID id, const wxString &title);
  ~vesk_automap_frame() override;

  void OnClose(wxCloseEvent &event);
  void OnFocusGot(wxFocusEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

extern vesk_automap_frame *global_automap_frame;
extern vesk_automap_display *global_automap_display;

#endif
