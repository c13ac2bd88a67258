// Aliases, macros and triggers as stored: every field survives a save and a
// load, readers skip what they do not know, and a group goes to a file of its
// own and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "config/automation_defs.h"
#include "config/config_store.h"
#include "config/xml_subset.h"
#include "test_support.h"

namespace {

class string_writer : public vesk_xml_writer {
public:
  int internal_print_function(const char *text) override
  {
    out += text;
    return (int)std::string(text).size();
  }
  std::string out;
};

automation_defs sample()
{
  automation_defs d;
  d.groups = {group_def{"chat", false}, group_def{"combat", true}};
  d.aliases = {alias_def{"gg", "gossip %*", "chat", true}, alias_def{"kk", "kill %1;get <all> & \"x\"", "combat", false}};
  d.macros = {macro_def{"F5", "look", "", true}, macro_def{"Ctrl+Alt+KP_5", "scan", "combat", false}};
  d.triggers = {trigger_def{"baker", false, "highlight line #ff0000", "", true},
                trigger_def{"Leaping Fish", false, "highlight white on #000080", "", true},
                trigger_def{"^(\\w+) says: (.*)$", true, "send tell %1 \xc3\xa9t\xc3\xa9", "chat", false}};
  return d;
}

automation_defs reload(const std::string &text)
{
  vesk_xml_memory_reader reader(text.data(), text.size());
  automation_defs d;
  char tag[200];
  while (reader.read_tag(tag, sizeof(tag))) {
    if (std::string(tag) == "automation")
      load_automation_xml(reader, d);
    else
      reader.skip_data();
  }
  return d;
}

} // namespace

TEST(AutomationStorage, EveryFieldRoundTrips)
{
  string_writer w;
  save_automation_xml(w, sample());
  EXPECT_TRUE(reload(w.out) == sample()) << w.out;
}

TEST(AutomationStorage, UnknownElementsAndIncompleteEntriesAreSkipped)
{
  std::string text = "<automation>\n<future>x</future>\n<aliases>\n<alias><name>a</name><body>b</body>"
                     "<colour>red</colour></alias>\n<alias><body>nameless</body></alias>\n<other>y</other>\n"
                     "</aliases>\n<triggers>\n<trigger><action>gag</action></trigger>\n</triggers>\n"
                     "</automation>\n";
  automation_defs d = reload(text);
  ASSERT_EQ(d.aliases.size(), 1u);
  EXPECT_EQ(d.aliases[0].name, "a");
  EXPECT_EQ(d.aliases[0].body, "b");
  EXPECT_TRUE(d.triggers.empty());
}

TEST(AutomationStorage, CharacterFileCarriesTheElementOnlyWhenThereIsSomething)
{
  character_config plain;
  plain.set_name("Plain");
  EXPECT_EQ(plain.config_file_text().find("automation"), std::string::npos);

  character_config c;
  c.set_name("Hero");
  c.automation = sample();
  std::string text = c.config_file_text();
  vesk_xml_memory_reader reader(text.data(), text.size());
  char tag[200];
  ASSERT_TRUE(reader.read_tag(tag, sizeof(tag)));
  ASSERT_EQ(std::string(tag), "single_config");
  character_config back;
  back.load_config_xml(reader);
  EXPECT_TRUE(back.automation == sample());
  EXPECT_EQ(back.name, "Hero");
  character_config copy(back);
  EXPECT_TRUE(copy.automation == sample());
}

TEST(AutomationStorage, GroupExportAndImport)
{
  std::string path = std::string(::testing::TempDir()) + "automation_group.xml";
  automation_defs all = sample();
  automation_defs chat = all.only_group("chat");
  EXPECT_EQ(chat.aliases.size(), 1u);
  EXPECT_EQ(chat.triggers.size(), 1u);
  EXPECT_TRUE(chat.macros.empty());
  ASSERT_EQ(export_automation_file(path.c_str(), chat), "");

  automation_defs imported;
  ASSERT_EQ(import_automation_file(path.c_str(), imported), "");
  EXPECT_TRUE(imported == chat);

  automation_defs mine;
  mine.aliases = {alias_def{"gg", "old", "chat", true}, alias_def{"x", "y", "", true}};
  mine.merge(imported);
  ASSERT_EQ(mine.aliases.size(), 2u);
  EXPECT_EQ(mine.aliases[0].body, "gossip %*");
  EXPECT_FALSE(mine.group_enabled("chat"));

  { std::ofstream(path) << "<single_config><name>x</name></single_config>\n"; }
  automation_defs untouched = mine;
  EXPECT_NE(import_automation_file(path.c_str(), untouched), "");
  EXPECT_TRUE(untouched == mine);
  EXPECT_NE(import_automation_file((path + ".missing").c_str(), untouched), "");
  std::remove(path.c_str());
}
