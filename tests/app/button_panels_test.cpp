// The button groups in the real main window: the records that program them,
// their places in the layout as the options change, the connection's states,
// theme and font changes, and the function keys of the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/rawbmp.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "display_text.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "input/line_edit.h"
#include "panels/button_groups.h"
#include "panels/popup_windows.h"
#include "display_text.h"
#include "test_support.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

namespace {

vesk_color inside_colour(vesk_image_button &b)
{
  b.repaint_dc(*b.bitmap);
  wxAlphaPixelData data(*b.bitmap);
  wxAlphaPixelData::Iterator p(data);
  p.MoveTo(data, 4, 4);
  return vesk_color(p.Red(), p.Green(), p.Blue());
}

void press(vesk_image_button &b)
{
  wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
  b.mouse_event_handler(down);
  b.mouse_event_handler(up);
}

class ButtonPanels : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display";
    vesk_client_reset_process_state_for_tests();
    const char *old_home = std::getenv("HOME");
    saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(vesk_client_set_up_config_directory("Ombrith"));
    MConfig::clear();
    load_system_config();
    initialize_themes();
    construct_all_images();
    reset_theme();
    for (vesk_font **f : {&global_button_small_font, &global_button_large_font}) {
      if (!*f) {
        *f = new vesk_font(f == &global_button_small_font ? 7 : 10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                           wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
        made_fonts = true;
      }
    }
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->GetClientSize(&W, &H);
    log.reset(new log_capture(2));
  }
  void TearDown() override
  {
    if (!mw)
      return;
    log.reset();
    mw->shutdown_countdown = 0;
    mw->Destroy();
    wxTheApp->ProcessIdle();
    MConfig::set_hook(nullptr);
    MConfig::clear();
    if (made_fonts) {
      delete global_button_small_font;
      delete global_button_large_font;
      global_button_small_font = global_button_large_font = nullptr;
    }
    vesk_client_reset_process_state_for_tests();
    setenv("HOME", saved_home.c_str(), 1);
  }

  void record(const char *name, const char *data = "") { mw->process_tagged_data(name, data, (int)strlen(data)); }

  std::string main_text() { return text_of(mw->main_text_display); }

  temp_dir home;
  std::string saved_home;
  vesk_mw *mw = nullptr;
  int W = 0, H = 0;
  bool made_fonts = false;
  std::unique_ptr<log_capture> log;
};

} // namespace

TEST_F(ButtonPanels, RecordsProgramTheGroups)
{
  record("b1", "Look\nlook");
  vesk_command_button *look = mw->hint_buttons->buttons[0];
  EXPECT_EQ(look->caption(), "Look");
  EXPECT_EQ(look->command, "look");
  EXPECT_TRUE(look->IsShown());
  // The hint buttons are on by default and fill the right column from the top.
  EXPECT_EQ(look->GetPosition(), wxPoint(W - 97 - 2, 2 + 16));
  record("bclear");
  EXPECT_FALSE(look->IsShown());
  EXPECT_EQ(look->command, "");

  record("bf3", "Kick");
  EXPECT_EQ(mw->fkey_manager->buttons[2]->label, "Kick");
  mw->fkey_manager->enable_buttons(0);
  record("login", "Thorin");
  for (vesk_fkey_button *k : mw->fkey_manager->buttons)
    EXPECT_EQ(k->enabled, 1);

  // "dirs": on and off, and the exits (the letters A and I: southeast).
  record("dirs", "on AI");
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
    EXPECT_TRUE(mw->direction_buttons->buttons[i]->is_enabled()) << i;
    EXPECT_EQ(mw->direction_buttons->buttons[i]->highlight, i == 8 || i == 4 ? 1 : 0) << i;
  }
  EXPECT_EQ(mw->last_exits_value, 8);
  record("dirs", "off");
  EXPECT_FALSE(mw->direction_buttons->buttons[1]->is_enabled());
  EXPECT_EQ(mw->direction_buttons->buttons[8]->highlight, 1);

  record("config", "hint_buttons flash");
  EXPECT_TRUE(mw->hint_buttons->buttons[0]->attention_flash_active());
  EXPECT_EQ(MConfig::GetHintButton(), 1);
}

TEST_F(ButtonPanels, OptionsPlaceTheGroups)
{
  // The text column's right edge; its left edge depends on the left column.
  auto text_right = [&] { return mw->main_text_display->GetPosition().x + mw->main_text_display->GetSize().x; };
  const int L = mw->main_text_display->GetPosition().x;
  ASSERT_EQ(MConfig::GetDirectionButton(), 0);
  EXPECT_FALSE(mw->direction_buttons->buttons[1]->IsShown());
  EXPECT_EQ(text_right(), W - 97 - 4);

  // The direction buttons on top of the right column, the hint buttons under them.
  MConfig::SetDirectionButton(1);
  EXPECT_TRUE(mw->direction_buttons->buttons[1]->IsShown());
  EXPECT_EQ(mw->direction_buttons->buttons[10]->GetPosition(), wxPoint(W - 99, 2));
  EXPECT_EQ(mw->direction_buttons->buttons[1]->GetPosition(), wxPoint(W - 99 + 33, 2 + 33));
  record("b1", "Look\nlook");
  EXPECT_EQ(mw->hint_buttons->buttons[0]->GetPosition(), wxPoint(W - 99, 134 + 16));

  // The function-key row under the text, left, as high as two caption
  // lines in the button font need (at least 46).
  MConfig::SetFkeyButton(1);
  const int row = mw->fkey_manager->row_height();
  EXPECT_GE(row, 46);
  EXPECT_TRUE(mw->fkey_manager->buttons[0]->IsShown());
  EXPECT_EQ(mw->fkey_manager->buttons[0]->GetPosition(), wxPoint(L + 3, H - row + 3));
  EXPECT_EQ(mw->fkey_manager->buttons[0]->GetSize(), wxSize(row - 5, row - 5));
  EXPECT_LE(mw->input_window->GetPosition().y + mw->input_window->GetSize().y, H - row);

  // All off: the text takes the whole width.
  MConfig::SetDirectionButton(0);
  MConfig::SetHintButton(0);
  MConfig::SetFkeyButton(0);
  EXPECT_FALSE(mw->direction_buttons->buttons[1]->IsShown());
  EXPECT_FALSE(mw->hint_buttons->buttons[0]->IsShown());
  EXPECT_FALSE(mw->fkey_manager->buttons[0]->IsShown());
  EXPECT_EQ(text_right(), W);
}

// Every button group on, twelve hint buttons, the demo world's function keys
// and three popups: shrunk to its smallest, the window shows every button,
// no two overlapping and each inside the window.
TEST_F(ButtonPanels, ButtonsNeverOverlapAtTheMinimumSize)
{
  // No tick: its connect would fail and put the disconnected buttons back.
  mw->main_timer.Stop();
  mw->ping_timer.Stop();
  mw->save_timer.Stop();
  MConfig::SetDirectionButton(1);
  MConfig::SetHintButton(1);
  MConfig::SetFkeyButton(1);
  MConfig::SetPopupDisplay(1);
  record("login", "Thorin");
  for (int i = 1; i <= HINT_BUTTON_COUNT; ++i) {
    const std::string n = std::to_string(i);
    record(("b" + n).c_str(), ("Hint " + n + "\nhint " + n).c_str());
  }
  const char *const captions[] = {"Look", "Exits", "Score", "Who", "Time", "Say hello", "Show map", "Help"};
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i)
    record(("bf" + std::to_string(i + 1)).c_str(), captions[i]);
  for (const char *name : {"who", "news", "quests"})
    record("window_create", (std::string(name) + "\n" + name + "\n40 10\n" + name + "\n").c_str());
  mw->Show();
  mw->SetClientSize(100, 60);
  for (int i = 0; i < 20; ++i) {
    wxYield();
    wxMilliSleep(5);
  }
  const wxSize client = mw->GetClientSize();
  EXPECT_GE(client.x, mw->GetMinClientSize().x);
  EXPECT_GE(client.y, mw->GetMinClientSize().y);

  std::vector<std::pair<std::string, wxRect>> shown;
  auto add = [&](const std::string &name, wxWindow *w) {
    EXPECT_TRUE(w->IsShown()) << name;
    shown.push_back({name, w->GetRect()});
  };
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i)
    add("direction " + std::to_string(i), mw->direction_buttons->buttons[i]);
  for (int i = 0; i < HINT_BUTTON_COUNT; ++i)
    add("hint " + std::to_string(i + 1), mw->hint_buttons->buttons[i]);
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i)
    add("F" + std::to_string(i + 1), mw->fkey_manager->buttons[i]);
  ASSERT_EQ(mw->popup_manager->lists.panel.size(), 3u);
  for (vesk_popup_button *b : mw->popup_manager->lists.panel)
    add("popup " + b->caption(), b);
  const wxRect area(0, 0, client.x, client.y);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(area.Contains(shown[i].second)) << shown[i].first;
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i].second.Intersects(shown[j].second)) << shown[i].first << " and " << shown[j].first;
  }
}

TEST_F(ButtonPanels, DisconnectedClientOffersConnectAndQuit)
{
  record("login", "Thorin");
  record("dirs", "on AB");
  mw->socket_disconnect("Connection closed by server.");
  EXPECT_EQ(mw->hint_buttons->buttons[0]->caption(), "Connect");
  EXPECT_EQ(mw->hint_buttons->buttons[11]->caption(), "Quit");
  EXPECT_TRUE(mw->hint_buttons->buttons[11]->IsShown());
  EXPECT_FALSE(mw->direction_buttons->buttons[1]->is_enabled());
  EXPECT_EQ(mw->fkey_manager->buttons[0]->enabled, 0);

  // "Quit" goes through the command path like a typed line, echo included.
  press(*mw->hint_buttons->buttons[11]);
  EXPECT_EQ(mw->shutdown_countdown, 10);
  EXPECT_NE(main_text().find("quit"), std::string::npos) << main_text();
}

TEST_F(ButtonPanels, ThemeAndButtonFontChangesRedrawTheButtons)
{
  record("b1", "Look\nlook");
  MConfig::SetDirectionButton(1);
  vesk_command_button *look = mw->hint_buttons->buttons[0];
  vesk_command_button *north = mw->direction_buttons->buttons[1];
  ASSERT_EQ(inside_colour(*look), button_theme_blue[3]);
  ASSERT_EQ(inside_colour(*north), button_theme_blue[24]);

  MConfig::SetButtonTheme(THEME_GREEN);
  EXPECT_EQ(current_button_theme, button_theme_green);
  EXPECT_EQ(inside_colour(*look), button_theme_green[3]);
  EXPECT_EQ(inside_colour(*north), button_theme_green[24]);

  // A larger button font: stored in the settings, and the function-key
  // captions are fitted anew.
  record("bf1", "Cast fire");
  MConfig::SetFkeyButton(1);
  std::string before = mw->fkey_manager->buttons[0]->line1.text;
  global_button_small_font->SetPointSize(12);
  global_button_large_font->SetPointSize(20);
  mw->button_font_resync();
  EXPECT_EQ(MConfig::GetButtonFontSize(), 12);
  EXPECT_LT(std::string(mw->fkey_manager->buttons[0]->line1.text).size(), before.size());
}

TEST_F(ButtonPanels, FunctionKeysOfTheCommandLineShowOnTheirButtons)
{
  record("login", "Thorin");
  record("bf2", "Heal");
  MConfig::SetFkeyButton(1);
  line_key_action key;
  key.kind = KEY_FUNCTION;
  key.command = "f02";
  mw->input_window->edit->run_key_action(key);
  EXPECT_EQ(mw->fkey_manager->buttons[1]->state, 1);
  for (int i = 0; i < 20; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(mw->fkey_manager->buttons[1]->state, 0);
}
