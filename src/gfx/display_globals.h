// The screen size and the shared fonts, set up once at start-up and read by
// every part that draws.
#ifndef OMBRITH_GFX_DISPLAY_GLOBALS_H
#define OMBRITH_GFX_DISPLAY_GLOBALS_H

class vesk_font;

// The usable area of the screen the client started on, in pixels.
extern int global_display_xsize;
extern int global_display_ysize;
// The text font's point size as configured (the font itself may be scaled).
extern int global_font_size;
// The text font, and the small and large button fonts; null until start-up
// made them (and in programs without a window).
extern vesk_font *global_font;
extern vesk_font *global_button_small_font;
extern vesk_font *global_button_large_font;

#endif
