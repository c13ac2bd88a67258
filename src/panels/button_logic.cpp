/*
 * Decides, without any window, how "b<n>" and "bf<n>" record payloads set up hint and function-key
 * buttons, how a function-key label is broken into two lines, how wide its button must be, where
 * each group places its buttons, which theme colours each image uses and how a button's state
 * answers the mouse. Caption fitting builds up in steps: get_max_char_count measures a prefix,
 * fit_fkey_caption uses it for both lines, fkey_caption_is_whole compares the result with the
 * label, and fkey_button_width tries widths until that comparison holds. Layouts return
 * button_place vectors that the caller applies, and button_mouse_event only updates the state and
 * hover it is handed.
 */
#include "panels/button_logic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "util/strings.h"

namespace {

// Only space, tab and LF count as white space here; a CR stays part of a word.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text up to its first LF, at most `limit` characters.
std::string first_line(const char *text, size_t limit)
{
  const char *end = std::strchr(text, '\n');
  size_t length = end ? (size_t)(end - text) : std::strlen(text);
  return std::string(text, std::min(length, limit));
}

std::string cut(const std::string &text, size_t limit) { return text.size() > limit ? text.substr(0, limit) : text; }

// The number after the record's prefix, as the standard conversion reads
// it; *after gets the first character behind the digits.
int button_number(const char *record_name, size_t prefix, const char **after)
{
  // *after points at a static empty string when the name is too short, so callers may always read
  // *after. strtol skips leading white space and takes a sign, so "b-3" gives -3, and with no
  // digits at all the result is 0.
  static const char nothing[] = "";
  *after = nothing;
  // A null or too-short name gives 0, which both decide functions reject as BOGUS.
  if (!record_name || std::strlen(record_name) < prefix)
    return 0;
  char *end = nullptr;
  long n = std::strtol(record_name + prefix, &end, 10);
  *after = end ? end : nothing;
  // Clamping keeps a huge number from overflowing the int; any clamped value is far outside 1 to
  // 12 and stays BOGUS.
  if (n < -1000000 || n > 1000000)
    return n < 0 ? -1000000 : 1000000;
  return (int)n;
}

void spaces_for_breaks(std::string &line)
{
  for (char &c : line)
    if (c == '\t' || c == '\n')
      c = ' ';
}

} // namespace

hint_button_setup decide_hint_button(const char *record_name, const char *payload)
{
  hint_button_setup s;
  const char *after = nullptr;
  // Prefix 1 skips "b": "b7" gives 7, and "b7t" gives 7 with *after at the "t".
  s.number = button_number(record_name, 1, &after);
  if (s.number < 1 || s.number > HINT_BUTTON_COUNT) {
    s.kind = hint_button_setup::BOGUS;
    return s;
  }
  // The range is checked first, so "b13t" is BOGUS, not IGNORED.
  if (*after == 't') {
    s.kind = hint_button_setup::IGNORED;
    return s;
  }
  s.kind = hint_button_setup::SET;
  if (!payload)
    payload = "";
  // A caption alone clears the button; a command on the following lines
  // makes it a working, highlighted button.
  const char *lf = std::strchr(payload, '\n');
  // "Look\nlook around" gives caption "Look", command "look around", enabled. "Look" or "Look\n"
  // has no command, so s keeps its empty caption, empty command and disabled state, which clears
  // the button.
  if (lf && lf[1]) {
    s.caption = first_line(payload, BUTTON_PAYLOAD_LINE_MAX);
    // Everything after the first LF is the command, later LFs included.
    s.command = cut(lf + 1, BUTTON_TEXT_MAX);
    s.enabled = true;
  }
  return s;
}

fkey_button_setup decide_fkey_button(const char *record_name, const char *payload)
{
  fkey_button_setup s;
  const char *after = nullptr;
  // Prefix 2 skips "bf"; there is no check for a trailing "t" here, so "bf3t" sets button 3.
  s.number = button_number(record_name, 2, &after);
  if (s.number >= 1 && s.number <= FKEY_BUTTON_COUNT) {
    if (!payload)
      payload = "";
    // Leading blank lines are skipped, so "\n\nSave" labels the button "Save", while an empty
    // payload or one of only LFs clears it.
    while (*payload == '\n')
      ++payload;
    if (*payload) {
      s.kind = fkey_button_setup::SET;
      s.label = cut(first_line(payload, BUTTON_PAYLOAD_LINE_MAX), BUTTON_TEXT_MAX);
    } else {
      s.kind = fkey_button_setup::CLEAR;
    }
  } else if (s.number >= 9 && s.number <= 12) {
    s.kind = fkey_button_setup::IGNORED;
  } else {
    s.kind = fkey_button_setup::BOGUS;
  }
  return s;
}

int get_max_char_count(const char_width_fn &char_width, const char *text, int width)
{
  if (!text)
    return 0;
  int used = 0;
  // Widths are summed until the total passes width - 2. With 6-pixel characters and width 20 the
  // sums are 6, 12 and 18, and the fourth gives 24 > 18, so 3. A first character too wide on its
  // own still counts as 1.
  for (int k = 1; k <= BUTTON_FIT_MAX_CHARS; ++k) {
    unsigned char c = (unsigned char)text[k - 1];
    if (!c)
      return k - 1;
    used += char_width(c);
    if (used > width - 2)
      return std::max(k - 1, 1);
  }
  return BUTTON_FIT_MAX_CHARS;
}

fkey_caption fit_fkey_caption(const char_width_fn &char_width, const char *label, int width)
{
  fkey_caption out;
  if (!label || !*label)
    return out;
  const int length = (int)std::strlen(label);
  const int n = get_max_char_count(char_width, label, width);
  // first_word is the length of the first word; comparing it with n tells whether any break point
  // exists within the fitting part.
  int first_word = 0;
  while (label[first_word] && !is_white(label[first_word]))
    ++first_word;

  const char *rest = nullptr;
  if (first_word > n) {
    // The first word alone is too wide: it is cut, and the second line
    // starts with the next word.
    out.line1.assign(label, (size_t)n);
    rest = next_arg(label);
  } else if (length == n) {
    out.line1 = label;
  } else {
    // Break at the last white space at or before the fitting length; the
    // first word fits, so there is one.
    int at = n;
    while (at > 0 && !is_white(label[at]))
      --at;
    // White space just before the break is trimmed, so several spaces between words leave none at
    // the end of line1.
    int end = at;
    while (end > 0 && is_white(label[end - 1]))
      --end;
    out.line1.assign(label, (size_t)end);
    rest = label + at + 1;
  }

  if (rest) {
    while (*rest && is_white(*rest))
      ++rest;
    const int m = get_max_char_count(char_width, rest, width);
    // line2 is held to 98 characters whatever the width allows, and the rest of the label is
    // dropped unmarked. With "open the gate" and m = 10 it is "open the g"; checking positions 9
    // down to 7 finds the space at 8 and trims it to "open the". The loop runs downward, so the
    // lowest space in the last three positions wins.
    out.line2.assign(rest, (size_t)std::min(m, (int)FKEY_LINE2_MAX));
    // A short fragment after a space at the very end would read as a whole
    // word: it is dropped.
    for (int p = m - 1; p >= std::max(m - 3, 1); --p)
      if (p < (int)out.line2.size() && out.line2[(size_t)p] == ' ')
        out.line2.resize((size_t)p);
  }
  // Tabs and LFs left inside a line become spaces, so the font never draws a control character.
  spaces_for_breaks(out.line1);
  spaces_for_breaks(out.line2);
  return out;
}

int fkey_caption_width(int button_width) { return button_width - 2; }

namespace {

// A button sits 3 pixels below the row's top and keeps 2 below it, so height 46 gives side 41; the
// floor keeps the side at least 1.
int fkey_row_height_side(int height) { return std::max(height - 5, 1); }

} // namespace

namespace {

// The words of a text joined by single spaces.
std::string words_of(const std::string &text)
{
  // gap is only set once out has text, so leading and trailing white space vanish and each run
  // becomes one space: " a\t b " gives "a b".
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (is_white(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap)
      out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

} // namespace

bool fkey_caption_is_whole(const fkey_caption &caption, const char *label)
{
  // Joining the lines with a space lets the line break stand for a space of the label, while a cut
  // word leaves a fragment that does not match.
  return words_of(caption.line1 + " " + caption.line2) == words_of(label ? label : "");
}

int fkey_button_width(const char_width_fn &char_width, const char *label, int side, int max_width)
{
  // A max_width below side is raised to side, so the result is never below side.
  max_width = std::max(max_width, side);
  // Widths are tried one pixel at a time, each refitting the caption; the first width that shows
  // every word wins.
  for (int w = side; w < max_width; ++w)
    if (fkey_caption_is_whole(fit_fkey_caption(char_width, label, fkey_caption_width(w)), label))
      return w;
  return max_width;
}

int fkey_button_side(int key_text_height, int line_height)
{
  // The first line starts one pixel below the key text's height (the key
  // text itself starts at y = 2 and keeps its blank bottom row there), the
  // second right under the first (the button draws them so).
  return std::max(key_text_height + 1 + 2 * line_height + 2, fkey_row_height_side(46));
}

// The 5 pixels are the 3 above and 2 below a button in fkey_button_layout, so this inverts
// fkey_row_height_side.
int fkey_row_height(int side) { return side + 5; }

// Down and Up side by side on top, then the compass rose in three rows.
const direction_button_def direction_buttons_table[DIRECTION_BUTTON_COUNT] = {
    {"NW", "nwest", 128, 0, 33, 31, 31}, {"N", "north", 1, 33, 33, 31, 31},  {"NE", "neast", 2, 66, 33, 31, 31},
    {"W", "west", 64, 0, 66, 31, 31},    {"Out", "out", 0, 33, 66, 31, 31},  {"E", "east", 4, 66, 66, 31, 31},
    {"SW", "swest", 32, 0, 99, 31, 31},  {"S", "south", 16, 33, 99, 31, 31}, {"SE", "seast", 8, 66, 99, 31, 31},
    {"Up", "up", 256, 49, 0, 48, 31},    {"Down", "down", 512, 0, 0, 48, 31},
};

int direction_highlight(int index, int exits)
{
  if (index < 0 || index >= DIRECTION_BUTTON_COUNT)
    return -1;
  const int bit = direction_buttons_table[index].exit_bit;
  // Out (index 4) has bit 0, so it gets -1 and keeps whatever highlight it has.
  if (!bit)
    return -1;
  // Exits 5 (north and east) light N and E and give 0 for every other compass or Up/Down button.
  return (exits & bit) ? 1 : 0;
}

std::vector<button_place> hint_button_layout(const std::vector<bool> &enabled, int x, int y)
{
  // Disabled entries keep the default button_place with shown false.
  std::vector<button_place> out(enabled.size());
  int cursor = y;
  bool previous_shown = false;
  for (size_t i = 0; i < enabled.size(); ++i) {
    if (!enabled[i]) {
      previous_shown = false;
      continue;
    }
    // Enabled {1,1,0,1} at y = 0 puts buttons at 16 and 49, hides the third and puts the fourth at
    // 82 + 16 = 98.
    if (!previous_shown)
      cursor += HINT_BLOCK_GAP;
    button_place &p = out[i];
    p.shown = true;
    p.x = x;
    p.y = cursor;
    p.w = HINT_BUTTON_WIDTH;
    p.h = HINT_BUTTON_HEIGHT;
    cursor += HINT_BUTTON_STEP;
    previous_shown = true;
  }
  return out;
}

std::vector<button_place> fkey_button_layout(int x, int y, int height)
{
  const int side = fkey_row_height_side(height);
  std::vector<button_place> out(FKEY_BUTTON_COUNT);
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i) {
    button_place &p = out[(size_t)i];
    p.shown = true;
    // Height 46 gives side 41 and buttons at x + 3, x + 47 and so on up to x + 311, the last
    // ending at x + 352.
    p.x = x + 3 + i * (side + 3);
    p.y = y + 3;
    p.w = side;
    p.h = side;
  }
  return out;
}

// Height 46 gives 358. For any height of 6 or more the square row ends at 8 * height - 16, so this
// leaves 6 spare pixels.
int fkey_min_width(int height) { return 8 * height - 10; }

std::vector<button_place> fkey_button_layout(int x, int y, int height, const std::vector<int> &widths)
{
  // Starting from the square row fixes y and the heights; x is then reflowed left to right, and a
  // button with no entry in widths keeps the square side.
  std::vector<button_place> out = fkey_button_layout(x, y, height);
  int left = x + 3;
  for (int i = 0; i < FKEY_BUTTON_COUNT; ++i) {
    button_place &p = out[(size_t)i];
    if ((size_t)i < widths.size())
      p.w = std::max(p.w, widths[(size_t)i]);
    p.x = left;
    left += p.w + 3;
  }
  return out;
}

int fkey_min_width(int height, const std::vector<int> &widths)
{
  // The square row's spare pixels at its right end are kept.
  const std::vector<button_place> row = fkey_button_layout(0, 0, height, widths);
  const std::vector<button_place> square = fkey_button_layout(0, 0, height);
  // The spare is 6 for any height of 6 or more, as worked out above.
  const int spare = fkey_min_width(height) - (square.back().x + square.back().w);
  // With every width at the side this equals fkey_min_width(height).
  return row.back().x + row.back().w + spare;
}

button_image_style text_button_style(button_image image, bool toggle_mode, bool highlighted)
{
  // The numbers are theme colour indexes. Toggle and push buttons differ only in their clicked
  // images, highlighted ones only in their default images, and only hover images have a border;
  // IMAGE_DISABLED and any value outside the enum take the last return.
  switch (image) {
  case IMAGE_CLICKED:
    return toggle_mode ? button_image_style{18, 17, 2, -1, 19} : button_image_style{15, 14, 2, -1, 16};
  case IMAGE_CLICKED_HOVER:
    return toggle_mode ? button_image_style{21, 20, 2, 20, 22} : button_image_style{15, 14, 2, 14, 16};
  case IMAGE_DEFAULT:
    return highlighted ? button_image_style{3, 2, 1, -1, 4} : button_image_style{9, 8, 1, -1, 10};
  case IMAGE_DEFAULT_HOVER:
    return highlighted ? button_image_style{6, 5, 1, 5, 7} : button_image_style{12, 11, 1, 11, 13};
  case IMAGE_DISABLED:
    break;
  }
  return button_image_style{24, 23, 1, -1, 25};
}

button_image_style fkey_button_style(button_image image, bool enabled)
{
  // Disabled default and hover images have caption -1, so no caption is drawn; the clicked images
  // do not depend on enabled.
  switch (image) {
  case IMAGE_CLICKED:
  case IMAGE_CLICKED_HOVER:
    return button_image_style{15, 14, 2, 14, 16};
  case IMAGE_DEFAULT:
    return enabled ? button_image_style{3, 2, 1, -1, 4} : button_image_style{24, 23, 1, -1, -1};
  case IMAGE_DEFAULT_HOVER:
    return enabled ? button_image_style{6, 5, 1, 5, 7} : button_image_style{9, 8, 1, 11, -1};
  case IMAGE_DISABLED:
    break;
  }
  return button_image_style{24, 23, 1, -1, 25};
}

void shading_colours(const vesk_color &k, int mode, vesk_color *first, vesk_color *second)
{
  // lighter gives (3x + 96) / 2 capped at 255: 0 becomes 48, 100 becomes 198, and 150 reaches 546
  // >= 512 and becomes 255. dark halves each channel, so 100 becomes 50.
  auto lighter = [](int x) { return 3 * x + 96 >= 512 ? 255 : (3 * x + 96) / 2; };
  const vesk_color dark(k.red / 2, k.green / 2, k.blue / 2);
  const vesk_color light(lighter(k.red), lighter(k.green), lighter(k.blue));
  // Any mode other than 1 puts dark first.
  if (first)
    *first = mode == 1 ? light : dark;
  if (second)
    *second = mode == 1 ? dark : light;
}

button_image choose_button_image(int state, bool hover, bool has_hover_images)
{
  // A button without hover images shows its plain image while hovered.
  const bool show_hover = hover && has_hover_images;
  if (state == BUTTON_STATE_DEFAULT)
    return show_hover ? IMAGE_DEFAULT_HOVER : IMAGE_DEFAULT;
  if (state == BUTTON_STATE_CLICKED)
    return show_hover ? IMAGE_CLICKED_HOVER : IMAGE_CLICKED;
  // Any other state, disabled included, shows the disabled image.
  return IMAGE_DISABLED;
}

button_mouse_result button_mouse_event(int &state, int &hover, bool toggle_mode, button_mouse_kind kind)
{
  button_mouse_result r;
  // A disabled button ignores every event, enter and leave too, so hover and state stay as they
  // were and nothing repaints.
  if (state == BUTTON_STATE_DISABLED)
    return r;
  const int old_state = state, old_hover = hover;
  switch (kind) {
  case MOUSE_ENTER:
    hover = 1;
    break;
  case MOUSE_LEAVE:
    hover = 0;
    // A push button dragged off loses its pressed look.
    if (!toggle_mode)
      state = BUTTON_STATE_DEFAULT;
    break;
  case MOUSE_LEFT_DOWN:
    if (toggle_mode)
      state = state == BUTTON_STATE_CLICKED ? BUTTON_STATE_DEFAULT : BUTTON_STATE_CLICKED;
    else
      state = BUTTON_STATE_CLICKED;
    // The button acts on the press, not on the release.
    r.raise_event = true;
    break;
  case MOUSE_OTHER_DOWN:
    // Middle and right presses only act on toggle buttons.
    if (toggle_mode) {
      state = state == BUTTON_STATE_CLICKED ? BUTTON_STATE_DEFAULT : BUTTON_STATE_CLICKED;
      r.raise_event = true;
    }
    break;
  case MOUSE_LEFT_UP:
    // A toggle button keeps its state until the next press.
    if (!toggle_mode)
      state = BUTTON_STATE_DEFAULT;
    break;
  case MOUSE_OTHER_UP:
  case MOUSE_DOUBLE_CLICK:
  case MOUSE_MOTION:
  case MOUSE_WHEEL:
    break;
  }
  // A second enter or any motion changes nothing and so does not repaint.
  r.repaint = state != old_state || hover != old_hover;
  return r;
}
