#include "app/main_text_display.h"

#include <algorithm>

#include "app/main_window.h"
#include "config/config_store.h"
#include "panels/group_display.h"
#include "text/text_display_host.h"
#include "util/debug_log.h"

// ---------------------------------------------------------------------------
// Main text display

vesk_main_window::vesk_main_window(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_ansi_display(parent, id, name), docked_automap(nullptr), docked_group(nullptr)
{
}

void vesk_main_window::resize(int bitmap_replaced)
{
  const int wanted = MConfig::GetMwScrollbar();
  if (scrollbar_enabled != wanted || bitmap_replaced != 0) {
    set_scrollbar_enable(wanted);
    vesk_ansi_display::resize(bitmap_replaced);
  }
  // The docked overlays sit in the upper right corner of the text: the
  // automap first, the group display below it, as wide as the automap (a
  // fifth of the text without one).
  const overlay_slot below = place_docked_automap();
  vesk_group_display *group = dynamic_cast<vesk_group_display *>(docked_group);
  if (group && text_control && group->GetParent() == text_control) {
    if (!MConfig::GetGroupStatus() || !group->state.members)
      group->Hide();
    group->SetSize(below.x, below.y, std::max(below.width, 1), std::max(group->get_ysize(), 1));
  }
}

vesk_main_window::overlay_slot vesk_main_window::place_docked_automap()
{
  const int tw = text_control ? text_control->GetSize().GetWidth() : 1;
  overlay_slot below;
  if (!docked_automap) {
    below.width = tw / 5;
    below.x = tw - below.width - 10;
    below.y = 10;
    return below;
  }
  // Two pixels in from the text's upper right corner (twice the map's frame).
  const int m = 2;
  const wxSize a = docked_automap->GetSize();
  below.width = a.GetWidth();
  below.x = tw - a.GetWidth() - m;
  below.y = m;
  if (docked_automap->GetParent() != text_control)
    return below;
  docked_automap->Move(below.x, m);
  if (main_window && main_window->login_state == 2) {
    const bool on = MConfig::GetAutomapEnable() != 0;
    docked_automap->Show(on);
    if (on)
      below.y = m + a.GetHeight() + 10;
  } else {
    docked_automap->Hide();
  }
  return below;
}

// Client-side triggers hang here. At the verbose debug level every completed
// line of the main display goes to the debug log, which shows what the
// player saw.
void vesk_main_window::single_line_trigger(Buffer &line)
{
  VESK_LOG(3, "vesk_main_window::single_line_trigger() - '%s'\n", line.text);
  if (main_window)
    main_window->session_log_line_shown(nullptr, line.text);
}

namespace {

// Every text display repaints the main window's status bar and opens
// addresses through the main window.
class main_window_text_host : public text_display_host {
public:
  void repaint_status_bar() override
  {
    if (main_window)
      main_window->repaint_status_bar();
  }
  void open_url(const char *url) override
  {
    if (main_window)
      main_window->open_url(url);
  }
  void channel_line_shown(const char *channel, const char *line) override
  {
    if (main_window)
      main_window->session_log_line_shown(channel, line);
  }
  void text_pressed(vesk_ansi_display *display) override
  {
    if (main_window)
      main_window->find_bar_display_pressed(display);
  }
};

} // namespace

void install_main_window_text_host()
{
  static main_window_text_host host;
  set_text_display_host(&host);
}
