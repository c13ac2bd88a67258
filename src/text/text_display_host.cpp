/*
 * Holds the installed host pointer; lookups fall back to a static do-nothing host while it is
 * null.
 */
#include "text/text_display_host.h"

static text_display_host no_window;
static text_display_host *installed = nullptr;

text_display_host &installed_text_display_host() { return installed ? *installed : no_window; }

void set_text_display_host(text_display_host *host) { installed = host; }
