// Key decisions of the command line: walking, shortcuts, function keys,
// auto-repeat, and the wheel's notch counting.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "input/line_keys.h"

namespace {

// Checks decide_line_key, which turns a key event and a context (logged in, keypad walking, whole
// text selected, pushthrough) into an action kind plus an optional command, option, speech,
// review, number or channel_tab field. The key, press and logged_in helpers build the events and
// contexts. press starts from a new line_key_state on every call, so no earlier press counts as
// held. The auto-repeat tests instead keep one state across calls and mark releases with
// note_line_key_up. keypad_walking_command and wheel_notch_step are also checked on their own, and
// the first test shows that a default context has keypad walking on.
line_key_event key(int code, bool ctrl = false, bool shift = false, bool alt = false, bool meta = false)
{
  // Every modifier defaults to off, so key(code) is an unmodified press; the tables below rely on
  // the argument order ctrl, shift, alt, meta.
  line_key_event k;
  k.key_code = code;
  k.ctrl = ctrl;
  k.shift = shift;
  k.alt = alt;
  k.meta = meta;
  return k;
}

// One fresh key press (no key held before it).
line_key_action press(const line_key_event &k, const line_key_context &c = line_key_context())
{
  // A new state records no held key, so the repeat rule can never suppress this press.
  line_key_state s;
  return decide_line_key(s, k, c);
}

line_key_context logged_in()
{
  line_key_context c;
  // Only logged_in is set; every other flag keeps its default.
  c.logged_in = true;
  return c;
}

} // namespace

TEST(LineKeys, NumberPadWalksWithAndWithoutNumLock)
{
  struct row {
    int digit_code;  // keypad digit, Num Lock on
    int other_code;  // the same key with Num Lock off (0: none)
    const char *command;
  };
  // Each keypad position is tried both as its Num Lock digit code and as its Num Lock off code.
  // The last three rows have no second form, so they are tried once.
  const row rows[] = {
      {325, WXK_NUMPAD_END, "southwest"},
      {326, WXK_NUMPAD_DOWN, "south"},
      {327, WXK_NUMPAD_PAGEDOWN, "southeast"},
      {328, WXK_NUMPAD_LEFT, "west"},
      {329, WXK_NUMPAD_BEGIN, "scan -mc"},
      {330, WXK_NUMPAD_RIGHT, "east"},
      {331, WXK_NUMPAD_HOME, "northwest"},
      {332, WXK_NUMPAD_UP, "north"},
      {333, WXK_NUMPAD_PAGEUP, "northeast"},
      {388, 0, "up"},
      {390, 0, "down"},
      {370, 0, "down"},
  };
  for (const row &r : rows) {
    // Trying both codes shows the Num Lock state does not change the command; a zero other_code is
    // skipped, not sent.
    for (int code : {r.digit_code, r.other_code}) {
      if (!code)
        continue;
      // Failures are labeled with the key code that was being tried.
      SCOPED_TRACE(code);
      line_key_action a = press(key(code));
      EXPECT_EQ(a.kind, KEY_WALK);
      EXPECT_EQ(a.command, r.command);
      // Alt does not stop walking; Ctrl and Shift do.
      EXPECT_EQ(press(key(code, false, false, true)).kind, KEY_WALK);
      // Ctrl or Shift must produce some action other than walking; which one is checked in the
      // shortcut tests.
      EXPECT_NE(press(key(code, true)).kind, KEY_WALK);
      EXPECT_NE(press(key(code, false, true)).kind, KEY_WALK);
    }
  }
  // keys outside the walking set give a null command: keypad zero, keypad Insert and the main Up
  // arrow.
  EXPECT_EQ(keypad_walking_command(WXK_NUMPAD0), nullptr);
  EXPECT_EQ(keypad_walking_command(WXK_NUMPAD_INSERT), nullptr);
  EXPECT_EQ(keypad_walking_command(WXK_UP), nullptr);
}

TEST(LineKeys, WithoutWalkingTheNumberPadEditsAndTypes)
{
  line_key_context c;
  // With walking off, the keypad keys fall back to editing: digits type, Enter submits, and the
  // arrows and Home/End behave like the main keys.
  c.keypad_walking = false;
  EXPECT_EQ(press(key(WXK_NUMPAD8), c).kind, KEY_DEFAULT);
  EXPECT_EQ(press(key(WXK_NUMPAD_ENTER), c).kind, KEY_SUBMIT);
  EXPECT_EQ(press(key(WXK_NUMPAD_HOME), c).kind, KEY_HOME);
  EXPECT_EQ(press(key(WXK_NUMPAD_END), c).kind, KEY_END);
  EXPECT_EQ(press(key(WXK_NUMPAD_UP), c).kind, KEY_HISTORY_UP);
  EXPECT_EQ(press(key(WXK_NUMPAD_DOWN), c).kind, KEY_HISTORY_DOWN);
}

TEST(LineKeys, AHeldWalkingKeySendsOnce)
{
  // One state is kept across calls, so a second identical press with no note_line_key_up in
  // between counts as auto-repeat.
  line_key_state s;
  line_key_context c;
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD8), c).kind, KEY_WALK);
  // Auto-repeat of a held walking key is swallowed, so holding a direction sends one step.
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD8), c).kind, KEY_IGNORE);
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD8), c).kind, KEY_IGNORE);
  // Releasing clears the held key, so the next press walks again.
  note_line_key_up(s);
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD8), c).kind, KEY_WALK);
  // Another key pressed before this one is released still walks, and so
  // does a key pressed while a modifier is held.
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD6), c).kind, KEY_WALK);
  note_line_key_up(s);
  // The result is discarded; this call only puts the Alt key into the state before the
  // Alt-modified keypad press.
  decide_line_key(s, key(WXK_ALT), c);
  EXPECT_EQ(decide_line_key(s, key(WXK_NUMPAD8, false, false, true), c).kind, KEY_WALK);
  // Ordinary keys repeat as usual.
  EXPECT_EQ(decide_line_key(s, key('a'), c).kind, KEY_DEFAULT);
  // The second 'a' repeats the held key yet is still KEY_DEFAULT, so the repeat rule does not
  // swallow typed letters.
  EXPECT_EQ(decide_line_key(s, key('a'), c).kind, KEY_DEFAULT);
}

TEST(LineKeys, AHeldCtrlKeyActsOnceExceptBackspace)
{
  // Ctrl shortcuts follow the same held-key rule as walking keys: a second Ctrl+D without a
  // release is ignored.
  line_key_state s;
  line_key_context c;
  EXPECT_EQ(decide_line_key(s, key('D', true), c).kind, KEY_CLEAR_BREAK);
  EXPECT_EQ(decide_line_key(s, key('D', true), c).kind, KEY_IGNORE);
  note_line_key_up(s);
  EXPECT_EQ(decide_line_key(s, key('D', true), c).kind, KEY_CLEAR_BREAK);
  // The same key without Ctrl before it is not a repeat.
  note_line_key_up(s);
  // Plain D becomes the held key, and Ctrl+D then differs in its modifiers, so it acts.
  decide_line_key(s, key('D'), c);
  EXPECT_EQ(decide_line_key(s, key('D', true), c).kind, KEY_CLEAR_BREAK);

  // Ctrl+Backspace goes on as typed every time, even when repeated without a release.
  EXPECT_EQ(decide_line_key(s, key(WXK_BACK, true), c).kind, KEY_DEFAULT);
  EXPECT_EQ(decide_line_key(s, key(WXK_BACK, true), c).kind, KEY_DEFAULT);
}

TEST(LineKeys, FunctionKeysWithTheirPrefixes)
{
  struct row {
    line_key_event k;
    bool logged_in;
    const char *command;  // null: the key goes on as typed
  };
  // Shift gives an s prefix and Ctrl a c prefix, and Ctrl wins when Shift is also held. Meta
  // counts as Ctrl. Shift+Alt, being logged out, or a key past F12 leaves the key as typed.
  const row rows[] = {
      {key(WXK_F3), true, "f03"},
      {key(WXK_F3, false, true), true, "sf03"},
      {key(WXK_F3, true), true, "cf03"},
      {key(WXK_F3, true, true), true, "cf03"},
      {key(WXK_F3, false, false, false, true), true, "cf03"},
      {key(WXK_F3, false, true, true), true, nullptr},
      {key(WXK_F3), false, nullptr},
      {key(WXK_F1), true, "f01"},
      {key(WXK_F12), true, "f12"},
      {key(WXK_F13), true, nullptr},
  };
  // The command carries the F-key number as two digits, so F1 gives f01 and F12 gives f12.
  for (const row &r : rows) {
    SCOPED_TRACE(r.command ? r.command : "(none)");
    line_key_context c;
    c.logged_in = r.logged_in;
    line_key_action a = press(r.k, c);
    if (r.command) {
      EXPECT_EQ(a.kind, KEY_FUNCTION);
      EXPECT_EQ(a.command, r.command);
    } else {
      EXPECT_EQ(a.kind, KEY_DEFAULT);
    }
  }
  // These pin the toolkit codes of F1 and F12 at 340 and 351, twelve consecutive values.
  EXPECT_EQ(WXK_F1, 340);
  EXPECT_EQ(WXK_F12, 351);
}

TEST(LineKeys, CtrlAndCtrlShiftShortcuts)
{
  struct row {
    int code;
    line_key_action_kind ctrl;
    line_key_action_kind ctrl_shift;
  };
  // Most keys act the same with or without Shift. Comma, the brackets and the Up and Down arrows
  // change meaning under Shift, and a letter with no shortcut stays KEY_DEFAULT.
  const row rows[] = {
      // Ctrl++ on a keyboard where + is Shift with = arrives as = with Shift.
      {'+', KEY_ZOOM_IN, KEY_ZOOM_IN},
      {'=', KEY_ZOOM_IN, KEY_ZOOM_IN},
      {WXK_NUMPAD_ADD, KEY_ZOOM_IN, KEY_ZOOM_IN},
      {'-', KEY_ZOOM_OUT, KEY_ZOOM_OUT},
      {'_', KEY_ZOOM_OUT, KEY_ZOOM_OUT},
      {WXK_NUMPAD_SUBTRACT, KEY_ZOOM_OUT, KEY_ZOOM_OUT},
      {',', KEY_PREFERENCES, KEY_CHANNEL_LOWER},
      {'<', KEY_CHANNEL_LOWER, KEY_CHANNEL_LOWER},
      {'.', KEY_CHANNEL_TALLER, KEY_CHANNEL_TALLER},
      {'>', KEY_CHANNEL_TALLER, KEY_CHANNEL_TALLER},
      {'P', KEY_TOGGLE_OPTION, KEY_TOGGLE_OPTION},
      {'M', KEY_TOGGLE_AUTOMAP, KEY_TOGGLE_AUTOMAP},
      {'C', KEY_COPY_OR_BREAK, KEY_COPY_OR_BREAK},
      {'D', KEY_CLEAR_BREAK, KEY_CLEAR_BREAK},
      {'\\', KEY_CLEAR_ABORT, KEY_CLEAR_ABORT},
      {'K', KEY_CLEAR, KEY_CLEAR},
      {'Q', KEY_UNFREEZE, KEY_UNFREEZE},
      {'S', KEY_FREEZE, KEY_FREEZE},
      {'Z', KEY_FREEZE, KEY_FREEZE},
      {'V', KEY_PASTE, KEY_PASTE},
      {'F', KEY_FIND, KEY_FIND},
      {'[', KEY_AUTOMAP_SMALLER, KEY_INPUT_LOWER},
      {']', KEY_AUTOMAP_LARGER, KEY_INPUT_TALLER},
      {WXK_ESCAPE, KEY_ESCAPE, KEY_ESCAPE},
      {WXK_RETURN, KEY_PASS, KEY_PASS},
      {WXK_NUMPAD_ENTER, KEY_PASS, KEY_PASS},
      {WXK_END, KEY_END, KEY_END},
      {WXK_HOME, KEY_HOME, KEY_HOME},
      {WXK_UP, KEY_HOLD_SCROLL_UP, KEY_VOLUME_UP},
      {WXK_NUMPAD_UP, KEY_HOLD_SCROLL_UP, KEY_VOLUME_UP},
      {WXK_PAGEUP, KEY_HOLD_SCROLL_UP, KEY_HOLD_SCROLL_UP},
      {WXK_DOWN, KEY_HOLD_SCROLL_DOWN, KEY_VOLUME_DOWN},
      {WXK_NUMPAD_DOWN, KEY_HOLD_SCROLL_DOWN, KEY_VOLUME_DOWN},
      {WXK_PAGEDOWN, KEY_SCROLL_DOWN, KEY_SCROLL_DOWN},
      {'A', KEY_DEFAULT, KEY_DEFAULT},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.code);
    // The first call holds Ctrl alone and the second holds Ctrl with Shift.
    EXPECT_EQ(press(key(r.code, true)).kind, r.ctrl);
    EXPECT_EQ(press(key(r.code, true, true)).kind, r.ctrl_shift);
  }
  // Ctrl+P says which option to toggle through the option field.
  EXPECT_EQ(press(key('P', true)).option, OPTION_HPBAR);
}

TEST(LineKeys, SpeechKeysAreCtrlShiftLettersOfTheirOwn)
{
  struct row {
    int code;
    line_key_speech speech;
    line_key_action_kind plain_ctrl;  // the same letter without Shift keeps its meaning
  } rows[] = {
      {'T', SPEECH_KEY_TOGGLE, KEY_DEFAULT}, {'X', SPEECH_KEY_STOP, KEY_DEFAULT},
      {'H', SPEECH_KEY_HP, KEY_DEFAULT},     {'E', SPEECH_KEY_ENEMY, KEY_DEFAULT},
      {'L', SPEECH_KEY_PING, KEY_DEFAULT},   {'G', SPEECH_KEY_GROUP, KEY_DEFAULT},
      {'O', SPEECH_KEY_EXITS, KEY_DEFAULT},  {'R', SPEECH_KEY_AREA, KEY_DEFAULT},
      {'W', SPEECH_KEY_TIME, KEY_DEFAULT},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.code);
    // Both Ctrl and Shift are needed; the speech field says which speech action was chosen.
    line_key_action a = press(key(r.code, true, true));
    EXPECT_EQ(a.kind, KEY_SPEECH);
    EXPECT_EQ(a.speech, r.speech);
    EXPECT_EQ(press(key(r.code, true)).kind, r.plain_ctrl);
    EXPECT_EQ(press(key(r.code, false, true)).kind, KEY_DEFAULT);  // typed as a capital
  }
  // Ctrl+Shift+S stays the freeze key.
  EXPECT_EQ(press(key('S', true, true)).kind, KEY_FREEZE);
}

TEST(LineKeys, AltArrowsAndPagingKeysReview)
{
  const struct {
    int code;
    line_key_review review;
    line_key_action_kind without_alt;  // the same key without Alt keeps its meaning
  } rows[] = {
      {WXK_UP, REVIEW_KEY_LINE_UP, KEY_HISTORY_UP},        {WXK_DOWN, REVIEW_KEY_LINE_DOWN, KEY_HISTORY_DOWN},
      {WXK_PAGEUP, REVIEW_KEY_PAGE_UP, KEY_HOLD_SCROLL_UP}, {WXK_PAGEDOWN, REVIEW_KEY_PAGE_DOWN, KEY_SCROLL_DOWN},
      {WXK_HOME, REVIEW_KEY_TOP, KEY_HOME},                 {WXK_END, REVIEW_KEY_BOTTOM, KEY_END},
  };
  // In this context the whole text is selected and pushthrough is on, so the test shows that Alt
  // review wins over the selected-text actions those flags turn on.
  line_key_context selected = logged_in();
  selected.whole_text_selected = true;
  selected.cmd_pushthrough = true;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.code);
    // Adding Shift to Alt keeps the same review action and only sets channel_tab.
    for (bool shift : {false, true}) {
      line_key_action a = press(key(r.code, false, shift, true), selected);
      EXPECT_EQ(a.kind, KEY_REVIEW);
      EXPECT_EQ(a.review, r.review);
      EXPECT_EQ(a.channel_tab, shift);
    }
    // Without Alt, in a default context, the key keeps its plain meaning.
    EXPECT_EQ(press(key(r.code)).kind, r.without_alt);
    // With Ctrl as well it is not a review key.
    EXPECT_NE(press(key(r.code, true, false, true)).kind, KEY_REVIEW);
  }
  // Alt+Right is a review key only without Shift, unlike the rows above, where Shift just sets
  // channel_tab.
  line_key_action turn = press(key(WXK_RIGHT, false, false, true));
  EXPECT_EQ(turn.kind, KEY_REVIEW);
  EXPECT_EQ(turn.review, REVIEW_KEY_CHANNELS);
  EXPECT_NE(press(key(WXK_RIGHT, false, true, true)).kind, KEY_REVIEW);
  // The number pad's keys still walk with Alt held.
  EXPECT_EQ(press(key(WXK_NUMPAD_UP, false, false, true)).kind, KEY_WALK);
}

TEST(LineKeys, CtrlDigitsTogglePopupsAndCtrlShiftDigitsTheBars)
{
  struct row {
    int digit;
    line_key_action_kind kind;
    line_key_option option;
  };
  // Ctrl+Shift with a digit toggles the automap or a display option; 6 and 0 are ignored and carry
  // OPTION_NONE.
  const row shifted[] = {
      {1, KEY_TOGGLE_AUTOMAP, OPTION_NONE},    {2, KEY_TOGGLE_OPTION, OPTION_GROUP_STATUS},
      {3, KEY_TOGGLE_OPTION, OPTION_HPBAR},    {4, KEY_TOGGLE_OPTION, OPTION_ENEMY_HPBAR},
      {5, KEY_TOGGLE_OPTION, OPTION_EXP_DISPLAY}, {6, KEY_IGNORE, OPTION_NONE},
      {7, KEY_TOGGLE_OPTION, OPTION_FKEY_BUTTONS}, {8, KEY_TOGGLE_OPTION, OPTION_POPUP_BUTTONS},
      {9, KEY_TOGGLE_OPTION, OPTION_MAIN_SCROLLBAR}, {0, KEY_IGNORE, OPTION_NONE},
  };
  for (const row &r : shifted) {
    SCOPED_TRACE(r.digit);
    // Adding the digit to '0' gives the character code of that digit key.
    line_key_action plain = press(key('0' + r.digit, true));
    EXPECT_EQ(plain.kind, KEY_TOGGLE_POPUP);
    // Plain Ctrl with a digit toggles the popup of that number, with 0 standing for 10.
    EXPECT_EQ(plain.number, r.digit == 0 ? 10 : r.digit);
    line_key_action s = press(key('0' + r.digit, true, true));
    EXPECT_EQ(s.kind, r.kind);
    EXPECT_EQ(s.option, r.option);
  }
}

TEST(LineKeys, PlainKeys)
{
  struct row {
    int code;
    line_key_action_kind kind;
  };
  const row rows[] = {
      {WXK_RETURN, KEY_SUBMIT},       {WXK_END, KEY_END},
      {WXK_HOME, KEY_HOME},           {WXK_UP, KEY_HISTORY_UP},
      {WXK_DOWN, KEY_HISTORY_DOWN},   {WXK_PAGEUP, KEY_HOLD_SCROLL_UP},
      {WXK_PAGEDOWN, KEY_SCROLL_DOWN}, {WXK_ESCAPE, KEY_ESCAPE},
      {'a', KEY_DEFAULT},             {WXK_LEFT, KEY_DEFAULT},
      {WXK_F13, KEY_DEFAULT},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.code);
    // The logged-in context shows that F13 still goes on as typed even when function keys are
    // live.
    EXPECT_EQ(press(key(r.code), logged_in()).kind, r.kind);
  }
}

TEST(LineKeys, WholeTextSelectedAfterPushthrough)
{
  // The whole text is selected but pushthrough is off. Up gives KEY_SELECTED_UP, while Shift+Up
  // still walks history and Home and Left keep their usual meanings.
  line_key_context c = logged_in();
  c.whole_text_selected = true;
  EXPECT_EQ(press(key(WXK_UP), c).kind, KEY_SELECTED_UP);
  EXPECT_EQ(press(key(WXK_UP, false, true), c).kind, KEY_HISTORY_UP);
  EXPECT_EQ(press(key(WXK_HOME), c).kind, KEY_HOME);  // pushthrough off
  EXPECT_EQ(press(key(WXK_LEFT), c).kind, KEY_DEFAULT);
  // With pushthrough on, both Home and Left give KEY_SELECTED_HOME.
  c.cmd_pushthrough = true;
  for (int code : {WXK_HOME, WXK_LEFT}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(press(key(code), c).kind, KEY_SELECTED_HOME);
  }
  // With walking off, keypad Home counts as Home, so it reaches the selected-text rule too.
  c.keypad_walking = false;
  EXPECT_EQ(press(key(WXK_NUMPAD_HOME), c).kind, KEY_SELECTED_HOME);
}

TEST(LineKeys, WheelCountsWholeNotches)
{
  // accum carries the wheel delta between calls, and each return value is a number of whole
  // notches.
  int accum = 0;
  EXPECT_EQ(wheel_notch_step(accum, 0, 120), 0);
  EXPECT_EQ(wheel_notch_step(accum, 120, 120), 1);
  EXPECT_EQ(wheel_notch_step(accum, -120, 120), -1);
  // A smooth wheel sends parts of a notch: only a whole notch scrolls.
  EXPECT_EQ(wheel_notch_step(accum, 50, 120), 0);
  EXPECT_EQ(wheel_notch_step(accum, 50, 120), 0);
  // The running total goes 50, 100, 150; only the third call passes one 120 notch and returns 1.
  EXPECT_EQ(wheel_notch_step(accum, 50, 120), 1);
  EXPECT_EQ(accum, 150);
  // A zero delta counts as 1.
  accum = 0;
  // The notch size passed here is 0, and a delta of -1 still gives a step of -1.
  EXPECT_EQ(wheel_notch_step(accum, -1, 0), -1);
}

TEST(LineKeys, TabStaysInTheCommandLine)
{
  // Plain, Shift, Ctrl and Ctrl+Shift forms, logged in or not: consumed.
  for (bool in : {false, true}) {
    const line_key_context c = in ? logged_in() : line_key_context();
    EXPECT_EQ(press(key(WXK_TAB), c).kind, KEY_IGNORE);
    EXPECT_EQ(press(key(WXK_TAB, false, true), c).kind, KEY_IGNORE);
    EXPECT_EQ(press(key(WXK_TAB, true), c).kind, KEY_IGNORE);
    EXPECT_EQ(press(key(WXK_TAB, true, true), c).kind, KEY_IGNORE);
  }
  // Alt+Tab belongs to the desktop.
  EXPECT_EQ(press(key(WXK_TAB, false, false, true)).kind, KEY_DEFAULT);
}
