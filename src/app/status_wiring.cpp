// The main window's side of the status display, the status bar (with its
// sky bar) and the group display: creating and placing them, routing their
// records to them, their steps at login and disconnect, and following the
// options that shape them.
#include <cstring>

#include "app/main_window.h"
#include "config/config_hook.h"
#include "config/config_store.h"
#include "panels/group_display.h"
#include "panels/status_panels.h"
#include "text/ansi_display.h"
#include "util/debug_log.h"

// main_text_display must already exist when this runs, since it is dereferenced without a check.
// The group display is made first so that the main text display can record it as its docked group.
void vesk_mw::create_status_panels()
{
  group_display = new vesk_group_display(this, wxID_ANY, "main group display");
  main_text_display->docked_group = group_display;
  status_display = new vesk_status_display(this, wxID_ANY, "main status display");
  status_bar = new vesk_status_bar(this, wxID_ANY, "main status bar");
}

void vesk_mw::display_hp(const char *data)
{
  // apply_hp returns true only when the record changed what is shown, so a record that changes
  // nothing causes no repaint. Without a status display the record is dropped.
  if (status_display && status_display->state.apply_hp(data))
    status_display->repaint();
}

void vesk_mw::display_enemy_hp(const char *data)
{
  if (!status_display)
    return;
  // The three bar options go into the state, which decides both whether to repaint and the
  // visibility: negative leaves the display as it is, 0 hides it, and any other value shows it.
  vesk_status_state::enemy_result r = status_display->state.apply_enemy_hp(
      data, MConfig::GetEnemyHpbarEnable(), MConfig::GetHpbarEnable(), MConfig::GetExpDisplay());
  if (r.repaint)
    status_display->repaint();
  if (r.visibility >= 0)
    status_display->Show(r.visibility != 0);
}

void vesk_mw::display_xp_percentages(const char *data)
{
  if (status_display && status_display->state.apply_xpp(data, MConfig::GetExpDisplay()))
    status_display->repaint();
}

// The ping time is kept by the bar. The repaint then goes through repaint_status_bar, which checks
// again for a missing bar.
void vesk_mw::record_ping_time(int ms)
{
  if (status_bar)
    status_bar->record_ping_time(ms);
  repaint_status_bar();
}

void vesk_mw::repaint_status_bar()
{
  if (status_bar)
    status_bar->repaint();
}

void vesk_mw::set_group_display_dock_state()
{
  if (!group_display)
    return;
  // The two left layouts make the group display a child of the main window, with dock_mode 1.
  // Every other layout puts it inside the main text's text control, with dock_mode 2. Reparent is
  // called only when the parent differs.
  const int layout = MConfig::GetLayout();
  if (layout == LAYOUT_LEFT_TOP || layout == LAYOUT_LEFT_BOTTOM) {
    if (group_display->GetParent() != this)
      group_display->Reparent(this);
    group_display->dock_mode = 1;
  } else {
    // Unlike group_display, main_text_display is dereferenced here without a check.
    wxWindow *area = main_text_display->text_control;
    if (area && group_display->GetParent() != area)
      group_display->Reparent(area);
    group_display->dock_mode = 2;
  }
}

// Where a panel went, in the window and on the screen (verbose level).
static void log_placement(const char *what, wxWindow *panel)
{
  // The level is checked before the window is queried, so below level 3 no positions or sizes are
  // read.
  if (vesk_client_debug_log_level < 3)
    return;
  const wxPoint at = panel->GetPosition(), screen = panel->GetScreenPosition();
  const wxSize size = panel->GetSize();
  VESK_LOG(3, "vesk_mw - %s at %d,%d size %dx%d (screen %d,%d).\n", what, at.x, at.y, size.GetWidth(),
           size.GetHeight(), screen.x, screen.y);
}

// A panel whose rectangle is not marked shown keeps its old size and place. Its visibility is not
// touched here.
void vesk_mw::place_status_panels(const layout_result &r)
{
  if (group_display && r.group_display.shown) {
    const layout_rect &g = r.group_display;
    group_display->SetSize(g.x, g.y, g.w, g.h);
    group_display->repaint();
  }
  if (status_bar && r.status_bar.shown) {
    const layout_rect &b = r.status_bar;
    status_bar->SetSize(b.x, b.y, b.w, b.h);
    status_bar->repaint();
    log_placement("status bar", status_bar);
  }
  if (status_display) {
    // The status display's border and its three section flags follow the layout even when it gets
    // no rectangle, so its next repaint uses them.
    status_display->border_sides = r.status_border_sides;
    status_display->state.show_vitals = r.show_vitals;
    status_display->state.show_exp = r.show_exp;
    status_display->state.show_enemy = r.show_enemy;
    if (r.status_display.shown) {
      const layout_rect &s = r.status_display;
      status_display->SetSize(s.x, s.y, s.w, s.h);
      status_display->repaint();
      log_placement("status display", status_display);
    }
  }
}

void vesk_mw::status_panels_follow_options()
{
  if (status_display) {
    // The section flags always follow the options. Visibility changes only while login_state is 2
    // (logged in). Example: hp 0, exp 0, enemy 1 shows the display.
    const int hp = MConfig::GetHpbarEnable(), exp = MConfig::GetExpDisplay(), enemy = MConfig::GetEnemyHpbarEnable();
    status_display->state.show_vitals = hp != 0;
    status_display->state.show_exp = exp != 0;
    status_display->state.show_enemy = enemy != 0;
    if (login_state == 2)
      status_display->Show(hp || exp || enemy);
  }
  if (status_bar) {
    if (login_state == 2)
      status_bar->Show(MConfig::GetStatusBar() != 0);
    status_bar->follow_sky_option();
  }
}

void vesk_mw::status_panels_login()
{
  if (status_bar) {
    // This shows or hides the panels without checking login_state.
    status_bar->Show(MConfig::GetStatusBar() != 0);
    status_bar->follow_sky_option();
  }
  if (status_display) {
    // Here the enemy bar option alone does not show the status display; only the health or
    // experience option does.
    status_display->Show(MConfig::GetHpbarEnable() || MConfig::GetExpDisplay());
    status_display->state.show_enemy = MConfig::GetEnemyHpbarEnable() != 0;
    status_display->state.show_exp = MConfig::GetExpDisplay() != 0;
    status_display->state.show_vitals = MConfig::GetHpbarEnable() != 0;
  }
}

// Only the status display is repainted after its reset. The bar and the group display are reset
// without a repaint here.
void vesk_mw::status_panels_disconnect()
{
  if (status_bar)
    status_bar->reset();
  if (status_display) {
    status_display->reset();
    status_display->repaint();
  }
  if (group_display)
    group_display->reset();
}

void vesk_mw::status_option_changed(int key, int value)
{
  // All five status options go the same way, through status_panels_follow_options. Their value
  // argument is not used.
  switch (key) {
  case PREF_STATUS_BAR:
  case PREF_SKY_BAR:
  case PREF_EXP_DISPLAY:
  case PREF_HPBAR_ENABLE:
  case PREF_ENEMY_HPBAR_ENABLE:
    status_panels_follow_options();
    break;
  case PREF_GROUP_STATUS_DISPLAY:
    if (group_display) {
      // Example: the option is on but no group record has set members yet (null), so the display
      // stays hidden.
      group_display->Show(value != 0 && group_display->state.members != nullptr);
      group_display->repaint();
    }
    break;
  case PREF_GROUP_STATUS_INVERTED_BARS:
    if (group_display)
      group_display->repaint();
    break;
  case PREF_CURRENT_LAYOUT:
    set_group_display_dock_state();
    break;
  default:
    break;
  }
}

void vesk_mw::status_button_font_resync()
{
  if (status_display)
    status_display->change_button_font();
  if (status_bar)
    status_bar->change_button_font();
  if (group_display)
    group_display->change_button_font();
}

// Null data becomes an empty string, so strlen and the dispatcher both get valid text. The whole
// main window is refreshed after the record.
void vesk_mw::run_record(const char *name, const char *data)
{
  if (!data)
    data = "";
  process_tagged_data(name, data, (int)std::strlen(data));
  Refresh();
}

namespace {

// The status bar's lock follows the main text's scrolling.
class main_window_status_host : public status_bar_host {
public:
  // With no main window, scrolling counts as enabled, so the bar never waits on a window that is
  // gone.
  bool scrolling_enabled() override { return !main_window || main_window->scrolling_enabled(); }
  void enable_scrolling() override
  {
    if (main_window)
      main_window->enable_scrolling();
  }
};

} // namespace

void install_main_window_status_host()
{
  // The static host lives until the program exits, so the pointer handed to set_status_bar_host
  // stays valid. Calling this again installs the same object.
  static main_window_status_host host;
  set_status_bar_host(&host);
}
