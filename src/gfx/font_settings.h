// Connects the shared fonts (display_globals.h) to the configuration store:
// a new character configuration starts with the fonts in use, and selecting
// one gives the shared fonts its faces and sizes.
#ifndef OMBRITH_GFX_FONT_SETTINGS_H
#define OMBRITH_GFX_FONT_SETTINGS_H

// Installs the shared fonts as the store's font host; call once the fonts
// exist (or before a test selects configurations). Safe to call again.
void vesk_connect_fonts_to_config();

#endif
