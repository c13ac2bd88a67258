// Panel base classes: bitmap sizing, painting, the animation list, the step
// timer and the attention flash.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "gfx/embedded_window.h"
#include "pixels.h"
#include "util/debug_log.h"

namespace {

// One frame, made on the first call and kept for the whole run, parents every panel in these
// tests.
wxFrame *test_frame()
{
  static wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "panels");
  return frame;
}

// Counts calls to each overridden hook so the tests can tell when the base class painted, stepped,
// resized or refreshed.
class probe_panel : public vesk_embedded_window {
public:
  explicit probe_panel(const wxSize &size = wxSize(30, 20))
      : vesk_embedded_window(test_frame(), wxID_ANY, "probe", wxPoint(0, 0), size)
  {
  }

  // Records the argument of each resize call; the sizing test expects 1 when a new bitmap was made
  // and 0 when the old one was kept.
  void resize(int replaced) override { resize_calls.push_back(replaced); }
  // Fills the whole bitmap, in the flash colour while the attention flash runs and green
  // otherwise, so a single pixel shows what was painted.
  void repaint_dc(vesk_bitmap &b) override
  {
    ++paints;
    b.Clear(attention_flash_active() ? attention_flash_colour() : vesk_GREEN);
  }
  // The hook runs before the step, so a test can change the animation list from inside the walk
  // over it.
  int animation_callback(int elapsed_ms) override
  {
    ++callbacks;
    if (on_callback)
      on_callback();
    return animation_step(elapsed_ms);
  }
  // The flash and step-timer tests compare this count with the ticks they drive.
  void Refresh(bool erase, const wxRect *rect) override
  {
    ++refreshes;
    vesk_embedded_window::Refresh(erase, rect);
  }

  std::vector<int> resize_calls;
  int paints = 0;
  int callbacks = 0;
  int refreshes = 0;
  std::function<void()> on_callback;
};

// Windows left on the list by a failing test must not leak into the next.
struct animation_list_guard {
  // Declared before the panels, this guard is destroyed after them and clears the static head
  // last.
  ~animation_list_guard() { vesk_embedded_window::animation_list = nullptr; }
};

// Walks the singly linked list from the static head through each window's animation_next.
int list_length()
{
  int n = 0;
  for (vesk_embedded_window *w = vesk_embedded_window::animation_list; w; w = w->animation_next)
    ++n;
  return n;
}

} // namespace

TEST(EmbeddedWindow, BitmapFollowsTheSize)
{
  REQUIRE_DISPLAY();
  // A zero size still gets a 1 x 1 bitmap.
  probe_panel zero(wxSize(0, 0));
  EXPECT_EQ(zero.bitmap->GetWidth(), 1);
  EXPECT_EQ(zero.bitmap->GetHeight(), 1);

  probe_panel p;
  // A negative width and a zero height clamp to 1 x 1, and the window's own size follows that
  // clamp.
  p.SetSize(2, 3, -5, 0);
  EXPECT_EQ(p.bitmap->GetWidth(), 1);
  EXPECT_EQ(p.bitmap->GetHeight(), 1);
  EXPECT_EQ(p.GetSize(), wxSize(1, 1));

  p.SetSize(40, 25);
  vesk_bitmap *before = p.bitmap;
  // The position set by the four-argument call survives a call that changes only the size.
  EXPECT_EQ(p.GetPosition(), wxPoint(2, 3));
  p.SetSize(4, 5, 40, 25);
  EXPECT_EQ(p.bitmap, before); // same size: the bitmap is kept
  EXPECT_EQ(p.GetPosition(), wxPoint(4, 5));
  EXPECT_EQ(before->GetWidth(), 40);
  p.ResetSize();
  // The clamp, the growth to 40 x 25 and the reset each made a new bitmap (1); the same-size call
  // kept it (0).
  EXPECT_EQ(p.resize_calls, (std::vector<int>{1, 1, 0, 1}));
}

TEST(EmbeddedWindow, OnlyAShownWindowPaints)
{
  REQUIRE_DISPLAY();
  probe_panel p;
  wxBitmap target(30, 20, 32);
  {
    wxMemoryDC dc(target);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    p.Hide();
    // Hidden, paint_into does not call repaint_dc at all.
    p.paint_into(dc);
    EXPECT_EQ(p.paints, 0);
    p.Show();
    p.paint_into(dc);
    EXPECT_EQ(p.paints, 1);
  }
  // The far corner being green shows the painted bitmap covered the whole target from its origin.
  EXPECT_EQ(rgb(target, 29, 19), vesk_GREEN);
}

TEST(EmbeddedWindow, AnimationListKeepsOneEntryPerWindow)
{
  REQUIRE_DISPLAY();
  animation_list_guard guard;
  probe_panel a, b;
  // A second start adds nothing; starting pushes at the head, so b, started last, leads.
  a.start_animation();
  a.start_animation();
  b.start_animation();
  EXPECT_EQ(list_length(), 2);
  EXPECT_EQ(vesk_embedded_window::animation_list, &b); // newest at the head
  a.stop_animation();
  // Stopping a window that is not listed does nothing.
  a.stop_animation();
  EXPECT_EQ(list_length(), 1);
  EXPECT_FALSE(a.in_animation_list());

  // The base callback is never meant to run: it complains and leaves the list.
  struct plain_panel : vesk_embedded_window {
    plain_panel() : vesk_embedded_window(test_frame(), wxID_ANY, "plain") {}
    void resize(int) override {}
    void repaint_dc(vesk_bitmap &) override {}
  } plain;
  plain.start_animation();
  log_capture log(1);
  vesk_embedded_window::animation_update(20);
  EXPECT_FALSE(plain.in_animation_list());
  EXPECT_NE(log.text().find("Error in vesk_embedded_window::animation_callback(), this handler should never be "
                            "called.\n"),
            std::string::npos);
  // b is stopped by hand so the list is empty before the panels are destroyed.
  b.stop_animation();
}

TEST(EmbeddedWindow, AttentionFlashRunsSixteenStepsOfTenTicks)
{
  REQUIRE_DISPLAY();
  animation_list_guard guard;
  probe_panel p;
  // The flash refreshes at once, sets 16 steps and begins with black.
  p.start_newbie_demo_mode_flashing();
  EXPECT_EQ(p.refreshes, 1); // at once
  EXPECT_EQ(p.anim_shown, 16);
  EXPECT_EQ(p.attention_flash_colour(), vesk_BLACK);

  std::vector<int> refresh_ticks;
  // Each step spans ten 20 ms ticks, so refreshes are expected at ticks 10, 20, up to 160, where
  // the window leaves the list after 160 callbacks; the limit of 200 ends the loop if it never
  // leaves.
  for (int tick = 1; tick <= 200 && p.in_animation_list(); ++tick) {
    int before = p.refreshes;
    vesk_embedded_window::animation_update(20);
    if (p.refreshes != before)
      refresh_ticks.push_back(tick);
    if (tick == 10) {
      // After one step, with 15 steps left, the colour has turned to white.
      EXPECT_EQ(p.attention_flash_colour(), vesk_WHITE); // 15 steps left
    }
  }
  std::vector<int> expected;
  for (int step = 1; step <= 16; ++step)
    expected.push_back(step * 10);
  EXPECT_EQ(refresh_ticks, expected);
  EXPECT_FALSE(p.in_animation_list());
  EXPECT_EQ(p.callbacks, 160);
  EXPECT_EQ(p.anim_steps, 0);
  EXPECT_FALSE(p.attention_flash_active());
}

TEST(EmbeddedWindow, StepTimerCarriesTheRemainder)
{
  REQUIRE_DISPLAY();
  probe_panel p;
  // Traced with a 50 ms period: 30 ms takes no step but returns 1; another 30 makes 60, one step
  // with 10 kept; 80 plus 10 takes one step and keeps nothing; 50 takes the last step and returns
  // 0.
  p.anim_steps = 3;
  p.anim_period_ms = 50;
  EXPECT_EQ(p.animation_step(30), 1);
  EXPECT_EQ(p.animation_step(30), 1); // 60 >= 50: one step, 10 carried over
  EXPECT_EQ(p.anim_steps, 2);
  EXPECT_EQ(p.anim_elapsed_ms, 10);
  EXPECT_EQ(p.animation_step(80), 1); // a tick as long as the period carries nothing
  EXPECT_EQ(p.anim_steps, 1);         // and counts one step only
  EXPECT_EQ(p.anim_elapsed_ms, 0);
  EXPECT_EQ(p.animation_step(50), 0);
  EXPECT_EQ(p.anim_steps, 0);
  EXPECT_EQ(p.refreshes, 4);
}

TEST(EmbeddedWindow, WindowsLeaveJoinAndDieDuringTheWalk)
{
  REQUIRE_DISPLAY();
  animation_list_guard guard;
  // On the heap so it can be deleted while still on the list.
  probe_panel *doomed = new probe_panel;
  probe_panel a, b, late;
  a.anim_steps = doomed->anim_steps = late.anim_steps = 100;
  b.anim_steps = 1;
  // One step of 20 ms: the first 20 ms tick ends it.
  b.anim_period_ms = 20; // finishes on the first tick
  a.start_animation();
  doomed->start_animation();
  // Starting pushes at the head, so the walk visits b, then doomed, then a.
  b.start_animation(); // list: b, doomed, a

  // b leaves the list and adds `late`, which is first stepped on the next tick.
  b.on_callback = [&] { late.start_animation(); };
  // During this walk b leaves and late joins at the head; late is not stepped in the same walk,
  // while doomed and a still are.
  vesk_embedded_window::animation_update(20);
  EXPECT_FALSE(b.in_animation_list());
  EXPECT_EQ(late.callbacks, 0);
  EXPECT_EQ(doomed->callbacks, 1);
  EXPECT_EQ(a.callbacks, 1);

  // Deleting a listed window is expected to unlink it, leaving late and a.
  delete doomed; // still animating
  EXPECT_EQ(list_length(), 2);
  vesk_embedded_window::animation_update(20);
  EXPECT_EQ(late.callbacks, 1);
  EXPECT_EQ(a.callbacks, 2);
  EXPECT_EQ(b.callbacks, 1);
}

TEST(TransparentWindow, StoresRectangleAndShownFlagBeforeCallingBack)
{
  // show_handler records 100 plus the value only if shown already equals it, proving the flag is
  // stored before the call; resize records width times 1000 plus height, so 30 x 40 gives 30040.
  struct group : vesk_transparent_window {
    group() : vesk_transparent_window(nullptr) {}
    void show_handler(int s) override { seen.push_back(s == shown ? 100 + s : -1); }
    void resize() override { seen.push_back(width * 1000 + height); }
    void change_theme() override {}
    std::vector<int> seen;
  } g;
  // A new transparent window starts at 10 x 10 and shown.
  EXPECT_EQ(g.width, 10);
  EXPECT_EQ(g.height, 10);
  EXPECT_EQ(g.shown, 1);
  g.SetSize(1, 2, 30, 40);
  g.Show(0);
  EXPECT_EQ(g.seen, (std::vector<int>{30040, 100}));
  EXPECT_EQ(g.x, 1);
  EXPECT_EQ(g.y, 2);
}
