// The popup windows in the real main window: "window_create" records make a
// hidden window, a button in the row and a menu item; the button, the menu,
// the close box and Ctrl+digit open and close them and tell the server;
// text is diverted and appended into them; remembered positions, the
// limits, and the end of the connection.
#include "main_window_fixture.h"

#include <cstdio>
#include <vector>

#include <wx/menu.h>

#include "app/menu_ids.h"
#include "gfx/display_globals.h"
#include "gfx/font.h"
#include "panels/popup_windows.h"

namespace {

const char WHO[] = "who\nPlayers online\n40 20\nwho\n";

class Popups : public MainWindowWithFontsTest {
protected:
  ~Popups() override
  {
    global_display_xsize = saved_screen_w;
    global_display_ysize = saved_screen_h;
  }
  // The screen measured at start-up, which these tests do not run (they
  // start with the 640 x 480 taken when none can be measured).
  void on_screen(int width, int height)
  {
    global_display_xsize = width;
    global_display_ysize = height;
  }
  const int saved_screen_w = global_display_xsize, saved_screen_h = global_display_ysize;

  void record(const char *name, const std::string &data = "")
  {
    mw->process_tagged_data(name, data.c_str(), (int)data.size());
  }
  // Bytes as received from the server: text and framed records.
  void receive(const std::string &bytes) { mw->process_socket_data(bytes.data(), (int)bytes.size()); }
  static std::string framed(const std::string &name, const std::string &data)
  {
    return ";s" + name + ";" + data + ";e" + name + ";";
  }

  vesk_popup_manager &manager() { return *mw->popup_manager; }
  vesk_popup_button *button(const char *name) { return manager().find_button(name); }

  void press(vesk_image_button *b)
  {
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    b->mouse_event_handler(down);
    b->mouse_event_handler(up);
  }

  wxMenu *popups_menu() { return mw->menu_bar->GetMenu((size_t)mw->menu_bar->FindMenu("&Popups")); }
  // The items of the "&Popups" menu: label, and "*" for a check mark.
  std::vector<std::string> menu_items()
  {
    std::vector<std::string> items;
    for (wxMenuItem *item : popups_menu()->GetMenuItems())
      items.push_back(std::string(item->GetItemLabel().utf8_str()) + (item->IsCheckable() && item->IsChecked() ? "*" : ""));
    return items;
  }
  int menu_id(const char *label)
  {
    for (wxMenuItem *item : popups_menu()->GetMenuItems())
      if (item->GetItemLabel() == label)
        return item->GetId();
    return wxNOT_FOUND;
  }

  // Logs in and takes the settings report.
  void log_in(const char *name)
  {
    record("login", name);
    if (server) {
      ASSERT_EQ(lines_sent(1).at(0).rfind("mclstatus ", 0), 0u);
    }
  }

  size_t count_in_log(const std::string &text)
  {
    const std::string all = log->text();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
      ++n;
    return n;
  }

  demo_server_harness game;
};

} // namespace

TEST_F(Popups, DefinitionMakesAClosedWindowAButtonAndAMenuItem)
{
  on_screen(1920, 1200);
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  ASSERT_EQ(menu_items(), std::vector<std::string>{"Not Connected"});
  record("window_create", WHO);

  vesk_popup_button *b = button("who");
  ASSERT_NE(b, nullptr);
  vesk_popup_window *w = b->window;
  ASSERT_NE(w, nullptr);
  // A popup starts closed.
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(b->state, BUTTON_STATE_DEFAULT);
  EXPECT_EQ(w->GetTitle(), "Players online");
  EXPECT_EQ(w->GetName(), "popup window Players online");
  EXPECT_EQ(w->display->GetName(), "popup window Players online display");
  EXPECT_EQ(w->GetParent(), mw);
  EXPECT_TRUE(w->HasFlag(wxFRAME_TOOL_WINDOW));
  EXPECT_TRUE(w->HasFlag(wxFRAME_FLOAT_ON_PARENT));
  EXPECT_EQ(w->refresh_command, "who");

  // Its text size: 40 columns of the widest glyph, 20 lines and a half.
  int cw = 0, lh = 0;
  w->display->text_control->get_character_pixel_sizes(&cw, &lh);
  ASSERT_GT(cw, 0);
  EXPECT_EQ(w->GetClientSize(), wxSize(40 * cw + 4, 20 * lh + lh / 2 + 2));
  EXPECT_EQ(w->GetPosition(), wxPoint(48, 48));

  // The button is the first of the row, a 39-pixel square.
  int W = 0, H = 0;
  mw->GetClientSize(&W, &H);
  const layout_rect row = compute_layout(mw->gather_layout_input(W, H)).popup_row;
  ASSERT_TRUE(row.shown);
  EXPECT_TRUE(b->IsShown());
  EXPECT_EQ(b->GetPosition(), wxPoint(row.x + 4, row.y + 4));
  EXPECT_EQ(b->GetSize(), wxSize(39, 39));
  EXPECT_EQ(b->caption(), "who");

  EXPECT_EQ(menu_items(), (std::vector<std::string>{"who", "", "&Reset Window Positions"}));
  EXPECT_EQ(menu_id("who"), MENU_POPUP_FIRST);

  // The character remembers the text size; the window has no size of its own yet.
  popup_data e = MConfig::GetPopupData("who");
  EXPECT_EQ(e.text_columns, 40);
  EXPECT_EQ(e.text_rows, 20);
  EXPECT_EQ(e.x, 48);
  EXPECT_EQ(e.width, 0);

  // The display never holds its view, has no frame and shows text from the top.
  EXPECT_EQ(w->display->hold_disabled, 1);
  EXPECT_EQ(w->display->framed, 0);
  EXPECT_EQ(w->display->text_control->top_anchored, 1);
  EXPECT_EQ(w->display->text_control->GetPosition(), wxPoint(0, 0));
}

TEST_F(Popups, TruncatedAndRepeatedDefinitionsCreateNothing)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  const struct {
    const char *payload;
    const char *message;
  } truncated[] = {
      {"who", "Error in vesk_popup_manager::create_window(), no name.\n"},
      {"who\nPlayers", "Error in vesk_popup_manager::create_window(), no title.\n"},
      {"who\nPlayers\n40 20", "Error in vesk_popup_manager::create_window(), no size.\n"},
      {"who\nPlayers\n40 20\nwho", "Error in vesk_popup_manager::create_window(), no command.\n"},
  };
  for (const auto &t : truncated) {
    record("window_create", t.payload);
    EXPECT_NE(log->text().find(t.message), std::string::npos) << t.message;
  }
  EXPECT_EQ(manager().count(), 0);
  EXPECT_EQ(menu_items(), std::vector<std::string>{"Not Connected"});

  record("window_create", WHO);
  vesk_popup_window *first = manager().find_window("who");
  record("window_create", "who\nSomething else\n10 2\nlook\nmenuonly");
  EXPECT_EQ(manager().count(), 1);
  EXPECT_EQ(manager().find_window("who"), first);
  EXPECT_EQ(first->GetTitle(), "Players online");
  EXPECT_EQ(first->refresh_command, "who");
  EXPECT_EQ(menu_items(), (std::vector<std::string>{"who", "", "&Reset Window Positions"}));
}

TEST_F(Popups, FlagsShapeTheDisplayAndTheButton)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  const struct {
    const char *name;
    const char *flags;
    int scrollbar, wrap;
    bool in_row;
  } cases[] = {
      {"plain", "", 1, 1, true},
      {"still", "noscroll", 0, 1, true},
      {"wide", "NoWrap menuonly", 1, 0, false},
      {"spaced", " nowrap", 1, 1, true},
  };
  for (const auto &c : cases) {
    record("window_create", std::string(c.name) + "\nTitle\n20 5\nlook\n" + c.flags);
    vesk_popup_button *b = button(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->window->display->scrollbar_enabled, c.scrollbar) << c.name;
    EXPECT_EQ(b->window->display->text_control->wrap_enabled, c.wrap) << c.name;
    EXPECT_EQ(b->IsShown(), c.in_row) << c.name;
    EXPECT_NE(menu_id(c.name), wxNOT_FOUND) << c.name;
  }
  // The row holds the others, newest first.
  ASSERT_EQ(manager().lists.panel.size(), 3u);
  EXPECT_EQ(manager().lists.panel[0], button("spaced"));
  EXPECT_LT(button("spaced")->GetPosition().x, button("plain")->GetPosition().x);
}

TEST_F(Popups, OpeningAndClosingTellTheServer)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  ASSERT_NO_FATAL_FAILURE(log_in("Thorin"));
  record("window_create", WHO);
  vesk_popup_button *b = button("who");
  vesk_popup_window *w = b->window;

  press(b);
  EXPECT_EQ(lines_sent(2), (std::vector<std::string>{"mclwindow open who", "who"}));
  EXPECT_TRUE(w->IsShown());
  EXPECT_EQ(b->state, BUTTON_STATE_CLICKED);
  EXPECT_EQ(menu_items().at(0), "who*");
  EXPECT_NE(log->text().find("vesk_popup_button::toggle_state(), position 48, 48.\n"), std::string::npos);

  press(b);
  EXPECT_EQ(lines_sent(1), std::vector<std::string>{"mclwindow close who"});
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(b->state, BUTTON_STATE_DEFAULT);
  EXPECT_EQ(menu_items().at(0), "who");

  // The menu item does what the button does.
  choose(menu_id("who"));
  EXPECT_EQ(lines_sent(2), (std::vector<std::string>{"mclwindow open who", "who"}));
  EXPECT_TRUE(w->IsShown());

  // The close box closes it; the window stays for the next opening.
  w->Close();
  EXPECT_EQ(lines_sent(1), std::vector<std::string>{"mclwindow close who"});
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(manager().find_window("who"), w);
  EXPECT_EQ(b->state, BUTTON_STATE_DEFAULT);
  EXPECT_EQ(menu_items().at(0), "who");
}

TEST_F(Popups, CtrlDigitsFollowTheOrderAndMenuItemsTheirNames)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  for (const char *p : {"one\nOne\n10 2\n\n", "two\nTwo\n10 2\n\nmenuonly", "three\nThree\n10 2\n\n"})
    record("window_create", p);
  auto open = [&](const char *name) { return button(name)->window->IsShown(); };

  // Not logged in: the keys do nothing.
  mw->toggle_popup_window(1);
  EXPECT_FALSE(open("three"));

  log_in("Thorin");
  mw->toggle_popup_window(1);
  EXPECT_TRUE(open("three"));
  mw->toggle_popup_window(2);
  EXPECT_TRUE(open("one"));
  mw->toggle_popup_window(3);
  EXPECT_TRUE(open("two"));
  for (int n : {0, 4, 10, -1})
    mw->toggle_popup_window(n);
  EXPECT_TRUE(open("one") && open("two") && open("three"));

  // Each menu item toggles the popup it names.
  EXPECT_EQ(menu_items(), (std::vector<std::string>{"three*", "two*", "one*", "", "&Reset Window Positions"}));
  // A right click in a popup offers the same items, with the same marks.
  std::unique_ptr<wxMenu> context(mw->popup_context_menu());
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->GetMenuItemCount(), popups_menu()->GetMenuItemCount());
  for (size_t i = 0; i < context->GetMenuItemCount(); ++i) {
    wxMenuItem *copy = context->FindItemByPosition(i), *item = popups_menu()->FindItemByPosition(i);
    EXPECT_EQ(copy->GetId(), item->GetId());
    EXPECT_EQ(copy->GetItemLabel(), item->GetItemLabel());
    EXPECT_EQ(copy->IsCheckable() && copy->IsChecked(), item->IsCheckable() && item->IsChecked());
  }
  choose(menu_id("two"));
  EXPECT_FALSE(open("two"));
  EXPECT_TRUE(open("one") && open("three"));
  choose(menu_id("one"));
  EXPECT_FALSE(open("one"));
  EXPECT_EQ(menu_items(), (std::vector<std::string>{"three*", "two", "one", "", "&Reset Window Positions"}));
}

TEST_F(Popups, EveryPopupHasAMenuItemAndAButtonInTheRowAndTheLimitIs64)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  for (int i = 1; i <= 40; ++i)
    record("window_create", "p" + std::to_string(i) + "\nPopup\n10 2\n\n");
  EXPECT_EQ(count_in_log("too many popup windows"), 0u);
  EXPECT_EQ(mw->popup_menu_count, 40);
  EXPECT_EQ(menu_id("p16"), MENU_POPUP_FIRST + 15);
  // The 17th and later are in the "More" submenus.
  EXPECT_EQ(menu_id("p17"), wxNOT_FOUND);
  choose(popup_menu_id(39));
  EXPECT_TRUE(button("p40")->window->IsShown());
  EXPECT_TRUE(mw->menu_bar->IsChecked(popup_menu_id(39)));
  choose(popup_menu_id(39));
  EXPECT_FALSE(button("p40")->window->IsShown());
  // The newest button is first in the order.
  press(button("p40"));
  EXPECT_TRUE(button("p40")->window->IsShown());
  mw->toggle_popup_window(1);
  EXPECT_FALSE(button("p40")->window->IsShown());

  // The row shows a page of buttons between two arrows; the forward arrow
  // brings the oldest into view.
  vesk_popup_manager &m = manager();
  ASSERT_TRUE(m.forward_arrow->IsShown());
  EXPECT_FALSE(m.back_arrow->is_enabled());
  EXPECT_TRUE(button("p40")->IsShown());
  EXPECT_FALSE(button("p1")->IsShown());
  while (m.forward_arrow->is_enabled())
    press(m.forward_arrow);
  EXPECT_TRUE(button("p1")->IsShown());
  EXPECT_FALSE(button("p40")->IsShown());
  EXPECT_TRUE(m.back_arrow->is_enabled());
  press(button("p1"));
  EXPECT_TRUE(button("p1")->window->IsShown());
  press(button("p1"));
  while (m.back_arrow->is_enabled())
    press(m.back_arrow);
  EXPECT_TRUE(button("p40")->IsShown());

  // Past 64 popups new names are refused, each logged once.
  for (int i = 41; i <= 66; ++i)
    record("window_create", "p" + std::to_string(i) + "\nPopup\n10 2\n\n");
  record("window_create", "p65\nPopup\n10 2\n\n");
  EXPECT_EQ(manager().count(), POPUP_LIMIT);
  EXPECT_EQ(button("p65"), nullptr);
  const std::string refusal = "Warning in vesk_popup_manager::create_window(), already 64 popup windows, refusing '";
  EXPECT_EQ(count_in_log(refusal), 2u);
  EXPECT_EQ(count_in_log(refusal + "p65'"), 1u);
  // The defined ones keep working.
  receive(framed("divert", "p64") + "kept\n;tundivert;");
  EXPECT_NE(text_of(manager().find_display("p64")).find("kept"), std::string::npos);
}

TEST_F(Popups, RememberedPlacesAndTheirChecks)
{
  on_screen(1920, 1200);
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  // A place far off the screen and a size from an earlier session.
  popup_data far("who");
  far.x = -500;
  far.y = global_display_ysize + 100;
  far.width = 300;
  far.height = 200;
  MConfig::SavePopupData(far);

  record("window_create", WHO);
  vesk_popup_window *w = manager().find_window("who");
  EXPECT_EQ(w->GetSize(), wxSize(300, 200));
  EXPECT_EQ(w->GetPosition(), wxPoint(-500, global_display_ysize + 100));

  // Opening puts each coordinate that is too near an edge at 48.
  mw->login_state = 2;
  mw->toggle_popup_window(1);
  char warning[200];
  std::snprintf(warning, sizeof(warning),
                "Warning in vesk_popup_button::toggle_state(), X value -500 too near display edge %d, resetting.\n",
                global_display_xsize);
  EXPECT_NE(log->text().find(warning), std::string::npos);
  std::snprintf(warning, sizeof(warning),
                "Warning in vesk_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n",
                global_display_ysize + 100, global_display_ysize);
  EXPECT_NE(log->text().find(warning), std::string::npos);
  // Instead it opens beside the main window, never over its menu bar.
  const wxRect main_rect = mw->GetScreenRect(), bar = mw->menu_bar->GetScreenRect();
  EXPECT_FALSE(wxRect(w->GetPosition(), w->GetSize()).Intersects(bar));
  EXPECT_EQ(w->GetPosition(), wxPoint(main_rect.GetRight() + 1 + 8, main_rect.y));

  // The save timer remembers where the window is now.
  w->Move(100, 120);
  wxTimerEvent tick_event(mw->save_timer);
  mw->SaveTimer(tick_event);
  popup_data e = MConfig::GetPopupData("who");
  EXPECT_EQ(e.x, 100);
  EXPECT_EQ(e.y, 120);
  EXPECT_EQ(e.width, w->GetSize().GetWidth());
  EXPECT_EQ(e.height, w->GetSize().GetHeight());
  EXPECT_NE(read_file(home.path() + "/Library/Ombrith/char_configs/Thorin.cfg").find("<x>100</x>"),
            std::string::npos);

  // "&Reset Window Positions": back to (48, 48) at the text size, and the
  // remembered place and size forgotten.
  choose(MENU_POPUPS_RESET);
  int cw = 0, lh = 0;
  w->display->text_control->get_character_pixel_sizes(&cw, &lh);
  EXPECT_EQ(w->GetPosition(), wxPoint(main_rect.GetRight() + 1 + 8, main_rect.y));
  EXPECT_EQ(w->GetClientSize(), wxSize(40 * cw + 4, 20 * lh + lh / 2 + 2));
  e = MConfig::GetPopupData("who");
  EXPECT_EQ(e.width, 0);
  EXPECT_EQ(e.height, 0);
  EXPECT_EQ(e.text_columns, 40);
}

TEST_F(Popups, NoWindowLargerThanTheScreen)
{
  // A text size far past the screen, and a damaged remembered size: each
  // window (and the bitmaps of its display) stays within the screen; the
  // text size makes a window of two thirds of the screen at most, the
  // size the player left it at is held to the whole screen.
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  popup_data remembered("map");
  remembered.width = 16000;
  remembered.height = 16000;
  MConfig::SavePopupData(remembered);
  record("window_create", "huge\nHuge\n1000 1000\nlook\n");
  record("window_create", "map\nMap\n40 20\nmap\n");
  for (const char *name : {"huge", "map"}) {
    SCOPED_TRACE(name);
    vesk_popup_window *w = manager().find_window(name);
    ASSERT_NE(w, nullptr);
    if (std::string(name) == "huge")
      EXPECT_EQ(w->GetClientSize(), wxSize(global_display_xsize * 2 / 3, global_display_ysize * 2 / 3));
    else
      EXPECT_EQ(w->GetSize(), wxSize(global_display_xsize, global_display_ysize));
    EXPECT_LE(w->display->GetSize().GetWidth(), global_display_xsize);
    EXPECT_LE(w->display->GetSize().GetHeight(), global_display_ysize);
  }
}

TEST_F(Popups, DivertAndAppend)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  record("window_create", WHO);
  vesk_ansi_display *d = manager().find_display("who");

  receive("before\n" + framed("append", "who") + "first\n;tunappend;");
  receive(framed("divert", "who") + "Thorin\nBran\n;tundivert;after\n");
  // A divert starts the popup afresh; the main display sees none of it.
  EXPECT_EQ(text_of(d).find("first"), std::string::npos);
  EXPECT_NE(text_of(d).find("Thorin\nBran\n"), std::string::npos);
  EXPECT_EQ(text_of(mw->main_text_display).find("Bran"), std::string::npos);
  EXPECT_NE(text_of(mw->main_text_display).find("before"), std::string::npos);
  EXPECT_NE(text_of(mw->main_text_display).find("after"), std::string::npos);
  EXPECT_EQ(mw->current_output_display, mw->main_text_display);
  EXPECT_EQ(d->updates_suspended, 0);

  // Append keeps what the popup holds; the text is in its lines at once.
  receive(framed("append", "who") + "Lira\n");
  EXPECT_NE(text_of(d).find("Thorin\nBran\nLira\n"), std::string::npos);
  receive(";tunappend;");
  int line = 0;
  bool found = false;
  for (; line <= d->text_control->last_line; ++line) {
    Buffer text;
    if (d->text_control->get_line_text(line, text) && std::string(text.text) == "Lira")
      found = true;
  }
  EXPECT_TRUE(found);

  // An unknown popup: the main display says so and keeps the text.
  receive(framed("divert", "nobody") + "stays\n;tundivert;");
  const std::string main = text_of(mw->main_text_display);
  EXPECT_NE(main.find("Sorry, no popup window by that name has been defined.\n"), std::string::npos);
  EXPECT_NE(main.find("stays"), std::string::npos);
}

TEST_F(Popups, TheConnectionsEndClearsThePopups)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  ASSERT_NO_FATAL_FAILURE(log_in("Thorin"));
  record("window_create", WHO);
  record("window_create", "news\nVillage News\n30 8\nnews\nmenuonly");
  choose(menu_id("news"));
  ASSERT_EQ(lines_sent(2), (std::vector<std::string>{"mclwindow open news", "news"}));
  manager().find_window("news")->Move(200, 210);
  // The server leaves a diversion open.
  record("divert", "who");
  ASSERT_NE(mw->current_output_display, mw->main_text_display);

  ASSERT_TRUE(game.close_connection()) << game.problem();
  ASSERT_TRUE(tick_until([&] { return mw->login_state == 0; }));
  EXPECT_EQ(manager().count(), 0);
  EXPECT_EQ(manager().find_window("who"), nullptr);
  EXPECT_EQ(mw->current_output_display, mw->main_text_display);
  EXPECT_EQ(menu_items(), std::vector<std::string>{"Not Connected"});
  EXPECT_FALSE(enabled(MENU_POPUPS_NOT_CONNECTED));
  // Their places were saved first.
  popup_data e = MConfig::GetPopupData("news");
  EXPECT_EQ(e.x, 200);
  EXPECT_EQ(e.y, 210);

  // The windows go once the events under way are handled.
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  for (wxWindow *tlw : wxTopLevelWindows)
    EXPECT_EQ(tlw->GetName().Find("popup window"), wxNOT_FOUND) << tlw->GetName();
  // Text of the next session goes to the main display.
  receive("afterwards\n");
  EXPECT_NE(text_of(mw->main_text_display).find("afterwards"), std::string::npos);
}

TEST_F(Popups, ARefreshCommandThatIsAClientCommandIsNotRun)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  ASSERT_NO_FATAL_FAILURE(log_in("Thorin"));
  record("window_create", "trap\nTrap\n10 2\n//quit\n");
  record("window_create", "cut\nCut\n10 2\n//disconnect\n");
  press(button("trap"));
  press(button("cut"));
  EXPECT_EQ(lines_sent(2), (std::vector<std::string>{"mclwindow open trap", "mclwindow open cut"}));
  EXPECT_EQ(mw->shutdown_countdown, 0);
  EXPECT_TRUE(mw->socket_is_connected());
  EXPECT_EQ(count_in_log("Warning in vesk_popup_window::cmd_refresh(), '//quit' is a client command, not run.\n"), 1u);
}

TEST_F(Popups, AnEmptyRefreshCommandIsSentAsABlankLine)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  ASSERT_NO_FATAL_FAILURE(log_in("Thorin"));
  record("window_create", "blank\nBlank\n10 2\n\n");
  press(button("blank"));
  EXPECT_EQ(lines_sent(2), (std::vector<std::string>{"mclwindow open blank", ""}));
}

TEST_F(Popups, TheRowFollowsThePopupButtonsOption)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  record("window_create", WHO);
  vesk_popup_button *b = button("who");
  ASSERT_TRUE(b->IsShown());
  MConfig::SetPopupDisplay(0);
  EXPECT_FALSE(b->IsShown());
  // The server switches it on again and makes it flash.
  record("config", "popup_buttons flash");
  EXPECT_EQ(MConfig::GetPopupDisplay(), 1);
  EXPECT_TRUE(b->IsShown());
  EXPECT_GT(b->anim_steps, 0);
  // A new font reaches the windows' text.
  vesk_font bigger(16, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                   wxFONTENCODING_DEFAULT);
  vesk_font *saved = global_font;
  global_font = &bigger;
  mw->global_font_resync();
  EXPECT_EQ(b->window->display->text_control->display_font, &bigger);
  global_font = saved;
  mw->global_font_resync();
}

TEST_F(Popups, AClosedPopupSetsItsScrollBarWhenOpened)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  record("window_create", "log\nLog\n30 4\n\n");
  vesk_popup_window *w = manager().find_window("log");
  std::string lines;
  for (int i = 0; i < 200; ++i)
    lines += "line " + std::to_string(i) + "\n";
  receive(framed("append", "log") + lines + ";tunappend;");
  // Out of sight the scroll bar waits.
  EXPECT_EQ(w->display->scrollbar_stale, 1);
  mw->toggle_popup_window(1);
  ASSERT_TRUE(w->IsShown());
  EXPECT_EQ(w->display->scrollbar_stale, 0);
  int position = 0, range = 0, thumb = 0;
  w->display->text_control->get_scrollbar_data(&position, &range, &thumb);
  EXPECT_GT(range, thumb);
  EXPECT_EQ(w->display->scroll_bar->GetRange(), range);
  EXPECT_EQ(w->display->scroll_bar->GetThumbPosition(), position);
}

TEST_F(Popups, ClosedPopupsHoldNoBitmapsAnOpenOneHoldsItsWindowsSize)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  log_in("Thorin");
  for (int i = 0; i < 4; ++i)
    record("window_create", "big" + std::to_string(i) + "\nBig\n1000 1000\n\n");
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(button(("big" + std::to_string(i)).c_str())->window->holds_bitmaps()) << i;

  vesk_popup_button *b = button("big0");
  vesk_popup_window *w = b->window;
  // No larger than the screen.
  EXPECT_LE(w->GetClientSize().GetWidth(), global_display_xsize);
  EXPECT_LE(w->GetClientSize().GetHeight(), global_display_ysize);
  press(b);
  ASSERT_TRUE(w->IsShown());
  const long long deadline = now_ms() + 10000;
  // The display has no frame: the text and its scroll bar cover it, and
  // only the text holds a bitmap.
  while (!w->display->text_control->holds_bitmap() && now_ms() < deadline) {
    w->Refresh();
    w->Update();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  ASSERT_TRUE(w->display->text_control->holds_bitmap()) << "never painted";
  EXPECT_FALSE(w->display->holds_bitmap());
  vesk_textctrl *text = w->display->text_control;
  EXPECT_EQ(text->bitmap->GetWidth(), text->GetSize().GetWidth());
  EXPECT_EQ(text->bitmap->GetHeight(), text->GetSize().GetHeight());
  // The others stay without.
  EXPECT_FALSE(button("big1")->window->holds_bitmaps());

  // Closed, its bitmaps go; text still reaches it, and a resize makes none.
  press(b);
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(w->holds_bitmaps());
  receive(framed("divert", "big0") + "kept while closed\r\n;tundivert;");
  w->SetClientSize(300, 200);
  EXPECT_FALSE(w->holds_bitmaps());
  EXPECT_GT(w->display->text_control->last_line, -1);
}
