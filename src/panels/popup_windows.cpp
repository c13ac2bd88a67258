#include "panels/popup_windows.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "text/ansi_display.h"
#include "util/buffer.h"
#include "util/debug_log.h"

namespace {

// A command built the way every line is: in a 6000-byte buffer.
std::string popup_command(const char *prefix, const std::string &name)
{
  Buffer line;
  line.append(prefix);
  line.append(name.c_str());
  return line.text;
}

// Window sizes the desktop is asked for at most: a remembered size beyond
// this came from a damaged file, not from a screen.
const int REMEMBERED_SIZE_MAX = 16384;

// A popup is never made larger than the screen: its display and text keep
// bitmaps of the window's size, even while it is closed, and a server may
// define 64 popups of up to 1000 x 1000 characters (several hundred
// megabytes each).
wxSize within_screen(int width, int height)
{
  return wxSize(std::min(width, std::max(global_display_xsize, 1)), std::min(height, std::max(global_display_ysize, 1)));
}

} // namespace

// ---------------------------------------------------------------------------
// Windows

wxBEGIN_EVENT_TABLE(vesk_popup_window, vesk_frame)
  EVT_SIZE(vesk_popup_window::OnResize)
  EVT_CLOSE(vesk_popup_window::OnClose)
  EVT_ICONIZE(vesk_popup_window::OnIconize)
  EVT_PAINT(vesk_popup_window::repaint_handler)
  EVT_ERASE_BACKGROUND(vesk_popup_window::discard_erase_event_handler)
wxEND_EVENT_TABLE()

vesk_popup_window::vesk_popup_window(wxWindow *parent, const wxString &title)
    : vesk_frame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      display(nullptr), button(nullptr), host(nullptr)
{
  SetName("popup window " + title);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  display = new vesk_ansi_display(this, wxID_ANY, "popup window " + title + " display");
  if (global_font)
    display->set_initial_font(global_font);
  // A right click in the text offers the popups' menu.
  display->text_control->Bind(wxEVT_RIGHT_UP, &vesk_popup_window::context_menu_handler, this);
  display->Bind(wxEVT_RIGHT_UP, &vesk_popup_window::context_menu_handler, this);
}

vesk_popup_window::~vesk_popup_window()
{
  if (button)
    button->unlink_window(this);
}

void vesk_popup_window::set_text_size(int columns, int rows)
{
  int cw = 0, lh = 0;
  display->text_control->get_character_pixel_sizes(&cw, &lh);
  int w = 0, h = 0;
  popup_text_client_size(columns, rows, cw, lh, &w, &h);
  SetClientSize(within_screen(w, h));
}

void vesk_popup_window::set_refresh_command(const char *command)
{
  refresh_command = command ? command : "";
  if (refresh_command.size() > POPUP_COMMAND_MAX)
    refresh_command.resize(POPUP_COMMAND_MAX);
}

void vesk_popup_window::cmd_refresh()
{
  // An empty refresh command goes out too, as an empty line: a server may
  // take the blank line as its cue to fill the window.
  if (host)
    host->send_command(refresh_command.c_str());
}

void vesk_popup_window::change_font(vesk_font *font)
{
  if (font)
    display->change_font(font);
}

bool vesk_popup_window::Show(bool show)
{
  if (show && IsIconized())
    Iconize(false);
  const bool changed = vesk_frame::Show(show);
  // A closed popup left its scroll bar alone.
  if (show)
    display->catch_up_scrollbar();
  return changed;
}

void vesk_popup_window::OnResize(wxSizeEvent &)
{
  int W = 0, H = 0;
  GetClientSize(&W, &H);
  const button_place p = popup_display_place(W, H);
  display->SetSize(p.x, p.y, p.w, p.h);
  Refresh(false);
}

void vesk_popup_window::OnClose(wxCloseEvent &event)
{
  // The window stays: closing only hides it until it is opened again.
  if (event.CanVeto())
    event.Veto();
  if (button) {
    button->close_window();
    return;
  }
  VESK_LOG(2, "Error in vesk_popup_window::close_handler(), no controller?\n");
  Hide();
}

void vesk_popup_window::OnIconize(wxIconizeEvent &event) { event.Skip(); }

void vesk_popup_window::repaint_handler(wxPaintEvent &)
{
  wxPaintDC dc(this);
  int W = 0, H = 0;
  GetClientSize(&W, &H);
  const vesk_color &c3 = button_theme_colour(3), &c0 = button_theme_colour(0);
  dc.SetPen(wxPen(wxColour((unsigned char)c3.red, (unsigned char)c3.green, (unsigned char)c3.blue)));
  dc.DrawLine(1, 0, 1, H);
  dc.DrawLine(W - 2, 0, W - 2, H);
  dc.DrawLine(0, H - 2, W, H - 2);
  dc.SetPen(wxPen(wxColour((unsigned char)c0.red, (unsigned char)c0.green, (unsigned char)c0.blue)));
  dc.DrawLine(0, 0, 0, H);
  dc.DrawLine(W - 1, 0, W - 1, H);
  dc.DrawLine(0, H - 1, W, H - 1);
}

void vesk_popup_window::discard_erase_event_handler(wxEraseEvent &)
{
  VESK_LOG(2, "vesk_popup_window::discard_erase_event()\n");
}

void vesk_popup_window::context_menu_handler(wxMouseEvent &event)
{
  wxWindow *source = dynamic_cast<wxWindow *>(event.GetEventObject());
  const wxPoint at = source ? source->ClientToScreen(event.GetPosition()) : wxGetMousePosition();
  if (host)
    host->context_menu(this, at);
}

// ---------------------------------------------------------------------------
// Buttons

vesk_popup_button::vesk_popup_button(wxWindow *parent, vesk_popup_manager *m, const char *name,
                                     vesk_popup_window *w)
    : vesk_button(parent), manager(m), window(w)
{
  toggle_mode = 1;
  set_name(name);
  redraw_bitmaps();
  if (window)
    window->button = this;
}

vesk_popup_button::~vesk_popup_button()
{
  // The window goes with its button.
  if (vesk_popup_window *w = window) {
    window = nullptr;
    w->button = nullptr;
    w->Hide();
    delete w;
  }
}

bool vesk_popup_button::is_open() const { return window && window->IsShown(); }

void vesk_popup_button::clicked_handler() { toggle_state(); }

void vesk_popup_button::toggle_state()
{
  if (!window) {
    VESK_LOG(2, "Error in vesk_popup_button::toggle_state(), no target?\n");
    return;
  }
  popup_host *host = manager ? manager->host : nullptr;
  if (window->IsShown()) {
    if (host)
      host->check_menu_item(name.c_str(), 0);
    set_button_state(BUTTON_STATE_DEFAULT);
    close_window();
  } else {
    if (host)
      host->check_menu_item(name.c_str(), 1);
    set_button_state(BUTTON_STATE_CLICKED);
    if (host)
      host->send_command(popup_command("mclwindow open ", name).c_str());
    window->cmd_refresh();
    window->Show(true);
    int x = 0, y = 0;
    window->GetPosition(&x, &y);
    const int w = window->GetSize().GetWidth();
    VESK_LOG(2, "vesk_popup_button::toggle_state(), position %d, %d.\n", x, y);
    const popup_position p = check_popup_position(x, y, w, global_display_xsize, global_display_ysize);
    if (p.x_reset)
      VESK_LOG(2, "Warning in vesk_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n", x,
               global_display_xsize);
    if (p.y_reset)
      VESK_LOG(2, "Warning in vesk_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n", y,
               global_display_ysize);
    window->Move(p.x, p.y);
  }
  if (host)
    host->return_focus(this);
}

void vesk_popup_button::close_window()
{
  popup_host *host = manager ? manager->host : nullptr;
  if (host) {
    host->send_command(popup_command("mclwindow close ", name).c_str());
    host->check_menu_item(name.c_str(), 0);
  }
  set_button_state(BUTTON_STATE_DEFAULT);
  if (window)
    window->Hide();
}

void vesk_popup_button::change_theme()
{
  redraw_bitmaps();
  if (!window) {
    VESK_LOG(2, "Error in vesk_popup_button::change_theme(), no target?\n");
    return;
  }
  window->Refresh(false);
}

void vesk_popup_button::change_window_font(vesk_font *font)
{
  if (!window) {
    VESK_LOG(2, "Error in vesk_popup_button::change_font(), no target?\n");
    return;
  }
  window->change_font(font);
}

void vesk_popup_button::unlink_window(vesk_popup_window *w)
{
  if (w == window)
    window = nullptr;
  else
    VESK_LOG(2, "Error in vesk_popup_button::unlink_window(), bad target?\n");
}

// ---------------------------------------------------------------------------
// The manager

vesk_popup_manager::vesk_popup_manager(wxWindow *p, popup_host *h) : vesk_transparent_window(p), host(h)
{
  shown = 0;
}

vesk_popup_manager::~vesk_popup_manager()
{
  delete_retired();
  for (vesk_popup_button *b : lists.panel)
    b->Destroy();
  for (vesk_popup_button *b : lists.menu_only)
    b->Destroy();
  lists.clear();
}

void vesk_popup_manager::delete_retired()
{
  for (vesk_popup_button *b : retired)
    b->Destroy();
  retired.clear();
}

void vesk_popup_manager::create_window(const char *data, int length)
{
  const window_create_request r = parse_window_create(data, length);
  if (const char *error = window_create_error_message(r.error)) {
    VESK_LOG(2, "%s", error);
    return;
  }
  // A name already defined keeps its first definition until the manager
  // is cleared.
  if (find_button(r.name.c_str()))
    return;
  if (count() >= POPUP_LIMIT) {
    if (refused_names.first_refusal(r.name))
      VESK_LOG(1, "Warning in vesk_popup_manager::create_window(), already %d popup windows, refusing '%s'.\n",
               (int)POPUP_LIMIT, r.name.c_str());
    return;
  }

  vesk_popup_window *w = new vesk_popup_window(parent, vesk_title_safe_name(r.title.c_str()));
  w->host = host;
  popup_data e = MConfig::GetPopupData(r.name.c_str());
  e.text_columns = r.columns;
  e.text_rows = r.rows;
  if (e.width > 0 && e.height > 0)
    w->SetSize(within_screen(std::min(e.width, REMEMBERED_SIZE_MAX), std::min(e.height, REMEMBERED_SIZE_MAX)));
  else
    w->set_text_size(r.columns, r.rows);
  w->set_refresh_command(r.refresh_command.c_str());

  // A popup's view is never held, has no frame and shows its text from the top.
  vesk_ansi_display *d = w->display;
  d->hold_disabled = 1;
  d->framed = 0;
  d->resize(1);
  d->text_control->top_anchored = 1;

  w->Move(e.x, e.y);
  MConfig::SavePopupData(e);

  if (r.noscroll)
    d->set_scrollbar_enable(0);
  if (r.nowrap)
    d->set_line_wrap_enable(0);

  vesk_popup_button *b = new vesk_popup_button(parent, this, r.name.c_str(), w);
  if (host)
    host->add_menu_item(r.name.c_str());
  lists.add(b, r.menuonly);
  if (r.menuonly) {
    b->Hide();
  } else {
    b->Show(shown != 0);
    resize();
  }
  VESK_LOG(3, "vesk_popup_manager::create_window() - '%s' (%s), %d x %d text%s%s%s.\n", r.name.c_str(),
           r.title.c_str(), r.columns, r.rows, r.noscroll ? ", no scroll bar" : "", r.nowrap ? ", no wrapping" : "",
           r.menuonly ? ", menu only" : "");
}

vesk_popup_button *vesk_popup_manager::find_button(const char *name) const
{
  const std::string wanted = name ? name : "";
  return lists.find_if([&](vesk_popup_button *b) { return b->window && b->name == wanted; });
}

vesk_popup_window *vesk_popup_manager::find_window(const char *name) const
{
  vesk_popup_button *b = find_button(name);
  return b ? b->window : nullptr;
}

vesk_ansi_display *vesk_popup_manager::find_display(const char *name) const
{
  vesk_popup_window *w = find_window(name);
  return w ? w->display : nullptr;
}

void vesk_popup_manager::toggle_window(int n)
{
  if (vesk_popup_button *b = lists.nth(n))
    b->toggle_state();
}

void vesk_popup_manager::toggle_window(const char *name)
{
  if (vesk_popup_button *b = find_button(name))
    b->toggle_state();
}

void vesk_popup_manager::show_handler(int f)
{
  shown = f;
  resize();
}

void vesk_popup_manager::resize()
{
  if (lists.panel.empty())
    return;
  const std::vector<button_place> places = popup_button_row(x, y, width, height, (int)lists.panel.size());
  for (size_t i = 0; i < places.size(); ++i) {
    vesk_popup_button *b = lists.panel[i];
    const button_place &p = places[i];
    if (p.shown)
      b->SetSize(p.x, p.y, p.w, p.h);
    b->Show(shown != 0 && p.shown);
    if (vesk_client_debug_log_level >= 3 && b->IsShown()) {
      const wxPoint screen = b->GetScreenPosition();
      VESK_LOG(3, "vesk_popup_manager - button '%s' at %d,%d size %dx%d (screen %d,%d).\n", b->name.c_str(), p.x, p.y,
               p.w, p.h, screen.x, screen.y);
    }
  }
}

void vesk_popup_manager::change_theme()
{
  for (auto *list : {&lists.panel, &lists.menu_only})
    for (vesk_popup_button *b : *list)
      b->change_theme();
}

void vesk_popup_manager::change_button_font() { change_theme(); }

void vesk_popup_manager::change_font(vesk_font *font)
{
  for (auto *list : {&lists.panel, &lists.menu_only})
    for (vesk_popup_button *b : *list)
      if (b->window)
        b->change_window_font(font);
}

void vesk_popup_manager::start_newbie_demo_mode_flashing()
{
  for (vesk_popup_button *b : lists.panel)
    b->start_newbie_demo_mode_flashing();
}

void vesk_popup_manager::save_positions()
{
  for (auto *list : {&lists.panel, &lists.menu_only}) {
    for (vesk_popup_button *b : *list) {
      if (!b->window)
        continue;
      popup_data e = MConfig::GetPopupData(b->name.c_str());
      b->window->GetPosition(&e.x, &e.y);
      b->window->GetSize(&e.width, &e.height);
      MConfig::SavePopupData(e);
    }
  }
}

void vesk_popup_manager::reset_positions()
{
  for (auto *list : {&lists.panel, &lists.menu_only}) {
    for (vesk_popup_button *b : *list) {
      if (!b->window)
        break;
      popup_data e = MConfig::GetPopupData(b->name.c_str());
      b->window->Move(POPUP_DEFAULT_POSITION, POPUP_DEFAULT_POSITION);
      b->window->set_text_size(e.text_columns, e.text_rows);
      e.x = e.y = e.width = e.height = 0;
      MConfig::SavePopupData(e);
    }
  }
}

void vesk_popup_manager::clear()
{
  save_positions();
  // The buttons (and with them the windows) are deleted once the events
  // under way are handled: clearing may be the outcome of a line that one
  // of these buttons sent.
  for (auto *list : {&lists.panel, &lists.menu_only}) {
    for (vesk_popup_button *b : *list) {
      if (b->window)
        b->window->Hide();
      b->Hide();
      b->manager = nullptr;
      retired.push_back(b);
    }
  }
  lists.clear();
  if (!retired.empty() && parent)
    parent->CallAfter([this]() { delete_retired(); });
  refused_names.clear();
  if (host)
    host->clear_menu();
}
