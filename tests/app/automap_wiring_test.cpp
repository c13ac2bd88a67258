// The automap in the real main window: docked in each layout or floating in
// its own frame, switched on and off, its size steps, the records that feed
// it, a click on its arrows, and the end of a connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "panels/button_groups.h"
#include "automap_payload.h"
#include "config/config_store.h"
#include "display_text.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "panels/automap.h"
#include "pixels.h"
#include "process_util.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

namespace {

class AutomapWiring : public ::testing::Test {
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
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->SetClientSize(900, 640);
    mw->resize();
    // The floating frame is only shown once the main window is on screen.
    mw->Show();
    ASSERT_TRUE(wait_until(
        [&] {
          wxYield();
          return mw->main_window_on_screen != 0;
        },
        10));
    display = global_automap_display;
    frame = global_automap_frame;
    ASSERT_NE(display, nullptr);
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override
  {
    if (!mw)
      return;
    mw->Destroy();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(global_automap_display, nullptr) << "the display goes with the window";
    EXPECT_EQ(global_automap_frame, nullptr);
    MConfig::set_hook(nullptr);
    MConfig::clear();
    vesk_client_reset_process_state_for_tests();
    setenv("HOME", saved_home.c_str(), 1);
  }

  void record(const char *name, const std::string &data = "")
  {
    mw->process_tagged_data(name, data.c_str(), (int)data.size());
  }
  void dock(int layout, int docked)
  {
    MConfig::SetLayout(layout);
    MConfig::SetAutomapDocked(docked);
    mw->set_automap_dock_state();
    mw->resize();
  }
  int client_height()
  {
    int w, h;
    mw->GetClientSize(&w, &h);
    return h;
  }
  std::string main_text() { return text_of(mw->main_text_display); }

  temp_dir home;
  std::string saved_home;
  vesk_mw *mw = nullptr;
  vesk_automap_display *display = nullptr;
  vesk_automap_frame *frame = nullptr;
};

} // namespace

TEST_F(AutomapWiring, CreatedWithItsNamesAndSizes)
{
  EXPECT_EQ(display->GetName(), "main automap");
  EXPECT_EQ(display->renderer->GetName(), "main automap renderer");
  EXPECT_EQ(frame->GetTitle(), "Ombrith Map");
  EXPECT_EQ(mw->main_text_display->docked_automap, display);
  // Size 11: a 201-pixel map under a 22-pixel title strip, framed.
  EXPECT_EQ(display->renderer->model.map_size, 11);
  EXPECT_EQ(display->GetSize(), wxSize(203, 224));
  EXPECT_EQ(display->renderer->GetPosition(), wxPoint(1, 22));
  EXPECT_EQ(display->renderer->GetSize(), wxSize(201, 201));
}

TEST_F(AutomapWiring, DockedOrFloatingInEachLayout)
{
  const int ax = display->get_x_size(), ay = display->get_y_size();
  dock(LAYOUT_LEFT_TOP, 1);
  EXPECT_EQ(display->GetParent(), mw);
  EXPECT_EQ(display->GetPosition(), wxPoint(2, 2));
  EXPECT_TRUE(display->IsShown());
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(mw->main_text_display->GetPosition().x, ax + 4) << "the text column starts right of the map";

  dock(LAYOUT_LEFT_BOTTOM, 1);
  EXPECT_EQ(display->GetParent(), mw);
  EXPECT_EQ(display->GetPosition(), wxPoint(2, client_height() - 2 - ay));

  // Embedded: inside the text area's upper right corner, shown only while
  // logged in.
  dock(LAYOUT_EMBEDDED, 1);
  vesk_textctrl *text_area = mw->main_text_display->text_control;
  EXPECT_EQ(display->GetParent(), text_area);
  EXPECT_EQ(mw->main_text_display->GetPosition().x, 0);
  EXPECT_FALSE(display->IsShown());
  record("login", "Thorin");
  EXPECT_TRUE(display->IsShown());
  EXPECT_EQ(display->GetPosition(), wxPoint(text_area->GetSize().GetWidth() - ax - 2, 2));
  vesk_main_window::overlay_slot below = mw->main_text_display->place_docked_automap();
  EXPECT_EQ(below.y, 2 + ay + 10) << "the group display goes below the map";
  EXPECT_EQ(below.width, ax);

  // Floating: in its own frame, which is shown while the map is on.
  dock(LAYOUT_EMBEDDED, 0);
  EXPECT_EQ(display->GetParent(), frame);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(display->GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(frame->GetClientSize(), wxSize(ax, ay));
  EXPECT_TRUE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));

  // Changing the layout while floating keeps it floating; docking again
  // brings it back beside the text.
  MConfig::SetLayout(LAYOUT_LEFT_TOP);
  EXPECT_EQ(display->GetParent(), frame);
  dock(LAYOUT_LEFT_TOP, 1);
  EXPECT_EQ(display->GetParent(), mw);
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(display->GetPosition(), wxPoint(2, 2));
}

TEST_F(AutomapWiring, SwitchedOnAndOff)
{
  dock(LAYOUT_LEFT_BOTTOM, 1);
  mw->set_automap_display_enable(0);
  EXPECT_EQ(MConfig::GetAutomapEnable(), 0);
  EXPECT_FALSE(display->IsShown());
  // The left column keeps the logo's width.
  const int logo_column = mw->logo_layout_width() + 4;
  EXPECT_EQ(mw->main_text_display->GetPosition().x, std::max(MConfig::GetGroupStatus() ? 164 : 0, logo_column))
      << "the text takes the map's room (the group display's column, when it is on), not the logo's";
  mw->toggle_automap_display();
  EXPECT_EQ(MConfig::GetAutomapEnable(), 1);
  EXPECT_TRUE(display->IsShown());
  EXPECT_EQ(mw->main_text_display->GetPosition().x, std::max(display->get_x_size() + 4, logo_column));

  // Floating, the frame's close box switches the map off and hides it.
  dock(LAYOUT_LEFT_BOTTOM, 0);
  ASSERT_TRUE(frame->IsShown());
  frame->Close();
  EXPECT_EQ(MConfig::GetAutomapEnable(), 0);
  EXPECT_FALSE(frame->IsShown());
  EXPECT_FALSE(display->IsShown());
  EXPECT_EQ(global_automap_frame, frame) << "the frame lives on";
  mw->toggle_automap_display();
  EXPECT_TRUE(frame->IsShown());

  // The server's configuration command: on, and a flash on the display.
  mw->set_automap_display_enable(0);
  record("config", "automap flash");
  EXPECT_EQ(MConfig::GetAutomapEnable(), 1);
  EXPECT_TRUE(display->attention_flash_active());
  display->repaint_dc(*display->bitmap);
  EXPECT_EQ(rgb(*display->bitmap, 0, 5), display->attention_flash_colour());
}

TEST_F(AutomapWiring, SizeStepsMoveTheLayout)
{
  dock(LAYOUT_LEFT_TOP, 1);
  mw->incr_automap_size();
  EXPECT_EQ(display->renderer->model.map_size, 13);
  EXPECT_EQ(MConfig::GetAutomapSize(), 13);
  EXPECT_EQ(display->GetSize(), wxSize(18 * 13 + 5, 18 * 13 + 26));
  EXPECT_EQ(display->renderer->GetSize(), wxSize(18 * 13 + 3, 18 * 13 + 3));
  EXPECT_EQ(display->renderer->map_bitmap->GetWidth(), 23 * 13 + 1);
  EXPECT_EQ(mw->main_text_display->GetPosition().x, 18 * 13 + 5 + 4);
  mw->decr_automap_size();
  mw->decr_automap_size();
  EXPECT_EQ(display->renderer->model.map_size, 9);
  mw->set_automap_size(15);
  EXPECT_EQ(display->GetSize(), wxSize(18 * 15 + 5, 18 * 15 + 26));
}

TEST_F(AutomapWiring, RecordsFeedTheMap)
{
  record("login", "Thorin");
  automap_grid g;
  automap_put_room(g, 11, 11, 31);
  record("map", automap_payload(g, 'B'));
  vesk_automap_renderer *r = display->renderer;
  EXPECT_TRUE(r->model.grid.shown(11, 11));
  EXPECT_EQ(r->model.scroll_x, -22);
  // The map bitmap holds the drawn map: the centre room is white.
  const int c = 11 * 11 + 11 / 2 + 1;
  EXPECT_EQ(rgb(*r->map_bitmap, c + 1, c + 1), vesk_color(255, 255, 255));
  // The ticks slide it into place; a map at rest is off the tick's list.
  EXPECT_TRUE(r->in_animation_list());
  for (int i = 0; i < 50 && r->model.transition_active; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(r->model.scroll_x, 0);
  EXPECT_EQ(r->model.transition_active, 0);
  EXPECT_FALSE(r->in_animation_list());
  EXPECT_FALSE(display->in_animation_list());

  // A bump starts the ticks again, and they bring it back.
  record("walkfail", "1");
  EXPECT_EQ(r->model.scroll_x, 7);
  EXPECT_TRUE(r->in_animation_list());
  for (int i = 0; i < 50 && r->model.transition_active; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(r->model.scroll_x, 0);
  EXPECT_FALSE(r->in_animation_list());
  record("areaname", "Ombrith Village");
  EXPECT_STREQ(display->area_name.text, "Ombrith Village");
  record("combat");
  EXPECT_EQ(display->combat_mode, 1);
  record("ncombat");
  EXPECT_EQ(display->combat_mode, 0);
  record("dirs", "on BQ");
  EXPECT_EQ(r->model.exits_mask, 48);
  // A malformed exits word: the map refuses it as the direction buttons do,
  // and both keep the last good exits (S and SW lit, N not).
  ASSERT_NE(mw->direction_buttons, nullptr);
  for (const char *word : {"on B", "on bq", "on @A", "off ~~"}) {
    record("dirs", word);
    EXPECT_EQ(r->model.exits_mask, 48) << word;
    EXPECT_EQ(mw->direction_buttons->buttons[7]->highlight, 1) << word;
    EXPECT_EQ(mw->direction_buttons->buttons[1]->highlight, 0) << word;
  }

  // The connection ends: no map, no area name, no combat.
  record("combat");
  mw->socket_disconnect("Disconnecting.");
  EXPECT_FALSE(r->model.grid.shown(11, 11));
  EXPECT_STREQ(display->area_name.text, "");
  EXPECT_EQ(display->combat_mode, 0);
  EXPECT_FALSE(r->model.in_transition());
}

TEST_F(AutomapWiring, ClickingAnArrowWalks)
{
  record("login", "Thorin");
  vesk_automap_renderer *r = display->renderer;
  const int D = r->model.view_size, M = D / 2;
  auto mouse = [&](wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    r->mouse_event_handler(e);
  };
  mouse(wxEVT_ENTER_WINDOW, M, M);
  EXPECT_EQ(r->model.mouse_inside, 1);
  mouse(wxEVT_MOTION, M + D * 41 / 100, M);
  EXPECT_EQ(r->model.hover_sector, 1);
  mouse(wxEVT_LEFT_DOWN, M + D * 41 / 100, M);
  mouse(wxEVT_LEFT_DOWN, M, M);            // the centre walks nowhere
  mouse(wxEVT_LEFT_DOWN, D - 2, 2);        // the top-right corner goes up
  const std::string text = main_text();
  EXPECT_NE(text.find(">east<"), std::string::npos) << text;
  EXPECT_NE(text.find(">up<"), std::string::npos) << text;
  EXPECT_EQ(text.find("><"), std::string::npos) << "nothing sent for the centre";
  mouse(wxEVT_LEAVE_WINDOW, D + 5, M);
  EXPECT_EQ(r->model.mouse_inside, 0);

  // Logged out, the map ignores the pointer.
  mw->login_state = 0;
  mouse(wxEVT_ENTER_WINDOW, M, M);
  EXPECT_EQ(r->model.mouse_inside, 0);
}
