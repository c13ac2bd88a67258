// The five small non-modal dialogs that stand between the player and leaving
// the game while a character is logged in (or being created): quitting the
// program, "Save and Quit", and disconnecting. They are created hidden with
// the main window and shown by vesk_mw::raise_dialog.
#ifndef OMBRITH_APP_DIALOGS_H
#define OMBRITH_APP_DIALOGS_H

#include <wx/dialog.h>

// A message centred above a row of standard buttons: the affirmative one
// (the toolkit's OK identifier), an optional negative one (No) and Cancel,
// which hides the dialog through the toolkit's default handling.
class vesk_exit_dialog : public wxDialog {
public:
  // A hidden window and everything in it have nothing to do at idle time
  // until shown again: the toolkit's idle pass leaves them out (it would
  // otherwise walk every hidden panel, dialog and popup after each tick).
  bool SendIdleEvents(wxIdleEvent &event) override;

protected:
  vesk_exit_dialog(wxWindow *parent, const wxString &title, const wxString &message, const wxString &affirmative,
                   const wxString &negative, bool bordered_buttons);
};

// The width a dialog needs so that a window manager can show its whole title:
// the title in a bold font a quarter larger than the dialog's, the buttons of
// a title bar on either side and a margin.
enum { EXIT_DIALOG_TITLE_MARGIN = 24 };
int exit_dialog_title_width(wxWindow *dialog, const wxString &title);

class vesk_newbie_quit_dialog : public vesk_exit_dialog {
public:
  explicit vesk_newbie_quit_dialog(wxWindow *parent);
  void quit_handler(wxCommandEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_save_quit_dialog : public vesk_exit_dialog {
public:
  explicit vesk_save_quit_dialog(wxWindow *parent);
  void logoff_handler(wxCommandEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_pgm_exit_dialog : public vesk_exit_dialog {
public:
  explicit vesk_pgm_exit_dialog(wxWindow *parent);
  void logoff_handler(wxCommandEvent &event);
  void quit_handler(wxCommandEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_newbie_disconnect_dialog : public vesk_exit_dialog {
public:
  explicit vesk_newbie_disconnect_dialog(wxWindow *parent);
  void disconnect_handler(wxCommandEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

class vesk_disconnect_dialog : public vesk_exit_dialog {
public:
  explicit vesk_disconnect_dialog(wxWindow *parent);
  void logoff_handler(wxCommandEvent &event);
  void disconnect_handler(wxCommandEvent &event);

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
