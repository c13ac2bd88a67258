/*
 * Reads and writes the updater's record of installed files and the player's exclude list. Each
 * entry is a heap object with its own copies of hash and name, linked through next. The record
 * also indexes its entries in a hash table keyed on the name text, so every change to the list
 * must be matched in the table. parse_manifest_entry turns one text line into an entry, load_file
 * appends the entries in file order, update_entry merges a remote entry by name, and save_file
 * writes them back behind a header.
 */
#include "update/file_manifest.h"

#include <cstdio>
#include <cstring>

#include "config/safe_file_save.h"
#include "util/buffer.h"
#include "util/debug_log.h"
#include "util/platform.h"
#include "util/relative_path.h"
#include "util/strings.h"

namespace {

// Returns a new[] copy that the caller frees with delete[]; a null text becomes an empty string,
// so entry fields are never null.
char *copy_string(const char *text)
{
  size_t n = std::strlen(text ? text : "");
  char *s = new char[n + 1];
  std::memcpy(s, text ? text : "", n + 1);
  return s;
}

// The table hashes an entry by its name and a lookup key as a plain name, so both land in the same
// bucket for the same text.
uint32_t hashtable_entry_calc(const hash_table_thing *thing)
{
  return calc_string_uint32_hash(reinterpret_cast<const rvu_file_manifest_entry *>(thing)->name);
}

uint32_t hashtable_string_calc(const hash_table_key *key)
{
  return calc_string_uint32_hash(reinterpret_cast<const char *>(key));
}

// Returns 1 on a match, which is the opposite of strcmp's own convention.
int hashtable_key_cmp(const hash_table_thing *thing, const hash_table_key *key)
{
  return std::strcmp(reinterpret_cast<const rvu_file_manifest_entry *>(thing)->name,
                     reinterpret_cast<const char *>(key)) == 0;
}

hash_table_thing *as_thing(rvu_file_manifest_entry *entry) { return reinterpret_cast<hash_table_thing *>(entry); }

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only lowercase hex digits are accepted in the hash.
bool is_hash_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

void report_syntax_error(const char *source, const char *what, const char *line)
{
  Buffer b("Syntax error in ");
  b.append(source);
  b.append(" - ");
  b.append(what);
  b.append(" for line:");
  library_code_notify(b.text, 16, 0);
  library_code_notify(line, 16, 0);
}

const char *const record_header = "# This is an automatically generated file - do not modify\n"
                                  "# It contains a list of the files currently managed by the\n"
                                  "# updater.  Changing or deleting it may cause your next\n"
                                  "# update to download far more things than it needs.\n"
                                  "\n";

} // namespace

// ---------------------------------------------------------------- entries

rvu_file_manifest_entry::rvu_file_manifest_entry(const char *h, int s, const char *n)
    : name(copy_string(n)), hash(copy_string(h)), size(s), next(nullptr)
{
}

rvu_file_manifest_entry::~rvu_file_manifest_entry()
{
  delete[] name;
  delete[] hash;
}

void rvu_file_manifest_entry::update_hash(const char *text)
{
  // Copies before deleting, so passing the entry's own hash text still works.
  char *fresh = copy_string(text);
  delete[] hash;
  hash = fresh;
}

void rvu_file_manifest_entry::rename(const char *text)
{
  // Copies before deleting, for the same reason as update_hash.
  char *fresh = copy_string(text);
  delete[] name;
  name = fresh;
}

int parse_manifest_entry(const char *source, const char *line, rvu_file_manifest_entry **entry)
{
  *entry = nullptr;
  if (!line)
    return 1;
  const char *p = line;
  while (is_blank(*p))
    ++p;
  if (!*p || *p == '#')
    return 1;
  // Only the first ten characters must be hex digits; the hash then runs to the next blank. A NUL
  // is not a hex digit, so a short line stops here without reading past its end.
  for (int i = 0; i < 10; ++i) {
    if (!is_hash_digit(p[i])) {
      report_syntax_error(source, "bad or missing hash field", line);
      return 0;
    }
  }
  const char *hash_start = p;
  // For "0123456789abcdef 42 sounds/a b.ogg" this gives hash "0123456789abcdef", size 42 and name
  // "sounds/a b.ogg".
  while (*p && !is_blank(*p))
    ++p;
  int hash_length = (int)(p - hash_start);
  while (is_blank(*p))
    ++p;
  int size = 0;
  if (!*p || !is_int(p, &size)) {
    report_syntax_error(source, "bad or missing file size", line);
    return 0;
  }
  // Skips over the size token itself, which is_int only inspected.
  while (*p && !is_blank(*p))
    ++p;
  while (is_blank(*p))
    ++p;
  // The name is everything left on the line, inner spaces included.
  if (!*p) {
    report_syntax_error(source, "missing file name", line);
    return 0;
  }
  Buffer hash;
  for (int i = 0; i < hash_length; ++i)
    hash.append_char(hash_start[i]);
  *entry = new rvu_file_manifest_entry(hash.text, size, p);
  return 1;
}

int rvu_normalise_update_name(const char *name, std::string *out)
{
  // A trailing "/" is checked on the raw name, before normalising.
  if (!name || !*name || name[std::strlen(name) - 1] == '/')
    return 0;
  std::string normal;
  if (!vesk_normalise_relative_path(name, &normal) || normal.empty())
    return 0;
  // Every component is tested, so "sub/tmp/x.ogg" is refused, and any component starting with
  // "update_manifest.lst.tmp." is refused as a copy of the record.
  static const char *const own_files[] = {"update_manifest.lst", "update_exclude.lst", "download.lck", "tmp"};
  static const char own_record_copy[] = "update_manifest.lst.tmp.";
  size_t start = 0;
  for (;;) {
    size_t end = normal.find('/', start);
    // For the last component end is npos, and substr then takes the rest.
    const std::string component = normal.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (const char *own : own_files)
      if (component == own)
        return 0;
    if (component.compare(0, sizeof(own_record_copy) - 1, own_record_copy) == 0)
      return 0;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  if (out)
    *out = std::move(normal);
  return 1;
}

int rvu_name_is_safe_for_update(const char *name) { return rvu_normalise_update_name(name, nullptr); }

int rvu_entry_fits_record(const rvu_file_manifest_entry *entry)
{
  if (!entry || !entry->hash || !entry->name)
    return 0;
  // A control character in the hash or name would split or end the line when it is loaded again.
  for (const char *p = entry->hash; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c < 0x20 || c == 0x7f)
      return 0;
  }
  for (const char *p = entry->name; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c < 0x20 || c == 0x7f)
      return 0;
  }
  char size_text[24];
  // The format is the one save_file uses, without the newline. A 40-character hash, size 42 (12
  // characters with its padding) and a 20-character name give 72, within the limit.
  int size_length = std::snprintf(size_text, sizeof(size_text), " %10d ", entry->size);
  return std::strlen(entry->hash) + (size_t)size_length + std::strlen(entry->name) <= RVU_RECORD_LINE_LIMIT;
}

// ---------------------------------------------------------------- the local record

rvu_file_manifest::rvu_file_manifest()
    : entries(nullptr), tail(nullptr), entry_count(0), table(hashtable_entry_calc, hashtable_string_calc, hashtable_key_cmp)
{
}

rvu_file_manifest::~rvu_file_manifest() { clear(); }

void rvu_file_manifest::clear()
{
  // The table is emptied first, so it never holds pointers to deleted entries.
  table.clear();
  while (rvu_file_manifest_entry *e = entries) {
    entries = e->next;
    delete e;
  }
  tail = nullptr;
  entry_count = 0;
}

void rvu_file_manifest::append(rvu_file_manifest_entry *entry)
{
  entry->next = nullptr;
  if (tail)
    tail->next = entry;
  else
    entries = entry;
  tail = entry;
  // The entry is linked and indexed together; both are needed for get and for the list walks.
  table.add(as_thing(entry));
  ++entry_count;
}

int rvu_file_manifest::load_file(const char *path)
{
  FILE *file = path ? std::fopen(path, "r") : nullptr;
  if (!file)
    return -1;
  // Holds one record line of up to RVU_RECORD_LINE_LIMIT characters plus its terminator.
  char area[1024];
  int read = 0;
  while (fget_line(file, area, sizeof(area))) {
    rvu_file_manifest_entry *entry = nullptr;
    // On a bad line the entries already appended stay in the record, and -1 is returned.
    if (!parse_manifest_entry("file manifest", area, &entry)) {
      std::fclose(file);
      return -1;
    }
    if (entry) {
      append(entry);
      ++read;
    }
  }
  std::fclose(file);
  return read;
}

rvu_file_manifest_entry *rvu_file_manifest::get(const char *name) const
{
  if (!name)
    return nullptr;
  return reinterpret_cast<rvu_file_manifest_entry *>(table.get(reinterpret_cast<const hash_table_key *>(name)));
}

rvu_file_manifest_entry *rvu_file_manifest::get(const rvu_file_manifest_entry *entry) const
{
  return entry ? get(entry->name) : nullptr;
}

void rvu_file_manifest::update_entry(const rvu_file_manifest_entry *entry)
{
  if (!entry)
    return;
  if (rvu_file_manifest_entry *known = get(entry)) {
    known->update_hash(entry->hash);
    known->size = entry->size;
    return;
  }
  rvu_file_manifest_entry *copy = new rvu_file_manifest_entry(entry->hash, entry->size, entry->name);
  // The copy goes at the head, so a saved record lists updated names first; tail only moves when
  // the list was empty.
  copy->next = entries;
  entries = copy;
  if (!tail)
    tail = copy;
  table.add(as_thing(copy));
  ++entry_count;
}

int rvu_file_manifest::remove_entries_for_deleted_files(const char *directory)
{
  // at points at the link to rewrite, so removing the head and removing an inner entry take the
  // same step; previous is the last kept entry and becomes the new tail if the tail goes.
  rvu_file_manifest_entry **at = &entries;
  rvu_file_manifest_entry *previous = nullptr;
  while (rvu_file_manifest_entry *e = *at) {
    Buffer path;
    if (directory && *directory) {
      path.append(directory);
      path.append("/");
    }
    path.append(e->name);
    if (vesk_filename_is_regular_file(path.text)) {
      previous = e;
      at = &e->next;
      continue;
    }
    *at = e->next;
    if (tail == e)
      tail = previous;
    // Unindexed before delete, so the table keeps no dangling pointer.
    table.remove(as_thing(e));
    --entry_count;
    delete e;
  }
  return entry_count;
}

int rvu_file_manifest::save_file(const char *path, char *error, int error_size) const
{
  if (error && error_size > 0)
    error[0] = 0;
  vesk_safe_file_save save(path ? path : "");
  FILE *file = path ? save.open() : nullptr;
  // A failed header write makes written false, which skips the loop and every entry.
  bool written = file && std::fputs(record_header, file) >= 0;
  for (const rvu_file_manifest_entry *e = entries; written && e; e = e->next) {
    int hash_length = (int)std::strlen(e->hash);
    // A hash under 20 characters is only reported; its line is still written.
    if (hash_length < 20) {
      char message[6200];
      std::snprintf(message, sizeof(message),
                    "Error in rvu_file_manifest::save_file(), file '%.5000s' had short hash len of %d.", e->name,
                    hash_length);
      library_code_notify(message, 32, 0);
    }
    written = std::fprintf(file, "%s %10d %s\n", e->hash, e->size, e->name) >= 0;
  }
  if (written && save.commit())
    return 1;
  // The temporary file is abandoned only when a write failed; a failed commit is left to the save
  // object.
  if (file && !written)
    save.abandon();
  if (error && error_size > 0)
    std::snprintf(error, (size_t)error_size, "%s", save.error_text()[0] ? save.error_text() : "write failed");
  Buffer b("Error in rvu_file_manifest::save_file() - unable to save file '");
  b.append(path ? path : "(null)");
  b.append("'.");
  library_code_notify(b.text, 16, 0);
  return 0;
}

// ---------------------------------------------------------------- the exclude list

rvu_exclude_manifest::rvu_exclude_manifest() : entries(nullptr), entry_count(0) {}

rvu_exclude_manifest::~rvu_exclude_manifest()
{
  while (rvu_file_manifest_entry *e = entries) {
    entries = e->next;
    delete e;
  }
}

int rvu_exclude_manifest::load_file(const char *path)
{
  FILE *file = path ? std::fopen(path, "r") : nullptr;
  if (!file)
    return -1;
  char area[1024];
  int read = 0;
  while (fget_line(file, area, sizeof(area))) {
    const char *p = area;
    while (is_blank(*p))
      ++p;
    if (!*p || *p == '#')
      continue;
    std::string normal;
    // Names that pass normalisation are stored in their normal spelling, others as written. Each
    // name is pushed at the head, with an empty hash and a size of 0.
    rvu_file_manifest_entry *e = new rvu_file_manifest_entry("", 0, rvu_normalise_update_name(p, &normal) ? normal.c_str() : p);
    e->next = entries;
    entries = e;
    ++entry_count;
    ++read;
  }
  std::fclose(file);
  return read;
}

int rvu_exclude_manifest::contains(const char *name) const
{
  if (!name)
    return 0;
  // A linear search with exact comparison; the query is not normalised, so a caller must pass the
  // normal spelling to match.
  for (const rvu_file_manifest_entry *e = entries; e; e = e->next)
    if (!std::strcmp(e->name, name))
      return 1;
  return 0;
}

int rvu_exclude_manifest::contains(const rvu_file_manifest_entry *entry) const
{
  return entry ? contains(entry->name) : 0;
}
