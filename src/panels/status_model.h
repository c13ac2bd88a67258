// What the status display, the status bar and the sky bar show, kept apart
// from their windows: the payload parsers of the hp, enemyhp, xpp,
// skystate and icons records, the ping average, the layout arithmetic and
// the colours of the sky. The panels (status_panels.h) only draw this state.
#ifndef OMBRITH_PANELS_STATUS_MODEL_H
#define OMBRITH_PANELS_STATUS_MODEL_H

#include <cstdint>
#include <functional>

#include "gfx/color.h"
#include "util/buffer.h"

// Measures a text in the panels' font: width and height.
typedef std::function<void(const char *text, int *width, int *height)> text_measure;

// A number read like atoi (optional sign, leading digits, anything else ends
// it, no digits gives 0), held at the limits of int instead of overflowing.
int status_atoi(const char *text);

// value x width / maximum, a maximum below 1 counting as 1, limited to
// 0..width; computed wide so that no value overflows.
int status_bar_fill(long long value, long long maximum, int width);

// One column of hundred-point marks on a bar: the column (relative to the
// bar's x), whether a mark there lies above the current value (a white
// line) and whether one lies at or below it (edge and fill pixels).
struct hundred_mark {
  int column;
  bool above;
  bool reached;
};
// Calls `mark` once per column that holds at least one mark k = 100, 200, ...
// below `maximum`; a column shared by many marks is visited once, so a huge
// maximum costs no more than the bar's width.
void status_hundred_marks(int value, int maximum, int bar_width, const std::function<void(const hundred_mark &)> &mark);

class vesk_status_state {
public:
  enum { EXP_VALUES = 8 };
  vesk_status_state();

  // Initial values: no vitals known, no enemy, no experience.
  void reset();

  // The hp record: six numbers stored as read. 1 when all six were present
  // and any differs from before (the panel is repainted).
  int apply_hp(const char *payload);

  // The enemyhp record ("" clears the enemy). `repaint` says whether to
  // repaint; `visibility` is 1 to show the panel, 0 to hide it, -1 to leave
  // it as it is.
  struct enemy_result {
    int repaint;
    int visibility;
  };
  enemy_result apply_enemy_hp(const char *payload, int enemy_option, int health_option, int exp_option);

  // The xpp record: up to eight values, sorted largest first. 1 when the
  // panel is to be repainted (something changed and the experience display
  // option is on).
  int apply_xpp(const char *payload, int exp_option);
  void sort_exp_array();

  // Places columns, bars and texts for a client area of W x H.
  void layout(int W, int H, const text_measure &measure);

  // The experience text (" exp: 25%", " xp: FULL", ...).
  void exp_text(Buffer &out) const;
  // The three vitals' texts for the current compact level.
  void vital_text(int which, Buffer &out) const;

  // The tooltip under the pointer, or null for none.
  const char *tooltip_at(int x, int y) const;

  int hp, max_hp, mana, max_mana, move, max_move;
  int show_vitals, show_exp, show_enemy;
  int exp_values[EXP_VALUES];
  Buffer enemy_name;
  int enemy_percent;

  int compact_level, text_y, hp_x, mana_x, move_x, bar_height, bar_width, bar_y, exp_x, top_y, top_text_y;
};

// The values a skystate record carries.
struct sky_values {
  int outdoors = 0, sky_visible = 0, overcast = 0, terrain = 0, minute = 0;
};

// Parses a skystate payload. On success returns 1 and fills `values` and
// `time_text`; on a bad terrain or minute returns 0 with the message to log.
int parse_skystate(const char *payload, sky_values &values, Buffer &time_text, const char **error_message);

class vesk_status_bar_state {
public:
  enum { ICONS = 5, PING_SAMPLES = 4 };
  vesk_status_bar_state();

  void reset();
  // One ping round trip in milliseconds; the average is that of the last four.
  void record_ping_time(int ms);
  // The icons record: icon i is on exactly when character i is '1'.
  void update_icons(const char *payload);

  // Places the texts, the lock and the sky for a client area of W x H.
  void layout(int W, int H, int lock_width, const text_measure &measure);

  // Tooltip for the pointer at column x (the row is not used), or null.
  // *lock_click is set when a left click there unlocks scrolling.
  const char *tooltip_at(int x, int scrolling_disabled) const;
  int lock_hit(int x) const { return x >= lock_x && x <= right_edge; }

  int ping_average, ping_count, ping_next;
  int ping_samples[PING_SAMPLES];
  int text_y, ping_x, ping_right, time_x, time_right, lock_x, right_edge;
  // Where the sky bar goes: x, y, width, height.
  int sky_x, sky_y, sky_w, sky_h;
  Buffer time_text;
  vesk_color time_color;
  int icon_flags[ICONS];
};

extern const char *const status_icon_tooltips[vesk_status_bar_state::ICONS];

class vesk_sky_state {
public:
  enum { STARS = 200 };
  // Stars are drawn from the process-wide random source.
  vesk_sky_state();

  void generate_stars();
  void update_time(int outdoors, int sky_visible, int overcast, int terrain, int minute);
  const char *tooltip() const;

  // Drawing arithmetic for a client area of W x H.
  int dim() const { return overcast || !outdoors; }
  int top() const { return dim() ? 208 : 255; }
  // Daylight g (0..top) for the current minute.
  int daylight() const;
  static vesk_color sky_colour(int g) { return vesk_color(g / 3, 2 * g / 3, g); }
  // The glow: 1 for sunrise (left), 2 for sunset (right), 0 for none; *v is
  // its strength.
  int glow(int *v) const;
  // Horizontal drift of stars, sun and moon.
  long long sky_offset(int W) const { return (long long)minute * 2 * W / 1440; }
  // A star's pixel; 0 when it lies outside the visible part.
  int star_position(int i, int W, int H, int *x, int *y) const;
  vesk_color star_colour(int i, int g) const;
  // Centre column of the sun or the moon (may lie off the bitmap).
  long long sun_x(int W) const;
  long long moon_x(int W) const;

  int outdoors, sky_visible, overcast, terrain, minute;
  bool time_known = false;  // a time record has come
  float star_x[STARS], star_y[STARS];
  int star_red[STARS], star_green[STARS], star_blue[STARS];
};

#endif
