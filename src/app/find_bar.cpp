// The find bar: a search field and the count of matches in a thin bar over
// the top right corner of the display it searches (the main display, or the
// channel tab shown when a channel display was pressed last). What it finds,
// which match is current, what the count says and where the view goes are
// decided by find_bar_model; the text view draws the matches in view from
// the same model. Enter and F3 go to an older match, with Shift to a newer
// one; Escape closes the bar and gives the keyboard back to the command line.
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

#include "app/main_window.h"
#include "app/preferences_window.h"
#include "input/line_edit.h"
#include "panels/channel_window.h"
#include "text/textctrl.h"
#include "util/debug_log.h"

class vesk_find_bar : public wxPanel {
public:
  explicit vesk_find_bar(vesk_mw *owner)
      : wxPanel(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxTAB_TRAVERSAL), mw(owner)
  {
    field = new wxSearchCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                             wxTE_PROCESS_ENTER);
    field->SetDescriptiveText("Find");
    set_accessible_name(field, "Find");
    field->ShowCancelButton(true);
    count = new wxStaticText(this, wxID_ANY, "No matches", wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE | wxALIGN_LEFT);
    // Room for the longest count ("99999 of 99999").
    count->SetMinSize(wxSize(count->GetTextExtent("99999 of 99999").GetWidth() + 8, -1));
    count->SetLabel(wxEmptyString);
    // The toolkit's own colours: the window around it paints its own dark
    // surface, which the bar would otherwise take on.
    SetOwnBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    count->SetOwnForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(count, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    SetSizerAndFit(row);
    field->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { mw->find_bar_text_changed(field->GetValue().ToStdString()); });
    Bind(wxEVT_CHAR_HOOK, &vesk_find_bar::on_key, this);
  }

  void on_key(wxKeyEvent &event)
  {
    const int code = event.GetKeyCode();
    const bool shift = event.ShiftDown();
    if (code == WXK_ESCAPE) {
      mw->close_find_bar();
    } else if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_F3) {
      mw->find_bar_step(shift ? -1 : +1);
    } else if ((code == 'F' || code == 'f') && event.ControlDown()) {
      field->SelectAll();
    } else {
      event.Skip();
    }
  }

  void show_count(const std::string &text)
  {
    count->SetLabel(wxString::FromUTF8(text.c_str()));
  }

  vesk_mw *mw;
  wxSearchCtrl *field;
  wxStaticText *count;
};

bool vesk_mw::find_bar_open() const { return find_bar && find_bar->IsShown(); }

namespace {

// The channel tab's display when the channel window shows and `pressed`
// is the display of its current tab; otherwise the main display.
vesk_ansi_display *find_bar_display_for(vesk_mw &mw, vesk_ansi_display *pressed)
{
  if (mw.channel_window && mw.channel_window->shown && pressed &&
      pressed == mw.channel_window->shown_display())
    return pressed;
  return mw.main_text_display;
}

} // namespace

void vesk_mw::find_bar_display_pressed(vesk_ansi_display *display)
{
  find_last_pressed = display;
  // Pressing the other display while the bar is open moves the bar there.
  if (find_bar_open())
    find_bar_tick();
}

void vesk_mw::open_find_bar()
{
  if (!find_bar)
    find_bar = new vesk_find_bar(this);
  vesk_ansi_display *target = find_bar_display_for(*this, find_last_pressed);
  if (target != find_target || !find_bar->IsShown()) {
    find_target = target;
    find_model.set_store(target->text_control);
    target->text_control->highlight_source = &find_model;
    find_model.set_text(find_bar->field->GetValue().ToStdString());
  }
  place_find_bar();
  find_bar->Show();
  find_bar->Raise();
  find_bar->field->SetFocus();
  find_bar->field->SelectAll();
  VESK_LOG(2, "vesk_mw::open_find_bar() - over the %s display.\n", target == main_text_display ? "main" : "channel");
  find_bar->show_count(find_model.count_text());
  find_target->text_control->repaint();
}

void vesk_mw::close_find_bar()
{
  if (!find_bar_open())
    return;
  find_bar->Hide();
  // The display may have gone with its channel; only a live one is touched.
  if (find_target && (find_target == main_text_display ||
                      (channel_window && channel_window->shown && find_target == channel_window->shown_display()))) {
    find_target->text_control->highlight_source = nullptr;
    find_target->text_control->repaint();
  }
  find_model.set_store(nullptr);
  find_target = nullptr;
  VESK_LOG(2, "vesk_mw::close_find_bar() - the command line has the keyboard.\n");
  if (input_window)
    input_window->SetFocus();
}

void vesk_mw::find_bar_text_changed(const std::string &text)
{
  if (!find_bar_open())
    return;
  find_bar_follow_display();
  // Searched once the typing settles (find_bar_tick), or by Enter.
  find_model.typed(text, reconnect_clock_ms());
  if (!find_model.typing_pending())
    find_bar_step(0);
}

// older: +1 an older match, -1 a newer one, 0 the current one as it is.
void vesk_mw::find_bar_step(int older)
{
  if (!find_bar_open())
    return;
  // Text read between ticks may have removed the channel searched; text
  // typed just now is searched first and its newest match shown.
  if (find_bar_follow_display())
    older = 0;
  if (find_model.settle(reconnect_clock_ms(), true))
    older = 0;
  if (older != 0)
    find_model.step(older);
  const std::string count = find_model.count_text();
  find_bar->show_count(count);
  vesk_textctrl *view = find_target->text_control;
  int column = 0;
  const int line = find_model.current_line(&column);
  if (line >= 0) {
    int first = 0, last = -1;
    visible_lines(*view, true, &first, &last);
    const int top = find_bar_model::scroll_top_for(line, first, last, view->get_visible_line_count());
    if (top >= 0) {
      // Held where the match is, as PgUp holds the view.
      find_target->disable_scrolling();
      find_target->disable_and_set_scroll_position(top);
    }
    VESK_LOG(2, "vesk_mw::find_bar_step() - '%s': %s, line %d column %d%s.\n", find_model.text().c_str(),
             count.c_str(), line, column, top >= 0 ? ", scrolled" : "");
  } else {
    VESK_LOG(2, "vesk_mw::find_bar_step() - '%s': %s.\n", find_model.text().c_str(),
             count.empty() ? "empty" : count.c_str());
  }
  find_target->refresh_text();
}

void vesk_mw::place_find_bar()
{
  if (!find_bar || !find_target)
    return;
  const wxRect r = find_target->GetRect();
  const wxSize best = find_bar->GetBestSize();
  const int w = std::min(best.GetWidth(), std::max(r.GetWidth() - 8, 60));
  find_bar->SetSize(r.GetRight() - w - 4, r.GetTop() + 4, w, best.GetHeight());
}

// Makes find_target the display the bar should search now; true when it
// changed (the search then starts again there). The display searched
// before is not touched unless it is the main one: it may have gone with
// its channel, and its view draws no matches of another store anyway.
bool vesk_mw::find_bar_follow_display()
{
  // Pressing the main display brings the bar there; while it searches a
  // channel it follows the tab shown; without the channel window it
  // searches the main display.
  const bool channels = channel_window && channel_window->shown;
  vesk_ansi_display *want = main_text_display;
  if (channels && find_last_pressed != main_text_display) {
    if (find_target != main_text_display)
      want = channel_window->shown_display();
    else
      want = find_bar_display_for(*this, find_last_pressed);
  }
  if (want == find_target)
    return false;
  if (find_target == main_text_display)
    main_text_display->text_control->highlight_source = nullptr;
  find_target = want;
  find_model.set_store(want->text_control);
  want->text_control->highlight_source = &find_model;
  find_model.set_text(find_bar->field->GetValue().ToStdString());
  return true;
}

void vesk_mw::find_bar_tick()
{
  if (!find_bar_open())
    return;
  const long long now = reconnect_clock_ms();
  if (find_bar_follow_display() || find_model.settle(now, false) ||
      find_model.follow_new_text(now))
    find_bar_step(0);
  const wxRect r = find_target->GetRect();
  const wxPoint at = find_bar->GetPosition();
  if (at.y != r.GetTop() + 4 || at.x + find_bar->GetSize().GetWidth() != r.GetRight() - 4)
    place_find_bar();
}
