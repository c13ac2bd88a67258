// The tabbed channel window in the real main window: "chdiv" and "chudiv"
// records route text into tabs and "(all)", tabs get unread marks and are
// selected and moved between pages, the window takes its place above the
// text only while logged in with its option on, and the limit on channels.
#include "main_window_fixture.h"

#include <cstdio>
#include <string>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "app/layout.h"
#include "gfx/font.h"
#include "panels/automap.h"
#include "panels/channel_window.h"

namespace {

class Channels : public MainWindowWithFontsTest {
protected:
  // Opens the window and logs in a character with the channel window on
  // and channel text kept out of the main display.
  void open_logged_in(int channel_window = 1, int dupe = 0)
  {
    open_window();
    mw->process_tagged_data("login", "Thorin", 6);
    MConfig::SetChannelWindow(channel_window);
    MConfig::SetChannelDupe(dupe);
  }

  void receive(const std::string &bytes) { mw->process_socket_data(bytes.data(), (int)bytes.size()); }
  static std::string chdiv(const std::string &name) { return ";schdiv;" + name + ";echdiv;"; }
  static std::string chudiv() { return ";tchudiv;"; }
  bool main_shows(const std::string &text) { return text_of(mw->main_text_display).find(text) != std::string::npos; }
  bool channel_shows(const char *name, const std::string &text)
  {
    channel *c = cw().find_channel(name);
    return c && text_of(c->display).find(text) != std::string::npos;
  }

  vesk_channel_window &cw() { return *mw->channel_window; }
  channel *ch(const char *name) { return cw().find_channel(name); }
  void press(vesk_channel_button *tab)
  {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    tab->mouse_handler(down);
  }
  void press(vesk_channel_paging_button *b)
  {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    b->mouse_handler(down);
  }
};

} // namespace

TEST_F(Channels, DivertedTextGoesToItsTabAndAll)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive("before\n" + chdiv("gossip") + "Bran says hello\n" + chudiv() + "after\n");
  EXPECT_TRUE(channel_shows("gossip", "Bran says hello\n"));
  EXPECT_TRUE(channel_shows("(all)", "Bran says hello\n"));
  EXPECT_FALSE(main_shows("Bran"));
  EXPECT_TRUE(main_shows("before\n"));
  EXPECT_TRUE(main_shows("after\n"));
  // The displays start with a line of their own.
  EXPECT_TRUE(channel_shows("gossip", " \nTabbed display for channel 'gossip'\n"));
  EXPECT_TRUE(channel_shows("(all)", " \nTabbed display for all channels combined.\n"));
  EXPECT_EQ(ch("gossip")->display->GetName(), "gossip");

  // "(all)" came first and is shown; gossip is unread.
  EXPECT_EQ(cw().state.current_channel, ch("(all)"));
  EXPECT_TRUE(ch("(all)")->display->IsShown());
  EXPECT_FALSE(ch("gossip")->display->IsShown());
  EXPECT_EQ(ch("(all)")->tab->state, 0);
  EXPECT_EQ(ch("gossip")->tab->state, 1);
  EXPECT_EQ(ch("gossip")->tab->page_button->state, 1);
  EXPECT_FALSE(cw().placeholder_button->IsShown());
  EXPECT_FALSE(cw().blank_display->IsShown());

  // The window above the text at the configured height.
  int W = 0, H = 0;
  mw->GetClientSize(&W, &H);
  const layout_result r = compute_layout(mw->gather_layout_input(W, H));
  ASSERT_TRUE(r.channel_window.shown);
  EXPECT_EQ(cw().y, 0);
  EXPECT_EQ(cw().height, r.channel_window.h);
  EXPECT_EQ(r.text_display.y, r.channel_window.h);
  EXPECT_EQ(ch("(all)")->tab->GetPosition(), wxPoint(r.channel_window.x + 1, 1));
}

TEST_F(Channels, TheMainDisplayShowsChannelTextWhenAsked)
{
  // Channel window off, or duplication on: the main display shows it too.
  const struct {
    int window, dupe;
    bool in_main;
  } cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}, {0, 1, true}};
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  int n = 0;
  for (const auto &c : cases) {
    MConfig::SetChannelWindow(c.window);
    MConfig::SetChannelDupe(c.dupe);
    const std::string text = "Lira tells you " + std::to_string(++n);
    receive(chdiv("tells") + text + "\n" + chudiv());
    SCOPED_TRACE(text);
    EXPECT_TRUE(channel_shows("tells", text));
    EXPECT_EQ(main_shows(text), c.in_main);
    EXPECT_EQ(ch("tells")->tab->IsShown(), c.window == 1);
  }
}

TEST_F(Channels, UnreadMarksAndSelectingTabs)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive(chdiv("gossip") + "one\n" + chudiv());
  channel *all = ch("(all)"), *gossip = ch("gossip");
  ASSERT_EQ(gossip->tab->state, 1);

  press(gossip->tab);
  EXPECT_EQ(cw().state.current_channel, gossip);
  EXPECT_EQ(gossip->tab->state, 0);
  EXPECT_EQ(all->tab->state, 2);
  EXPECT_TRUE(gossip->display->IsShown());
  EXPECT_FALSE(all->display->IsShown());

  // Text to the selected channel marks only "(all)".
  receive(chdiv("gossip") + "two\n" + chudiv());
  EXPECT_EQ(gossip->tab->state, 0);
  EXPECT_EQ(all->tab->state, 1);
  press(all->tab);
  EXPECT_EQ(all->tab->state, 0);
  EXPECT_EQ(gossip->tab->state, 2);

  // The display shown takes the scroll lock commands.
  mw->set_channel_window_scrolling(0);
  EXPECT_EQ(mw->channel_window_scrolling_enabled(), 0);
  EXPECT_EQ(all->display->scrolling_enabled(), 0);
  mw->set_channel_window_scrolling(1);
  EXPECT_EQ(all->display->scrolling_enabled(), 1);
}

TEST_F(Channels, TabsMovedBetweenPages)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive(chdiv("gossip") + "g\n" + chdiv("tells") + "t\n" + chudiv());
  channel *all = ch("(all)"), *gossip = ch("gossip"), *tells = ch("tells");
  // Three tabs side by side in name order.
  EXPECT_LT(all->tab->GetPosition().x, gossip->tab->GetPosition().x);
  EXPECT_LT(gossip->tab->GetPosition().x, tells->tab->GetPosition().x);
  const int tab_x = gossip->tab->GetPosition().x;

  // Moving the current tab away selects the first one left.
  press(all->tab->page_button);
  EXPECT_FALSE(all->tab->IsShown());
  EXPECT_EQ(cw().state.current_channel, gossip);
  EXPECT_TRUE(gossip->display->IsShown());
  // The tabs left move up and grow.
  EXPECT_LT(gossip->tab->GetPosition().x, tab_x);

  // Every tab on page 1: page 0 shows the placeholder and the blank display.
  press(gossip->tab->page_button);
  press(tells->tab->page_button);
  EXPECT_TRUE(cw().placeholder_button->IsShown());
  EXPECT_TRUE(cw().blank_display->IsShown());
  EXPECT_FALSE(gossip->tab->IsShown() || tells->tab->IsShown());
  EXPECT_EQ(cw().paging_button->state, 0);

  // The page button shows page 1 with all three.
  press(cw().paging_button);
  EXPECT_EQ(cw().state.current_page, 1);
  EXPECT_EQ(cw().paging_button->state, 1);
  EXPECT_TRUE(all->tab->IsShown() && gossip->tab->IsShown() && tells->tab->IsShown());
  EXPECT_FALSE(cw().placeholder_button->IsShown());
  EXPECT_FALSE(cw().blank_display->IsShown());
  EXPECT_NE(cw().state.current_channel, nullptr);

  // "//cclear" takes every channel away.
  mw->handle_async_control_command("//cclear", 0);
  EXPECT_EQ(cw().state.count(), 0);
  EXPECT_TRUE(cw().placeholder_button->IsShown());
  EXPECT_TRUE(cw().blank_display->IsShown());
}

TEST_F(Channels, TextDivertedAfterTheChannelsWereClearedReachesTheMainDisplay)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive(chdiv("gossip") + "before\n");
  mw->handle_async_control_command("//cclear", 0);
  receive("after the clear\n" + chudiv());
  EXPECT_NE(log->text().find("Error in vesk_channel_window::display_socket_data(), null divert channel?\n"),
            std::string::npos);
  EXPECT_TRUE(main_shows("after the clear\n"));
  EXPECT_FALSE(main_shows("before"));
}

TEST_F(Channels, UndivertWithoutDivertAndTooManyChannels)
{
  ASSERT_NO_FATAL_FAILURE(open_logged_in());
  receive(chudiv() + "plain\n");
  EXPECT_NE(log->text().find("Error in vesk_channel_window::clear_divert_channel(), null divert channel?\n"),
            std::string::npos);
  EXPECT_TRUE(main_shows("plain\n"));

  std::string bytes;
  for (int i = 0; i < CHANNEL_LIMIT; ++i)
    bytes += chdiv("ch" + std::to_string(i)) + "x\n";
  receive(bytes + chdiv("extra") + "extra text\n" + chdiv("extra") + "more\n" + chudiv());
  EXPECT_EQ(cw().state.count(), CHANNEL_LIMIT + 1);
  EXPECT_EQ(ch("extra"), nullptr);
  // The refused channel's text stays in the main display; logged once.
  EXPECT_TRUE(main_shows("extra text\nmore\n"));
  const std::string refusal =
      "Warning in vesk_channel_window::find_or_create_channel(), already 64 channels, refusing channel 'extra'.\n";
  const std::string all = log->text();
  ASSERT_NE(all.find(refusal), std::string::npos);
  EXPECT_EQ(all.find(refusal, all.find(refusal) + 1), std::string::npos);
  EXPECT_EQ(all.find("Error in vesk_channel_window::display_socket_data()"), std::string::npos);
  // Known channels still take text.
  receive(chdiv("ch3") + "still here\n" + chudiv());
  EXPECT_TRUE(channel_shows("ch3", "still here"));
}

TEST_F(Channels, ShownOnlyWhileLoggedInAndTheConnectionsEndStopsTheDivert)
{
  ASSERT_NO_FATAL_FAILURE(open_window());
  MConfig::SetChannelWindow(1);
  EXPECT_FALSE(cw().paging_button->IsShown());
  mw->process_tagged_data("login", "Thorin", 6);
  MConfig::SetChannelWindow(1);
  MConfig::SetChannelDupe(0);
  EXPECT_TRUE(cw().paging_button->IsShown());
  EXPECT_TRUE(cw().placeholder_button->IsShown());
  EXPECT_TRUE(cw().blank_display->IsShown());
  EXPECT_NE(text_of(cw().blank_display).find("(Tabbed channel window - messages from other players will appear here.)"),
            std::string::npos);

  // The server leaves a channel diversion open and the connection ends.
  receive(chdiv("gossip") + "lost?\n");
  mw->socket_disconnect("Connection closed by server.");
  EXPECT_FALSE(cw().paging_button->IsShown());
  EXPECT_FALSE(ch("gossip")->tab->IsShown());
  receive("next session\n");
  EXPECT_TRUE(main_shows("next session\n"));
  EXPECT_FALSE(channel_shows("gossip", "next session"));
}

// The tab says which channel it shows; the channel's text has no tooltip
// over it.
TEST_F(Channels, TheTooltipBelongsToTheTabOnly)
{
  open_logged_in();
  receive(chdiv("gossip") + "Bran says hello\n" + chudiv());
  for (const char *name : {"gossip", "(all)"}) {
    channel *c = ch(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_FALSE(c->tab->GetToolTipText().empty()) << name;
    EXPECT_EQ(c->display->GetToolTip(), nullptr) << name;
    EXPECT_EQ(c->display->text_control->GetToolTip(), nullptr) << name;
  }
  EXPECT_EQ(ch("gossip")->tab->GetToolTipText(), "Tabbed display for channel 'gossip'.");
}

// Left Bottom puts the logo at the top of the left column. With the channel
// tabs on and the map hidden or in its own frame, no window lies over the
// logo, and the screen shows its white letters there.
TEST_F(Channels, TheTabsLeaveTheLogoUncovered)
{
  open_logged_in();
  MConfig::SetLayout(LAYOUT_LEFT_BOTTOM);
  receive(chdiv("gossip") + "Bran says hello\n" + chudiv());
  mw->Show();
  for (const char *state : {"map shown", "map hidden", "map undocked"}) {
    SCOPED_TRACE(state);
    if (std::string(state) == "map hidden") {
      mw->set_automap_display_enable(0);
    } else if (std::string(state) == "map undocked") {
      mw->set_automap_display_enable(1);
      MConfig::SetAutomapDocked(0);
      mw->set_automap_dock_state();
      // The map's own frame stays clear of the main window here: where it
      // opens is not this test's concern.
      global_automap_frame->Move(mw->GetRect().GetRight() + 50, 50);
    }
    mw->resize();
    mw->Refresh();
    for (int i = 0; i < 20; ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    // The logo's rectangle as the paint placed it.
    ASSERT_EQ(mw->logo_x, 0);
    ASSERT_EQ(mw->logo_y, 0);
    const wxRect logo(mw->logo_x, mw->logo_y, mw->logo_width, mw->logo_height);
    ASSERT_GT(logo.width, 0);
    ASSERT_TRUE(ch("gossip")->tab->IsShown());
    for (wxWindow *child : mw->GetChildren()) {
      if (child->IsShown() && !child->IsTopLevel()) {
        EXPECT_FALSE(child->GetRect().Intersects(logo)) << child->GetName() << " parent " << child->GetParent()->GetName() << " at " << child->GetRect().x << ","
                                                        << child->GetRect().y;
      }
    }

    // What the screen shows there: the logo's white letters.
    wxBitmap grab(logo.width, logo.height, 24);
    {
      wxClientDC from(mw);
      wxMemoryDC to(grab);
      to.Blit(0, 0, logo.width, logo.height, &from, logo.x, logo.y);
    }
    const wxImage image = grab.ConvertToImage();
    int white = 0;
    for (int y = 0; y < 43 && y < image.GetHeight(); ++y)
      for (int x = 2; x < image.GetWidth(); ++x)
        white += image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
    EXPECT_GT(white, 100);
  }
}
