// The application object, the frame base class and the process-wide globals
// set up at start-up.
#ifndef OMBRITH_APP_GUI_APP_H
#define OMBRITH_APP_GUI_APP_H

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>

#include "gfx/display_globals.h"
#include "gfx/frame.h"

class vesk_gui_app : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

  static int vesk_gui_app_network_startup();
  static wxIconBundle *vesk_gui_app_get_frame_icon_bundle();
  static void vesk_gui_app_set_frame_icon(const wxIcon &icon);

private:
  static wxIconBundle frame_icon_bundle;
  static int frame_icon_bundle_built;
};

// The launcher's version, from "-l version" on the command line.
extern char bootloader_version[257];

// Chooses and creates the configuration directory; prints the boot failure
// and ends the process with status 1 when there is none.
int vesk_gui_app_boot_config_directory();

// The window draws its own bitmaps and never uses OpenGL; the toolkit would
// otherwise load the GL driver at start (tens of MiB resident on a display
// that has not told it yet which visuals suit GL). Called before the
// toolkit starts; the player's own GDK_GL setting is kept, and the setting
// is taken back from the environment once the toolkit has read it, so that
// programs the client starts (the URL opener) do not inherit it.
void vesk_gui_app_skip_gl_probe();

// Reads the launcher's arguments ("-l version", "-n") into bootloader_version.
void vesk_parse_command_line(int argc, const char *const *argv);

#endif
