// The engine of the player's own commands, free of windows: alias expansion,
// key macro lookup and trigger matching over the definitions of
// config/automation_defs.h. It only decides; what a trigger does (colour,
// hiding, sounds, sends) comes back as data for the client to carry out.
#ifndef OMBRITH_INPUT_AUTOMATION_H
#define OMBRITH_INPUT_AUTOMATION_H

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "config/automation_defs.h"

// ---------------------------------------------------------------- keys

struct key_chord {
  int key_code = 0;  // a toolkit key code (WXK_F5, 'K', WXK_NUMPAD5)
  bool ctrl = false, alt = false, shift = false;
  bool operator==(const key_chord &o) const
  {
    return key_code == o.key_code && ctrl == o.ctrl && alt == o.alt && shift == o.shift;
  }
};

// Parses "F5", "Ctrl+F5", "Alt+Shift+K", "KP_5", "Ctrl+KP_Add": modifiers
// before the key, case ignored. False with a message for anything else.
bool parse_key_name(const std::string &text, key_chord &chord, std::string &error);
// The canonical name of a chord ("Ctrl+Shift+F5").
std::string key_chord_name(const key_chord &chord);
// The chord of a key event; number-pad keys pressed with Num Lock off give
// the same chord as with it on.
key_chord key_chord_of_event(int key_code, bool ctrl, bool alt, bool shift);

// ---------------------------------------------------------------- triggers

struct trigger_action {
  enum kind_t { HIGHLIGHT, GAG, SOUND, SEND, SPEAK } kind = HIGHLIGHT;
  bool whole_line = false;  // HIGHLIGHT: the line rather than the match
  int fg = -1, bg = -1;     // HIGHLIGHT: text and background as 0xRRGGBB, -1 for unchanged
  std::string argument;     // SOUND: the sound's name; SEND: the command with %0..%9
};

// Parses an action as typed: "highlight [line] COLOUR", "highlight [line]
// COLOUR on COLOUR" (text and background), "highlight [line] on COLOUR"
// (background only), "gag", "sound NAME", "send COMMAND", "speak". Colours
// are names (red, yellow, ...) or #rrggbb. False with a message otherwise.
bool parse_trigger_action(const std::string &text, trigger_action &action, std::string &error);
// A colour name or #rrggbb as 0xRRGGBB; -1 when unknown.
int parse_colour(const std::string &text);

// A line without its colour codes (ESC [ ... letter, ESC and one byte) and
// carriage returns; `offsets`, when given, gets for every character of the
// result its position in `raw`, plus one entry for the end.
std::string strip_colour_codes(const std::string &raw, std::vector<size_t> *offsets = nullptr);
void strip_colour_codes(const char *raw, size_t length, std::string &out, std::vector<size_t> *offsets);

class compiled_pattern;

// One trigger that matched one line.
struct trigger_hit {
  int trigger = 0;                    // index into the definitions' triggers
  size_t start = 0, end = 0;          // the match in the stripped line
  std::vector<std::string> captures;  // [0] the match, [1].. the groups
  const trigger_action *action = nullptr;
};

// Fills %0..%9 of a send action from the captures.
std::string fill_captures(const std::string &text, const std::vector<std::string> &captures);

// ---------------------------------------------------------------- aliases

struct alias_expansion {
  std::vector<std::string> commands;  // in order; empty when `error` is set
  std::string error;                  // e.g. a loop, reported once
  bool expanded = false;              // an alias was used
};

// ---------------------------------------------------------------- engine

class automation_engine {
public:
  automation_engine();
  ~automation_engine();

  // Takes the definitions and compiles them; triggers whose pattern or
  // action does not compile are left out and their messages kept.
  void set_definitions(const automation_defs &defs);
  const automation_defs &definitions() const { return defs_; }
  // Messages of definitions that could not be used, one per entry.
  const std::vector<std::string> &problems() const { return problems_; }

  // A typed line through the aliases: recursive to depth 8, arguments
  // %1..%9 and %*, ";" separating commands in an alias body.
  alias_expansion expand(const std::string &line) const;

  // The command bound to a key, or null.
  const std::string *macro_for(const key_chord &chord) const;

  // Every enabled trigger that matches the stripped line, in definition order.
  std::vector<trigger_hit> match(const std::string &stripped) const;
  // The same in two steps for received lines, so that a line no trigger can
  // match costs one pass over its bytes and no copy: scan_line() looks at
  // the raw line (colour codes, carriage returns and newlines skipped as
  // strip_colour_codes does) and tells whether any trigger may match; only
  // then is `stripped` filled with the stripped line, and
  // match_candidates(stripped) gives what match() would.
  bool scan_line(const char *raw, size_t length, std::string &stripped) const;
  std::vector<trigger_hit> match_candidates(const std::string &stripped) const;
  bool has_triggers() const { return !triggers_.empty(); }
  // Switches a trigger off in the running engine (the self-trigger stop).
  void stop_trigger(int index);

  enum { MAX_DEPTH = 8, MAX_COMMANDS = 100 };

private:
  struct live_trigger {
    int index;
    std::unique_ptr<compiled_pattern> pattern;
    trigger_action action;
    std::vector<std::string> literals;  // a match contains one of them; empty: none known
    mutable unsigned seen = 0;  // the line number where the literal was last found
  };
  // The prefilter finds, in one pass over a line, which triggers' literals
  // occur in it. Each literal is looked for by one 4-byte piece of it (a
  // gram) chosen as unlikely in text (a literal of 3 bytes: by every gram
  // that ends with it). A rolling window of the last 4 bytes of the line's
  // text is hashed at every byte and tested against a bitmap of the grams'
  // hashes; where the bitmap lets it through, the grams of that hash are
  // compared with the window, and only for an equal one is the line
  // stripped and the whole literal compared. Only the triggers whose
  // literal was found (and the ones without a literal) run their full match.
  void build_prefilter();
  // `Raw`: the line still has its colour codes (skipped while scanning).
  template <bool Raw> bool mark_candidates(const char *line, size_t length, std::string *stripped) const;
  struct prefilter_entry {
    unsigned gram;  // its four bytes, the first in the highest byte
    int literal;    // index into prefilter_literals_
    int offset;     // where the gram starts in the literal (-1: a byte before it)
  };
  struct prefilter_table {
    std::vector<unsigned long long> bits;   // per hash of a gram: does some literal have it
    std::vector<unsigned> begin;            // per hash: its first entry in `entries`, and one past the end
    std::vector<prefilter_entry> entries;
  };
  prefilter_table grams_;
  struct prefilter_literal {
    std::string text;
    int trigger;  // index into triggers_
  };
  std::vector<prefilter_literal> prefilter_literals_;
  mutable unsigned line_number_ = 0;
  std::vector<int> always_;               // triggers_ without literals: always matched
  mutable std::vector<int> candidates_;   // triggers_ to match on the current line
  bool expand_into(const std::string &line, int depth, std::vector<std::string> &out, std::string &error,
                   bool &expanded) const;

  automation_defs defs_;
  std::vector<std::string> problems_;
  std::vector<live_trigger> triggers_;
};

// A text that every match of the regular expression contains (the longest
// run of plain characters outside groups, classes and optional parts), or
// empty when none can be told (alternatives at the top, caseless or
// extended options).
std::string required_literal(const std::string &regex);
// The texts of which every match contains at least one: one per top-level
// alternative; empty when some alternative has none of three bytes or more.
std::vector<std::string> required_literals(const std::string &regex);

// Checks a pattern as the engine would compile it: empty on success,
// otherwise the library's message with the position.
std::string check_trigger_pattern(const std::string &pattern, bool regex);

// ---------------------------------------------------------------- sends

// Lets trigger sends through at a bounded rate: at most `per_second` within
// any second. Times are seconds on a steady clock.
class send_rate_limit {
public:
  explicit send_rate_limit(int per_second = 10) : per_second_(per_second) {}
  bool allow(double now);

private:
  int per_second_;
  std::deque<double> recent_;
};

// Notices a trigger that fires on its own output: a trigger that fires again
// within `window` seconds of its own send, `limit` times in a row, is to be
// stopped.
class self_trigger_guard {
public:
  explicit self_trigger_guard(int limit = 5, double window = 1.0) : limit_(limit), window_(window) {}
  // The trigger fired at `now`; true when it is to be stopped.
  bool fired(int trigger, double now);
  // The trigger sent a command at `now`.
  void sent(int trigger, double now);
  void forget(int trigger);

private:
  struct state {
    int trigger;
    double last_send;
    int chain;
  };
  state &find(int trigger);
  int limit_;
  double window_;
  std::vector<state> states_;
};

// ---------------------------------------------------------------- line stream

// One piece of received text for the display: raw bytes (colour codes
// included) shown with a colour over them, or as they are (fg and bg -1).
// Text that lay whole in what was given to feed() is not copied: the
// segment points into it, so segments are to be used before that text
// goes away.
struct trigger_segment {
  std::string owned;             // the bytes, when `in_fed` is null
  const char *in_fed = nullptr;  // else the bytes in the text given to feed()
  size_t in_fed_size = 0;
  int fg = -1, bg = -1;
  bool spoken = false;  // its line is in `speeches`: not to be read again as text
  const char *data() const { return in_fed ? in_fed : owned.data(); }
  size_t size() const { return in_fed ? in_fed_size : owned.size(); }
  std::string text() const { return std::string(data(), size()); }
};

// What the triggers asked for on lines that completed.
struct trigger_effects {
  std::vector<trigger_segment> segments;
  std::vector<std::string> sounds;
  struct send {
    int trigger;
    std::string command;
  };
  std::vector<send> sends;
  // Lines a "speak" trigger matched, without their colour codes.
  std::vector<std::string> speeches;
};

// Cuts received text into lines for the triggers. A complete line is matched
// and its pieces come out coloured or hidden; the unfinished end of the text
// is held until the line completes or flush() lets it out as it is (a
// prompt). A line whose beginning was let out is still matched whole when
// it completes; only its remainder can then be coloured or hidden.
class trigger_line_stream {
public:
  explicit trigger_line_stream(const automation_engine &engine) : engine_(engine) {}
  void feed(const char *data, size_t length, trigger_effects &out);
  void flush(trigger_effects &out);
  void reset();

private:
  // `raw` is the whole line with its newline; its first `shown` bytes were
  // let out already.
  // `in_fed`: `raw` lies in the text given to feed() (else in line_).
  void complete_line(const char *raw, size_t length, size_t shown, bool in_fed, trigger_effects &out);
  const automation_engine &engine_;
  std::string line_;    // raw bytes of the unfinished line
  size_t shown_ = 0;    // bytes of line_ already let out
  std::string stripped_;  // kept to reuse its memory
  std::vector<size_t> offsets_;
  std::string restripped_;  // the line stripped again for its offsets
};

#endif
