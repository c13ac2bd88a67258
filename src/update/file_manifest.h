// Lists of soundpack files: the local record of installed files (hash, size
// and name per line), its parser, and the player's exclude list.
#ifndef OMBRITH_UPDATE_FILE_MANIFEST_H
#define OMBRITH_UPDATE_FILE_MANIFEST_H

#include <string>

#include "util/containers.h"

class rvu_file_manifest_entry {
public:
  rvu_file_manifest_entry(const char *hash, int size, const char *name);
  ~rvu_file_manifest_entry();
  rvu_file_manifest_entry(const rvu_file_manifest_entry &) = delete;
  rvu_file_manifest_entry &operator=(const rvu_file_manifest_entry &) = delete;

  void update_hash(const char *text);
  void rename(const char *text);

  char *name; // relative to the soundpack directory; may hold "/" and spaces
  char *hash; // opaque text, compared as it is
  int size;
  rvu_file_manifest_entry *next;
};

// Parses one line "hash size name": 1 with *entry set to a new entry, or to
// null for a comment or an empty line; 0 on a syntax error (reported under
// the source name).
int parse_manifest_entry(const char *source, const char *line, rvu_file_manifest_entry **entry);

class rvu_file_manifest {
public:
  rvu_file_manifest();
  ~rvu_file_manifest();
  rvu_file_manifest(const rvu_file_manifest &) = delete;
  rvu_file_manifest &operator=(const rvu_file_manifest &) = delete;

  // Entries read (appended in file order), or -1 when the file cannot be
  // opened or a line is bad; entries before a bad line stay.
  int load_file(const char *path);
  // The entry with the same name, or null.
  rvu_file_manifest_entry *get(const rvu_file_manifest_entry *entry) const;
  rvu_file_manifest_entry *get(const char *name) const;
  // Copies hash and size into the entry of that name, or adds a copy at the head.
  void update_entry(const rvu_file_manifest_entry *entry);
  // Drops entries whose file (directory + "/" + name) is not a regular file;
  // the number kept.
  int remove_entries_for_deleted_files(const char *directory);
  // Writes the whole record; the old file is replaced only once the new one
  // is completely on disk. 1, or 0 with the reason in *error when given.
  int save_file(const char *path, char *error = nullptr, int error_size = 0) const;
  int count() const { return entry_count; }
  // Takes ownership of an entry, appending it.
  void append(rvu_file_manifest_entry *entry);

  rvu_file_manifest_entry *entries; // in file order (updates are added at the head)
  rvu_file_manifest_entry *tail;
  int entry_count;
  VoidPointerHashTable table;

private:
  void clear();
};

class rvu_exclude_manifest {
public:
  rvu_exclude_manifest();
  ~rvu_exclude_manifest();
  rvu_exclude_manifest(const rvu_exclude_manifest &) = delete;
  rvu_exclude_manifest &operator=(const rvu_exclude_manifest &) = delete;

  // The number of names, or -1 when the file cannot be opened. Names are
  // kept in their one spelling (rvu_normalise_update_name), so "./a.ogg"
  // excludes "a.ogg".
  int load_file(const char *path);
  int contains(const rvu_file_manifest_entry *entry) const;
  int contains(const char *name) const;

  rvu_file_manifest_entry *entries;
  int entry_count;
};

// A name from a remote list (or the exclude list) in its one spelling:
// 1 with *out (when given) set to the name without "." or empty
// components, when that name may become a file under the soundpack: it
// follows the rules of sound names (relative, no ".." component, no
// backslash, no control character), is not empty, does not end in "/"
// (a folder), and no component of it at any depth is one of the updater's
// own files (its record and the record's temporary copies, the exclude
// list, the lock file, the temporary folder). 0 otherwise.
int rvu_normalise_update_name(const char *name, std::string *out);
// The same test without the spelling.
int rvu_name_is_safe_for_update(const char *name);

// Longest record line the record's loader reads back whole (without its
// line end).
enum { RVU_RECORD_LINE_LIMIT = 1023 };

// 1 when the local record can hold the entry so that it reads back the
// same: a hash without control characters (a carriage return would end the
// line when loading) and a line within RVU_RECORD_LINE_LIMIT.
int rvu_entry_fits_record(const rvu_file_manifest_entry *entry);

#endif
