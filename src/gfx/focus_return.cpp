/*
 * Keeps one installed handler and passes each focus hand-back to it, answering 0 while none is
 * installed.
 */
#include "gfx/focus_return.h"

static int (*focus_return_handler)(wxWindow *) = nullptr;

int transfer_focus_main(wxWindow *window) { return focus_return_handler ? focus_return_handler(window) : 0; }

void set_focus_return_handler(int (*handler)(wxWindow *window)) { focus_return_handler = handler; }
