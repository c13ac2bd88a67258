/*
 * Reads, writes and combines the stored aliases, macros, triggers and group switches.
 * load_automation_xml walks the children of an automation element through read_list, which builds
 * one entry per entry tag from its field tags and drops entries without a name, key or pattern.
 * save_automation_xml writes all four lists back under the same element names. merge identifies an
 * entry by its alias name, macro key, trigger pattern or group name. Export and import wrap the
 * element in a standalone file, and import replaces the caller's defs only after a successful
 * read.
 */
#include "config/automation_defs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/safe_file_save.h"
#include "config/xml_subset.h"
#include "util/strings.h"

namespace {

enum { TAG_SIZE = 200, TEXT_SIZE = 4000 };

void read_string(vesk_xml_reader &reader, std::string &out)
{
  // `out` stays unchanged when read_data fails, so an unreadable field keeps its default; the text
  // is taken up to the first NUL in the buffer.
  std::vector<char> area(TEXT_SIZE);
  if (reader.read_data(area.data(), TEXT_SIZE))
    out = area.data();
}

void read_flag(vesk_xml_reader &reader, bool &out)
{
  // Starts from the current value so that a failed read leaves it as it was; any non-zero number
  // reads as true, so 2 becomes true.
  int value = out ? 1 : 0;
  if (reader.read_data(&value))
    out = value != 0;
}

// Reads the entries of a list element: each `entry_tag` child becomes one
// T through `field` (false for a field it does not know, which is skipped);
// `keep` decides whether the finished entry is added.
template <class T, class F, class K>
void read_list(vesk_xml_reader &reader, const char *entry_tag, std::vector<T> &out, F field, K keep)
{
  char tag[TAG_SIZE];
  // The outer loop runs over the list's children until read_tag returns false, skipping whole any
  // child with another tag name. The inner loop reads one entry's fields the same way, ending when
  // read_tag returns false for that entry.
  while (reader.read_tag(tag, sizeof(tag))) {
    if (std::strcmp(tag, entry_tag) != 0) {
      reader.skip_data();
      continue;
    }
    // Each entry starts from the struct's defaults, so an entry with no enabled field is on and a
    // trigger with no regex field is plain text.
    T entry;
    while (reader.read_tag(tag, sizeof(tag)))
      if (!field(entry, tag))
        reader.skip_data();
    // Entries are appended, so duplicates by name, key or pattern within the file are all kept.
    if (keep(entry))
      out.push_back(entry);
  }
}

template <class T, class K> void replace_or_add(std::vector<T> &list, const T &entry, K key)
{
  // Linear search. The first entry with the same key is overwritten in place and keeps its
  // position; otherwise the entry goes to the end.
  for (T &existing : list)
    if (key(existing) == key(entry)) {
      existing = entry;
      return;
    }
  list.push_back(entry);
}

} // namespace

bool automation_defs::group_enabled(const std::string &name) const
{
  // A group that is not listed counts as on; if a name is listed twice, the first listing decides.
  for (const group_def &g : groups)
    if (g.name == name)
      return g.enabled;
  return true;
}

std::vector<std::string> automation_defs::group_names() const
{
  std::vector<std::string> names;
  // Skips empty names and names already collected. Example: groups {combat}, aliases in "" and
  // "combat", and a trigger in "travel" give {combat, travel}.
  auto add = [&](const std::string &g) {
    if (g.empty())
      return;
    for (const std::string &n : names)
      if (n == g)
        return;
    names.push_back(g);
  };
  for (const group_def &g : groups)
    add(g.name);
  for (const alias_def &a : aliases)
    add(a.group);
  for (const macro_def &m : macros)
    add(m.group);
  for (const trigger_def &t : triggers)
    add(t.group);
  return names;
}

void automation_defs::set_group_enabled(const std::string &name, bool enabled)
{
  for (group_def &g : groups)
    if (g.name == name) {
      g.enabled = enabled;
      return;
    }
  // Switching a group that was never listed adds it, so the switch is kept even when the group
  // holds no entry.
  groups.push_back(group_def{name, enabled});
}

automation_defs automation_defs::only_group(const std::string &name) const
{
  automation_defs out;
  // The group's switch is always included, as true when it was not listed, so the exported file
  // records it.
  out.groups.push_back(group_def{name, group_enabled(name)});
  for (const alias_def &a : aliases)
    if (a.group == name)
      out.aliases.push_back(a);
  for (const macro_def &m : macros)
    if (m.group == name)
      out.macros.push_back(m);
  for (const trigger_def &t : triggers)
    if (t.group == name)
      out.triggers.push_back(t);
  return out;
}

void automation_defs::merge(const automation_defs &other)
{
  // Entries of `other` that share a key end up as one: the later one overwrites the entry an
  // earlier step added.
  for (const group_def &g : other.groups)
    replace_or_add(groups, g, [](const group_def &x) { return x.name; });
  for (const alias_def &a : other.aliases)
    replace_or_add(aliases, a, [](const alias_def &x) { return x.name; });
  for (const macro_def &m : other.macros)
    replace_or_add(macros, m, [](const macro_def &x) { return x.key; });
  for (const trigger_def &t : other.triggers)
    replace_or_add(triggers, t, [](const trigger_def &x) { return x.pattern; });
}

// Adds to `defs` without clearing it, so a section that appears twice adds its entries twice.
void load_automation_xml(vesk_xml_reader &reader, automation_defs &defs)
{
  char tag[TAG_SIZE];
  while (reader.read_tag(tag, sizeof(tag))) {
    if (!std::strcmp(tag, "groups")) {
      read_list(
          reader, "group", defs.groups,
          [&](group_def &g, const char *f) {
            if (!std::strcmp(f, "name"))
              read_string(reader, g.name);
            else if (!std::strcmp(f, "enabled"))
              read_flag(reader, g.enabled);
            else
              return false;
            return true;
          },
          [](const group_def &g) { return !g.name.empty(); });
    } else if (!std::strcmp(tag, "aliases")) {
      read_list(
          reader, "alias", defs.aliases,
          [&](alias_def &a, const char *f) {
            if (!std::strcmp(f, "name"))
              read_string(reader, a.name);
            else if (!std::strcmp(f, "body"))
              read_string(reader, a.body);
            else if (!std::strcmp(f, "group"))
              read_string(reader, a.group);
            else if (!std::strcmp(f, "enabled"))
              read_flag(reader, a.enabled);
            else
              return false;
            return true;
          },
          [](const alias_def &a) { return !a.name.empty(); });
    } else if (!std::strcmp(tag, "macros")) {
      read_list(
          reader, "macro", defs.macros,
          [&](macro_def &m, const char *f) {
            if (!std::strcmp(f, "key"))
              read_string(reader, m.key);
            else if (!std::strcmp(f, "command"))
              read_string(reader, m.command);
            else if (!std::strcmp(f, "group"))
              read_string(reader, m.group);
            else if (!std::strcmp(f, "enabled"))
              read_flag(reader, m.enabled);
            else
              return false;
            return true;
          },
          [](const macro_def &m) { return !m.key.empty(); });
    } else if (!std::strcmp(tag, "triggers")) {
      read_list(
          reader, "trigger", defs.triggers,
          [&](trigger_def &t, const char *f) {
            if (!std::strcmp(f, "pattern"))
              read_string(reader, t.pattern);
            else if (!std::strcmp(f, "regex"))
              read_flag(reader, t.regex);
            else if (!std::strcmp(f, "action"))
              read_string(reader, t.action);
            else if (!std::strcmp(f, "group"))
              read_string(reader, t.group);
            else if (!std::strcmp(f, "enabled"))
              read_flag(reader, t.enabled);
            else
              return false;
            return true;
          },
          [](const trigger_def &t) { return !t.pattern.empty(); });
    } else {
      reader.skip_data();
    }
  }
}

void save_automation_xml(vesk_xml_writer &writer, const automation_defs &defs)
{
  // All four lists are written, even empty ones, under the same element and field names that
  // load_automation_xml reads.
  writer.start_tag("automation", 1);
  writer.start_tag("groups", 1);
  for (const group_def &g : defs.groups) {
    writer.start_tag("group", 1);
    writer.write_value("name", g.name.c_str());
    writer.write_value("enabled", g.enabled ? 1 : 0);
    writer.end_tag("group", 1);
  }
  writer.end_tag("groups", 1);
  writer.start_tag("aliases", 1);
  for (const alias_def &a : defs.aliases) {
    writer.start_tag("alias", 1);
    writer.write_value("name", a.name.c_str());
    writer.write_value("body", a.body.c_str());
    writer.write_value("group", a.group.c_str());
    writer.write_value("enabled", a.enabled ? 1 : 0);
    writer.end_tag("alias", 1);
  }
  writer.end_tag("aliases", 1);
  writer.start_tag("macros", 1);
  for (const macro_def &m : defs.macros) {
    writer.start_tag("macro", 1);
    writer.write_value("key", m.key.c_str());
    writer.write_value("command", m.command.c_str());
    writer.write_value("group", m.group.c_str());
    writer.write_value("enabled", m.enabled ? 1 : 0);
    writer.end_tag("macro", 1);
  }
  writer.end_tag("macros", 1);
  writer.start_tag("triggers", 1);
  for (const trigger_def &t : defs.triggers) {
    writer.start_tag("trigger", 1);
    writer.write_value("pattern", t.pattern.c_str());
    writer.write_value("regex", t.regex ? 1 : 0);
    writer.write_value("action", t.action.c_str());
    writer.write_value("group", t.group.c_str());
    writer.write_value("enabled", t.enabled ? 1 : 0);
    writer.end_tag("trigger", 1);
  }
  writer.end_tag("triggers", 1);
  writer.end_tag("automation", 1);
}

namespace {

// Collects the whole XML text in memory, so the file gets a single fwrite through the safe save.
class string_writer : public vesk_xml_writer {
public:
  int internal_print_function(const char *text) override
  {
    size_t n = std::strlen(text);
    out.append(text, n);
    return (int)n;
  }
  std::string out;
};

} // namespace

std::string export_automation_file(const char *path, const automation_defs &defs)
{
  string_writer writer;
  save_automation_xml(writer, defs);
  vesk_safe_file_save save(path);
  FILE *file = save.open();
  if (!file)
    return std::string("Unable to write '") + path + "': " + save.error_text();
  // A short write returns before commit, so that save is never committed; every failure comes back
  // as text, and an empty string means success.
  if (std::fwrite(writer.out.data(), 1, writer.out.size(), file) != writer.out.size()) {
    return std::string("Unable to write '") + path + "' (write failed)";
  }
  if (!save.commit())
    return std::string("Unable to write '") + path + "': " + save.error_text();
  return std::string();
}

std::string import_automation_file(const char *path, automation_defs &defs)
{
  FILE *file = std::fopen(path, "rb");
  if (!file)
    return std::string("Unable to read '") + path + "': " + std::strerror(errno);
  bool found = false;
  automation_defs loaded;
  {
    vesk_xml_file_reader reader(file);
    char tag[TAG_SIZE];
    while (reader.read_tag(tag, sizeof(tag))) {
      // Every top-level automation element is read into the same `loaded`, so two such elements in
      // one file add up.
      if (!std::strcmp(tag, "automation")) {
        load_automation_xml(reader, loaded);
        found = true;
      } else {
        reader.skip_data();
      }
    }
  }
  std::fclose(file);
  if (!found)
    return std::string("No aliases, macros or triggers in '") + path + "'";
  // The caller's defs are replaced rather than merged, and only when an automation element was
  // found; otherwise they stay as they were.
  defs = loaded;
  return std::string();
}
