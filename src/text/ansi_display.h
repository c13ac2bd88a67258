// The scrolling coloured text panel used by the main text display, the
// channel tabs and the popups: the interpreter and scrolling policy of
// vesk_ansi_interpreter inside a custom-drawn window with a two-pixel frame
// (red while the view is held), a vertical scroll bar and a text control.
#ifndef OMBRITH_TEXT_ANSI_DISPLAY_H
#define OMBRITH_TEXT_ANSI_DISPLAY_H

#include <wx/scrolbar.h>

#include "gfx/embedded_window.h"
#include "gfx/font.h"
#include "text/ansi_interpreter.h"
#include "text/textctrl.h"

// A vertical scroll bar that passes the keyboard focus on to the command line.
class vesk_ansi_scrollbar : public wxScrollBar {
public:
  vesk_ansi_scrollbar(wxWindow *parent, wxWindowID id);
  void OnFocusGot(wxFocusEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_ansi_display : public vesk_embedded_window, public vesk_ansi_interpreter {
public:
  vesk_ansi_display(wxWindow *parent, wxWindowID id, const wxString &name);
  ~vesk_ansi_display() override;

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  int animation_callback(int elapsed_ms) override;
  // Without its frame the text and the scroll bar cover the whole display.
  bool draws_own_pixels() const override { return framed != 0; }

  // Interpreter hooks.
  // Out of sight the scroll bar is left alone (marked stale); the first
  // paint on screen sets it.
  void set_scrollbar() override;
  void catch_up_scrollbar();
  void refresh() override;
  void repaint_status_bar() override;
  int get_scroll_position() override;

  // Repaints the text and updates the scroll bar.
  void refresh_text();

  void set_initial_font(vesk_font *font);
  void change_font(vesk_font *font);
  void set_scrollbar_enable(int enable);
  int get_scrollbar_width() const;
  // The colours of the frame's inner and outer lines: grey and white, red
  // while scrolled back from the newest text, the flash colour while the
  // display flashes for attention.
  void frame_colours(vesk_color *inner, vesk_color *outer) const;

  // Stress filler: 100000 lines of random coloured words straight into the
  // text control.
  void generate_debug_fill_data();

  void mouseWheelEvent(wxMouseEvent &event);
  void OnFocusGot(wxFocusEvent &event);
  void handle_scroll_event(wxScrollEvent &event);

  vesk_textctrl *text_control;
  vesk_ansi_scrollbar *scroll_bar;
  int scrollbar_stale = 0;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
