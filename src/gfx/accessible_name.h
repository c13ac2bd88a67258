// Names for assistive technology. The client draws its buttons, panels and
// text itself, so the toolkit's accessibility bridge would show them to a
// screen reader as nameless panels; these calls give such a window a name
// and say whether it acts as a button. The toolkit calls that do it are the
// application's, which installs them as the handler; without one the calls
// do nothing (the tests of the panels run without it).
#ifndef OMBRITH_GFX_ACCESSIBLE_NAME_H
#define OMBRITH_GFX_ACCESSIBLE_NAME_H

#include <string>

class wxWindow;

typedef void (*accessible_name_handler)(wxWindow *window, const char *name, int button);
void set_accessible_name_handler(accessible_name_handler handler);

void name_for_assistive_technology(wxWindow *window, const std::string &name, bool button = false);

// What a button's caption says aloud: the caption when it has a letter or
// digit, else `fallback` (an arrow drawn as "<" names its purpose instead).
std::string spoken_button_name(const std::string &caption, const std::string &fallback);

#endif
