// The "&Popups" menu: one check item per popup window the server defined
// (newest first; the first 16 made in the menu itself, the next ones in
// nested "More" submenus of 16), a "&Reset Window Positions" item under
// them, and "Not Connected" while there are none.
#include <wx/menu.h>

#include "app/main_window.h"
#include "app/menu_ids.h"
#include "panels/popup_logic.h"
#include "util/debug_log.h"

// Every popup a server may define has its item.
static_assert((int)MENU_POPUP_CAPACITY >= (int)POPUP_LIMIT, "a popup without a menu item");

namespace {

const char POPUPS_TITLE[] = "&Popups";

wxMenu *popups_menu(wxMenuBar *bar)
{
  if (!bar)
    return nullptr;
  int index = bar->FindMenu(POPUPS_TITLE);
  return index == wxNOT_FOUND ? nullptr : bar->GetMenu((size_t)index);
}

// A popup name as a menu label: "&" would mark a mnemonic, so it is
// doubled; a tab would start an accelerator, so it becomes a space.
wxString popup_label(const char *name)
{
  wxString label = wxString(name ? name : "", wxConvISO8859_1);
  label.Replace("&", "&&");
  label.Replace("\t", " ");
  return label;
}

} // namespace

void vesk_mw::add_popup_menu_item(const char *name)
{
  wxMenu *menu = popups_menu(menu_bar);
  if (!menu)
    return;
  if (menu->FindItem(MENU_POPUPS_NOT_CONNECTED))
    menu->Destroy(MENU_POPUPS_NOT_CONNECTED);
  if (!menu->FindItem(MENU_POPUPS_RESET)) {
    menu->AppendSeparator();
    menu->Append(MENU_POPUPS_RESET, "&Reset Window Positions", wxEmptyString);
  }
  if (popup_menu_count >= MENU_POPUP_CAPACITY) {
    VESK_LOG(2, "vesk_mw::add_popup_menu_item : too many popup windows!\n");
    return;
  }
  const int index = popup_menu_count;
  const int level = popup_menu_level(index);
  // The first item of a level makes its "More" submenu: under the 16
  // items of the level above (in the "&Popups" menu itself, above the
  // separator).
  while ((int)popup_more_menus.size() < level) {
    wxMenu *above = popup_more_menus.empty() ? menu : popup_more_menus.back();
    wxMenu *more = new wxMenu;
    above->Insert(MENU_POPUP_SLOTS, wxID_ANY, "More", more);
    popup_more_menus.push_back(more);
  }
  wxMenu *target = level == 0 ? menu : popup_more_menus[(size_t)level - 1];
  target->InsertCheckItem(0, popup_menu_id(index), popup_label(name), wxEmptyString);
  popup_menu_names.resize((size_t)index);
  popup_menu_names.push_back(name ? name : "");
  ++popup_menu_count;
}

void vesk_mw::check_popup_menu_item(const char *name, int on)
{
  wxMenu *menu = popups_menu(menu_bar);
  if (!menu)
    return;
  const std::string wanted = name ? name : "";
  for (int i = 0; i < popup_menu_count && i < (int)popup_menu_names.size(); ++i) {
    if (popup_menu_names[(size_t)i] != wanted)
      continue;
    // FindItem looks into the submenus too.
    if (wxMenuItem *item = menu->FindItem(popup_menu_id(i)))
      item->Check(on != 0);
    return;
  }
}

void vesk_mw::clear_popup_menu()
{
  popup_menu_count = 0;
  popup_menu_names.clear();
  // The submenus go with the menu.
  popup_more_menus.clear();
  if (!menu_bar)
    return;
  int index = menu_bar->FindMenu(POPUPS_TITLE);
  if (index == wxNOT_FOUND)
    return;
  wxMenu *fresh = new wxMenu;
  fresh->Append(MENU_POPUPS_NOT_CONNECTED, "Not Connected");
  fresh->Enable(MENU_POPUPS_NOT_CONNECTED, false);
  delete menu_bar->Replace((size_t)index, fresh, POPUPS_TITLE);
}

void vesk_mw::popup_menu_handler(wxCommandEvent &event)
{
  const int slot = popup_menu_index(event.GetId());
  if (slot < 0 || slot >= popup_menu_count || slot >= (int)popup_menu_names.size())
    return;
  if (!popup_menu_toggle) {
    VESK_LOG(2, "vesk_mw::popup_menu_handler() - no popup windows to toggle.\n");
    return;
  }
  // A copy: toggling may change the menu.
  const std::string name = popup_menu_names[(size_t)slot];
  popup_menu_toggle(name.c_str());
}

void vesk_mw::popup_menu_reset_handler(wxCommandEvent &)
{
  if (popup_menu_reset)
    popup_menu_reset();
}
