// The buttons and their groups under the X display: the images in the
// theme's colours, what a press sends, the groups' records and layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/frame.h>

#include "pixels.h"
#include "app/gui_app.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "panels/button_groups.h"

namespace {

wxFrame *test_frame()
{
  static wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(900, 700));
  return frame;
}

// Records what the pressed buttons ask for.
class recording_host : public button_host {
public:
  void handle_async_control_command(const char *line, int echo) override
  {
    events.push_back(std::string("send ") + line + " echo " + std::to_string(echo));
  }
  int logged_in() override { return logged; }
  void return_focus(wxWindow *) override { events.push_back("focus"); }
  void click_sound() override { events.push_back("click"); }

  std::vector<std::string> take()
  {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
  int logged = 0;
};

void mouse(vesk_image_button &b, wxEventType type)
{
  wxMouseEvent e(type);
  b.mouse_event_handler(e);
}

// The window's bitmap as the next paint leaves it.
const vesk_bitmap &painted(vesk_image_button &b)
{
  b.repaint_dc(*b.bitmap);
  return *b.bitmap;
}

// Pixels of this colour; text pixels may differ by 1 (the blend of a fully
// covered glyph pixel rounds down).
long count_colour(const wxBitmap &b, const vesk_color &c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
  if (x1 < 0)
    x1 = b.GetWidth();
  if (y1 < 0)
    y1 = b.GetHeight();
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      vesk_color p = rgb(b, x, y);
      if (std::abs(p.red - c.red) <= 1 && std::abs(p.green - c.green) <= 1 && std::abs(p.blue - c.blue) <= 1)
        ++n;
    }
  return n;
}

vesk_color theme(int n) { return button_theme_colour(n); }

vesk_color light_of(int n)
{
  vesk_color first;
  shading_colours(theme(n), 1, &first, nullptr);
  return first;
}

vesk_color dark_of(int n)
{
  vesk_color first;
  shading_colours(theme(n), 2, &first, nullptr);
  return first;
}

class Buttons : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    if (!test_have_display())
      return;
    initialize_themes();
    // The button fonts as start-up makes them.
    if (!global_button_small_font)
      global_button_small_font = new vesk_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
    if (!global_button_large_font)
      global_button_large_font = new vesk_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
  }
  static void TearDownTestSuite()
  {
    delete global_button_small_font;
    delete global_button_large_font;
    global_button_small_font = global_button_large_font = nullptr;
  }

  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    switch_button_theme_to(THEME_RED);
    set_vesk_button_host(&host);
  }
  void TearDown() override
  {
    set_vesk_button_host(nullptr);
    vesk_embedded_window::animation_list = nullptr;
  }

  recording_host host;
};

} // namespace

TEST_F(Buttons, CommandButtonImagesInTheThemeColours)
{
  vesk_command_button b(test_frame());
  b.SetSize(10, 10, 97, 26);
  b.setup("Look", "look", 1);
  const int w = 97, h = 26;

  // Each look: the colour inside, the left edge, the top edge, the bottom
  // right corner, and the caption's colour.
  struct look {
    const char *what;
    std::function<void()> act;
    vesk_color inside, left_edge, top_edge, bottom_right, caption;
  };
  const std::vector<look> looks = {
      {"default, highlighted", [] {}, theme(3), light_of(2), light_of(2), dark_of(2), theme(4)},
      // Under the pointer: a thin border in the shading colour, black corners.
      {"hover", [&] { mouse(b, wxEVT_ENTER_WINDOW); }, theme(6), theme(5), theme(5), vesk_BLACK, theme(7)},
      // Pressed under the pointer: the push button's pressed colours with a border.
      {"clicked, hover", [&] { mouse(b, wxEVT_LEFT_DOWN); }, theme(15), theme(14), theme(14), vesk_BLACK,
       theme(16)},
      // Pressed, pointer elsewhere: pressed-in shading, dark at the top left.
      {"clicked", [&] { b.hover = 0; }, theme(15), dark_of(14), dark_of(14), light_of(14), theme(16)},
      {"released", [&] { mouse(b, wxEVT_LEFT_UP); }, theme(3), light_of(2), light_of(2), dark_of(2), theme(4)},
      {"not highlighted", [&] { b.set_highlight(0); }, theme(9), light_of(8), light_of(8), dark_of(8), theme(10)},
      {"not highlighted, hover", [&] { mouse(b, wxEVT_ENTER_WINDOW); }, theme(12), theme(11), theme(11), vesk_BLACK,
       theme(13)},
      {"disabled", [&] { b.set_enabled(0); }, theme(24), light_of(23), light_of(23), dark_of(23), theme(25)},
  };
  for (const look &l : looks) {
    SCOPED_TRACE(l.what);
    l.act();
    const vesk_bitmap &p = painted(b);
    EXPECT_EQ(rgb(p, 4, 4), l.inside);
    EXPECT_EQ(rgb(p, 0, h / 2), l.left_edge);
    EXPECT_EQ(rgb(p, w / 2, 0), l.top_edge);
    EXPECT_EQ(rgb(p, w - 1, h - 1), l.bottom_right);
    EXPECT_GT(count_colour(p, l.caption), 3) << "no caption in " << l.caption;
  }
  // Only the press sent the command, with the echo, then gave the keyboard back.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"send look echo 1", "focus", "click"}));
}

TEST_F(Buttons, ToggleButtonAndCallback)
{
  vesk_button b(test_frame());
  b.SetSize(0, 0, 60, 20);
  b.toggle_mode = 1;
  b.set_name("Chat");
  b.redraw_bitmaps();
  int clicks = 0;
  b.click_callback = [&] { ++clicks; };

  // The right button toggles too; leaving keeps the state.
  mouse(b, wxEVT_RIGHT_DOWN);
  EXPECT_EQ(b.state, 1);
  EXPECT_EQ(rgb(painted(b), 4, 4), theme(18));
  mouse(b, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(rgb(painted(b), 4, 4), theme(21));
  EXPECT_EQ(rgb(painted(b), 0, 10), theme(20));
  mouse(b, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(b.state, 1);
  mouse(b, wxEVT_LEFT_DOWN);
  EXPECT_EQ(b.state, 0);
  // A double-click is no press.
  mouse(b, wxEVT_LEFT_DCLICK);
  EXPECT_EQ(b.state, 0);
  EXPECT_EQ(clicks, 2);
  // Two presses, two clicks heard; the callback is all a plain button does.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"click", "click"}));
}

TEST_F(Buttons, ThemeChangeRedrawsTheGroups)
{
  vesk_hint_buttons hints(test_frame());
  vesk_direction_buttons dirs(test_frame());
  vesk_fkey_manager keys(test_frame());
  hints.SetSize(700, 140, 97, 400);
  hints.Show(1);
  dirs.SetSize(700, 2, 97, 130);
  dirs.initial_setup();
  dirs.Show(1);
  keys.SetSize(0, 600, 358, 46);
  keys.Show(1);
  hints.setup_button("b1", "Look\nlook");
  keys.setup_button("bf1", "Heal");

  ASSERT_EQ(rgb(painted(*hints.buttons[0]), 4, 4), button_theme_red[3]);
  ASSERT_EQ(rgb(painted(*dirs.buttons[0]), 4, 4), button_theme_red[24]);
  ASSERT_EQ(rgb(painted(*keys.buttons[0]), 38, 3), button_theme_red[3]);

  switch_button_theme_to(THEME_BLUE);
  hints.change_theme();
  dirs.change_theme();
  keys.change_theme();
  EXPECT_EQ(rgb(painted(*hints.buttons[0]), 4, 4), button_theme_blue[3]);
  EXPECT_EQ(rgb(painted(*dirs.buttons[0]), 4, 4), button_theme_blue[24]);
  EXPECT_EQ(rgb(painted(*keys.buttons[0]), 38, 3), button_theme_blue[3]);
}

TEST_F(Buttons, HintButtonsRecordsLayoutAndClicks)
{
  vesk_hint_buttons hints(test_frame());
  hints.SetSize(700, 0, 97, 600);
  hints.Show(1);
  log_capture log(2);

  hints.setup_button("b1", "Look\nlook");
  hints.setup_button("b2", "Score\nscore");
  hints.setup_button("b5", "Ring Bell\nring bell");
  hints.setup_button("b3t", "Not\nthis");
  hints.setup_button("b13", "Bogus\nbogus");
  struct place {
    int index, y;
  };
  for (place p : {place{0, 16}, place{1, 49}, place{4, 98}}) {
    vesk_command_button *b = hints.buttons[p.index];
    EXPECT_TRUE(b->IsShown()) << p.index;
    EXPECT_EQ(b->GetPosition(), wxPoint(700, p.y)) << p.index;
    EXPECT_EQ(b->GetSize(), wxSize(97, 26));
    EXPECT_EQ(b->highlight, 1);
  }
  EXPECT_EQ(hints.buttons[4]->caption(), "Ring Bell");
  EXPECT_FALSE(hints.buttons[2]->IsShown());
  EXPECT_NE(log.text().find("Warning in vesk_hint_buttons::setup_button(), requested button number 13 is bogus.  "
                            "Ignoring.\n"),
            std::string::npos);

  mouse(*hints.buttons[4], wxEVT_LEFT_DOWN);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"send ring bell echo 1", "focus", "click"}));

  // A caption alone clears the button: hidden, and the one below moves up.
  hints.setup_button("b2", "Score");
  EXPECT_FALSE(hints.buttons[1]->IsShown());
  EXPECT_EQ(hints.buttons[1]->highlight, 0);
  EXPECT_EQ(hints.buttons[4]->GetPosition(), wxPoint(700, 65));
  // A cleared button sends nothing, even when pressed.
  mouse(*hints.buttons[1], wxEVT_LEFT_DOWN);
  EXPECT_EQ(host.take(), (std::vector<std::string>{}));

  hints.clear();
  for (vesk_command_button *b : hints.buttons) {
    EXPECT_FALSE(b->IsShown());
    EXPECT_EQ(b->command, "");
  }

  // While disconnected: Connect on top, Quit in a block of its own.
  hints.disable_cmd_buttons();
  hints.enable_disconnected_buttons();
  hints.resize();
  EXPECT_EQ(hints.buttons[0]->caption(), "Connect");
  EXPECT_EQ(hints.buttons[0]->GetPosition(), wxPoint(700, 16));
  EXPECT_EQ(hints.buttons[11]->caption(), "Quit");
  EXPECT_EQ(hints.buttons[11]->GetPosition(), wxPoint(700, 65));
  mouse(*hints.buttons[11], wxEVT_LEFT_DOWN);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"send quit echo 1", "focus", "click"}));

  // Hidden, the group lays nothing out; shown again it does.
  hints.Show(0);
  EXPECT_FALSE(hints.buttons[0]->IsShown());
  hints.setup_button("b4", "Who\nwho");
  EXPECT_FALSE(hints.buttons[3]->IsShown());
  hints.Show(1);
  EXPECT_TRUE(hints.buttons[3]->IsShown());
}

TEST_F(Buttons, HintButtonsFlashTogether)
{
  vesk_hint_buttons hints(test_frame());
  hints.SetSize(0, 0, 97, 400);
  hints.Show(1);
  hints.setup_button("b1", "Look\nlook");
  hints.start_newbie_demo_mode_flashing();
  // 16 steps of 200 ms; black on even steps, white on odd ones.
  EXPECT_EQ(rgb(painted(*hints.buttons[0]), 0, 10), vesk_BLACK);
  for (int i = 0; i < 10; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(rgb(painted(*hints.buttons[0]), 0, 10), vesk_WHITE);
  for (int i = 0; i < 150; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(rgb(painted(*hints.buttons[0]), 0, 10), light_of(2));
  EXPECT_EQ(vesk_embedded_window::animation_list, nullptr);
}

TEST_F(Buttons, DirectionButtonsFollowDirsAndWalk)
{
  vesk_direction_buttons dirs(test_frame());
  dirs.SetSize(500, 2, 97, 130);
  dirs.initial_setup();
  dirs.Show(1);
  const char *captions[] = {"NW", "N", "NE", "W", "Out", "E", "SW", "S", "SE", "Up", "Down"};
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i) {
    EXPECT_EQ(dirs.buttons[i]->caption(), captions[i]);
    EXPECT_FALSE(dirs.buttons[i]->is_enabled()) << i;
    EXPECT_EQ(dirs.buttons[i]->highlight, 1) << i;
  }
  EXPECT_EQ(dirs.buttons[10]->GetPosition(), wxPoint(500, 2));
  EXPECT_EQ(dirs.buttons[8]->GetPosition(), wxPoint(566, 101));

  // Switched off, a press walks nowhere.
  mouse(*dirs.buttons[1], wxEVT_LEFT_DOWN);
  EXPECT_EQ(host.take(), (std::vector<std::string>{}));

  dirs.enable();
  dirs.enable(8);
  for (int i = 0; i < DIRECTION_BUTTON_COUNT; ++i)
    EXPECT_EQ(dirs.buttons[i]->highlight, i == 8 || i == 4 ? 1 : 0) << captions[i];
  // Not an exits mask: the lights stay.
  log_capture log(2);
  dirs.enable(-65);
  EXPECT_EQ(dirs.buttons[8]->highlight, 1);
  EXPECT_EQ(dirs.buttons[0]->highlight, 0);
  EXPECT_NE(log.text().find("bogus exits value -65"), std::string::npos);

  mouse(*dirs.buttons[0], wxEVT_LEFT_DOWN);
  mouse(*dirs.buttons[0], wxEVT_LEFT_UP);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"send nwest echo 1", "focus", "click"}));
  EXPECT_EQ(rgb(painted(*dirs.buttons[0]), 4, 4), theme(9));
  EXPECT_EQ(rgb(painted(*dirs.buttons[8]), 4, 4), theme(3));

  dirs.disable();
  EXPECT_EQ(rgb(painted(*dirs.buttons[8]), 4, 4), theme(24));
}

// The demo world's function-key captions, each drawn whole inside its
// button: no word lost, no glyph pixel clipped at an edge or laid over the
// shading, and the row as wide as it says.
TEST_F(Buttons, FunctionKeyCaptionsShowWholeInsideTheirButtons)
{
  const char *const demo_captions[FKEY_BUTTON_COUNT] = {"Look", "Exits",     "Score",    "Who",
                                                        "Time", "Say hello", "Show map", "Help"};
  vesk_fkey_manager keys(test_frame());
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i)
    keys.setup_button(("bf" + std::to_string(i + 1)).c_str(), demo_captions[i]);
  // The row as high as two caption lines need under the key name.
  const int height = keys.row_height();
  const int row = keys.row_width(height);
  keys.SetSize(0, 600, row, height);
  keys.Show(1);
  const vesk_fkey_button &last = *keys.buttons[FKEY_BUTTON_COUNT - 1];
  EXPECT_LE(last.GetPosition().x + last.GetSize().x, row);

  for (vesk_fkey_button *b : keys.buttons) {
    SCOPED_TRACE(b->label);
    const int w = b->GetSize().x, h = b->GetSize().y;
    EXPECT_EQ(h, height - 5);
    EXPECT_TRUE(fkey_caption_is_whole(fkey_caption{b->line1.text, b->line2.text}, b->label.c_str()))
        << "'" << b->line1.text << "' / '" << b->line2.text << "'";
    const vesk_font &font = *global_button_large_font;
    int key_h = 0, line_h = 0, w1 = 0, w2 = 0;
    global_button_small_font->GetTextSize(b->key_text.text, nullptr, &key_h);
    font.GetCharacterSize('A', nullptr, &line_h);
    font.GetTextSize(b->line1.text, &w1, nullptr);
    font.GetTextSize(b->line2.text, &w2, nullptr);
    EXPECT_LE(2 + std::max(w1, w2), w - 2);
    EXPECT_LE(key_h + 2 * line_h, h - 2);

    // The text's pixels: the key name and the caption drawn as the button
    // draws them, on a bitmap with room to spare, mark as many pixels as
    // inside the button's shading: none was cut off or drawn over the edge.
    const vesk_bitmap &on = painted(*b);
    vesk_bitmap whole(w + 100, h + 100);
    whole.Clear(theme(3));
    whole.RenderTextTransparent(*global_button_small_font, b->key_text.text, 2, 2, vesk_WHITE);
    whole.RenderTextTransparent(font, b->line1.text, 2, key_h + 1, theme(4));
    whole.RenderTextTransparent(font, b->line2.text, 2, key_h + line_h, theme(4));
    const long background = count_colour(whole, theme(3));
    const long ink = (long)whole.GetWidth() * whole.GetHeight() - background;
    EXPECT_GT(ink, 40);
    const long inside = (long)(w - 4) * (h - 4) - count_colour(on, theme(3), 2, 2, w - 2, h - 2);
    EXPECT_EQ(inside, ink);
  }
  // No two buttons overlap.
  for (int i = 1; i < FKEY_BUTTON_COUNT; ++i)
    EXPECT_GE(keys.buttons[i]->GetPosition().x,
              keys.buttons[i - 1]->GetPosition().x + keys.buttons[i - 1]->GetSize().x);
}

TEST_F(Buttons, FunctionKeysCaptionsClicksAndKeyPresses)
{
  vesk_fkey_manager keys(test_frame());
  keys.SetSize(0, 600, 358, 46);
  keys.Show(1);
  EXPECT_EQ(keys.buttons[7]->GetPosition(), wxPoint(3 + 7 * 44, 603));
  EXPECT_EQ(keys.buttons[7]->GetSize(), wxSize(41, 41));
  log_capture log(2);

  keys.setup_button("bf1", "\nHeal");
  keys.setup_button("bf2", "Cast fireball");
  keys.setup_button("bf10", "Ignored");
  keys.setup_button("bf13", "Bogus");
  EXPECT_EQ(keys.buttons[0]->label, "Heal");
  EXPECT_STREQ(keys.buttons[0]->line1.text, "Heal");
  EXPECT_STREQ(keys.buttons[1]->line1.text, "Cast");
  EXPECT_STREQ(keys.buttons[7]->key_text.text, "F8");
  EXPECT_EQ(keys.buttons[7]->key_command, "f08");
  std::string text = log.text();
  EXPECT_NE(text.find("Warning in vesk_fkey_manager::setup_button(), requested button number 13 is bogus.  "
                      "Ignoring.\n"),
            std::string::npos);
  EXPECT_EQ(text.find("number 10"), std::string::npos);

  // Enabled: the active colours, the key name in white, the caption.
  const vesk_bitmap &on = painted(*keys.buttons[0]);
  EXPECT_EQ(rgb(on, 38, 3), theme(3));
  // The small font's thin strokes are blended: white shows as raised green
  // over the red theme's dark red.
  long key_pixels = 0;
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 18; ++x)
      key_pixels += rgb(on, x, y).green > 100;
  EXPECT_GT(key_pixels, 3);
  EXPECT_GT(count_colour(on, theme(4)), 3);
  // A key without a caption from the server looks disabled but still has its name.
  EXPECT_EQ(rgb(painted(*keys.buttons[5]), 38, 3), theme(24));

  // Presses send the key only while logged in, without echo.
  mouse(*keys.buttons[0], wxEVT_LEFT_DOWN);
  mouse(*keys.buttons[0], wxEVT_LEFT_UP);
  host.logged = 1;
  mouse(*keys.buttons[2], wxEVT_LEFT_DOWN);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"focus", "click", "send f03 echo 0", "focus", "click"}));
  mouse(*keys.buttons[2], wxEVT_LEFT_UP);

  // The keyboard's F1 shows on its button for a moment, without a second send.
  keys.show_key_press("f01");
  keys.show_key_press("sf02");
  EXPECT_EQ(rgb(painted(*keys.buttons[0]), 38, 3), theme(15));
  EXPECT_EQ(rgb(painted(*keys.buttons[1]), 38, 3), theme(3));
  for (int i = 0; i < FKEY_PRESS_SHOWN_MS / 20; ++i)
    vesk_embedded_window::animation_update(20);
  EXPECT_EQ(rgb(painted(*keys.buttons[0]), 38, 3), theme(3));
  EXPECT_EQ(host.take(), (std::vector<std::string>{}));

  // Logging out hides the captions; the key names stay.
  keys.enable_buttons(0);
  const vesk_bitmap &off = painted(*keys.buttons[0]);
  EXPECT_EQ(rgb(off, 38, 3), theme(24));
  EXPECT_EQ(count_colour(off, theme(4)), 0);
  EXPECT_EQ(count_colour(off, theme(25)), 0);
  keys.setup_button("bf1", "\n\n");
  EXPECT_EQ(keys.buttons[0]->label, "");
}
