// The floating map frame and the main window on the desktop.
//
// The frame is a child of the main window that floats on it. It is first
// shown only once the main window is mapped on screen: a window manager
// files a transient window under the parent it names only when that parent
// is already managed, and without a window manager the window mapped last
// lies on top. It is shown without being activated, so the command line
// keeps the keyboard.
//
// Under a window manager the frame then stays above the main window by the
// manager's own rules. Without one nobody keeps it there, so the client puts
// it back above whenever the main window is restacked (by the client's own
// raise after a panel click, or by any other program).
#include <algorithm>
#include <cstring>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <wx/menu.h>

#include "util/debug_log.h"
#include "app/main_window.h"
#include "config/config_store.h"
#include "panels/automap.h"

namespace {

bool desktop_has_window_manager()
{
  GdkScreen *screen = gdk_screen_get_default();
  if (!screen || !GDK_IS_X11_SCREEN(screen))
    return true;
  const char *name = gdk_x11_screen_get_window_manager_name(screen);
  return name && std::strcmp(name, "unknown") != 0;
}

GdkFilterReturn main_window_x_event(GdkXEvent *xevent, GdkEvent *, gpointer data)
{
  const XEvent *e = static_cast<const XEvent *>(xevent);
  // A ConfigureNotify that the server sent reports a change of place, size
  // or stacking; one that a window manager sent only reports a place.
  if (e->type == ConfigureNotify && !e->xconfigure.send_event && main_window == data)
    main_window->keep_floating_frames_above();
  return GDK_FILTER_CONTINUE;
}

gboolean main_window_map_event(GtkWidget *, GdkEvent *, gpointer data)
{
  if (main_window == data)
    main_window->main_window_mapped();
  return FALSE;
}

} // namespace

void vesk_mw::measure_menu_bar()
{
  GtkWidget *bar = menu_bar ? static_cast<GtkWidget *>(menu_bar->GetHandle()) : nullptr;
  int needed = 0;
  if (bar)
    gtk_widget_get_preferred_width(bar, &needed, nullptr);
  menu_bar_width = needed;
  VESK_LOG(2, "vesk_mw - the menu bar needs %d pixels.\n", needed);
}

void vesk_mw::lay_out_at_own_size_on_first_show()
{
  // Under a window manager the toolkit defers a frame's first show until the
  // manager has told it the size of the decorations. Meanwhile it realises
  // the frame, and a frame that has never been laid out is then laid out at
  // 2 pixels wide: the menu bar gets less than its menus need and GTK warns
  // on the terminal. A frame that already holds a size is realised without
  // a layout, and its first show lays it out at that size.
  GtkWidget *frame = static_cast<GtkWidget *>(GetHandle());
  if (!frame || gtk_widget_get_realized(frame))
    return;
  const wxSize size = GetSize();
  GtkAllocation allocation = {0, 0, std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1)};
  gtk_widget_set_allocation(frame, &allocation);
}

void vesk_mw::watch_main_window_mapping()
{
  GtkWidget *widget = static_cast<GtkWidget *>(GetHandle());
  if (widget)
    g_signal_connect(widget, "map-event", G_CALLBACK(main_window_map_event), this);
}

void vesk_mw::main_window_mapped()
{
  if (main_window_on_screen)
    return;
  main_window_on_screen = 1;
  VESK_LOG(2, "vesk_mw - main window on screen.\n");
  GtkWidget *widget = static_cast<GtkWidget *>(GetHandle());
  if (GdkWindow *window = widget ? gtk_widget_get_window(widget) : nullptr)
    gdk_window_add_filter(window, main_window_x_event, this);
  // Now that the toolkit has the window on screen (and a window manager, if
  // any, has taken it), it goes where it was; the floating map waited too.
  place_at_saved_position();
  set_automap_dock_state();
}

void vesk_mw::show_floating_automap_frame(bool show)
{
  vesk_automap_frame *frame = global_automap_frame;
  if (!frame)
    return;
  if (!show) {
    frame->Hide();
    return;
  }
  if (!main_window_on_screen || frame->IsShown())
    return;
  frame->ShowWithoutActivating();
  frame->Refresh();
}

void vesk_mw::keep_floating_frames_above()
{
  vesk_automap_frame *frame = global_automap_frame;
  if (!frame || !frame->IsShown() || desktop_has_window_manager())
    return;
  GtkWidget *widget = static_cast<GtkWidget *>(frame->GetHandle());
  if (GdkWindow *window = widget ? gtk_widget_get_window(widget) : nullptr)
    gdk_window_raise(window);
}
