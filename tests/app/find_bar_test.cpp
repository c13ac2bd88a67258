// The find bar in the real main window: Ctrl+F in the command line opens it
// over the main display, or over the channel tab shown when a channel
// display was pressed last; it follows the tab chosen, falls back to the
// main display when the channels go (without touching a display that is
// gone), and Escape's close leaves no highlights behind.
#include "main_window_fixture.h"

#include <string>

#include <wx/srchctrl.h>

#include "input/line_edit_host.h"
#include "panels/channel_window.h"
#include "text/text_display_host.h"

namespace {

class FindBarWindow : public MainWindowWithFontsTest {
protected:
  void open_logged_in()
  {
    open_window();
    mw->process_tagged_data("login", "Thorin", 6);
    MConfig::SetChannelWindow(1);
    MConfig::SetChannelDupe(0);
  }
  void receive(const std::string &bytes) { mw->process_socket_data(bytes.data(), (int)bytes.size()); }
  static std::string chdiv(const std::string &name) { return ";schdiv;" + name + ";echdiv;"; }
  static std::string chudiv() { return ";tchudiv;"; }
  void ctrl_f()
  {
    line_key_action a;
    a.kind = KEY_FIND;
    client_line_edit_host().window_shortcut(a);
  }
  vesk_channel_window &cw() { return *mw->channel_window; }
  // Typing into the bar's field (the field says what changed).
  void type(const char *text)
  {
    wxSearchCtrl *field = dynamic_cast<wxSearchCtrl *>(wxWindow::FindWindowByName("Find", mw));
    ASSERT_NE(field, nullptr);
    field->SetValue(text);
  }
};

} // namespace

TEST_F(FindBarWindow, SearchesTheDisplayPressedLastAndFollowsTheTabs)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive("a goblin in the main text\n" + chdiv("gossip") + "Bran: a goblin and a goblin\n" + chudiv() +
          chdiv("tell") + "Ada: no goblin here? one goblin\n" + chudiv());
  tick();
  ASSERT_TRUE(cw().shown);
  channel *gossip = cw().find_channel("gossip");
  channel *tell = cw().find_channel("tell");
  ASSERT_TRUE(gossip && tell);

  // Without a press in a channel the bar searches the main display.
  ctrl_f();
  ASSERT_TRUE(mw->find_bar_open());
  EXPECT_EQ(mw->find_target, mw->main_text_display);
  type("goblin");
  EXPECT_EQ(mw->find_model.count_text(), "");  // searched once the typing settles
  EXPECT_TRUE(tick_until([&] { return mw->find_model.count_text() == "1 of 1"; }, 5));
  // Enter right after typing shows the newest match, not the one before it.
  type("gob");
  mw->find_bar_step(+1);
  EXPECT_EQ(mw->find_model.count_text(), "1 of 1");
  type("goblin");
  EXPECT_EQ(mw->main_text_display->text_control->highlight_source, &mw->find_model);
  mw->close_find_bar();
  EXPECT_FALSE(mw->find_bar_open());
  EXPECT_EQ(mw->main_text_display->text_control->highlight_source, nullptr);

  // A press in the gossip tab's text: the bar searches that tab.
  cw().switch_tab("gossip");
  installed_text_display_host().text_pressed(gossip->display);
  ctrl_f();
  EXPECT_EQ(mw->find_target, gossip->display);
  EXPECT_EQ(mw->find_model.count_text(), "1 of 2");  // the text typed before is searched again
  mw->find_bar_step(+1);
  EXPECT_EQ(mw->find_model.count_text(), "2 of 2");

  // Another tab chosen: the bar follows it at the next tick.
  cw().switch_tab("tell");
  tick();
  EXPECT_EQ(mw->find_target, tell->display);
  EXPECT_EQ(mw->find_model.count_text(), "1 of 2");

  // The channels go while the bar is open: it searches what is shown now,
  // and stepping touches no display that is gone.
  mw->clear_channel_window();
  mw->find_bar_step(+1);
  EXPECT_TRUE(mw->find_target == mw->main_text_display || mw->find_target == cw().shown_display());
  tick();

  // A press in the main display brings the bar back there.
  installed_text_display_host().text_pressed(mw->main_text_display);
  EXPECT_EQ(mw->find_target, mw->main_text_display);
  EXPECT_EQ(mw->find_model.count_text(), "1 of 1");
  mw->close_find_bar();
  EXPECT_EQ(mw->find_model.count_text(), "");
}
