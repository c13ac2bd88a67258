// Names of drawn windows for assistive technology: wxGTK names a widget for
// its style sheets only, while a screen reader reads the name of the
// widget's accessible object, which the bridge otherwise leaves empty for
// a window the client draws itself.
#include "app/accessibility.h"

#include <cstring>

#include <gtk/gtk.h>
#include <wx/window.h>

#include "gfx/accessible_name.h"

namespace {

void name_window(wxWindow *window, const char *name, int button)
{
  // The widget that takes events and the outer one (a scrolled or boxed
  // control has both); the same widget twice is named once.
  GtkWidget *widgets[] = {window->GetConnectWidget(), window->GetHandle()};
  for (int i = 0; i < 2; ++i) {
    GtkWidget *w = widgets[i];
    if (!w || (i == 1 && w == widgets[0]))
      continue;
    AtkObject *a = gtk_widget_get_accessible(w);
    if (!a)
      continue;
    if (button && atk_object_get_role(a) != ATK_ROLE_PUSH_BUTTON)
      atk_object_set_role(a, ATK_ROLE_PUSH_BUTTON);
    const char *now = atk_object_get_name(a);
    if (!now || std::strcmp(now, name) != 0)
      atk_object_set_name(a, name);
  }
}

} // namespace

void install_main_window_accessible_names() { set_accessible_name_handler(name_window); }
