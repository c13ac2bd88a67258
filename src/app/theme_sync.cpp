// The main window hands a new colour theme and new button fonts to the
// panels that draw with them.
#include "app/main_window.h"
#include "config/config_store.h"
#include "gfx/font.h"
#include "gfx/themes.h"
#include "panels/automap.h"
#include "panels/button_groups.h"
#include "panels/channel_window.h"
#include "panels/popup_windows.h"
#include "panels/status_panels.h"

void vesk_mw::global_change_theme(int redraw)
{
  reset_theme();
  if (redraw)
    redraw_background(1);
  if (hint_buttons)
    hint_buttons->change_theme();
  if (direction_buttons)
    direction_buttons->change_theme();
  if (fkey_manager)
    fkey_manager->change_theme();
  if (popup_manager)
    popup_manager->change_theme();
  if (global_automap_display)
    global_automap_display->change_theme();
  if (status_display)
    status_display->change_theme();
  if (channel_window)
    channel_window->change_theme();
  resize();
  Refresh();
}

void vesk_mw::button_font_resync()
{
  if (global_button_small_font)
    MConfig::SetButtonFont(*global_button_small_font);
  if (channel_window)
    channel_window->change_button_font();
  if (popup_manager)
    popup_manager->change_button_font();
  status_button_font_resync();
  if (global_automap_display)
    global_automap_display->change_button_font();
  // Every button draws its caption in the button fonts: the direction
  // buttons as well, or they would keep captions in the old font.
  if (hint_buttons)
    hint_buttons->change_theme();
  if (direction_buttons)
    direction_buttons->change_theme();
  if (fkey_manager)
    fkey_manager->change_theme();
}
