// What the button panels decide without a window: the payloads of the hint
// and function-key records, how a caption is fitted into a button, where the
// buttons of each group go, which direction buttons the exits light, which
// theme colours each of a button's five images uses, and how a button
// answers the mouse. The button classes (panels/buttons.h) and their groups
// (panels/button_groups.h) draw and place what these functions decide.
#ifndef OMBRITH_PANELS_BUTTON_LOGIC_H
#define OMBRITH_PANELS_BUTTON_LOGIC_H

#include <functional>
#include <string>
#include <vector>

#include "gfx/color.h"

// Longest caption and command a button keeps.
enum { BUTTON_TEXT_MAX = 400 };
// Longest first line taken from a record's payload.
enum { BUTTON_PAYLOAD_LINE_MAX = 5999 };
// get_max_char_count never looks past this many characters.
enum { BUTTON_FIT_MAX_CHARS = 254 };
// Longest second line of a function-key caption.
enum { FKEY_LINE2_MAX = 98 };

enum { HINT_BUTTON_COUNT = 12, FKEY_BUTTON_COUNT = 8, DIRECTION_BUTTON_COUNT = 11 };

// ---------------------------------------------------------------------------
// Records

// A "b<n>" record for the hint buttons.
struct hint_button_setup {
  enum kind_t {
    SET,      // button `number` takes caption, command and enabled
    IGNORED,  // the digits are followed by "t": nothing happens
    BOGUS,    // the number is not 1-12: logged and ignored
  } kind = BOGUS;
  int number = 0;
  std::string caption;  // the first line of the payload
  std::string command;  // everything after the first LF, at most 400 characters
  bool enabled = false; // (and highlighted) when a command follows the caption
};
hint_button_setup decide_hint_button(const char *record_name, const char *payload);

// A "bf<n>" record for the function keys.
struct fkey_button_setup {
  enum kind_t {
    SET,      // button `number` shows `label` and is enabled
    CLEAR,    // button `number` is cleared (the payload had only newlines)
    IGNORED,  // buttons 9 to 12 exist on other clients: nothing happens
    BOGUS,    // any other number: logged and ignored
  } kind = BOGUS;
  int number = 0;
  std::string label;
};
fkey_button_setup decide_fkey_button(const char *record_name, const char *payload);

// ---------------------------------------------------------------------------
// Captions

// Width in pixels of one character in the font the caption is drawn with.
typedef std::function<int(unsigned char)> char_width_fn;

// How many leading characters of `text` fit into a button `width` pixels
// wide (one pixel spare on each side): at least 1 for a non-empty text,
// the whole length when all of it fits, never more than 254.
int get_max_char_count(const char_width_fn &char_width, const char *text, int width);

// A function-key caption broken into two lines that fit the button.
struct fkey_caption {
  std::string line1;
  std::string line2;
};
fkey_caption fit_fkey_caption(const char_width_fn &char_width, const char *label, int width);

// The caption's lines start 2 pixels in from the button's left edge and keep
// 2 pixels off its right edge (the shading): the width fit_fkey_caption gets
// for a button `button_width` wide.
int fkey_caption_width(int button_width);

// Whether the caption shows every word of the label (the lines may break
// differently from the label's own white space, nothing else).
bool fkey_caption_is_whole(const fkey_caption &caption, const char *label);

// How wide a function-key button must be for its label to show whole on at
// most two lines: the smallest width from `side` up to `max_width` that
// does; `max_width` when none does (the caption is then cut there).
int fkey_button_width(const char_width_fn &char_width, const char *label, int side, int max_width);

// The side of a square function-key button that holds the key text (its
// height) and under it two caption lines of `line_height`, clear of the
// 2-pixel shading at the bottom; never below the 41 pixels of a row 46 high.
int fkey_button_side(int key_text_height, int line_height);
// The height of the function-key row for buttons of that side.
int fkey_row_height(int side);

// ---------------------------------------------------------------------------
// Direction buttons

struct direction_button_def {
  const char *caption;
  const char *command;
  int exit_bit;    // bit of the exits mask that lights the button; 0 for Out
  int x, y, w, h;  // place inside the group
};
// In the group's order: NW, N, NE, W, Out, E, SW, S, SE, Up, Down.
extern const direction_button_def direction_buttons_table[DIRECTION_BUTTON_COUNT];
enum { DIRECTION_OUT = 4 };
enum { DIRECTION_GROUP_WIDTH = 97, DIRECTION_GROUP_HEIGHT = 130 };

// Whether button `index` is lit for the exits mask; -1 when the mask does not
// decide it (Out keeps its highlight).
int direction_highlight(int index, int exits);

// ---------------------------------------------------------------------------
// Layouts

struct button_place {
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
};

enum { HINT_BUTTON_WIDTH = 97, HINT_BUTTON_HEIGHT = 26, HINT_BUTTON_STEP = 33, HINT_BLOCK_GAP = 16 };
// Enabled buttons are stacked from y down in runs; a run starts 16 pixels
// lower than the one before; disabled buttons are hidden.
std::vector<button_place> hint_button_layout(const std::vector<bool> &enabled, int x, int y);

// The function-key row of height `height` at (x, y): square buttons side by side.
std::vector<button_place> fkey_button_layout(int x, int y, int height);
// The width the row needs for its height.
int fkey_min_width(int height);
// The row with buttons as tall as in the square row and as wide as `widths`
// says (a width below the height's square side counts as that side), 3
// pixels apart; and the width that row needs.
std::vector<button_place> fkey_button_layout(int x, int y, int height, const std::vector<int> &widths);
int fkey_min_width(int height, const std::vector<int> &widths);
// The widest function-key button, in squares of the row.
enum { FKEY_MAX_WIDTH_SQUARES = 3 };

// ---------------------------------------------------------------------------
// Images

// The five images of a button.
enum button_image {
  IMAGE_DEFAULT,
  IMAGE_DEFAULT_HOVER,
  IMAGE_CLICKED,
  IMAGE_CLICKED_HOVER,
  IMAGE_DISABLED,
};

// Theme colours of one image: background, shading (and its mode: 0 none,
// 1 raised, 2 pressed in), an optional thin border and the caption; -1 means
// none.
struct button_image_style {
  int background;
  int shading;
  int mode;
  int border;
  int caption;
};
button_image_style text_button_style(button_image image, bool toggle_mode, bool highlighted);
button_image_style fkey_button_style(button_image image, bool enabled);

// The two colours of the shading: the first goes along the top and left
// edges, the second along the bottom and right. Raised (mode 1) is light
// then dark, pressed in (mode 2) dark then light.
void shading_colours(const vesk_color &colour, int mode, vesk_color *first, vesk_color *second);

// Button states.
enum { BUTTON_STATE_DEFAULT = 0, BUTTON_STATE_CLICKED = 1, BUTTON_STATE_DISABLED = 2 };

// The image a button in this state shows.
button_image choose_button_image(int state, bool hover, bool has_hover_images);

// ---------------------------------------------------------------------------
// Mouse

enum button_mouse_kind {
  MOUSE_ENTER,
  MOUSE_LEAVE,
  MOUSE_LEFT_DOWN,
  MOUSE_LEFT_UP,
  MOUSE_OTHER_DOWN,  // middle or right button pressed
  MOUSE_OTHER_UP,
  MOUSE_DOUBLE_CLICK,  // its own kind of event: not a press
  MOUSE_MOTION,
  MOUSE_WHEEL,
};

struct button_mouse_result {
  bool raise_event = false;  // the button was pressed: it acts
  bool repaint = false;
};
// Updates state and hover for one mouse event.
button_mouse_result button_mouse_event(int &state, int &hover, bool toggle_mode, button_mouse_kind kind);

#endif
