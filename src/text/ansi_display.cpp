/*
 * Puts a text control and a vertical scroll bar inside a custom-drawn window that also runs the
 * ANSI interpreter. The interpreter writes through text_store into the text control, and calls the
 * display back to refresh, query the scroll position and update the scroll bar. Scroll bar events
 * move the view and return the focus, wheel events go to wheel_scroll, and resize lays out the bar
 * on the right and the text inside an optional two-pixel frame. The scroll bar is updated only
 * while the display is on screen; otherwise a stale flag defers the update to the next paint.
 */
#include "text/ansi_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/focus_return.h"
#include "text/text_display_host.h"
#include "util/debug_log.h"
#include "util/random.h"

// ---------------------------------------------------------------------------
// Scroll bar

wxBEGIN_EVENT_TABLE(vesk_ansi_scrollbar, wxScrollBar)
  EVT_SET_FOCUS(vesk_ansi_scrollbar::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_ansi_scrollbar::vesk_ansi_scrollbar(wxWindow *parent, wxWindowID id)
    : wxScrollBar(parent, id, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL, wxDefaultValidator, "scrollBar")
{
}

void vesk_ansi_scrollbar::OnFocusGot(wxFocusEvent &event)
{
  if (!transfer_focus_main(this))
    event.Skip();
}

// ---------------------------------------------------------------------------
// Display

wxBEGIN_EVENT_TABLE(vesk_ansi_display, vesk_embedded_window)
  EVT_MOUSEWHEEL(vesk_ansi_display::mouseWheelEvent)
  EVT_SET_FOCUS(vesk_ansi_display::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_ansi_display::vesk_ansi_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      vesk_ansi_interpreter(nullptr), text_control(nullptr), scroll_bar(nullptr)
{
  // The control gets pointers back to this display; the destructor clears them before the children
  // are destroyed.
  text_control = new vesk_textctrl(this, id, name);
  text_control->owner_display = this;
  text_control->owner = this;
  text_store = text_control;
  scroll_bar = new vesk_ansi_scrollbar(this, wxID_ANY);
  // Every kind of scroll event goes to one handler, which reads only the new position.
  for (const auto &type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                           wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    scroll_bar->Bind(type, &vesk_ansi_display::handle_scroll_event, this);
  reset_colors();
}

vesk_ansi_display::~vesk_ansi_display()
{
  // The children go with the window; the interpreter must not reach the
  // text control after this point, nor the control this display.
  text_control->owner = nullptr;
  text_control->owner_display = nullptr;
  text_store = nullptr;
}

void vesk_ansi_display::resize(int)
{
  const int cw = panel_width(), ch = panel_height();
  const int sbw = scroll_bar->GetSize().GetWidth();
  // The toolkit cannot lay a scroll bar out shorter than its own minimum (it
  // warns of a negative size): a display too short for one goes without.
  const int shortest = scroll_bar->GetBestSize().GetHeight();
  const bool room = ch >= shortest;
  // The bar always gets at least its minimum height, but it is hidden when the display is shorter
  // than that.
  scroll_bar->SetSize(cw - sbw, 0, sbw, room ? ch : shortest);
  scroll_bar->Show(scrollbar_enabled != 0 && room);
  if (!following)
    enable_scrolling();
  // The inset matches the two-pixel frame; for cw=400, sbw=16 and a frame, the text is 380 wide
  // and ch-4 high, and each side is kept at least 1.
  const int inset = framed ? 2 : 0;
  int tw = cw - 2 * inset - (scrollbar_enabled ? sbw : 0);
  int th = ch - 2 * inset;
  text_control->SetSize(inset, inset, tw < 1 ? 1 : tw, th < 1 ? 1 : th);
  // The scroll bar is set after the text control's new size, which the bar's data depends on.
  set_scrollbar();
}

void vesk_ansi_display::frame_colours(vesk_color *inner, vesk_color *outer) const
{
  // Flashing takes precedence over the held red, which takes precedence over the plain grey and
  // white.
  if (attention_flash_active()) {
    *inner = *outer = attention_flash_colour();
  } else if (!following) {
    *inner = vesk_color(192, 0, 0);
    *outer = vesk_color(255, 0, 0);
  } else {
    *inner = vesk_color(128, 128, 128);
    *outer = vesk_color(255, 255, 255);
  }
}

void vesk_ansi_display::repaint_dc(vesk_bitmap &bmp)
{
  // A bar that was marked stale while hidden is brought up to date on the first paint.
  catch_up_scrollbar();
  // The frame covers only the part left of the scroll bar: outer lines on the edge pixels, inner
  // lines one pixel in.
  const int W = bmp.GetWidth() - get_scrollbar_width();
  const int H = bmp.GetHeight();
  vesk_color inner, outer;
  frame_colours(&inner, &outer);
  bmp.DrawLine(1, 1, W - 1, 1, inner);
  bmp.DrawLine(1, 1, 1, H - 1, inner);
  bmp.DrawLine(1, H - 2, W - 1, H - 2, inner);
  bmp.DrawLine(W - 2, 1, W - 2, H - 1, inner);
  bmp.DrawLine(0, 0, W, 0, outer);
  bmp.DrawLine(0, 0, 0, H, outer);
  bmp.DrawLine(0, H - 1, W, H - 1, outer);
  bmp.DrawLine(W - 1, 0, W - 1, H, outer);
}

int vesk_ansi_display::animation_callback(int elapsed_ms)
{
  int more = animation_step(elapsed_ms);
  // The scroll bar follows each animation step.
  set_scrollbar();
  return more;
}

void vesk_ansi_display::set_scrollbar()
{
  // A display out of sight (a closed popup, a channel whose tab is not
  // selected) sets its scroll bar when it is shown again.
  if (!text_control || !scroll_bar)
    return;
  if (!IsShownOnScreen()) {
    scrollbar_stale = 1;
    return;
  }
  scrollbar_stale = 0;
  int position = 0, range = 0, thumb = 0;
  // The thumb size also serves as the page size.
  text_control->get_scrollbar_data(&position, &range, &thumb);
  // Setting a different position first makes the toolkit redraw the thumb
  // even when the position did not change.
  scroll_bar->SetScrollbar(position - 1, thumb, range, thumb);
  scroll_bar->SetScrollbar(position, thumb, range, thumb);
}

void vesk_ansi_display::catch_up_scrollbar()
{
  if (scrollbar_stale)
    set_scrollbar();
}

void vesk_ansi_display::refresh()
{
  repaint();
  if (text_control)
    text_control->repaint();
}

void vesk_ansi_display::refresh_text()
{
  text_control->repaint();
  set_scrollbar();
}

void vesk_ansi_display::repaint_status_bar() { installed_text_display_host().repaint_status_bar(); }

int vesk_ansi_display::get_scroll_position() { return scroll_bar->GetThumbPosition(); }

void vesk_ansi_display::set_initial_font(vesk_font *font) { text_control->set_display_font(font); }

void vesk_ansi_display::change_font(vesk_font *font)
{
  text_control->set_display_font(font);
  applied_flags = -1;
  process_ansi_color();
  // After a font change, the scroll bar and the whole display are updated.
  set_scrollbar();
  refresh();
}

void vesk_ansi_display::set_scrollbar_enable(int enable)
{
  // An unchanged setting skips the relayout.
  if (enable == scrollbar_enabled)
    return;
  scrollbar_enabled = enable;
  resize(0);
}

int vesk_ansi_display::get_scrollbar_width() const
{
  // Zero when the bar is disabled or not yet made, so frame and text widths ignore it.
  return scrollbar_enabled && scroll_bar ? scroll_bar->GetSize().GetWidth() : 0;
}

void vesk_ansi_display::mouseWheelEvent(wxMouseEvent &event) { wheel_scroll(event.GetWheelRotation()); }

void vesk_ansi_display::OnFocusGot(wxFocusEvent &event)
{
  if (!transfer_focus_main(this))
    event.Skip();
}

void vesk_ansi_display::handle_scroll_event(wxScrollEvent &event)
{
  // After moving the view, the focus goes to the main window if it can, and otherwise to this
  // display.
  disable_and_set_scroll_position_i(event.GetPosition());
  if (!transfer_focus_main(this))
    SetFocus();
}

void vesk_ansi_display::generate_debug_fill_data()
{
  vesk_textctrl *tc = text_control;
  long characters = 0;
  char word[16];
  for (int line = 0; line < 100000; ++line) {
    int words = xrand(50);
    for (int w = 0; w < words; ++w) {
      int letters = 1 + xrand(10);
      for (int k = 0; k < letters; ++k)
        word[k] = (char)('a' + xrand(26));
      word[letters] = ' ';
      word[letters + 1] = 0;
      // Each word gets its own random foreground and background, so nearly every word makes a new
      // colour change.
      vesk_color foreground(xrand(256), xrand(256), xrand(256));
      vesk_color background(xrand(256), xrand(256), xrand(256));
      tc->SetTextColor(foreground, background);
      tc->AppendRawText(word);
      // The count covers each word's letters and trailing space, plus one per newline; kb here
      // means thousands of characters.
      characters += letters + 1;
    }
    tc->AppendRawText("\n");
    characters += 1;
  }
  char summary[128];
  std::snprintf(summary, sizeof(summary), "%ld characters written (%ld kb).\n", characters, characters / 1000);
  tc->AppendRawText(summary);

  std::printf("size of vesk_textctrl_chunk %5d\n", (int)sizeof(vesk_textctrl_chunk));
  std::printf("size of vesk_textctrl_line  %5d\n", (int)sizeof(vesk_textctrl_line));
  std::printf("size of wxString            %5d\n", (int)sizeof(wxString));
  // The render list is made of the store's chunks.
  std::printf("size of vesk_render_list    %5d\n", (int)sizeof(vesk_textctrl_chunk));
  std::printf("entries in render list   %8d\n", (int)render_list_length());
  std::fflush(stdout);

  // The view jumps to the newest text before the repaint.
  scroll_to_bottom();
  refresh();
}
