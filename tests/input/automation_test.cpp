// The engine of aliases, key macros and triggers: expansion, key names,
// matching with captures and colour codes, the actions, the send limits and
// the line stream that colours and hides lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <wx/defs.h>

#include "input/automation.h"

namespace {

// Same helper shape as elsewhere: an alias from literal fields, with an empty group unless one is
// given.
alias_def alias(const char *name, const char *body, const char *group = "")
{
  alias_def a;
  a.name = name;
  a.body = body;
  a.group = group;
  return a;
}

// Trigger from literal fields; regex off and group empty by default, so grouped or regex triggers
// must say so.
trigger_def trigger(const char *pattern, const char *action, bool regex = false, const char *group = "")
{
  trigger_def t;
  t.pattern = pattern;
  t.action = action;
  t.regex = regex;
  t.group = group;
  return t;
}

// Joins with '|' so a command list compares as one string. An empty list and a list holding one
// empty command both give "", so tests that must tell these apart check commands.empty() instead.
std::string joined(const std::vector<std::string> &v)
{
  std::string s;
  for (const std::string &x : v)
    s += (s.empty() ? "" : "|") + x;
  return s;
}

} // namespace

TEST(AliasExpansion, Table)
{
  automation_defs defs;
  defs.aliases = {alias("gg", "gossip %*"),
                  alias("kk", "kill %1;get all from corpse %1"),
                  alias("two", "say %2 then %1"),
                  alias("walk", "n;gg off I go"),
                  alias("plain", "emote waves"),
                  alias("semi", "say a;;b"),
                  alias("pct", "say 100%% %1"),
                  alias("//x", "//echo hi")};
  automation_engine e;
  e.set_definitions(defs);
  // Worked cases from the table. "two a" leaves %2 empty, giving "say  then a" with two spaces.
  // "plain" has no % in its body, so the typed words are appended after a space. ";;" in a body
  // yields a literal ';' instead of splitting, and "%%" yields one '%'. Only the body's ';'
  // separates commands, never the typed line's.
  struct row {
    const char *typed;
    const char *commands;
  } rows[] = {
      {"gg hello there", "gossip hello there"},
      {"gg", "gossip "},
      {"kk orc", "kill orc|get all from corpse orc"},
      {"two a b", "say b then a"},
      {"two a", "say  then a"},
      {"walk", "n|gossip off I go"},
      {"plain slowly", "emote waves slowly"},  // no %: the words are appended
      {"semi", "say a;b"},
      {"pct x", "say 100% x"},
      {"gg a; b", "gossip a; b"},  // the typed line's ";" is the player's text
      {"look", "look"},
      {"GG hi", "GG hi"},  // names are exact
      {"//x", "//echo hi"},
  };
  for (const row &r : rows) {
    alias_expansion x = e.expand(r.typed);
    EXPECT_EQ(x.error, "") << r.typed;
    EXPECT_EQ(joined(x.commands), r.commands) << r.typed;
  }
}

TEST(AliasExpansion, LoopsAndDepthAreRefusedWithoutSending)
{
  automation_defs defs;
  // a and b call each other and self calls itself; both are refused with "Alias loop" and nothing
  // is sent.
  defs.aliases = {alias("a", "b"), alias("b", "a"), alias("self", "self;look")};
  // A chain of 8 levels still expands; 9 does not.
  for (int i = 0; i < 9; ++i)
    defs.aliases.push_back(alias(("c" + std::to_string(i)).c_str(), ("c" + std::to_string(i + 1)).c_str()));
  automation_engine e;
  e.set_definitions(defs);
  for (const char *typed : {"a", "self x"}) {
    alias_expansion x = e.expand(typed);
    EXPECT_TRUE(x.commands.empty()) << typed;
    EXPECT_NE(x.error.find("Alias loop"), std::string::npos) << x.error;
  }
  // "c1" passes through eight aliases, c1 to c8, and ends at c9, which has no definition, so "c9"
  // is sent as typed. "c0" adds a ninth level and yields no commands at all.
  EXPECT_EQ(joined(e.expand("c1").commands), "c9");
  EXPECT_TRUE(e.expand("c0").commands.empty());
}

TEST(AliasExpansion, DisabledAliasesAndGroups)
{
  automation_defs defs;
  defs.aliases = {alias("gg", "gossip %*", "chat"), alias("n2", "n;n")};
  // A disabled alias is not expanded, so its name goes out as typed.
  defs.aliases[1].enabled = false;
  automation_engine e;
  e.set_definitions(defs);
  EXPECT_EQ(joined(e.expand("gg hi").commands), "gossip hi");
  EXPECT_EQ(joined(e.expand("n2").commands), "n2");
  // Changing defs alone is not what this test checks; set_definitions is called again so the
  // engine sees the disabled "chat" group.
  defs.set_group_enabled("chat", false);
  e.set_definitions(defs);
  EXPECT_EQ(joined(e.expand("gg hi").commands), "gg hi");
}

TEST(KeyNames, ParseAndName)
{
  // Modifiers and keys parse case-insensitively. The canonical name orders modifiers Ctrl, Alt,
  // Shift and upper-cases letters, so "Shift+Alt+k" becomes "Alt+Shift+K". In "Ctrl++" the final
  // '+' is the key itself.
  struct row {
    const char *text;
    int code;
    bool ctrl, alt, shift;
    const char *name;
  } rows[] = {
      {"F5", WXK_F5, false, false, false, "F5"},
      {"ctrl+f12", WXK_F12, true, false, false, "Ctrl+F12"},
      {"Shift+Alt+k", 'K', false, true, true, "Alt+Shift+K"},
      {"Ctrl++", '+', true, false, false, "Ctrl++"},
      {"KP_5", WXK_NUMPAD5, false, false, false, "KP_5"},
      {"Alt+KP_Add", WXK_NUMPAD_ADD, false, true, false, "Alt+KP_Add"},
      {"PgUp", WXK_PAGEUP, false, false, false, "PgUp"},
  };
  for (const row &r : rows) {
    key_chord c;
    std::string error;
    ASSERT_TRUE(parse_key_name(r.text, c, error)) << r.text << ": " << error;
    EXPECT_EQ(c.key_code, r.code) << r.text;
    EXPECT_EQ(c.ctrl, r.ctrl) << r.text;
    EXPECT_EQ(c.alt, r.alt) << r.text;
    EXPECT_EQ(c.shift, r.shift) << r.text;
    EXPECT_EQ(key_chord_name(c), r.name);
  }
  // F0 and F25 lie outside the accepted function keys, "Ctrl+" has a modifier but no key, and
  // "KP_X" names no number-pad key. Each one must fill error.
  for (const char *bad : {"", "F0", "F25", "Hyper+F1", "Ctrl+", "Banana", "KP_X"}) {
    key_chord c;
    std::string error;
    EXPECT_FALSE(parse_key_name(bad, c, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(KeyMacros, BindingFollowsTheChordAndTheNumberPad)
{
  automation_defs defs;
  // The fourth field is the enabled flag. F6 is bound but off, so pressing it finds nothing,
  // exactly like the unbound F7.
  defs.macros = {macro_def{"F5", "look", "", true}, macro_def{"Ctrl+K", "kick", "", true},
                 macro_def{"KP_8", "north;north", "", true}, macro_def{"F6", "off", "", false}};
  automation_engine e;
  e.set_definitions(defs);
  const std::string *m = e.macro_for(key_chord_of_event(WXK_F5, false, false, false));
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, "look");
  EXPECT_FALSE(e.macro_for(key_chord_of_event(WXK_F5, false, false, true)));  // Shift+F5 is not F5
  // A lower-case 'k' with Ctrl from the event matches the stored "Ctrl+K".
  ASSERT_TRUE(e.macro_for(key_chord_of_event('k', true, false, false)));
  // Num Lock off: the arrow in the 8's place is the same key.
  ASSERT_TRUE(e.macro_for(key_chord_of_event(WXK_NUMPAD_UP, false, false, false)));
  EXPECT_FALSE(e.macro_for(key_chord_of_event(WXK_F6, false, false, false)));
  EXPECT_FALSE(e.macro_for(key_chord_of_event(WXK_F7, false, false, false)));
}

TEST(TriggerActions, ParseTable)
{
  // -1 in fg or bg means no colour was set. "on" introduces the background, and "line" sets
  // whole_line. Colour names map to RGB values such as red 0xff0000 and grey 0x808080. Extra or
  // missing words after an action refuse it. For refused rows, only a non-empty error is checked;
  // their kind and colours are not.
  struct row {
    const char *text;
    bool ok;
    trigger_action::kind_t kind;
    bool line;
    int fg, bg;
    const char *argument;
  } rows[] = {
      {"highlight red", true, trigger_action::HIGHLIGHT, false, 0xff0000, -1, ""},
      {"highlight #12aBcD", true, trigger_action::HIGHLIGHT, false, 0x12abcd, -1, ""},
      {"highlight line yellow", true, trigger_action::HIGHLIGHT, true, 0xffff00, -1, ""},
      {"highlight line yellow on blue", true, trigger_action::HIGHLIGHT, true, 0xffff00, 0x0000ff, ""},
      {"highlight red ON #000080", true, trigger_action::HIGHLIGHT, false, 0xff0000, 0x000080, ""},
      {"highlight on #203040", true, trigger_action::HIGHLIGHT, false, -1, 0x203040, ""},
      {"highlight line on grey", true, trigger_action::HIGHLIGHT, true, -1, 0x808080, ""},
      {"highlight red on", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"highlight red on plaid", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"highlight red on blue green", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"highlight on red blue", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"gag", true, trigger_action::GAG, false, -1, -1, ""},
      {"sound demo/bell", true, trigger_action::SOUND, false, -1, -1, "demo/bell"},
      {"send say hi %1", true, trigger_action::SEND, false, -1, -1, "say hi %1"},
      {"highlight", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"highlight mauvish", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"highlight #12345", false, trigger_action::HIGHLIGHT, false, -1, -1, ""},
      {"gag now", false, trigger_action::GAG, false, -1, -1, ""},
      {"sound", false, trigger_action::SOUND, false, -1, -1, ""},
      {"send", false, trigger_action::SEND, false, -1, -1, ""},
      {"speak", true, trigger_action::SPEAK, false, -1, -1, ""},
      {"speak up", false, trigger_action::SPEAK, false, -1, -1, ""},
      {"explode", false, trigger_action::SEND, false, -1, -1, ""},
  };
  for (const row &r : rows) {
    trigger_action a;
    std::string error;
    bool ok = parse_trigger_action(r.text, a, error);
    EXPECT_EQ(ok, r.ok) << r.text;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << r.text;
      continue;
    }
    EXPECT_EQ(a.kind, r.kind) << r.text;
    EXPECT_EQ(a.whole_line, r.line) << r.text;
    EXPECT_EQ(a.fg, r.fg) << r.text;
    EXPECT_EQ(a.bg, r.bg) << r.text;
    EXPECT_EQ(a.argument, r.argument) << r.text;
  }
}

TEST(TriggerMatching, PlainAndRegexWithCapturesAndColourCodes)
{
  automation_defs defs;
  defs.triggers = {trigger("baker", "highlight red"),
                   trigger("^(\\w+) gossips: (.*)$", "send reply %1 %2", true),
                   trigger("tells you", "gag", false, "quiet")};
  automation_engine e;
  e.set_definitions(defs);
  ASSERT_TRUE(e.problems().empty());

  std::vector<size_t> offsets;
  // Stripped index 4 is the 'b' of baker. In the raw text, 5 bytes of colour code, "The", a 4-byte
  // reset and a space come before it, so offsets[4] is 13. The offsets table has one more entry
  // than the text, for its end, and the trailing "\r\n" is dropped.
  std::string raw = "\x1b[33mThe\x1b[0m baker\r\n";
  std::string stripped = strip_colour_codes(raw, &offsets);
  EXPECT_EQ(stripped, "The baker");
  ASSERT_EQ(offsets.size(), stripped.size() + 1);
  EXPECT_EQ(raw[offsets[4]], 'b');

  std::vector<trigger_hit> hits = e.match(stripped);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].trigger, 0);
  // start and end form a half-open range in the stripped text: "baker" covers 4 to 9.
  EXPECT_EQ(hits[0].start, 4u);
  EXPECT_EQ(hits[0].end, 9u);

  hits = e.match(strip_colour_codes("\x1b[36mAnna\x1b[0m gossips: fresh bread"));
  ASSERT_EQ(hits.size(), 1u);
  // Two groups need at least three capture entries; %1 and %2 are then filled with "Anna" and
  // "fresh bread".
  ASSERT_GE(hits[0].captures.size(), 3u);
  EXPECT_EQ(fill_captures(hits[0].action->argument, hits[0].captures), "reply Anna fresh bread");

  EXPECT_TRUE(e.match("nobody here").empty());
  // Invalid UTF-8 in received text is matched safely.
  EXPECT_TRUE(e.match("\xff\xfe gossips \xc3").empty());

  // Disabling the "quiet" group takes the "tells you" trigger out of matching once the definitions
  // are set again.
  defs.set_group_enabled("quiet", false);
  e.set_definitions(defs);
  EXPECT_TRUE(e.match("Bob tells you hi").empty());
}

TEST(TriggerMatching, BadPatternsAreRefusedWithMessageAndPosition)
{
  EXPECT_EQ(check_trigger_pattern("a(b)c", true), "");
  std::string error = check_trigger_pattern("abc(def", true);
  EXPECT_NE(error.find("position 7"), std::string::npos) << error;
  EXPECT_NE(error.find("missing closing parenthesis"), std::string::npos) << error;
  // An empty plain-text pattern is refused as well.
  EXPECT_NE(check_trigger_pattern("", false), "");

  automation_defs defs;
  // "x[" is a bad expression and "speak up" a bad action, since speak takes no argument. Both are
  // listed in problems and left out of matching, so "ok fine x[" hits only "ok".
  defs.triggers = {trigger("x[", "gag", true), trigger("fine", "speak up"), trigger("ok", "gag")};
  automation_engine e;
  e.set_definitions(defs);
  EXPECT_EQ(e.problems().size(), 2u);
  EXPECT_EQ(e.match("ok fine x[").size(), 1u);
}

TEST(TriggerMatching, PathologicalPatternGivesUpInsteadOfHanging)
{
  automation_defs defs;
  defs.triggers = {trigger("^(a+)+$", "gag", true)};
  automation_engine e;
  e.set_definitions(defs);
  // Forty 'a's followed by a 'b' make "^(a+)+$" backtrack through very many splits; the
  // expectation is simply no hit, returned while the test runs.
  std::string line(40, 'a');
  line += "b";
  EXPECT_TRUE(e.match(line).empty());
}

TEST(SendLimits, RateLimitAllowsTenPerSecond)
{
  send_rate_limit limit(10);
  int allowed = 0;
  // Twenty-five attempts 10 ms apart span t=100.00 to 100.24, and only the first ten are allowed.
  // The bool result adds 0 or 1.
  for (int i = 0; i < 25; ++i)
    allowed += limit.allow(100.0 + i * 0.01);
  EXPECT_EQ(allowed, 10);
  EXPECT_TRUE(limit.allow(101.0));  // a second after the first
}

TEST(SendLimits, SelfTriggerIsStoppedButSlowRepeatsAreNot)
{
  // Trigger 1 fires and sends every 0.05 s, and within at most ten rounds (0.5 s) fired reports it
  // stopped. Trigger 2 is tracked apart from it, and its 5-second rhythm is never stopped.
  self_trigger_guard guard(5, 1.0);
  double t = 10;
  bool stopped = false;
  for (int i = 0; i < 10 && !stopped; ++i) {
    stopped = guard.fired(1, t);
    guard.sent(1, t);
    t += 0.05;
  }
  EXPECT_TRUE(stopped);
  // Another trigger that fires every few seconds keeps going.
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(guard.fired(2, 100.0 + i * 5));
    guard.sent(2, 100.0 + i * 5);
  }
}

namespace {

// Coloured segments print as [fg/bg:text], with fg as six hex digits and bg in decimal. An unset
// fg of -1 therefore prints as ffffffff and an unset bg as -1, and #000080 appears as 128.
std::string describe(const trigger_effects &fx)
{
  std::string s;
  for (const trigger_segment &seg : fx.segments) {
    if (seg.fg >= 0 || seg.bg >= 0) {
      char colour[40];
      std::snprintf(colour, sizeof(colour), "[%06x/%d:", seg.fg, seg.bg);
      s += colour + seg.text() + "]";
    } else {
      s += seg.text();
    }
  }
  return s;
}

} // namespace

TEST(TriggerLineStream, ColoursHidesAndHoldsUnfinishedLines)
{
  automation_defs defs;
  defs.triggers = {trigger("baker", "highlight #ff0000"), trigger("secret", "gag"),
                   trigger("bell", "sound demo/bell"), trigger("^hi (\\w+)", "send wave %1", true),
                   trigger("alarm", "highlight line yellow"), trigger("dusk", "highlight on #000080"),
                   trigger("storm", "highlight line on #000080")};
  automation_engine e;
  e.set_definitions(defs);
  // The stream takes raw received bytes in any pieces and keeps an unfinished line until its
  // newline or a flush.
  trigger_line_stream s(e);

  // The gagged line's text is dropped but its colour codes are kept, so the colour state after it
  // is unchanged. "al" shows nothing until "arm!\n" completes "alarm!", which is then coloured
  // whole, newline included. A reset code inside a match stays inside the highlight, while a code
  // before the match stays outside. In "storm baker", baker takes red text on the line's #000080
  // background.
  struct row {
    const char *input;
    bool flush;
    const char *shown;
  } rows[] = {
      {"The baker sells\n", false, "The [ff0000/-1:baker] sells\n"},
      {"a \x1b[31msecret\x1b[0m here\nnext\n", false, "\x1b[31m\x1b[0mnext\n"},
      {"al", false, ""},                                  // held
      {"arm!\n", false, "[ffff00/-1:alarm!\n]"},
      {"prompt> ", true, "prompt> "},                     // let out by flush
      {"baker\n", false, "[ff0000/-1:baker]\n"},          // matched whole, rest coloured
      // A colour code before the match stays outside the highlight.
      {"\x1b[32mba\x1b[0mker\n", false, "\x1b[32m[ff0000/-1:ba\x1b[0mker]\n"},
      // Backgrounds (128 is #000080): of a match, and of the line under
      // a match's text colour.
      {"dusk at the baker\n", false, "[ffffffff/128:dusk] at the [ff0000/-1:baker]\n"},
      {"storm baker\n", false, "[ffffffff/128:storm ][ff0000/128:baker]\n"},
  };
  for (const row &r : rows) {
    // A fresh effects object per row, so each row's output is checked on its own.
    trigger_effects fx;
    s.feed(r.input, std::strlen(r.input), fx);
    if (r.flush)
      s.flush(fx);
    EXPECT_EQ(describe(fx), r.shown) << r.input;
  }

  // Sounds and sends are collected apart from the shown segments. A send records the index of its
  // trigger, 3 here, the "^hi" regex.
  trigger_effects fx;
  const char *text = "bell rings\nhi Anna\n";
  s.feed(text, std::strlen(text), fx);
  ASSERT_EQ(fx.sounds.size(), 1u);
  EXPECT_EQ(fx.sounds[0], "demo/bell");
  ASSERT_EQ(fx.sends.size(), 1u);
  EXPECT_EQ(fx.sends[0].command, "wave Anna");
  EXPECT_EQ(fx.sends[0].trigger, 3);
}

TEST(TriggerLineStream, SpokenLinesAreMarkedSoTheyAreNotReadTwice)
{
  automation_defs defs;
  // "whispers" both speaks and gags. Its line therefore produces no segment, yet it is still in
  // speeches.
  defs.triggers = {trigger("attacks you", "speak"), trigger("whispers", "speak"), trigger("whispers", "gag"),
                   trigger("attacks", "highlight red")};
  automation_engine e;
  e.set_definitions(defs);
  trigger_line_stream s(e);
  trigger_effects fx;
  const char *text = "calm\n\x1b[1mA rat attacks you\x1b[0m!\nAnna whispers hi\nafter\n";
  s.feed(text, std::strlen(text), fx);
  // The speeches are the lines without their colour codes; a hidden line is
  // still spoken (the player asked to hear it).
  ASSERT_EQ(fx.speeches.size(), 2u);
  EXPECT_EQ(fx.speeches[0], "A rat attacks you!");
  EXPECT_EQ(fx.speeches[1], "Anna whispers hi");
  std::string spoken, unspoken;
  for (const trigger_segment &seg : fx.segments)
    (seg.spoken ? spoken : unspoken) += seg.text();
  EXPECT_EQ(unspoken, "calm\nafter\n");
  EXPECT_EQ(spoken, "\x1b[1mA rat attacks you\x1b[0m!\n");
}

TEST(TriggerLineStream, PromptLetOutEarlyIsMatchedWhenTheLineEnds)
{
  automation_defs defs;
  defs.triggers = {trigger("HP: 10", "highlight red")};
  automation_engine e;
  e.set_definitions(defs);
  trigger_line_stream s(e);
  trigger_effects fx;
  // "HP: " goes out at the flush. When the line ends, it is matched as "HP: 10 ok", and only the
  // part not yet shown, "10", can still be coloured.
  s.feed("HP: ", 4, fx);
  s.flush(fx);
  s.feed("10 ok\n", 6, fx);
  EXPECT_EQ(describe(fx), "HP: [ff0000/-1:10] ok\n");
}

TEST(TriggerMatching, RequiredLiteralOfRegularExpressions)
{
  // Each expected value is the longest run of plain characters that every match must contain; of
  // equal runs the first wins ("colo" over "r of"). Repeat counts are not unrolled (x{2} adds
  // nothing), and a caseless pattern gives none.
  struct row {
    const char *regex;
    const char *literal;
  } rows[] = {
      {"^([A-Z]\\w+) tells you: (.*)$", " tells you: "},
      {"\\bgoblin misses (\\w+) barely", "goblin misses "},
      {"colou?r of", "colo"},
      {"ab+c", "ab"},
      {"x{2}yzw", "yzw"},
      {"a\\.b\\d+cdef", "cdef"},
      {"ab+?cd{1,2}?e*f", "ab"},
      {"[abc]+ sword", " sword"},
      {"(gold|silver) coins", " coins"},
      {"(?i)dragon", ""},
      {"", ""},
  };
  for (const row &r : rows)
    EXPECT_EQ(required_literal(r.regex), r.literal) << r.regex;

  // One literal per alternative is expected. If any branch lacks one, the whole list is empty:
  // "or" is too short, and "[|]abc|" ends with an empty branch, since the '|' inside brackets does
  // not split. An escaped "\|" stays part of the literal.
  EXPECT_EQ(required_literals("^goblin|\\borc(s|es)\\b|[xy]troll"),
            (std::vector<std::string>{"goblin", "orc", "troll"}));
  EXPECT_EQ(required_literals("(a|b) coins|x\\|yz"), (std::vector<std::string>{" coins", "x|yz"}));
  EXPECT_TRUE(required_literals("goblin|or").empty());
  EXPECT_TRUE(required_literals("[|]abc|").empty());
}

TEST(TriggerMatching, PrefilterKeepsEveryMatch)
{
  // The same lines with and without literals to filter on give the same hits.
  automation_defs defs;
  defs.triggers = {trigger("dagger", "gag"), trigger("^You (\\w+) the", "gag", true),
                   trigger("goblin|orc", "gag", true), trigger("a.c", "gag", true),
                   trigger("rusty dag", "gag"), trigger("\\d+ coins", "gag", true),
                   // Caseless: no literal can be required, matched on every line.
                   trigger("(?i)dragon roars", "gag", true),
                   // An alternative with only optional parts: no literal.
                   trigger("colou?r|x?j", "gag", true),
                   // Anchored, and a 3-byte literal (a 3-byte gram).
                   trigger("^zz3", "gag", true), trigger("end$", "gag", true), trigger("q7!", "gag"),
                   // Too short for a literal: matched on every line.
                   trigger("hp", "gag"),
                   // The rarest piece of the literal lies at its very end.
                   trigger("the wyvern17", "gag")};
  automation_engine e;
  e.set_definitions(defs);
  struct row {
    const char *line;
    // "end$ is not last" has no hit because $ anchors. "he wyvern17 the wyvern1" contains only
    // pieces of "the wyvern17", never the whole.
    std::vector<int> triggers;
  } rows[] = {
      {"You hit the goblin with a rusty dagger", {0, 1, 2, 4}},
      {"abc 12 coins", {3, 5}},
      {"dag dagge rusty", {}},
      {"", {}},
      {"A DRAGON Roars", {6}},
      {"j", {7}},
      {"zz3 at the start, at the end", {8, 9}},
      {"not zz3 here", {}},
      {"end$ is not last", {}},
      {"q7!", {10}},
      {"q7", {}},
      {"Dagger and Rusty dag", {}},  // plain text is matched with its case
      {"hp 30", {11}},
      {"the wyvern17", {12}},
      {"he wyvern17 the wyvern1", {}},
  };
  for (const row &r : rows) {
    std::vector<int> got;
    for (const trigger_hit &h : e.match(r.line))
      got.push_back(h.trigger);
    EXPECT_EQ(got, r.triggers) << r.line;
    // Received with colour codes between every two characters and the
    // server's line end, the line is matched the same.
    std::string raw;
    // Inserts an ESC[31m colour code before every character except the first.
    for (const char *c = r.line; *c; ++c)
      raw += std::string(c == r.line ? "" : "\x1b[3") + (c == r.line ? "" : "1m") + *c;
    raw += "\r\n";
    std::string stripped;
    got.clear();
    // scan_line strips codes and the line end into stripped and returns false when no trigger can
    // be a candidate. got then stays empty, which passes only for rows expecting no hits.
    if (e.scan_line(raw.data(), raw.size(), stripped)) {
      EXPECT_EQ(stripped, r.line);
      for (const trigger_hit &h : e.match_candidates(stripped))
        got.push_back(h.trigger);
    }
    EXPECT_EQ(got, r.triggers) << r.line << " (coloured)";
  }
}

// Received text through two engines: one with the definitions as they are,
// one where every pattern is wrapped so that no literal can be found and
// every trigger is matched on every line. Whatever the prefilter skips must
// be a line its trigger does not match: the two show the same.
TEST(TriggerLineStream, PrefilterShowsWhatMatchingEveryLineShows)
{
  automation_defs defs;
  defs.triggers = {trigger("ancient temple", "highlight yellow"), trigger("rusty dagger", "gag"),
                   trigger("^You parry (\\w+)", "send riposte %1", true),
                   trigger("\\bgoblin misses (\\w+) barely", "highlight line on #203050", true),
                   trigger("^([A-Z]\\w+) tells you: (.*)$|zz3", "sound demo/tell", true),
                   trigger("(\\d+) gold coins? (fall|drop)s?", "highlight red on blue", true),
                   trigger("(?i)grimble", "highlight line green", true), trigger("the ", "speak"),
                   trigger("dust", "highlight #00ff00"), trigger("e t", "highlight on #102030"),
                   trigger("x?y|colou?r", "highlight #0000ff", true)};
  automation_defs unfiltered = defs;
  for (trigger_def &t : unfiltered.triggers) {
    // Plain patterns become \Q...\E-quoted expressions that match the same text. Regexes keep
    // their meaning inside a non-capturing group, so %1 and %2 refer to the same captures.
    t.pattern = t.regex ? "(?:" + t.pattern + ")" : "(?:\\Q" + t.pattern + "\\E)";
    t.regex = true;
  }
  automation_engine filtered_engine, unfiltered_engine;
  filtered_engine.set_definitions(defs);
  unfiltered_engine.set_definitions(unfiltered);
  ASSERT_TRUE(filtered_engine.problems().empty());
  ASSERT_TRUE(unfiltered_engine.problems().empty());
  trigger_line_stream filtered(filtered_engine), plain(unfiltered_engine);

  static const char *const words[] = {"the",    "goblin", "misses", "you",   "barely", "You",   "parry",
                                      "ancient", "temple", "rusty",  "dagger", "Grimble", "tells", "you:",
                                      "12",     "gold",   "coins",  "fall",  "zz3",    "dust",  "colour",
                                      "GRIMBLE", "x",     "drop",   "s",     "a",      "e"};
  static const char *const codes[] = {"\x1b[31m", "\x1b[0m", "\x1b[1;33m", "\x1b(B", "\r"};
  // A fixed seed and a linear congruential step make the text and the piece sizes the same on
  // every run. The high bits (state >> 16) are used for each choice.
  unsigned state = 7;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  std::string text;
  for (int line = 0; line < 3000; ++line) {
    // Each line holds 1 to 9 words.
    int count = 1 + (int)next(9);
    for (int w = 0; w < count; ++w) {
      std::string word = words[next(sizeof(words) / sizeof(words[0]))];
      // Colour codes anywhere, also inside a word.
      if (next(4) == 0)
        word.insert(next((unsigned)word.size() + 1), codes[next(5)]);
      text += (w ? " " : "") + word;
    }
    text += next(2) ? "\r\n" : "\n";
  }
  // Fed in pieces that cut lines (and colour codes) anywhere, with a
  // prompt let out now and then.
  trigger_effects a, b;
  for (size_t at = 0; at < text.size();) {
    // Pieces are 1 to 200 bytes, and both streams get exactly the same cuts and the same flushes.
    size_t n = std::min(text.size() - at, (size_t)1 + next(200));
    filtered.feed(text.data() + at, n, a);
    plain.feed(text.data() + at, n, b);
    if (next(10) == 0) {
      filtered.flush(a);
      plain.flush(b);
    }
    at += n;
  }
  EXPECT_EQ(describe(a), describe(b));
  EXPECT_EQ(joined(a.sounds), joined(b.sounds));
  EXPECT_EQ(joined(a.speeches), joined(b.speeches));
  ASSERT_EQ(a.sends.size(), b.sends.size());
  for (size_t i = 0; i < a.sends.size(); ++i)
    EXPECT_EQ(a.sends[i].command, b.sends[i].command);
  // The text matched at all: every kind of effect occurred.
  EXPECT_FALSE(a.sounds.empty());
  EXPECT_FALSE(a.speeches.empty());
  EXPECT_FALSE(a.sends.empty());
  // The test also requires a plain-text highlight to have shown up at least once.
  EXPECT_NE(describe(a).find("[ffff00/-1:ancient temple]"), std::string::npos);
}
