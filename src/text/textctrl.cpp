/*
 * The window half of a scrolling text area, built on the store whose fields and methods it uses
 * directly. It feeds the store its font's character widths and its panel size, and paints the kept
 * lines into a bitmap under the store's mutex, with selection, find matches and trigger
 * backgrounds. Mouse events move the anchor and cursor; each change of selection is ordered,
 * copied to the clipboard and repainted. The animation timer drives colour flashes and
 * drag-scrolling through the shared counters anim_steps, anim_shown and anim_period_ms, while
 * url_latch and mouse_captured hold state from one mouse event to the next.
 */
#include "text/textctrl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/focus_return.h"
#include "input/transliterate.h"
#include "text/ansi_display.h"
#include "text/click_selection.h"
#include "text/text_display_host.h"
#include "util/debug_log.h"
#include "util/strings.h"

wxBEGIN_EVENT_TABLE(vesk_textctrl, vesk_embedded_window)
  EVT_MOUSE_EVENTS(vesk_textctrl::mouse_event_handler)
  EVT_MOUSE_CAPTURE_LOST(vesk_textctrl::mouse_capture_lost_handler)
  EVT_SET_FOCUS(vesk_textctrl::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_textctrl::vesk_textctrl(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name), owner_display(nullptr), display_font(nullptr)
{
  // The store's view arithmetic reads these sizes, so they are set before the line limit and the
  // font trigger any layout.
  view_width = panel_width();
  view_height = panel_height();
  set_max_lines(scrollback_lines);
  if (global_font)
    set_display_font(global_font);
}

vesk_textctrl::~vesk_textctrl() { release_capture(); }

void vesk_textctrl::set_display_font(vesk_font *font)
{
  // With a null font every width and the height stay 0; repaint_dc then logs and draws only the
  // background.
  display_font = font;
  int widths[256];
  for (int b = 0; b < 256; ++b) {
    widths[b] = 0;
    if (font)
      font->GetCharacterSize(b, &widths[b], nullptr);
  }
  int height = 0;
  if (font)
    font->GetCharacterSize('f', nullptr, &height);
  // Compact mode packs lines one pixel closer than the glyph height of 'f'.
  if (MConfig::GetCompactMode())
    height -= 1;
  set_char_metrics(widths, height);
}

void vesk_textctrl::resize(int)
{
  view_width = panel_width();
  view_height = panel_height();
  // Only a width change alters where lines wrap; a height change just changes how many lines fit,
  // so it needs no relayout.
  if (view_width != last_width) {
    recalc_line_sizes();
    last_width = view_width;
  }
  repaint();
}

// ---------------------------------------------------------------------------
// Drawing

void vesk_textctrl::repaint_dc(vesk_bitmap &bmp)
{
  // The background is cleared before the height check, so even a failed paint leaves a clean view.
  bmp.Clear(background_color);
  const int h = line_height;
  if (h <= 0) {
    VESK_LOG(2, "Error in vesk_textctrl::repaint_internal(), font height %d.\n", h);
    return;
  }
  const int H = bmp.GetHeight();
  // Held across gathering highlights and drawing, so an append on another thread cannot reshape
  // the lines mid-paint.
  std::lock_guard<std::recursive_mutex> lock(store_mutex);
  // Rebuilt on every paint and only for the visible lines; render_line picks out each line's own
  // entries.
  drawn_highlights.clear();
  if (highlight_source) {
    int first = 0, last = -1;
    visible_lines(*this, false, &first, &last);
    highlight_source->highlights_in(*this, first, last, drawn_highlights);
  }
  // Bottom-anchored: bottom_line is drawn lowest and earlier lines go upward while any part still
  // shows. With H=100 and h=20, y runs 79, 59, 39, 19, -1; the line at -1 is partly visible, and
  // -21 stops the loop.
  if (!top_anchored) {
    int y = H - h - 1;
    for (int i = bottom_line; i >= 0 && y > -h; --i, y -= h)
      render_line(bmp, i, y);
  } else if (H > 0) {
    // Top-anchored: bottom_line is the first line shown (at least 0), and lines go downward until
    // the bitmap is full.
    int y = 0;
    for (int i = bottom_line > 0 ? bottom_line : 0; i <= last_line && y < H; ++i, y += h)
      render_line(bmp, i, y);
  }
}

void vesk_textctrl::render_line(vesk_bitmap &bmp, int index, int y)
{
  if (index < 0 || index > last_line || !display_font)
    return;

  // Selected characters of this line: [sel_from, sel_to], inclusive.
  int sel_from = INT_MAX, sel_to = -1;
  // Selection offsets are inclusive; a line strictly between the start and end lines is wholly
  // selected, and an end line is selected from its first character.
  if (selection_active) {
    if (index > sel_start_line && index < sel_end_line) {
      sel_from = 0;
      sel_to = INT_MAX;
    } else if (index == sel_start_line && index != sel_end_line) {
      sel_from = sel_start_offset;
      sel_to = INT_MAX;
    } else if (index == sel_end_line && index != sel_start_line) {
      sel_from = 0;
      sel_to = sel_end_offset;
    } else if (index == sel_start_line && index == sel_end_line) {
      sel_from = sel_start_offset;
      sel_to = sel_end_offset;
      // Only logged; the line is still drawn with whatever range results.
      if (sel_from >= line_length(index))
        VESK_LOG(2, "Error in vesk_textctrl::render_partially_selected_nsn_line(), offset < start offset?\n");
    }
  }

  // The line's stretches of one background each (none: all plain).
  std::vector<line_paint_stretch> stretches;
  line_highlights.clear();
  for (const text_highlight &h : drawn_highlights)
    if (h.line == index)
      line_highlights.push_back(h);
  // Stretches are built only when something differs from plain text; an empty list makes every
  // piece draw as PAINT_PLAIN.
  if (sel_from <= sel_to || !line_highlights.empty())
    stretches = line_paint_stretches(line_length(index), sel_from, sel_to, line_highlights);

  const int W = bmp.GetWidth();
  int x = 1;
  int start = 0;  // character index of the piece's first character
  size_t s = 0;   // the stretch holding that character
  // Backgrounds of the line's chunks (triggers' highlights): the next entry
  // that may belong to a piece of this line, and the height filled (the
  // glyphs', as the selection and the matches fill, within the line).
  const size_t background_end = backgrounds.size();
  // b equal to background_end means that no chunk backgrounds are checked for this line.
  size_t b = background_end;
  int fill_height = 0;
  if (background_end > 0) {
    uint64_t number = 0;
    int offset = 0;
    // Starts the search at the line's first chunk, so entries for earlier chunks are skipped at
    // once.
    if (line_start(index, &number, &offset))
      b = first_background_from(number);
    display_font->GetCharacterSize('f', nullptr, &fill_height);
    // The fill matches the glyph height, like the selection and match fills, but never exceeds the
    // line.
    if (fill_height <= 0 || fill_height > line_height)
      fill_height = line_height;
  }
  // Pieces are copied out to be drawn as NUL-terminated text; what lies
  // beyond the right edge is never drawn, so a long piece is drawn in parts
  // until the pen passes the edge.
  enum { part_size = 1024 };
  char part[part_size + 1];
  for_each_numbered_line_piece(index, [&](const char *text, int length, const vesk_textctrl_chunk &chunk,
                                          uint64_t number) {
    const vesk_color colour = chunk.color();
    if (b < background_end) {
      // The background goes under the text, the matches and the selection,
      // which are all drawn over it.
      while (b < background_end && backgrounds[b].chunk < number)
        ++b;
      if (b < background_end && backgrounds[b].chunk == number && x < W) {
        int w = 0;
        const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
        // Widths are summed only until the pen passes the right edge, and the rectangle is clipped
        // at W-1.
        for (int i = 0; i < length && x + w < W; ++i)
          w += char_width[t[i]];
        if (w > 0)
          bmp.DrawFilledRectangle(x, y, std::min(x + w, W) - 1, y + fill_height - 1, backgrounds[b].colour);
      }
    }
    for (int at = 0; at < length && x < W;) {
      // start+at is the line index of the next character; stretches whose exclusive end is at or
      // before it are already passed.
      while (s < stretches.size() && stretches[s].to <= start + at)
        ++s;
      int end = length;
      line_paint paint = PAINT_PLAIN;
      if (s < stretches.size()) {
        // The stretch end is converted into an offset within this piece: with start=10, a stretch
        // ending at 14 and a piece of length 8, end becomes 4.
        end = std::min(length, stretches[s].to - start);
        paint = stretches[s].paint;
      }
      for (; at < end && x < W;) {
        // Copied in parts of at most 1024 bytes, since the renderer takes NUL-terminated text;
        // drawing stops once x reaches W.
        int n = std::min(end - at, (int)part_size);
        std::memcpy(part, text + at, (size_t)n);
        part[n] = 0;
        switch (paint) {
        case PAINT_PLAIN:
          bmp.RenderTextTransparent(*display_font, part, x, y, colour);
          break;
        case PAINT_SELECTED:
          bmp.RenderText(*display_font, part, x, y, colour, selected_background_color);
          break;
        case PAINT_MATCH:
          bmp.RenderText(*display_font, part, x, y, colour, find_match_background);
          break;
        case PAINT_CURRENT:
          bmp.RenderText(*display_font, part, x, y, colour, find_current_background);
          break;
        }
        // The pen advances by the store's own widths, the same ones layout and hit testing use.
        x += chunk_text_width(part, n);
        at += n;
      }
      // Needed when the inner loop stopped at the right edge; x >= W then ends the outer loop too.
      at = end;
    }
    start += length;
  });
}

// ---------------------------------------------------------------------------
// Selection, clipboard and URLs

void vesk_textctrl::copy_selection_to_clipboard()
{
  std::string text;
  // Nothing is copied when the selection needs a line that is no longer kept.
  if (build_selection_text(text))
    set_clipboard_data(text.c_str());
}

namespace {

// Puts one copy of the text into the clipboard or the primary selection.
bool put_clipboard_text(const wxString &text, bool primary)
{
  wxTheClipboard->UsePrimarySelection(primary);
  bool ok = wxTheClipboard->Open();
  if (ok) {
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
  // Switched back even when opening failed, so later clipboard calls use the regular clipboard.
  wxTheClipboard->UsePrimarySelection(false);
  return ok;
}

}  // namespace

int set_clipboard_data(const char *text)
{
  // Silences the toolkit's own error reporting while it lives; failures are logged once below
  // instead.
  wxLogNull no_toolkit_log;
  // The transliteration of the bytes themselves: 8-bit text that is not
  // valid UTF-8 still arrives (a toolkit string made from it would be empty).
  std::string ascii;
  utf8_transliterate(text ? text : "", ascii);
  wxString converted = wxString::FromAscii(ascii.c_str());
  bool ok = put_clipboard_text(converted, false);
#ifdef __WXGTK__
  // X11 keeps a second, independent selection for middle-click pasting.
  ok = put_clipboard_text(converted, true) && ok;
#endif
  if (!ok) {
    VESK_LOG(2, "Error in set_clipboard_data(), unable to open clipboard.\n");
    return 0;
  }
  return 1;
}

int get_clipboard_data(wxString &text)
{
  wxLogNull no_toolkit_log;
  // Reads only the regular clipboard, never the primary selection; 1 only when text was actually
  // read.
  wxTheClipboard->UsePrimarySelection(false);
  if (!wxTheClipboard->Open()) {
    VESK_LOG(2, "Error in get_clipboard_data(), unable to open clipboard.\n");
    return 0;
  }
  int result = 0;
  if (wxTheClipboard->IsSupported(wxDF_TEXT) || wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) {
      text = wx_unicode_destroy(data.GetText());
      result = 1;
    }
  }
  wxTheClipboard->Close();
  return result;
}

int vesk_textctrl::url_clicked_on(int line, int offset)
{
  if (!MConfig::GetUrlHotlinking())
    return 0;
  Buffer text;
  if (!get_line_text(line, text)) {
    if (line != 0)
      VESK_LOG(2, "Error in url_clicked_on(), null line %d.\n", line);
    return 0;
  }
  Buffer url;
  int first = 0, last = 0;
  if (!vesk_extract_url_from_string(url, text.text, offset, &first, &last))
    return 0;
  installed_text_display_host().open_url(url.text);
  // The URL's span becomes the selection and is copied; url_latch then makes the handler ignore
  // events until the left button is released, so the press starts no drag.
  anchor_line = cursor_line = sel_start_line = sel_end_line = line;
  anchor_offset = sel_start_offset = first;
  cursor_offset = sel_end_offset = last;
  selection_active = 1;
  copy_selection_to_clipboard();
  repaint();
  url_latch = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Mouse

void vesk_textctrl::release_capture()
{
  if (HasCapture())
    ReleaseMouse();
}

void vesk_textctrl::arm_drag_scroll()
{
  // Starts a 15-step run at 15 ms per step, or stretches a run with fewer than 15 steps left; a
  // longer run, such as a colour flash, is left as it is.
  if (anim_steps == 0) {
    anim_shown = 0;
    anim_steps = 15;
    anim_elapsed_ms = 0;
    anim_period_ms = 15;
    start_animation();
  } else if (anim_steps < 15) {
    anim_shown = 0;
    anim_steps = 15;
    anim_elapsed_ms = 0;
    anim_period_ms = 15;
  }
}

void vesk_textctrl::mouse_event_handler(wxMouseEvent &event)
{
  // Reset on every event, so drag-scrolling continues only while each motion event stays outside
  // the view.
  drag_scroll_speed = 0;
  const wxEventType type = event.GetEventType();
  const bool any_button = event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown();
  const int rotation = event.GetWheelRotation();
  // Plain motion with no button down and no wheel is ignored.
  if (!any_button && rotation == 0 && type != wxEVT_LEFT_UP)
    return;

  if (url_latch) {
    if (type == wxEVT_LEFT_UP)
      url_latch = 0;
    return;
  }

  // Each wheel event scrolls the owning display 3 lines, whatever the rotation's size; only its
  // sign sets the direction.
  if (rotation != 0) {
    if (owner_display) {
      owner_display->disable_scrolling();
      if (rotation > 0)
        owner_display->scroll_up(3);
      else
        owner_display->scroll_down(3);
    }
    return;
  }

  if (event.RightIsDown() || event.MiddleIsDown()) {
    if (owner_display)
      owner_display->enable_scrolling();
    return;
  }

  if (!event.LeftIsDown() && type != wxEVT_LEFT_UP)
    return;

  const int h = line_height;
  int x = event.GetX(), y = event.GetY();
  // A pointer left of the view is hit-tested at the right edge one line higher, selecting to the
  // end of the line above.
  if (x < 0) {
    // Left of the view: select to the end of the line above.
    x = view_width;
    y -= h;
  }
  int line = 0, offset = 0;
  translate_xy_to_line_and_offset(x, y, &line, &offset);

  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    press_x = event.GetX();
    press_y = event.GetY();
  }
  if (type == wxEVT_LEFT_DOWN) {
    installed_text_display_host().text_pressed(owner_display);
    // A click on a URL opens it and consumes the press; otherwise the selection collapses to the
    // pressed point and the mouse is captured so a drag outside the window still reports.
    if (url_clicked_on(line, offset))
      return;
    selection_active = 0;
    anchor_line = cursor_line = line;
    anchor_offset = cursor_offset = offset;
    if (!mouse_captured) {
      if (!HasCapture())
        CaptureMouse();
      mouse_captured = 1;
    }
    repaint();
  } else if (type == wxEVT_MOTION) {
    cursor_line = line;
    cursor_offset = offset;
    const int H = view_height;
    if (y < 0) {
      // The speed grows with the distance past the edge: with H=400, h=16 and y=-50 it is
      // -50*32/400 = -4 lines per scroll step.
      drag_scroll_speed = H > 0 ? y * h * 2 / H : -1;
      arm_drag_scroll();
      translate_xy_to_line_and_offset(0, 0, &cursor_line, &cursor_offset);
    } else if (y > H) {
      drag_scroll_speed = H > 0 ? (y - H) * h * 2 / H : 1;
      arm_drag_scroll();
      // A point far below the view, so the cursor lands at the bottom.
      translate_xy_to_line_and_offset(0, 2 * H, &cursor_line, &cursor_offset);
    } else if ((anchor_line != cursor_line || anchor_offset != cursor_offset) && owner_display) {
      owner_display->disable_scrolling();
    }
  } else if (type == wxEVT_LEFT_UP) {
    if (mouse_captured == 1) {
      mouse_captured = 0;
      cursor_line = line;
      cursor_offset = offset;
      release_capture();
    }
    // Releases where the button went down count the clicks of a double or
    // triple click (the toolkit may swallow the press of a second or third
    // click, so presses are not counted); a drag starts the count again.
    if (std::abs(event.GetX() - press_x) <= 4 && std::abs(event.GetY() - press_y) <= 4) {
      // Falls back to 400 ms when the system gives no double-click time; both the press distance
      // and the click tolerance are 4 pixels.
      int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
      if (interval <= 0)
        interval = 400;
      const int clicks = click_count.release(event.GetTimestamp(), event.GetX(), event.GetY(), interval, 4);
      // When the word or line cannot be found, the release falls through to the ordinary selection
      // update below.
      if (clicks >= 2 && select_by_clicks(clicks, line, offset))
        return;
    } else {
      click_count.reset();
    }
  }

  // A click without movement and with no selection ends here; otherwise the selection is ordered,
  // copied and repainted.
  if (anchor_line != cursor_line || anchor_offset != cursor_offset)
    selection_active = 1;
  else if (!selection_active)
    return;
  set_ordered_selection();
  copy_selection_to_clipboard();
  repaint();
}

int vesk_textctrl::select_by_clicks(int clicks, int line, int offset)
{
  int from_line = line, from = 0, to_line = line, to = 0;
  if (clicks == 2) {
    Buffer text;
    // Two clicks select the word around the offset within this display line's text.
    if (!get_line_text(line, text) || !word_bounds(text.text, (int)std::strlen(text.text), offset, &from, &to))
      return 0;
  } else {
    // Three or more clicks span the lines text_line_bounds gives, ending at the last character
    // (inclusive) of to_line.
    if (!text_line_bounds(*this, line, &from_line, &to_line))
      return 0;
    to = line_length(to_line) - 1;
    if (from_line == to_line && to < 0)
      return 0;  // an empty line: nothing to select
  }
  anchor_line = from_line;
  anchor_offset = from;
  cursor_line = to_line;
  cursor_offset = to;
  selection_active = 1;
  set_ordered_selection();
  copy_selection_to_clipboard();
  repaint();
  return 1;
}

void vesk_textctrl::mouse_capture_lost_handler(wxMouseCaptureLostEvent &)
{
  VESK_LOG(2, "vesk_textctrl::mouse_event_handler()\n");
  // The selection is finished and copied one last time, then dropped.
  if (selection_active) {
    set_ordered_selection();
    copy_selection_to_clipboard();
    repaint();
    selection_active = 0;
  }
  // The capture is gone either way; a stale flag would keep the next drag
  // from capturing the mouse.
  mouse_captured = 0;
}

void vesk_textctrl::OnFocusGot(wxFocusEvent &event)
{
  // The event is passed on only when transfer_focus_main did not move the focus.
  if (!transfer_focus_main(this))
    event.Skip();
}

// ---------------------------------------------------------------------------
// Colour flash and drag-scroll steps

void vesk_textctrl::parse_colorflash(const char *text)
{
  if (!MConfig::GetColorFlash())
    return;
  int total = 0;
  if (!add_colorflash(text, &total))
    return;
  // The first step is applied at once, and the animation is then made to run for at least the
  // flash's total steps.
  background_color = calc_colorflash_color();
  if (anim_steps == 0) {
    anim_shown = 0;
    anim_steps = total;
    anim_elapsed_ms = 0;
    anim_period_ms = 15;
    start_animation();
  } else if (anim_steps > 0 && anim_steps < total) {
    anim_shown = 0;
    anim_steps = total;
    anim_elapsed_ms = 0;
    anim_period_ms = 15;
  }
  if (anim_steps != anim_shown) {
    anim_shown = anim_steps;
    repaint();
  }
}

int vesk_textctrl::animation_callback(int elapsed_ms)
{
  anim_elapsed_ms += elapsed_ms;
  if (anim_elapsed_ms >= anim_period_ms) {
    // A step is taken each time the accumulated time reaches a period; the remainder carries over
    // only when this tick was shorter than the period. With 10 ms ticks and a 15 ms period: 10,
    // then 20 (step, 5 kept), then 15 (step, 0 kept).
    anim_elapsed_ms = elapsed_ms < anim_period_ms ? anim_elapsed_ms - anim_period_ms : 0;
    --anim_steps;
  }
  bool stepped = false;
  // The flash advances on every callback, not only on calls that took a step.
  if (flash_list) {
    background_color = calc_colorflash_color();
    stepped = true;
  }
  // Drag-scrolling acts on every fourth step; when the count runs low it is reset to 4, so
  // scrolling keeps going while drag_scroll_speed is nonzero.
  if (drag_scroll_speed != 0 && anim_steps % 4 == 1) {
    if (anim_steps <= 3) {
      anim_steps = 4;
      anim_shown = 0;
      anim_elapsed_ms = 0;
      anim_period_ms = 15;
    }
    if (owner_display) {
      owner_display->disable_scrolling();
      if (drag_scroll_speed < 0) {
        owner_display->scroll_up(-drag_scroll_speed);
        translate_xy_to_line_and_offset(0, 0, &cursor_line, &cursor_offset);
      } else {
        owner_display->scroll_down(drag_scroll_speed);
        translate_xy_to_line_and_offset(0, 4 * view_height, &cursor_line, &cursor_offset);
      }
    }
    set_ordered_selection();
    copy_selection_to_clipboard();
    repaint();
    stepped = true;
  }
  if (stepped && anim_steps != anim_shown) {
    anim_shown = anim_steps;
    repaint();
  }
  // Nonzero keeps the animation running.
  return anim_steps > 0;
}
