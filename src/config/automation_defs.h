// The player's own commands as stored: aliases, key macros and triggers, each
// in a named group that can be switched off as a whole. These are plain data;
// input/automation.h compiles and runs them. They are kept in the character
// file as the element "automation" (readers that do not know it skip it) and
// can be written on their own to share a group.
#ifndef OMBRITH_CONFIG_AUTOMATION_DEFS_H
#define OMBRITH_CONFIG_AUTOMATION_DEFS_H

#include <string>
#include <vector>

class vesk_xml_reader;
class vesk_xml_writer;

struct alias_def {
  std::string name;   // the typed word
  std::string body;   // commands separated by ";", with %1..%9 and %*
  std::string group;
  bool enabled = true;
  bool operator==(const alias_def &o) const
  {
    return name == o.name && body == o.body && group == o.group && enabled == o.enabled;
  }
};

struct macro_def {
  std::string key;      // "F5", "Ctrl+Alt+K", "KP_5"
  std::string command;  // a command line, as if typed
  std::string group;
  bool enabled = true;
  bool operator==(const macro_def &o) const
  {
    return key == o.key && command == o.command && group == o.group && enabled == o.enabled;
  }
};

struct trigger_def {
  std::string pattern;  // plain text, or a regular expression when `regex`
  bool regex = false;
  std::string action;   // "highlight COLOUR [on COLOUR]", "gag", "sound NAME", "send COMMAND"
  std::string group;
  bool enabled = true;
  bool operator==(const trigger_def &o) const
  {
    return pattern == o.pattern && regex == o.regex && action == o.action && group == o.group &&
           enabled == o.enabled;
  }
};

struct group_def {
  std::string name;
  bool enabled = true;
  bool operator==(const group_def &o) const { return name == o.name && enabled == o.enabled; }
};

struct automation_defs {
  std::vector<group_def> groups;  // only groups that were switched or named; a missing group is on
  std::vector<alias_def> aliases;
  std::vector<macro_def> macros;
  std::vector<trigger_def> triggers;

  bool empty() const { return groups.empty() && aliases.empty() && macros.empty() && triggers.empty(); }
  // False when the group is listed as switched off.
  bool group_enabled(const std::string &name) const;
  // Every group named anywhere (switched, or holding a definition), each
  // once, in the order first met.
  std::vector<std::string> group_names() const;
  void set_group_enabled(const std::string &name, bool enabled);
  // Only the entries of one group (with its switch), for export.
  automation_defs only_group(const std::string &name) const;
  // Adds the entries of `other`, replacing entries with the same name, key
  // or pattern.
  void merge(const automation_defs &other);
  bool operator==(const automation_defs &o) const
  {
    return groups == o.groups && aliases == o.aliases && macros == o.macros && triggers == o.triggers;
  }
};

// Reads the children of an "automation" element (the reader is just past its
// opening tag) up to its closing tag; unknown elements are skipped, entries
// without a name, key or pattern are dropped.
void load_automation_xml(vesk_xml_reader &reader, automation_defs &defs);
// Writes the "automation" element.
void save_automation_xml(vesk_xml_writer &writer, const automation_defs &defs);

// A standalone file holding one "automation" element (a shared group).
// Returns an empty string on success, otherwise what went wrong.
std::string export_automation_file(const char *path, const automation_defs &defs);
std::string import_automation_file(const char *path, automation_defs &defs);

#endif
