// The window "Aliases, Macros and Triggers": a list per kind (aliases, keys,
// triggers) over the current character's definitions, fields for an entry,
// Add / Change / Remove, the groups with their on/off switches, and a test
// field that shows what a sample command or received line would do. Every
// change is checked whole first (input/automation_edit.h): a refused entry
// shows its reason next to its field and changes nothing; a taken one goes
// to the running engine and the character file at once, as the client
// commands do.
#ifndef OMBRITH_APP_AUTOMATION_WINDOW_H
#define OMBRITH_APP_AUTOMATION_WINDOW_H

#include <wx/dialog.h>

#include "input/automation.h"

class vesk_mw;
class wxBookCtrlBase;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class vesk_automation_window : public wxDialog {
public:
  enum page_kind { ALIASES, KEYS, TRIGGERS, PAGE_COUNT };

  explicit vesk_automation_window(vesk_mw &mw);
  ~vesk_automation_window() override;

  wxBookCtrlBase *book() const { return book_; }
  // Shows the definitions as they are now (they may have been changed by
  // client commands or another character logging in).
  void refresh();

private:
  struct page {
    page_kind kind;
    wxListBox *list = nullptr;
    wxTextCtrl *name = nullptr, *body = nullptr, *group = nullptr;
    wxCheckBox *regex = nullptr, *enabled = nullptr;
    wxStaticText *name_problem = nullptr, *body_problem = nullptr, *status = nullptr;
    wxTextCtrl *test = nullptr, *test_result = nullptr;
  };
  void build_page(page &p, wxWindow *panel);
  void fill_list(page &p);
  void show_entry(page &p);
  void put(page &p, bool change);
  void remove(page &p);
  void update_test(page &p);
  void fill_groups();
  void on_group_checked(class wxCommandEvent &event);
  void on_close(class wxCloseEvent &event);
  void on_activate(class wxActivateEvent &event);
  void close();

  vesk_mw &mw_;
  wxBookCtrlBase *book_ = nullptr;
  page pages_[PAGE_COUNT];
  wxCheckListBox *groups_ = nullptr;
  std::vector<std::string> group_names_;
  // The definitions as the test fields see them.
  automation_engine engine_;
};

// Opens the window (one at a time; an open one comes to the front).
vesk_automation_window *show_automation_window(vesk_mw &mw);
// The open window, or null.
vesk_automation_window *automation_window_shown();

#endif
