// Editing one entry at a time as the editor window does (a refused entry
// changes nothing and names the field at fault), and the explanations its
// test field shows.
#include <gtest/gtest.h>

#include "input/automation.h"
#include "input/automation_edit.h"

namespace {

// Builds an alias entry from literal text; the group defaults to empty, so only callers that test
// groups pass one.
alias_def alias(const char *name, const char *body, const char *group = "")
{
  alias_def a;
  a.name = name;
  a.body = body;
  a.group = group;
  return a;
}

macro_def macro(const char *key, const char *command)
{
  macro_def m;
  m.key = key;
  m.command = command;
  return m;
}

// The pattern is taken as plain text unless regex is set. Plain text is the default, so each
// regular expression below passes true explicitly.
trigger_def trigger(const char *pattern, const char *action, bool regex = false)
{
  trigger_def t;
  t.pattern = pattern;
  t.action = action;
  t.regex = regex;
  return t;
}

} // namespace

// Three accepted entries come first, so the duplicate rows have something to collide with. Index
// -1 adds a new entry, while 0 and 1 address existing ones, as the in-place edits further down
// show.
TEST(AutomationEdit, RefusedEntriesChangeNothingAndNameTheField)
{
  automation_defs defs;
  ASSERT_TRUE(put_alias(defs, -1, alias("gg", "gossip %*", "chat")).ok());
  ASSERT_TRUE(put_macro(defs, -1, macro("ctrl+f5", "look")).ok());
  ASSERT_TRUE(put_trigger(defs, -1, trigger("^(\\w+) says", "send nod %1", true)).ok());
  // Snapshot taken after the three accepted puts; every refused row must leave defs equal to this
  // copy.
  const automation_defs before = defs;

  // All eleven put calls run while the array is initialised, against the same defs and before any
  // check. This only works because each one is expected to be refused and leave defs untouched.
  // The first field of each kind (alias name, macro key, trigger pattern) is reported as
  // AUTOMATION_FIELD_NAME. The second (body, command, action) is reported as
  // AUTOMATION_FIELD_BODY. "Control+F5" collides with the stored "ctrl+f5" because keys are
  // compared in canonical form. "position 7" is the end of the 7-character "abc(def", where the
  // missing ')' is noticed.
  struct row {
    const char *what;
    automation_edit_result result;
    automation_field field;
    const char *message_part;
  } rows[] = {
      {"empty alias", put_alias(defs, -1, alias("  ", "x")), AUTOMATION_FIELD_NAME, "word"},
      {"alias with a space", put_alias(defs, -1, alias("g g", "x")), AUTOMATION_FIELD_NAME, "without spaces"},
      {"alias without body", put_alias(defs, -1, alias("hi", " ")), AUTOMATION_FIELD_BODY, "commands"},
      {"alias twice", put_alias(defs, -1, alias("gg", "grin")), AUTOMATION_FIELD_NAME, "already"},
      {"unknown key", put_macro(defs, -1, macro("Hyper+Q", "look")), AUTOMATION_FIELD_NAME, "Hyper"},
      {"key twice (other spelling)", put_macro(defs, -1, macro("Control+F5", "x")), AUTOMATION_FIELD_NAME,
       "bound already"},
      {"key without command", put_macro(defs, -1, macro("F6", "")), AUTOMATION_FIELD_BODY, "command"},
      {"bad expression", put_trigger(defs, -1, trigger("abc(def", "gag", true)), AUTOMATION_FIELD_NAME,
       "position 7"},
      {"bad action", put_trigger(defs, -1, trigger("ok", "explode")), AUTOMATION_FIELD_BODY, "explode"},
      {"bad colour", put_trigger(defs, -1, trigger("ok", "highlight mauve-ish")), AUTOMATION_FIELD_BODY, "mauve"},
      {"trigger twice", put_trigger(defs, -1, trigger("^(\\w+) says", "gag", true)), AUTOMATION_FIELD_NAME,
       "already"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.result.ok());
    EXPECT_EQ(r.result.field, r.field);
    // The check is by substring, so only the key word of each message is pinned, not its full
    // wording.
    EXPECT_NE(r.result.error.find(r.message_part), std::string::npos) << r.result.error;
    EXPECT_TRUE(defs == before);
  }

  // Changing an entry in place keeps its position; renaming it onto another
  // is refused.
  ASSERT_TRUE(put_alias(defs, -1, alias("hh", "hug %1")).ok());
  // Index 0 is the existing gg. Keeping the same name there is not a duplicate, and the spaces
  // around name, body and group are trimmed before storing.
  EXPECT_TRUE(put_alias(defs, 0, alias(" gg ", " gossip hello ", " chat ")).ok());
  EXPECT_EQ(defs.aliases[0], alias("gg", "gossip hello", "chat"));
  // Index 1 holds hh; renaming it to gg, already used at index 0, is refused and hh keeps its
  // name.
  automation_edit_result r = put_alias(defs, 1, alias("gg", "x"));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(defs.aliases[1].name, "hh");
  // A key is stored under its canonical name and may be changed in place.
  EXPECT_EQ(defs.macros[0].key, "Ctrl+F5");
  // Putting the same key at its own index replaces the command instead of adding a second binding,
  // so there is still one macro.
  EXPECT_TRUE(put_macro(defs, 0, macro("Ctrl+F5", "score")).ok());
  EXPECT_EQ(defs.macros.size(), 1u);
  EXPECT_EQ(defs.macros[0].command, "score");
}

TEST(AutomationEdit, ExplainsCommandsAndLines)
{
  automation_defs defs;
  // "two" splits at ';' into two commands, and "loop" expands to itself, so explaining it gives a
  // loop message rather than a command list.
  defs.aliases = {alias("gg", "gossip %*"), alias("two", "n;s"), alias("loop", "loop")};
  // "bread" appears twice with different actions, so one received line can produce several
  // explanation lines, listed in definition order.
  defs.triggers = {trigger("bread", "highlight yellow"), trigger("^(\\w+) says '(.*)'$", "send tell %1 %2", true),
                   trigger("bread", "sound bell"), trigger("spam", "gag"), trigger("alarm", "highlight line on #000080")};
  automation_engine e;
  e.set_definitions(defs);

  struct row {
    const char *input;
    const char *expected;
  };
  // The noun follows the count ("1 command", "2 commands"); an input that names no alias is
  // reported as sent unchanged.
  const row commands[] = {
      {"gg hi there", "Sends 1 command:\ngossip hi there"},
      {"two", "Sends 2 commands:\nn\ns"},
      {"look", "No alias: sent as typed."},
  };
  for (const row &r : commands)
    EXPECT_EQ(explain_command(e, r.input), r.expected) << r.input;
  // Only checks that the alias name appears, since the loop message's exact wording is not pinned
  // here.
  EXPECT_NE(explain_command(e, "loop").find("loop"), std::string::npos);

  // The first line carries ANSI colour codes, and explanations quote the text with them removed.
  // Its hits come out as triggers 0, 1 and 2 in that order. Regex triggers are shown between
  // slashes and plain ones bare; %1 and %2 are filled before "sends:"; yellow is shown as #ffff00.
  const row lines[] = {
      {"Mara says '\x1b[1;33mFresh bread\x1b[0m'",
       "Trigger bread matches \"bread\": colours \"bread\" #ffff00\n"
       "Trigger /^(\\w+) says '(.*)'$/ matches \"Mara says 'Fresh bread'\": sends: tell Mara Fresh bread\n"
       "Trigger bread matches \"bread\": plays the sound bell"},
      {"buy spam", "Trigger spam matches \"spam\": hides the line"},
      {"The alarm rings", "Trigger alarm matches \"alarm\": colours the line on #000080"},
      {"nothing here", "No trigger matches."},
  };
  for (const row &r : lines)
    EXPECT_EQ(explain_line(e, r.input), r.expected) << r.input;
}
