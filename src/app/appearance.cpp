// The main window's font and theme pass-throughs: a new button font or a new
// colour theme reaches every panel that draws with it.
#include "app/main_window.h"
#include "config/config_store.h"
#include "gfx/font.h"
#include "gfx/themes.h"

void vesk_mw::button_font_resync()
{
  // The character's configuration remembers the button font and its size;
  // the panels that draw buttons re-read the shared button fonts here.
  if (global_button_small_font)
    MConfig::SetButtonFont(*global_button_small_font);
  Refresh();
}

void vesk_mw::global_change_theme(int redraw)
{
  reset_theme();
  if (redraw)
    redraw_background(1);
  // Every panel that draws with the theme's colours takes the new theme
  // here, in the order hint buttons, direction buttons, function keys,
  // popups, automap, status display, channel window.
  resize();
  Refresh();
}
