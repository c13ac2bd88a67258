// The three groups of buttons of the main window: the eleven direction
// buttons (walking by mouse, lit by the exits of the room), the twelve hint
// buttons that the server labels and programs, and the eight function-key
// buttons whose captions the server supplies. Each group is a rectangle of
// the main window that owns and places its buttons.
#ifndef OMBRITH_PANELS_BUTTON_GROUPS_H
#define OMBRITH_PANELS_BUTTON_GROUPS_H

#include <vector>

#include "gfx/embedded_window.h"
#include "panels/buttons.h"

class vesk_direction_buttons : public vesk_transparent_window {
public:
  // The buttons are created hidden; the main window's layout shows them.
  explicit vesk_direction_buttons(wxWindow *parent);
  ~vesk_direction_buttons() override;

  // Captions and commands, all disabled and lit (Out always), then disable().
  void initial_setup();
  void enable();
  void disable();
  // Lights the buttons whose exits the mask holds (north 1, northeast 2, east
  // 4, southeast 8, south 16, southwest 32, west 64, northwest 128, up 256,
  // down 512); Out keeps its highlight. A value outside those bits is not an
  // exits mask and changes nothing.
  void enable(int exits);

  int get_min_xsize() const { return DIRECTION_GROUP_WIDTH; }
  int get_min_ysize() const { return DIRECTION_GROUP_HEIGHT; }

  void show_handler(int shown) override;
  void resize() override;
  void change_theme() override;

  // NW, N, NE, W, Out, E, SW, S, SE, Up, Down.
  vesk_command_button *buttons[DIRECTION_BUTTON_COUNT];
};

class vesk_hint_buttons : public vesk_transparent_window {
public:
  explicit vesk_hint_buttons(wxWindow *parent);
  ~vesk_hint_buttons() override;

  // A "b1" ... "b12" record.
  void setup_button(const char *record_name, const char *payload);
  // Every button empty and disabled.
  void clear();
  void disable_cmd_buttons();
  // "Connect" on the first and "Quit" on the last button, for a player who
  // is not connected. The caller lays the window out afterwards.
  void enable_disconnected_buttons();
  void start_newbie_demo_mode_flashing();

  int get_min_xsize() const { return HINT_BUTTON_WIDTH; }

  void show_handler(int shown) override;
  // Only while shown: enabled buttons in runs from the top, disabled ones hidden.
  void resize() override;
  void change_theme() override;

  // Numbered 1 to 12 at indexes 0 to 11.
  vesk_command_button *buttons[HINT_BUTTON_COUNT];

private:
  void relayout_if_shown();
};

class vesk_fkey_manager : public vesk_transparent_window {
public:
  explicit vesk_fkey_manager(wxWindow *parent);
  ~vesk_fkey_manager() override;

  // A "bf1" ... "bf8" record ("bf9" to "bf12" are ignored).
  void setup_button(const char *record_name, const char *payload);
  void enable_buttons(int flag);
  void clear_buttons();
  static int calc_min_xsize(int height) { return fkey_min_width(height); }
  // The height the row needs so that two caption lines in the large button
  // font fit under the key text (at least 46), and the width it needs at
  // that height so that every caption shows whole (each button as wide as
  // its caption needs, up to three squares).
  int row_height() const;
  int row_width(int height) const;

  // The command line sent a function-key command: its button shows the
  // press for a moment. Only the plain keys F1 to F8 have buttons.
  void show_key_press(const char *command);

  void show_handler(int shown) override;
  void resize() override;
  void change_theme() override;

  // F1 to F8 at indexes 0 to 7.
  vesk_fkey_button *buttons[FKEY_BUTTON_COUNT];

private:
  // The widths of the buttons in a row `height` high.
  std::vector<int> button_widths(int height) const;
};

// How long a key press shows on its button.
enum { FKEY_PRESS_SHOWN_MS = 160 };

#endif
