// The client commands that define aliases, keys, triggers and groups: one
// session of commands in a table, each with the text it shows and what it
// leaves in the definitions.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>

#include "input/automation_commands.h"

TEST(AutomationCommands, SessionTable)
{
  // One set of definitions and one current group run through the whole table, so each row sees
  // what the rows before it left.
  automation_defs defs;
  std::string group;
  // Only the start of the shown text is compared; changed tells whether the definitions were
  // modified.
  struct row {
    automation_command_kind kind;
    const char *argument;
    const char *shown;  // the start of the text
    bool changed;
  } rows[] = {
      {AUTOMATION_ALIAS, nullptr, "No aliases defined.", false},
      {AUTOMATION_ALIAS, "gg gossip %*", "Alias gg defined: gossip %*", true},
      {AUTOMATION_ALIAS, "gg", "Alias gg = gossip %*", false},
      {AUTOMATION_ALIAS, "gg  gossip loudly %*", "Alias gg changed: gossip loudly %*", true},
      {AUTOMATION_ALIAS, "zz", "No alias zz.", false},
      {AUTOMATION_UNALIAS, "zz", "No alias zz", false},
      {AUTOMATION_KEY, "F5 look", "Key F5 bound: look", true},
      {AUTOMATION_KEY, "ctrl+k kick %1", "Key Ctrl+K bound: kick %1", true},
      {AUTOMATION_KEY, "Ctrl+K", "Key Ctrl+K = kick %1", false},
      {AUTOMATION_KEY, "Hyper+F1 x", "Unknown modifier 'Hyper'", false},
      {AUTOMATION_KEY, nullptr, "Keys:\n  F5 = look\n  Ctrl+K = kick %1", false},
      {AUTOMATION_UNKEY, "CTRL+K", "Key Ctrl+K unbound", true},
      {AUTOMATION_UNKEY, "F9", "Key F9 is not bound", false},
      {AUTOMATION_GROUP, "chat", "New aliases, keys and triggers go into group chat", false},
      {AUTOMATION_TRIGGER, "baker => highlight yellow", "Trigger baker defined: highlight yellow", true},
      {AUTOMATION_TRIGGER, "/^(\\w+) says/ => send nod %1", "Trigger /^(\\w+) says/ defined", true},
      {AUTOMATION_TRIGGER, "/abc(/ => gag", "Trigger refused: Bad regular expression at position 4", false},
      {AUTOMATION_TRIGGER, "x => speak up", "Trigger refused: 'speak' takes nothing after it", false},
      {AUTOMATION_TRIGGER, "x => highlight plaid", "Trigger refused: Unknown colour 'plaid'", false},
      {AUTOMATION_TRIGGER, "x => highlight red on plaid", "Trigger refused: Unknown colour 'plaid'", false},
      {AUTOMATION_TRIGGER, "Mara gossips => highlight line red on #000080",
       "Trigger Mara gossips defined: highlight line red on #000080", true},
      {AUTOMATION_TRIGGER, "no arrow", "Use: //trigger PATTERN => ACTION", false},
      {AUTOMATION_TRIGGER, " => gag", "The pattern is empty.", false},
      {AUTOMATION_TRIGGER, "a => b => gag", "Trigger a => b defined: gag", true},
      {AUTOMATION_GROUP, "chat off", "Group chat off", true},
      {AUTOMATION_TRIGGER, nullptr, "Triggers:\n  baker => highlight yellow [chat, group off]", false},
      {AUTOMATION_GROUP, "chat maybe", "Use: //group NAME on|off", false},
      {AUTOMATION_GROUP, nullptr, "Groups:\n  chat off (current)", false},
      {AUTOMATION_UNTRIGGER, "/^(\\w+) says/", "Trigger /^(\\w+) says/ removed", true},
      {AUTOMATION_UNTRIGGER, "nothing", "No trigger nothing", false},
      {AUTOMATION_UNALIAS, "gg", "Alias gg removed", true},
  };
  // Key names are normalised, so ctrl+k is stored as Ctrl+K and CTRL+K removes it; a pattern runs
  // to the last arrow, so a => b => gag keeps a => b; refused triggers and unknown modifiers
  // change nothing.
  for (const row &r : rows) {
    automation_command_result result = run_automation_command(r.kind, r.argument, defs, group);
    EXPECT_EQ(result.text.compare(0, std::strlen(r.shown), r.shown), 0)
        << (r.argument ? r.argument : "(none)") << " -> " << result.text;
    EXPECT_EQ(result.changed, r.changed) << (r.argument ? r.argument : "(none)");
  }
  // After the table only F5 is bound, the regex trigger was removed leaving three triggers, and
  // the only alias was removed.
  ASSERT_EQ(defs.macros.size(), 1u);
  EXPECT_EQ(defs.macros[0].key, "F5");
  ASSERT_EQ(defs.triggers.size(), 3u);
  // The group was set to chat before the first trigger, so it went into chat; its plain-text
  // pattern is not a regex.
  EXPECT_EQ(defs.triggers[0].group, "chat");
  EXPECT_FALSE(defs.triggers[0].regex);
  EXPECT_EQ(defs.triggers[1].action, "highlight line red on #000080");
  EXPECT_EQ(defs.triggers[2].pattern, "a => b");
  EXPECT_TRUE(defs.aliases.empty());
  EXPECT_FALSE(defs.group_enabled("chat"));
}

TEST(AutomationCommands, GroupExportAndImport)
{
  automation_defs defs;
  // The first alias and trigger go into chat; clearing the group leaves n2 outside it, so the
  // export counts 1 alias, 0 keys and 1 trigger.
  std::string group = "chat";
  run_automation_command(AUTOMATION_ALIAS, "gg gossip %*", defs, group);
  run_automation_command(AUTOMATION_TRIGGER, "baker => highlight red", defs, group);
  group.clear();
  run_automation_command(AUTOMATION_ALIAS, "n2 n;n", defs, group);
  const std::string path = std::string(::testing::TempDir()) + "chat_group.xml";
  automation_command_result r =
      run_automation_command(AUTOMATION_GROUP, ("chat export " + path).c_str(), defs, group);
  EXPECT_EQ(r.text, "Group chat exported to " + path);
  EXPECT_FALSE(r.changed);

  automation_defs other;
  // Importing into empty definitions keeps each item's group name.
  r = run_automation_command(AUTOMATION_GROUP, ("import " + path).c_str(), other, group);
  EXPECT_EQ(r.text, "Imported from " + path + ": 1 aliases, 0 keys, 1 triggers");
  EXPECT_TRUE(r.changed);
  ASSERT_EQ(other.aliases.size(), 1u);
  EXPECT_EQ(other.aliases[0].group, "chat");

  // A failed read or write reports a fixed prefix and leaves changed false.
  r = run_automation_command(AUTOMATION_GROUP, ("import " + path + ".missing").c_str(), other, group);
  EXPECT_EQ(r.text.compare(0, 16, "Unable to read '"), 0) << r.text;
  EXPECT_FALSE(r.changed);
  r = run_automation_command(AUTOMATION_GROUP, "chat export /nonexistent-dir/x.xml", defs, group);
  EXPECT_EQ(r.text.compare(0, 17, "Unable to write '"), 0) << r.text;
  // The exported file lives in the test temp directory and is removed at the end.
  std::remove(path.c_str());
}
