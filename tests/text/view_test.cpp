// The text view and the display window under a real X server: where lines
// are drawn, selection by mouse and the clipboard, wheel and drag scrolling,
// URL clicks, colour flashes, the frame and the scroll bar.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "text/ansi_display.h"
#include "text/ansi_palette.h"
#include "text_fixture.h"
#include "view_fixture.h"

namespace {

// Forces the line height (the glyphs stay those of the font).
void set_line_height(vesk_textctrl *tc, int height)
{
  // set_char_metrics takes the widths and the height together, so the control's current
  // per-character widths are copied first and only the height changes; the copy is sizeof(widths),
  // 256 ints, so char_width must hold at least that many.
  int widths[256];
  std::memcpy(widths, tc->char_width, sizeof(widths));
  tc->set_char_metrics(widths, height);
}

// Motion events in these tests pass left = true to stand for a held button, which is what makes a
// move extend a selection rather than just hover.
wxMouseEvent mouse(wxEventType type, int x, int y, bool left = false, bool right = false)
{
  wxMouseEvent e(type);
  e.SetX(x);
  e.SetY(y);
  e.SetLeftDown(left);
  e.SetRightDown(right);
  return e;
}

// Takes the event by value so a temporary from mouse() can be handed on; elsewhere the handler is
// called with named events.
void send(vesk_textctrl *tc, wxMouseEvent event) { tc->mouse_event_handler(event); }

wxMouseEvent wheel(int rotation)
{
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.m_wheelRotation = rotation;
  e.m_wheelDelta = 120;
  return e;
}

// Reads either the primary selection or the regular clipboard. It always switches back to the
// regular one afterwards so later reads and the code under test see the default. The result is
// empty if the clipboard cannot be opened or holds no text.
std::string clipboard_text(bool primary)
{
  wxString text;
  wxTheClipboard->UsePrimarySelection(primary);
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data))
      text = data.GetText();
    wxTheClipboard->Close();
  }
  wxTheClipboard->UsePrimarySelection(false);
  return text.ToStdString();
}

// A frame holding one display whose text control is 400 x 200 pixels with
// lines 20 pixels high: 10 visible lines.
class View : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    use_default_config();
    ansi_palette = ansi_color_default;
    font = make_text_font();
    frame = new wxFrame(nullptr, wxID_ANY, "text view test", wxPoint(0, 0), wxSize(700, 500));
    frame->Show();
    display = new vesk_ansi_display(frame, wxID_ANY, "test display");
    display->set_initial_font(font.get());
    tc = display->text_control;
    int sbw = display->get_scrollbar_width();
    // The control sits inside a 2-pixel frame on each side with the scroll bar to its right, so
    // 400 + 4 + sbw by 204 leaves the text bitmap exactly 400 x 200.
    display->SetSize(0, 0, 400 + 4 + sbw, 204);
    // 200 pixels / 20 per line = 10 visible lines, the count every scrolling expectation below is
    // built on.
    set_line_height(tc, 20);
    // Character columns are computed as 1 + n * cw throughout, so the tests rely on every
    // character being as wide as 'M'.
    font->GetCharacterSize('M', &cw, nullptr);
  }
  void TearDown() override
  {
    // Without a display SetUp skipped before making anything, and there is
    // no application object to run events.
    if (!frame)
      return;
    frame->Destroy();
    // Destroy only queues the frame for deletion; running pending events deletes it before the
    // next test builds its own.
    wxTheApp->ProcessPendingEvents();
  }

  void fill(int lines)
  {
    for (int i = 0; i < lines; ++i)
      display->write(("line " + std::to_string(i) + "\n").c_str());
    display->scroll_to_bottom();
  }

  // Repaints into the control's own bitmap, so the pixels can be inspected without waiting for a
  // screen redraw.
  vesk_bitmap &draw_text()
  {
    tc->repaint_dc(*tc->bitmap);
    return *tc->bitmap;
  }

  std::unique_ptr<vesk_font> font;
  wxFrame *frame = nullptr;
  vesk_ansi_display *display = nullptr;
  vesk_textctrl *tc = nullptr;
  int cw = 0;
};

} // namespace

TEST_F(View, LayoutOfTheDisplay)
{
  EXPECT_EQ(tc->GetPosition(), wxPoint(2, 2));
  EXPECT_EQ(tc->bitmap->GetWidth(), 400);
  EXPECT_EQ(tc->bitmap->GetHeight(), 200);
  EXPECT_EQ(tc->get_visible_line_count(), 10);
  // With the scroll bar off, the text bitmap takes over its width.
  display->set_scrollbar_enable(0);
  EXPECT_EQ(tc->bitmap->GetWidth(), 400 + display->scroll_bar->GetSize().GetWidth());
  EXPECT_FALSE(display->scroll_bar->IsShown());
  // Unframed, ResetSize puts the control at the display's origin instead of (2, 2).
  display->framed = 0;
  display->ResetSize();
  EXPECT_EQ(tc->GetPosition(), wxPoint(0, 0));
}

TEST_F(View, LinesDrawnUpwardFromTheBottom)
{
  // Only lines 40, 41, 49 and 50 hold text, each in its own colour.
  const struct {
    int line;
    vesk_color colour;
  } marked[] = {{40, vesk_color(255, 0, 0)}, {41, vesk_color(0, 255, 0)}, {49, vesk_color(0, 0, 255)},
                {50, vesk_color(255, 255, 255)}};
  tc->AppendRawText("line 0");  // a fresh store would drop a leading newline
  for (int i = 0; i <= 50; ++i) {
    for (const auto &m : marked)
      if (m.line == i) {
        tc->SetTextColor(m.colour, vesk_BLACK);
        tc->AppendRawText("MMMM");
      }
    tc->AppendRawText("\n");
  }
  tc->ShowPosition(50);
  ASSERT_EQ(tc->bottom_line, 50);
  pixel_grid px(draw_text());
  int gh = 0;
  font->GetCharacterSize('M', nullptr, &gh);
  // Line 50 has its top at y = 200 - 20 - 1, line 49 20 pixels higher, line
  // 41 at -1 (partly visible); line 40 (top at -21) is not drawn.
  auto white = px.rows_where(ink_of(0xffffff));
  auto blue = px.rows_where(ink_of(0x0000ff));
  auto green = px.rows_where(ink_of(0x00ff00));
  auto red = px.rows_where(ink_of(0xff0000));
  EXPECT_GE(white.first, 179);
  EXPECT_LE(white.second, 179 + gh - 1);
  EXPECT_GE(blue.first, 159);
  EXPECT_LE(blue.second, 159 + gh - 1);
  EXPECT_GE(green.first, 0);
  EXPECT_LE(green.second, gh - 2);
  EXPECT_EQ(red.first, -1);
  // Text starts at x = 1.
  EXPECT_GE(px.columns_where(ink_of(0x0000ff)).first, 1);
  // The first blue column lies in the first character cell, between x = 1 and 1 + cw.
  EXPECT_LT(px.columns_where(ink_of(0x0000ff)).first, 1 + cw);
}

TEST_F(View, TopAnchoredLinesDrawnDownwardFromTheTop)
{
  tc->top_anchored = 1;
  const uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
  for (int i = 0; i < 5; ++i)
    tc->AppendRawText("x\n");
  for (int i = 0; i < 4; ++i) {
    tc->SetTextColor(vesk_color(colours[i] >> 16, (colours[i] >> 8) & 255, colours[i] & 255), vesk_BLACK);
    tc->AppendRawText(i < 3 ? "MMM\n" : "MMM");
  }
  ASSERT_EQ(tc->last_line, 8);
  tc->ShowPosition(5);
  pixel_grid px(draw_text());
  int gh = 0;
  font->GetCharacterSize('M', nullptr, &gh);
  for (int i = 0; i < 4; ++i) {
    auto rows = px.rows_where(ink_of(colours[i]));
    EXPECT_GE(rows.first, 20 * i) << i;
    EXPECT_LE(rows.second, 20 * i + gh - 1) << i;
  }
  // Nothing below the last line.
  EXPECT_LE(px.rows_where([](uint32_t p) { return p != 0; }).second, 60 + gh - 1);
  int line = 0, offset = 0;
  tc->translate_xy_to_line_and_offset(0, 45, &line, &offset);
  EXPECT_EQ(line, 7);
}

TEST_F(View, SelectionDrawnOnDarkGrey)
{
  tc->AppendRawText("MMMMMMMM\nnext");
  tc->anchor_line = tc->cursor_line = 0;
  tc->anchor_offset = 2;
  tc->cursor_offset = 4;
  tc->set_ordered_selection();
  tc->selection_active = 1;
  tc->ShowPosition(1);
  pixel_grid px(draw_text());
  auto grey = px.columns_where([](uint32_t p) { return p == 0x404040; });
  // Offsets 2 to 4 paint three cells (1 + 2cw up to 1 + 5cw - 1), so the cursor offset is included
  // in the selection.
  EXPECT_EQ(grey.first, 1 + 2 * cw);
  EXPECT_EQ(grey.second, 1 + 5 * cw - 1);
}

TEST_F(View, TriggerBackgroundUnderItsTextOnlyAndUnderTheSelection)
{
  const uint32_t navy = 0x000080;
  auto is_navy = [navy](uint32_t p) { return p == navy; };
  tc->AppendRawText("MM ");
  tc->set_text_background((int)navy);
  tc->AppendRawText("MMMM");
  tc->set_text_background(-1);
  tc->AppendRawText(" MM\nnext");
  tc->ShowPosition(1);
  int gh = 0;
  font->GetCharacterSize('M', nullptr, &gh);
  {
    // Behind characters 3..6 of line 0 (top at 200 - 20 - 1 - 20), as high
    // as the glyphs; nothing else has it.
    pixel_grid px(draw_text());
    EXPECT_EQ(px.columns_where(is_navy), std::make_pair(1 + 3 * cw, 1 + 7 * cw - 1));
    EXPECT_EQ(px.rows_where(is_navy), std::make_pair(159, 159 + gh - 1));
  }

  // The selection of characters 4..5 is drawn over it; the background
  // stays on either side.
  tc->anchor_line = tc->cursor_line = 0;
  tc->anchor_offset = 4;
  tc->cursor_offset = 5;
  tc->set_ordered_selection();
  tc->selection_active = 1;
  pixel_grid px(draw_text());
  // The selection of offsets 4 and 5 covers columns 1 + 4cw to 1 + 6cw - 1, the same inclusive
  // rule as above.
  EXPECT_EQ(px.columns_where([](uint32_t p) { return p == 0x404040; }), std::make_pair(1 + 4 * cw, 1 + 6 * cw - 1));
  long left = 0, right = 0, under = 0;
  for (int y = 159; y < 159 + gh; ++y)
    for (int x = 0; x < px.width(); ++x) {
      if (!is_navy(px.at(x, y)))
        continue;
      if (x < 1 + 4 * cw)
        ++left;
      else if (x >= 1 + 6 * cw)
        ++right;
      else
        ++under;
    }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_EQ(under, 0);

  // Clear takes the background with the text.
  tc->Clear();
  EXPECT_EQ(tc->background_count(), 0);
  tc->AppendRawText("MMMM");
  EXPECT_EQ(pixel_grid(draw_text()).rows_where(is_navy).first, -1);
}

TEST_F(View, DragSelectsAndCopiesToClipboardAndPrimary)
{
  display->write("first line of text\nsecond line here\n");
  tc->ShowPosition(2);
  // Line 0 is at y 140-159, line 1 at 160-179 (bottom line 2 at 180).
  const int x6 = 6 * cw + cw / 2;
  send(tc, mouse(wxEVT_LEFT_DOWN, x6, 150, true));
  EXPECT_EQ(tc->anchor_line, 0);
  EXPECT_EQ(tc->anchor_offset, 6);
  EXPECT_FALSE(tc->has_mouse_selection());
  wxMouseEvent move = mouse(wxEVT_MOTION, 3 * cw + cw / 2, 170, true);
  tc->mouse_event_handler(move);
  EXPECT_TRUE(tc->has_mouse_selection());
  EXPECT_EQ(display->following, 0);  // selecting inside the view holds it
  wxMouseEvent up = mouse(wxEVT_LEFT_UP, 3 * cw + cw / 2, 170);
  tc->mouse_event_handler(up);
  EXPECT_EQ(tc->mouse_captured, 0);
  EXPECT_EQ(clipboard_text(false), "line of text\nseco");
  EXPECT_EQ(clipboard_text(true), "line of text\nseco");
  wxString read;
  ASSERT_EQ(get_clipboard_data(read), 1);
  EXPECT_EQ(read.ToStdString(), "line of text\nseco");

  // A click without moving selects nothing and keeps the clipboard.
  wxMouseEvent down = mouse(wxEVT_LEFT_DOWN, cw / 2, 150, true);
  tc->mouse_event_handler(down);
  wxMouseEvent up2 = mouse(wxEVT_LEFT_UP, cw / 2, 150);
  tc->mouse_event_handler(up2);
  EXPECT_FALSE(tc->has_mouse_selection());
  EXPECT_EQ(clipboard_text(false), "line of text\nseco");

  // Left of the view: to the end of the line above.
  send(tc, mouse(wxEVT_LEFT_DOWN, 2 * cw + 1, 170, true));
  wxMouseEvent left = mouse(wxEVT_MOTION, -5, 170, true);
  tc->mouse_event_handler(left);
  EXPECT_EQ(tc->cursor_line, 0);
  send(tc, mouse(wxEVT_LEFT_UP, -5, 170));
  EXPECT_EQ(clipboard_text(false), "\nsec");

  // 8-bit text that is not UTF-8 is transliterated, not lost.
  wxString read8;
  // The byte after "caf" is not valid UTF-8; only the text around it is checked.
  ASSERT_EQ(set_clipboard_data("caf\xe9 ok"), 1);
  ASSERT_EQ(get_clipboard_data(read8), 1);
  EXPECT_EQ(read8.ToStdString().substr(0, 3), "caf");
  EXPECT_NE(read8.ToStdString().find("ok"), std::string::npos);
}

TEST_F(View, WheelHoldsAndRightClickFollows)
{
  fill(99);
  ASSERT_EQ(tc->bottom_line, 99);
  wxMouseEvent w = wheel(120);
  tc->mouse_event_handler(w);
  EXPECT_EQ(display->following, 0);
  EXPECT_EQ(tc->bottom_line, 96);
  wxMouseEvent w2 = wheel(-120);
  tc->mouse_event_handler(w2);
  EXPECT_EQ(tc->bottom_line, 99);
  EXPECT_EQ(display->following, 1);  // reaching the end follows again
  // Scrolls back again, so the right click below has something to undo: it returns to the bottom
  // and follows.
  tc->mouse_event_handler(w);
  wxMouseEvent right = mouse(wxEVT_RIGHT_DOWN, 10, 10, false, true);
  tc->mouse_event_handler(right);
  EXPECT_EQ(display->following, 1);
  EXPECT_EQ(tc->bottom_line, 99);
  // The wheel over the display's own frame does the same.
  wxMouseEvent dw = wheel(120);
  display->mouseWheelEvent(dw);
  EXPECT_EQ(tc->bottom_line, 96);
}

TEST_F(View, DragBelowTheViewScrollsUntilReleased)
{
  fill(99);
  display->disable_scrolling();
  // 99 - 60 leaves the bottom line at 39, far from the end, so the drag has room to scroll.
  display->scroll_amount(-60);  // bottom line 39
  send(tc, mouse(wxEVT_LEFT_DOWN, 5, 100, true));
  // y = 220 is 20 pixels below the 200-pixel view and sets speed 4; y = 240, 40 pixels below, sets
  // 8.
  wxMouseEvent below = mouse(wxEVT_MOTION, 5, 220, true);
  tc->mouse_event_handler(below);
  EXPECT_EQ(tc->drag_scroll_speed, 4);
  EXPECT_TRUE(tc->in_animation_list());
  const int start = tc->bottom_line;
  std::vector<int> seen;
  // Each tick is 20 ms; at four lines every fourth tick, twelve ticks move the view 12 lines.
  for (int tick = 0; tick < 12; ++tick) {
    vesk_embedded_window::animation_update(20);
    seen.push_back(tc->bottom_line);
  }
  // Every fourth tick, four lines.
  EXPECT_EQ(seen.back(), start + 12);
  // At least one of the first three ticks leaves the view where it started, so the first step does
  // not come at once.
  EXPECT_EQ(seen[0] == start || seen[1] == start || seen[2] == start, true);
  EXPECT_TRUE(tc->has_mouse_selection());

  wxMouseEvent further = mouse(wxEVT_MOTION, 5, 240, true);
  tc->mouse_event_handler(further);
  EXPECT_EQ(tc->drag_scroll_speed, 8);
  int before = tc->bottom_line;
  for (int tick = 0; tick < 4; ++tick)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(tc->bottom_line, before + 5);  // half of the 10 visible lines

  wxMouseEvent up = mouse(wxEVT_LEFT_UP, 5, 240);
  tc->mouse_event_handler(up);
  // Releasing resets the speed and takes the control off the animation list, so further ticks move
  // nothing.
  EXPECT_EQ(tc->drag_scroll_speed, 0);
  before = tc->bottom_line;
  for (int tick = 0; tick < 20; ++tick)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(tc->bottom_line, before);
  EXPECT_FALSE(tc->in_animation_list());
}

TEST_F(View, CaptureLostEndsTheDrag)
{
  display->write("abcdef\nghijkl\n");
  tc->ShowPosition(2);
  send(tc, mouse(wxEVT_LEFT_DOWN, 1, 150, true));
  wxMouseEvent move = mouse(wxEVT_MOTION, 3 * cw, 170, true);
  tc->mouse_event_handler(move);
  wxMouseCaptureLostEvent lost;
  tc->mouse_capture_lost_handler(lost);
  EXPECT_EQ(tc->mouse_captured, 0);
  EXPECT_FALSE(tc->has_mouse_selection());
  EXPECT_EQ(clipboard_text(false), "abcdef\nghi");
  // Releases any capture the window still holds so it is not left holding the mouse after this
  // test.
  if (tc->HasCapture())
    tc->ReleaseMouse();
}

TEST_F(View, UrlClickSelectsTheUrlUnlessLinkingIsOff)
{
  display->write("see http://example.com/page now\n");
  tc->ShowPosition(1);
  // "see " is four characters, so column 8 lies inside the URL, which starts at offset 4.
  const int x = 8 * cw + cw / 2;  // on the URL
  send(tc, mouse(wxEVT_LEFT_DOWN, x, 170, true));
  EXPECT_TRUE(tc->has_mouse_selection());
  EXPECT_EQ(tc->url_latch, 1);
  EXPECT_EQ(clipboard_text(false), "http://example.com/page");
  // Everything is ignored until the button comes up.
  wxMouseEvent move = mouse(wxEVT_MOTION, 2, 170, true);
  tc->mouse_event_handler(move);
  // While the latch is set, the motion back to column 0 leaves the URL selection starting at
  // offset 4.
  EXPECT_EQ(tc->sel_start_offset, 4);
  wxMouseEvent up = mouse(wxEVT_LEFT_UP, 2, 170);
  tc->mouse_event_handler(up);
  EXPECT_EQ(tc->url_latch, 0);

  MConfig::SetUrlHotlinking(0);
  send(tc, mouse(wxEVT_LEFT_DOWN, x, 170, true));
  EXPECT_EQ(tc->url_latch, 0);
  EXPECT_FALSE(tc->has_mouse_selection());
  // With hotlinking off, the same click is an ordinary press that only sets the anchor at offset
  // 8.
  EXPECT_EQ(tc->anchor_offset, 8);
  send(tc, mouse(wxEVT_LEFT_UP, x, 170));
  MConfig::SetUrlHotlinking(1);
}

TEST_F(View, ColourFlashFadesAndRests)
{
  tc->SetTextColor(vesk_WHITE, vesk_color(0, 0, 40));
  // Starts at ff0000 and fades toward 000000 in 10 steps. Step k sets red to 255 * (10 - k) / 10
  // truncated: k = 1 gives 229, k = 5 gives 127, k = 10 gives 0.
  tc->parse_colorflash("ff0000 000000 10");
  EXPECT_EQ(rgb_of(tc->background_color), 0xff0000);
  EXPECT_TRUE(tc->in_animation_list());
  std::vector<int> reds;
  for (int tick = 0; tick < 11; ++tick) {
    vesk_embedded_window::animation_update(20);
    reds.push_back(tc->background_color.red);
  }
  EXPECT_EQ(reds, (std::vector<int>{229, 204, 178, 153, 127, 102, 76, 51, 25, 0, 0}));
  // The rest background is 40 blue (0x000028), restored once the steps run out.
  EXPECT_EQ(rgb_of(tc->background_color), 0x000028);  // back to rest after the last step
  EXPECT_FALSE(tc->in_animation_list());
  pixel_grid px(draw_text());
  EXPECT_EQ(px.at(300, 100), 0x000028u);

  // Mid-flash the whole view is cleared with the flash colour.
  tc->parse_colorflash("00ff00 00ff00 3");
  pixel_grid mid(draw_text());
  EXPECT_EQ(mid.at(300, 100), 0x00ff00u);
  // Runs the 3-step flash to its end so none remains when the next part starts.
  for (int tick = 0; tick < 5; ++tick)
    vesk_embedded_window::animation_update(20);

  // Switched off: nothing happens.
  MConfig::SetColorFlash(0);
  tc->parse_colorflash("ff0000 000000 10");
  // With flashing off, no flash is queued at all.
  EXPECT_EQ(tc->flash_list, nullptr);
  MConfig::SetColorFlash(1);
}

TEST_F(View, FrameShowsFollowingHeldAndAttention)
{
  fill(50);
  vesk_bitmap &bmp = *display->bitmap;
  display->repaint_dc(bmp);
  {
    pixel_grid px(bmp);
    // While following, the outer border is white and the inner one grey; holding the view turns
    // them red and dark red.
    EXPECT_EQ(px.at(0, 0), 0xffffffu);
    EXPECT_EQ(px.at(1, 1), 0x808080u);
    EXPECT_EQ(px.at(1, 100), 0x808080u);
  }
  display->disable_scrolling();
  display->repaint_dc(bmp);
  {
    pixel_grid px(bmp);
    EXPECT_EQ(px.at(0, 0), 0xff0000u);
    EXPECT_EQ(px.at(1, 1), 0xc00000u);
    EXPECT_EQ(px.at(0, bmp.GetHeight() - 1), 0xff0000u);
  }
  display->enable_scrolling();
  display->start_newbie_demo_mode_flashing();
  display->repaint_dc(bmp);
  {
    pixel_grid px(bmp);
    EXPECT_EQ(px.at(0, 0), 0x000000u);  // 16 steps left: even, black
    EXPECT_EQ(px.at(1, 1), 0x000000u);
  }
  // Ten 20 ms ticks take the count from 16 steps left to 15, which flips the frame from black to
  // white.
  for (int tick = 0; tick < 10; ++tick)
    vesk_embedded_window::animation_update(20);
  display->repaint_dc(bmp);
  EXPECT_EQ(pixel_grid(bmp).at(0, 0), 0xffffffu);  // 15 left: white
  display->stop_animation();
}

TEST_F(View, ScrollBarTracksTheView)
{
  fill(99);
  wxScrollBar *sb = display->scroll_bar;
  // The range is the bottom line, 99; the thumb is the 10 visible lines; its position is 99 - 10 =
  // 89.
  EXPECT_EQ(sb->GetRange(), 99);
  EXPECT_EQ(sb->GetThumbSize(), 10);
  EXPECT_EQ(sb->GetThumbPosition(), 89);
  display->disable_scrolling();
  display->scroll_up(5);
  EXPECT_EQ(sb->GetThumbPosition(), 84);
  EXPECT_EQ(display->get_scroll_position(), 84);

  wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, sb->GetId(), 20, wxVERTICAL);
  display->handle_scroll_event(event);
  // The thumb at 20 puts the bottom line at 20 + 10 = 30.
  EXPECT_EQ(tc->bottom_line, 30);
  EXPECT_EQ(display->following, 0);
  // Releasing at the end position resumes following.
  wxScrollEvent end(wxEVT_SCROLL_THUMBRELEASE, sb->GetId(), 89, wxVERTICAL);
  display->handle_scroll_event(end);
  EXPECT_EQ(display->following, 1);
  EXPECT_EQ(tc->bottom_line, 99);

  // A restored position leaves following alone.
  display->disable_and_set_scroll_position(10);
  // Position 10 gives a bottom line of 10 + 10 = 20, without turning following back on.
  EXPECT_EQ(tc->bottom_line, 20);
  EXPECT_EQ(sb->GetThumbPosition(), 10);
}

TEST_F(View, FontChangeLaysOutAgain)
{
  // A 60-character line wraps, so a larger font splits it into more lines.
  display->write(std::string(60, 'w').c_str());
  display->write("\n");
  int lines_small = tc->last_line;
  auto big = make_text_font(20);
  display->change_font(big.get());
  EXPECT_GT(tc->last_line, lines_small);
  int h = 0;
  big->GetCharacterSize('f', nullptr, &h);
  EXPECT_EQ(tc->line_height, h);
  MConfig::SetCompactMode(1);
  display->change_font(big.get());
  // Compact mode takes one pixel off the font's height.
  EXPECT_EQ(tc->line_height, h - 1);
  MConfig::SetCompactMode(0);
  display->change_font(font.get());
  // Going back to the first font rewraps to the original line count.
  EXPECT_EQ(tc->last_line, lines_small);
}

TEST_F(View, DebugFillThenRepaintAndScroll)
{
  testing::internal::CaptureStdout();
  display->generate_debug_fill_data();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("size of vesk_textctrl_chunk    16\n"), std::string::npos) << out;
  EXPECT_NE(out.find("entries in render list "), std::string::npos);
  EXPECT_GE(tc->last_line, 100000);
  Buffer last;
  tc->get_line_text(tc->last_line - 1, last);
  EXPECT_NE(std::string(last.text).find(" characters written ("), std::string::npos) << last.text;
  EXPECT_EQ(tc->bottom_line, tc->last_line);

  pixel_grid bottom(draw_text());
  display->disable_scrolling();
  // 50000 lines back, the middle of the store must still draw text: over 100 pixels differ from
  // the background.
  display->scroll_amount(-50000);
  pixel_grid middle(draw_text());
  int ink = 0;
  for (int y = 0; y < middle.height(); ++y)
    for (int x = 0; x < middle.width(); ++x)
      ink += middle.at(x, y) != (uint32_t)rgb_of(tc->background_color);
  EXPECT_GT(ink, 100);
  // Scrolling far past the end clamps to the bottom and resumes following.
  display->scroll_amount(1000000);
  EXPECT_EQ(display->following, 1);
  draw_text();
}

// A view scrolled back keeps showing the same text, pixel for pixel, while
// the oldest lines are dropped behind it; the scroll bar moves with the line
// numbers and the next scroll step starts from the same place.
TEST_F(View, HeldViewKeepsItsTextWhileOldLinesAreDropped)
{
  tc->set_max_lines(100);
  fill(90);
  display->disable_scrolling();
  display->scroll_amount(-40);
  ASSERT_EQ(tc->bottom_line, 50);
  ASSERT_EQ(display->scroll_pos, 50);
  Buffer shown;
  tc->get_line_text(tc->bottom_line, shown);
  ASSERT_STREQ(shown.text, "line 50");
  pixel_grid before(draw_text());
  display->set_scrollbar();
  const int thumb_before = display->scroll_bar->GetThumbPosition();

  // Thirty more lines would make 121, but only 100 are kept, so 21 are dropped and last_line is
  // 99.
  for (int i = 90; i < 120; ++i)
    display->write(("line " + std::to_string(i) + "\n").c_str());
  display->set_scrollbar();
  ASSERT_EQ(tc->lines_dropped_total(), 21);
  EXPECT_EQ(tc->last_line, 99);
  pixel_grid after(draw_text());
  bool same = before.width() == after.width() && before.height() == after.height();
  for (int y = 0; same && y < before.height(); ++y)
    for (int x = 0; same && x < before.width(); ++x)
      same = before.at(x, y) == after.at(x, y);
  EXPECT_TRUE(same) << "the held view changed when older lines were dropped";
  // The same text now has line numbers 21 lower, so the thumb moves up by 21 while the picture
  // stays the same.
  EXPECT_EQ(display->scroll_bar->GetThumbPosition(), thumb_before - 21);

  display->scroll_amount(1);
  tc->get_line_text(tc->bottom_line, shown);
  EXPECT_STREQ(shown.text, "line 51");
  EXPECT_EQ(display->scrolling_enabled(), 0);
}
