// Panels never keep the keyboard focus: a panel that receives it hands it
// back to the command line through the handler the main window installs.
#ifndef OMBRITH_GFX_FOCUS_RETURN_H
#define OMBRITH_GFX_FOCUS_RETURN_H

class wxWindow;

// Hands the focus that `window` received back to the command line. Returns
// 1 when it did, 0 when the window keeps it (not inside the main window, or
// no handler is installed).
int transfer_focus_main(wxWindow *window);

// Installs the handler behind transfer_focus_main; null removes it.
void set_focus_return_handler(int (*handler)(wxWindow *window));

#endif
