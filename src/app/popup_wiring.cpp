// The main window's side of the popup windows and the tabbed channel
// window: creating them, the room they take in the layout, the records and
// keys that reach them, the "&Popups" menu and its context menu, the lines
// the popups send, and what the connection's end does to them.
#include <memory>

#include <wx/display.h>
#include <wx/menu.h>

#include "app/client_commands.h"
#include "app/main_window.h"
#include "app/menu_ids.h"
#include "config/config_store.h"
#include "panels/channel_window.h"
#include "panels/popup_windows.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

namespace {

// What the popups ask of the main window.
class main_window_popup_host : public popup_host {
public:
  // The opening and closing notes and the refresh commands go through the
  // command path without echo. The server chose the refresh commands: one
  // that would run a client command (a "//" command, or "connect" while
  // disconnected) is not run.
  void send_command(const char *line) override
  {
    if (!main_window || !line)
      return;
    const client_command_match m =
        match_client_command(line, main_window->login_state, main_window->socket_is_connected() != 0);
    if (m.kind != CMD_SEND && m.kind != CMD_DROP) {
      VESK_LOG(1, "Warning in vesk_popup_window::cmd_refresh(), '%s' is a client command, not run.\n", line);
      return;
    }
    main_window->handle_async_control_command(line, 0);
  }
  void add_menu_item(const char *name) override
  {
    if (main_window)
      main_window->add_popup_menu_item(name);
  }
  void check_menu_item(const char *name, int on) override
  {
    if (main_window)
      main_window->check_popup_menu_item(name, on);
  }
  void clear_menu() override
  {
    if (main_window)
      main_window->clear_popup_menu();
  }
  void return_focus(wxWindow *clicked) override { transfer_focus_main(clicked); }
  void context_menu(wxWindow *window, const wxPoint &at) override
  {
    if (main_window)
      main_window->show_popup_context_menu(window, at);
  }
  bool main_window_place(popup_rect *main, popup_rect *menu_bar, popup_rect *screen) override
  {
    if (!main_window)
      return false;
    auto rect = [](const wxRect &r) { return popup_rect{r.x, r.y, r.width, r.height}; };
    *main = rect(main_window->GetScreenRect());
    *menu_bar = main_window->menu_bar && main_window->menu_bar->IsShown() ? rect(main_window->menu_bar->GetScreenRect())
                                                                          : popup_rect{};
    int index = wxDisplay::GetFromWindow(main_window);
    if (index == wxNOT_FOUND)
      index = 0;
    *screen = rect(wxDisplay((unsigned)index).GetClientArea());
    return true;
  }
};

main_window_popup_host popup_host_of_main_window;

// Height of the popup-button row.

} // namespace

void vesk_mw::create_popup_panels()
{
  popup_manager = new vesk_popup_manager(this, &popup_host_of_main_window);
  channel_window = new vesk_channel_window(this);
  // The "&Popups" menu's items toggle the popup they name; its last item
  // puts every window back where a new one goes.
  popup_menu_toggle = [this](const char *name) {
    if (popup_manager)
      popup_manager->toggle_window(name);
  };
  popup_menu_reset = [this]() {
    if (popup_manager)
      popup_manager->reset_positions();
  };
}

void vesk_mw::destroy_popup_panels()
{
  popup_menu_toggle = nullptr;
  popup_menu_reset = nullptr;
  if (current_output_display != main_text_display)
    current_output_display = main_text_display;
  delete popup_manager;
  popup_manager = nullptr;
  delete channel_window;
  channel_window = nullptr;
}

void vesk_mw::add_popup_layout_input(layout_input &in) const
{
  in.popup_buttons = popup_manager && MConfig::GetPopupDisplay();
  in.popup_count = popup_manager ? (int)popup_manager->lists.panel.size() : 0;
  in.channel_window = channel_window && MConfig::GetChannelWindow();
}

void vesk_mw::place_popup_panels(const layout_result &r)
{
  if (popup_manager) {
    const layout_rect &p = r.popup_row;
    if (p.shown)
      popup_manager->SetSize(p.x, p.y, p.w, p.h);
    popup_manager->Show(p.shown ? 1 : 0);
  }
  if (channel_window) {
    const layout_rect &c = r.channel_window;
    if (c.shown)
      channel_window->SetSize(c.x, c.y, c.w, c.h);
    channel_window->Show(c.shown ? 1 : 0);
  }
}

namespace {

// A copy of the items of `from`, with their marks, submenus included; their
// identifiers lead to the same handlers.
void copy_menu_items(const wxMenu *from, wxMenu *to)
{
  for (wxMenuItem *item : from->GetMenuItems()) {
    if (item->IsSeparator()) {
      to->AppendSeparator();
    } else if (wxMenu *sub = item->GetSubMenu()) {
      wxMenu *copy = new wxMenu;
      copy_menu_items(sub, copy);
      to->AppendSubMenu(copy, item->GetItemLabel());
    } else if (item->IsCheckable()) {
      to->AppendCheckItem(item->GetId(), item->GetItemLabel());
      to->Check(item->GetId(), item->IsChecked());
    } else {
      to->Append(item->GetId(), item->GetItemLabel());
      to->Enable(item->GetId(), item->IsEnabled());
    }
  }
}

} // namespace

wxMenu *vesk_mw::popup_context_menu()
{
  if (!menu_bar)
    return nullptr;
  const int index = menu_bar->FindMenu("&Popups");
  if (index == wxNOT_FOUND)
    return nullptr;
  // The same items as the menu bar's "&Popups" menu.
  wxMenu *menu = new wxMenu;
  copy_menu_items(menu_bar->GetMenu((size_t)index), menu);
  return menu;
}

void vesk_mw::show_popup_context_menu(wxWindow *window, const wxPoint &screen)
{
  if (!window)
    return;
  std::unique_ptr<wxMenu> menu(popup_context_menu());
  if (menu)
    PopupMenu(menu.get(), ScreenToClient(screen));
}

void vesk_mw::toggle_popup_window(int n)
{
  if (login_state == 2 && popup_manager)
    popup_manager->toggle_window(n);
}

vesk_ansi_display *vesk_mw::find_popup_display(const char *name)
{
  return popup_manager ? popup_manager->find_display(name) : nullptr;
}

void vesk_mw::channel_divert(const char *name)
{
  if (channel_window)
    channel_window->set_divert_channel(name);
  channel_divert_flag = 1;
}

void vesk_mw::channel_undivert()
{
  if (channel_window)
    channel_window->clear_divert_channel();
  channel_divert_flag = 0;
}

int vesk_mw::display_channel_text(const char *text, int length)
{
  return channel_window ? channel_window->display_socket_data(text, length) : 0;
}

void vesk_mw::clear_channel_window()
{
  if (channel_window)
    channel_window->clear();
}

void vesk_mw::clear_channel_window_selection()
{
  if (channel_window)
    channel_window->clear_mouse_selection();
}

void vesk_mw::set_channel_window_scrolling(int enable)
{
  if (channel_window)
    channel_window->set_current_channel_scrolling(enable);
}

int vesk_mw::channel_window_scrolling_enabled()
{
  return channel_window ? channel_window->current_channel_scrolling_enabled() : 1;
}

void vesk_mw::popup_panels_disconnect()
{
  // Text of the next connection starts in the main display: a diversion
  // the server left open ends with the connection (the popups' displays
  // go away, and a channel window hidden until the next login would
  // swallow the text).
  current_output_display = main_text_display;
  if (channel_divert_flag && channel_window)
    channel_window->state.clear_divert_channel();
  channel_divert_flag = 0;
  if (popup_manager)
    popup_manager->clear();
}
