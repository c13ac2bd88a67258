// The channel window's tabs, page buttons and display frame, drawn under
// the X display.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "panel_frame_fixture.h"
#include "pixels.h"
#include "app/gui_app.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"
#include "panels/channel_window.h"

namespace {

class ChannelPixels : public PanelFrameTest {
protected:
  ChannelPixels() : PanelFrameTest("channels") {}

  void SetUp() override
  {
    PanelFrameTest::SetUp();
    // When the base set-up skipped the test, no window is made; the null pointer left in window
    // makes the delete in TearDown do nothing.
    if (IsSkipped())
      return;
    window = new vesk_channel_window(frame);
    window->SetSize(0, 0, 696, 200);
    window->Show(1);
  }
  void TearDown() override
  {
    // The channel window is deleted here, before the base tear-down destroys the frame it was
    // created in.
    delete window;
    PanelFrameTest::TearDown();
  }

  vesk_channel_window *window = nullptr;
};

} // namespace

TEST_F(ChannelPixels, TabLooks)
{
  // The first divert creates "(all)" and "gossip" together, so the gossip tab exists for the
  // lookup below.
  window->set_divert_channel("gossip");
  vesk_channel_button *tab = window->state.find_channel("gossip")->tab;
  const int w = tab->GetSize().GetWidth(), h = tab->GetSize().GetHeight();
  // The tab must be wider than 20 so the caption scan, which skips three columns on each side, and
  // the probes at w - 3 land inside it.
  ASSERT_GT(w, 20);
  const vesk_color grey(128, 128, 128);
  // Each button image is listed with the background, border and caption colours it is expected to
  // draw, taken from the theme slots as numbered.
  const struct {
    button_image image;
    vesk_color background, border, text;
  } looks[] = {
      {IMAGE_DEFAULT, button_theme_colour(3), vesk_WHITE, button_theme_colour(4)},
      {IMAGE_CLICKED, button_theme_colour(18), grey, vesk_RED},
      {IMAGE_DISABLED, button_theme_colour(18), grey, vesk_LIGHT_GREY},
  };
  for (const auto &l : looks) {
    const vesk_bitmap &b = tab->image(l.image);
    SCOPED_TRACE((int)l.image);
    // Border on the left, right and top; rounded top corners; open below.
    EXPECT_EQ(rgb(b, w / 2, 0), l.border);
    EXPECT_EQ(rgb(b, 0, h / 2), l.border);
    EXPECT_EQ(rgb(b, w - 1, h / 2), l.border);
    // Both top corners are black while the pixels one step in at (2, 1) and (w - 3, 1) are border,
    // which is what rounds the top.
    EXPECT_EQ(rgb(b, 0, 0), vesk_BLACK);
    EXPECT_EQ(rgb(b, w - 1, 0), vesk_BLACK);
    EXPECT_EQ(rgb(b, 2, 1), l.border);
    EXPECT_EQ(rgb(b, w - 3, 1), l.border);
    // The bottom row at mid width shows the background, not the border, so the tab opens into the
    // display beneath it.
    EXPECT_EQ(rgb(b, w / 2, h - 1), l.background);
    // The caption in its colour (glyph edges blend into the background).
    auto near = [](const vesk_color &a, const vesk_color &c) {
      // A tolerance of 8 on each channel counts glyph pixels that come close to the caption
      // colour.
      return std::abs(a.red - c.red) <= 8 && std::abs(a.green - c.green) <= 8 && std::abs(a.blue - c.blue) <= 8;
    };
    int text_pixels = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 3; x < w - 3; ++x)
        text_pixels += near(rgb(b, x, y), l.text);
    // More than ten matching pixels shows that the caption was drawn in that image's text colour.
    EXPECT_GT(text_pixels, 10);

  }

  // Page buttons: the white falling diagonal when selected, grey rising otherwise.
  vesk_channel_paging_button *page = tab->page_button;
  const int pw = page->GetSize().GetWidth(), ph = page->GetSize().GetHeight();
  // The page button sits inside the tab near its right edge: for a tab 139 by 17 it is at x 124, y
  // 3, and is 11 wide.
  ASSERT_EQ(page->GetPosition(), wxPoint(w - h + 2, 3));
  ASSERT_EQ(pw, h - 6);
  // In the default image the upper-left probe is white and the lower-left probe is background; the
  // disabled image reverses which probe is lit, in light grey.
  EXPECT_EQ(rgb(page->image(IMAGE_DEFAULT), 3, 3), vesk_WHITE);
  EXPECT_EQ(rgb(page->image(IMAGE_DEFAULT), 3, ph - 4), button_theme_colour(3));
  EXPECT_EQ(rgb(page->image(IMAGE_DISABLED), 3, ph - 4), vesk_LIGHT_GREY);
  EXPECT_EQ(rgb(page->image(IMAGE_DISABLED), 3, 3), button_theme_colour(18));
  // The page button carries the same state as its tab.
  EXPECT_EQ(page->state, tab->state);
}

TEST_F(ChannelPixels, DisplayFrameOpensBeneathTheTab)
{
  window->set_divert_channel("gossip");
  // "(all)" is current after the first divert, so its display is the one shown.
  channel *all = window->state.all_channel;
  ASSERT_TRUE(all->display->IsShown());
  vesk_channel_display *d = all->display;
  d->repaint_dc(*d->bitmap);
  // tx and tr are the tab's left and right edges, measured in the display's own coordinates.
  const int tx = all->tab->GetPosition().x - d->GetPosition().x;
  const int tr = tx + all->tab->GetSize().GetWidth();
  // W leaves out the scrollbar, so the frame's right line is the column W - 1.
  const int W = d->GetSize().GetWidth() - d->get_scrollbar_width();
  // The outer top line stops under the tab and goes on after it.
  EXPECT_EQ(rgb(*d->bitmap, tx + 1, 0), vesk_WHITE);
  EXPECT_NE(rgb(*d->bitmap, (tx + tr) / 2, 0), vesk_WHITE);
  EXPECT_NE(rgb(*d->bitmap, (tx + tr) / 2, 1), vesk_color(128, 128, 128));
  EXPECT_EQ(rgb(*d->bitmap, tr + 5, 0), vesk_WHITE);
  EXPECT_EQ(rgb(*d->bitmap, tr + 5, 1), vesk_color(128, 128, 128));
  EXPECT_EQ(rgb(*d->bitmap, W - 1, 10), vesk_WHITE);
  // A held view shows red, gap and all.
  d->disable_scrolling();
  d->repaint_dc(*d->bitmap);
  EXPECT_EQ(rgb(*d->bitmap, tr + 5, 0), vesk_color(255, 0, 0));
  EXPECT_NE(rgb(*d->bitmap, (tx + tr) / 2, 0), vesk_color(255, 0, 0));
}
