#include "input/automation.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include <wx/defs.h>

namespace {

// The prefilter hashes grams of 3 or 4 bytes into a bitmap of this many bits.
enum { PREFILTER_HASH_BITS = 16, MIN_LITERAL = 3 };

inline unsigned gram_hash(unsigned gram)
{
  return (gram * 2654435761u) >> (32 - PREFILTER_HASH_BITS);
}

// The final byte of a colour code (ESC [ ... letter): an ASCII letter.
inline bool csi_final(unsigned char c) { return (unsigned)((c | 0x20) - 'a') < 26u; }

// The bytes strip_colour_codes leaves out of the text: ESC (with its code),
// carriage return and newline.
inline bool skipped_byte(unsigned char c) { return c == 27 || c == '\r' || c == '\n'; }

// A mask with the high bit of every byte of `v` that is zero; the lowest
// set bit marks the first zero byte exactly (a borrow only runs upwards).
inline uint64_t zero_bytes(uint64_t v)
{
  return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// The position of the first skipped byte in p[from, n), or n.
inline size_t next_skipped_byte(const unsigned char *p, size_t from, size_t n)
{
  size_t i = from;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    uint64_t m = zero_bytes(v ^ 0x1b1b1b1b1b1b1b1bull) | zero_bytes(v ^ 0x0d0d0d0d0d0d0d0dull) |
                 zero_bytes(v ^ 0x0a0a0a0a0a0a0a0aull);
    if (m) {
      // Bytes in memory order: on a little-endian machine the first is the
      // lowest; elsewhere look byte by byte.
      if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return i + (size_t)(__builtin_ctzll(m) / 8);
      break;
    }
  }
  while (i < n && !skipped_byte(p[i]))
    ++i;
  return i;
}

// How common a byte is in game text, roughly (English letter frequencies per
// thousand letters; capitals at half, digits and signs rare).
double byte_frequency(unsigned char c)
{
  static const double letters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24,
                                     67, 75, 19, 1, 60, 63, 91, 28, 10, 24, 2, 20, 1};
  if (c >= 'a' && c <= 'z')
    return letters[c - 'a'];
  if (c >= 'A' && c <= 'Z')
    return letters[c - 'A'] / 2;
  if (c == ' ')
    return 180;
  if (c >= '0' && c <= '9')
    return 5;
  return 10;
}

// Where in `literal` the prefilter's gram of `size` bytes starts: the gram
// least likely to occur in text. A gram with a space inside it spans two
// words and needs both in that order, which is rarer than any gram inside
// one word; among the others, the rarer letters win.
size_t rare_gram_offset(const std::string &literal, size_t size)
{
  size_t best = 0;
  bool best_spans = false;
  double best_cost = 0;
  for (size_t k = 0; k + size <= literal.size(); ++k) {
    bool spans = false;
    double cost = 1;
    for (size_t j = 0; j < size; ++j) {
      unsigned char c = (unsigned char)literal[k + j];
      if (c == ' ' && j > 0 && j + 1 < size)
        spans = true;
      else
        cost *= byte_frequency(c);
    }
    if (k == 0 || (spans && !best_spans) || (spans == best_spans && cost < best_cost)) {
      best = k;
      best_spans = spans;
      best_cost = cost;
    }
  }
  return best;
}

std::string lower(std::string s)
{
  for (char &c : s)
    c = (char)std::tolower((unsigned char)c);
  return s;
}

bool iequal(const std::string &a, const char *b) { return lower(a) == lower(b); }

// The first word of `text` (split at spaces) and the rest after it.
void split_word(const std::string &text, std::string &word, std::string &rest)
{
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  size_t j = i;
  while (j < text.size() && text[j] != ' ')
    ++j;
  word = text.substr(i, j - i);
  while (j < text.size() && text[j] == ' ')
    ++j;
  rest = text.substr(j);
}

std::vector<std::string> words_of(const std::string &text)
{
  std::vector<std::string> out;
  std::string rest = text, word;
  while (true) {
    split_word(rest, word, rest);
    if (word.empty())
      break;
    out.push_back(word);
  }
  return out;
}

struct named_key {
  const char *name;
  int code;
};

// Names as the toolkit's accelerator strings spell them; a few common
// spellings besides.
const named_key named_keys[] = {
    {"Enter", WXK_RETURN},          {"Return", WXK_RETURN},          {"Tab", WXK_TAB},
    {"Space", WXK_SPACE},           {"Back", WXK_BACK},              {"Backspace", WXK_BACK},
    {"Esc", WXK_ESCAPE},            {"Escape", WXK_ESCAPE},          {"Delete", WXK_DELETE},
    {"Del", WXK_DELETE},            {"Insert", WXK_INSERT},          {"Ins", WXK_INSERT},
    {"Home", WXK_HOME},             {"End", WXK_END},                {"PgUp", WXK_PAGEUP},
    {"PageUp", WXK_PAGEUP},         {"PgDn", WXK_PAGEDOWN},          {"PageDown", WXK_PAGEDOWN},
    {"Left", WXK_LEFT},             {"Right", WXK_RIGHT},            {"Up", WXK_UP},
    {"Down", WXK_DOWN},             {"Pause", WXK_PAUSE},            {"KP_Add", WXK_NUMPAD_ADD},
    {"KP_Subtract", WXK_NUMPAD_SUBTRACT}, {"KP_Multiply", WXK_NUMPAD_MULTIPLY},
    {"KP_Divide", WXK_NUMPAD_DIVIDE}, {"KP_Decimal", WXK_NUMPAD_DECIMAL}, {"KP_Enter", WXK_NUMPAD_ENTER},
    {"KP_Equal", WXK_NUMPAD_EQUAL},
};

// Number-pad keys with Num Lock off, as the digit keys in their places.
int numpad_digit_code(int code)
{
  switch (code) {
  case WXK_NUMPAD_INSERT: return WXK_NUMPAD0;
  case WXK_NUMPAD_END: return WXK_NUMPAD1;
  case WXK_NUMPAD_DOWN: return WXK_NUMPAD2;
  case WXK_NUMPAD_PAGEDOWN: return WXK_NUMPAD3;
  case WXK_NUMPAD_LEFT: return WXK_NUMPAD4;
  case WXK_NUMPAD_BEGIN: return WXK_NUMPAD5;
  case WXK_NUMPAD_RIGHT: return WXK_NUMPAD6;
  case WXK_NUMPAD_HOME: return WXK_NUMPAD7;
  case WXK_NUMPAD_UP: return WXK_NUMPAD8;
  case WXK_NUMPAD_PAGEUP: return WXK_NUMPAD9;
  case WXK_NUMPAD_DELETE: return WXK_NUMPAD_DECIMAL;
  default: return code;
  }
}

bool parse_key_code(const std::string &name, int &code)
{
  if (name.size() == 1) {
    unsigned char c = (unsigned char)name[0];
    if (std::isalnum(c)) {
      code = std::toupper(c);
      return true;
    }
    if (std::ispunct(c)) {
      code = c;
      return true;
    }
    return false;
  }
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit((unsigned char)name[i]))
        return false;
      n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > 24)
      return false;
    code = WXK_F1 + n - 1;
    return true;
  }
  if (name.size() == 4 && iequal(name.substr(0, 3), "KP_") && std::isdigit((unsigned char)name[3])) {
    code = WXK_NUMPAD0 + (name[3] - '0');
    return true;
  }
  for (const named_key &k : named_keys)
    if (iequal(name, k.name)) {
      code = k.code;
      return true;
    }
  return false;
}

std::string key_code_name(int code)
{
  if (code >= WXK_F1 && code <= WXK_F24)
    return "F" + std::to_string(code - WXK_F1 + 1);
  if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
    return "KP_" + std::to_string(code - WXK_NUMPAD0);
  for (const named_key &k : named_keys)
    if (k.code == code)
      return k.name;
  if (code > 32 && code < 127)
    return std::string(1, (char)code);
  return "#" + std::to_string(code);
}

struct named_colour {
  const char *name;
  int rgb;
};

const named_colour colours[] = {
    {"black", 0x000000},   {"red", 0xff0000},    {"green", 0x00c000}, {"yellow", 0xffff00},
    {"blue", 0x0000ff},    {"magenta", 0xff00ff}, {"cyan", 0x00ffff},  {"white", 0xffffff},
    {"grey", 0x808080},    {"gray", 0x808080},    {"orange", 0xff8000}, {"purple", 0x800080},
    {"pink", 0xff80c0},    {"brown", 0x804000},
};

} // namespace

bool parse_key_name(const std::string &text, key_chord &chord, std::string &error)
{
  key_chord c;
  std::string rest = text;
  while (true) {
    size_t plus = rest.find('+');
    // A lone "+" or a trailing "+" is the key itself.
    if (plus == std::string::npos || plus + 1 >= rest.size() || plus == 0)
      break;
    std::string mod = rest.substr(0, plus);
    if (iequal(mod, "Ctrl") || iequal(mod, "Control"))
      c.ctrl = true;
    else if (iequal(mod, "Alt"))
      c.alt = true;
    else if (iequal(mod, "Shift"))
      c.shift = true;
    else {
      error = "Unknown modifier '" + mod + "' in key '" + text + "' (use Ctrl+, Alt+ or Shift+)";
      return false;
    }
    rest = rest.substr(plus + 1);
  }
  if (rest.empty() || !parse_key_code(rest, c.key_code)) {
    error = "Unknown key '" + text + "'";
    return false;
  }
  chord = c;
  return true;
}

std::string key_chord_name(const key_chord &chord)
{
  std::string s;
  if (chord.ctrl)
    s += "Ctrl+";
  if (chord.alt)
    s += "Alt+";
  if (chord.shift)
    s += "Shift+";
  return s + key_code_name(chord.key_code);
}

key_chord key_chord_of_event(int key_code, bool ctrl, bool alt, bool shift)
{
  key_chord c;
  c.key_code = numpad_digit_code(key_code);
  if (c.key_code >= 'a' && c.key_code <= 'z')
    c.key_code -= 'a' - 'A';
  c.ctrl = ctrl;
  c.alt = alt;
  c.shift = shift;
  return c;
}

int parse_colour(const std::string &text)
{
  if (text.size() == 7 && text[0] == '#') {
    int value = 0;
    for (size_t i = 1; i < 7; ++i) {
      int c = std::tolower((unsigned char)text[i]);
      if (c >= '0' && c <= '9')
        value = value * 16 + (c - '0');
      else if (c >= 'a' && c <= 'f')
        value = value * 16 + (c - 'a' + 10);
      else
        return -1;
    }
    return value;
  }
  for (const named_colour &c : colours)
    if (iequal(text, c.name))
      return c.rgb;
  return -1;
}

bool parse_trigger_action(const std::string &text, trigger_action &action, std::string &error)
{
  std::string word, rest;
  split_word(text, word, rest);
  trigger_action a;
  if (iequal(word, "highlight")) {
    std::vector<std::string> w = words_of(rest);
    size_t i = 0;
    if (i < w.size() && iequal(w[i], "line")) {
      a.whole_line = true;
      ++i;
    }
    if (i < w.size() && !iequal(w[i], "on")) {
      a.fg = parse_colour(w[i]);
      if (a.fg < 0) {
        error = "Unknown colour '" + w[i] + "' (a colour name or #rrggbb)";
        return false;
      }
      ++i;
    }
    if (i < w.size() && iequal(w[i], "on")) {
      ++i;
      if (i == w.size()) {
        error = "Give the background colour after 'on': highlight [line] [COLOUR] on COLOUR";
        return false;
      }
      a.bg = parse_colour(w[i]);
      if (a.bg < 0) {
        error = "Unknown colour '" + w[i] + "' (a colour name or #rrggbb)";
        return false;
      }
      ++i;
    }
    if (i != w.size() || (a.fg < 0 && a.bg < 0)) {
      error = "Use: highlight [line] COLOUR [on COLOUR]";
      return false;
    }
    a.kind = trigger_action::HIGHLIGHT;
  } else if (iequal(word, "gag")) {
    if (!rest.empty()) {
      error = "'gag' takes nothing after it";
      return false;
    }
    a.kind = trigger_action::GAG;
  } else if (iequal(word, "sound")) {
    if (rest.empty() || rest.find(' ') != std::string::npos) {
      error = "Use: sound NAME";
      return false;
    }
    a.kind = trigger_action::SOUND;
    a.argument = rest;
  } else if (iequal(word, "send")) {
    if (rest.empty()) {
      error = "Use: send COMMAND";
      return false;
    }
    a.kind = trigger_action::SEND;
    a.argument = rest;
  } else if (iequal(word, "speak")) {
    if (!rest.empty()) {
      error = "'speak' takes nothing after it";
      return false;
    }
    a.kind = trigger_action::SPEAK;
  } else {
    error = "Unknown action '" + word + "' (highlight, gag, sound, send or speak)";
    return false;
  }
  action = a;
  return true;
}

void strip_colour_codes(const char *raw, size_t n, std::string &out, std::vector<size_t> *offsets)
{
  // Sized for the whole line, then cut to what was kept: no growing.
  out.resize(n);
  if (offsets)
    offsets->resize(n + 1);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(raw);
  size_t kept = 0;
  size_t i = 0;
  while (i < n) {
    // Plain bytes up to the next escape, carriage return or newline go at once.
    size_t j = next_skipped_byte(p, i, n);
    if (j > i) {
      std::memcpy(&out[kept], raw + i, j - i);
      if (offsets)
        for (size_t k = i; k < j; ++k)
          (*offsets)[kept + (k - i)] = k;
      kept += j - i;
      i = j;
      continue;
    }
    if (raw[i] == 27) {
      if (i + 1 < n && raw[i + 1] == '[') {
        size_t k = i + 2;
        while (k < n && !csi_final((unsigned char)raw[k]))
          ++k;
        i = k < n ? k + 1 : n;
      } else {
        i += i + 1 < n ? 2 : 1;
      }
      continue;
    }
    ++i;  // carriage return or newline
  }
  out.resize(kept);
  if (offsets) {
    (*offsets)[kept] = n;
    offsets->resize(kept + 1);
  }
}

std::string strip_colour_codes(const std::string &raw, std::vector<size_t> *offsets)
{
  std::string out;
  strip_colour_codes(raw.data(), raw.size(), out, offsets);
  return out;
}

std::string fill_captures(const std::string &text, const std::vector<std::string> &captures)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && std::isdigit((unsigned char)text[i + 1])) {
      size_t k = (size_t)(text[i + 1] - '0');
      if (k < captures.size())
        out += captures[k];
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// ---------------------------------------------------------------- patterns

class compiled_pattern {
public:
  ~compiled_pattern()
  {
    if (data_)
      pcre2_match_data_free(data_);
    if (context_)
      pcre2_match_context_free(context_);
    if (code_)
      pcre2_code_free(code_);
  }

  // Empty on success, otherwise why not.
  std::string compile(const std::string &pattern, bool regex)
  {
    regex_ = regex;
    text_ = pattern;
    if (!regex)
      return pattern.empty() ? "An empty pattern matches every line" : std::string();
    int code = 0;
    PCRE2_SIZE offset = 0;
    // UTF-8 patterns; received text that is not valid UTF-8 still matches
    // safely where it is valid (PCRE2_MATCH_INVALID_UTF, also under JIT).
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    if (!code_) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(code, message, sizeof(message));
      return "Bad regular expression at position " + std::to_string((unsigned long)offset) + ": " +
             reinterpret_cast<const char *>(message);
    }
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    context_ = pcre2_match_context_create(nullptr);
    // A pattern that backtracks without end gives up instead of freezing
    // the window.
    pcre2_set_match_limit(context_, 200000);
    pcre2_set_depth_limit(context_, 5000);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    return std::string();
  }

  // True on a match; fills the match range and captures.
  bool match(const std::string &line, size_t &start, size_t &end, std::vector<std::string> *captures) const
  {
    if (!regex_) {
      size_t at = line.find(text_);
      if (at == std::string::npos)
        return false;
      start = at;
      end = at + text_.size();
      if (captures)
        captures->assign(1, text_);
      return true;
    }
    PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    int rc;
    if (jit_)
      rc = pcre2_jit_match(code_, subject, line.size(), 0, 0, data_, context_);
    else
      rc = pcre2_match(code_, subject, line.size(), 0, 0, data_, context_);
    if (rc <= 0)
      return false;
    PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data_);
    start = ov[0];
    end = ov[1];
    if (end < start)
      end = start;
    if (captures) {
      captures->clear();
      for (int i = 0; i < rc && i < 10; ++i) {
        if (ov[2 * i] == PCRE2_UNSET)
          captures->push_back(std::string());
        else
          captures->push_back(line.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
      }
    }
    return true;
  }

private:
  bool regex_ = false, jit_ = false;
  std::string text_;
  pcre2_code *code_ = nullptr;
  pcre2_match_context *context_ = nullptr;
  pcre2_match_data *data_ = nullptr;
};

std::string check_trigger_pattern(const std::string &pattern, bool regex)
{
  compiled_pattern p;
  return p.compile(pattern, regex);
}

// ---------------------------------------------------------------- engine

automation_engine::automation_engine() {}
automation_engine::~automation_engine() {}

void automation_engine::set_definitions(const automation_defs &defs)
{
  defs_ = defs;
  problems_.clear();
  triggers_.clear();
  for (size_t i = 0; i < defs_.triggers.size(); ++i) {
    const trigger_def &t = defs_.triggers[i];
    if (!t.enabled || !defs_.group_enabled(t.group))
      continue;
    live_trigger live;
    live.index = (int)i;
    std::string error;
    if (!parse_trigger_action(t.action, live.action, error)) {
      problems_.push_back("Trigger '" + t.pattern + "': " + error);
      continue;
    }
    live.pattern.reset(new compiled_pattern);
    error = live.pattern->compile(t.pattern, t.regex);
    if (!error.empty()) {
      problems_.push_back("Trigger '" + t.pattern + "': " + error);
      continue;
    }
    if (!t.regex && t.pattern.size() >= MIN_LITERAL)
      live.literals.push_back(t.pattern);
    else if (t.regex)
      live.literals = required_literals(t.pattern);
    triggers_.push_back(std::move(live));
  }
  build_prefilter();
}

std::string required_literal(const std::string &re)
{
  if (re.find("(?") != std::string::npos || re.find("\\Q") != std::string::npos)
    return std::string();
  std::string best, run;
  auto end_run = [&]() {
    if (run.size() > best.size())
      best = run;
    run.clear();
  };
  size_t i = 0, n = re.size();
  while (i < n) {
    char c = re[i];
    // One element: a plain character (possibly escaped), or something else.
    bool plain = false;
    char literal = 0;
    size_t next = i + 1;
    if (c == '\\') {
      if (i + 1 >= n)
        return std::string();
      char e = re[i + 1];
      next = i + 2;
      if (!std::isalnum((unsigned char)e)) {
        plain = true;
        literal = e;
      }
    } else if (c == '|') {
      return std::string();  // alternatives at the top: no one text is required
    } else if (c == '(') {
      int depth = 0;
      size_t j = i;
      for (; j < n; ++j) {
        if (re[j] == '\\') {
          ++j;
          continue;
        }
        if (re[j] == '[') {
          // A class inside the group: skip to its end.
          ++j;
          if (j < n && re[j] == '^')
            ++j;
          if (j < n && re[j] == ']')
            ++j;
          while (j < n && re[j] != ']') {
            if (re[j] == '\\')
              ++j;
            ++j;
          }
          continue;
        }
        if (re[j] == '(')
          ++depth;
        else if (re[j] == ')' && --depth == 0)
          break;
      }
      if (j >= n)
        return std::string();
      next = j + 1;
    } else if (c == '[') {
      size_t j = i + 1;
      if (j < n && re[j] == '^')
        ++j;
      if (j < n && re[j] == ']')
        ++j;
      while (j < n && re[j] != ']') {
        if (re[j] == '\\')
          ++j;
        ++j;
      }
      if (j >= n)
        return std::string();
      next = j + 1;
    } else if (c == '.' || c == '^' || c == '$' || c == ')' || c == '*' || c == '+' || c == '?' || c == '{') {
      plain = false;
    } else {
      plain = true;
      literal = c;
    }
    // What follows the element: an optional or repeated element ends the run.
    char q = next < n ? re[next] : 0;
    bool optional = q == '?' || q == '*' || q == '{';
    if (plain && !optional) {
      run.push_back(literal);
      if (q == '+')
        end_run();
    } else {
      end_run();
    }
    // Past the quantifier, and its lazy or possessive mark.
    if (q == '{') {
      size_t close = re.find('}', next);
      if (close == std::string::npos)
        return std::string();
      next = close + 1;
    } else if (q == '?' || q == '*' || q == '+') {
      ++next;
    }
    if (q && next < n && (re[next] == '?' || re[next] == '+'))
      ++next;
    i = next;
  }
  end_run();
  return best;
}

std::vector<std::string> required_literals(const std::string &re)
{
  if (re.find("(?") != std::string::npos)
    return {};
  // Split at the alternatives of the top level.
  std::vector<std::string> pieces(1);
  int depth = 0;
  bool in_class = false;
  for (size_t i = 0; i < re.size(); ++i) {
    char c = re[i];
    if (c == '\\' && i + 1 < re.size()) {
      pieces.back() += re.substr(i, 2);
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']')
        in_class = false;
    } else if (c == '[') {
      in_class = true;
      if (i + 1 < re.size() && re[i + 1] == ']') {
        pieces.back() += "[]";
        ++i;
        continue;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth == 0) {
      pieces.emplace_back();
      continue;
    }
    pieces.back().push_back(c);
  }
  std::vector<std::string> out;
  for (const std::string &piece : pieces) {
    std::string lit = required_literal(piece);
    if (lit.size() < MIN_LITERAL)
      return {};
    out.push_back(lit);
  }
  return out;
}

void automation_engine::build_prefilter()
{
  prefilter_literals_.clear();
  always_.clear();
  for (size_t t = 0; t < triggers_.size(); ++t) {
    if (triggers_[t].literals.empty())
      always_.push_back((int)t);
    for (const std::string &lit : triggers_[t].literals)
      prefilter_literals_.push_back(prefilter_literal{lit, (int)t});
  }
  // Every literal goes by a 4-byte gram; one of 3 bytes by all 256 grams
  // of a byte before it and its 3 (at the start of a line, the byte before
  // is the window's initial 0).
  const size_t buckets = (size_t)1 << PREFILTER_HASH_BITS;
  grams_.bits.assign(buckets / 64, 0);
  grams_.begin.assign(buckets + 1, 0);
  grams_.entries.clear();
  std::vector<std::pair<unsigned, prefilter_entry>> keyed;
  auto add = [&](unsigned gram, int literal, int offset) {
    unsigned h = gram_hash(gram);
    grams_.bits[h / 64] |= 1ull << (h % 64);
    keyed.push_back({h, prefilter_entry{gram, literal, offset}});
  };
  for (size_t l = 0; l < prefilter_literals_.size(); ++l) {
    const std::string &text = prefilter_literals_[l].text;
    if (text.size() >= 4) {
      size_t offset = rare_gram_offset(text, 4);
      unsigned gram = 0;
      for (size_t j = 0; j < 4; ++j)
        gram = gram << 8 | (unsigned char)text[offset + j];
      add(gram, (int)l, (int)offset);
    } else {
      unsigned gram = 0;
      for (size_t j = 0; j < 3; ++j)
        gram = gram << 8 | (unsigned char)text[j];
      for (unsigned before = 0; before < 256; ++before)
        add(before << 24 | gram, (int)l, -1);
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const std::pair<unsigned, prefilter_entry> &a, const std::pair<unsigned, prefilter_entry> &b) {
                     return a.first < b.first;
                   });
  for (const auto &k : keyed) {
    ++grams_.begin[k.first + 1];
    grams_.entries.push_back(k.second);
  }
  for (size_t h = 0; h < buckets; ++h)
    grams_.begin[h + 1] += grams_.begin[h];
}

template <bool Raw>
bool automation_engine::mark_candidates(const char *line, size_t n, std::string *stripped) const
{
  ++line_number_;
  candidates_.assign(always_.begin(), always_.end());
  if (triggers_.empty())
    return false;
  // The stripped line is made once, when first needed: at once when some
  // trigger is matched on every line, else at the first gram found.
  bool have_text = false;
  const std::string *text = nullptr;
  auto need_text = [&]() {
    if (!have_text) {
      if (Raw)
        strip_colour_codes(line, n, *stripped, nullptr);
      text = Raw ? stripped : nullptr;
      have_text = true;
    }
  };
  if (!always_.empty() && Raw)
    need_text();
  const unsigned char *p = reinterpret_cast<const unsigned char *>(line);
  const unsigned long long *bits = grams_.bits.data();
  // Checks the literals whose gram hashes to `h`, ends at text position
  // `end` (one past its last byte) and equals `window`; the text is made
  // only for a gram that is there.
  auto verify = [&](unsigned h, unsigned window, size_t end) {
    for (unsigned e = grams_.begin[h]; e < grams_.begin[h + 1]; ++e) {
      const prefilter_entry &entry = grams_.entries[e];
      if (entry.gram != window)
        continue;
      const prefilter_literal &lit = prefilter_literals_[(size_t)entry.literal];
      const live_trigger &lt = triggers_[(size_t)lit.trigger];
      size_t before = (size_t)(4 + entry.offset);
      if (lt.seen == line_number_ || end < before)
        continue;
      need_text();
      const char *t = Raw ? text->data() : line;
      size_t length = Raw ? text->size() : n;
      size_t start = end - before;
      if (lit.text.size() <= length - start && std::memcmp(t + start, lit.text.data(), lit.text.size()) == 0) {
        lt.seen = line_number_;
        candidates_.push_back(lit.trigger);
      }
    }
  };
  // The last four bytes of text; before the line's first bytes, zeros.
  // A gram reaching before the line's start is ruled out by verify().
  unsigned window = 0;
  size_t pos = 0;  // bytes of text so far
  size_t i = 0;
  while (i < n) {
    // The run of text up to the next skipped byte, found eight bytes at a
    // time, then hashed byte by byte.
    size_t run_end = Raw ? next_skipped_byte(p, i, n) : n;
    for (; i < run_end; ++i) {
      window = window << 8 | p[i];
      ++pos;
      unsigned h = gram_hash(window);
      if (bits[h / 64] & (1ull << (h % 64)))
        verify(h, window, pos);
    }
    if (i >= n)
      break;
    // Skipped exactly as strip_colour_codes skips it.
    if (p[i] != 27) {
      ++i;
    } else if (i + 1 < n && p[i + 1] == '[') {
      size_t k = i + 2;
      while (k < n && !csi_final(p[k]))
        ++k;
      i = k < n ? k + 1 : n;
    } else {
      i += i + 1 < n ? 2 : 1;
    }
  }
  if (candidates_.empty())
    return false;
  need_text();
  return true;
}

bool automation_engine::scan_line(const char *raw, size_t length, std::string &stripped) const
{
  return mark_candidates<true>(raw, length, &stripped);
}

void automation_engine::stop_trigger(int index)
{
  for (size_t i = 0; i < triggers_.size(); ++i)
    if (triggers_[i].index == index) {
      triggers_.erase(triggers_.begin() + (long)i);
      build_prefilter();
      return;
    }
}

std::vector<trigger_hit> automation_engine::match(const std::string &stripped) const
{
  if (!mark_candidates<false>(stripped.data(), stripped.size(), nullptr))
    return std::vector<trigger_hit>();
  return match_candidates(stripped);
}

std::vector<trigger_hit> automation_engine::match_candidates(const std::string &stripped) const
{
  std::vector<trigger_hit> hits;
  // In the order of the definitions, as the actions are applied.
  std::sort(candidates_.begin(), candidates_.end());
  for (int c : candidates_) {
    const live_trigger &t = triggers_[(size_t)c];
    size_t start = 0, end = 0;
    bool wants_captures = t.action.kind == trigger_action::SEND;
    std::vector<std::string> captures;
    if (!t.pattern->match(stripped, start, end, wants_captures ? &captures : nullptr))
      continue;
    trigger_hit hit;
    hit.trigger = t.index;
    hit.start = start;
    hit.end = end;
    hit.captures = std::move(captures);
    hit.action = &t.action;
    hits.push_back(std::move(hit));
  }
  return hits;
}

const std::string *automation_engine::macro_for(const key_chord &chord) const
{
  for (const macro_def &m : defs_.macros) {
    if (!m.enabled || !defs_.group_enabled(m.group))
      continue;
    key_chord bound;
    std::string error;
    if (parse_key_name(m.key, bound, error) &&
        key_chord_of_event(bound.key_code, bound.ctrl, bound.alt, bound.shift) == chord)
      return &m.command;
  }
  return nullptr;
}

namespace {

// The body with %1..%9 and %* filled in; the words are appended when the
// body names none of them.
std::string fill_arguments(const std::string &body, const std::vector<std::string> &args, const std::string &all,
                           bool &used)
{
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '%' && i + 1 < body.size()) {
      char n = body[i + 1];
      if (n >= '1' && n <= '9') {
        size_t k = (size_t)(n - '1');
        if (k < args.size())
          out += args[k];
        used = true;
        ++i;
        continue;
      }
      if (n == '*') {
        out += all;
        used = true;
        ++i;
        continue;
      }
      if (n == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

// The body's commands: split at ";" (";;" stands for a ";" itself).
std::vector<std::string> split_commands(const std::string &body)
{
  std::vector<std::string> out(1);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == ';') {
      if (i + 1 < body.size() && body[i + 1] == ';') {
        out.back().push_back(';');
        ++i;
        continue;
      }
      out.emplace_back();
      continue;
    }
    out.back().push_back(body[i]);
  }
  for (std::string &s : out) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  return out;
}

} // namespace

bool automation_engine::expand_into(const std::string &line, int depth, std::vector<std::string> &out,
                                    std::string &error, bool &expanded) const
{
  std::string word, rest;
  split_word(line, word, rest);
  const alias_def *alias = nullptr;
  if (!word.empty())
    for (const alias_def &a : defs_.aliases)
      if (a.enabled && a.name == word && defs_.group_enabled(a.group)) {
        alias = &a;
        break;
      }
  if (!alias) {
    if (out.size() >= MAX_COMMANDS) {
      error = "Alias expansion stopped: more than " + std::to_string((int)MAX_COMMANDS) + " commands";
      return false;
    }
    out.push_back(line);
    return true;
  }
  if (depth >= MAX_DEPTH) {
    error = "Alias loop: '" + word + "' expands more than " + std::to_string((int)MAX_DEPTH) +
            " levels deep; nothing was sent";
    return false;
  }
  expanded = true;
  std::vector<std::string> args = words_of(rest);
  bool used = false;
  std::vector<std::string> parts = split_commands(alias->body);
  std::vector<std::string> filled;
  for (const std::string &part : parts)
    filled.push_back(fill_arguments(part, args, rest, used));
  if (!used && !rest.empty())
    filled.back() += filled.back().empty() ? rest : " " + rest;
  for (const std::string &command : filled)
    if (!expand_into(command, depth + 1, out, error, expanded))
      return false;
  return true;
}

alias_expansion automation_engine::expand(const std::string &line) const
{
  alias_expansion result;
  if (!expand_into(line, 0, result.commands, result.error, result.expanded))
    result.commands.clear();
  return result;
}

// ---------------------------------------------------------------- sends

bool send_rate_limit::allow(double now)
{
  while (!recent_.empty() && now - recent_.front() >= 1.0)
    recent_.pop_front();
  if ((int)recent_.size() >= per_second_)
    return false;
  recent_.push_back(now);
  return true;
}

self_trigger_guard::state &self_trigger_guard::find(int trigger)
{
  for (state &s : states_)
    if (s.trigger == trigger)
      return s;
  states_.push_back(state{trigger, -1e9, 0});
  return states_.back();
}

bool self_trigger_guard::fired(int trigger, double now)
{
  state &s = find(trigger);
  if (now - s.last_send <= window_)
    ++s.chain;
  else
    s.chain = 0;
  return s.chain >= limit_;
}

void self_trigger_guard::sent(int trigger, double now) { find(trigger).last_send = now; }

void self_trigger_guard::forget(int trigger)
{
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].trigger == trigger) {
      states_.erase(states_.begin() + (long)i);
      return;
    }
}

// ---------------------------------------------------------------- line stream

namespace {

// The colour codes of raw[from, to), without the text between them.
std::string codes_only(const char *raw, size_t from, size_t to)
{
  std::string out;
  size_t i = from;
  while (i < to) {
    if (raw[i] == 27) {
      size_t j = i + 1;
      if (j < to && raw[j] == '[') {
        ++j;
        while (j < to && !csi_final((unsigned char)raw[j]))
          ++j;
        if (j < to)
          ++j;
      } else if (j < to) {
        ++j;
      }
      out.append(raw + i, j - i);
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

// `spoken`: the segment belongs to a line a "speak" trigger matched; such
// segments are never merged with others. `in_fed`: `raw` lies in the text
// given to feed(), so the segment may point to it instead of copying it.
void add_segment(trigger_effects &out, const char *raw, size_t from, size_t to, int fg, int bg, bool spoken,
                 bool in_fed)
{
  if (to <= from)
    return;
  if (fg < 0 && bg < 0 && !out.segments.empty() && out.segments.back().fg < 0 && out.segments.back().bg < 0 &&
      out.segments.back().spoken == spoken) {
    // Joined only where that copies nothing new: owned to owned, or text
    // given to feed() that continues the last piece of it.
    trigger_segment &last = out.segments.back();
    if (!last.in_fed && !in_fed) {
      last.owned.append(raw + from, to - from);
      return;
    }
    if (in_fed && last.in_fed && last.in_fed + last.in_fed_size == raw + from) {
      last.in_fed_size += to - from;
      return;
    }
  }
  trigger_segment s;
  if (in_fed) {
    s.in_fed = raw + from;
    s.in_fed_size = to - from;
  } else {
    s.owned.assign(raw + from, to - from);
  }
  s.fg = fg;
  s.bg = bg;
  s.spoken = spoken;
  out.segments.push_back(std::move(s));
}

} // namespace

void trigger_line_stream::feed(const char *data, size_t length, trigger_effects &out)
{
  size_t i = 0;
  while (i < length) {
    const void *nl = std::memchr(data + i, '\n', length - i);
    if (!nl) {
      line_.append(data + i, length - i);
      return;
    }
    size_t end = (size_t)(static_cast<const char *>(nl) - data) + 1;
    if (line_.empty()) {
      // A whole line inside the data: matched where it lies.
      complete_line(data + i, end - i, 0, true, out);
    } else {
      line_.append(data + i, end - i);
      complete_line(line_.data(), line_.size(), shown_, false, out);
      line_.clear();
      shown_ = 0;
    }
    i = end;
  }
}

void trigger_line_stream::flush(trigger_effects &out)
{
  if (shown_ < line_.size()) {
    add_segment(out, line_.data(), shown_, line_.size(), -1, -1, false, false);
    shown_ = line_.size();
  }
}

void trigger_line_stream::reset()
{
  line_.clear();
  shown_ = 0;
}

void trigger_line_stream::complete_line(const char *raw, size_t length, size_t shown, bool in_fed,
                                        trigger_effects &out)
{
  size_t from = shown, to = length;
  std::vector<trigger_hit> hits;
  if (engine_.scan_line(raw, length, stripped_))
    hits = engine_.match_candidates(stripped_);
  if (hits.empty()) {
    add_segment(out, raw, from, to, -1, -1, false, in_fed);
    return;
  }
  bool gag = false, speak = false;
  int line_fg = -1, line_bg = -1;
  // Highlighted ranges of the raw line, in the order the triggers gave them.
  struct range {
    size_t from, to;
    int fg, bg;
  };
  std::vector<range> ranges;
  for (const trigger_hit &hit : hits) {
    const trigger_action &a = *hit.action;
    switch (a.kind) {
    case trigger_action::GAG:
      gag = true;
      break;
    case trigger_action::SOUND:
      out.sounds.push_back(a.argument);
      break;
    case trigger_action::SEND:
      out.sends.push_back(trigger_effects::send{hit.trigger, fill_captures(a.argument, hit.captures)});
      break;
    case trigger_action::SPEAK:
      speak = true;
      break;
    case trigger_action::HIGHLIGHT:
      if (a.whole_line) {
        if (a.fg >= 0)
          line_fg = a.fg;
        if (a.bg >= 0)
          line_bg = a.bg;
      } else if (hit.end > hit.start) {
        if (offsets_.size() != stripped_.size() + 1) {
          strip_colour_codes(raw, length, restripped_, &offsets_);
        }
        ranges.push_back(range{offsets_[hit.start], offsets_[hit.end - 1] + 1, a.fg, a.bg});
      }
      break;
    }
  }
  offsets_.clear();
  if (gag) {
    // The colour codes still count for the lines after it.
    std::string codes = codes_only(raw, from, to);
    add_segment(out, codes.data(), 0, codes.size(), -1, -1, speak, false);
  } else if (ranges.empty()) {
    add_segment(out, raw, from, to, line_fg, line_bg, speak, in_fed);
  } else {
    // The line's text without its newline is coloured; the newline keeps
    // the colour of the text after the line.
    size_t text_end = to;
    while (text_end > from && (raw[text_end - 1] == '\n' || raw[text_end - 1] == '\r'))
      --text_end;
    size_t pos = from;
    while (pos < text_end) {
      // The colour at pos: the last range covering it, else the line's.
      int fg = line_fg, bg = line_bg;
      size_t next = text_end;
      for (const range &r : ranges) {
        if (r.from <= pos && pos < r.to) {
          if (r.fg >= 0)
            fg = r.fg;
          if (r.bg >= 0)
            bg = r.bg;
          if (r.to < next)
            next = r.to;
        } else if (r.from > pos && r.from < next) {
          next = r.from;
        }
      }
      add_segment(out, raw, pos, next, fg, bg, speak, in_fed);
      pos = next;
    }
    add_segment(out, raw, text_end, to, -1, -1, speak, in_fed);
  }
  // Spoken once, as the line the trigger matched; a hidden line too, since
  // the player asked to hear it.
  if (speak)
    out.speeches.push_back(stripped_);
}
