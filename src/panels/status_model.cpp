/*
 * Holds the parsing and arithmetic behind the status display, the status bar and the sky bar.
 * Record payloads are read word by word with status_atoi, is_int and next_arg into the three state
 * classes. Their apply and update methods report whether a repaint is needed. The layout methods
 * turn a client size and a text_measure into the positions and widths that tooltip_at and the
 * drawing code read. Layout must therefore have run for the current size before those positions
 * mean anything. vesk_sky_state draws its stars from the shared random source once, at
 * construction.
 */
#include "panels/status_model.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "util/random.h"
#include "util/strings.h"

// Matches the isspace set of the C locale, without depending on the locale or on the sign of char.
static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int status_atoi(const char *text)
{
  // Null reads as 0, like an empty string.
  if (!text)
    return 0;
  while (is_space(*text))
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-')
    negative = *text++ == '-';
  long long n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = n * 10 + (*text - '0');
    // Capped at INT_MAX + 1 so that, after negation, INT_MIN itself is reachable; the same value
    // without a sign is clamped back to INT_MAX below.
    if (n > (long long)INT_MAX + 1)
      n = (long long)INT_MAX + 1; // keeps growing digits from overflowing
  }
  if (negative)
    n = -n;
  return (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, n));
}

int status_bar_fill(long long value, long long maximum, int width)
{
  // 50 of 150 on a bar 90 wide fills 30. A negative value gives 0, and a value over the maximum
  // gives the full width.
  if (maximum < 1)
    maximum = 1;
  long long fill = value * width / maximum;
  return (int)std::max<long long>(0, std::min<long long>(width, fill));
}

void status_hundred_marks(int value, int maximum, int bar_width, const std::function<void(const hundred_mark &)> &mark)
{
  // Marks lie strictly below the maximum: 100 or less has none, and 200 has only the mark 100.
  if (maximum <= 100 || bar_width <= 0)
    return;
  const long long max = maximum, bw = bar_width;
  // With maximum 1000 and width 50 the marks 100..900 fall in columns 5, 10, ... 45, one per
  // column. With maximum 100000 and width 10, the marks 100..9900 all share column 0, so the loop
  // calls mark once for them.
  const long long last = (max - 1) / 100; // marks k = 100 j for j = 1..last
  // The first j whose column k x bw / max reaches column c.
  auto first_in_column = [&](long long c) { return (c * max + 100 * bw - 1) / (100 * bw); };
  long long j = 1;
  while (j <= last) {
    const long long column = 100 * j * bw / max;
    // next is the first mark in a later column; j .. end are the marks sharing this column.
    const long long next = std::max(j + 1, first_in_column(column + 1));
    const long long end = std::min(next - 1, last);
    hundred_mark m;
    m.column = (int)column;
    // reached: the column's first mark is at or below the value. above: its last mark lies above
    // it. A column holding many marks can be both.
    m.reached = 100 * j <= value;
    m.above = value < 100 * end;
    mark(m);
    j = next;
  }
}

// ---------------------------------------------------------------------------
// Status display

vesk_status_state::vesk_status_state()
    : show_vitals(0), show_exp(0), show_enemy(0), compact_level(0), text_y(0), hp_x(10), mana_x(0), move_x(0),
      bar_height(1), bar_width(1), bar_y(0), exp_x(0), top_y(0), top_text_y(0)
{
  reset();
}

void vesk_status_state::reset()
{
  // -1 reads as not known yet, as speech_readout_vitals tests; the maxima start at 1.
  hp = -1;
  max_hp = 1;
  mana = -1;
  max_mana = 1;
  move = -1;
  max_move = 1;
  enemy_percent = -1;
  enemy_name = "(no enemy)";
  for (int &v : exp_values)
    v = 0;
}

// The first word of a payload, or null when it has none.
static const char *first_word(const char *payload)
{
  if (!payload)
    return nullptr;
  // Blank payloads, spaces, tabs and newlines only, count as empty and give null.
  while (*payload == ' ' || *payload == '\t' || *payload == '\n')
    ++payload;
  return *payload ? payload : nullptr;
}

int vesk_status_state::apply_hp(const char *payload)
{
  // The record's order: hp, max hp, mana, max mana, move, max move.
  int *fields[6] = {&hp, &max_hp, &mana, &max_mana, &move, &max_move};
  int before[6];
  for (int i = 0; i < 6; ++i)
    before[i] = *fields[i];
  const char *p = first_word(payload);
  int read = 0;
  // Fields are written as they are read. A record with only four numbers still updates hp through
  // max mana, but returns 0 and asks for no repaint.
  for (; read < 6 && p; ++read) {
    *fields[read] = status_atoi(p);
    p = next_arg(p);
  }
  if (read < 6)
    return 0;
  for (int i = 0; i < 6; ++i)
    if (before[i] != *fields[i])
      return 1;
  return 0;
}

vesk_status_state::enemy_result vesk_status_state::apply_enemy_hp(const char *payload, int enemy_option,
                                                                  int health_option, int exp_option)
{
  // No repaint, and visibility left as it is.
  enemy_result r = {0, -1};
  const char *word = first_word(payload);
  // An empty payload clears the enemy. With the enemy option on, the panel repaints to show that;
  // otherwise the enemy part is hidden.
  if (!word) {
    enemy_percent = -1;
    enemy_name = "(no enemy)";
    if (enemy_option)
      r.repaint = 1;
    else
      show_enemy = 0;
    return r;
  }
  const int before = enemy_percent;
  enemy_percent = status_atoi(word);
  const char *name = next_arg(word);
  // A percent with no name keeps the new percent but asks for nothing.
  if (!name)
    return r;
  Buffer fresh(name);
  if (std::strcmp(fresh.text, enemy_name.text) != 0) {
    enemy_name = fresh;
    r.repaint = 1;
  } else if (enemy_percent != before) {
    r.repaint = 1;
  }
  // Shown when any of the three display options is on, hidden when none is.
  r.visibility = (enemy_option || health_option || exp_option) ? 1 : 0;
  return r;
}

int vesk_status_state::apply_xpp(const char *payload, int exp_option)
{
  int changed = 0;
  const char *p = first_word(payload);
  // Missing values count as 0, so a shorter record zeroes the rest of the eight slots.
  for (int i = 0; i < EXP_VALUES; ++i) {
    int v = 0;
    if (p) {
      v = status_atoi(p);
      p = next_arg(p);
    }
    // Compared slot by slot before sorting, against the previously sorted array. So the same
    // values sent in another order count as a change.
    if (v != exp_values[i])
      changed = 1;
    exp_values[i] = v;
  }
  sort_exp_array();
  return changed && exp_option;
}

void vesk_status_state::sort_exp_array()
{
  // Selection sort, largest first: {3, 9, 1} becomes {9, 3, 1}.
  for (int i = 0; i < EXP_VALUES; ++i) {
    int best = i;
    for (int j = i + 1; j < EXP_VALUES; ++j)
      if (exp_values[best] < exp_values[j])
        best = j;
    std::swap(exp_values[i], exp_values[best]);
  }
}

void vesk_status_state::layout(int W, int H, const text_measure &measure)
{
  int th = 0;
  // Each measurement also leaves the text's height in th, which the vertical layout uses. Without
  // a measure, widths and height stay 0.
  auto width_of = [&](const char *text) {
    int w = 0, h = 0;
    if (measure)
      measure(text, &w, &h);
    th = h;
    return w;
  };
  // Sample texts with the widest digits for three levels of compaction, tried from the most
  // spelled out to the shortest.
  static const char *const labels[3][4] = {
      {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
      {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
      {" hp:0000  ", " mn:0000  ", " mv:0000  ", nullptr},
  };

  if (!show_vitals && show_exp && !show_enemy) {
    exp_x = 10;
    bar_width = 2 * W / 3;
    // Measured only for its height in th.
    width_of(" exp:FULL ");
  } else {
    // Four columns when vitals and experience share the row without an enemy. Otherwise three,
    // with experience, if shown, in the move column.
    const bool four = show_vitals && show_exp && !show_enemy;
    const int columns = four ? 4 : 3;
    const int threshold = four ? W / 10 : W / 7;
    int we = 0, level = 0;
    bool found = false;
    for (; level < 3 && !found; ++level) {
      const int wh = width_of(labels[level][0]);
      const int wm = width_of(labels[level][1]);
      const int wv = width_of(labels[level][2]);
      if (four && labels[level][3])
        we = width_of(labels[level][3]);
      // W 700 with label widths 100, 120 and 120 and three columns: bw = (700-20-340)/3 = 113,
      // above the threshold 100. That places hp at 10, mana at 10+113+100 = 223 and move at
      // 223+113+120 = 456.
      const int bw = (W - 20 - wh - wm - wv - we) / columns;
      if (bw > threshold) {
        found = true;
        bar_width = bw;
        hp_x = 10;
        mana_x = hp_x + bar_width + wh;
        move_x = mana_x + bar_width + wm;
        exp_x = four ? move_x + bar_width + wv : move_x;
        // Saved before the loop's increment, so compact_level is the level that fitted.
        compact_level = level;
      }
    }
    if (!found) {
      // Nothing fitted: bars of a quarter or a third of W-50 with fixed 10-pixel gaps, or 15 wide
      // when W is too small (W 100 gives 15).
      compact_level = 3;
      if (four) {
        bar_width = W - 50 >= 60 ? (W - 50) / 4 : 15;
        hp_x = 10;
        mana_x = bar_width + 20;
        move_x = 2 * bar_width + 30;
        exp_x = 3 * bar_width + 40;
      } else {
        bar_width = W - 50 >= 45 ? (W - 50) / 3 : 15;
        hp_x = 10;
        mana_x = bar_width + 20;
        move_x = exp_x = 2 * bar_width + 30;
      }
    }
  }

  // Two rows: the enemy bar at H/8 and the vitals bars at 5H/8, each a quarter of H high, with
  // each text centred in its half. H 80 gives bars 20 high at y 10 and 50.
  if (show_enemy && show_vitals) {
    bar_height = H / 4;
    top_y = H / 8;
    bar_y = H / 2 + H / 8;
    top_text_y = (H / 2 - th) / 2;
    text_y = H / 2 + top_text_y;
  } else {
    // One row: a bar half of H high centred vertically, with the top and bottom rows at the same
    // y.
    bar_height = H / 2;
    bar_y = top_y = H / 4;
    text_y = top_text_y = (H - th) / 2;
  }
}

void vesk_status_state::exp_text(Buffer &out) const
{
  const char *label = compact_level == 0 ? "exp" : "xp";
  // The largest value divided by 10: 250 gives " exp: 25%", 1000 and above " exp: FULL", and
  // negatives 0%.
  long long p = (long long)exp_values[0] * 100 / 1000;
  if (p < 0)
    p = 0;
  char text[64];
  if (p < 100)
    std::snprintf(text, sizeof(text), " %s: %d%%", label, (int)p);
  else
    std::snprintf(text, sizeof(text), " %s: FULL", label);
  out = text;
}

void vesk_status_state::vital_text(int which, Buffer &out) const
{
  // Level 2 drops the maximum; snprintf ignores the unused second value.
  static const char *const formats[3][3] = {
      {" hp:%4d/%d", " mana:%4d/%d", " move:%4d/%d"},
      {" hp:%4d/%d", " mn:%4d/%d", " mv:%4d/%d"},
      {" hp:%4d", " mn:%4d", " mv:%4d"},
  };
  const int values[3][2] = {{hp, max_hp}, {mana, max_mana}, {move, max_move}};
  // Both indices are clamped, so level 3 uses the level 2 formats.
  which = std::max(0, std::min(2, which));
  const int level = std::max(0, std::min(2, compact_level));
  char text[64];
  std::snprintf(text, sizeof(text), formats[level][which], values[which][0], values[which][1]);
  out = text;
}

const char *vesk_status_state::tooltip_at(int x, int y) const
{
  // Edges are inclusive: the right and bottom pixel of a bar still hit.
  auto in_bar = [&](int bx, int by) { return x >= bx && x <= bx + bar_width && y >= by && y <= by + bar_height; };
  if (show_vitals) {
    if (in_bar(hp_x, bar_y))
      return "Your current health.";
    if (in_bar(mana_x, bar_y))
      return "Your current mana.";
    if (in_bar(move_x, bar_y))
      return "Your current movement.";
  }
  // Enemy and experience both use the top row, the enemy bar at hp_x and experience at exp_x.
  if (show_enemy && in_bar(hp_x, top_y))
    return "Your current enemy's health.";
  if (show_exp && in_bar(exp_x, top_y))
    return "Your accumulated experience towards your next level.";
  return nullptr;
}

// ---------------------------------------------------------------------------
// Status bar

const char *const status_icon_tooltips[vesk_status_bar_state::ICONS] = {
    "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'", "Spell 'shocking grasp'",
    "Spell 'sickening touch'",
};

int parse_skystate(const char *payload, sky_values &values, Buffer &time_text, const char **error_message)
{
  if (!payload)
    payload = "";
  sky_values v;
  const char *c = payload;
  // The first word carries up to three flag digits: outdoors, sky visible, overcast. A missing or
  // other character leaves 0, so "11" gives 1, 1, 0.
  if (*c == '0' || *c == '1')
    v.outdoors = *c++ - '0';
  if (*c == '0' || *c == '1')
    v.sky_visible = *c++ - '0';
  v.overcast = *c == '1';

  const char *terrain = next_arg(payload);
  if (!is_int(terrain, &v.terrain)) {
    *error_message = "vesk_status_bar::update_sky_display() - bad value for terrain field.\n";
    return 0;
  }
  const char *minute = next_arg(terrain);
  if (!is_int(minute, &v.minute)) {
    *error_message = "vesk_status_bar::update_sky_display() - bad value for current_minute.\n";
    return 0;
  }
  // Both outputs are written only after both numbers have parsed, so a rejected record leaves them
  // as they were. The time text is the rest of the line after the minute.
  time_text.clear();
  for (const char *t = next_arg(minute); t && *t && *t != '\n'; ++t)
    time_text.append_char(*t);
  values = v;
  return 1;
}

vesk_status_bar_state::vesk_status_bar_state()
    : text_y(0), ping_x(0), ping_right(0), time_x(0), time_right(0), lock_x(0), right_edge(0), sky_x(100), sky_y(1),
      sky_w(1), sky_h(1)
{
  for (int &s : ping_samples)
    s = 0;
  reset();
}

void vesk_status_bar_state::reset()
{
  // Old samples stay in the array but are never summed: count and next restart at 0.
  ping_count = ping_next = ping_average = 0;
  time_text.clear();
  time_color = vesk_color(191, 191, 191);
  for (int &f : icon_flags)
    f = 0;
}

void vesk_status_bar_state::record_ping_time(int ms)
{
  ping_samples[ping_next] = ms;
  if (ping_count < PING_SAMPLES)
    ++ping_count;
  ping_next = (ping_next + 1) % PING_SAMPLES;
  // Filled slots are always 0..count-1. Samples 10, 20, 30, 40, 50 leave 50, 20, 30, 40 and an
  // average of 35.
  long long sum = 0;
  for (int i = 0; i < ping_count; ++i)
    sum += ping_samples[i];
  ping_average = (int)(sum / ping_count);
}

void vesk_status_bar_state::update_icons(const char *payload)
{
  if (!payload)
    payload = "";
  // A shorter payload turns the remaining icons off; characters after the fifth are ignored.
  const size_t n = strnlen(payload, ICONS);
  for (int i = 0; i < ICONS; ++i)
    icon_flags[i] = (size_t)i < n && payload[i] == '1';
}

void vesk_status_bar_state::layout(int W, int H, int lock_width, const text_measure &measure)
{
  int pw = 0, ph = 0, tw = 0, unused = 0;
  if (measure) {
    measure("00000 ms", &pw, &ph);
    measure("00:00 pm", &tw, &unused);
  }
  // Laid out from the right: lock, then ping 10 pixels to its left, then time 10 pixels to the
  // left of that, then the sky from x 100 to 10 pixels before the time.
  right_edge = W;
  lock_x = W - lock_width;
  text_y = (H - ph) / 2;
  ping_right = lock_x - 10;
  ping_x = ping_right - pw;
  time_right = ping_x - 10;
  time_x = time_right - tw;
  int sky_right;
  if (time_x <= 130) {
    // A narrow window would push the time into the sky. Everything from the time rightwards shifts
    // so the time starts at 131, possibly past W, and the sky keeps 21 pixels.
    const int d = 131 - time_x;
    time_x = 131;
    time_right += d;
    ping_x += d;
    ping_right += d;
    lock_x += d;
    right_edge += d;
    sky_right = 121;
  } else {
    sky_right = time_x - 10;
  }
  sky_x = 100;
  sky_y = 1;
  sky_w = sky_right - 100;
  sky_h = H - 2;
}

const char *vesk_status_bar_state::tooltip_at(int x, int scrolling_disabled) const
{
  for (int i = 0; i < ICONS; ++i)
    if (x >= 2 + 18 * i && x <= 19 + 18 * i)
      return icon_flags[i] ? status_icon_tooltips[i] : nullptr;
  if (x >= ping_x && x <= ping_right)
    return "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
  if (x >= time_x && x <= time_right)
    return "This is the in-game time of day.";
  if (scrolling_disabled && lock_hit(x))
    return "Scrolling is locked (click to unlock).";
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sky

vesk_sky_state::vesk_sky_state() : outdoors(0), sky_visible(0), overcast(0), terrain(0), minute(0)
{
  generate_stars();
}

void vesk_sky_state::generate_stars()
{
  for (int i = 0; i < STARS; ++i) {
    star_x[i] = frand();
    star_y[i] = frand();
    const int b = 192 + xrand(64);
    // When the low two bits of a random value are 0, the star is reddish, with green and blue each
    // derived from the channel before it. Otherwise it is bluish, with green and red derived from
    // blue the same way.
    if ((xrand() & 3) == 0) {
      star_red[i] = b;
      star_green[i] = (b + 3 * xrand(b)) >> 2;
      star_blue[i] = (star_green[i] + 3 * xrand(star_green[i])) >> 2;
    } else {
      star_blue[i] = b;
      star_green[i] = (3 * b + xrand(b)) >> 2;
      star_red[i] = (3 * star_green[i] + xrand(star_green[i])) >> 2;
    }
  }
}

void vesk_sky_state::update_time(int outdoors_, int sky_visible_, int overcast_, int terrain_, int minute_)
{
  time_known = true;
  outdoors = outdoors_;
  sky_visible = sky_visible_;
  overcast = overcast_;
  terrain = terrain_;
  minute = minute_;
}

const char *vesk_sky_state::tooltip() const
{
  if (!sky_visible)
    return "You can't see the sky from here.";
  if (overcast)
    return outdoors ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
  return outdoors ? "The sky is clear." : "You can see the clear sky from here.";
}

int vesk_sky_state::daylight() const
{
  const int m = minute, t = top();
  // Dark before minute 360 and from minute 1200. Light rises over 360..434 and falls over
  // 1125..1199, both scaled by 75. Top 255 at minute 397 gives 37 x 255 / 75 = 125.
  if (m < 360 || m >= 1200)
    return 0;
  if (m <= 434)
    return (m - 360) * t / 75;
  if (m <= 1124)
    return t;
  return (1200 - m) * t / 75;
}

int vesk_sky_state::glow(int *v) const
{
  const int m = minute;
  // Sunrise peaks near minute 405, where t is 38250 and v is 255. One minute later v drops to 252.
  // Sunset uses 180 in place of 150 over its longer span.
  if (m >= 330 && m <= 479) {
    const int t = 510 * (m - 330);
    *v = t <= 38399 ? t / 150 : 510 - t / 150;
    return 1;
  }
  if (m >= 1050 && m <= 1229) {
    const int t = 510 * (1230 - m);
    *v = t <= 46079 ? t / 180 : 510 - t / 180;
    return 2;
  }
  *v = 0;
  return 0;
}

int vesk_sky_state::star_position(int i, int W, int H, int *x, int *y) const
{
  // Stars span twice the width and height, drift with the minute and wrap once. Only those falling
  // inside W x H are drawn.
  long long sx = (long long)(star_x[i] * W * 2) + sky_offset(W);
  if (sx > 2LL * W)
    sx -= 2LL * W;
  const long long sy = (long long)(star_y[i] * H * 2);
  if (sx < 0 || sx >= W || sy >= H)
    return 0;
  *x = (int)sx;
  *y = (int)sy;
  return 1;
}

vesk_color vesk_sky_state::star_colour(int i, int g) const
{
  const int t = top();
  // Stars fade as daylight g grows, half as bright when dim. Their colour never falls below the
  // sky_colour for g.
  const int k = dim() ? (t - g) / 2 : t - g;
  return vesk_color(std::max(star_red[i] * k / t, g / 3), std::max(star_green[i] * k / t, 2 * g / 3),
                    std::max(star_blue[i] * k / t, g));
}

long long vesk_sky_state::sun_x(int W) const
{
  // The sun starts 2052/1440 and the moon 612/1440 of the width along, exactly W apart on the 2W
  // loop. So while one lies over the bitmap, the other lies off it.
  long long x = (long long)W * 2052 / 1440 + sky_offset(W);
  return x > 2LL * W ? x - 2LL * W : x;
}

long long vesk_sky_state::moon_x(int W) const
{
  long long x = (long long)W * 612 / 1440 + sky_offset(W);
  return x > 2LL * W ? x - 2LL * W : x;
}
