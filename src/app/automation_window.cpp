/*
 * Builds and runs the one automation dialog: a notebook page for each kind, made from the labels
 * table, plus a groups checklist and a Close button that every page shares. Each page has a list,
 * entry fields, Add, Change and Remove buttons, a status line and, for aliases and triggers, a
 * test field. Every view reads the automation definitions of MConfig::current(). refresh() copies
 * them into engine_ for the tests and refills the lists and groups. It runs after each edit, after
 * a group is switched and whenever the dialog is activated. open_window tracks the dialog that is
 * open; close() and the destructor clear it.
 */
#include "app/automation_window.h"

#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/automation.h"
#include "app/main_window.h"
#include "app/preferences_window.h"
#include "config/config_store.h"
#include "input/automation_edit.h"

namespace {

// The labels of a page's controls. Mnemonics are unique within a page and
// leave U and C to the groups list and the Close button, which every page
// shares.
struct page_labels {
  // The notebook tab text; it is also the panel's name and starts the list's accessible name.
  const char *tab;
  const char *noun;  // starts the controls' accessible names
  // Mnemonic labels for the list, the name field, the body field and the test field; test is null
  // for Keys, and build_page then leaves out the test row.
  const char *list, *name, *body, *test;
};

// Indexed by page_kind, so the rows must stay in the order ALIASES, KEYS, TRIGGERS.
const page_labels labels[vesk_automation_window::PAGE_COUNT] = {
    {"Aliases", "Alias", "A&liases", "&Name (the word to type)", "Co&mmands (separated by ;, with %1..%9 and %*)",
     "&Test a command"},
    {"Keys", "Key", "&Keys", "K&ey (F5, Ctrl+K, Alt+KP_5)", "Co&mmand", nullptr},
    {"Triggers", "Trigger", "Tri&ggers", "&Pattern (text or regular expression)",
     "Acti&on (highlight [line] COLOUR [on COLOUR], gag, sound NAME, send COMMAND, speak)", "&Test a line"},
};

// A null control reads as an empty string, so callers need no check for fields that a page lacks.
std::string text_of(wxTextCtrl *t) { return t ? t->GetValue().utf8_string() : std::string(); }

wxString from_utf8(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

// Example: an enabled entry in the switched-off group "combat" gives "  [combat, group off]"; a
// disabled entry with no group gives "  (off)".
std::string suffix(const automation_defs &defs, const std::string &group, bool enabled)
{
  std::string s;
  if (!group.empty())
    s += "  [" + group + (defs.group_enabled(group) ? "" : ", group off") + "]";
  if (!enabled)
    s += "  (off)";
  return s;
}

// A label whose mnemonic moves the focus to `control` (the toolkit also
// tells assistive technology that the label is the control's).
wxStaticText *label_for(wxWindow *panel, const char *text, wxWindow *control)
{
  // The panel owns the new label; it is placed and linked to the control here, but adding it to a
  // sizer is left to the caller.
  wxStaticText *label = new wxStaticText(panel, wxID_ANY, text);
  // Just before its control in the tab order, as on the screen: the toolkit
  // gives a label's mnemonic to the control that follows it.
  if (control->GetParent() == panel)
    label->MoveBeforeInTabOrder(control);
  // Without this link, assistive technology would not read the label as the control's name.
  label_control(label, control);
  return label;
}

// A label and its control, whose accessible name is `name`.
void add_row(wxWindow *panel, wxSizer *sizer, const char *label, wxWindow *control, const wxString &name)
{
  // The label goes in first, so it sits above the control, which stretches across the column.
  sizer->Add(label_for(panel, label, control), 0, wxLEFT | wxRIGHT | wxTOP, 4);
  sizer->Add(control, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  set_accessible_name(control, name);
}

// The one dialog that show_automation_window reuses; null while none is open.
vesk_automation_window *open_window = nullptr;

} // namespace

// Creates the dialog only when none exists; otherwise the same one is brought to the front.
vesk_automation_window *show_automation_window(vesk_mw &mw)
{
  if (!open_window)
    open_window = new vesk_automation_window(mw);
  // Refills an existing dialog as well, because the definitions may have changed since it was last
  // filled.
  open_window->refresh();
  open_window->Show();
  open_window->Raise();
  return open_window;
}

vesk_automation_window *automation_window_shown() { return open_window; }

// Clears open_window when close() did not, so show_automation_window does not hand back a deleted
// dialog.
vesk_automation_window::~vesk_automation_window()
{
  if (open_window == this)
    open_window = nullptr;
}

vesk_automation_window::vesk_automation_window(vesk_mw &mw)
    : wxDialog(&mw, wxID_ANY, "Aliases, Macros and Triggers", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "Aliases, Macros and Triggers"),
      mw_(mw)
{
  wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
  wxNotebook *notebook = new wxNotebook(this, wxID_ANY);
  notebook->SetName("Kinds");
  book_ = notebook;
  // kind is set before build_page, which reads labels[p.kind] and branches on the kind.
  for (int k = 0; k < PAGE_COUNT; ++k) {
    pages_[k].kind = (page_kind)k;
    wxPanel *panel = new wxPanel(notebook, wxID_ANY);
    panel->SetName(labels[k].tab);
    build_page(pages_[k], panel);
    notebook->AddPage(panel, labels[k].tab);
  }
  top->Add(notebook, 1, wxEXPAND | wxALL, 6);

  // The height of 90 keeps a few groups visible without taking room from the notebook.
  groups_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 90));
  top->Add(label_for(this, "Gro&ups (checked: on)", groups_), 0, wxLEFT | wxRIGHT, 10);
  set_accessible_name(groups_, "Groups (checked: on)");
  // A check toggles a group at once; unchecking does not wait for Close.
  groups_->Bind(wxEVT_CHECKLISTBOX, &vesk_automation_window::on_group_checked, this);
  top->Add(groups_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

  wxButton *close_button = new wxButton(this, wxID_CLOSE, "&Close");
  set_accessible_name(close_button, "Close");
  close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { close(); });
  // With this, Escape has the same effect as pressing Close.
  SetEscapeId(wxID_CLOSE);
  top->Add(close_button, 0, wxALIGN_RIGHT | wxALL, 6);

  SetSizerAndFit(top);
  // The title-bar close also goes through close(), so open_window is cleared before destruction.
  Bind(wxEVT_CLOSE_WINDOW, &vesk_automation_window::on_close, this);
  // Definitions may have been changed by client commands while the dialog was in the background.
  Bind(wxEVT_ACTIVATE, &vesk_automation_window::on_activate, this);
  // Fills the new dialog; show_automation_window calls refresh() again right after.
  refresh();
}

void vesk_automation_window::build_page(page &p, wxWindow *panel)
{
  const page_labels &l = labels[p.kind];
  const wxString noun = l.noun;
  wxBoxSizer *columns = new wxBoxSizer(wxHORIZONTAL);

  wxBoxSizer *left = new wxBoxSizer(wxVERTICAL);
  p.list = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(320, 260));
  left->Add(label_for(panel, l.list, p.list), 0, wxLEFT | wxRIGHT | wxTOP, 4);
  left->Add(p.list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  set_accessible_name(p.list, wxString(l.tab) + " list");
  // The lambdas keep &p; p lives in the member array pages_, so the reference stays valid as long
  // as the dialog exists.
  p.list->Bind(wxEVT_LISTBOX, [this, &p](wxCommandEvent &) { show_entry(p); });
  columns->Add(left, 1, wxEXPAND);

  wxBoxSizer *right = new wxBoxSizer(wxVERTICAL);
  p.name = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(360, -1));
  add_row(panel, right, l.name, p.name, noun + (p.kind == ALIASES ? " name" : p.kind == KEYS ? " key" : " pattern"));
  p.name_problem = make_problem_line(panel, noun + " problem with the " +
                                                (p.kind == ALIASES ? "name" : p.kind == KEYS ? "key" : "pattern"));
  right->Add(p.name_problem, 0, wxLEFT | wxRIGHT, 4);
  // Only triggers get the regex box; put reads p.regex only on the Triggers page, and show_entry
  // checks it for null.
  if (p.kind == TRIGGERS) {
    p.regex = new wxCheckBox(panel, wxID_ANY, "Regular e&xpression");
    set_accessible_name(p.regex, "Trigger pattern is a regular expression");
    right->Add(p.regex, 0, wxALL, 4);
  }
  p.body = new wxTextCtrl(panel, wxID_ANY);
  add_row(panel, right, l.body, p.body,
          noun + (p.kind == ALIASES ? " commands" : p.kind == KEYS ? " command" : " action"));
  p.body_problem = make_problem_line(panel, noun + " problem with the " +
                                                (p.kind == ALIASES ? "commands" : p.kind == KEYS ? "command" : "action"));
  right->Add(p.body_problem, 0, wxLEFT | wxRIGHT, 4);
  p.group = new wxTextCtrl(panel, wxID_ANY);
  add_row(panel, right, "Group of the entr&y (empty: none)", p.group, noun + " group");
  p.enabled = new wxCheckBox(panel, wxID_ANY, "&Switched on");
  // New entries start switched on.
  p.enabled->SetValue(true);
  set_accessible_name(p.enabled, noun + " on");
  right->Add(p.enabled, 0, wxALL, 4);

  wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
  struct button_def {
    const char *label, *name;
    std::function<void()> act;
  } defs[] = {
      {"&Add", "Add", [this, &p] { put(p, false); }},
      {"C&hange", "Change", [this, &p] { put(p, true); }},
      {"&Remove", "Remove", [this, &p] { remove(p); }},
  };
  for (button_def &d : defs) {
    wxButton *b = new wxButton(panel, wxID_ANY, d.label);
    set_accessible_name(b, noun + " " + wxString(d.name).Lower());
    // Copied out because defs is a local array that is gone once build_page returns; the button
    // keeps its own copy.
    std::function<void()> act = d.act;
    b->Bind(wxEVT_BUTTON, [act](wxCommandEvent &) { act(); });
    buttons->Add(b, 0, wxALL, 4);
  }
  right->Add(buttons, 0);
  p.status = new wxStaticText(panel, wxID_ANY, wxEmptyString);
  p.status->SetName(noun + " status");
  right->Add(p.status, 0, wxEXPAND | wxALL, 4);

  // l.test is null for Keys, so p.test and p.test_result stay null there, and update_test returns
  // at once.
  if (l.test) {
    p.test = new wxTextCtrl(panel, wxID_ANY);
    add_row(panel, right, l.test, p.test, noun + (p.kind == ALIASES ? " test command" : " test line"));
    p.test_result = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 70),
                                   wxTE_MULTILINE | wxTE_READONLY);
    set_accessible_name(p.test_result, noun + " test result");
    right->Add(p.test_result, 0, wxEXPAND | wxALL, 4);
    p.test->Bind(wxEVT_TEXT, [this, &p](wxCommandEvent &) { update_test(p); });
  }
  columns->Add(right, 1, wxEXPAND);
  panel->SetSizer(columns);
}

void vesk_automation_window::refresh()
{
  character_config *c = MConfig::current();
  // With no character logged in, the engine gets empty definitions, so the tests show nothing
  // matching.
  engine_.set_definitions(c ? c->automation : automation_defs());
  for (page &p : pages_) {
    fill_list(p);
    update_test(p);
  }
  fill_groups();
}

// Rebuilds a page's rows from the current definitions, with each entry's group and on/off state
// added by suffix().
void vesk_automation_window::fill_list(page &p)
{
  const character_config *c = MConfig::current();
  // Falls back to engine_'s copy, which refresh() has just emptied, when there is no character.
  const automation_defs &d = c ? c->automation : engine_.definitions();
  // Read before Set(), which discards the selection.
  int selected = p.list->GetSelection();
  wxArrayString rows;
  switch (p.kind) {
  case ALIASES:
    for (const alias_def &a : d.aliases)
      rows.Add(from_utf8(a.name + " = " + a.body + suffix(d, a.group, a.enabled)));
    break;
  case KEYS:
    for (const macro_def &m : d.macros)
      rows.Add(from_utf8(m.key + " = " + m.command + suffix(d, m.group, m.enabled)));
    break;
  case TRIGGERS:
    for (const trigger_def &t : d.triggers)
      rows.Add(from_utf8((t.regex ? "/" + t.pattern + "/" : t.pattern) + " => " + t.action +
                         suffix(d, t.group, t.enabled)));
    break;
  default:
    break;
  }
  // Entries added or removed elsewhere (a client command) move the rows:
  // the choice is dropped then, so that Change and Remove never act on
  // another entry than the one chosen.
  const bool same_entries = rows.size() == p.list->GetCount();
  // Rows that have not changed are left alone, which keeps the selection and scroll position.
  if (rows != p.list->GetStrings())
    p.list->Set(rows);
  // Example: with 5 rows and row 2 chosen, an edit in place keeps row 2 chosen; if another entry
  // is added, there are 6 rows and the choice is dropped.
  if (same_entries && selected != wxNOT_FOUND && selected < (int)rows.size())
    p.list->SetSelection(selected);
}

// Copies the chosen entry into the fields. If there is no character or no choice, or the index is
// past the current definitions, the fields are left as they were.
void vesk_automation_window::show_entry(page &p)
{
  const character_config *c = MConfig::current();
  int i = p.list->GetSelection();
  if (!c || i == wxNOT_FOUND)
    return;
  const automation_defs &d = c->automation;
  std::string name, body, group;
  bool enabled = true, regex = false;
  if (p.kind == ALIASES && i < (int)d.aliases.size()) {
    const alias_def &a = d.aliases[(size_t)i];
    name = a.name, body = a.body, group = a.group, enabled = a.enabled;
  } else if (p.kind == KEYS && i < (int)d.macros.size()) {
    const macro_def &m = d.macros[(size_t)i];
    name = m.key, body = m.command, group = m.group, enabled = m.enabled;
  } else if (p.kind == TRIGGERS && i < (int)d.triggers.size()) {
    const trigger_def &t = d.triggers[(size_t)i];
    name = t.pattern, body = t.action, group = t.group, enabled = t.enabled, regex = t.regex;
  } else {
    return;
  }
  // ChangeValue, not SetValue, so no text events are sent while the fields are filled.
  p.name->ChangeValue(from_utf8(name));
  p.body->ChangeValue(from_utf8(body));
  p.group->ChangeValue(from_utf8(group));
  p.enabled->SetValue(enabled);
  if (p.regex)
    p.regex->SetValue(regex);
  // Problems shown for the previous entry do not apply to this one.
  show_problem(p.name_problem, wxString());
  show_problem(p.body_problem, wxString());
}

void vesk_automation_window::put(page &p, bool change)
{
  // Old problems are cleared first, so only the ones from this attempt show.
  show_problem(p.name_problem, wxString());
  show_problem(p.body_problem, wxString());
  character_config *c = MConfig::current();
  if (!c) {
    p.status->SetLabel("There are no character settings to keep them in yet: log in first.");
    return;
  }
  // -1 asks the put_* functions to add; Change passes the chosen row instead.
  int index = -1;
  if (change) {
    index = p.list->GetSelection();
    if (index == wxNOT_FOUND) {
      p.status->SetLabel("Choose the entry to change in the list first.");
      return;
    }
  }
  // The edit is made on a copy: a refused entry leaves everything as it was.
  automation_defs copy = c->automation;
  automation_edit_result r;
  const std::string name = text_of(p.name), body = text_of(p.body), group = text_of(p.group);
  const bool on = p.enabled->GetValue();
  switch (p.kind) {
  case ALIASES:
    r = put_alias(copy, index, alias_def{name, body, group, on});
    break;
  case KEYS:
    r = put_macro(copy, index, macro_def{name, body, group, on});
    break;
  case TRIGGERS:
    r = put_trigger(copy, index, trigger_def{name, p.regex->GetValue(), body, group, on});
    break;
  default:
    return;
  }
  // The result names the field at fault: the name field when it is AUTOMATION_FIELD_NAME, the body
  // field otherwise. That field gets the message and the focus.
  if (!r.ok()) {
    show_problem(r.field == AUTOMATION_FIELD_NAME ? p.name_problem : p.body_problem, from_utf8(r.error));
    p.status->SetLabel(wxString(labels[p.kind].noun) + " not " + (change ? "changed" : "added") + ".");
    (r.field == AUTOMATION_FIELD_NAME ? p.name : p.body)->SetFocus();
    return;
  }
  // Only an accepted edit replaces the character's definitions.
  c->automation = std::move(copy);
  automation_definitions_changed();
  refresh();
  // Change selects the same row again; Add selects the last row of the refilled list.
  int at = change ? index : (int)p.list->GetCount() - 1;
  if (at >= 0 && at < (int)p.list->GetCount()) {
    p.list->SetSelection(at);
    show_entry(p);
  }
  p.status->SetLabel(wxString(labels[p.kind].noun) + " " + (change ? "changed." : "added."));
  // The problem and status labels may change their text length, so the layout is redone.
  Layout();
}

void vesk_automation_window::remove(page &p)
{
  character_config *c = MConfig::current();
  int i = p.list->GetSelection();
  if (!c || i == wxNOT_FOUND) {
    p.status->SetLabel("Choose the entry to remove in the list first.");
    return;
  }
  automation_defs &d = c->automation;
  // Removal cannot be refused, so it works on the definitions directly, with no copy.
  if (p.kind == ALIASES && i < (int)d.aliases.size())
    d.aliases.erase(d.aliases.begin() + i);
  else if (p.kind == KEYS && i < (int)d.macros.size())
    d.macros.erase(d.macros.begin() + i);
  else if (p.kind == TRIGGERS && i < (int)d.triggers.size())
    d.triggers.erase(d.triggers.begin() + i);
  else
    return;
  automation_definitions_changed();
  // Cleared before refresh() so that fill_list has no old choice to carry over.
  p.list->SetSelection(wxNOT_FOUND);
  refresh();
  const int count = (int)p.list->GetCount();
  if (count > 0) {
    // The row that now has the removed one's index is chosen. Example: with 3 rows, removing index
    // 2 leaves 2 rows and selects index 1.
    p.list->SetSelection(i < count ? i : count - 1);
    show_entry(p);
  }
  p.status->SetLabel(wxString(labels[p.kind].noun) + " removed.");
}

// Shows in test_result what the sample would do: explain_command for aliases, explain_line for
// triggers, both run against engine_'s copy of the definitions.
void vesk_automation_window::update_test(page &p)
{
  if (!p.test)
    return;
  const std::string sample = text_of(p.test);
  std::string result;
  // An empty sample clears the result rather than explaining nothing.
  if (!sample.empty())
    result = p.kind == ALIASES ? explain_command(engine_, sample) : explain_line(engine_, sample);
  p.test_result->ChangeValue(from_utf8(result));
}

// group_names_ mirrors the checklist rows, so on_group_checked can map a row index back to a group
// name.
void vesk_automation_window::fill_groups()
{
  const character_config *c = MConfig::current();
  const automation_defs &d = c ? c->automation : engine_.definitions();
  const std::vector<std::string> names = d.group_names();
  // The rows are rebuilt only when the names change; the checks are set again every time.
  if (names != group_names_) {
    group_names_ = names;
    wxArrayString rows;
    for (const std::string &n : names)
      rows.Add(from_utf8(n));
    groups_->Set(rows);
  }
  for (size_t i = 0; i < names.size(); ++i)
    groups_->Check((unsigned)i, d.group_enabled(names[i]));
}

void vesk_automation_window::on_group_checked(wxCommandEvent &event)
{
  character_config *c = MConfig::current();
  // The event's integer is the row that was toggled.
  int i = event.GetInt();
  if (!c || i < 0 || i >= (int)group_names_.size())
    return;
  // The new state is taken from the checklist itself, which has already toggled.
  c->automation.set_group_enabled(group_names_[(size_t)i], groups_->IsChecked((unsigned)i));
  automation_definitions_changed();
  refresh();
}

void vesk_automation_window::on_activate(wxActivateEvent &event)
{
  if (event.GetActive())
    refresh();
  // Skip lets the default activation handling go on as well.
  event.Skip();
}

void vesk_automation_window::on_close(wxCloseEvent &) { close(); }

void vesk_automation_window::close()
{
  // Forgotten at once: the window is deleted only later.
  if (open_window == this)
    open_window = nullptr;
  // Destroy only schedules deletion, which is why open_window has to be cleared above.
  Destroy();
}
