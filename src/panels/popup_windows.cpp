#include "panels/popup_windows.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <wx/dcclient.h>
#include <wx/time.h>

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

// A remembered size is held to the screen: while a popup is open its
// display and text hold bitmaps of the window's size.
wxSize within_screen(int width, int height)
{
  return wxSize(std::min(width, std::max(global_display_xsize, 1)), std::min(height, std::max(global_display_ysize, 1)));
}

} // namespace

// ---------------------------------------------------------------------------
// Windows

wxBEGIN_EVENT_TABLE(vesk_popup_window, vesk_frame)
  EVT_SIZE(vesk_popup_window::OnResize)
  EVT_MOVE(vesk_popup_window::OnMove)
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
  // A popup starts closed, and a closed popup holds no bitmap.
  release_bitmaps();
}

void vesk_popup_window::release_bitmaps()
{
  const bool held = holds_bitmaps();
  display->release_bitmap();
  display->text_control->release_bitmap();
#if defined(__GLIBC__)
  // Screen-sized bitmaps lie just under the allocator's largest mmap
  // threshold and so come from the heap: give the freed pages back.
  if (held)
    malloc_trim(0);
#else
  (void)held;
#endif
}

bool vesk_popup_window::holds_bitmaps() const
{
  return display->holds_bitmap() || display->text_control->holds_bitmap();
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
  popup_default_client_size(w, h, global_display_xsize, global_display_ysize, &w, &h);
  SetClientSize(w, h);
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
  // A closed popup left its scroll bar alone. Its bitmaps are made by the
  // first paint after opening and let go when it closes: a server may
  // define dozens of screen-sized popups.
  if (show)
    display->catch_up_scrollbar();
  else
    release_bitmaps();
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

void vesk_popup_window::expect_place(const wxPoint &target)
{
  place_target = target;
  place_corrections = 0;
  place_pending = true;
  place_deadline = wxGetLocalTimeMillis() + 2000;
}

void vesk_popup_window::OnMove(wxMoveEvent &event)
{
  event.Skip();
  // The toolkit reports a move it was asked for at once, before the window
  // manager has seen it: only the places the window manager reports count.
  if (correcting_place || !place_pending || !IsShown())
    return;
  const wxPoint at = GetPosition();
  // Under a window manager the toolkit may report the place of the window's
  // inside, below the title bar the window manager added: that counts as in
  // place. Past the first moments a move is the player's.
  const int dx = at.x - place_target.x, dy = at.y - place_target.y;
  const bool in_place = dx >= -8 && dx <= 8 && dy >= 0 && dy <= 48;
  if (in_place || place_corrections >= 5 || wxGetLocalTimeMillis() > place_deadline) {
    place_pending = false;
    return;
  }
  // A window given its whole size is shown only once the window manager has
  // told its frame's size, and the window manager may place it then by its
  // own rule: the place is asked for again each time it is seen elsewhere.
  ++place_corrections;
  VESK_LOG(3, "vesk_popup_window - placed at %d,%d instead of %d,%d, moving it.\n", at.x, at.y, place_target.x,
           place_target.y);
  correcting_place = true;
  // The toolkit skips a move to where it believes the window is.
  Move(place_target.x + 1, place_target.y);
  Move(place_target);
  correcting_place = false;
}

void vesk_popup_window::DoSetSize(int x, int y, int width, int height, int flags)
{
  // Moved or sized by the program or the player: nothing to correct.
  if (!correcting_place)
    place_pending = false;
  vesk_frame::DoSetSize(x, y, width, height, flags);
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
    const wxPoint target = place_window();
    window->Show(true);
    // A window manager may place a newly mapped window by its own rules:
    // the place is asked for again when the window is seen elsewhere.
    window->expect_place(target);
    window->placed = true;
  }
  if (host)
    host->return_focus(this);
}

wxPoint vesk_popup_button::place_window()
{
  if (!window)
    return wxDefaultPosition;
  int x = 0, y = 0;
  window->GetPosition(&x, &y);
  const wxSize size = window->GetSize();
  VESK_LOG(2, "vesk_popup_button::toggle_state(), position %d, %d.\n", x, y);
  popup_host *host = manager ? manager->host : nullptr;
  popup_rect main, menu_bar, screen;
  if (!host || !host->main_window_place(&main, &menu_bar, &screen)) {
    // Without a main window only the edges are checked.
    screen = popup_rect{0, 0, global_display_xsize, global_display_ysize};
    main = menu_bar = popup_rect{};
  }
  int open = 0;
  if (manager)
    for (auto *list : {&manager->lists.panel, &manager->lists.menu_only})
      for (vesk_popup_button *b : *list)
        if (b != this && b->is_open())
          ++open;
  const popup_placement p =
      place_popup(window->placed, x, y, size.GetWidth(), size.GetHeight(), main, menu_bar, screen,
                  global_display_xsize, global_display_ysize, open);
  if (p.x_reset)
    VESK_LOG(2, "Warning in vesk_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n", x,
             global_display_xsize);
  if (p.y_reset)
    VESK_LOG(2, "Warning in vesk_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n", y,
             global_display_ysize);
  static const char *const where[] = {"where it was", "right of the main window", "left of the main window",
                                      "below the menu bar"};
  VESK_LOG(3, "vesk_popup_button - '%s' opens %s at %d,%d size %dx%d (main window %d,%d %dx%d, menu bar %d,%d %dx%d).\n",
           name.c_str(), where[p.where], p.x, p.y, size.GetWidth(), size.GetHeight(), main.x, main.y, main.w, main.h,
           menu_bar.x, menu_bar.y, menu_bar.w, menu_bar.h);
  // Asked for even where the toolkit believes the window already is: a
  // hidden window's remembered place may never have reached the window
  // manager.
  window->Move(p.x + 1, p.y);
  window->Move(p.x, p.y);
  return wxPoint(p.x, p.y);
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
  if (parent) {
    back_arrow = new vesk_button(parent);
    back_arrow->SetName("popup row back");
    back_arrow->set_name("<");
    back_arrow->click_callback = [this]() { scroll_row(-1); };
    back_arrow->Hide();
    forward_arrow = new vesk_button(parent);
    forward_arrow->SetName("popup row forward");
    forward_arrow->set_name(">");
    forward_arrow->click_callback = [this]() { scroll_row(1); };
    forward_arrow->Hide();
  }
}

vesk_popup_manager::~vesk_popup_manager()
{
  if (back_arrow)
    back_arrow->Destroy();
  if (forward_arrow)
    forward_arrow->Destroy();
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

  // A remembered place or size means the player had the window open
  // before: it opens where it was left. (48, 48) is a new popup's, and
  // (0, 0) one whose place was reset.
  w->Move(e.x, e.y);
  w->placed = (e.width > 0 && e.height > 0) ||
              !((e.x == POPUP_DEFAULT_POSITION && e.y == POPUP_DEFAULT_POSITION) || (e.x == 0 && e.y == 0));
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

void vesk_popup_manager::scroll_row(int pages)
{
  row_first += pages * std::max(row_per_page, 1);
  resize();
  if (host) {
    vesk_button *arrow = pages < 0 ? back_arrow : forward_arrow;
    host->return_focus(arrow);
  }
}

void vesk_popup_manager::resize()
{
  const popup_row_layout row = popup_button_row(x, y, width, height, (int)lists.panel.size(), row_first);
  row_first = row.first;
  row_per_page = row.per_page;
  auto place_arrow = [&](vesk_button *arrow, const button_place &p, bool enabled, const char *which) {
    if (!arrow)
      return;
    if (p.shown)
      arrow->SetSize(p.x, p.y, p.w, p.h);
    if ((arrow->is_enabled() != 0) != enabled)
      arrow->set_enabled(enabled ? 1 : 0);
    arrow->Show(shown != 0 && p.shown);
    if (vesk_client_debug_log_level >= 3 && arrow->IsShown()) {
      const wxPoint screen = arrow->GetScreenPosition();
      VESK_LOG(3, "vesk_popup_manager - arrow '%s' at %d,%d size %dx%d (screen %d,%d), %s.\n", which, p.x, p.y, p.w,
               p.h, screen.x, screen.y, enabled ? "enabled" : "disabled");
    }
  };
  place_arrow(back_arrow, row.back, row.back_enabled, "back");
  place_arrow(forward_arrow, row.forward, row.forward_enabled, "forward");
  if (lists.panel.empty())
    return;
  for (size_t i = 0; i < row.buttons.size(); ++i) {
    vesk_popup_button *b = lists.panel[i];
    const button_place &p = row.buttons[i];
    if (p.shown)
      b->SetSize(p.x, p.y, p.w, p.h);
    b->Show(shown != 0 && p.shown);
    if (vesk_client_debug_log_level >= 3 && b->IsShown()) {
      const wxPoint screen = b->GetScreenPosition();
      VESK_LOG(3, "vesk_popup_manager - button '%s' at %d,%d size %dx%d (screen %d,%d).\n", b->name.c_str(), p.x, p.y,
               p.w, p.h, screen.x, screen.y);
    }
  }
  // Last, so that a reader of the log who sees it finds the places of this
  // layout's buttons above it.
  if (shown)
    VESK_LOG(3, "vesk_popup_manager - row shows buttons %d to %d of %d.\n", row.first + 1,
             std::min(row.first + row.per_page, (int)lists.panel.size()), (int)lists.panel.size());
}

void vesk_popup_manager::change_theme()
{
  for (vesk_button *arrow : {back_arrow, forward_arrow})
    if (arrow)
      arrow->redraw_bitmaps();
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
      // A window never opened keeps what was remembered.
      if (!b->window || !b->window->placed)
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
      b->window->set_text_size(e.text_columns, e.text_rows);
      // Forgotten: the window opens beside the main window, and an open
      // one goes there now.
      b->window->placed = false;
      if (b->window->IsShown())
        b->place_window();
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
  row_first = 0;
  resize();
  if (!retired.empty() && parent)
    parent->CallAfter([this]() { delete_retired(); });
  refused_names.clear();
  if (host)
    host->clear_menu();
}
