// The client's own buttons. A vesk_image_button is a panel holding five
// pre-drawn images (default, default under the pointer, clicked, clicked
// under the pointer, disabled) and shows the one its state asks for; a
// press makes it act. vesk_button draws its images from a caption and the
// current button theme; vesk_command_button sends a command when pressed;
// vesk_fkey_button is one of the function-key buttons, with its key name
// and a two-line caption from the server.
//
// Other panels build their own buttons on vesk_button: set a caption, choose
// push or toggle mode, and either give a click callback or derive and
// override clicked_handler(). A click handler may hide, disable or re-label
// its own button; it must not destroy it (use wxWindow::Destroy through a
// deferred call instead).
#ifndef OMBRITH_PANELS_BUTTONS_H
#define OMBRITH_PANELS_BUTTONS_H

#include <functional>
#include <string>

#include <wx/event.h>

#include "gfx/embedded_window.h"
#include "panels/button_logic.h"
#include "util/buffer.h"

class vesk_font;

// What a pressed button asks of the rest of the client. The client installs
// one that goes to the main window; tests install a recording one.
class button_host {
public:
  virtual ~button_host() {}
  // The general command path (client commands, local echo, sending).
  virtual void handle_async_control_command(const char *line, int echo) = 0;
  virtual int logged_in() = 0;
  // After a click: typing goes on in the command line and the main text
  // display follows new text again.
  virtual void return_focus(wxWindow *clicked) = 0;
  // One audible click per press.
  virtual void click_sound() {}
};
// The installed host; null until one is installed (presses then only change
// the button's look).
button_host *vesk_button_host();
void set_vesk_button_host(button_host *host);

class vesk_image_button : public vesk_embedded_window {
public:
  // A borderless child window named "image button", 20 x 20, in state 0.
  vesk_image_button(wxWindow *parent, wxWindowID id = wxID_ANY);

  // Each copies the bitmap and repaints. A default hover image makes the
  // button show the hover images while the pointer is over it.
  void set_image_default(const vesk_bitmap &image);
  void set_image_default_hover(const vesk_bitmap &image);
  void set_image_clicked(const vesk_bitmap &image);
  void set_image_clicked_hover(const vesk_bitmap &image);
  void set_image_disabled(const vesk_bitmap &image);

  // State 0 when enabled, 2 when not; the hover look is dropped.
  void set_enabled(int enabled);
  void set_button_state(int state);
  int is_enabled() const { return state != BUTTON_STATE_DISABLED; }
  bool Show(bool show = true) override;
  // Buttons never keep the keyboard: typing belongs to the command line.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // Shows the clicked image for `ms` milliseconds without acting, as when
  // the button's key is pressed on the keyboard. Push buttons only.
  void show_press(int ms);

  // Mouse events of every kind.
  void mouse_event_handler(wxMouseEvent &event);
  // What a press does: the toolkit's button event on this button, handled
  // at once by clicked_handler(), then the click sound.
  void raise_button_event();
  // Runs the click callback when there is one.
  virtual void clicked_handler();

  void resize(int bitmap_replaced) override;
  void repaint_dc(vesk_bitmap &bitmap) override;
  int animation_callback(int elapsed_ms) override;

  // The image a paint shows now.
  button_image current_image() const { return choose_button_image(state, hover != 0, has_hover_images != 0); }
  const vesk_bitmap &image(button_image which) const;
  vesk_bitmap &image(button_image which);

  // Drawing helpers shared by the button kinds.
  static void draw_button_background(vesk_bitmap &bitmap, const vesk_color &background, const vesk_color &shading,
                                     int mode);
  static void draw_shading(vesk_bitmap &bitmap, int width, int height, const vesk_color &colour, int mode);
  static int get_max_char_count(const vesk_font *font, const char *text, int width, int height);

  vesk_bitmap image_default;
  vesk_bitmap image_default_hover;
  int has_hover_images;
  vesk_bitmap image_clicked;
  vesk_bitmap image_clicked_hover;
  vesk_bitmap image_disabled;
  int toggle_mode;
  int state;
  int hover;
  // Milliseconds left of a pressed look shown by show_press().
  int press_shown_ms;
  // Called by clicked_handler() when set.
  std::function<void()> click_callback;

private:
  void button_event_handler(wxCommandEvent &event);
  wxDECLARE_EVENT_TABLE();
};

// A button drawn from its caption in the colours of the current button theme.
class vesk_button : public vesk_image_button {
public:
  // Highlighted, with an empty caption.
  explicit vesk_button(wxWindow *parent, wxWindowID id = wxID_ANY);

  // The caption, cut to 400 characters (null counts as empty); redraws.
  void set_name(const char *text);
  // Redraws when the highlight changes.
  void set_highlight(int h);
  const std::string &caption() const { return name; }

  // Redraws when the size changed.
  void resize(int changed) override;
  // Rebuilds the five images from the caption and the current theme.
  virtual void redraw_bitmaps();
  // The caption as much of it as fits, centred, in the large button font.
  void draw_button_text(vesk_bitmap &bitmap, const char *text, const vesk_color &colour);

  int highlight;
  std::string name;
};

// A button that sends its command through the command path.
class vesk_command_button : public vesk_button {
public:
  // Empty caption and command, disabled.
  explicit vesk_command_button(wxWindow *parent, wxWindowID id = wxID_ANY);

  // Caption and command (cut to 400 characters; null counts as empty), then
  // enabled or disabled.
  void setup(const char *caption, const char *command, int enabled);
  // Empty caption and command, disabled.
  void clear();
  // Sends the command with echo unless the button is disabled, then gives
  // the keyboard back to the command line.
  void clicked_handler() override;

  std::string command;
};

// One of the eight function-key buttons: its key name ("F1" ...) always, and
// the server's caption on two lines while enabled.
class vesk_fkey_button : public vesk_image_button {
public:
  vesk_fkey_button(wxWindow *parent, int number, wxWindowID id = wxID_ANY);

  // The label (cut to 400 characters; null counts as empty), the key's
  // command and name, the enabled flag; then the caption is fitted and the
  // images redrawn. The third argument has no effect.
  void setup(const char *label, int enabled, int unused = 0);
  void clear() { setup(nullptr, 0, 0); }
  void set_enable(int enabled);
  // Always refits the caption and redraws.
  void resize(int changed) override;
  void construct_formatted_display_string(const char *label);
  void redraw_bitmaps();
  // Sends the key's command without echo while logged in, then gives the
  // keyboard back to the command line.
  void clicked_handler() override;

  std::string label;
  std::string key_command;
  int enabled;
  int number;
  Buffer key_text;
  Buffer line1;
  Buffer line2;
};

// Character widths of a glyph font, for the caption fitting.
char_width_fn font_char_widths(const vesk_font *font);

#endif
