// What a text display asks of the window around it: the status bar repainted
// after a prompt changed the values it shows, a clicked address opened, and
// a completed line of a channel handed on (for the session log), and a
// press of the left button in a display's text (the find bar searches the
// display last pressed).
// The main window installs the client's host; without one nothing happens.
#ifndef OMBRITH_TEXT_TEXT_DISPLAY_HOST_H
#define OMBRITH_TEXT_TEXT_DISPLAY_HOST_H

class vesk_ansi_display;

class text_display_host {
public:
  virtual ~text_display_host() = default;
  virtual void repaint_status_bar() {}
  virtual void open_url(const char *) {}
  virtual void channel_line_shown(const char * /*channel*/, const char * /*line*/) {}
  virtual void text_pressed(vesk_ansi_display * /*display*/) {}
};

// The installed host (a do-nothing one when none is installed).
text_display_host &installed_text_display_host();
// Installs the host of every text display; null removes it.
void set_text_display_host(text_display_host *host);

#endif
