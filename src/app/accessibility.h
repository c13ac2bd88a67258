// The main window's part in naming drawn windows for assistive technology
// (gfx/accessible_name.h): the toolkit calls, installed as the handler.
#ifndef OMBRITH_APP_ACCESSIBILITY_H
#define OMBRITH_APP_ACCESSIBILITY_H

void install_main_window_accessible_names();

#endif
