// The window "Aliases, Macros and Triggers" on a real main window: it opens
// from its menu item, every control is named for assistive technology and
// the mnemonics of a page do not collide; entries added, changed and
// removed through its controls reach the running triggers and the character
// file; a bad regular expression is refused next to its field with the
// library's message and changes nothing; the test fields explain a command
// and a line; groups switch on and off.
#include <set>

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/automation_window.h"
#include "app/menu_ids.h"
#include "app/preferences_window.h"
#include "main_window_fixture.h"

namespace {

class AutomationWindow : public MainWindowTest {
protected:
  void TearDown() override
  {
    if (vesk_automation_window *w = automation_window_shown()) {
      w->Destroy();
      wxTheApp->ProcessIdle();
    }
    if (vesk_preferences_window *w = preferences_window_shown()) {
      w->Destroy();
      wxTheApp->ProcessIdle();
    }
    MainWindowTest::TearDown();
  }
  void log_in(const char *name)
  {
    mw->process_tagged_data("login", name, (int)strlen(name));
    mw->login_tick();
  }
  vesk_automation_window *open()
  {
    choose(MENU_AUTOMATION_WINDOW);
    return automation_window_shown();
  }
  template <class T> T *control(const char *name)
  {
    vesk_automation_window *w = automation_window_shown();
    wxWindow *found = w ? wxWindow::FindWindowByName(name, w) : nullptr;
    EXPECT_NE(dynamic_cast<T *>(found), nullptr) << name;
    return dynamic_cast<T *>(found);
  }
  void type(const char *name, const char *text) { control<wxTextCtrl>(name)->SetValue(wxString::FromUTF8(text)); }
  void press(const char *name)
  {
    wxButton *b = control<wxButton>(name);
    wxCommandEvent event(wxEVT_BUTTON, b->GetId());
    event.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(event);
  }
  void select(const char *list, int row)
  {
    wxListBox *l = control<wxListBox>(list);
    l->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, l->GetId());
    event.SetEventObject(l);
    event.SetInt(row);
    l->GetEventHandler()->ProcessEvent(event);
  }
  std::string label(const char *name) { return control<wxWindow>(name)->GetLabel().utf8_string(); }
  std::string value(const char *name) { return control<wxTextCtrl>(name)->GetValue().utf8_string(); }
  std::string saved() { return read_file(home.path() + "/Library/Ombrith/char_configs/Wren.cfg"); }
  const automation_defs &defs() { return MConfig::current()->automation; }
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

TEST_F(AutomationWindow, OpensFromTheMenuNamedAndWithoutCollidingMnemonics)
{
  open_window();
  vesk_automation_window *w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsShown());
  EXPECT_EQ(w->GetTitle(), "Aliases, Macros and Triggers");
  ASSERT_EQ(w->book()->GetPageCount(), 3u);
  EXPECT_EQ(w->book()->GetPageText(0), "Aliases");
  EXPECT_EQ(w->book()->GetPageText(1), "Keys");
  EXPECT_EQ(w->book()->GetPageText(2), "Triggers");
  // Choosing the item again brings back the same window.
  EXPECT_EQ(open(), w);

  for (size_t p = 0; p < w->book()->GetPageCount(); ++p) {
    SCOPED_TRACE(w->book()->GetPageText(p).utf8_string());
    std::vector<wxWindow *> all;
    collect(w->book()->GetPage(p), all);
    // U and C belong to the groups list and the Close button.
    std::set<wxChar> letters{'U', 'C'};
    for (wxWindow *c : all) {
      const wxString l = c->GetLabel();
      const int amp = l.Find('&');
      if ((dynamic_cast<wxStaticText *>(c) || dynamic_cast<wxButton *>(c) || dynamic_cast<wxCheckBox *>(c)) &&
          amp != wxNOT_FOUND && amp + 1 < (int)l.length()) {
        EXPECT_TRUE(letters.insert(wxToupper(l[(size_t)amp + 1])).second) << "mnemonic of " << l;
        // A label's mnemonic leads to its control.
        if (dynamic_cast<wxStaticText *>(c)) {
          EXPECT_NE(gtk_label_get_mnemonic_widget(GTK_LABEL(c->GetHandle())), nullptr) << l;
        }
      }
      const bool focusable = dynamic_cast<wxTextCtrl *>(c) || dynamic_cast<wxButton *>(c) ||
                             dynamic_cast<wxCheckBox *>(c) || dynamic_cast<wxListBox *>(c);
      if (focusable) {
        EXPECT_FALSE(atk_name(c).empty()) << "unnamed control " << l;
        EXPECT_EQ(atk_name(c), c->GetName().utf8_string());
      }
    }
  }
  EXPECT_NE(dynamic_cast<wxCheckListBox *>(wxWindow::FindWindowByName("Groups (checked: on)", w)), nullptr);

  // Escape's button, Close, closes it.
  press("Close");
  wxTheApp->ProcessIdle();
  EXPECT_EQ(automation_window_shown(), nullptr);
}

TEST_F(AutomationWindow, EntriesMadeInTheWindowReachTheTriggersAndTheFile)
{
  open_window();
  log_in("Wren");
  ASSERT_NE(open(), nullptr);

  // An alias, and what a command would do with it.
  type("Alias name", "gg");
  type("Alias commands", "gossip %*");
  type("Alias group", "chat");
  press("Alias add");
  ASSERT_EQ(defs().aliases.size(), 1u);
  EXPECT_EQ(defs().aliases[0], (alias_def{"gg", "gossip %*", "chat", true}));
  EXPECT_EQ(label("Alias status"), "Alias added.");
  type("Alias test command", "gg anyone for a pint?");
  EXPECT_EQ(value("Alias test result"), "Sends 1 command:\ngossip anyone for a pint?");
  EXPECT_NE(saved().find("gossip %*"), std::string::npos);

  // A key.
  type("Key key", "ctrl+f5");
  type("Key command", "look");
  press("Key add");
  ASSERT_EQ(defs().macros.size(), 1u);
  EXPECT_EQ(defs().macros[0].key, "Ctrl+F5");

  // A trigger that hides lines: the running engine takes it at once.
  type("Trigger pattern", "^spam (\\w+)");
  control<wxCheckBox>("Trigger pattern is a regular expression")->SetValue(true);
  type("Trigger action", "gag");
  press("Trigger add");
  ASSERT_EQ(defs().triggers.size(), 1u);
  EXPECT_TRUE(defs().triggers[0].regex);
  type("Trigger test line", "spam eggs");
  EXPECT_EQ(value("Trigger test result"), "Trigger /^spam (\\w+)/ matches \"spam eggs\": hides the line");
  const char text[] = "spam eggs\nbread and butter\n";
  mw->process_socket_data(text, (int)sizeof text - 1);
  EXPECT_EQ(shown().find("spam eggs"), std::string::npos) << shown();
  EXPECT_NE(shown().find("bread and butter"), std::string::npos) << shown();

  // Changed into a send through the list's selection.
  select("Triggers list", 0);
  EXPECT_EQ(value("Trigger pattern"), "^spam (\\w+)");
  type("Trigger action", "send eat %1");
  press("Trigger change");
  ASSERT_EQ(defs().triggers.size(), 1u);
  EXPECT_EQ(defs().triggers[0].action, "send eat %1");
  EXPECT_EQ(value("Trigger test result"), "Trigger /^spam (\\w+)/ matches \"spam eggs\": sends: eat eggs");
  EXPECT_NE(saved().find("send eat %1"), std::string::npos);

  // The group goes off from the groups list, and on again.
  wxCheckListBox *groups = control<wxCheckListBox>("Groups (checked: on)");
  ASSERT_EQ(groups->GetCount(), 1u);
  EXPECT_TRUE(groups->IsChecked(0));
  groups->Check(0, false);
  wxCommandEvent toggled(wxEVT_CHECKLISTBOX, groups->GetId());
  toggled.SetInt(0);
  groups->GetEventHandler()->ProcessEvent(toggled);
  EXPECT_FALSE(defs().group_enabled("chat"));
  EXPECT_EQ(value("Alias test result"), "No alias: sent as typed.");

  // Removed.
  select("Keys list", 0);
  press("Key remove");
  EXPECT_TRUE(defs().macros.empty());
  EXPECT_EQ(saved().find("Ctrl+F5"), std::string::npos);
}

TEST_F(AutomationWindow, RefusedEntriesShowWhyNextToTheFieldAndChangeNothing)
{
  open_window();
  log_in("Wren");
  ASSERT_NE(open(), nullptr);
  type("Trigger pattern", "fresh");
  type("Trigger action", "highlight yellow");
  press("Trigger add");
  ASSERT_EQ(defs().triggers.size(), 1u);
  const automation_defs before = defs();
  const std::string file_before = saved();

  // A bad regular expression: the library's message and the position.
  select("Triggers list", 0);
  type("Trigger pattern", "abc(def");
  control<wxCheckBox>("Trigger pattern is a regular expression")->SetValue(true);
  press("Trigger change");
  wxStaticText *problem = control<wxStaticText>("Trigger problem with the pattern");
  EXPECT_TRUE(problem->IsShown());
  EXPECT_NE(problem->GetLabel().Find("position 7"), wxNOT_FOUND) << problem->GetLabel();
  EXPECT_NE(problem->GetLabel().Find("missing closing parenthesis"), wxNOT_FOUND) << problem->GetLabel();
  EXPECT_FALSE(control<wxStaticText>("Trigger problem with the action")->IsShown());

  // A bad action is shown next to the action.
  type("Trigger pattern", "other");
  control<wxCheckBox>("Trigger pattern is a regular expression")->SetValue(false);
  type("Trigger action", "highlight nosuchcolour");
  press("Trigger add");
  EXPECT_FALSE(control<wxStaticText>("Trigger problem with the pattern")->IsShown());
  EXPECT_TRUE(control<wxStaticText>("Trigger problem with the action")->IsShown());

  // Change with nothing chosen, and an alias with a space in its name.
  control<wxListBox>("Aliases list")->SetSelection(wxNOT_FOUND);
  type("Alias name", "g g");
  type("Alias commands", "gossip");
  press("Alias change");
  EXPECT_EQ(label("Alias status"), "Choose the entry to change in the list first.");
  press("Alias add");
  EXPECT_TRUE(control<wxStaticText>("Alias problem with the name")->IsShown());

  EXPECT_TRUE(defs() == before);
  EXPECT_EQ(saved(), file_before);

  // A good entry afterwards clears the message.
  type("Trigger action", "highlight #ff8000");
  press("Trigger add");
  EXPECT_FALSE(control<wxStaticText>("Trigger problem with the action")->IsShown());
  EXPECT_EQ(defs().triggers.size(), 2u);
}

TEST_F(AutomationWindow, ThePreferencesWindowOpensIt)
{
  open_window();
  choose(MENU_PREFERENCES_WINDOW);
  vesk_preferences_window *prefs = preferences_window_shown();
  ASSERT_NE(prefs, nullptr);
  ASSERT_EQ(prefs->book()->GetPageText(prefs->book()->GetPageCount() - 1), "Automation");
  wxButton *b =
      dynamic_cast<wxButton *>(wxWindow::FindWindowByName("Edit aliases, macros and triggers...", prefs));
  ASSERT_NE(b, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, b->GetId());
  event.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(event);
  ASSERT_NE(automation_window_shown(), nullptr);
  EXPECT_TRUE(automation_window_shown()->IsShown());
}
