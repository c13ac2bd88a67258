/*
 * Defines the shared display size and font settings; every font stays null until start-up sets it.
 */
#include "gfx/display_globals.h"

int global_display_xsize = 640;
int global_display_ysize = 480;
int global_font_size = 10;
vesk_font *global_font = nullptr;
vesk_font *global_button_small_font = nullptr;
vesk_font *global_button_large_font = nullptr;
