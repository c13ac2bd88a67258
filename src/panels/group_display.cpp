/*
 * Draws the group display's member rows into its bitmap from the list kept in vesk_group_state.
 * update() rebuilds the list from a group record, fits the window's height to it and repaints.
 * repaint_dc() walks the members and hands each row to hpbar_draw_hp_bars, which places the name
 * and calls hpbar_draw_bar once per bar. The mouse handler asks the state which member is under
 * the pointer and sets the tooltip from that, so row heights and gaps here must match those the
 * state uses for hit-testing and height.
 */
#include "panels/group_display.h"

#include <algorithm>

#include "gfx/display_globals.h"
#include "config/config_hook.h"
#include "gfx/focus_return.h"
#include "config/config_store.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "panels/status_model.h"

void hpbar_draw_bar(vesk_bitmap &bitmap, const vesk_color &fill, const vesk_color &edge, int value, int maximum, int x,
                    int y, int w, int h, int anchor, int inverted, int framed)
{
  // A bar with neither a value nor a maximum draws nothing at all, not even its edges.
  if (value <= 0 && maximum <= 0)
    return;
  // L is the filled length status_bar_fill gives for the bar's width; the inverted option colours
  // the remaining w - L columns instead.
  const int L = status_bar_fill(value, maximum, w);
  const vesk_color grey(128, 128, 128);
  const vesk_color G = framed ? grey : vesk_color(64, 64, 64);
  if (framed)
    bitmap.DrawLine(x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, grey);

  // k marks the fill boundary with a black pixel on the top row, c1 and c2 are the frame's side
  // columns, and bx is where framed bars put a black pixel on the second-to-last row. For example,
  // with anchor 1, x = 10, w = 20 and L = 5, the plain bar colours columns 10 to 14 and the
  // inverted bar colours columns 14 to 29.
  int p, q, k, bx, c1, c2;
  bool drawn;
  if (anchor == 1) {
    k = x + L - 1;
    c1 = x - 1;
    c2 = x - 1 + w;
    if (!inverted) {
      p = x, q = x + L - 1, drawn = true, bx = x + L - 1;
    } else {
      p = x + L - 1, q = x + w - 1, drawn = L < w, bx = x + w - 1;
    }
  } else {
    k = x + w - L;
    c1 = x;
    c2 = x + w;
    if (!inverted) {
      p = x + w - L, q = x + w - 1, drawn = true, bx = x + w - L;
    } else {
      p = x, q = x + w - L, drawn = L < w, bx = x;
    }
  }
  // The coloured span stays inside the bar's own columns; an empty span
  // (nothing left, or nothing missing) colours nothing.
  p = std::max(p, x);
  q = std::min(q, x + w - 1);
  if (drawn && p <= q) {
    bitmap.DrawFilledRectangle(p, y + 1, q, y + h - 2, fill);
    bitmap.DrawLine(p, y, q, y, edge);
  }
  bitmap.DrawPixel(k, y, vesk_BLACK);

  if (framed) {
    bitmap.DrawPixel(bx, y + h - 2, vesk_BLACK);
    bitmap.DrawLine(c1, y - 1, c1, y + h - 1, G);
    bitmap.DrawLine(c2, y - 1, c2, y + h - 1, G);
    return;
  }
  // Unframed bars get a dark line on the side the coloured span is fixed to, plus a bottom line.
  if (anchor == 1) {
    if (!inverted)
      bitmap.DrawLine(x - 1, y - 1, x - 1, y + h - 1, G);
    else
      bitmap.DrawLine(x + w - 1, y, x + w - 1, y + h - 1, G);
    bitmap.DrawLine(x, y + h - 1, x + w - 2, y + h - 1, G);
  } else {
    if (!inverted) {
      bitmap.DrawLine(x + w, y - 1, x + w, y + h - 1, G);
      bitmap.DrawLine(x + 1, y + h - 1, x + w - 1, y + h - 1, G);
    } else {
      bitmap.DrawLine(x - 1, y, x - 1, y + h - 1, G);
      bitmap.DrawLine(x, y + h - 1, x + w - 1, y + h - 1, G);
    }
  }
}

void hpbar_draw_hp_bars(const hpbar_display_data &m, vesk_bitmap &bitmap, int x0, int y0, int w, int h, int mode,
                        int style, int inverted)
{
  // B is the width of one bar. For example, with w = 100, style 1 gives 7 * 97 / 16 - 3 = 39, and
  // style 2 gives 97 / 3 - 3 = 29. Three bars of 29 at x0 + 3, x0 + 35 and x0 + 67 end at x0 + 96,
  // inside the 97 columns.
  int B = style == 1 ? (7 * (w - 3)) / 16 - 3 : (w - 3) / 3 - 3;
  B = std::max(B, 1);
  int tw = 0, th = 0;
  if (global_button_large_font)
    global_button_large_font->GetTextSize(m.name.text, &tw, &th);

  const bool full = m.kind == hpbar_display_data::KIND_FULL;
  int tx, ty;
  // Short (dot or dash) rows and style-1 full rows put the name to the right of the bars. A
  // style-2 full row puts its name on the top line, at the left in dock mode 1 or right-aligned
  // otherwise.
  if (!full) {
    if (mode == 1) {
      tx = B + 6, ty = std::max(y0 + (h - th) / 2, 1);
    } else if (style == 1) {
      tx = B + 6, ty = std::max(y0 + (h - th) / 2 + 1, 1);
    } else {
      tx = std::max(w - tw, B + 6), ty = std::max(y0 + (h - th) / 2, 1);
    }
  } else if (style == 1) {
    tx = B + 6, ty = std::max(y0 + (h - th) / 2 + 1, 1);
  } else {
    tx = mode == 1 ? 3 : w - tw;
    ty = y0;
  }
  if (global_button_large_font)
    bitmap.RenderTextTransparent(*global_button_large_font, m.name.text, tx, ty, vesk_WHITE);

  const vesk_color hp_fill(160, 0, 0), hp_edge(255, 64, 128);
  const vesk_color mana_fill(0, 64, 160), mana_edge(64, 128, 255);
  const vesk_color move_fill(192, 192, 0), move_edge(255, 255, 128);
  if (!full) {
    // Short rows show only health and movement, stacked; for example, h = 13 gives bars 5 high at
    // y0 + 1 and y0 + 7.
    const int b = std::max((h - 3) / 2, 1);
    const int y1 = std::max(y0 + 1, 1);
    hpbar_draw_bar(bitmap, hp_fill, hp_edge, m.hp, m.maxhp, x0 + 3, y1, B, b, mode, inverted, 0);
    hpbar_draw_bar(bitmap, move_fill, move_edge, m.move, m.maxmove, x0 + 3, y1 + b + 1, B, b, mode, inverted, 0);
  } else if (style == 1) {
    const int b = std::max((h - 4) / 3, 1);
    const int y1 = std::max(y0 + 2, 1);
    hpbar_draw_bar(bitmap, hp_fill, hp_edge, m.hp, m.maxhp, x0 + 3, y1, B, b, mode, inverted, 0);
    hpbar_draw_bar(bitmap, mana_fill, mana_edge, m.mana, m.maxmana, x0 + 3, y1 + b + 1, B, b, mode, inverted, 0);
    hpbar_draw_bar(bitmap, move_fill, move_edge, m.move, m.maxmove, x0 + 3, y1 + 2 * b + 2, B, b, mode, inverted, 0);
  } else {
    // All three bars share one line at the row's bottom, framed, below the name; for example, h =
    // 24 gives bars 6 high starting at y0 + 15.
    const int b = std::max(h / 4, 1);
    const int y1 = std::max(y0 + h - (3 * b) / 2, 1);
    hpbar_draw_bar(bitmap, hp_fill, hp_edge, m.hp, m.maxhp, x0 + 3, y1, B, b, mode, inverted, 1);
    hpbar_draw_bar(bitmap, mana_fill, mana_edge, m.mana, m.maxmana, x0 + 6 + B, y1, B, b, mode, inverted, 1);
    hpbar_draw_bar(bitmap, move_fill, move_edge, m.move, m.maxmove, x0 + 9 + 2 * B, y1, B, b, mode, inverted, 1);
  }
}

wxBEGIN_EVENT_TABLE(vesk_group_display, vesk_embedded_window)
  EVT_SET_FOCUS(vesk_group_display::OnFocusGot)
  EVT_MOTION(vesk_group_display::mouse_event_handler)
  EVT_LEFT_DOWN(vesk_group_display::mouse_event_handler)
  EVT_ENTER_WINDOW(vesk_group_display::mouse_event_handler)
  EVT_LEAVE_WINDOW(vesk_group_display::mouse_event_handler)
wxEND_EVENT_TABLE()

vesk_group_display::vesk_group_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE), dock_mode(0)
{
  // The display stays hidden until a record with members arrives.
  measure_rows();
  Hide();
}

void vesk_group_display::measure_rows()
{
  // Without the font or with a zero height, the state keeps its built-in row heights.
  if (!global_button_large_font)
    return;
  int w = 0, th = 0;
  global_button_large_font->GetTextSize("Abcdefg", &w, &th);
  if (th > 0)
    state.set_text_height(th);
}

int vesk_group_display::update(const char *payload)
{
  // No members hides the display; it is shown again only when the group status option is set.
  if (!state.update(payload)) {
    Hide();
    return 0;
  }
  const int changed = reposition_window();
  Show(MConfig::GetGroupStatus() != 0);
  repaint();
  return changed;
}

void vesk_group_display::reset()
{
  Hide();
  state.clear();
}

int vesk_group_display::reposition_window()
{
  const wxPoint at = GetPosition();
  const wxSize size = GetSize();
  const int g = get_ysize();
  if (g == size.GetHeight())
    return 0;
  // In the left-bottom layout the bottom edge stays put. For example, a 50-high window at y = 300
  // growing to 80 moves to y = 270 and still ends at 350.
  const int y = MConfig::GetLayout() == LAYOUT_LEFT_BOTTOM ? at.y + size.GetHeight() - g : at.y;
  SetSize(at.x, y, size.GetWidth(), g);
  return 1;
}

void vesk_group_display::change_button_font()
{
  measure_rows();
  reposition_window();
  repaint();
}

// Nothing kept depends on the size, because repaint_dc reads the bitmap's width and height each
// time.
void vesk_group_display::resize(int) {}

void vesk_group_display::repaint_dc(vesk_bitmap &bitmap)
{
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  bitmap.Clear(vesk_BLACK);
  const int style = MConfig::GetGroupStatus();
  const int inverted = MConfig::UseGroupStatusInvertedBars();
  int t = 1;
  bool first = true, dash_seen = false;
  // Rows that would start below the bitmap are not drawn.
  for (const hpbar_display_data *m = state.members; m && t < H; m = m->next) {
    // Only the first dash member opens a separate block. A separator line is drawn above it unless
    // it is the first row, and the block adds 3 more pixels of gap.
    if (m->kind == hpbar_display_data::KIND_DASH && !dash_seen) {
      dash_seen = true;
      if (!first) {
        t += 1;
        bitmap.DrawLine(2, t, W - 3, t, button_theme_colour(1));
      }
      t += 3;
    }
    const int r = m->kind == hpbar_display_data::KIND_FULL ? state.full_row_height : state.short_row_height;
    hpbar_draw_hp_bars(*m, bitmap, 1, t, W - 2, r, dock_mode, style, inverted);
    t += r + 1;
    first = false;
  }
  draw_thin_border(bitmap, button_theme_colour(1), W, H);
}

void vesk_group_display::mouse_event_handler(wxMouseEvent &event)
{
  // The event still goes on to the default handling. The tooltip is set or removed only when the
  // wanted text changes, not on every motion event.
  event.Skip();
  const hpbar_display_data *m = state.member_at(event.GetY());
  wxString wanted;
  if (m) {
    Buffer text("Status for group member '");
    text.append(m->name.text);
    text.append("'.");
    wanted = wxString(text.text, wxConvISO8859_1);
  }
  if (wanted == shown_tooltip)
    return;
  shown_tooltip = wanted;
  if (m)
    SetToolTip(wanted);
  else
    UnsetToolTip();
}

void vesk_group_display::OnFocusGot(wxFocusEvent &event)
{
  // When transfer_focus_main returns 0, the focus event is left to the default handling.
  if (!transfer_focus_main(this))
    event.Skip();
}
