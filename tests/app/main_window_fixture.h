// A real main window under the X display, on a fresh configuration
// directory, with its timers stopped so that the test runs the ticks; menu
// items are chosen as a click would choose them, and an optional demo server
// in script mode stands in for the game.
#ifndef OMBRITH_TESTS_APP_MAIN_WINDOW_FIXTURE_H
#define OMBRITH_TESTS_APP_MAIN_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/timer.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "demo_server_harness.h"
#include "display_text.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "net/ssl_context.h"
#include "test_support.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display";
    std::signal(SIGPIPE, SIG_IGN);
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
  }

  // Creates the window; with a server it connects there on the first tick.
  void open_window(demo_server_harness *game = nullptr)
  {
    if (game) {
      ASSERT_EQ(1, vesk_ssl_startup());
      ASSERT_TRUE(game->start()) << game->problem();
      connect_address = "127.0.0.1";
      connect_port = game->port();
    } else {
      // A port on which nothing listens: the first tick's connect fails.
      connect_address = "127.0.0.1";
      connect_port = 1;
    }
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->main_timer.Stop();
    mw->ping_timer.Stop();
    mw->save_timer.Stop();
    log.reset(new log_capture(2));
    if (game) {
      tick();
      ASSERT_TRUE(game->wait_connected()) << game->problem();
      std::string line;
      ASSERT_TRUE(next_line(*game, &line)) << game->problem();
      ASSERT_EQ(line.rfind("_mClient ", 0), 0u) << line;
      server = game;
    } else {
      // The first tick's connect fails; what it wrote is gone.
      tick();
      clear_shown();
    }
  }

  void TearDown() override
  {
    if (!mw)
      return;
    log.reset();
    mw->Destroy();
    wxTheApp->ProcessIdle();
    MConfig::set_hook(nullptr);
    MConfig::clear();
    vesk_client_reset_process_state_for_tests();
    setenv("HOME", saved_home.c_str(), 1);
  }

  static long long now_ms()
  {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  void tick()
  {
    wxTimerEvent event(mw->main_timer);
    mw->OnTimer(event);
  }

  bool tick_until(const std::function<bool()> &condition, double seconds = 15)
  {
    long long deadline = now_ms() + (long long)(seconds * 1000);
    while (now_ms() < deadline) {
      tick();
      if (condition())
        return true;
      wxMilliSleep(2);
    }
    return false;
  }

  // The next line the client sent, ticking the window meanwhile.
  bool next_line(demo_server_harness &game, std::string *line)
  {
    long long deadline = now_ms() + 15000;
    while (now_ms() < deadline) {
      tick();
      if (game.wait_line(line, 20))
        return true;
    }
    return false;
  }

  // The lines the connected server receives next, ticking the window
  // meanwhile; fewer when it hears nothing more or no server is connected.
  std::vector<std::string> lines_sent(size_t count)
  {
    std::vector<std::string> lines;
    std::string line;
    while (server && lines.size() < count && next_line(*server, &line))
      lines.push_back(line);
    return lines;
  }

  // Chooses a menu item as a click does: the toolkit flips a check item (or
  // picks a radio item) before the command arrives.
  void choose(int id)
  {
    wxMenuItem *item = mw->menu_bar->FindItem(id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_TRUE(item->IsEnabled()) << id;
    if (item->GetKind() == wxITEM_CHECK)
      item->Check(!item->IsChecked());
    else if (item->GetKind() == wxITEM_RADIO)
      item->Check(true);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(mw);
    event.SetInt(item->IsCheckable() && item->IsChecked() ? 1 : 0);
    mw->GetEventHandler()->ProcessEvent(event);
  }

  bool checked(int id)
  {
    wxMenuItem *item = mw->menu_bar->FindItem(id);
    return item && item->IsChecked();
  }

  bool enabled(int id)
  {
    wxMenuItem *item = mw->menu_bar->FindItem(id);
    return item && item->IsEnabled();
  }

  // Everything written into the main display so far.
  std::string shown() const { return mw->main_text_display->render_list_text(); }

  void clear_shown() { mw->main_text_display->clear_scrollback(); }

  temp_dir home;
  std::string saved_home;
  vesk_mw *mw = nullptr;
  demo_server_harness *server = nullptr;
  std::unique_ptr<log_capture> log;
};

// The main window with the text and button fonts that start-up makes; fonts
// that already exist are kept, the ones made here are deleted afterwards.
class MainWindowWithFontsTest : public MainWindowTest {
protected:
  void SetUp() override
  {
    MainWindowTest::SetUp();
    if (IsSkipped())
      return;
    for (vesk_font **f : {&global_font, &global_button_small_font, &global_button_large_font}) {
      if (*f)
        continue;
      *f = new vesk_font(f == &global_button_small_font ? 7 : 10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                         wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
      made_fonts.push_back(f);
    }
  }

  void TearDown() override
  {
    MainWindowTest::TearDown();
    for (vesk_font **f : made_fonts) {
      delete *f;
      *f = nullptr;
    }
  }

private:
  std::vector<vesk_font **> made_fonts;
};

#endif
