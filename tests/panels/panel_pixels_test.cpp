// The status display, status bar, sky bar and group display drawn under the
// X display, and their wiring into the main window: records, client
// commands, login and disconnect, the layout and the docking modes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/frame.h>

#include "app/gui_app.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "panel_frame_fixture.h"
#include "panels/group_display.h"
#include "panels/status_panels.h"
#include "pixels.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"
#include "util/platform.h"
#include "util/random.h"

namespace {

typedef bool (*vesk_bar_state_check)(const vesk_color &);

// Pixels of `colour` in row y between columns a and b (both included).
int count_in_row(const wxBitmap &bitmap, int y, int a, int b, const vesk_color &colour)
{
  int n = 0;
  for (int x = a; x <= b; ++x)
    n += rgb(bitmap, x, y) == colour;
  return n;
}

int count_colour(const wxBitmap &bitmap, const vesk_color &colour)
{
  int n = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    n += count_in_row(bitmap, y, 0, bitmap.GetWidth() - 1, colour);
  return n;
}

class PanelPixels : public PanelFrameTest {
protected:
  PanelPixels() : PanelFrameTest("panels") {}
};

} // namespace

TEST_F(PanelPixels, VitalBarsFillTheirFractionOfTheInnerWidth)
{
  vesk_status_display *d = new vesk_status_display(frame, wxID_ANY, "status");
  d->state.show_vitals = 1;
  d->SetSize(0, 0, 696, 21);
  const vesk_status_state &s = d->state;
  ASSERT_GT(s.bar_width, 40);
  ASSERT_GE(s.bar_height, 4);
  const vesk_color hp_fill(128, 0, 0), mana_fill(0, 64, 160), move_fill(160, 160, 0);
  // A row inside the bars, below the edge row and away from the centre line.
  const int row = s.bar_y + s.bar_height - 2;
  struct {
    const char *payload;
    int hp_fill, mana_fill, move_fill;
  } cases[] = {
      {"50 100 1 4 0 10", s.bar_width / 2, s.bar_width / 4, 0},
      {"500 100 -3 40 10 0", s.bar_width, 0, s.bar_width}, // above the maximum, negative, maximum 0
      {"99999999999 1 -99999999999 1 1 1", s.bar_width, 0, s.bar_width},
  };
  for (const auto &c : cases) {
    d->state.apply_hp(c.payload);
    d->repaint_dc(*d->bitmap);
    const vesk_bitmap &b = *d->bitmap;
    EXPECT_EQ(count_in_row(b, row, 0, 695, hp_fill), c.hp_fill) << c.payload;
    EXPECT_EQ(count_in_row(b, row, 0, 695, mana_fill), c.mana_fill) << c.payload;
    EXPECT_EQ(count_in_row(b, row, 0, 695, move_fill), c.move_fill) << c.payload;
    // The filled part starts at the bar's x; the frame is white.
    if (c.hp_fill) {
      EXPECT_EQ(rgb(b, s.hp_x, row), hp_fill);
    }
    EXPECT_EQ(rgb(b, s.hp_x - 1, row), vesk_WHITE);
    EXPECT_EQ(rgb(b, s.hp_x + s.bar_width, row), vesk_WHITE);
  }
  // Values over 100 get hundred marks: a white mark in the empty part.
  d->state.apply_hp("100 400 1 1 1 1");
  d->repaint_dc(*d->bitmap);
  const int mark = s.hp_x + 300 * s.bar_width / 400;
  EXPECT_EQ(rgb(*d->bitmap, mark, s.bar_y + s.bar_height / 2), vesk_WHITE);
}

TEST_F(PanelPixels, EnemyAndExperienceBars)
{
  vesk_status_display *d = new vesk_status_display(frame, wxID_ANY, "status");
  d->state.show_vitals = d->state.show_enemy = d->state.show_exp = 1;
  d->SetSize(0, 0, 696, 42);
  const vesk_status_state &s = d->state;
  d->state.apply_enemy_hp("25 a rat", 1, 1, 1);
  d->state.apply_xpp("500 250", 1);
  d->repaint_dc(*d->bitmap);
  const int enemy_row = s.top_y + s.bar_height - 2;
  EXPECT_EQ(count_in_row(*d->bitmap, enemy_row, s.hp_x, s.hp_x + s.bar_width, vesk_color(128, 64, 32)),
            s.bar_width / 4);
  // Experience: the larger value darkest, the smaller on top of it.
  const int exp_row = s.top_y + 1;
  EXPECT_EQ(count_in_row(*d->bitmap, exp_row, s.exp_x, s.exp_x + s.bar_width, vesk_color(80, 0, 80)),
            s.bar_width / 4);
  EXPECT_EQ(count_in_row(*d->bitmap, exp_row, s.exp_x, s.exp_x + s.bar_width, vesk_color(48, 0, 48)),
            s.bar_width / 2 - s.bar_width / 4);
  // No enemy: an empty enemy bar.
  d->state.apply_enemy_hp("", 1, 1, 1);
  d->repaint_dc(*d->bitmap);
  EXPECT_EQ(count_in_row(*d->bitmap, enemy_row, 0, 695, vesk_color(128, 64, 32)), 0);
}

TEST_F(PanelPixels, SkyAtMidnightAndNoon)
{
  xrand_test_reset();
  vesk_sky_bar *sky = new vesk_sky_bar(frame, wxID_ANY, "sky");
  sky->SetSize(0, 0, 300, 19);
  const vesk_color noon_sky(85, 170, 255);

  sky->update_time(1, 1, 0, 3, 720);
  sky->repaint_dc(*sky->bitmap);
  const vesk_bitmap &b = *sky->bitmap;
  EXPECT_GT(count_colour(b, noon_sky), 300 * 19 * 9 / 10); // no star shows in daylight
  EXPECT_EQ(rgb(b, 0, 5), vesk_WHITE);
  EXPECT_EQ(rgb(b, 299, 5), vesk_WHITE);
  const int sun = (int)sky->state.sun_x(300);
  EXPECT_EQ(rgb(b, sun, 9), vesk_WHITE); // the sun's inner disc

  sky->update_time(1, 1, 0, 3, 0);
  sky->repaint_dc(*sky->bitmap);
  const int black = count_colour(b, vesk_BLACK);
  EXPECT_GT(black, 300 * 19 * 8 / 10);
  EXPECT_EQ(count_colour(b, noon_sky), 0);
  const int moon = (int)sky->state.moon_x(300);
  EXPECT_EQ(rgb(b, moon, 9), vesk_WHITE);
  // Stars: pixels that are neither sky, border nor moon.
  int stars = 0;
  for (int y = 0; y < 19; ++y)
    for (int x = 1; x < 299; ++x)
      if (std::abs(x - moon) > 5 && rgb(b, x, y) != vesk_BLACK)
        ++stars;
  EXPECT_GT(stars, 5);

  // Overcast noon is dimmer; a hidden sky is black with grey edges.
  sky->update_time(1, 1, 1, 3, 720);
  sky->repaint_dc(*sky->bitmap);
  EXPECT_EQ(rgb(b, 50, 9), vesk_color(69, 138, 208));
  sky->update_time(1, 0, 0, 3, 720);
  sky->repaint_dc(*sky->bitmap);
  EXPECT_EQ(rgb(b, 50, 9), vesk_BLACK);
  EXPECT_EQ(rgb(b, 0, 9), vesk_color(160, 160, 160));

  // Minutes far outside the day draw without trouble.
  for (int minute : {INT_MAX, INT_MIN, -1, 99999}) {
    sky->update_time(1, 1, 0, 0, minute);
    sky->repaint_dc(*sky->bitmap);
  }
}

TEST_F(PanelPixels, StatusBarIconsPingAndTime)
{
  vesk_status_bar *bar = new vesk_status_bar(frame, wxID_ANY, "bar");
  bar->SetSize(0, 0, 696, 21);
  bar->update_icon_display("10100");
  bar->record_ping_time(120);
  bar->update_sky_display("110 3 845 2:05 pm");
  bar->repaint_dc(*bar->bitmap);
  const vesk_bitmap &b = *bar->bitmap;
  auto lit = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        n += rgb(b, x, y) != vesk_BLACK;
    return n;
  };
  EXPECT_GT(lit(2, 18, 3, 17), 10);  // icon 1
  EXPECT_EQ(lit(20, 36, 3, 17), 0);  // icon 2 off
  EXPECT_GT(lit(38, 54, 3, 17), 10); // icon 3
  // The ping time in green, the game time in grey (glyph edges are blended
  // into the black, so shades count).
  auto count_where = [&](int x0, int x1, bool (*match)(const vesk_color &)) {
    int n = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = x0; x <= x1; ++x)
        n += match(rgb(b, x, y));
    return n;
  };
  const vesk_bar_state_check green = [](const vesk_color &c) { return c.red == 0 && c.blue == 0 && c.green > 128; };
  const vesk_bar_state_check grey = [](const vesk_color &c) {
    return c.red == c.green && c.green == c.blue && c.red > 96 && c.red <= 192;
  };
  EXPECT_GT(count_where(bar->state.ping_x, bar->state.ping_right, green), 10);
  EXPECT_GT(count_where(bar->state.time_x, bar->state.time_right, grey), 10);
  EXPECT_EQ(count_where(bar->state.time_x, bar->state.time_right, green), 0);
  EXPECT_EQ(bar->sky->state.minute, 845);
  EXPECT_EQ(bar->sky->GetPosition().x, 100);

  // A bad minute changes nothing.
  bar->update_sky_display("110 3 late 9 pm");
  EXPECT_EQ(bar->sky->state.minute, 845);
  EXPECT_STREQ(bar->state.time_text.text, "2:05 pm");
}

// The time that comes every second redraws only its own text: every pixel
// that changed lies in the redrawn rectangle, which leaves the sky out.
TEST_F(PanelPixels, StatusBarRedrawsOnlyTheTimeWhenItChanges)
{
  struct refresh_spy : vesk_status_bar {
    using vesk_status_bar::vesk_status_bar;
    void Refresh(bool erase, const wxRect *rect) override
    {
      rects.push_back(rect ? *rect : wxRect(0, 0, panel_width(), panel_height()));
      vesk_status_bar::Refresh(erase, rect);
    }
    std::vector<wxRect> rects;
  };
  refresh_spy *bar = new refresh_spy(frame, wxID_ANY, "bar");
  bar->SetSize(0, 0, 696, 21);
  bar->update_sky_display("110 3 845 2:05 pm");
  bar->repaint_dc(*bar->bitmap);

  // A longer time, then a shorter one: the old text must go as well.
  for (const char *payload : {"110 3 853 12:13 pm", "110 3 860 1:20 pm"}) {
    bar->rects.clear();
    bar->update_sky_display(payload);
    ASSERT_EQ(bar->rects.size(), 1u) << payload;
    const wxRect r = bar->rects[0];
    EXPECT_FALSE(r.Intersects(bar->sky->GetRect())) << payload;
    const vesk_bitmap old_pixels(*bar->bitmap);
    bar->repaint_dc(*bar->bitmap);
    int changed = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 696; ++x)
        if (rgb(*bar->bitmap, x, y) != rgb(old_pixels, x, y)) {
          ++changed;
          EXPECT_TRUE(r.Contains(x, y)) << payload << " " << x << "," << y;
        }
    EXPECT_GT(changed, 0) << payload;
  }

  // The same time again redraws nothing.
  bar->rects.clear();
  bar->update_sky_display("110 3 861 1:20 pm");
  EXPECT_TRUE(bar->rects.empty());

  // While a notice stands in the time's place, the time redraws nothing.
  bar->show_notice("Volume 50%");
  bar->rects.clear();
  bar->update_sky_display("110 3 870 2:30 pm");
  EXPECT_TRUE(bar->rects.empty());
}

TEST_F(PanelPixels, GroupDisplayHeightsAndBars)
{
  // The group display option is vertical bars by default.
  vesk_group_display *g = new vesk_group_display(frame, wxID_ANY, "group");
  g->dock_mode = 1;
  g->SetSize(2, 2, 160, 20);
  int tw = 0, th = 0;
  global_button_large_font->GetTextSize("Abcdefg", &tw, &th);
  const int full = 2 * th - 6;
  for (int n : {1, 3, 6}) {
    std::string record;
    for (int i = 0; i < n; ++i)
      record += "100 100 50 80 30 30 Member" + std::to_string(i) + "\n";
    g->update(record.c_str());
    EXPECT_EQ(g->GetSize().GetHeight(), n + n * full + 1) << n;
    EXPECT_EQ(g->bitmap->GetHeight(), n + n * full + 1) << n;
    EXPECT_TRUE(g->IsShown());
  }

  // With the default inverted bars the colour shows what is missing. Tom:
  // full health, mana at 50 of 80; Max over his maximum and below zero. The
  // bar's last column is its side line.
  g->update("100 100 50 80 30 30 Tom\n200 100 -5 80 0 0 Max");
  g->repaint_dc(*g->bitmap);
  const vesk_bitmap &b = *g->bitmap;
  const int w = 160 - 2;
  const int B = (7 * (w - 3)) / 16 - 3;
  const int bh = (full - 4) / 3;
  const vesk_color hp(160, 0, 0), mana(0, 64, 160), move(192, 192, 0);
  const int tom = 1 + 2, max = tom + full + 1;
  EXPECT_EQ(count_in_row(b, tom + 1, 0, 159, hp), 0);
  EXPECT_EQ(count_in_row(b, tom + bh + 2, 0, 159, mana), B - 50 * B / 80);
  EXPECT_EQ(count_in_row(b, max + 1, 0, 159, hp), 0);
  EXPECT_EQ(count_in_row(b, max + bh + 2, 0, 159, mana), B - 1);
  EXPECT_EQ(count_in_row(b, max + 2 * bh + 3, 0, 159, move), 0); // a maximum of 0 and no value: no bar
  EXPECT_EQ(rgb(b, 4 + B - 1, max + 2 * bh + 4), vesk_BLACK);
  EXPECT_EQ(rgb(b, 5, 0), button_theme_colour(1)); // the border in the theme's colour

  // A bad first line hides the display.
  g->update("1 2 x");
  EXPECT_FALSE(g->IsShown());
}

TEST_F(PanelPixels, GroupBarFillsItsFractionFromEitherSide)
{
  const vesk_color fill(160, 0, 0), edge(255, 64, 128);
  const int x = 10, y = 5, w = 40, h = 6;
  struct {
    int value, maximum, anchor, inverted;
    int count, first; // coloured columns in an inner row, and the first of them
  } cases[] = {
      {20, 40, 1, 0, 20, x},          {20, 40, 2, 0, 20, x + 20},    {80, 40, 1, 0, 40, x},
      {80, 40, 2, 0, 40, x},          {-5, 40, 1, 0, 0, -1},         {-5, 40, 2, 0, 0, -1},
      {5, 0, 1, 0, 40, x},            {0, 0, 1, 0, 0, -1},           {99999, 1, 2, 0, 40, x},
      {10, 40, 1, 1, 30, x + 9},      {10, 40, 2, 1, 31, x},         {40, 40, 1, 1, 0, -1},
  };
  for (const auto &c : cases) {
    vesk_bitmap b(80, 20);
    hpbar_draw_bar(b, fill, edge, c.value, c.maximum, x, y, w, h, c.anchor, c.inverted, 0);
    SCOPED_TRACE(testing::Message() << c.value << "/" << c.maximum << " anchor " << c.anchor << " inv "
                                    << c.inverted);
    EXPECT_EQ(count_in_row(b, y + 2, 0, 79, fill), c.count);
    int first = -1;
    for (int i = 0; i < 80 && first < 0; ++i)
      if (rgb(b, i, y + 2) == fill)
        first = i;
    EXPECT_EQ(first, c.first);
    if (c.value <= 0 && c.maximum <= 0) {
      EXPECT_TRUE(pixels_not(b, vesk_BLACK).empty()); // not even the frame lines
    }
  }
}

namespace {

class PanelWiring : public ::testing::Test {
protected:
  void SetUp() override
  {
    REQUIRE_DISPLAY();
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
    if (!global_button_large_font) {
      global_button_large_font = new vesk_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
      own_font = true;
    }
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->SetClientSize(900, 640);
    mw->last_client_width = 900;
    mw->last_client_height = 640;
    log.reset(new log_capture(2));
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
    if (own_font) {
      delete global_button_large_font;
      global_button_large_font = nullptr;
    }
  }

  void record(const char *name, const char *data = "") { mw->process_tagged_data(name, data, (int)strlen(data)); }

  temp_dir home;
  std::string saved_home;
  vesk_mw *mw = nullptr;
  std::unique_ptr<log_capture> log;
  bool own_font = false;
};

} // namespace

TEST_F(PanelWiring, RecordsReachThePanels)
{
  record("login", "Tester");
  EXPECT_TRUE(mw->status_display->IsShown());
  EXPECT_TRUE(mw->status_bar->IsShown());
  EXPECT_EQ(mw->status_bar->sky->IsShown(), MConfig::GetSkyBar() != 0);

  record("hp", "120 150 30 40 88 100");
  EXPECT_EQ(mw->status_display->state.hp, 120);
  EXPECT_EQ(mw->status_display->state.max_move, 100);
  record("enemyhp", "73 a large black rat");
  EXPECT_STREQ(mw->status_display->state.enemy_name.text, "a large black rat");
  record("ncombat");
  EXPECT_EQ(mw->status_display->state.enemy_percent, -1);
  EXPECT_STREQ(mw->status_display->state.enemy_name.text, "(no enemy)");
  record("xpp", "100 900");
  EXPECT_EQ(mw->status_display->state.exp_values[0], 900);
  record("skystate", "110 3 845 2:05 pm");
  EXPECT_EQ(mw->status_bar->sky->state.minute, 845);
  EXPECT_STREQ(mw->status_bar->state.time_text.text, "2:05 pm");
  record("skystate", "110 3 noon");
  EXPECT_NE(log->text().find("vesk_status_bar::update_sky_display() - bad value for current_minute."),
            std::string::npos);
  record("icons", "00001");
  EXPECT_EQ(mw->status_bar->state.icon_flags[4], 1);
  // A pong without a ping measures nothing; with one, the round trip.
  mw->ping_sent_usec = 0;
  record("event", "mcpong");
  EXPECT_EQ(mw->status_bar->state.ping_count, 0);
  mw->ping_sent_usec = vesk_gettimeofday_useconds() - 42000;
  record("event", "mcpong");
  EXPECT_EQ(mw->status_bar->state.ping_count, 1);
  EXPECT_GE(mw->status_bar->state.ping_average, 42);
  EXPECT_LT(mw->status_bar->state.ping_average, 60000);
  record("group", "100 100 50 80 30 30 Tom");
  EXPECT_TRUE(mw->group_display->IsShown());

  // The server points the bars out: the status display flashes its border.
  record("config", "status_bar flash");
  EXPECT_TRUE(mw->status_display->attention_flash_active());
  mw->status_display->repaint_dc(*mw->status_display->bitmap);
  EXPECT_EQ(rgb(*mw->status_display->bitmap, 5, 0), vesk_BLACK); // an even step: the flash colour is black
  vesk_embedded_window::animation_update(200);
  mw->status_display->repaint_dc(*mw->status_display->bitmap);
  EXPECT_EQ(rgb(*mw->status_display->bitmap, 5, 0), vesk_WHITE);

  // The client's own command runs the icons record through the dispatcher.
  mw->handle_async_control_command("//icons 10100", 1);
  const int lit[5] = {1, 0, 1, 0, 0};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(mw->status_bar->state.icon_flags[i], lit[i]) << i;
  mw->run_record("icons", nullptr);
  EXPECT_EQ(mw->status_bar->state.icon_flags[0], 0);
  mw->handle_async_control_command("//soundtest door", 1);
  EXPECT_EQ(log->text().find("no handler for tag 'sound'"), std::string::npos);

  // Disconnect resets and hides all three.
  mw->socket_disconnect("bye");
  EXPECT_FALSE(mw->status_display->IsShown());
  EXPECT_FALSE(mw->status_bar->IsShown());
  EXPECT_FALSE(mw->group_display->IsShown());
  EXPECT_EQ(mw->status_display->state.hp, -1);
  EXPECT_EQ(mw->status_bar->state.ping_count, 0);
  EXPECT_EQ(mw->group_display->state.members, nullptr);
}

TEST_F(PanelWiring, LayoutPlacesThePanelsInBothDockingModes)
{
  MConfig::SetLayout(LAYOUT_LEFT_BOTTOM);
  MConfig::SetGroupStatus(1);
  record("login", "Tester");
  record("group", "100 100 50 80 30 30 Tom\n10 20 5 5 5 10 Ann");
  mw->resize();
  EXPECT_EQ(mw->group_display->GetParent(), mw);
  EXPECT_EQ(mw->group_display->dock_mode, 1);
  const layout_result r = compute_layout(mw->gather_layout_input(900, 640));
  ASSERT_TRUE(r.group_display.shown);
  EXPECT_EQ(mw->group_display->GetPosition(), wxPoint(r.group_display.x, r.group_display.y));
  EXPECT_EQ(mw->group_display->GetSize().GetHeight(), mw->group_display->get_ysize());
  // Left Bottom keeps the display's bottom edge where it was.
  const int bottom = r.group_display.y + r.group_display.h;
  record("group", "100 100 50 80 30 30 Tom");
  EXPECT_EQ(mw->group_display->GetPosition().y + mw->group_display->GetSize().GetHeight(), bottom);

  ASSERT_TRUE(r.status_display.shown);
  EXPECT_EQ(mw->status_display->GetPosition(), wxPoint(r.status_display.x, r.status_display.y));
  EXPECT_EQ(mw->status_display->GetSize(), wxSize(r.status_display.w, r.status_display.h));
  ASSERT_TRUE(r.status_bar.shown);
  EXPECT_EQ(mw->status_bar->GetPosition(), wxPoint(r.status_bar.x, r.status_bar.y));

  // Embedded: inside the text area at its upper right, below the docked
  // automap and as wide as it.
  MConfig::SetLayout(LAYOUT_EMBEDDED);
  mw->set_group_display_dock_state();
  mw->resize();
  wxWindow *area = mw->main_text_display->text_control;
  EXPECT_EQ(mw->group_display->GetParent(), area);
  EXPECT_EQ(mw->group_display->dock_mode, 2);
  const int tw = area->GetSize().GetWidth();
  const wxSize map = mw->main_text_display->docked_automap->GetSize();
  ASSERT_TRUE(mw->main_text_display->docked_automap->IsShown());
  EXPECT_EQ(mw->group_display->GetSize().GetWidth(), map.GetWidth());
  EXPECT_EQ(mw->group_display->GetPosition(), wxPoint(tw - map.GetWidth() - 2, 2 + map.GetHeight() + 10));
  EXPECT_TRUE(mw->group_display->IsShown());
  // With the automap off the group display moves up into its place.
  mw->set_automap_display_enable(0);
  EXPECT_EQ(mw->group_display->GetPosition(), wxPoint(tw - map.GetWidth() - 2, 2));
  mw->set_automap_display_enable(1);

  // The option switched off hides it.
  MConfig::SetGroupStatus(0);
  EXPECT_FALSE(mw->group_display->IsShown());
}
