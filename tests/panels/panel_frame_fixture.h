// A frame under the X display for drawing panels into, with the themes and
// images loaded and the large button font made if start-up has not made
// it; the font made here is deleted afterwards.
#ifndef OMBRITH_TESTS_PANELS_PANEL_FRAME_FIXTURE_H
#define OMBRITH_TESTS_PANELS_PANEL_FRAME_FIXTURE_H

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "pixels.h"
#include "app/gui_app.h"
#include "gfx/font.h"
#include "gfx/images.h"
#include "gfx/themes.h"

class PanelFrameTest : public ::testing::Test {
protected:
  explicit PanelFrameTest(const char *title) : title_(title) {}

  void SetUp() override
  {
    REQUIRE_DISPLAY();
    initialize_themes();
    construct_all_images();
    reset_theme();
    if (!global_button_large_font) {
      global_button_large_font = new vesk_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
      own_font = true;
    }
    frame = new wxFrame(nullptr, wxID_ANY, title_, wxDefaultPosition, wxSize(900, 300));
  }

  void TearDown() override
  {
    if (frame)
      frame->Destroy();
    if (own_font) {
      delete global_button_large_font;
      global_button_large_font = nullptr;
    }
  }

  wxFrame *frame = nullptr;

private:
  const char *title_;
  bool own_font = false;
};

#endif
