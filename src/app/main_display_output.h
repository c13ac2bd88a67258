// The main text display as the target of the client commands' texts.
#ifndef OMBRITH_APP_MAIN_DISPLAY_OUTPUT_H
#define OMBRITH_APP_MAIN_DISPLAY_OUTPUT_H

#include "app/client_commands.h"
#include "app/main_window.h"

// Forwards each command_output call unchanged to the main window's display functions. It keeps
// only a reference, so the vesk_mw passed in must outlive it.
class main_display_output : public command_output {
public:
  explicit main_display_output(vesk_mw &mw) : mw_(mw) {}
  void write(const char *text) override { mw_.display_write(text); }
  void set_color(int code1, int code2) override { mw_.display_set_color(code1, code2); }
  void reset_colors() override { mw_.display_reset_colors(); }
  // vesk_mw also enables scrolling, writes a newline and resets the stream demultiplexer here.
  void set_default_colors() override { mw_.display_set_default_colors(); }
  void refresh() override { mw_.display_refresh(); }

private:
  vesk_mw &mw_;
};

#endif
