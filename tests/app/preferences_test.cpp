// The Preferences window on a real main window: it opens from its menu item
// and from Ctrl+, in the command line, every control carries a name that
// assistive technology reads, the mnemonics of a page do not collide, and
// changes made in it act as the menu items do (the menus' marks follow);
// a refused value applies nothing.
#include <set>

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/debug.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/menu_ids.h"
#include "app/preferences_window.h"
#include "util/debug_log.h"
#include "input/line_edit_host.h"
#include "input/line_keys.h"
#include "main_window_fixture.h"

namespace {

// A toolkit assertion while the window is built or used is a failure: in
// the real client it opens a dialog in front of the window.
void fail_on_assert(const wxString &file, int line, const wxString &func, const wxString &cond, const wxString &msg)
{
  ADD_FAILURE() << "toolkit assertion at " << file.utf8_str().data() << ":" << line << " in " << func.utf8_str().data()
                << ": " << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

class Preferences : public MainWindowTest {
protected:
  void SetUp() override
  {
    MainWindowTest::SetUp();
    saved_handler = wxSetAssertHandler(fail_on_assert);
  }
  void TearDown() override
  {
    if (vesk_preferences_window *w = preferences_window_shown()) {
      w->Destroy();
      wxTheApp->ProcessIdle();
    }
    wxSetAssertHandler(saved_handler);
    MainWindowTest::TearDown();
  }
  wxAssertHandler_t saved_handler = nullptr;
  template <class T> T *control(const char *name)
  {
    vesk_preferences_window *w = preferences_window_shown();
    wxWindow *found = w ? wxWindow::FindWindowByName(name, w) : nullptr;
    return dynamic_cast<T *>(found);
  }
  // Clicks a button of a page (its own handler runs).
  void click(wxButton *button)
  {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  void press(int id)
  {
    wxCommandEvent event(wxEVT_BUTTON, id);
    preferences_window_shown()->GetEventHandler()->ProcessEvent(event);
  }
};

void collect(wxWindow *parent, std::vector<wxWindow *> &out)
{
  for (wxWindow *child : parent->GetChildren()) {
    out.push_back(child);
    collect(child, out);
  }
}

std::string atk_name(wxWindow *w)
{
  GtkWidget *widget = w->GetConnectWidget();
  AtkObject *a = widget ? gtk_widget_get_accessible(widget) : nullptr;
  const char *name = a ? atk_object_get_name(a) : nullptr;
  return name ? name : "";
}

} // namespace

TEST_F(Preferences, OpensFromTheMenuAndByCtrlCommaOnce)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *w = preferences_window_shown();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsShown());
  wxBookCtrlBase *book = w->book();
  ASSERT_EQ(book->GetPageCount(), 7u);
  EXPECT_EQ(book->GetPageText(0), "Display and fonts");
  EXPECT_EQ(book->GetPageText(1), "Panels and layout");
  EXPECT_EQ(book->GetPageText(2), "Sound");
  EXPECT_EQ(book->GetPageText(3), "Connection and updates");
  EXPECT_EQ(book->GetPageText(4), "Speech");
  EXPECT_EQ(book->GetPageText(5), "Logging and reconnect");
  EXPECT_EQ(book->GetPageText(6), "Automation");
  w->Hide();

  // Ctrl+, in the command line shows the same window again.
  line_key_action a;
  a.kind = KEY_PREFERENCES;
  client_line_edit_host().window_shortcut(a);
  EXPECT_EQ(preferences_window_shown(), w);
  EXPECT_TRUE(w->IsShown());

  // Cancel closes it.
  press(wxID_CANCEL);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  EXPECT_EQ(preferences_window_shown(), nullptr);
}

TEST_F(Preferences, EveryControlIsNamedAndMnemonicsDoNotCollide)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *w = preferences_window_shown();
  ASSERT_NE(w, nullptr);
  for (size_t p = 0; p < w->book()->GetPageCount(); ++p) {
    SCOPED_TRACE(w->book()->GetPageText(p).utf8_string());
    std::vector<wxWindow *> all;
    collect(w->book()->GetPage(p), all);
    // O, C and A belong to OK, Cancel and Apply.
    std::set<wxChar> letters{'O', 'C', 'A'};
    int controls = 0;
    for (wxWindow *c : all) {
      wxString label = c->GetLabel();
      int amp = label.Find('&');
      if ((dynamic_cast<wxCheckBox *>(c) || dynamic_cast<wxStaticText *>(c) || dynamic_cast<wxButton *>(c)) &&
          amp != wxNOT_FOUND &&
          amp + 1 < (int)label.length()) {
        wxChar letter = wxToupper(label[(size_t)amp + 1]);
        EXPECT_TRUE(letters.insert(letter).second) << "mnemonic " << (char)letter << " of " << label;
      }
      const bool focusable = dynamic_cast<wxCheckBox *>(c) || dynamic_cast<wxChoice *>(c) ||
                             dynamic_cast<wxSlider *>(c) || dynamic_cast<wxTextCtrl *>(c) ||
                             dynamic_cast<wxSpinCtrl *>(c) || dynamic_cast<wxButton *>(c) ||
                             dynamic_cast<wxListCtrl *>(c);
      if (!focusable)
        continue;
      ++controls;
      EXPECT_FALSE(atk_name(c).empty()) << c->GetClassInfo()->GetClassName() << " " << c->GetName();
      EXPECT_EQ(atk_name(c), c->GetName().utf8_string());
    }
    EXPECT_GT(controls, 0);
  }
}

TEST_F(Preferences, LayoutThemeAndBarsActAsTheirMenuItemsDo)
{
  open_window();
  const int layout_before = MConfig::GetLayout();
  const int layout_chosen = layout_before == 1 ? 2 : 1;
  choose(MENU_PREFERENCES_WINDOW);
  wxChoice *layout = control<wxChoice>("Layout");
  wxChoice *buttons = control<wxChoice>("Button colours");
  wxCheckBox *status = control<wxCheckBox>("Status bar");
  ASSERT_TRUE(layout && buttons && status);
  EXPECT_EQ(layout->GetSelection(), layout_before);
  EXPECT_EQ(status->GetValue(), MConfig::GetStatusBar() != 0);

  const vesk_color *theme_before = current_button_theme;
  layout->SetSelection(layout_chosen);
  buttons->SetSelection(0);  // Red
  const bool status_was = status->GetValue();
  status->SetValue(!status_was);
  press(wxID_APPLY);
  EXPECT_EQ(MConfig::GetLayout(), layout_chosen);
  EXPECT_TRUE(checked(MENU_LAYOUT_EMBEDDED + layout_chosen));
  EXPECT_FALSE(checked(MENU_LAYOUT_EMBEDDED + layout_before));
  EXPECT_EQ(MConfig::GetButtonTheme(), menu_theme_values[0]);
  EXPECT_TRUE(checked(MENU_BUTTON_COLOR_FIRST));
  EXPECT_NE(current_button_theme, theme_before);
  EXPECT_EQ(MConfig::GetStatusBar() != 0, !status_was);
  EXPECT_EQ(checked(MENU_STATUS_BAR), !status_was);

  // The menu changes it back; the window, opened again, shows that.
  press(wxID_OK);
  wxTheApp->ProcessIdle();
  choose(MENU_LAYOUT_EMBEDDED + layout_before);
  choose(MENU_PREFERENCES_WINDOW);
  EXPECT_EQ(control<wxChoice>("Layout")->GetSelection(), layout_before);
  EXPECT_EQ(control<wxChoice>("Button colours")->GetSelection(), 0);
}

TEST_F(Preferences, SoundLevelsAndARefusedAddressAppliesNothing)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  wxSlider *volume = control<wxSlider>("Volume");
  wxCheckBox *mute = control<wxCheckBox>("Mute");
  wxTextCtrl *address = control<wxTextCtrl>("Game server address");
  wxStaticText *problem = control<wxStaticText>("Game server address problem");
  ASSERT_TRUE(volume && mute && address && problem);
  EXPECT_EQ(volume->GetValue(), 100);
  const std::string address_before = connect_address;

  volume->SetValue(40);
  address->SetValue("bad host");
  press(wxID_OK);
  // Refused: the window stays, says why next to the field, applies nothing.
  EXPECT_NE(preferences_window_shown(), nullptr);
  EXPECT_TRUE(problem->IsShown());
  EXPECT_FALSE(problem->GetLabel().empty());
  EXPECT_EQ(MConfig::GetVolume(), 100);
  EXPECT_EQ(connect_address, address_before);

  address->SetValue("game.example.org");
  mute->SetValue(true);
  press(wxID_APPLY);
  EXPECT_FALSE(problem->IsShown());
  EXPECT_EQ(MConfig::GetVolume(), 40);
  EXPECT_EQ(MConfig::GetMute(), 1);
  EXPECT_EQ(connect_address, "game.example.org");
}

TEST_F(Preferences, SpeechPageSetsTheCharactersSpeechSettings)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  wxCheckBox *speak = control<wxCheckBox>("Speak the game's text");
  wxSlider *rate = control<wxSlider>("Speech rate (slowest -100, fastest 100)");
  wxSpinCtrl *hp = control<wxSpinCtrl>("Speak health when it falls by this percentage of the most (0: never)");
  wxCheckBox *area = control<wxCheckBox>("Speak the area's name when it changes");
  ASSERT_TRUE(speak && rate && hp && area);
  EXPECT_FALSE(speak->GetValue());
  EXPECT_EQ(hp->GetValue(), 0);
  rate->SetValue(-30);
  hp->SetValue(25);
  area->SetValue(true);
  press(wxID_APPLY);
  EXPECT_EQ(MConfig::GetSpeechRate(), -30);
  EXPECT_EQ(MConfig::GetSpeechHpDrop(), 25);
  EXPECT_EQ(MConfig::GetSpeechAreaChange(), 1);
  EXPECT_EQ(MConfig::GetSpeechEnable(), 0);  // left as it was
}

// The output device is chosen from the devices present, the default first;
// a chosen device that has gone is shown as chosen and marked, and applying
// the window leaves it chosen. The Test button says why it cannot play
// while sound is off.
TEST_F(Preferences, OutputDeviceChoiceAndTestButton)
{
  open_window();
  MConfig::SetAudioDevice("Gone DAC");
  choose(MENU_PREFERENCES_WINDOW);
  wxChoice *device = control<wxChoice>("Output device");
  wxButton *test = control<wxButton>("Test sound");
  wxStaticText *test_problem = control<wxStaticText>("Test sound problem");
  ASSERT_TRUE(device && test && test_problem);
  ASSERT_GE(device->GetCount(), 2u);
  EXPECT_EQ(device->GetString(0), "Default device");
  EXPECT_EQ(device->GetStringSelection(), "Gone DAC (not present)");
  press(wxID_APPLY);
  EXPECT_EQ(MConfig::GetAudioDevice(), "Gone DAC");

  ASSERT_EQ(MConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(test_problem->IsShown());
  click(test);
  EXPECT_TRUE(test_problem->IsShown());
  EXPECT_EQ(test_problem->GetLabel(), "Sounds are off: tick \"Enable sounds\" and apply first.");

  // The default device chosen again (taken even where no device opens, as
  // here): kept as no name.
  device->SetSelection(0);
  press(wxID_OK);
  EXPECT_EQ(MConfig::GetAudioDevice(), "");
  EXPECT_EQ(preferences_window_shown(), nullptr);
}

// The remembered server identities are listed with their fingerprints;
// Forget removes the selected one from the file at once, keeping every
// other line, and says so when nothing is selected.
TEST_F(Preferences, ForgetRemovesTheSelectedServerIdentity)
{
  open_window();
  const std::string path = std::string(vesk_client_get_config_directory_path()) + "/known_servers.txt";
  const std::string a(64, 'a'), b(64, 'b');
  write_file(path, "# kept\nalpha.example.org 4000 " + a + "\nnot a server line\nbeta.example.org 5000 " + b + "\n");
  choose(MENU_PREFERENCES_WINDOW);
  wxListCtrl *list = control<wxListCtrl>("Remembered server identities");
  wxButton *forget = control<wxButton>("Forget the selected server identity");
  wxStaticText *problem = control<wxStaticText>("Remembered server identities problem");
  ASSERT_TRUE(list && forget && problem);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "alpha.example.org");
  EXPECT_EQ(list->GetItemText(0, 1), "4000");
  std::string fingerprint = "SHA256:AA";
  for (int i = 1; i < 32; ++i)
    fingerprint += ":AA";
  EXPECT_EQ(list->GetItemText(0, 2), fingerprint);
  EXPECT_EQ(list->GetItemText(1, 0), "beta.example.org");

  click(forget);
  EXPECT_TRUE(problem->IsShown());
  EXPECT_EQ(problem->GetLabel(), "Select a server to forget.");
  EXPECT_EQ(list->GetItemCount(), 2);

  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  click(forget);
  EXPECT_FALSE(problem->IsShown());
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0), "beta.example.org");
  EXPECT_EQ(read_file(path), "# kept\nnot a server line\nbeta.example.org 5000 " + b + "\n");
}

TEST_F(Preferences, LoggingAndReconnectActAsTheirMenuItemsDo)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  wxCheckBox *log = control<wxCheckBox>("Log the session (kept on for this character)");
  wxCheckBox *reconnect = control<wxCheckBox>("Reconnect automatically after a dropped connection");
  ASSERT_TRUE(log && reconnect);
  EXPECT_EQ(log->GetValue(), mw->session_logging);
  EXPECT_EQ(reconnect->GetValue(), auto_reconnect != 0);
  const bool logging_was = mw->session_logging;
  const int reconnect_was = auto_reconnect;

  log->SetValue(!logging_was);
  reconnect->SetValue(reconnect_was == 0);
  press(wxID_APPLY);
  EXPECT_EQ(mw->session_logging, !logging_was);
  EXPECT_EQ(checked(MENU_FILE_LOG_SESSION), !logging_was);
  EXPECT_EQ(auto_reconnect, reconnect_was == 0 ? 1 : 0);
  EXPECT_EQ(checked(MENU_FILE_AUTO_RECONNECT), reconnect_was == 0);

  // Back again; the window, opened again, shows the values the menu gives.
  log->SetValue(logging_was);
  reconnect->SetValue(reconnect_was != 0);
  press(wxID_OK);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(mw->session_logging, logging_was);
  EXPECT_EQ(auto_reconnect, reconnect_was);
  choose(MENU_FILE_AUTO_RECONNECT);
  choose(MENU_PREFERENCES_WINDOW);
  EXPECT_EQ(control<wxCheckBox>("Reconnect automatically after a dropped connection")->GetValue(),
            reconnect_was == 0);
  choose(MENU_FILE_AUTO_RECONNECT);
}

// A label's mnemonic moves the focus to the control after the label among
// its siblings (the toolkit's rule): on every page each label with a
// mnemonic comes just before the control it names.
TEST_F(Preferences, EachLabelComesJustBeforeItsControl)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *w = preferences_window_shown();
  ASSERT_NE(w, nullptr);
  int checked = 0;
  for (size_t p = 0; p < w->book()->GetPageCount(); ++p) {
    const wxWindowList &children = w->book()->GetPage(p)->GetChildren();
    for (auto it = children.begin(); it != children.end(); ++it) {
      auto *label = dynamic_cast<wxStaticText *>(*it);
      if (!label || label->GetLabel().Find('&') == wxNOT_FOUND)
        continue;
      const wxString name = wxStripMenuCodes(label->GetLabel(), wxStrip_Mnemonics);
      wxWindow *named = wxWindow::FindWindowByName(name, w);
      if (!named || named == label)
        continue;
      auto next = it;
      ++next;
      ASSERT_NE(next, children.end()) << name;
      EXPECT_TRUE(*next == named || *next == named->GetParent()) << name << " is followed by " << (*next)->GetName();
      ++checked;
    }
  }
  EXPECT_GT(checked, 5);
}

// Ctrl+Page Down and Ctrl+Page Up (and Ctrl+Tab, Ctrl+Shift+Tab) turn the
// pages wherever the focus is.
TEST_F(Preferences, ControlPageKeysTurnThePages)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *w = preferences_window_shown();
  ASSERT_NE(w, nullptr);
  auto press_key = [&](int code, bool shift) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.m_controlDown = true;
    event.m_shiftDown = shift;
    event.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(event);
  };
  struct {
    int code;
    bool shift;
    int page;
  } steps[] = {{WXK_PAGEDOWN, false, 1}, {WXK_PAGEDOWN, false, 2}, {WXK_PAGEUP, false, 1},
               {WXK_TAB, false, 2},      {WXK_TAB, true, 1},       {WXK_PAGEUP, false, 0}};
  w->book()->SetSelection(0);
  for (const auto &s : steps) {
    press_key(s.code, s.shift);
    EXPECT_EQ(w->book()->GetSelection(), s.page) << s.code << (s.shift ? " with Shift" : "");
  }
}

namespace {

// Whether `widget` is inside `control` (its own widgets, theirs or its
// child windows').
bool widget_of(wxWindow *control, GtkWidget *widget)
{
  if (!widget)
    return false;
  for (GtkWidget *own : {control->GetConnectWidget(), control->GetHandle()})
    if (own && (widget == own || gtk_widget_is_ancestor(widget, own)))
      return true;
  for (wxWindow *child : control->GetChildren())
    if (widget_of(child, widget))
      return true;
  return false;
}

// Lets the toolkit map what was shown.
void settle()
{
  for (int i = 0; i < 20; ++i) {
    while (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    wxTheApp->ProcessPendingEvents();
    wxMilliSleep(5);
  }
}

} // namespace

// Every label's mnemonic, as Alt and its letter reach the toolkit, puts the
// focus into the control the label names, on every page; the remembered
// server identities list (a list view built of child windows) included,
// which Tab from the control before it reaches as well.
TEST_F(Preferences, EachMnemonicAndTabPutTheFocusIntoTheControl)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *w = preferences_window_shown();
  ASSERT_NE(w, nullptr);
  w->Raise();
  GtkWindow *toplevel = GTK_WINDOW(w->GetHandle());
  int checked = 0;
  bool list_checked = false;
  for (size_t p = 0; p < w->book()->GetPageCount(); ++p) {
    w->book()->SetSelection(p);
    settle();
    for (wxWindow *child : w->book()->GetPage(p)->GetChildren()) {
      auto *label = dynamic_cast<wxStaticText *>(child);
      const int amp = label ? label->GetLabel().Find('&') : wxNOT_FOUND;
      if (amp == wxNOT_FOUND || amp + 1 >= (int)label->GetLabel().length())
        continue;
      const wxString name = wxStripMenuCodes(label->GetLabel(), wxStrip_Mnemonics);
      wxWindow *named = wxWindow::FindWindowByName(name, w);
      if (!named || named == label)
        continue;
      SCOPED_TRACE(name.utf8_string());
      gtk_window_set_focus(toplevel, nullptr);
      const guint key = gdk_unicode_to_keyval(wxTolower(label->GetLabel()[(size_t)amp + 1]));
      EXPECT_TRUE(gtk_window_mnemonic_activate(toplevel, key, GDK_MOD1_MASK));
      EXPECT_TRUE(widget_of(named, gtk_window_get_focus(toplevel)))
          << "the focus is in "
          << (gtk_window_get_focus(toplevel) ? G_OBJECT_TYPE_NAME(gtk_window_get_focus(toplevel)) : "nothing");
      if (dynamic_cast<wxListCtrl *>(named)) {
        list_checked = true;
        // Tab from the control before it in the tab order.
        wxWindow *before = named->GetPrevSibling();
        while (before && dynamic_cast<wxStaticText *>(before))
          before = before->GetPrevSibling();
        ASSERT_NE(before, nullptr);
        before->SetFocus();
        settle();
        gtk_widget_child_focus(GTK_WIDGET(toplevel), GTK_DIR_TAB_FORWARD);
        EXPECT_TRUE(widget_of(named, gtk_window_get_focus(toplevel)))
            << "Tab from " << before->GetName() << " reaches "
            << (gtk_window_get_focus(toplevel) ? G_OBJECT_TYPE_NAME(gtk_window_get_focus(toplevel)) : "nothing");
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 5);
  EXPECT_TRUE(list_checked);
}
