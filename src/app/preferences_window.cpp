#include "app/preferences_window.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fontpicker.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/automation_window.h"
#include "app/main_window.h"
#include "app/menu_ids.h"
#include "audio/audio_output.h"
#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/font.h"
#include "net/ssl_context.h"

// ---------------------------------------------------------------- helpers

namespace {

// The widget that takes the keyboard focus for `control`: its own, or, for
// a control built of child windows that passes the focus on (the generic
// list view keeps it in its inner item window, not in the outer window),
// the first descendant's that can take it; null when none can.
GtkWidget *focus_widget(wxWindow *control)
{
  GtkWidget *own = control->GetConnectWidget();
  if (own && gtk_widget_get_can_focus(own))
    return own;
  for (wxWindow *child : control->GetChildren())
    if (GtkWidget *found = focus_widget(child))
      return found;
  return nullptr;
}

} // namespace

void set_accessible_name(wxWindow *control, const wxString &label)
{
  const wxString name = wxStripMenuCodes(label, wxStrip_Mnemonics);
  control->SetName(name);
  // wxGTK names the widget for CSS only; assistive technology reads the
  // ATK object's name. Set it on the widget that takes the focus (a slider
  // or a spin control sits inside a box; a list view's items window is a
  // child window), so a screen reader says the name when the focus arrives.
  GtkWidget *widgets[] = {control->GetConnectWidget(), control->GetHandle(), focus_widget(control)};
  for (GtkWidget *w : widgets)
    if (w)
      if (AtkObject *a = gtk_widget_get_accessible(w))
        atk_object_set_name(a, name.utf8_str());
}

namespace {

// A label's mnemonic for a control built of child windows: the focus goes
// where the control itself puts it (the toolkit would offer it to the
// control's outer widget, which cannot take it, and only sound the bell).
gboolean focus_labelled_control(GtkWidget *, gboolean, gpointer control)
{
  static_cast<wxWindow *>(control)->SetFocus();
  return TRUE;
}

} // namespace

void label_control(wxStaticText *label, wxWindow *control)
{
  // The toolkit moves the focus on a label's mnemonic only to the widget
  // the label names; naming it also tells assistive technology which label
  // belongs to the control. The toolkit only moves the focus to a widget
  // that can take it.
  GtkWidget *widget = label->GetHandle();
  if (!widget || !GTK_IS_LABEL(widget))
    return;
  GtkWidget *own = control->GetConnectWidget();
  GtkWidget *target = focus_widget(control);
  if (target && target != own) {
    // wxWidgets names the next sibling's outer widget as the label's
    // mnemonic target again each time it orders the tab chain, so the
    // mnemonic itself is handled here.
    g_signal_connect(widget, "mnemonic-activate", G_CALLBACK(focus_labelled_control), control);
  }
  if (!target)
    target = own;
  if (target)
    gtk_label_set_mnemonic_widget(GTK_LABEL(widget), target);
}

wxStaticText *make_problem_line(wxWindow *parent, const wxString &name)
{
  wxStaticText *line = new wxStaticText(parent, wxID_ANY, wxEmptyString);
  line->SetForegroundColour(wxColour(200, 0, 0));
  line->SetName(name);
  line->Hide();
  return line;
}

void show_problem(wxStaticText *line, const wxString &text)
{
  line->SetLabel(text);
  line->Show(!text.empty());
  if (line->GetParent())
    line->GetParent()->Layout();
}

namespace {

// The value of an option as its menu item shows it.
int option_now(config_key key)
{
  return key == PREF_SYSTEM_AUDIO ? MConfig::GetSystemAudio() : MConfig::get_option(key);
}

// Does what choosing the menu item does: the main window's own handler runs,
// the store's setter ticks the item.
void choose_menu_item(vesk_mw &mw, int id)
{
  if (id <= 0)
    return;
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(&mw);
  mw.GetEventHandler()->ProcessEvent(event);
}

// An on/off option shown as a check box; applied by its menu item.
struct option_box {
  config_key key;
  const char *label;
  wxCheckBox *box = nullptr;
};

// A multiple-choice option shown as a list; applied by the item of the
// chosen value.
struct choice_item {
  const char *label;
  int value;
};
struct option_choice {
  config_key key;
  const char *label;
  std::vector<choice_item> items;
  wxChoice *choice = nullptr;
};

wxCheckBox *add_box(wxWindow *panel, wxSizer *sizer, const char *label, bool on)
{
  wxCheckBox *box = new wxCheckBox(panel, wxID_ANY, label);
  box->SetValue(on);
  set_accessible_name(box, label);
  sizer->Add(box, 0, wxALL, 3);
  return box;
}

// A label and a control in a two-column grid; the label's mnemonic moves
// the focus to the control, which carries the label's name.
// `placed` is what goes into the grid when the focusable control sits inside
// a composite one (a font picker's button, which is in the picker's own
// sizer already); by default the control itself.
void add_labelled(wxWindow *panel, wxFlexGridSizer *grid, const char *label, wxWindow *control,
                  wxWindow *placed = nullptr)
{
  wxStaticText *text = new wxStaticText(panel, wxID_ANY, label);
  // The label comes just before its control in the tab order, as it does on
  // the screen: the toolkit gives a label's mnemonic to the control that
  // follows it, and the control was made first.
  text->MoveBeforeInTabOrder(placed ? placed : control);
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  grid->Add(placed ? placed : control, 0, wxEXPAND | wxALL, 3);
  set_accessible_name(control, label);
  label_control(text, control);
}

void build_boxes(wxWindow *panel, wxSizer *sizer, std::vector<option_box> &boxes)
{
  for (option_box &b : boxes)
    b.box = add_box(panel, sizer, b.label, option_now(b.key) != 0);
}

void build_choices(wxWindow *panel, wxFlexGridSizer *grid, std::vector<option_choice> &choices)
{
  for (option_choice &c : choices) {
    c.choice = new wxChoice(panel, wxID_ANY);
    const int now = option_now(c.key);
    for (const choice_item &item : c.items) {
      int at = c.choice->Append(item.label);
      if (item.value == now)
        c.choice->SetSelection(at);
    }
    add_labelled(panel, grid, c.label, c.choice);
  }
}

void apply_boxes(vesk_mw &mw, const std::vector<option_box> &boxes)
{
  for (const option_box &b : boxes)
    if (b.box->GetValue() != (option_now(b.key) != 0))
      choose_menu_item(mw, menu_check_id(b.key));
}

void apply_choices(vesk_mw &mw, const std::vector<option_choice> &choices)
{
  for (const option_choice &c : choices) {
    int at = c.choice->GetSelection();
    if (at == wxNOT_FOUND || at >= (int)c.items.size())
      continue;
    const int value = c.items[(size_t)at].value;
    if (value != option_now(c.key))
      choose_menu_item(mw, menu_radio_id(c.key, value));
  }
}

std::vector<choice_item> theme_items()
{
  std::vector<choice_item> items;
  for (int i = 0; i < 9; ++i)
    items.push_back({menu_theme_labels[i], menu_theme_values[i]});
  return items;
}

// ---------------------------------------------------------------- pages
//
// Mnemonics are unique within a page and leave O, C and A to the OK, Cancel
// and Apply buttons.

class display_page : public preferences_page {
public:
  const char *title() const override { return "Display and fonts"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer *grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    if (global_font)
      text_font = new wxFontPickerCtrl(panel, wxID_ANY, *global_font);
    if (global_button_small_font)
      button_font = new wxFontPickerCtrl(panel, wxID_ANY, *global_button_small_font);
    if (text_font)
      add_labelled(panel, grid, "&Text font", text_font->GetPickerCtrl(), text_font);
    if (button_font)
      add_labelled(panel, grid, "&Button font", button_font->GetPickerCtrl(), button_font);
    build_choices(panel, grid, choices);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    wxStaticBoxSizer *look = new wxStaticBoxSizer(wxVERTICAL, panel, "Text");
    build_boxes(look->GetStaticBox(), look, boxes);
    top->Add(look, 0, wxEXPAND | wxALL, 6);
    wxStaticBoxSizer *line = new wxStaticBoxSizer(wxVERTICAL, panel, "Command line");
    build_boxes(line->GetStaticBox(), line, line_boxes);
    top->Add(line, 0, wxEXPAND | wxALL, 6);
    panel->SetSizer(top);
  }
  void apply(vesk_mw &mw) override
  {
    if (text_font && global_font &&
        text_font->GetSelectedFont().GetNativeFontInfoDesc() != global_font->GetNativeFontInfoDesc())
      mw.apply_chosen_font(text_font->GetSelectedFont());
    if (button_font && global_button_small_font &&
        button_font->GetSelectedFont().GetNativeFontInfoDesc() != global_button_small_font->GetNativeFontInfoDesc())
      mw.apply_chosen_button_font(button_font->GetSelectedFont());
    apply_choices(mw, choices);
    apply_boxes(mw, boxes);
    apply_boxes(mw, line_boxes);
  }

private:
  wxFontPickerCtrl *text_font = nullptr;
  wxFontPickerCtrl *button_font = nullptr;
  std::vector<option_choice> choices{
      {PREF_CURRENT_THEME, "Button co&lours", theme_items()},
      {PREF_CURRENT_BACKGROUND_THEME, "Back&ground colours", theme_items()},
      {PREF_THEME_BG_SETTING,
       "Background &style",
       {{"None", 0}, {"Solid", 1}, {"Maze1", 2}, {"Maze2", 3}, {"Maze3", 5}, {"Bubbles", 4}}},
      {PREF_FONT_COLORS_SETTING,
       "Te&xt colours",
       {{"Default", 0}, {"ZMud font colours", 2}, {"GMud font colours", 3}, {"Bright font colours", 1}}},
  };
  std::vector<option_box> boxes{
      {PREF_COMPACT_MODE, "Co&mpact font"},
      {PREF_MW_SCROLLBAR_ENABLE, "Main sc&rollbar"},
      {PREF_LOCKING_SCROLLBACK_ENABLE, "Loc&king scrollback"},
      {PREF_URL_HOTLINKING, "Enable &URL linking"},
      {PREF_COLORFLASH_ENABLE, "Show colour &flash events"},
  };
  std::vector<option_box> line_boxes{
      {PREF_CMD_PUSHTHROUGH, "S&elect last command"},
      {PREF_LOCAL_ECHO, "Local ec&ho"},
      {PREF_CMD_SEPARATOR, "Command se&parator"},
      {PREF_KEYPAD_WALKING, "Move using &number pad"},
  };
};

class panels_page : public preferences_page {
public:
  const char *title() const override { return "Panels and layout"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer *grid = new wxFlexGridSizer(2);
    build_choices(panel, grid, choices);
    top->Add(grid, 0, wxALL, 6);
    wxGridSizer *columns = new wxGridSizer(2);
    build_boxes(panel, columns, boxes);
    top->Add(columns, 0, wxEXPAND | wxALL, 6);
    panel->SetSizer(top);
  }
  void apply(vesk_mw &mw) override
  {
    apply_choices(mw, choices);
    apply_boxes(mw, boxes);
  }

private:
  std::vector<option_choice> choices{
      {PREF_CURRENT_LAYOUT, "&Layout", {{"Embedded", 0}, {"Left top", 1}, {"Left bottom", 2}}},
      {PREF_GROUP_STATUS_DISPLAY, "&Group display", {{"Off", 0}, {"Vertical", 1}, {"Horizontal", 2}}},
  };
  std::vector<option_box> boxes{
      {PREF_GROUP_STATUS_INVERTED_BARS, "&Invert group bars"},
      {PREF_STATUS_BAR, "&Status bar"},
      {PREF_SKY_BAR, "Sk&y bar"},
      {PREF_HPBAR_ENABLE, "&HP bar"},
      {PREF_ENEMY_HPBAR_ENABLE, "&Enemy HP bar"},
      {PREF_EXP_DISPLAY, "E&xp bar"},
      {PREF_CHANNEL_WINDOW_ENABLE, "Tabbed cha&nnel window"},
      {PREF_CHANNEL_WINDOW_DUPE, "&Duplicate channel sends in main window"},
      {PREF_POPUP_DISPLAY, "&Popup buttons"},
      {PREF_FKEY_BUTTON_DISPLAY, "&Function key buttons"},
      {PREF_DIRECTION_BUTTON_ENABLE, "Di&rection buttons"},
      {PREF_HINT_BUTTON_ENABLE, "Hin&t buttons"},
      {PREF_AUTOMAP_DISPLAY, "Auto&map"},
      {PREF_AUTOMAP_DOCKED, "Doc&ked map"},
  };
};

class sound_page : public preferences_page {
public:
  const char *title() const override { return "Sound"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    build_boxes(panel, top, boxes);
    wxFlexGridSizer *grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    volume = new wxSlider(panel, wxID_ANY, MConfig::GetVolume(), 0, 100, wxDefaultPosition, wxSize(240, -1),
                          wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    add_labelled(panel, grid, "&Volume", volume);
    effects = new wxSlider(panel, wxID_ANY, MConfig::GetEffectsVolume(), 0, 100, wxDefaultPosition,
                           wxSize(240, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    add_labelled(panel, grid, "&Effects volume (the game's sounds beside the client's clicks)", effects);
    build_device_choice(panel, grid);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    mute = add_box(panel, top, "&Mute", MConfig::GetMute() != 0);
    wxBoxSizer *test_row = new wxBoxSizer(wxHORIZONTAL);
    wxButton *test = new wxButton(panel, wxID_ANY, "&Test sound");
    set_accessible_name(test, test->GetLabel());
    test->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      std::string why;
      show_problem(test_problem, play_test_sound(&why) ? wxString() : wxString::FromUTF8(why.c_str()));
    });
    test_row->Add(test, 0, wxALL, 3);
    test_problem = make_problem_line(panel, "Test sound problem");
    test_row->Add(test_problem, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    top->Add(test_row, 0, wxALL, 3);
    panel->SetSizer(top);
  }
  bool check() override
  {
    // A named device is tried before anything is applied: one that will
    // not open is refused here, next to its control. The default device is
    // always taken: it is what every failure falls back to, and having no
    // device at all is reported by the sound switch.
    const std::string chosen = chosen_device();
    std::string why;
    const bool opens =
        chosen.empty() || chosen == MConfig::GetAudioDevice() || probe_audio_output_device(chosen, &why);
    show_problem(device_problem, opens ? wxString() : "This device will not open: " + wxString::FromUTF8(why.c_str()));
    return opens;
  }
  void apply(vesk_mw &mw) override
  {
    // The device first, so that sound switched on here starts on it.
    switch_audio_device(chosen_device());
    apply_boxes(mw, boxes);
    if (volume->GetValue() != MConfig::GetVolume())
      MConfig::SetVolume(volume->GetValue());
    if (effects->GetValue() != MConfig::GetEffectsVolume())
      MConfig::SetEffectsVolume(effects->GetValue());
    if (mute->GetValue() != (MConfig::GetMute() != 0))
      MConfig::SetMute(mute->GetValue());
  }

private:
  // The devices present, the default first; a chosen device that is not
  // present is shown as chosen, marked so.
  void build_device_choice(wxWindow *panel, wxFlexGridSizer *grid)
  {
    device_names = audio_output_device_choices();
    const std::string &now = MConfig::GetAudioDevice();
    const bool present = std::find(device_names.begin(), device_names.end(), now) != device_names.end();
    if (!present)
      device_names.push_back(now);
    device = new wxChoice(panel, wxID_ANY);
    for (const std::string &name : device_names) {
      wxString label = name.empty() ? wxString("Default device") : wxString::FromUTF8(name.c_str());
      if (!present && name == now)
        label += " (not present)";
      int at = device->Append(label);
      if (name == now)
        device->SetSelection(at);
    }
    add_labelled(panel, grid, "Output &device", device);
    grid->AddSpacer(1);
    device_problem = make_problem_line(panel, "Output device problem");
    grid->Add(device_problem, 0, wxALL, 3);
  }
  std::string chosen_device() const
  {
    const int at = device->GetSelection();
    return at == wxNOT_FOUND || at >= (int)device_names.size() ? MConfig::GetAudioDevice()
                                                              : device_names[(size_t)at];
  }
  std::vector<option_box> boxes{{PREF_SYSTEM_AUDIO, "Enable &sounds"}};
  wxSlider *volume = nullptr;
  wxSlider *effects = nullptr;
  wxCheckBox *mute = nullptr;
  wxChoice *device = nullptr;
  std::vector<std::string> device_names;
  wxStaticText *device_problem = nullptr;
  wxStaticText *test_problem = nullptr;
};

class speech_page : public preferences_page {
public:
  const char *title() const override { return "Speech"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    build_boxes(panel, top, boxes);
    wxFlexGridSizer *grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    rate = new wxSlider(panel, wxID_ANY, MConfig::GetSpeechRate(), -100, 100, wxDefaultPosition, wxSize(240, -1),
                        wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    add_labelled(panel, grid, "Speech &rate (slowest -100, fastest 100)", rate);
    hp_drop = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                             100, MConfig::GetSpeechHpDrop());
    add_labelled(panel, grid, "Speak &health when it falls by this percentage of the most (0: never)", hp_drop);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    area = add_box(panel, top, "Speak the area's &name when it changes", MConfig::GetSpeechAreaChange() != 0);
    panel->SetSizer(top);
  }
  void apply(vesk_mw &mw) override
  {
    apply_boxes(mw, boxes);
    if (rate->GetValue() != MConfig::GetSpeechRate())
      MConfig::SetSpeechRate(rate->GetValue());
    if (hp_drop->GetValue() != MConfig::GetSpeechHpDrop())
      MConfig::SetSpeechHpDrop(hp_drop->GetValue());
    if (area->GetValue() != (MConfig::GetSpeechAreaChange() != 0))
      MConfig::SetSpeechAreaChange(area->GetValue() ? 1 : 0);
  }

private:
  std::vector<option_box> boxes{{PREF_SPEECH_ENABLE, "&Speak the game's text"}};
  wxSlider *rate = nullptr;
  wxSpinCtrl *hp_drop = nullptr;
  wxCheckBox *area = nullptr;
};

// A host name or address as typed: not empty, no spaces or control
// characters.
bool usable_host(const wxString &text)
{
  if (text.empty())
    return false;
  for (wxUniChar c : text)
    if (c <= ' ' || c == 0x7F)
      return false;
  return true;
}

class connection_page : public preferences_page {
public:
  const char *title() const override { return "Connection and updates"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer *grid = new wxFlexGridSizer(3);
    grid->AddGrowableCol(1);
    address = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(connect_address.c_str()), wxDefaultPosition,
                             wxSize(260, -1));
    add_row(panel, grid, "Game &server address", address, &address_problem);
    port = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                          65535, connect_port);
    add_row(panel, grid, "&Port", port, nullptr);
    host = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(web_host.c_str()), wxDefaultPosition, wxSize(260, -1));
    add_row(panel, grid, "&Web host for sound updates", host, &host_problem);
    host_port = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               1, 65535, web_port);
    add_row(panel, grid, "Web po&rt", host_port, nullptr);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    build_identities(panel, top);
    panel->SetSizer(top);
  }
  bool check() override
  {
    bool ok = true;
    for (auto field : {std::make_pair(address, address_problem), std::make_pair(host, host_problem)}) {
      bool usable = usable_host(field.first->GetValue());
      show_problem(field.second, usable ? wxString() : wxString("Give a host name or address, without spaces."));
      ok = ok && usable;
    }
    return ok;
  }
  void apply(vesk_mw &) override
  {
    const std::string new_address = address->GetValue().utf8_string();
    const std::string new_host = host->GetValue().utf8_string();
    if (new_address == connect_address && port->GetValue() == connect_port && new_host == web_host &&
        host_port->GetValue() == web_port)
      return;
    connect_address = new_address;
    connect_port = port->GetValue();
    web_host = new_host;
    web_port = host_port->GetValue();
    // Used from the next connect and the next soundpack update; kept now.
    MConfig::save_system_config_file();
  }

private:
  // The label, the control and, when `problem` is given, the line that says
  // why its value was refused.
  void add_row(wxWindow *panel, wxFlexGridSizer *grid, const char *label, wxWindow *control, wxStaticText **problem)
  {
    add_labelled(panel, grid, label, control);
    if (problem) {
      *problem = make_problem_line(panel, wxStripMenuCodes(label, wxStrip_Mnemonics) + " problem");
      grid->Add(*problem, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    } else {
      grid->AddSpacer(1);
    }
  }
  // The remembered server identities and the Forget button, which acts at
  // once (the file is rewritten; the next connect to that server is a
  // first use).
  void build_identities(wxWindow *panel, wxSizer *top)
  {
    const char *label = "Remembered server &identities";
    wxStaticText *text = new wxStaticText(panel, wxID_ANY, label);
    top->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 9);
    identities = new wxListView(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 140),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    set_accessible_name(identities, label);
    label_control(text, identities);
    identities->AppendColumn("Server");
    identities->AppendColumn("Port");
    identities->AppendColumn("Identity (SHA-256 of the server's key)");
    std::string error;
    if (main_window)
      servers = main_window->remembered_server_identities(&error);
    for (size_t i = 0; i < servers.size(); ++i) {
      const long row = identities->InsertItem((long)i, wxString::FromUTF8(servers[i].host.c_str()));
      identities->SetItem(row, 1, std::to_string(servers[i].port));
      identities->SetItem(row, 2, vesk_format_key_fingerprint(servers[i].fingerprint.data()));
    }
    for (int column = 0; column < 3; ++column)
      identities->SetColumnWidth(column, servers.empty() ? wxLIST_AUTOSIZE_USEHEADER : wxLIST_AUTOSIZE);
    top->Add(identities, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    forget = new wxButton(panel, wxID_ANY, "&Forget");
    set_accessible_name(forget, "Forget the selected server identity");
    forget->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { forget_selected(); });
    row->Add(forget, 0, wxALL, 3);
    identities_problem = make_problem_line(panel, "Remembered server identities problem");
    row->Add(identities_problem, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    top->Add(row, 0, wxALL, 3);
    show_problem(identities_problem, error.empty() ? wxString() : wxString::FromUTF8(error.c_str()));
  }
  void forget_selected()
  {
    const long row = identities->GetFirstSelected();
    if (row < 0 || row >= (long)servers.size() || !main_window) {
      show_problem(identities_problem, "Select a server to forget.");
      return;
    }
    std::string error;
    const vesk_known_server server = servers[(size_t)row];
    if (!main_window->forget_server_identity(server.host, server.port, &error)) {
      show_problem(identities_problem, "Not forgotten: " + wxString::FromUTF8(error.c_str()));
      return;
    }
    servers.erase(servers.begin() + row);
    identities->DeleteItem(row);
    show_problem(identities_problem, wxString());
  }
  wxTextCtrl *address = nullptr, *host = nullptr;
  wxSpinCtrl *port = nullptr, *host_port = nullptr;
  wxStaticText *address_problem = nullptr, *host_problem = nullptr;
  wxListView *identities = nullptr;
  wxButton *forget = nullptr;
  wxStaticText *identities_problem = nullptr;
  std::vector<vesk_known_server> servers;
};

// The player's own commands have a window of their own; this page opens it.
class automation_page : public preferences_page {
public:
  const char *title() const override { return "Automation"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(panel, wxID_ANY,
                              "Aliases, key macros and triggers are kept with the character. Changes made\n"
                              "in their window take effect at once."),
             0, wxALL, 6);
    wxButton *open = new wxButton(panel, wxID_ANY, "&Edit aliases, macros and triggers...");
    set_accessible_name(open, open->GetLabel());
    open->Bind(wxEVT_BUTTON, [panel](wxCommandEvent &) {
      if (vesk_mw *mw = dynamic_cast<vesk_mw *>(wxGetTopLevelParent(panel)->GetParent()))
        show_automation_window(*mw);
    });
    top->Add(open, 0, wxALL, 6);
    panel->SetSizer(top);
  }
  void apply(vesk_mw &) override {}
};

// Session logging (a setting of the character) and reconnecting after a
// dropped connection (a system setting), applied by their File menu items.
class logging_page : public preferences_page {
public:
  const char *title() const override { return "Logging and reconnect"; }
  void build(wxWindow *panel) override
  {
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    log = add_box(panel, top, "&Log the session (kept on for this character)",
                  main_window && main_window->session_logging);
    wxString where = "Each character's log of a day is the file logs/NAME-YYYY-MM-DD.txt in the client's folder.";
    top->Add(new wxStaticText(panel, wxID_ANY, where), 0, wxALL, 6);
    reconnect = add_box(panel, top, "&Reconnect automatically after a dropped connection", auto_reconnect != 0);
    panel->SetSizer(top);
  }
  void apply(vesk_mw &mw) override
  {
    if (log->GetValue() != mw.session_logging)
      choose_menu_item(mw, MENU_FILE_LOG_SESSION);
    if (reconnect->GetValue() != (auto_reconnect != 0))
      choose_menu_item(mw, MENU_FILE_AUTO_RECONNECT);
  }

private:
  wxCheckBox *log = nullptr;
  wxCheckBox *reconnect = nullptr;
};

using page_maker = std::unique_ptr<preferences_page> (*)();

template <class T> std::unique_ptr<preferences_page> make_page() { return std::unique_ptr<preferences_page>(new T); }

// The window's pages in the order of their tabs: a new page is one more
// line here.
const std::vector<page_maker> &preferences_page_makers()
{
  static const std::vector<page_maker> makers{
      &make_page<display_page>,
      &make_page<panels_page>,
      &make_page<sound_page>,
      &make_page<connection_page>,
      &make_page<speech_page>,
      &make_page<logging_page>,
      &make_page<automation_page>,
  };
  return makers;
}

} // namespace

// ---------------------------------------------------------------- window

static vesk_preferences_window *open_window = nullptr;

vesk_preferences_window *show_preferences_window(vesk_mw &mw)
{
  if (!open_window)
    open_window = new vesk_preferences_window(mw);
  open_window->Show();
  open_window->Raise();
  return open_window;
}

vesk_preferences_window *preferences_window_shown() { return open_window; }

vesk_preferences_window::~vesk_preferences_window()
{
  if (open_window == this)
    open_window = nullptr;
}

vesk_preferences_window::vesk_preferences_window(vesk_mw &mw)
    : wxDialog(&mw, wxID_ANY, "Preferences", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "Preferences"),
      mw_(mw)
{
  wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
  wxNotebook *notebook = new wxNotebook(this, wxID_ANY);
  notebook->SetName("Preferences pages");
  book_ = notebook;
  for (page_maker make : preferences_page_makers()) {
    pages_.push_back(make());
    wxPanel *panel = new wxPanel(notebook, wxID_ANY);
    panel->SetName(pages_.back()->title());
    pages_.back()->build(panel);
    notebook->AddPage(panel, pages_.back()->title());
  }
  top->Add(notebook, 1, wxEXPAND | wxALL, 6);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxAPPLY), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  for (wxWindowID id : {wxID_OK, wxID_CANCEL, wxID_APPLY})
    if (wxWindow *button = FindWindow(id))
      set_accessible_name(button, button->GetLabel());
  Bind(wxEVT_BUTTON, &vesk_preferences_window::on_button, this);
  Bind(wxEVT_CLOSE_WINDOW, &vesk_preferences_window::on_close, this);
  // Ctrl+Page Down / Ctrl+Page Up (and Ctrl+Tab / Ctrl+Shift+Tab) turn the
  // pages wherever the focus is, so the whole window is usable by keyboard.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_CONTROL && (key == WXK_PAGEDOWN || key == WXK_TAB)) {
      book_->AdvanceSelection(true);
      book_->SetFocus();
      return;
    }
    if ((event.GetModifiers() == wxMOD_CONTROL && key == WXK_PAGEUP) ||
        (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) && key == WXK_TAB)) {
      book_->AdvanceSelection(false);
      book_->SetFocus();
      return;
    }
    event.Skip();
  });
}

bool vesk_preferences_window::apply_all()
{
  bool ok = true;
  for (auto &page : pages_)
    ok = page->check() && ok;
  if (!ok)
    return false;
  for (auto &page : pages_)
    page->apply(mw_);
  return true;
}

void vesk_preferences_window::on_button(wxCommandEvent &event)
{
  switch (event.GetId()) {
  case wxID_OK:
    if (apply_all())
      close();
    break;
  case wxID_APPLY:
    apply_all();
    break;
  case wxID_CANCEL:
    close();
    break;
  default:
    event.Skip();
  }
}

void vesk_preferences_window::on_close(wxCloseEvent &) { close(); }

void vesk_preferences_window::close()
{
  // Forgotten at once: the window is deleted only later.
  if (open_window == this)
    open_window = nullptr;
  Destroy();
}
