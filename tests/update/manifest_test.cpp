// File lists: the line parser, the local record on disk, the exclude list,
// the names a remote list may use, and the compressed remote list fed to
// its fetcher the way the downloader hands it over.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "test_support.h"
#include "update/file_manifest.h"
#include "update/http_downloader.h"
#include "update_support.h"
#include "util/debug_log.h"

namespace {

// The fixed comment block that save_file writes before the entries; the tests compare whole files
// against it.
std::string record_header()
{
  return "# This is an automatically generated file - do not modify\n"
         "# It contains a list of the files currently managed by the\n"
         "# updater.  Changing or deleting it may cause your next\n"
         "# update to download far more things than it needs.\n"
         "\n";
}

// Names of the entries of a list, in list order.
std::vector<std::string> names_of(const rvu_file_manifest_entry *e)
{
  std::vector<std::string> names;
  // Follows the next pointers from the head until null.
  for (; e; e = e->next)
    names.push_back(e->name);
  return names;
}

} // namespace

TEST(ManifestLine, Parsing)
{
  struct {
    const char *line;
    int result;
    const char *hash, *name; // null: no entry
    int size;
    // report is the text after "Syntax error in <list> - ", or null when nothing should be logged.
    // Blank and comment lines give 1 with no entry. The first 10 characters of the hash must be
    // lowercase hex. The name keeps its inner and trailing spaces.
    const char *report;
  } cases[] = {
      {"0123456789abcdef 1234 demo/bell.ogg", 1, "0123456789abcdef", "demo/bell.ogg", 1234, nullptr},
      {" \t0123456789 7\tname with  spaces ", 1, "0123456789", "name with  spaces ", 7, nullptr},
      {"0123456789zz 5 x", 1, "0123456789zz", "x", 5, nullptr}, // only the first 10 characters are checked
      {"", 1, nullptr, nullptr, 0, nullptr},
      {"   # a comment", 1, nullptr, nullptr, 0, nullptr},
      {"012345678 5 nine-digit.ogg", 0, nullptr, nullptr, 0, "bad or missing hash field"},
      {"ABCDEF0123456789 5 upper.ogg", 0, nullptr, nullptr, 0, "bad or missing hash field"},
      {"0123456789abcdef size name", 0, nullptr, nullptr, 0, "bad or missing file size"},
      {"0123456789abcdef", 0, nullptr, nullptr, 0, "bad or missing file size"},
      {"0123456789abcdef 12  ", 0, nullptr, nullptr, 0, "missing file name"},
  };
  for (const auto &c : cases) {
    log_capture log;
    // The entry starts as a non-null dummy, so a case that expects null shows that the parser
    // wrote it.
    rvu_file_manifest_entry *entry = reinterpret_cast<rvu_file_manifest_entry *>(1);
    EXPECT_EQ(c.result, parse_manifest_entry("test list", c.line, &entry)) << c.line;
    if (c.name) {
      ASSERT_NE(nullptr, entry) << c.line;
      EXPECT_STREQ(c.hash, entry->hash);
      EXPECT_STREQ(c.name, entry->name);
      EXPECT_EQ(c.size, entry->size);
      // The parsed entry belongs to the caller and is freed here.
      delete entry;
    } else {
      EXPECT_EQ(nullptr, entry) << c.line;
    }
    if (c.report)
      EXPECT_EQ(std::string("Syntax error in test list - ") + c.report + " for line:\n" + c.line + "\n",
                log.text_without_open_notice());
    else
      EXPECT_EQ("", log.text_without_open_notice()) << c.line;
  }
}

TEST(ManifestRecord, SavesLoadsAndDropsWhatIsGone)
{
  temp_dir dir;
  rvu_file_manifest record;
  rvu_file_manifest_entry a("0123456789abcdef0123", 1234, "demo/a.ogg"), b("fedcba9876543210fedc", 5, "b c.ogg");
  // The entries live on the stack, and update_entry is given their addresses.
  record.update_entry(&a);
  record.update_entry(&b);
  rvu_file_manifest_entry a2("aaaaaaaaaaaaaaaaaaaa", 99, "demo/a.ogg");
  // The same name replaces hash and size, so the count stays 2.
  record.update_entry(&a2); // updates in place
  EXPECT_EQ(2, record.count());
  ASSERT_EQ(1, record.save_file(dir.file("record.lst").c_str()));
  // New entries are written first and an updated one keeps its place; the size is right-aligned in
  // a fixed column between hash and name.
  EXPECT_EQ(record_header() + "fedcba9876543210fedc          5 b c.ogg\n"
                              "aaaaaaaaaaaaaaaaaaaa         99 demo/a.ogg\n",
            read_file(dir.file("record.lst")));

  rvu_file_manifest loaded;
  EXPECT_EQ(2, loaded.load_file(dir.file("record.lst").c_str()));
  ASSERT_NE(nullptr, loaded.get("demo/a.ogg"));
  EXPECT_EQ(99, loaded.get("demo/a.ogg")->size);
  // Lookups are case-sensitive.
  EXPECT_EQ(nullptr, loaded.get("demo/A.ogg"));

  // Only entries whose file is a regular file stay.
  mkdir(dir.file("pack").c_str(), 0700);
  write_file(dir.file("pack/b c.ogg"), "x");
  // Only "b c.ogg" exists as a regular file under pack, so demo/a.ogg leaves the list.
  EXPECT_EQ(1, loaded.remove_entries_for_deleted_files(dir.file("pack").c_str()));
  EXPECT_EQ((std::vector<std::string>{"b c.ogg"}), names_of(loaded.entries));
  EXPECT_EQ(nullptr, loaded.get("demo/a.ogg"));
  rvu_file_manifest_entry c("cccccccccccccccccccc", 1, "c.ogg");
  loaded.update_entry(&c);
  // An entry added later goes to the front.
  EXPECT_EQ((std::vector<std::string>{"c.ogg", "b c.ogg"}), names_of(loaded.entries));

  // A missing file gives -1.
  EXPECT_EQ(-1, loaded.load_file(dir.file("missing.lst").c_str()));
}

TEST(ManifestRecord, ABadLineStopsTheLoadingThere)
{
  temp_dir dir;
  write_file(dir.file("record.lst"), record_header() + "0123456789abcdef0123 1 first.ogg\n"
                                                       "012345678 2 nine.ogg\n"
                                                       "0123456789abcdef0123 3 after.ogg\n");
  rvu_file_manifest record;
  log_capture log;
  // Loading stops at the bad line: the entry before it stays, the one after is never read, and the
  // result is -1.
  EXPECT_EQ(-1, record.load_file(dir.file("record.lst").c_str()));
  EXPECT_EQ((std::vector<std::string>{"first.ogg"}), names_of(record.entries));
  EXPECT_NE(std::string::npos,
            log.text().find("Syntax error in file manifest - bad or missing hash field for line:\n012345678 2 nine.ogg\n"));
}

TEST(ManifestRecord, AShortHashIsWrittenAndReportedAndAFailedSaveKeepsTheOldFile)
{
  temp_dir dir;
  rvu_file_manifest record;
  rvu_file_manifest_entry e("0123456789", 3, "short.ogg");
  record.update_entry(&e);
  log_capture log;
  ASSERT_EQ(1, record.save_file(dir.file("r.lst").c_str()));
  // A 10-character hash is still written, with the columns of the line kept.
  EXPECT_NE(std::string::npos, read_file(dir.file("r.lst")).find("0123456789          3 short.ogg\n"));
  // The short hash is logged, yet the save succeeds.
  EXPECT_NE(std::string::npos,
            log.text().find("Error in rvu_file_manifest::save_file(), file 'short.ogg' had short hash len of 10."));

  char why[256];
  // A save into a directory that does not exist returns 0, is logged, and leaves a reason in
  // `why`.
  EXPECT_EQ(0, record.save_file(dir.file("no/such/dir/r.lst").c_str(), why, sizeof(why)));
  EXPECT_NE(std::string::npos, log.text().find("Error in rvu_file_manifest::save_file() - unable to save file '"));
  EXPECT_NE(std::string(why), "");
}

TEST(ExcludeList, NamesCommentsAndBlanks)
{
  temp_dir dir;
  write_file(dir.file("exclude.lst"), "# mine\n\n  demo/bell.ogg\n\tmy song.ogg \n#demo/coin.ogg\n");
  rvu_exclude_manifest exclude;
  // Comment lines and blank lines are skipped and leading whitespace is stripped, leaving two
  // names.
  EXPECT_EQ(2, exclude.load_file(dir.file("exclude.lst").c_str()));
  EXPECT_TRUE(exclude.contains("demo/bell.ogg"));
  // Trailing whitespace stays part of the name, so the plain spelling does not match.
  EXPECT_TRUE(exclude.contains("my song.ogg "));
  EXPECT_FALSE(exclude.contains("my song.ogg"));
  EXPECT_FALSE(exclude.contains("demo/coin.ogg"));
  EXPECT_EQ(-1, exclude.load_file(dir.file("none.lst").c_str()));
}

TEST(UpdateNames, OnlyNamesInsideTheSoundpackAreSafeAndEachHasOneSpelling)
{
  struct {
    const char *name;
    // Accepted names lose their "./" parts and doubled slashes. A refused name leaves the output
    // unchanged. Names are refused for ".." escapes, absolute paths, backslashes, control
    // characters, empty or directory-only names, and any tmp directory or updater file at any
    // depth.
    const char *normal; // nullptr: refused
  } cases[] = {
      {"demo/bell.ogg", "demo/bell.ogg"},
      {"a b/c d.ogg", "a b/c d.ogg"},
      {"..x.ogg", "..x.ogg"},
      {"tmpfile.ogg", "tmpfile.ogg"},
      {"./demo//bell.ogg", "demo/bell.ogg"},
      {"demo/./././bell.ogg", "demo/bell.ogg"},
      {"a?b#c%d.ogg", "a?b#c%d.ogg"},
      {"../escape.ogg", nullptr},
      {"a/../../b", nullptr},
      {"a/./..", nullptr},
      {"/tmp/x.ogg", nullptr},
      {"a\\b.ogg", nullptr},
      {"ctl\x01.ogg", nullptr},
      {"new\nline", nullptr},
      {"", nullptr},
      {".", nullptr},
      {".//./", nullptr},
      {"dir/", nullptr},
      {"..", nullptr},
      // The updater's own files, at any depth and however spelt.
      {"tmp/update.tmp", nullptr},
      {"update_manifest.lst", nullptr},
      {"update_exclude.lst", nullptr},
      {"./update_exclude.lst", nullptr},
      {"download.lck", nullptr},
      {".//download.lck", nullptr},
      {"sounds/tmp/x.ogg", nullptr},
      {"deep/er/update_manifest.lst", nullptr},
      {"update_manifest.lst.tmp.123.0", nullptr},
  };
  for (const auto &c : cases) {
    std::string normal = "unchanged";
    // Normalising succeeds exactly when the name counts as safe, case by case.
    EXPECT_EQ(c.normal != nullptr, rvu_normalise_update_name(c.name, &normal) == 1) << c.name;
    EXPECT_EQ(c.normal ? c.normal : "unchanged", normal) << c.name;
    EXPECT_EQ(c.normal != nullptr, rvu_name_is_safe_for_update(c.name) == 1) << c.name;
  }
}

TEST(UpdateNames, OnlyEntriesTheRecordReadsBackAreKept)
{
  const std::string hash = hash_text("x");
  // Sized so that one more character goes past RVU_RECORD_LINE_LIMIT, as the next two cases check.
  const std::string longest_name(RVU_RECORD_LINE_LIMIT - hash.size() - 12, 'n');
  struct {
    std::string hash;
    std::string name;
    int fits;
  } cases[] = {
      {hash, "demo/bell.ogg", 1},
      {hash, longest_name, 1},
      {hash, longest_name + "n", 0},
      {hash + "\r", "a.ogg", 0},
      {hash + "\x01", "a.ogg", 0},
      {hash, "a\r", 0},
  };
  temp_dir dir;
  for (const auto &c : cases) {
    rvu_file_manifest_entry entry(c.hash.c_str(), 7, c.name.c_str());
    ASSERT_EQ(c.fits, rvu_entry_fits_record(&entry)) << c.name.size() << " " << c.hash;
    // Only entries that fit are saved and read back.
    if (!c.fits)
      continue;
    // What fits reads back the same.
    rvu_file_manifest record;
    record.update_entry(&entry);
    ASSERT_EQ(1, record.save_file(dir.file("record.lst").c_str()));
    rvu_file_manifest again;
    ASSERT_EQ(1, again.load_file(dir.file("record.lst").c_str()));
    ASSERT_NE(nullptr, again.get(c.name.c_str()));
    EXPECT_EQ(c.hash, again.get(c.name.c_str())->hash);
  }
}

TEST(RemoteList, InflatedAndParsedAsItArrives)
{
  std::string text;
  // 3000 lines, then a comment line and a last line with no newline, more than twice 65536 bytes
  // in all.
  for (int i = 0; i < 3000; ++i)
    text += hash_text(std::to_string(i)) + " " + std::to_string(i) + " sounds/effect number " + std::to_string(i) +
            ".ogg\n";
  text += "# the end\n" + hash_text("last") + " 42 last line without end";
  ASSERT_GT(text.size(), 65536u * 2);

  for (int window : {31, 15}) { // gzip and zlib headers
    std::string packed = compress_data(text, window);
    // The same packed data is fed whole, byte by byte, and in 1000-byte blocks.
    for (size_t block : {packed.size(), (size_t)1, (size_t)1000}) {
      http_fetch_remote_manifest_data fetcher;
      ASSERT_EQ(1, fetcher.reset());
      for (size_t at = 0; at < packed.size(); at += block)
        ASSERT_EQ(1, fetcher.download_data_callback(packed.data() + at, (int)std::min(block, packed.size() - at)));
      EXPECT_EQ(1, fetcher.stream_ended);
      // The comment line is skipped, and the last line counts even without its newline once the
      // stream has ended.
      ASSERT_EQ(3001, fetcher.entry_count) << "block " << block;
      EXPECT_EQ("sounds/effect number 2999.ogg", names_of(fetcher.entries)[2999]);
      // tail points at the entry parsed last.
      EXPECT_STREQ("last line without end", fetcher.tail->name);
      EXPECT_EQ(42, fetcher.tail->size);
      // Bytes after the end of the stream change nothing.
      EXPECT_EQ(1, fetcher.download_data_callback("garbage", 7));
      EXPECT_EQ(3001, fetcher.entry_count);
    }
  }
}

TEST(RemoteList, ABadLineOrBadDataDropsEverything)
{
  log_capture log;
  http_fetch_remote_manifest_data fetcher;
  ASSERT_EQ(1, fetcher.reset());
  std::string packed = gzip_data(hash_text("a") + " 1 a.ogg\nnot a hash line\n" + hash_text("b") + " 2 b.ogg\n");
  // One bad line fails the callback with 0 and drops the entries parsed before it as well.
  EXPECT_EQ(0, fetcher.download_data_callback(packed.data(), (int)packed.size()));
  EXPECT_EQ(0, fetcher.entry_count);
  EXPECT_EQ(nullptr, fetcher.entries);
  EXPECT_EQ(1, fetcher.parse_failed);

  // reset makes the same fetcher usable for the next list.
  ASSERT_EQ(1, fetcher.reset());
  // Input that does not inflate gives 0 and a logged error.
  EXPECT_EQ(0, fetcher.download_data_callback("this is not gzip", 16));
  EXPECT_NE(std::string::npos,
            log.text().find("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?"));

  // A list cut off before its end has not ended.
  ASSERT_EQ(1, fetcher.reset());
  std::string whole = gzip_data(hash_text("a") + " 1 a.ogg\n");
  // Cutting the last 6 bytes falls inside the 8-byte gzip trailer: all entry text can arrive and
  // the call returns 1, but the stream is not ended.
  EXPECT_EQ(1, fetcher.download_data_callback(whole.data(), (int)whole.size() - 6));
  EXPECT_EQ(0, fetcher.stream_ended);
}

TEST(RemoteList, TheInflatedSizeIsCapped)
{
  log_capture log;
  http_fetch_remote_manifest_data fetcher;
  ASSERT_EQ(1, fetcher.reset());
  fetcher.max_list_bytes = 1 << 20;
  // One mebibyte plus one byte of a single character packs to under 10000 bytes, so only the
  // inflated size can trip the cap.
  std::string bomb = gzip_data(std::string((1 << 20) + 1, '#'));
  ASSERT_LT(bomb.size(), 10000u);
  EXPECT_EQ(0, fetcher.download_data_callback(bomb.data(), (int)bomb.size()));
  EXPECT_NE(std::string::npos, log.text().find("list larger than 1048576 bytes."));
}

TEST(RemoteList, NamesAreMergedAndTheListIsCappedByEntriesAndBytes)
{
  log_capture log;
  const std::string h = hash_text("x");
  // The first entry of a name counts, in whatever spelling it came.
  http_fetch_remote_manifest_data fetcher;
  ASSERT_EQ(1, fetcher.reset());
  fetcher.max_entries = 5;
  // "a.ogg" and "./a.ogg" name the same file, as do "b//c.ogg" and "b/c.ogg"; the first of each is
  // kept and stored in normal form.
  std::string text = h + " 1 a.ogg\n" + h + " 2 ./a.ogg\n" + h + " 3 b//c.ogg\n" + h + " 4 b/c.ogg\n" + h + " 5 ../x\n";
  std::string packed = gzip_data(text);
  ASSERT_EQ(1, fetcher.download_data_callback(packed.data(), (int)packed.size()));
  EXPECT_EQ((std::vector<std::string>{"a.ogg", "b/c.ogg", "../x"}), names_of(fetcher.entries));
  EXPECT_EQ(1, fetcher.entries->size);
  EXPECT_EQ(2, fetcher.duplicates);
  // file_bytes sums the sizes kept: 1 + 3 + 5 = 9; the later spellings are counted as duplicates.
  EXPECT_EQ(9, fetcher.file_bytes);

  // One entry past the limit refuses the whole list, with one line.
  ASSERT_EQ(1, fetcher.reset());
  fetcher.max_entries = 5;
  // Three copies hold the same three names but 15 listed lines, so the limit counts lines as
  // listed, not merged names; a single copy of 5 lines passed.
  packed = gzip_data(text + text + text);
  EXPECT_EQ(0, fetcher.download_data_callback(packed.data(), (int)packed.size()));
  // The list stays refused on further data; the loop below checks that the message was logged
  // once.
  EXPECT_EQ(0, fetcher.download_data_callback(packed.data(), (int)packed.size()));
  EXPECT_EQ(nullptr, fetcher.entries);
  EXPECT_EQ(1, fetcher.too_large);

  // So do files adding up to more than the byte limit.
  ASSERT_EQ(1, fetcher.reset());
  fetcher.max_file_bytes = 100;
  packed = gzip_data(h + " 60 a.ogg\n" + h + " -5 b.ogg\n" + h + " 45 c.ogg\n");
  // The first half alone is accepted; the refusal comes with the second half.
  EXPECT_EQ(1, fetcher.download_data_callback(packed.data(), (int)packed.size() / 2));
  EXPECT_EQ(0, fetcher.download_data_callback(packed.data() + packed.size() / 2,
                                              (int)(packed.size() - packed.size() / 2)));
  EXPECT_EQ(nullptr, fetcher.entries);

  const std::string text_logged = log.text();
  size_t lines = 0;
  // Counts each occurrence of the entry-limit message in the log.
  for (size_t at = text_logged.find("list has more than 5 entries."); at != std::string::npos;
       at = text_logged.find("list has more than 5 entries.", at + 1))
    ++lines;
  EXPECT_EQ(1u, lines) << text_logged;
  EXPECT_NE(std::string::npos, text_logged.find("the listed files add up to more than 100 bytes.")) << text_logged;
}
