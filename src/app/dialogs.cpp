/*
 * Builds the exit and disconnect dialogs, and the main window's checks that choose which one to
 * show. vesk_mw::create_dialogs makes all five once, hidden. verify_program_exit,
 * menu_file_save_and_quit and menu_file_disconnect pick a dialog by the socket's state and
 * login_state (1 or 2), then raise_dialog centres it on the main window and shows it. Each OK or
 * No handler queues game commands through main_window, starts shutdown, or both, and then hides
 * its dialog so that the same object can be raised again later.
 */
#include "app/dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/main_window.h"
#include "util/debug_log.h"

namespace {

// Logs off the character with the game's own commands; the last one goes
// out with or without local echo.
void send_logoff(const char *quit, int last_echo)
{
  // Without a main window there is nowhere to send the commands, so nothing is sent.
  if (!main_window)
    return;
  // Sends an empty line, then recall and quit, then recall and quit again. Every command goes with
  // echo 0 except the last quit, whose echo is last_echo: 1 from the disconnect dialog and 0 from
  // the other two callers.
  main_window->handle_async_control_command("", 0);
  main_window->handle_async_control_command("recall", 0);
  main_window->handle_async_control_command(quit, 0);
  main_window->handle_async_control_command("recall", 0);
  main_window->handle_async_control_command(quit, last_echo);
}

void start_exit()
{
  if (main_window)
    main_window->system_shutdown_handler();
}

void send_disconnect()
{
  if (main_window)
    main_window->handle_async_control_command("//disconnect", 0);
}

} // namespace

// Short-circuits: a hidden dialog returns false without calling the base, so the base never passes
// the idle event on to the dialog's children.
bool vesk_exit_dialog::SendIdleEvents(wxIdleEvent &event) { return wxWindowBase::IsShown() && wxDialog::SendIdleEvents(event); }

vesk_exit_dialog::vesk_exit_dialog(wxWindow *parent, const wxString &title, const wxString &message,
                                   const wxString &affirmative, const wxString &negative, bool bordered_buttons)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
  wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
  // The message is centred with a 10 pixel border on every side.
  column->Add(new wxStaticText(this, wxID_ANY, message), 0, wxALIGN_CENTER | wxALL, 10);
  wxStdDialogButtonSizer *buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK, affirmative));
  // An empty negative label leaves out the No button, so only the affirmative button and Cancel
  // appear; the newbie and save dialogs pass wxEmptyString here.
  if (!negative.empty())
    buttons->AddButton(new wxButton(this, wxID_NO, negative));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "&Cancel"));
  // Realize arranges the buttons in the platform's order, so it must come after every AddButton
  // call.
  buttons->Realize();
  // true puts a 10 pixel margin around the button row; the save-and-quit and program-exit dialogs
  // ask for it.
  if (bordered_buttons)
    column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
  else
    column->Add(buttons, 0, wxALIGN_CENTER);
  // The window manager writes the title in its own (often bold) font between
  // its buttons; a dialog only as wide as its message would cut it short.
  column->SetMinSize(wxSize(exit_dialog_title_width(this, title), -1));
  // Fits the dialog to whichever is wider: the message, the button row, or the title minimum set
  // just above.
  SetSizerAndFit(column);
}

int exit_dialog_title_width(wxWindow *dialog, const wxString &title)
{
  // Works on a copy of the dialog's font, made bold and a quarter larger, so the dialog's own font
  // is left unchanged.
  wxFont font = dialog->GetFont();
  font.MakeBold();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.25);
  int w = 0, h = 0;
  // The enlarged font is passed as the last argument, so h is that font's line height. For
  // example, a title 200 pixels wide and 16 high gives 200 + 48 + 48 = 296.
  dialog->GetTextExtent(title, &w, &h, nullptr, nullptr, &font);
  // Room for the window menu and the close box beside the title.
  return w + 3 * h + 2 * EXIT_DIALOG_TITLE_MARGIN;
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(vesk_newbie_quit_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, vesk_newbie_quit_dialog::quit_handler)
wxEND_EVENT_TABLE()

vesk_newbie_quit_dialog::vesk_newbie_quit_dialog(wxWindow *parent)
    : vesk_exit_dialog(parent, "Quit Ombrith?",
                       "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\n"
                       "Are you sure?",
                       "&Quit", wxEmptyString, false)
{
}

void vesk_newbie_quit_dialog::quit_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_newbie_quit_dialog::quit_handler()\n");
  // Sends no game commands and shuts the program down at once.
  start_exit();
  // The dialog is hidden, not destroyed: raise_dialog shows this same object again next time.
  Hide();
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(vesk_save_quit_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, vesk_save_quit_dialog::logoff_handler)
wxEND_EVENT_TABLE()

vesk_save_quit_dialog::vesk_save_quit_dialog(wxWindow *parent)
    : vesk_exit_dialog(parent, "Save and Leave Ombrith?", "Log off and save your character?", "&Save and Quit",
                       wxEmptyString, true)
{
}

void vesk_save_quit_dialog::logoff_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_save_quit_dialog::logoff_handler()\n");
  // "Save and Quit": the character is logged off, then the program ends;
  // the exit countdown's ticks still write the queued commands out.
  send_logoff("quit -f", 0);
  start_exit();
  Hide();
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(vesk_pgm_exit_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, vesk_pgm_exit_dialog::logoff_handler)
  EVT_BUTTON(wxID_NO, vesk_pgm_exit_dialog::quit_handler)
wxEND_EVENT_TABLE()

vesk_pgm_exit_dialog::vesk_pgm_exit_dialog(wxWindow *parent)
    : vesk_exit_dialog(parent, "Logoff Warning",
                       "You are currently connected to the game.\n\nLog off and save your character?", "&Logoff",
                       "&Exit Program", true)
{
}

void vesk_pgm_exit_dialog::logoff_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_pgm_exit_dialog::logoff_handler()\n");
  // Logs off with "quit -f" but does not start the exit, so the program keeps running afterwards.
  send_logoff("quit -f", 0);
  Hide();
}

void vesk_pgm_exit_dialog::quit_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_pgm_exit_dialog::quit_handler()\n");
  // Ends the program without sending any logoff commands.
  start_exit();
  Hide();
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(vesk_newbie_disconnect_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, vesk_newbie_disconnect_dialog::disconnect_handler)
wxEND_EVENT_TABLE()

vesk_newbie_disconnect_dialog::vesk_newbie_disconnect_dialog(wxWindow *parent)
    : vesk_exit_dialog(parent, "Disconnect Warning",
                       "If you disconnect now, your new character may be lost!\n\nAre you sure?", "&Disconnect",
                       wxEmptyString, false)
{
}

void vesk_newbie_disconnect_dialog::disconnect_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_newbie_disconnect_dialog::disconnect_handler()\n");
  // Sends the client's own "//disconnect" command, with no recall or quit before it.
  send_disconnect();
  Hide();
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(vesk_disconnect_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, vesk_disconnect_dialog::logoff_handler)
  EVT_BUTTON(wxID_NO, vesk_disconnect_dialog::disconnect_handler)
wxEND_EVENT_TABLE()

vesk_disconnect_dialog::vesk_disconnect_dialog(wxWindow *parent)
    : vesk_exit_dialog(parent, "Disconnect Warning",
                       "You are currently connected to the game.\n\n"
                       "If possible, you should 'recall' and 'quit'\n"
                       "to log off your character instead of disconnecting.\n"
                       "Otherwise, your character may be stranded in\n"
                       "the game world without you controlling it.\n\n"
                       "To try to log off the game, click the 'Logoff' button.\n"
                       "If you really just want to disconnect, click 'Disconnect'.",
                       "&Logoff", "&Disconnect", false)
{
}

void vesk_disconnect_dialog::logoff_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_disconnect_dialog::logoff_handler()\n");
  // Uses plain "quit" with the last command echoed, and neither disconnects nor exits the program.
  send_logoff("quit", 1);
  Hide();
}

void vesk_disconnect_dialog::disconnect_handler(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_disconnect_dialog::disconnect_handler()\n");
  send_disconnect();
  Hide();
}

// ---------------------------------------------------------------------------
// The main window's side: creation, raising, and the three checks.

void vesk_mw::create_dialogs()
{
  // Each dialog has the main window as its parent; these pointers are what raise_dialog receives
  // later.
  newbie_quit_dialog = new vesk_newbie_quit_dialog(this);
  save_quit_dialog = new vesk_save_quit_dialog(this);
  pgm_exit_dialog = new vesk_pgm_exit_dialog(this);
  newbie_disconnect_dialog = new vesk_newbie_disconnect_dialog(this);
  disconnect_dialog = new vesk_disconnect_dialog(this);
}

void vesk_mw::raise_dialog(wxDialog *dialog)
{
  // A dialog that was never created is skipped.
  if (!dialog)
    return;
  const wxRect window = GetRect();
  const wxSize size = dialog->GetSize();
  // Centres the dialog on the main window. For a window at x 100 and 800 wide, a dialog 300 wide
  // goes to 100 + 250 = 350. A dialog larger than the window gets a smaller x than the window's.
  dialog->Move(window.x + (window.width - size.x) / 2, window.y + (window.height - size.y) / 2);
  // A dialog that is already up is hidden first, so Show always takes it from hidden to shown
  // before Raise puts it on top.
  if (dialog->IsShown())
    dialog->Hide();
  dialog->Show();
  dialog->Raise();
}

void vesk_mw::verify_program_exit()
{
  VESK_LOG(2, "vesk_mw::verify_program_exit()\n");
  // Only in login state 2 is "quit -check" sent to the game before the dialog appears.
  if (socket_is_connected() && login_state == 2) {
    handle_async_control_command("quit -check", 0);
    raise_dialog(pgm_exit_dialog);
  } else if (socket_is_connected() && login_state == 1) {
    VESK_LOG(2, "vesk_mw::verify_program_exit() - raising dialog for newbie create mode\n");
    raise_dialog(newbie_quit_dialog);
  } else {
    // When not connected, or in any other login state, the program shuts down without asking.
    system_shutdown_handler();
  }
}

void vesk_mw::menu_file_save_and_quit(wxCommandEvent &)
{
  VESK_LOG(2, "vesk_mw::menu_file_save_and_quit()\n");
  if (socket_is_connected() && login_state == 2)
    raise_dialog(save_quit_dialog);
  else if (socket_is_connected() && login_state == 1)
    raise_dialog(newbie_quit_dialog);
  else
    system_shutdown_handler();
}

void vesk_mw::menu_file_disconnect(wxCommandEvent &)
{
  // A pending reconnect is stopped first; the "not connected" message appears only when no
  // reconnect is running.
  if (!socket_is_connected() && reconnect.active()) {
    stop_reconnecting();
  } else if (!socket_is_connected()) {
    display_set_default_colors();
    display_write("\nYou are not connected to the server.\n");
  } else if (login_state == 1 || login_state == 2) {
    VESK_LOG(2, "vesk_mw::verify_disconnect\n");
    // The conditional operator needs one common pointer type. Casting one branch to wxDialog* lets
    // the other branch convert to it as well.
    raise_dialog(login_state == 1 ? static_cast<wxDialog *>(newbie_disconnect_dialog) : disconnect_dialog);
  } else {
    // In any other login state the client disconnects without asking.
    handle_async_control_command("//disconnect", 0);
  }
  // Runs after every branch, including the one that stops the reconnect.
  display_refresh();
}
