/*
 * Puts a channel_window_state on screen. Each channel gets a vesk_channel_button tab, with a small
 * paging button inside it, and a vesk_channel_display; all are created hidden as children of the
 * window's parent. Changes reach the model through this window's methods, which update the state,
 * call resize() to place the current page's tabs via compute_channel_window_layout, then call
 * show_handler() to show the current page and copy the model's flags into the tab looks. Diverted
 * text goes to the divert channel's display and to "(all)". A placeholder tab and a blank display
 * stand in when the shown page has no channels.
 */
#include "panels/channel_window.h"

#include <cstdio>

#include "gfx/accessible_name.h"
#include "gfx/display_globals.h"
#include "gfx/focus_return.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "text/text_display_host.h"
#include "util/debug_log.h"

namespace {

const char PLACEHOLDER_TOOLTIP[] =
    "There are no channels to display yet. When there are,\nuse the buttons here to switch between channels.";
const char BLANK_TOOLTIP[] = "There are no channels to display yet. When\nthere are, they will be displayed here.";
const char BLANK_TEXT[] = " \n(Tabbed channel window - messages from other players will appear here.)\n";
const char MEASURE_TEXT[] = "123456789012345678";

void size_image(vesk_bitmap &image, int w, int h)
{
  // A new bitmap is made only when the size changed, so redraws at an unchanged size reuse the
  // images.
  if (image.GetWidth() != w || image.GetHeight() != h)
    image = vesk_bitmap(w, h);
}

// A tab image: the caption centred, a strong border on the left, right and
// top with rounded top corners, open at the bottom.
void draw_tab_image(vesk_channel_button &tab, vesk_bitmap &b, const vesk_color &background, const vesk_color &text,
                    const vesk_color &border)
{
  const int w = b.GetWidth(), h = b.GetHeight();
  b.Clear(background);
  tab.draw_button_text(b, tab.name.c_str(), text);
  draw_strong_border(b, w, h, BORDER_LEFT | BORDER_RIGHT | BORDER_TOP, &border);
  b.DrawPixel(2, 1, border);
  b.DrawPixel(w - 3, 1, border);
  b.DrawPixel(0, 0, vesk_BLACK);
  b.DrawPixel(w - 1, 0, vesk_BLACK);
}

// Only the left-button press acts; releases, motion and other buttons are ignored by both mouse
// handlers.
bool is_left_press(const wxMouseEvent &event) { return event.GetEventType() == wxEVT_LEFT_DOWN; }

} // namespace

// ---------------------------------------------------------------------------
// Tabs

wxBEGIN_EVENT_TABLE(vesk_channel_button, vesk_button)
  EVT_MOUSE_EVENTS(vesk_channel_button::mouse_handler)
wxEND_EVENT_TABLE()

vesk_channel_button::vesk_channel_button(wxWindow *parent, vesk_channel_window *w, channel *c)
    : vesk_button(parent), window(w), owner(c), page_button(nullptr), notify(0), active(0)
{
  // The paging button is a child of the tab, so it moves and hides with it. It starts in the tab's
  // look.
  page_button = new vesk_channel_paging_button(this, w, c);
  state = channel_tab_state(active, notify);
  page_button->state = state;
  redraw_bitmaps();
}

void vesk_channel_button::update_look()
{
  // Example: active 0 and notify 1 give look 1 for both the tab and its paging button.
  // set_button_state is called only when the look differs, which avoids needless repaints.
  const int look = channel_tab_state(active, notify);
  if (look != state)
    set_button_state(look);
  if (page_button && page_button->state != look)
    page_button->set_button_state(look);
}

void vesk_channel_button::set_notify(int n)
{
  // Any nonzero value counts as 1, so repeated marks return here without a repaint.
  n = n ? 1 : 0;
  if (n == notify)
    return;
  notify = n;
  update_look();
}

void vesk_channel_button::set_active(int a)
{
  a = a ? 1 : 0;
  if (a == active)
    return;
  active = a;
  update_look();
}

void vesk_channel_button::resize(int changed)
{
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  // The paging button is an (h-6)-pixel square placed 3 pixels down at the tab's right end. A 124
  // x 20 tab gets a 14 x 14 button at x 106.
  if (page_button)
    page_button->SetSize(w - h + 2, 3, h - 6, h - 6);
  vesk_button::resize(changed);
}

void vesk_channel_button::redraw_bitmaps()
{
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  // All five images are first brought to the tab's current bitmap size.
  for (vesk_bitmap *b : {&image_default, &image_default_hover, &image_clicked, &image_clicked_hover, &image_disabled})
    size_image(*b, w, h);
  const vesk_color grey(128, 128, 128);
  // The default images carry the selected look (state 0). The others use theme colour 18, with a
  // red caption on the clicked images (the unread look) and light grey on the disabled image
  // (state 2, the plain look).
  draw_tab_image(*this, image_default, button_theme_colour(3), button_theme_colour(4), vesk_WHITE);
  draw_tab_image(*this, image_default_hover, button_theme_colour(3), button_theme_colour(4), vesk_WHITE);
  draw_tab_image(*this, image_clicked, button_theme_colour(18), vesk_RED, grey);
  draw_tab_image(*this, image_clicked_hover, button_theme_colour(18), vesk_RED, grey);
  draw_tab_image(*this, image_disabled, button_theme_colour(18), vesk_LIGHT_GREY, grey);
  // Each hover image is drawn the same as its non-hover image, so pointing at a tab changes
  // nothing visible.
  has_hover_images = 1;
  if (page_button)
    page_button->redraw_bitmaps();
  repaint();
}

void vesk_channel_button::mouse_handler(wxMouseEvent &event)
{
  // The tab's look is not toggled by the click; the window changes the state and show_handler sets
  // the look.
  if (is_left_press(event) && window)
    window->tab_clicked(this);
}

// ---------------------------------------------------------------------------
// Page buttons

wxBEGIN_EVENT_TABLE(vesk_channel_paging_button, vesk_button)
  EVT_MOUSE_EVENTS(vesk_channel_paging_button::mouse_handler)
wxEND_EVENT_TABLE()

vesk_channel_paging_button::vesk_channel_paging_button(wxWindow *parent, vesk_channel_window *w, channel *c)
    : vesk_button(parent), window(w), owner(c)
{
  redraw_bitmaps();
  // Without an owner this is the window's page-flip button; with one it moves that tab to the
  // other page.
  SetName(c ? "move the tab to the other page" : "other page of tabs");
  name_for_assistive_technology(this, GetName().utf8_string(), true);
}

void vesk_channel_paging_button::redraw_bitmaps()
{
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  for (vesk_bitmap *b : {&image_default, &image_default_hover}) {
    size_image(*b, w, h);
    b->Clear(button_theme_colour(3));
    draw_thin_border(*b, vesk_WHITE, w, h);
    // The default images draw the diagonal top-left to bottom-right and the others bottom-left to
    // top-right. The window's button, set to the page number, therefore shows a different stroke
    // on page 1.
    b->DrawLine(3, 3, w - 4, h - 4, vesk_WHITE);
  }
  for (vesk_bitmap *b : {&image_clicked, &image_clicked_hover, &image_disabled}) {
    size_image(*b, w, h);
    b->Clear(button_theme_colour(18));
    draw_thin_border(*b, vesk_LIGHT_GREY, w, h);
    b->DrawLine(3, h - 4, w - 4, 3, vesk_LIGHT_GREY);
  }
  has_hover_images = 1;
  repaint();
}

void vesk_channel_paging_button::mouse_handler(wxMouseEvent &event)
{
  if (is_left_press(event) && window)
    window->paging_clicked(this);
}

// ---------------------------------------------------------------------------
// Channel displays

vesk_channel_display::vesk_channel_display(wxWindow *parent, const wxString &name, vesk_channel_button *t)
    : vesk_ansi_display(parent, wxID_ANY, name), tab(t)
{
}

// At the verbose debug level every completed line of a channel goes to the
// debug log, as the main display's lines do.
void vesk_channel_display::single_line_trigger(Buffer &line)
{
  VESK_LOG(3, "vesk_channel_display::single_line_trigger() - %s: '%s'\n", (const char *)GetName().mb_str(wxConvISO8859_1),
           line.text);
  // The host receives each completed line together with the channel's name.
  installed_text_display_host().channel_line_shown(GetName().utf8_str().data(), line.text);
}

void vesk_channel_display::repaint_dc(vesk_bitmap &bmp)
{
  catch_up_scrollbar();
  const int W = bmp.GetWidth() - get_scrollbar_width();
  const int H = bmp.GetHeight();
  vesk_color inner, outer;
  frame_colours(&inner, &outer);
  // The top lines leave a gap where the tab stands on the display.
  int tx = 1, tr = 1;
  if (tab) {
    // Tabs and displays share a parent, so subtracting positions gives the tab's left edge in this
    // display's coordinates. With a tab 127 pixels in and 124 wide, the top lines stop near 128
    // and resume near 250, leaving the gap. Without a tab, tx and tr are both 1 and there is no
    // gap.
    tx = tab->GetPosition().x - GetPosition().x;
    tr = tx + tab->GetSize().GetWidth();
  }
  bmp.DrawLine(1, 1, tx + 1, 1, inner);
  bmp.DrawLine(tr - 1, 1, W - 1, 1, inner);
  bmp.DrawLine(1, 1, 1, H - 1, inner);
  bmp.DrawLine(1, H - 2, W - 1, H - 2, inner);
  bmp.DrawLine(W - 2, 1, W - 2, H - 1, inner);
  bmp.DrawLine(0, 0, tx + 2, 0, outer);
  bmp.DrawLine(tr - 2, 0, W, 0, outer);
  bmp.DrawLine(0, 0, 0, H, outer);
  bmp.DrawLine(0, H - 1, W, H - 1, outer);
  bmp.DrawLine(W - 1, 0, W - 1, H, outer);
}

// ---------------------------------------------------------------------------
// The window

vesk_channel_window::vesk_channel_window(wxWindow *p)
    : vesk_transparent_window(p), placeholder_button(nullptr), blank_display(nullptr), paging_button(nullptr)
{
  shown = 0;
  // The placeholder has no owner, so clicking it only returns focus. It is set active to draw in
  // the selected look, and its paging button is hidden because there is no tab to move.
  placeholder_button = new vesk_channel_button(p, this, nullptr);
  placeholder_button->Hide();
  placeholder_button->set_name("(no channel)");
  placeholder_button->set_active(1);
  placeholder_button->page_button->Hide();
  placeholder_button->SetToolTip(PLACEHOLDER_TOOLTIP);

  blank_display = new vesk_ansi_display(p, wxID_ANY, "Blank Channel Tab");
  blank_display->Hide();
  name_for_assistive_technology(blank_display->text_control, "channel text");
  if (global_font)
    blank_display->set_initial_font(global_font);
  blank_display->write(BLANK_TEXT);
  blank_display->SetToolTip(BLANK_TOOLTIP);
  blank_display->text_control->SetToolTip(BLANK_TOOLTIP);

  // With no owner, clicks on this button flip pages.
  paging_button = new vesk_channel_paging_button(p, this, nullptr);
  paging_button->Hide();
}

vesk_channel_window::~vesk_channel_window()
{
  // Tabs and displays are destroyed while the channels that point to them still exist;
  // state.clear() then drops the channels.
  for (auto &c : state.channels)
    destroy_channel_windows(*c);
  state.clear();
  for (wxWindow *w : std::initializer_list<wxWindow *>{placeholder_button, blank_display, paging_button})
    if (w)
      w->Destroy();
}

void vesk_channel_window::destroy_channel_windows(channel &c)
{
  if (c.tab)
    c.tab->Destroy();
  if (c.display)
    c.display->Destroy();
  c.tab = nullptr;
  c.display = nullptr;
}

channel *vesk_channel_window::find_or_create_channel(const char *name, int all)
{
  bool created = false, refused = false;
  channel *c = state.find_or_create_channel(name, &created, &refused);
  if (refused)
    log_refusal(name);
  if (created) {
    // The first channel created with `all` set becomes "(all)" when there is none yet. This must
    // happen before add_channel_windows, which recognises "(all)" by pointer for its tooltip and
    // start text.
    if (all && !state.all_channel)
      state.all_channel = c;
    add_channel_windows(*c);
    // resize() gives the new tab a place, and show_handler() shows it at once if the window is
    // shown.
    resize();
    show_handler(shown);
  }
  return c;
}

void vesk_channel_window::set_divert_channel(const char *name)
{
  std::vector<channel *> created;
  // created holds "(all)" and the divert channel when either was new, in that order, so each gets
  // its windows.
  state.set_divert_channel(name, &created);
  if (state.divert_refused)
    log_refusal(name);
  if (created.empty())
    return;
  for (channel *c : created)
    add_channel_windows(*c);
  resize();
  show_handler(shown);
}

void vesk_channel_window::log_refusal(const char *name)
{
  const std::string kept = channel_window_state::channel_name(name);
  // A warning is written only when refused_names reports the first refusal of this kept name.
  if (refused_names.first_refusal(kept))
    VESK_LOG(1, "Warning in vesk_channel_window::find_or_create_channel(), already %d channels, refusing channel '%s'.\n",
             (int)CHANNEL_LIMIT, kept.c_str());
}

void vesk_channel_window::add_channel_windows(channel &c)
{
  // Tab and display are siblings under the parent, which the gap arithmetic in
  // vesk_channel_display::repaint_dc relies on.
  c.tab = new vesk_channel_button(parent, this, &c);
  c.tab->Hide();
  c.tab->set_name(c.name.c_str());
  c.tab->set_active(c.active);

  // ISO-8859-1 maps each byte of the name to one character, so any byte string gives a window
  // name.
  const wxString window_name(c.name.c_str(), wxConvISO8859_1);
  c.display = new vesk_channel_display(parent, window_name, c.tab);
  c.display->Hide();
  if (global_font)
    c.display->set_initial_font(global_font);

  wxString tooltip;
  if (&c == state.all_channel) {
    tooltip = "Display of all channels combined.";
    c.display->write(" \nTabbed display for all channels combined.\n");
  } else {
    tooltip = wxString::Format("Tabbed display for channel '%s'.", window_name);
    const std::string start = " \nTabbed display for channel '" + c.name + "'\n";
    c.display->write(start.c_str());
  }
  // Only the tab says what it is: a tooltip on the display would come up
  // over the channel's text whenever the pointer rests there.
  c.tab->SetToolTip(tooltip);
  name_for_assistive_technology(c.display, c.name + " channel text");
  name_for_assistive_technology(c.display->text_control, c.name + " channel text");
}

void vesk_channel_window::clear_divert_channel()
{
  // Zero means nothing was diverted and nothing was refused.
  if (!state.clear_divert_channel())
    VESK_LOG(1, "Error in vesk_channel_window::clear_divert_channel(), null divert channel?\n");
}

void vesk_channel_window::mark_unread(channel *c)
{
  if (c->tab)
    c->tab->set_notify(1);
}

int vesk_channel_window::display_socket_data(const char *text, int length)
{
  if (!state.divert_channel || !state.all_channel) {
    // A channel refused by the limit, or channels cleared while text was
    // diverted: the main display shows the text, so none of it is lost.
    if (!state.divert_refused)
      VESK_LOG(1, "Error in vesk_channel_window::display_socket_data(), null divert channel?\n");
    // Zero tells the caller the text was not taken.
    return 0;
  }
  // The model's notify flags are set before the text is written; the tab looks follow afterwards
  // through mark_unread.
  const std::vector<channel *> marked = state.receive_text();
  state.divert_channel->display->display_socket_data(text, length);
  // Text diverted into "(all)" itself is shown there once.
  if (state.all_channel != state.divert_channel)
    state.all_channel->display->display_socket_data(text, length);
  for (channel *c : marked)
    mark_unread(c);
  return 1;
}

void vesk_channel_window::switch_tab(const char *name)
{
  channel *c = state.find_channel(name);
  // An unknown name is ignored and no channel is created.
  if (!c)
    return;
  state.select(c);
  if (c->tab)
    c->tab->set_notify(0);
  show_handler(shown);
}

void vesk_channel_window::clear()
{
  for (auto &c : state.channels)
    destroy_channel_windows(*c);
  state.clear();
  resize();
  show_handler(shown);
}

void vesk_channel_window::resize()
{
  int tw = 0, th = 0;
  // Without the large button font, tw and th stay 0 and the layout falls back to small sizes; th 0
  // gives a tab height of 4.
  if (global_button_large_font)
    global_button_large_font->GetTextSize(MEASURE_TEXT, &tw, &th);
  // Only the current page's tabs are placed; tabs on the other page keep old places but stay
  // hidden.
  const std::vector<channel *> page = state.on_page(state.current_page);
  const channel_window_layout l = compute_channel_window_layout(x, y, width, height, tw, th, (int)page.size());

  const button_place &pb = l.paging_button;
  paging_button->SetSize(pb.x, pb.y, pb.w, pb.h);
  const button_place &ph = l.placeholder;
  placeholder_button->SetSize(ph.x, ph.y, ph.w, ph.h);
  const button_place &d = l.display;
  blank_display->SetSize(d.x, d.y, d.w, d.h);
  // Every display gets the same rectangle, hidden ones too, so a display shown later is already
  // sized.
  for (auto &c : state.channels)
    c->display->SetSize(d.x, d.y, d.w, d.h);
  for (size_t i = 0; i < page.size(); ++i) {
    const button_place &t = l.tabs[i];
    page[i]->tab->SetSize(t.x, t.y, t.w, t.h);
  }
  if (vesk_client_debug_log_level >= 3 && shown) {
    for (size_t i = 0; i < page.size(); ++i) {
      const button_place &t = l.tabs[i];
      const wxPoint screen = page[i]->tab->GetScreenPosition();
      VESK_LOG(3, "vesk_channel_window - tab '%s' at %d,%d size %dx%d (screen %d,%d).\n", page[i]->name.c_str(), t.x,
               t.y, t.w, t.h, screen.x, screen.y);
    }
    const wxPoint screen = blank_display->GetScreenPosition();
    VESK_LOG(3, "vesk_channel_window - displays at %d,%d size %dx%d (screen %d,%d).\n", d.x, d.y, d.w, d.h, screen.x,
             screen.y);
  }
  if (state.current_channel && shown)
    state.current_channel->display->refresh();
}

void vesk_channel_window::show_handler(int f)
{
  // choose_current runs first so the current channel and the active flags agree before they are
  // copied into the tabs.
  state.choose_current();
  bool any_on_page = false;
  for (auto &c : state.channels) {
    if (c->page != state.current_page) {
      c->display->Hide();
      c->tab->Hide();
      continue;
    }
    any_on_page = true;
    c->tab->set_active(c->active);
    c->tab->set_notify(c->notify);
    if (c.get() == state.current_channel) {
      // Only the current channel's display shows. refresh_text brings in text that arrived while
      // it was hidden.
      c->display->Show(f != 0);
      if (f) {
        c->display->refresh_text();
        c->display->refresh();
      }
    } else {
      c->display->Hide();
    }
    c->tab->Show(f != 0);
    c->tab->repaint();
  }
  // The placeholder and blank display appear whenever the shown page has no channels, even when
  // the other page has some.
  placeholder_button->Show(f != 0 && !any_on_page);
  blank_display->Show(f != 0 && !any_on_page);
  // The page number doubles as the button state: page 0 shows the default image and page 1 the
  // clicked one.
  paging_button->set_button_state(state.current_page);
  paging_button->Show(f != 0);
}

void vesk_channel_window::change_theme()
{
  // Redrawing a tab also redraws its paging button; displays are left alone.
  for (auto &c : state.channels)
    c->tab->redraw_bitmaps();
  placeholder_button->redraw_bitmaps();
  paging_button->redraw_bitmaps();
}

void vesk_channel_window::change_font(vesk_font *font)
{
  if (!font)
    return;
  for (auto &c : state.channels)
    c->display->change_font(font);
  blank_display->change_font(font);
}

void vesk_channel_window::change_button_font()
{
  // Tab sizes come from the large button font, so places are recomputed before the images are
  // redrawn.
  resize();
  change_theme();
}

void vesk_channel_window::clear_all_displays_changed_flag()
{
  for (auto &c : state.channels)
    c->display->changed = 0;
}

void vesk_channel_window::update_all_displays_changed_flag()
{
  // Only the display on screen is redrawn now; the others catch up when
  // their tab is selected (show_handler).
  for (auto &c : state.channels)
    if (c->display->changed && c->display->IsShown())
      c->display->refresh_text();
}

vesk_ansi_display *vesk_channel_window::shown_display()
{
  // Falls back to the blank display, so callers always get a display to act on.
  if (state.current_channel && state.current_channel->display)
    return state.current_channel->display;
  return blank_display;
}

int vesk_channel_window::current_channel_scrolling_enabled() { return shown_display()->scrolling_enabled(); }

void vesk_channel_window::set_current_channel_scrolling(int enable)
{
  vesk_ansi_display *d = shown_display();
  if (enable)
    d->enable_scrolling();
  else
    d->disable_scrolling();
  d->refresh();
}

void vesk_channel_window::clear_mouse_selection()
{
  vesk_ansi_display *d = shown_display();
  d->text_control->clear_mouse_selection();
  d->text_control->repaint();
}

void vesk_channel_window::return_focus(wxWindow *clicked) { transfer_focus_main(clicked); }

void vesk_channel_window::tab_clicked(vesk_channel_button *tab)
{
  // The placeholder has no owner, so clicking it only returns focus.
  if (tab->owner) {
    state.select(tab->owner);
    tab->set_notify(0);
    show_handler(shown);
  }
  return_focus(tab);
}

void vesk_channel_window::paging_clicked(vesk_channel_paging_button *button)
{
  if (button->owner)
    state.move_to_other_page(button->owner);
  else
    state.flip_page();
  paging_button->set_button_state(state.current_page);
  // Moving or flipping changes which tabs the shown page holds, so places are recomputed before
  // showing.
  resize();
  show_handler(shown);
  return_focus(button);
}
