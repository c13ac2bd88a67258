// The Preferences window: one page per group of settings, each control
// showing the current value of a setting. OK and Apply first check every
// page and apply nothing while a value is refused (the reason shows next to
// the control); then each page applies its changes the way the matching menu
// item does, so the menus' check marks follow. Cancel closes without
// applying.
//
// A page is a preferences_page; the pages the window shows are listed in
// one place, preferences_page_makers() in preferences_window.cpp.
#ifndef OMBRITH_APP_PREFERENCES_WINDOW_H
#define OMBRITH_APP_PREFERENCES_WINDOW_H

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

class vesk_mw;
class wxBookCtrlBase;
class wxStaticText;
class wxWindow;

class preferences_page {
public:
  virtual ~preferences_page() = default;
  // The page's title on its tab.
  virtual const char *title() const = 0;
  // Creates the page's controls on `panel`, showing the current values.
  virtual void build(wxWindow *panel) = 0;
  // Checks the values; a refused one shows its reason next to its control
  // and makes this return false.
  virtual bool check() { return true; }
  // Applies what changed.
  virtual void apply(vesk_mw &mw) = 0;
};

class vesk_preferences_window : public wxDialog {
public:
  explicit vesk_preferences_window(vesk_mw &mw);
  ~vesk_preferences_window() override;
  // Checks every page, then applies them all; false (and nothing applied)
  // when a page refused a value.
  bool apply_all();
  wxBookCtrlBase *book() const { return book_; }

private:
  void on_button(class wxCommandEvent &event);
  void on_close(class wxCloseEvent &event);
  void close();
  vesk_mw &mw_;
  wxBookCtrlBase *book_;
  std::vector<std::unique_ptr<preferences_page>> pages_;
};

// Opens the window (one at a time; an open one comes to the front).
vesk_preferences_window *show_preferences_window(vesk_mw &mw);
// The open window, or null.
vesk_preferences_window *preferences_window_shown();

// A control's name for assistive technology (at-spi through ATK) and for
// wxWindow::FindWindowByName; the label's mnemonic marker is left out.
void set_accessible_name(wxWindow *control, const wxString &label);

// Makes `label`'s mnemonic move the focus to `control` (and tells assistive
// technology that the label names it).
void label_control(wxStaticText *label, wxWindow *control);

// A line next to a control that says why its value was refused; hidden
// while there is nothing to say.
wxStaticText *make_problem_line(wxWindow *parent, const wxString &name);
void show_problem(wxStaticText *line, const wxString &text);

#endif
