// The main window's minimum size and its remembered place on the screens.
#include "main_window_fixture.h"

#include <wx/display.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "app/window_geometry.h"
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
