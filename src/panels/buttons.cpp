/*
 * Implements the button windows: vesk_image_button holds five bitmaps, shows one by state and
 * hover, turns wx mouse events into state changes through button_mouse_event, and raises a
 * wxEVT_BUTTON that ends in the virtual clicked_handler. vesk_button paints those images from the
 * theme with a centred caption, vesk_command_button sends its stored command through the installed
 * button_host, and vesk_fkey_button draws its key name and a two-line caption and sends its key
 * command while logged in. The host is one process-wide pointer; the command and function-key
 * buttons do nothing without it.
 */
#include "panels/buttons.h"

#include <algorithm>
#include <cstdio>

#include "gfx/accessible_name.h"
#include "gfx/display_globals.h"
#include "gfx/font.h"
#include "gfx/themes.h"

namespace {

// Shared by every button; null until set_vesk_button_host installs one.
button_host *installed_host = nullptr;

std::string cut_text(const char *text, size_t limit)
{
  // A null text counts as empty.
  std::string s = text ? text : "";
  if (s.size() > limit)
    s.resize(limit);
  return s;
}

// The bitmap `image` made `w` x `h`, keeping the object when the size is right.
void size_image(vesk_bitmap &image, int w, int h)
{
  // The redraw routines clear every image before painting, so a new bitmap's contents never show.
  if (image.GetWidth() != w || image.GetHeight() != h)
    image = vesk_bitmap(w, h);
}

const button_image all_images[] = {IMAGE_DEFAULT, IMAGE_DEFAULT_HOVER, IMAGE_CLICKED, IMAGE_CLICKED_HOVER,
                                   IMAGE_DISABLED};

button_mouse_kind mouse_kind(const wxMouseEvent &event)
{
  // Any type not listed, wxEVT_MOTION included, counts as motion, which changes no state.
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_ENTER_WINDOW)
    return MOUSE_ENTER;
  if (t == wxEVT_LEAVE_WINDOW)
    return MOUSE_LEAVE;
  if (t == wxEVT_LEFT_DOWN)
    return MOUSE_LEFT_DOWN;
  if (t == wxEVT_LEFT_UP)
    return MOUSE_LEFT_UP;
  if (t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_AUX1_DOWN || t == wxEVT_AUX2_DOWN)
    return MOUSE_OTHER_DOWN;
  if (t == wxEVT_MIDDLE_UP || t == wxEVT_RIGHT_UP || t == wxEVT_AUX1_UP || t == wxEVT_AUX2_UP)
    return MOUSE_OTHER_UP;
  if (t == wxEVT_LEFT_DCLICK || t == wxEVT_MIDDLE_DCLICK || t == wxEVT_RIGHT_DCLICK || t == wxEVT_AUX1_DCLICK ||
      t == wxEVT_AUX2_DCLICK)
    return MOUSE_DOUBLE_CLICK;
  if (t == wxEVT_MOUSEWHEEL)
    return MOUSE_WHEEL;
  return MOUSE_MOTION;
}

} // namespace

button_host *vesk_button_host() { return installed_host; }

void set_vesk_button_host(button_host *host) { installed_host = host; }

char_width_fn font_char_widths(const vesk_font *font)
{
  // The pointer is captured, so the font must outlive the returned function. Characters are
  // measured with the top bit cleared, so 200 is measured as 72; a null font measures everything
  // as 0, and get_max_char_count then fits up to 254 characters whenever width is at least 2.
  return [font](unsigned char c) {
    int w = 0;
    if (font)
      font->GetCharacterSize(c & 0x7F, &w, nullptr);
    return w;
  };
}

// ---------------------------------------------------------------------------
// vesk_image_button

wxBEGIN_EVENT_TABLE(vesk_image_button, vesk_embedded_window)
  EVT_MOUSE_EVENTS(vesk_image_button::mouse_event_handler)
  EVT_BUTTON(wxID_ANY, vesk_image_button::button_event_handler)
wxEND_EVENT_TABLE()

vesk_image_button::vesk_image_button(wxWindow *parent, wxWindowID id)
    : vesk_embedded_window(parent, id, "image button", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      has_hover_images(0), toggle_mode(0), state(BUTTON_STATE_DEFAULT), hover(0), press_shown_ms(0)
{
}

void vesk_image_button::set_image_default(const vesk_bitmap &image)
{
  image_default = image;
  repaint();
}

void vesk_image_button::set_image_default_hover(const vesk_bitmap &image)
{
  image_default_hover = image;
  // Only this setter turns hover images on; setting the clicked hover image alone does not.
  has_hover_images = 1;
  repaint();
}

void vesk_image_button::set_image_clicked(const vesk_bitmap &image)
{
  image_clicked = image;
  repaint();
}

void vesk_image_button::set_image_clicked_hover(const vesk_bitmap &image)
{
  image_clicked_hover = image;
  repaint();
}

void vesk_image_button::set_image_disabled(const vesk_bitmap &image)
{
  image_disabled = image;
  repaint();
}

void vesk_image_button::set_enabled(int enabled)
{
  // A freshly enabled or disabled button starts without hover, and a pending show_press countdown
  // is dropped so it cannot later reset the state.
  hover = 0;
  state = enabled ? BUTTON_STATE_DEFAULT : BUTTON_STATE_DISABLED;
  press_shown_ms = 0;
  repaint();
}

void vesk_image_button::set_button_state(int s)
{
  state = s;
  repaint();
}

bool vesk_image_button::Show(bool show)
{
  // Hover is cleared because a hidden button may never get its leave event.
  hover = 0;
  return vesk_embedded_window::Show(show);
}

void vesk_image_button::show_press(int ms)
{
  // Only enabled push buttons show a press; a toggle button would lose its own state.
  if (toggle_mode || state == BUTTON_STATE_DISABLED || ms <= 0)
    return;
  state = BUTTON_STATE_CLICKED;
  press_shown_ms = ms;
  // animation_callback counts press_shown_ms down and then returns the state to default.
  start_animation();
  repaint();
}

void vesk_image_button::mouse_event_handler(wxMouseEvent &event)
{
  button_mouse_result r = button_mouse_event(state, hover, toggle_mode != 0, mouse_kind(event));
  // A real press cancels a running show_press countdown, so its end does not reset the state this
  // press set.
  if (r.raise_event)
    press_shown_ms = 0;
  if (r.repaint)
    repaint();
  // Last: what the press does may change this button (disable it, re-label
  // it, hide its group).
  if (r.raise_event)
    raise_button_event();
}

void vesk_image_button::raise_button_event()
{
  // ProcessEvent hands the wxEVT_BUTTON to this window's own handler, which reaches
  // button_event_handler and the virtual clicked_handler; the click sound follows only when a host
  // is installed.
  button_host *host = vesk_button_host();
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
  if (host)
    host->click_sound();
}

void vesk_image_button::button_event_handler(wxCommandEvent &) { clicked_handler(); }

void vesk_image_button::clicked_handler()
{
  // The base class only runs the callback; command and function-key buttons override this.
  if (click_callback)
    click_callback();
}

void vesk_image_button::resize(int) {}

const vesk_bitmap &vesk_image_button::image(button_image which) const
{
  switch (which) {
  case IMAGE_DEFAULT:
    return image_default;
  case IMAGE_DEFAULT_HOVER:
    return image_default_hover;
  case IMAGE_CLICKED:
    return image_clicked;
  case IMAGE_CLICKED_HOVER:
    return image_clicked_hover;
  case IMAGE_DISABLED:
    break;
  }
  return image_disabled;
}

vesk_bitmap &vesk_image_button::image(button_image which)
{
  // Reuses the const switch, so IMAGE_DISABLED and any value outside the enum give image_disabled.
  return const_cast<vesk_bitmap &>(static_cast<const vesk_image_button *>(this)->image(which));
}

void vesk_image_button::repaint_dc(vesk_bitmap &b)
{
  const vesk_bitmap &shown = image(current_image());
  const int w = b.GetWidth(), h = b.GetHeight();
  // An image of another size than the window leaves nothing undrawn.
  if (shown.GetWidth() < w || shown.GetHeight() < h)
    b.Clear(vesk_BLACK);
  b.DrawBitmapIgnoreAlpha(shown, 0, 0);
  // The flash border is drawn over the image on each repaint while the flash lasts.
  if (attention_flash_active())
    draw_thin_border(b, attention_flash_colour(), w, h);
}

int vesk_image_button::animation_callback(int elapsed_ms)
{
  int more = 0;
  // A nonzero return asks for further calls, as long as another animation or the press countdown
  // is still running.
  if (anim_steps > 0)
    more = animation_step(elapsed_ms);
  if (press_shown_ms > 0) {
    // show_press(160) with 50 ms ticks leaves 110, 60, 10 and then -40, so the fourth tick ends
    // the press.
    press_shown_ms -= elapsed_ms;
    if (press_shown_ms > 0) {
      more = 1;
    } else {
      press_shown_ms = 0;
      // Only a button still clicked goes back; a state changed in the meantime, such as disabled,
      // stays.
      if (state == BUTTON_STATE_CLICKED) {
        state = BUTTON_STATE_DEFAULT;
        repaint();
      }
    }
  }
  return more;
}

void vesk_image_button::draw_button_background(vesk_bitmap &b, const vesk_color &background,
                                               const vesk_color &shading, int mode)
{
  // Clearing first covers the whole image before the shading goes on top.
  b.Clear(background);
  draw_shading(b, b.GetWidth(), b.GetHeight(), shading, mode);
}

void vesk_image_button::draw_shading(vesk_bitmap &b, int w, int h, const vesk_color &colour, int mode)
{
  if (mode == 0)
    return;
  vesk_color first, second;
  shading_colours(colour, mode, &first, &second);
  // The bevel is two pixels wide, an outer line on each edge and an inner one a pixel further in:
  // first colour top and left, second bottom and right.
  b.DrawLine(0, 1, 0, h - 1, first);
  b.DrawLine(1, 1, 1, h - 2, first);
  b.DrawLine(1, 0, w - 1, 0, first);
  b.DrawLine(1, 1, w - 2, 1, first);
  b.DrawLine(w - 1, 1, w - 1, h - 1, second);
  b.DrawLine(w - 2, 2, w - 2, h - 2, second);
  b.DrawLine(1, h - 1, w - 1, h - 1, second);
  b.DrawLine(2, h - 2, w - 2, h - 2, second);
}

int vesk_image_button::get_max_char_count(const vesk_font *font, const char *text, int width, int)
{
  // The fourth argument is not used; the fit only depends on the font and width.
  return ::get_max_char_count(font_char_widths(font), text, width);
}

// ---------------------------------------------------------------------------
// vesk_button

vesk_button::vesk_button(wxWindow *parent, wxWindowID id) : vesk_image_button(parent, id), highlight(1)
{
  // The images exist from construction, with an empty caption, so the button paints before any
  // set_name.
  redraw_bitmaps();
  name_for_assistive_technology(this, spoken_button_name(name, GetName().utf8_string()), true);
}

void vesk_button::set_name(const char *text)
{
  std::string caption = cut_text(text, BUTTON_TEXT_MAX);
  // Compared after cutting to 400, so resending the same caption costs no redraw.
  if (caption == name)
    return;
  name = caption;
  redraw_bitmaps();
  name_for_assistive_technology(this, spoken_button_name(name, GetName().utf8_string()), true);
}

void vesk_button::set_highlight(int h)
{
  if (h == highlight)
    return;
  highlight = h;
  redraw_bitmaps();
}

void vesk_button::resize(int changed)
{
  // Images are only redrawn when the size changed.
  if (changed)
    redraw_bitmaps();
}

void vesk_button::redraw_bitmaps()
{
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  for (button_image which : all_images) {
    vesk_bitmap &b = image(which);
    size_image(b, w, h);
    // highlight only picks the colours of the default images.
    button_image_style s = text_button_style(which, toggle_mode != 0, highlight != 0);
    draw_button_background(b, button_theme_colour(s.background), button_theme_colour(s.shading), s.mode);
    if (s.border >= 0)
      draw_thin_border(b, button_theme_colour(s.border), w, h);
    draw_button_text(b, name.c_str(), button_theme_colour(s.caption));
  }
  // Set here so choose_button_image uses the hover images drawn above.
  has_hover_images = 1;
  repaint();
}

void vesk_button::draw_button_text(vesk_bitmap &b, const char *text, const vesk_color &colour)
{
  const vesk_font *font = global_button_large_font;
  if (!font || !text || !*text)
    return;
  const int w = b.GetWidth(), h = b.GetHeight();
  // Characters past the fitting count are cut without a mark.
  const int n = get_max_char_count(font, text, w, h);
  const std::string shown(text, (size_t)n);
  int tw = 0, th = 0;
  font->GetTextSize(shown.c_str(), &tw, &th);
  // Centred, clamped at 0: w = 97 and tw = 40 give x = 48 - 20 = 28, while text wider than the
  // button starts at the left edge.
  b.RenderTextTransparent(*font, shown.c_str(), std::max(w / 2 - tw / 2, 0), std::max(h / 2 - th / 2, 0), colour);
}

// ---------------------------------------------------------------------------
// vesk_command_button

vesk_command_button::vesk_command_button(wxWindow *parent, wxWindowID id) : vesk_button(parent, id)
{
  // Set directly, without set_enabled, so the button stays disabled until setup enables it.
  state = BUTTON_STATE_DISABLED;
  SetName("unassigned button");
  name_for_assistive_technology(this, "unassigned button", true);
}

void vesk_command_button::setup(const char *caption, const char *cmd, int enabled)
{
  set_name(caption);
  command = cut_text(cmd, BUTTON_TEXT_MAX);
  set_enabled(enabled);
}

// Empty caption and command, and disabled.
void vesk_command_button::clear() { setup("", "", 0); }

void vesk_command_button::clicked_handler()
{
  button_host *host = vesk_button_host();
  if (!host)
    return;
  // A disabled button still returns focus, but sends nothing.
  if (state != BUTTON_STATE_DISABLED) {
    // A copy: what the command does may set this button up anew.
    const std::string line = command;
    host->handle_async_control_command(line.c_str(), 1);
  }
  // Focus is only returned when a host exists, since the early return skips it otherwise.
  host->return_focus(this);
}

// ---------------------------------------------------------------------------
// vesk_fkey_button

vesk_fkey_button::vesk_fkey_button(wxWindow *parent, int n, wxWindowID id)
    : vesk_image_button(parent, id), enabled(0), number(n)
{
  clear();
}

// The third argument is not used.
void vesk_fkey_button::setup(const char *text, int enable, int)
{
  label = cut_text(text, BUTTON_TEXT_MAX);
  char name[16];
  // number 3 gives command "f03" and key text "F3".
  std::snprintf(name, sizeof(name), "f%02d", number);
  key_command = name;
  std::snprintf(name, sizeof(name), "F%d", number);
  key_text = name;
  enabled = enable;
  // The caption is refitted before the redraw so the lines match the new label and width.
  construct_formatted_display_string(label.c_str());
  redraw_bitmaps();
  const std::string key = key_text.c_str() ? key_text.c_str() : "";
  // The spoken name is "F3: Save" for a labelled key and just "F3" for an empty one.
  name_for_assistive_technology(this, label.empty() ? key : key + ": " + label, true);
}

void vesk_fkey_button::set_enable(int e)
{
  enabled = e;
  redraw_bitmaps();
}

void vesk_fkey_button::resize(int)
{
  // A new width can break the label differently, so it is refitted before the redraw.
  construct_formatted_display_string(label.c_str());
  redraw_bitmaps();
}

void vesk_fkey_button::construct_formatted_display_string(const char *text)
{
  line1.clear();
  line2.clear();
  fkey_caption fitted =
      fit_fkey_caption(font_char_widths(global_button_large_font), text, fkey_caption_width(bitmap->GetWidth()));
  line1 = fitted.line1.c_str();
  line2 = fitted.line2.c_str();
}

void vesk_fkey_button::redraw_bitmaps()
{
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const vesk_font *small = global_button_small_font;
  const vesk_font *large = global_button_large_font;
  int key_height = 0, line1_height = 0;
  // The key text's height sets where the caption lines start.
  if (small)
    small->GetTextSize(key_text.text, nullptr, &key_height);
  if (large)
    large->GetTextSize(line1.text, nullptr, &line1_height);
  for (button_image which : all_images) {
    vesk_bitmap &b = image(which);
    size_image(b, w, h);
    button_image_style s = fkey_button_style(which, enabled != 0);
    draw_button_background(b, button_theme_colour(s.background), button_theme_colour(s.shading), s.mode);
    if (s.border >= 0)
      draw_thin_border(b, button_theme_colour(s.border), w, h);
    if (small)
      b.RenderTextTransparent(*small, key_text.text, 2, 2, vesk_WHITE);
    // Captions appear only on an enabled button; a disabled one shows its key text alone.
    if (enabled && large && s.caption >= 0) {
      b.RenderTextTransparent(*large, line1.text, 2, key_height + 1, button_theme_colour(s.caption));
      b.RenderTextTransparent(*large, line2.text, 2, key_height + line1_height, button_theme_colour(s.caption));
    }
  }
  has_hover_images = 1;
  repaint();
}

void vesk_fkey_button::clicked_handler()
{
  button_host *host = vesk_button_host();
  if (!host)
    return;
  // The key command is sent only while logged in; otherwise the click only returns focus.
  if (host->logged_in()) {
    const std::string line = key_command;
    host->handle_async_control_command(line.c_str(), 0);
  }
  host->return_focus(this);
}
