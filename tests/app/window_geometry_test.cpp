// The main window's minimum size and its remembered place on the screens.
#include "main_window_fixture.h"

#include <wx/display.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/window_geometry.h"
#include "panels/button_logic.h"
#include "panels/popup_logic.h"
#include "input/line_edit.h"

namespace {

enum { TEXT_W = 120, TEXT_H = 50 };

bool inside(const layout_rect &r, int W, int H)
{
  return !r.shown || (r.x >= 0 && r.y >= 0 && r.w >= 1 && r.h >= 1 && r.x + r.w <= W && r.y + r.h <= H);
}

// Every panel of the layout lies inside the W x H area with a positive size
// of its own (not one the layout had to make up), and the text display and
// the channel window have at least TEXT_W x TEXT_H.
bool fits(layout_input in, int W, int H)
{
  in.width = W;
  in.height = H;
  layout_result r = compute_layout(in);
  const layout_rect *panels[] = {&r.automap,  &r.direction_buttons, &r.hint_buttons, &r.group_display,
                                 &r.fkey_row, &r.popup_row,         &r.status_bar,   &r.input_window,
                                 &r.status_display, &r.channel_window, &r.text_display};
  for (const layout_rect *p : panels)
    if (!inside(*p, W, H))
      return false;
  if (r.text_right - r.text_left < TEXT_W || r.text_display.h < TEXT_H)
    return false;
  if (r.channel_window.shown && r.channel_window.h < TEXT_H)
    return false;
  return true;
}

struct min_case {
  const char *name;
  layout_input in;
};

std::vector<min_case> min_cases()
{
  std::vector<min_case> cases;
  layout_input base;
  base.input_height = 48;
  cases.push_back({"only the text and the command line", base});

  layout_input bars = base;
  bars.status_bar = bars.health_bar = bars.enemy_bar = true;
  bars.fkey_buttons = bars.popup_buttons = true;
  bars.fkey_min_w = 300;
  cases.push_back({"bars and both button rows", bars});

  layout_input chan = base;
  chan.logged_in = chan.channel_window = true;
  chan.channel_height = 25;
  cases.push_back({"channel window at 25 percent", chan});
  chan.channel_height = 80;
  cases.push_back({"channel window at 80 percent", chan});

  layout_input right = base;
  right.direction_buttons = right.hint_buttons = true;
  right.buttons_min_w = 100;
  right.buttons_min_h = 150;
  cases.push_back({"direction and hint buttons", right});
  right.direction_buttons = false;
  cases.push_back({"hint buttons alone", right});

  for (int layout : {LAYOUT_LEFT_TOP, LAYOUT_LEFT_BOTTOM}) {
    layout_input left = base;
    left.layout = layout;
    left.automap_enabled = left.automap_docked = true;
    left.automap_w = 200;
    left.automap_h = 222;
    left.group_display = 1;
    left.group_h = 90;
    cases.push_back({layout == LAYOUT_LEFT_TOP ? "Left Top, docked map and group" : "Left Bottom, docked map and group",
                     left});
    left.automap_enabled = false;
    left.popup_buttons = true;
    left.group_h = 300;
    cases.push_back({layout == LAYOUT_LEFT_TOP ? "Left Top, group, popup row" : "Left Bottom, group, popup row", left});
  }
  return cases;
}

} // namespace

TEST(WindowGeometry, MinimumSizeIsTheSmallestAtWhichEveryPanelFits)
{
  for (const min_case &c : min_cases()) {
    int w = 0, h = 0;
    layout_minimum_client_size(c.in, TEXT_W, TEXT_H, &w, &h);
    EXPECT_TRUE(fits(c.in, w, h)) << c.name << " at " << w << " x " << h;
    EXPECT_FALSE(fits(c.in, w - 1, h)) << c.name << " at " << w - 1 << " x " << h;
    EXPECT_FALSE(fits(c.in, w, h - 1)) << c.name << " at " << w << " x " << h - 1;
    EXPECT_TRUE(fits(c.in, w + 300, h + 300)) << c.name;
  }
}

namespace {

struct named_rect {
  std::string name;
  int x, y, w, h;
};

bool overlap(const named_rect &a, const named_rect &b)
{
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every button the layout at W x H shows: direction, hint (all twelve
// enabled), function keys of the given widths, popup buttons; and the
// docked automap.
std::vector<named_rect> buttons_at(layout_input in, const std::vector<int> &fkey_widths, int W, int H,
                                   bool *popups_all_shown)
{
  in.width = W;
  in.height = H;
  const layout_result r = compute_layout(in);
  std::vector<named_rect> out;
  if (r.direction_buttons.shown)
    for (const direction_button_def &d : direction_buttons_table)
      out.push_back({d.caption, r.direction_buttons.x + d.x, r.direction_buttons.y + d.y, d.w, d.h});
  if (r.hint_buttons.shown) {
    std::vector<button_place> hints =
        hint_button_layout(std::vector<bool>(HINT_BUTTON_COUNT, true), r.hint_buttons.x, r.hint_buttons.y);
    for (size_t i = 0; i < hints.size(); ++i)
      out.push_back({"b" + std::to_string(i + 1), hints[i].x, hints[i].y, hints[i].w, hints[i].h});
  }
  if (r.fkey_row.shown) {
    std::vector<button_place> keys = fkey_button_layout(r.fkey_row.x, r.fkey_row.y, r.fkey_row.h, fkey_widths);
    for (size_t i = 0; i < keys.size(); ++i)
      out.push_back({"F" + std::to_string(i + 1), keys[i].x, keys[i].y, keys[i].w, keys[i].h});
  }
  *popups_all_shown = true;
  if (r.popup_row.shown) {
    std::vector<button_place> popups =
        popup_button_row(r.popup_row.x, r.popup_row.y, r.popup_row.w, r.popup_row.h, in.popup_count).buttons;
    for (size_t i = 0; i < popups.size(); ++i) {
      if (!popups[i].shown) {
        *popups_all_shown = false;
        continue;
      }
      out.push_back({"popup " + std::to_string(i + 1), popups[i].x, popups[i].y, popups[i].w, popups[i].h});
    }
  }
  if (r.automap.shown)
    out.push_back({"automap", r.automap.x, r.automap.y, r.automap.w, r.automap.h});
  return out;
}

} // namespace

// With every button group on, twelve hint buttons, wide function keys and
// three popups, no two buttons overlap and every one lies in the window, at
// the minimum size and at sizes above it, in every layout.
TEST(WindowGeometry, ButtonsNeverOverlapAtOrAboveTheMinimumSize)
{
  const std::vector<int> fkey_widths = {41, 84, 60, 41, 123, 41, 41, 52};
  for (int layout : {LAYOUT_EMBEDDED, LAYOUT_LEFT_TOP, LAYOUT_LEFT_BOTTOM}) {
    layout_input in;
    in.layout = layout;
    in.input_height = 36;
    in.status_bar = in.health_bar = true;
    in.direction_buttons = in.hint_buttons = true;
    in.buttons_min_w = DIRECTION_GROUP_WIDTH;
    in.buttons_min_h = DIRECTION_GROUP_HEIGHT;
    in.hint_extent = hint_button_layout(std::vector<bool>(HINT_BUTTON_COUNT, true), 0, 0).back().y + HINT_BUTTON_HEIGHT;
    in.fkey_buttons = in.popup_buttons = true;
    // Rows taller than the square row's 46, as a large button font makes them.
    in.button_row_height = 59;
    in.fkey_min_w = fkey_min_width(59, fkey_widths);
    in.popup_count = 3;
    in.automap_enabled = in.automap_docked = true;
    in.automap_w = in.automap_h = 200;
    int minimum_w = 0, minimum_h = 0;
    layout_minimum_client_size(in, TEXT_W, TEXT_H, &minimum_w, &minimum_h);
    for (int dw : {0, 1, 57, 300})
      for (int dh : {0, 1, 90, 400}) {
        const int W = minimum_w + dw, H = minimum_h + dh;
        bool popups_all_shown = false;
        const std::vector<named_rect> all = buttons_at(in, fkey_widths, W, H, &popups_all_shown);
        SCOPED_TRACE("layout " + std::to_string(layout) + " at " + std::to_string(W) + " x " + std::to_string(H));
        EXPECT_TRUE(popups_all_shown);
        for (size_t i = 0; i < all.size(); ++i) {
          const named_rect &a = all[i];
          EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= W && a.y + a.h <= H) << a.name;
          for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(overlap(a, all[j])) << a.name << " and " << all[j].name;
        }
      }
  }
}

TEST(WindowGeometry, RememberedWindowIsClampedOntoTheScreenItWasOn)
{
  // Two screens side by side; the second is smaller and lower.
  const std::vector<geometry_rect> two = {{0, 0, 1920, 1080}, {1920, 100, 1280, 1024}};
  struct place {
    const char *name;
    geometry_rect saved, expected;
  };
  const place places[] = {
      {"wholly on the first screen", {100, 80, 984, 728}, {100, 80, 984, 728}},
      {"wholly on the second screen", {2000, 200, 984, 728}, {2000, 200, 984, 728}},
      {"mostly on the first, across both", {1400, 100, 984, 728}, {936, 100, 984, 728}},
      {"mostly on the second, across both", {1500, 200, 984, 728}, {1920, 200, 984, 728}},
      {"partly left of the first", {-900, 100, 984, 728}, {0, 100, 984, 728}},
      {"title bar above the top", {100, -40, 984, 728}, {100, 0, 984, 728}},
      {"below the first screen", {100, 1070, 984, 728}, {100, 352, 984, 728}},
      {"right of every screen: the nearest", {5000, 300, 984, 728}, {2216, 300, 984, 728}},
      {"far above the second screen", {2800, -3000, 400, 300}, {2800, 100, 400, 300}},
      {"larger than its screen", {1900, 0, 1600, 1200}, {1920, 100, 1280, 1024}},
      {"exactly the first screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
  };
  for (const place &p : places) {
    geometry_rect r = clamp_window_rect(p.saved, two);
    EXPECT_EQ(r.x, p.expected.x) << p.name;
    EXPECT_EQ(r.y, p.expected.y) << p.name;
    EXPECT_EQ(r.w, p.expected.w) << p.name;
    EXPECT_EQ(r.h, p.expected.h) << p.name;
  }
  // No screen, or no size: nothing to clamp to.
  geometry_rect r = clamp_window_rect({5000, 5000, 300, 200}, {});
  EXPECT_EQ(r.x, 5000);
  EXPECT_EQ(r.w, 300);
  r = clamp_window_rect({5000, 5000, 0, 200}, two);
  EXPECT_EQ(r.x, 5000);
}

namespace {

// Everything the process writes to its standard error while the object
// lives (the toolkit reports its critical errors there).
class stderr_capture {
public:
  stderr_capture()
  {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(file_.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~stderr_capture() { restore(); }
  std::string text()
  {
    restore();
    return read_file(file_.file("stderr.txt"));
  }

private:
  void restore()
  {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  temp_dir file_;
  int saved_ = -1;
};

class WindowSize : public MainWindowTest {
protected:
  void settle()
  {
    for (int i = 0; i < 20; ++i) {
      wxYield();
      tick();
      wxMilliSleep(5);
    }
  }
};

} // namespace

TEST_F(WindowSize, ShrinkingStopsWhereEveryPanelStillFits)
{
  open_window();
  mw->Show();
  settle();
  stderr_capture errors;
  mw->SetClientSize(100, 60);
  settle();
  std::string reported = errors.text();
  EXPECT_EQ(reported.find("CRITICAL"), std::string::npos) << reported;

  wxSize client = mw->GetClientSize();
  wxSize min = mw->GetMinClientSize();
  EXPECT_GE(client.x, min.x);
  EXPECT_GE(client.y, min.y);
  // The text display keeps room for its scroll bar.
  wxSize text = mw->main_text_display->GetSize();
  EXPECT_GE(text.y, mw->main_text_display->scroll_bar->GetBestSize().y);
  EXPECT_GE(text.x, 100);
  EXPECT_GE(mw->input_window->GetSize().y, MConfig::GetInputHeight());
  EXPECT_LE(mw->input_window->GetRect().GetBottom(), client.y);

  // A taller command line raises the minimum (with the docked map switched
  // off: the map's column beside the text may be the taller one).
  mw->set_automap_display_enable(0);
  int before = mw->GetMinClientSize().y;
  MConfig::SetInputHeight(MConfig::GetInputHeight() + 100);
  mw->resize();
  EXPECT_EQ(mw->GetMinClientSize().y, before + 100);
}

TEST_F(WindowSize, SizeAndMovedPositionAreKeptForTheSystemFile)
{
  open_window();
  mw->Show();
  settle();
  // Shown and not moved: the desktop's place is not written.
  mw->remember_window_geometry();
  EXPECT_FALSE(main_window_geometry.has_position);
  EXPECT_EQ(main_window_geometry.width, 984);

  mw->SetSize(40, 30, 800, 600);
  settle();
  mw->remember_window_geometry();
  wxRect r = mw->GetRect();
  EXPECT_TRUE(main_window_geometry.has_position);
  EXPECT_EQ(main_window_geometry.x, r.x);
  EXPECT_EQ(main_window_geometry.y, r.y);
  EXPECT_EQ(main_window_geometry.width, r.width);
  EXPECT_EQ(main_window_geometry.height, r.height);

  // A minimised window keeps what it had.
  mw->SetSize(60, 50, 700, 500);
  mw->Iconize(true);
  settle();
  if (mw->IsIconized()) {
    mw->remember_window_geometry();
    EXPECT_EQ(main_window_geometry.width, r.width);
  }
}

TEST_F(WindowSize, StartsWhereItWasClampedOntoTheScreen)
{
  wxPoint position;
  wxSize size;
  vesk_initial_window_geometry(&position, &size);
  EXPECT_EQ(position, wxDefaultPosition);
  EXPECT_EQ(size, wxSize(984, 728));

  main_window_geometry.has_position = true;
  main_window_geometry.x = 30;
  main_window_geometry.y = 20;
  main_window_geometry.width = 700;
  main_window_geometry.height = 500;
  vesk_initial_window_geometry(&position, &size);
  EXPECT_EQ(position, wxPoint(30, 20));
  EXPECT_EQ(size, wxSize(700, 500));

  // Off the right edge of the only screen: back onto it, at the same height.
  main_window_geometry.x = 40000;
  vesk_initial_window_geometry(&position, &size);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_EQ(position, wxPoint(screen.GetRight() + 1 - 700, 20));
  EXPECT_EQ(size, wxSize(700, 500));
}
