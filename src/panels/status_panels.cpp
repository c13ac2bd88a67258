/*
 * Draws three custom-painted panels: the status display, the sky bar and the status bar, which
 * carries the sky bar as a child window. Each panel keeps a state object and repaints its bitmap
 * from it: the status display draws vital, enemy and experience bars, the sky bar draws sky
 * colour, stars, sun and moon, and the status bar draws icons, ping, game time or a notice, and a
 * lock. All text is drawn and measured with the global large button font, and nothing is drawn
 * when that font is absent. The status bar asks the installed host whether scrolling of the main
 * text is held, and tells it to scroll again when the lock is clicked.
 */
#include "panels/status_panels.h"

#include <algorithm>
#include <cstring>

#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/focus_return.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "util/debug_log.h"

text_measure status_panel_measure()
{
  // With no font, every text measures zero by zero, so layouts still get defined sizes.
  return [](const char *text, int *w, int *h) {
    *w = *h = 0;
    if (global_button_large_font)
      global_button_large_font->GetTextSize(text, w, h);
  };
}

static void draw_text(vesk_bitmap &bitmap, const char *text, int x, int y, const vesk_color &colour)
{
  if (global_button_large_font)
    bitmap.RenderTextTransparent(*global_button_large_font, text, x, y, colour);
}

// The fallback host keeps the default answers, so without an installed host scrolling is never
// reported as held.
static status_bar_host no_window;
static status_bar_host *installed_host = nullptr;

// Passing nullptr to set_status_bar_host puts the fallback back; the installed host is only
// pointed to, not owned.
status_bar_host &installed_status_bar_host() { return installed_host ? *installed_host : no_window; }

void set_status_bar_host(status_bar_host *host) { installed_host = host; }

// Scrolling is locked only when a main window says so.
static int scrolling_disabled() { return !installed_status_bar_host().scrolling_enabled(); }

// ---------------------------------------------------------------------------
// Base

wxBEGIN_EVENT_TABLE(vesk_status_display_base, vesk_embedded_window)
  EVT_SET_FOCUS(vesk_status_display_base::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_status_display_base::vesk_status_display_base(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE), border_sides(0)
{
}

int vesk_status_display_base::animation_callback(int elapsed_ms) { return animation_step(elapsed_ms); }

void vesk_status_display_base::draw_bottom_mode_border(vesk_bitmap &bitmap, int width, int height)
{
  // While flashing, odd steps draw white and even steps draw black, and the top side is added to
  // the chosen sides; with no steps left the plain border is drawn on the chosen sides only.
  if (anim_steps >= 1) {
    const vesk_color colour = (anim_steps & 1) ? vesk_WHITE : vesk_BLACK;
    draw_strong_border(bitmap, width, height, border_sides | BORDER_TOP, &colour);
  } else {
    draw_strong_border(bitmap, width, height, border_sides, nullptr);
  }
}

void vesk_status_display_base::draw_large_bar(vesk_bitmap &bitmap, int x, int y, int w, int h, int fill,
                                              const vesk_color &fill_colour, const vesk_color &edge_colour)
{
  // Fill is clamped to 0..w, so for w=100 a fill of 150 draws 100 columns and a fill of -5 draws
  // none.
  fill = std::max(0, std::min(w, fill));
  // The sides sit at x and x+w+1, so the interior columns run from x+1 to x+w.
  bitmap.DrawLine(x, y, x, y + h + 1, vesk_WHITE);
  bitmap.DrawLine(x + w + 1, y, x + w + 1, y + h + 1, vesk_WHITE);
  bitmap.DrawLine(x, y + h / 2 + 1, x + w, y + h / 2 + 1, vesk_WHITE);
  if (fill > 0) {
    bitmap.DrawFilledRectangle(x + 1, y + 1, x + fill, y + h, fill_colour);
    bitmap.DrawLine(x + 1, y + 1, x + fill, y + 1, edge_colour);
    bitmap.DrawLine(x + 1, y + h, x + fill, y + h, edge_colour);
    // On a partial bar, the last filled column's top and bottom edge pixels are blackened, which
    // marks where the fill ends.
    if (fill < w) {
      bitmap.DrawPixel(x + fill, y + 1, vesk_BLACK);
      bitmap.DrawPixel(x + fill, y + h, vesk_BLACK);
    }
  }
}

void vesk_status_display_base::change_theme() { repaint(); }

void vesk_status_display_base::change_button_font()
{
  // The size is reset before repainting so the repaint follows the new font.
  ResetSize();
  repaint();
}

void vesk_status_display_base::OnFocusGot(wxFocusEvent &event)
{
  // When the focus is not passed on, the event is skipped so the toolkit handles it in the usual
  // way.
  if (!transfer_focus_main(this))
    event.Skip();
}

void vesk_status_display_base::set_tooltip_text(const char *text)
{
  // A null text compares as an empty string, so an empty text after a null one (or before any
  // tooltip) changes nothing.
  wxString wanted = text ? wxString(text, wxConvISO8859_1) : wxString();
  if (wanted == shown_tooltip)
    return;
  shown_tooltip = wanted;
  if (text)
    SetToolTip(wanted);
  else
    UnsetToolTip();
}

// ---------------------------------------------------------------------------
// Status display

wxBEGIN_EVENT_TABLE(vesk_status_display, vesk_status_display_base)
  EVT_MOTION(vesk_status_display::mouse_event_handler)
  EVT_LEFT_DOWN(vesk_status_display::mouse_event_handler)
  EVT_ENTER_WINDOW(vesk_status_display::mouse_event_handler)
wxEND_EVENT_TABLE()

vesk_status_display::vesk_status_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_status_display_base(parent, id, name)
{
  // The display starts hidden, and reset hides it again.
  Hide();
}

void vesk_status_display::resize(int)
{
  // Starting at 1 gives the layout a nonzero size if the client size is not filled in.
  int w = 1, h = 1;
  GetClientSize(&w, &h);
  state.layout(w, h, status_panel_measure());
  repaint();
}

void vesk_status_display::reset()
{
  state.reset();
  Hide();
}

void vesk_status_display::repaint_dc(vesk_bitmap &bitmap)
{
  const vesk_status_state &s = state;
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  bitmap.Clear(vesk_BLACK);
  if (border_sides)
    draw_bottom_mode_border(bitmap, W, H);

  const int bw = s.bar_width;
  // The order health, mana, movement matches the index passed to vital_text.
  struct vital {
    int x, value, maximum;
    vesk_color fill, edge;
  } vitals[3] = {
      {s.hp_x, s.hp, s.max_hp, vesk_color(128, 0, 0), vesk_color(255, 32, 32)},
      {s.mana_x, s.mana, s.max_mana, vesk_color(0, 64, 160), vesk_color(64, 96, 255)},
      {s.move_x, s.move, s.max_move, vesk_color(160, 160, 0), vesk_color(255, 255, 64)},
  };

  Buffer text;
  // Above compact level 2 the vital and experience texts are left out, and only the bars and the
  // enemy name remain.
  if (s.compact_level <= 2) {
    if (s.show_vitals) {
      for (int i = 0; i < 3; ++i) {
        s.vital_text(i, text);
        draw_text(bitmap, text.text, vitals[i].x + bw + 1, s.text_y, vesk_WHITE);
      }
    }
    if (s.show_exp) {
      s.exp_text(text);
      // With an enemy shown, the experience text moves up to the top row, beside the enemy bar.
      draw_text(bitmap, text.text, s.exp_x + bw + 1, s.show_enemy ? s.top_text_y : s.text_y, vesk_WHITE);
    }
  }
  if (s.show_enemy) {
    text = " ";
    text.append(s.enemy_name.text);
    draw_text(bitmap, text.text, s.hp_x + bw + 1, s.top_text_y, vesk_WHITE);
  }

  if (s.show_vitals) {
    for (const vital &v : vitals) {
      // The bar is placed one pixel up and to the left, so its interior starts at v.x and bar_y.
      draw_large_bar(bitmap, v.x - 1, s.bar_y - 1, bw, s.bar_height, status_bar_fill(v.value, v.maximum, bw), v.fill,
                     v.edge);
      const int mid = s.bar_y + s.bar_height / 2;
      // A reached mark puts one pixel above the bar in the edge colour and one below it in the
      // fill colour; a mark that is above gets a short white tick through the centre line.
      status_hundred_marks(v.value, v.maximum, bw, [&](const hundred_mark &m) {
        const int mx = v.x + m.column;
        if (m.reached) {
          bitmap.DrawPixel(mx, s.bar_y - 1, v.edge);
          bitmap.DrawPixel(mx, s.bar_y + s.bar_height + 1, v.fill);
        }
        if (m.above)
          bitmap.DrawLine(mx, mid + 1, mx, mid - 1, vesk_WHITE);
      });
    }
  }

  if (s.show_enemy) {
    // The enemy bar treats enemy_percent as out of 100.
    const int fill = status_bar_fill(s.enemy_percent, 100, bw);
    draw_large_bar(bitmap, s.hp_x - 1, s.top_y - 1, bw, s.bar_height, fill, vesk_color(128, 64, 32),
                   vesk_color(255, 128, 64));
  }

  if (s.show_exp) {
    const int x = s.exp_x, top = s.top_y, bh = s.bar_height;
    bitmap.DrawLine(x - 1, top - 1, x - 1, top + bh, vesk_WHITE);
    bitmap.DrawLine(x + bw, top - 1, x + bw, top + bh, vesk_WHITE);
    bitmap.DrawLine(x - 1, top + bh / 2, x + bw - 1, top + bh / 2, vesk_WHITE);
    // Each experience layer gets its own shade, with red and blue equal and green zero.
    static const int shade[8] = {48, 80, 112, 144, 176, 192, 192, 16};
    static const int edge[8] = {144, 176, 208, 240, 255, 255, 255, 112};
    // Layers stop at the first zero value, each is scaled against 1000, and later layers paint
    // over earlier ones from the left.
    for (int i = 0; i < vesk_status_state::EXP_VALUES && s.exp_values[i] != 0; ++i) {
      const int length = status_bar_fill(s.exp_values[i], 1000, bw);
      // A value too small to reach one column draws nothing.
      if (length < 1)
        continue;
      bitmap.DrawFilledRectangle(x, top, x + length - 1, top + bh - 1, vesk_color(shade[i], 0, shade[i]));
      bitmap.DrawLine(x, top, x + length - 1, top, vesk_color(edge[i], 0, edge[i]));
      bitmap.DrawLine(x, top + bh - 1, x + length - 1, top + bh - 1, vesk_color(edge[i], 0, edge[i]));
    }
  }
}

void vesk_status_display::mouse_event_handler(wxMouseEvent &event)
{
  set_tooltip_text(state.tooltip_at(event.GetX(), event.GetY()));
  event.Skip();
}

// ---------------------------------------------------------------------------
// Sky bar

wxBEGIN_EVENT_TABLE(vesk_sky_bar, vesk_embedded_window)
  EVT_SET_FOCUS(vesk_sky_bar::OnFocusGot)
wxEND_EVENT_TABLE()

vesk_sky_bar::vesk_sky_bar(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, name, wxPoint(100, 1), wxSize(20, 19), wxBORDER_NONE)
{
  SetToolTip("The current view of the sky is displayed here.");
}

void vesk_sky_bar::update_time(int outdoors, int sky_visible, int overcast, int terrain, int minute)
{
  state.update_time(outdoors, sky_visible, overcast, terrain, minute);
  // The sky comes every second and its tooltip seldom changes; setting a
  // tooltip makes the toolkit ask the X server where the pointer is.
  const wxString tooltip(state.tooltip());
  if (tooltip != shown_tooltip) {
    shown_tooltip = tooltip;
    SetToolTip(tooltip);
  }
  repaint();
}

// Nothing is laid out here; the sky is drawn to whatever size the bitmap has.
void vesk_sky_bar::resize(int) { repaint(); }

void vesk_sky_bar::OnFocusGot(wxFocusEvent &event)
{
  if (!transfer_focus_main(this))
    event.Skip();
}

void vesk_sky_bar::repaint_dc(vesk_bitmap &bitmap)
{
  const vesk_sky_state &s = state;
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  // Without a visible sky, only black with grey side lines is drawn.
  if (!s.sky_visible) {
    bitmap.Clear(vesk_BLACK);
    bitmap.DrawLine(0, 0, 0, H, vesk_color(160, 160, 160));
    bitmap.DrawLine(W - 1, 0, W - 1, H, vesk_color(160, 160, 160));
    return;
  }
  // The daylight level sets the sky colour, the glow colour and the star colours.
  const int g = s.daylight();
  const vesk_color sky = vesk_sky_state::sky_colour(g);
  bitmap.Clear(sky);

  int v = 0;
  const int glow = s.glow(&v);
  if (glow) {
    // Each channel takes the larger of the glow and the daylight shares; for v=90 and g=30 the
    // colour is (90, 45, 30).
    const vesk_color c(std::max(v, g / 3), std::max(v / 2, 2 * g / 3), std::max(v / 3, g));
    // A glow of 1 fades from the left eighth into the sky, and any other nonzero glow fades into
    // the right eighth.
    if (glow == 1)
      bitmap.DrawXGradientRectangle(0, 0, W / 8, H, c, sky);
    else
      bitmap.DrawXGradientRectangle(W - W / 8, 0, W - 1, H, sky, c);
  }

  for (int i = 0; i < vesk_sky_state::STARS; ++i) {
    int x, y;
    if (s.star_position(i, W, H, &x, &y))
      bitmap.DrawPixel(x, y, s.star_colour(i, g));
  }

  // For H=19: cy=9, inner 3 and outer 4, so the inner disc leaves a one-pixel ring of the outer
  // colour.
  const int cy = H / 2, inner = H / 5, outer = H / 5 + 1;
  const bool dim = s.dim();
  const vesk_color sun_outer = dim ? vesk_color(208, 208, 208) : vesk_color(255, 255, 0);
  const vesk_color sun_inner = dim ? vesk_color(224, 224, 224) : vesk_color(255, 255, 255);
  const vesk_color moon_outer = dim ? vesk_color(128, 128, 128) : vesk_color(192, 192, 192);
  const vesk_color moon_inner = dim ? vesk_color(192, 192, 192) : vesk_color(255, 255, 255);
  // Circles whose centre lies far off the bitmap are skipped (a minute far
  // outside the day would put them there).
  auto circle = [&](long long cx, int r, const vesk_color &c) {
    if (cx >= -r && cx < (long long)W + r)
      bitmap.DrawFilledCircle((int)cx, cy, r, c);
  };
  // Sun and moon are drawn after the stars, so they cover any stars behind them, and the outer
  // disc of each comes before its inner disc.
  circle(s.sun_x(W), outer, sun_outer);
  circle(s.sun_x(W), inner, sun_inner);
  circle(s.moon_x(W), outer, moon_outer);
  circle(s.moon_x(W), inner, moon_inner);

  // The white sides are drawn last so they cover the gradient, stars and discs at the edges.
  bitmap.DrawLine(0, 0, 0, H, vesk_WHITE);
  bitmap.DrawLine(W - 1, 0, W - 1, H, vesk_WHITE);
}

// ---------------------------------------------------------------------------
// Status bar

wxBEGIN_EVENT_TABLE(vesk_status_bar, vesk_status_display_base)
  EVT_MOTION(vesk_status_bar::mouse_event_handler)
  EVT_LEFT_DOWN(vesk_status_bar::mouse_event_handler)
  EVT_LEFT_UP(vesk_status_bar::mouse_event_handler)
  EVT_RIGHT_DOWN(vesk_status_bar::mouse_event_handler)
  EVT_ENTER_WINDOW(vesk_status_bar::mouse_event_handler)
  EVT_TIMER(wxID_ANY, vesk_status_bar::notice_expired)
wxEND_EVENT_TABLE()

vesk_status_bar::vesk_status_bar(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_status_display_base(parent, id, name), sky(nullptr), notice_timer(this)
{
  // The sky bar is a child of the status bar; resize places it at the layout's sky rectangle.
  sky = new vesk_sky_bar(this, wxID_ANY, name + " sky");
  border_sides = 15;
  // reset hides the bar and sets the sky bar's visibility from the option.
  reset();
}

void vesk_status_bar::follow_sky_option()
{
  if (sky)
    sky->Show(MConfig::GetSkyBar() != 0);
}

void vesk_status_bar::reset()
{
  state.reset();
  Hide();
  follow_sky_option();
}

void vesk_status_bar::resize(int)
{
  int w = 1, h = 1;
  GetClientSize(&w, &h);
  // Without a lock bitmap, the layout reserves 21 pixels for the lock.
  state.layout(w, h, lock_bitmap ? lock_bitmap->GetWidth() : 21, status_panel_measure());
  if (sky)
    sky->SetSize(state.sky_x, state.sky_y, state.sky_w, state.sky_h);
  repaint();
}

void vesk_status_bar::repaint_dc(vesk_bitmap &bitmap)
{
  const vesk_status_bar_state &s = state;
  bitmap.Clear(vesk_BLACK);
  // The ping appears only after at least one time has been recorded, right-aligned in five digits.
  if (s.ping_count != 0) {
    char text[32];
    std::snprintf(text, sizeof(text), "%5d ms", s.ping_average);
    draw_text(bitmap, text, s.ping_x, s.text_y, vesk_GREEN);
  }
  // The text is right-aligned at time_right by measuring it first; a notice is white and the time
  // keeps its own colour.
  const char *time_or_notice = notice.empty() ? s.time_text.text : notice.c_str();
  if (time_or_notice[0] && global_button_large_font) {
    int tw = 0, th = 0;
    global_button_large_font->GetTextSize(time_or_notice, &tw, &th);
    draw_text(bitmap, time_or_notice, s.time_right - tw, s.text_y,
              notice.empty() ? s.time_color : vesk_color(255, 255, 255));
  }
  // The lock is drawn only while the main text is held.
  if (scrolling_disabled() && lock_bitmap)
    bitmap.DrawBitmapUseAlpha(*lock_bitmap, s.lock_x, 0);
  // Icons sit in 18-pixel steps from x=2, and only those whose flag and bitmap are both set are
  // drawn.
  for (int i = 0; i < vesk_status_bar_state::ICONS; ++i)
    if (s.icon_flags[i] && icon_bitmaps[i])
      bitmap.DrawBitmapUseAlpha(*icon_bitmaps[i], 2 + 18 * i, 2);
  if (border_sides)
    draw_bottom_mode_border(bitmap, bitmap.GetWidth(), bitmap.GetHeight());
}

void vesk_status_bar::update_sky_display(const char *payload)
{
  sky_values v;
  Buffer time_text;
  const char *error = nullptr;
  // On a payload that does not parse, the error is logged and both the state and the sky stay as
  // they were.
  if (!parse_skystate(payload, v, time_text, &error)) {
    VESK_LOG(2, "%s", error);
    return;
  }
  const vesk_color grey(192, 192, 192);
  // This is worked out before the state changes, and it also needs the colour to be grey already,
  // so a colour change is repainted even if the text is the same.
  const bool unchanged = std::strcmp(state.time_text.text, time_text.text) == 0 && state.time_color == grey;
  // The old rectangle is taken before the text is replaced, so the refresh also clears the old
  // text.
  const wxRect before = shown_time_rect();
  state.time_text = time_text;
  // The sky is updated even when the time is unchanged.
  if (sky)
    sky->update_time(v.outdoors, v.sky_visible, v.overcast, v.terrain, v.minute);
  state.time_color = grey;
  // The time comes every second: only its text is drawn again (the old and
  // the new) and only when it changed, not the whole bar with the sky
  // inside it, which repaints itself.
  if (unchanged)
    return;
  const wxRect changed = before.Union(shown_time_rect());
  // While a notice is shown, both rectangles are empty and nothing is refreshed; false leaves the
  // background unerased.
  if (!changed.IsEmpty())
    Refresh(false, &changed);
}

wxRect vesk_status_bar::shown_time_rect() const
{
  const char *text = state.time_text.text;
  // An empty rectangle means there is no time text to redraw.
  if (!notice.empty() || !text[0] || !global_button_large_font)
    return wxRect();
  int tw = 0, th = 0;
  global_button_large_font->GetTextSize(text, &tw, &th);
  // A pixel more on each side for glyph edges blended outward.
  return wxRect(state.time_right - tw - 1, state.text_y - 1, tw + 2, th + 2).Intersect(wxRect(0, 0, panel_w, panel_h));
}

void vesk_status_bar::update_icon_display(const char *payload)
{
  // Icons can change anywhere on the bar, so the whole bar is repainted.
  state.update_icons(payload);
  repaint();
}

// No repaint here; the new average shows at the next paint.
void vesk_status_bar::record_ping_time(int ms) { state.record_ping_time(ms); }

void vesk_status_bar::show_notice(const std::string &text, int milliseconds)
{
  notice = text;
  // StartOnce restarts the timer, so a replacing notice gets its full time.
  notice_timer.StartOnce(milliseconds);
  repaint();
}

void vesk_status_bar::notice_expired(wxTimerEvent &)
{
  // With the notice gone, repaint_dc draws the game time again.
  notice.clear();
  repaint();
}

void vesk_status_bar::mouse_event_handler(wxMouseEvent &event)
{
  const int x = event.GetX();
  // Because LeftIsDown also holds during motion, dragging over the lock with the button held
  // releases it too; the event is then consumed, not skipped.
  if (scrolling_disabled() && event.LeftIsDown() && state.lock_hit(x)) {
    installed_status_bar_host().enable_scrolling();
    repaint();
    return;
  }
  // The tooltip lookup takes the held state, so the text over the lock can follow it.
  set_tooltip_text(state.tooltip_at(x, scrolling_disabled()));
  event.Skip();
}
