/*
 * Keeps the client's settings in two kinds of XML file. One system file in the configuration
 * directory holds machine-wide values: the identifier, audio, the voting menu, connection and web
 * targets, scrollback, window geometry and the name of the current character. One file per
 * character under char_configs holds that character's fonts, option values, popup geometry and
 * automation. MConfig is a singleton, created on first use, that owns every loaded
 * character_config: load_system_config_file reads the system file and then setup_default_config
 * picks or loads the current character, while save_system_config_file writes the system file and
 * also rewrites each character file whose text changed. The OPTIONS table, indexed by config_key,
 * drives loading, saving, defaults, range checks and the hook calls a setter makes, and effects
 * reach the interface only through the installed config_hook and config_font_host.
 */
#include "config/config_store.h"

#include "config/automation_defs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fontutil.h>

#include "config/safe_file_save.h"
#include "config/xml_subset.h"
#include "util/debug_log.h"
#include "util/standard_streams.h"
#include "util/platform.h"
#include "util/random.h"
#include "util/strings.h"

// Text loaded from the file is cut to 32 characters; create_default_uuid fills exactly 32.
char global_uuid[34] = "";
int global_uuid_create_time = 0;
int global_last_voting_time = 0;
int global_last_voting_reminder_time = 0;
int global_voting_reminder_enable = 1;
// A slot is written back to the system file only when its name is non-empty; its url goes with it.
voting_url voting_urls[VOTING_URL_SLOTS];

// Also the value used when the file holds an empty address, and the default save compares against.
std::string connect_address = "localhost";
int connect_port = DEFAULT_CONNECT_PORT;
// Set when the system file named a connection target, so that it is written
// back even when it equals the defaults.
static bool connect_target_in_file = false;
// Loaded values outside MIN_SCROLLBACK_LINES..MAX_SCROLLBACK_LINES are moved to the nearer bound.
int scrollback_lines = DEFAULT_SCROLLBACK_LINES;
// Like connect_target_in_file, for scrollback_lines; auto_reconnect_in_file below does the same
// for auto_reconnect.
static bool scrollback_lines_in_file = false;
int auto_reconnect = 1;
static bool auto_reconnect_in_file = false;
// Default web host, the replacement for an empty web_host in the file, and the value save compares
// against.
const char *const ombrith_web_host = "www.ombrith.com";
std::string web_host = ombrith_web_host;
int web_port = DEFAULT_WEB_PORT;
// Set when the system file named the web host, so that it is written back
// even when it equals the defaults.
static bool web_target_in_file = false;

// Filled from the system file's window_* tags; x and y count only once has_position is set.
saved_window_geometry main_window_geometry;
// Window sizes outside this range are not taken from the file.
enum { WINDOW_SIZE_LIMIT = 30000 };

// Created by the first Instance() call; every static member reaches the state through it.
MConfig *MConfig::instance = nullptr;

// Installed whenever set_hook receives null, so hook() always has an object to call.
static config_hook empty_hook;
// The shared fonts' host; outside the instance so that clear() keeps it.
static config_font_host *installed_font_host = nullptr;

namespace {

// Because this name sits in the configuration directory, get_or_load will not read a character
// named "ombrith" from the old per-character location there.
const char SYSTEM_FILE_NAME[] = "ombrith.cfg";
const char CHAR_DIR_NAME[] = "char_configs";
// Texts of the system file, strings of a character file, popup names.
enum { SYSTEM_TEXT_SIZE = 1000, CONFIG_TEXT_SIZE = 10000, TAG_SIZE = 1000 };

// How clamp_to_range treats a value: KEEP_ANY leaves it, LOWEST_BIT keeps only bit 0,
// IN_RANGE_OR_FALLBACK replaces anything outside low..high with fallback, CLAMPED moves it to the
// nearer bound.
enum range_kind { KEEP_ANY, LOWEST_BIT, IN_RANGE_OR_FALLBACK, CLAMPED };

// What a setter does after storing the value.
enum {
  SAME_DOES_NOTHING = 1,  // nothing at all when the value is unchanged
  NOTIFY = 2,             // menu check and immediate effect (hook option_changed)
  // set_option then calls hook().relayout().
  RELAYOUT = 4,
  // set_option then calls hook().report_settings(), after any notify and relayout.
  REPORT = 8,
};

// One row per option: its key, its element name in the character file, the character_config field
// holding it, its default, its range rule with bounds, and a mask of the setter flags above.
struct option_info {
  config_key key;
  const char *name;
  // Pointer to member, so one loop over the table can read, write, copy or reset each option of
  // any character_config.
  int character_config::*field;
  int default_value;
  range_kind range;
  // Read only by the range kinds that use bounds; rows with LOWEST_BIT or KEEP_ANY carry zeros.
  int low, high, fallback;
  int effects;
};

#define CC(f) &character_config::f
// Flags for options that change what the panels show: skip when unchanged, notify, relayout and
// report.
const int PANEL = SAME_DOES_NOTHING | NOTIFY | RELAYOUT | REPORT;
// Rows must stay in config_key order because options are looked up as OPTIONS[key]; the
// static_assert below stops the build otherwise. Traced range rules: current_layout read as 7
// becomes 2, theme_bg_setting read as 9 becomes 3, keypad_walking read as 2 becomes 0, speech_rate
// read as -150 becomes -100.
constexpr option_info OPTIONS[PREF_OPTION_COUNT] = {
    {PREF_KEYPAD_WALKING, "keypad_walking", CC(keypad_walking), 1, LOWEST_BIT, 0, 0, 0, NOTIFY},
    {PREF_URL_HOTLINKING, "url_hotlinking", CC(url_hotlinking), 1, LOWEST_BIT, 0, 0, 0, NOTIFY},
    {PREF_COMPACT_MODE, "compact_mode", CC(compact_mode), 0, LOWEST_BIT, 0, 0, 0, NOTIFY},
    {PREF_LOCAL_ECHO, "local_echo", CC(local_echo), 1, LOWEST_BIT, 0, 0, 0, NOTIFY},
    {PREF_CMD_SEPARATOR, "cmd_separator", CC(cmd_separator), 1, LOWEST_BIT, 0, 0, 0, NOTIFY | REPORT},
    {PREF_CMD_PUSHTHROUGH, "cmd_pushthrough", CC(cmd_pushthrough), 0, LOWEST_BIT, 0, 0, 0, NOTIFY},
    {PREF_HINT_BUTTON_ENABLE, "hint_button_enable", CC(hint_button_enable), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_DIRECTION_BUTTON_ENABLE, "direction_button_enable", CC(direction_button_enable), 0, LOWEST_BIT, 0, 0, 0,
     PANEL},
    {PREF_FKEY_BUTTON_DISPLAY, "fkey_button_display", CC(fkey_button_display), 0, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_BUTTON_TOOLTIPS, "button_tooltips", CC(button_tooltips), 0, LOWEST_BIT, 0, 0, 0, 0},
    {PREF_STATUS_BAR, "status_bar", CC(status_bar), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_SKY_BAR, "sky_bar", CC(sky_bar), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_EXP_DISPLAY, "exp_display", CC(exp_display), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_HPBAR_ENABLE, "hpbar_enable", CC(hpbar_enable), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_HP_DISPLAY, "hp_display", CC(hp_display), 0, LOWEST_BIT, 0, 0, 0, 0},
    {PREF_ENEMY_HPBAR_ENABLE, "enemy_hpbar_enable", CC(enemy_hpbar_enable), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_ENEMY_HP_DISPLAY, "enemy_hp_display", CC(enemy_hp_display), 1, LOWEST_BIT, 0, 0, 0, 0},
    {PREF_GROUP_STATUS_DISPLAY, "group_status_display", CC(group_status_display), 1, IN_RANGE_OR_FALLBACK, 0, 2, 0,
     PANEL},
    {PREF_GROUP_STATUS_INVERTED_BARS, "group_status_inverted_bars", CC(group_status_inverted_bars), 1, LOWEST_BIT, 0,
     0, 0, NOTIFY},
    {PREF_POPUP_DISPLAY, "popup_display", CC(popup_display), 1, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_LOCKING_SCROLLBACK_ENABLE, "locking_scrollback_enable", CC(locking_scrollback_enable), 0, LOWEST_BIT, 0, 0,
     0, NOTIFY},
    {PREF_MW_SCROLLBAR_ENABLE, "mw_scrollbar_enable", CC(mw_scrollbar_enable), 1, LOWEST_BIT, 0, 0, 0,
     SAME_DOES_NOTHING | NOTIFY},
    {PREF_CURRENT_LAYOUT, "current_layout", CC(current_layout), 2, CLAMPED, 0, 2, 0,
     SAME_DOES_NOTHING | NOTIFY | REPORT},
    {PREF_CURRENT_THEME, "current_theme", CC(current_theme), 1, KEEP_ANY, 0, 0, 0,
     SAME_DOES_NOTHING | NOTIFY | REPORT},
    {PREF_CURRENT_BACKGROUND_THEME, "current_background_theme", CC(current_background_theme), 2, KEEP_ANY, 0, 0, 0,
     SAME_DOES_NOTHING | NOTIFY | REPORT},
    {PREF_FONT_COLORS_SETTING, "font_colors_setting", CC(font_colors_setting), 0, IN_RANGE_OR_FALLBACK, 0, 3, 0,
     REPORT},
    {PREF_THEME_BG_SETTING, "theme_bg_setting", CC(theme_bg_setting), 3, IN_RANGE_OR_FALLBACK, 0, 5, 3,
     SAME_DOES_NOTHING | NOTIFY | REPORT},
    {PREF_AUTOMAP_DOCKED, "automap_docked", CC(automap_docked), 1, LOWEST_BIT, 0, 0, 0, NOTIFY | REPORT},
    {PREF_AUTOMAP_DISPLAY, "automap_display", CC(automap_display), 1, LOWEST_BIT, 0, 0, 0, NOTIFY | REPORT},
    {PREF_AUTOMAP_SIZE, "automap_size", CC(automap_size), 11, IN_RANGE_OR_FALLBACK, 1, 400, 11, 0},
    {PREF_INPUT_HEIGHT, "input_height", CC(input_height), 48, IN_RANGE_OR_FALLBACK, 24, 800, 48, 0},
    {PREF_CHANNEL_WINDOW_ENABLE, "channel_window_enable", CC(channel_window_enable), 0, LOWEST_BIT, 0, 0, 0, PANEL},
    {PREF_CHANNEL_WINDOW_HEIGHT, "channel_window_height", CC(channel_window_height), 25, IN_RANGE_OR_FALLBACK, 10, 80,
     25, 0},
    {PREF_CHANNEL_WINDOW_DUPE, "channel_window_dupe", CC(channel_window_dupe), 1, LOWEST_BIT, 0, 0, 0,
     NOTIFY | REPORT},
    {PREF_COLORFLASH_ENABLE, "colorflash_enable", CC(colorflash_enable), 1, LOWEST_BIT, 0, 0, 0, NOTIFY | REPORT},
    {PREF_SESSION_LOG, "session_log", CC(session_log), 0, LOWEST_BIT, 0, 0, 0, 0},
    {PREF_SPEECH_ENABLE, "speech_enable", CC(speech_enable), 0, LOWEST_BIT, 0, 0, 0, SAME_DOES_NOTHING | NOTIFY},
    {PREF_SPEECH_RATE, "speech_rate", CC(speech_rate), 0, CLAMPED, -100, 100, 0, SAME_DOES_NOTHING | NOTIFY},
    {PREF_SPEECH_HP_DROP, "speech_hp_drop", CC(speech_hp_drop), 0, CLAMPED, 0, 100, 0, SAME_DOES_NOTHING},
    {PREF_SPEECH_AREA_CHANGE, "speech_area_change", CC(speech_area_change), 0, LOWEST_BIT, 0, 0, 0, SAME_DOES_NOTHING},
};
#undef CC

// Runs at compile time; true only when each row's key equals its own index.
constexpr bool options_in_key_order()
{
  for (int i = 0; i < PREF_OPTION_COUNT; ++i)
    if (OPTIONS[i].key != i)
      return false;
  return true;
}
static_assert(options_in_key_order(), "OPTIONS must be indexed by config_key");

// Joins the configuration directory, a slash and the name; with no directory known, the path
// begins with the text "(null)".
std::string config_dir_file(const char *name)
{
  const char *dir = vesk_client_get_config_directory_path();
  std::string path = dir ? dir : "(null)";
  path += "/";
  path += name;
  return path;
}

// For a character named Hero this gives <config dir>/char_configs/Hero.cfg.
std::string char_file_path(const std::string &name)
{
  return config_dir_file(CHAR_DIR_NAME) + "/" + name + ".cfg";
}

// Opens a configuration file for reading only when it is a regular file, so
// that a FIFO or a device put in its place cannot block or flood the start.
FILE *open_config_file(const std::string &path)
{
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; O_CLOEXEC keeps the
  // descriptor out of child processes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  // fstat on the descriptor checks the object that was actually opened, not whatever the path
  // names later.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Callers that inspect errno see a non-regular file as an invalid argument.
    errno = EINVAL;
    return nullptr;
  }
  // Blocking mode is restored so that stdio reads on the regular file behave normally.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *file = fdopen(fd, "r");
  if (!file)
    ::close(fd);
  return file;
}

// The toolkit's native description of a font, as text.
std::string describe_font(const wxFont *font)
{
  if (!font || !font->IsOk())
    return std::string();
  // Empty text for a null or invalid font; otherwise the toolkit's native description, taken as
  // UTF-8.
  return std::string(font->GetNativeFontInfoDesc().utf8_str().data());
}

// Applies the row's range rule; for example IN_RANGE_OR_FALLBACK with 1..400 and fallback 11 turns
// 0 into 11 and leaves 200 alone.
int clamp_to_range(const option_info &o, int value)
{
  switch (o.range) {
  case LOWEST_BIT:
    return value & 1;
  case IN_RANGE_OR_FALLBACK:
    return (value < o.low || value > o.high) ? o.fallback : value;
  case CLAMPED:
    // CLAMPED with -100..100 turns 150 into 100 and -150 into -100.
    return value < o.low ? o.low : (value > o.high ? o.high : value);
  case KEEP_ANY:
    break;
  }
  return value;
}

// Cuts the text to size-1 characters and terminates it for any size above zero; null becomes empty
// text.
void copy_text(char *dest, size_t size, const char *text)
{
  std::snprintf(dest, size, "%s", text ? text : "");
}

// Reads the int value of the element just opened into `value`; the value is
// kept when the text is not a number.
void read_int(vesk_xml_reader &reader, int &value) { reader.read_data(&value); }

// Reads the text of the element just opened; true when it could be read.
bool read_text(vesk_xml_reader &reader, std::string &out, int size)
{
  // The buffer is exactly size bytes, which is the limit handed to the reader.
  std::vector<char> area((size_t)size);
  if (!reader.read_data(area.data(), size))
    return false;
  // The text stops at its first NUL; out is left untouched when the read fails.
  out = area.data();
  return true;
}

// Example: 150 gives 100, -5 gives 0 and 40 stays 40.
int clamp_percent(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

// "vote_menu<k>_name" / "vote_menu<k>_url": the slot and which of the two.
bool parse_vote_tag(const char *tag, int *slot, bool *is_name)
{
  // Example: "vote_menu3_url" gives slot 3 with is_name false; a tag without a digit after the
  // prefix is rejected.
  if (std::strncmp(tag, "vote_menu", 9) != 0)
    return false;
  const char *p = tag + 9;
  if (*p < '0' || *p > '9')
    return false;
  int k = 0;
  // The k < 1000 bound stops accumulation before it can overflow, and any digits left over stay in
  // front of the suffix check.
  while (*p >= '0' && *p <= '9' && k < 1000)
    k = k * 10 + (*p++ - '0');
  // Slot numbers beyond the voting_urls array are refused before the suffix is examined.
  if (k >= VOTING_URL_SLOTS)
    return false;
  if (wordcmp(p, "_name"))
    *is_name = true;
  else if (wordcmp(p, "_url"))
    *is_name = false;
  else
    return false;
  *slot = k;
  return true;
}

void load_popup_list(vesk_xml_reader &reader, character_config &config)
{
  // Each entry goes before the ones read earlier, so the newest (last in the
  // file) comes first; collected first to keep a long list linear.
  std::vector<popup_data> loaded;
  char tag[TAG_SIZE];
  while (reader.read_tag(tag, sizeof(tag))) {
    // Only single_popup_window elements become entries; any other element is skipped whole.
    if (!wordcmp(tag, "single_popup_window")) {
      reader.skip_data();
      continue;
    }
    // Starts from the popup_data defaults, so a missing x or y stays 48 and a missing width or
    // height stays 0.
    popup_data popup;
    while (reader.read_tag(tag, sizeof(tag))) {
      if (wordcmp(tag, "name"))
        reader.read_data(popup.name, sizeof(popup.name));
      else if (wordcmp(tag, "x"))
        read_int(reader, popup.x);
      else if (wordcmp(tag, "y"))
        read_int(reader, popup.y);
      else if (wordcmp(tag, "width"))
        read_int(reader, popup.width);
      else if (wordcmp(tag, "height"))
        read_int(reader, popup.height);
      else
        reader.skip_data();
    }
    // An entry is kept even when it had no name element, with an empty name.
    loaded.push_back(popup);
  }
  // Trace: file order A, B, C yields the list C, B, A, followed by whatever the list already held.
  config.popup_window_list.insert(config.popup_window_list.begin(), loaded.rbegin(), loaded.rend());
}

// Collects what a writer writes.
class xml_string_writer : public vesk_xml_writer {
public:
  // Appends each piece to out and reports its length as written, so config_file_text gets the same
  // text save_config_xml writes to disk.
  int internal_print_function(const char *text) override
  {
    size_t n = std::strlen(text);
    out.append(text, n);
    return (int)n;
  }
  std::string out;
};

// True when the character's name may become a file name; logs the refusal
// otherwise (such a configuration lives in memory only).
bool name_usable_as_file(const char *name, const char *operation, int level)
{
  // level is the log level; get_or_load passes 1 and save_config_xml passes 2.
  if (config_name_is_safe_file_name(name))
    return true;
  VESK_LOG(level, "%s - the name '%s' cannot be used as a file name; its settings are kept in memory only.\n",
           operation, name ? name : "(null)");
  return false;
}

} // namespace

// Any key outside the table, negative ones included, maps to "system_audio_enable".
const char *config_key_name(config_key key)
{
  return (key >= 0 && key < PREF_OPTION_COUNT) ? OPTIONS[key].name : "system_audio_enable";
}

int config_key_default(config_key key)
{
  // Keys outside the table default to 1.
  return (key >= 0 && key < PREF_OPTION_COUNT) ? OPTIONS[key].default_value : 1;
}

// Accepts a name only when it is non-empty, not "." or "..", free of '/', control bytes and DEL,
// and at most 200 bytes long; bytes above 0x7F pass. Example: "a/b" gives 0, "Hero" gives 1.
int config_name_is_safe_file_name(const char *name)
{
  if (!name || !*name)
    return 0;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return 0;
  size_t n = 0;
  for (const unsigned char *p = (const unsigned char *)name; *p; ++p, ++n) {
    if (*p == '/' || *p < 0x20 || *p == 0x7F)
      return 0;
  }
  return n <= 200;
}

// ---------------------------------------------------------------- popup_data

popup_data::popup_data() : x(48), y(48), text_columns(0), text_rows(0), width(0), height(0) { name[0] = 0; }

// The name is cut to fit the name array, so a long name is stored in its shortened form.
popup_data::popup_data(const char *text) : popup_data() { copy_text(name, sizeof(name), text); }

// ---------------------------------------------------------------- character_config

character_config::character_config() : character_config(MConfig::fonts_in_use()) {}

// Fonts come from the caller, which the default constructor fills from what the font host
// currently shows; each option takes its table default.
character_config::character_config(const config_fonts &fonts)
    : font(fonts.font), font_size(fonts.font_size), button_font(fonts.button_font),
      button_font_size(fonts.button_font_size)
{
  load_defaults();
}

// Copies the settings; the bookkeeping of the target stays its own.
character_config::character_config(const character_config &other)
{
  *this = other;
}

// Copies the name, fonts, each table option, popups and automation; memory_only and file_text are
// not assigned, so each object keeps its own save state.
character_config &character_config::operator=(const character_config &other)
{
  // Self-assignment returns at once; the copies below would otherwise be pointless.
  if (this == &other)
    return *this;
  name = other.name;
  font = other.font;
  font_size = other.font_size;
  button_font = other.button_font;
  button_font_size = other.button_font_size;
  for (const option_info &o : OPTIONS)
    this->*o.field = other.*o.field;
  popup_window_list = other.popup_window_list;
  automation = other.automation;
  return *this;
}

// Returns a reference so set_option can store through it; key must lie in 0..PREF_OPTION_COUNT-1
// because it indexes OPTIONS directly.
int &character_config::option(config_key key) { return this->*OPTIONS[key].field; }

int character_config::option(config_key key) const { return this->*OPTIONS[key].field; }

// Resets only the table options; name, fonts, popups and automation keep their values.
void character_config::load_defaults()
{
  for (const option_info &o : OPTIONS)
    this->*o.field = o.default_value;
}

// A null text gives an empty name.
void character_config::set_name(const char *text) { name = text ? text : ""; }

// A null text matches the empty name, which is how an unnamed configuration is found.
int character_config::is_name(const char *text) const { return name == (text ? text : ""); }

void character_config::set_font(const char *description, int size)
{
  font = description ? description : "";
  font_size = size;
}

void character_config::set_button_font(const char *description, int size)
{
  button_font = description ? description : "";
  button_font_size = size;
}

// Runs after each load: a font size outside 2..150 becomes 10 (0 gives 10, 150 stays), then each
// option passes its range rule.
void character_config::sanity_check_system_config()
{
  if (font_size < 2 || font_size > 150)
    font_size = 10;
  for (const option_info &o : OPTIONS)
    this->*o.field = clamp_to_range(o, this->*o.field);
}

// Children of single_config may come in any order, and a repeated tag overwrites the earlier
// value; unknown tags are skipped.
void character_config::load_config_xml(vesk_xml_reader &reader)
{
  char tag[TAG_SIZE];
  while (reader.read_tag(tag, sizeof(tag))) {
    if (wordcmp(tag, "name")) {
      read_text(reader, name, CONFIG_TEXT_SIZE);
    } else if (wordcmp(tag, "font")) {
      read_text(reader, font, CONFIG_TEXT_SIZE);
    } else if (wordcmp(tag, "font_size")) {
      read_int(reader, font_size);
    } else if (wordcmp(tag, "button_font")) {
      read_text(reader, button_font, CONFIG_TEXT_SIZE);
    } else if (wordcmp(tag, "button_font_size")) {
      read_int(reader, button_font_size);
    } else if (wordcmp(tag, "popup_window_list")) {
      load_popup_list(reader, *this);
    } else if (wordcmp(tag, "automation")) {
      // Reset first, so a second automation element replaces the first one rather than adding to
      // it.
      automation = automation_defs();
      load_automation_xml(reader, automation);
    } else if (wordcmp(tag, "use_new_layout")) {
      int value = 0;
      if (reader.read_data(&value))
        current_layout = value ? 1 : 0;
    } else if (wordcmp(tag, "bright_color_display") || wordcmp(tag, "zmud_color_display") ||
               wordcmp(tag, "gmud_color_display")) {
      // Older per-palette flags: a nonzero bright, zmud or gmud flag sets font_colors_setting to
      // 1, 2 or 3; a zero flag changes nothing.
      int palette = wordcmp(tag, "bright_color_display") ? 1 : wordcmp(tag, "zmud_color_display") ? 2 : 3;
      int value = 0;
      if (reader.read_data(&value) && value)
        font_colors_setting = palette;
    } else {
      // Looks the tag up by name in the table; the value is stored unchecked until the sanity
      // check below.
      const option_info *found = nullptr;
      for (const option_info &o : OPTIONS) {
        if (wordcmp(tag, o.name)) {
          found = &o;
          break;
        }
      }
      if (found)
        read_int(reader, this->*found->field);
      else
        reader.skip_data();
    }
  }
  // Range rules are applied only after all tags have been read.
  sanity_check_system_config();
}

// Writes the name, fonts, each option in table order and the popups, then automation; for popups
// only name, position and size are written, not text_columns or text_rows.
void character_config::save_config_xml(vesk_xml_writer &writer) const
{
  writer.start_tag("single_config", 1);
  writer.write_value("name", name.c_str());
  writer.write_value("font", font.c_str());
  writer.write_value("font_size", font_size);
  writer.write_value("button_font", button_font.c_str());
  writer.write_value("button_font_size", button_font_size);
  for (const option_info &o : OPTIONS)
    writer.write_value(o.name, this->*o.field);
  writer.start_tag("popup_window_list", 1);
  for (const popup_data &p : popup_window_list) {
    writer.start_tag("single_popup_window", 1);
    writer.write_value("name", p.name);
    writer.write_value("x", p.x);
    writer.write_value("y", p.y);
    writer.write_value("width", p.width);
    writer.write_value("height", p.height);
    writer.end_tag("single_popup_window", 1);
  }
  writer.end_tag("popup_window_list", 1);
  // Only a character with aliases, macros or triggers carries the element,
  // so the files of others stay as they were.
  if (!automation.empty())
    save_automation_xml(writer, automation);
  writer.end_tag("single_config", 1);
}

// Renders to a string so the text can be compared with file_text before any disk write.
std::string character_config::config_file_text() const
{
  xml_string_writer writer;
  save_config_xml(writer);
  return writer.out;
}

// Returns 0 for memory-only configs and unusable names. It returns 1 without writing when the
// rendered text equals the text last read or written and the file is still a regular file;
// otherwise it performs a full save. An empty file_text forces the write.
int character_config::save_config_xml_if_changed() const
{
  if (memory_only || !config_name_is_safe_file_name(name.c_str()))
    return 0;
  if (!file_text.empty() && config_file_text() == file_text &&
      vesk_filename_is_regular_file(char_file_path(name).c_str()))
    return 1;
  return save_config_xml();
}

int character_config::save_config_xml() const
{
  if (memory_only)
    return 0;
  if (!name_usable_as_file(name.c_str(), "character_config::save_config_xml()", 2))
    return 0;
  std::string path = char_file_path(name);
  std::string dir = config_dir_file(CHAR_DIR_NAME);
  // Fails when no configuration directory is known or the char_configs directory check fails.
  if (!vesk_client_get_config_directory_path() || !vesk_client_verify_config_directory_path(dir.c_str())) {
    VESK_LOG(2, "Unable to create directory for config file '%s'.\n", path.c_str());
    return 0;
  }
  // Until commit succeeds the previous file stays in place, as the messages below report.
  vesk_safe_file_save save(path.c_str());
  FILE *file = save.open();
  if (!file) {
    VESK_LOG(1, "Unable to save config file '%s'.\n", path.c_str());
    return 0;
  }
  const std::string text = config_file_text();
  // written is 1 only when every byte was accepted by fwrite.
  int written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (!written || !save.commit()) {
    if (written)
      VESK_LOG(1, "Unable to save config file '%s' (%s); the previous file is kept.\n", path.c_str(),
               save.error_text());
    else
      VESK_LOG(1, "Unable to save config file '%s' (write failed); the previous file is kept.\n", path.c_str());
    // abandon drops the partial output so the old file is not replaced.
    save.abandon();
    flush_standard_streams();
    return 0;
  }
  // Recorded only after a commit, so a failed save never lets save_config_xml_if_changed skip the
  // next attempt.
  file_text = text;
  flush_standard_streams();
  return 1;
}

// ---------------------------------------------------------------- MConfig

MConfig::MConfig()
    : current_char_cfg(nullptr), system_audio_enable(1), volume(DEFAULT_VOLUME), muted(0),
      effects_volume(DEFAULT_EFFECTS_VOLUME), new_character_files(0), memory_only_reported(false),
      installed_hook(&empty_hook)
{
}

// Creates the singleton on first use; all static members reach the shared state through it.
MConfig *MConfig::Instance()
{
  if (!instance)
    instance = new MConfig();
  return instance;
}

// Null restores empty_hook.
void MConfig::set_hook(config_hook *h) { Instance()->installed_hook = h ? h : &empty_hook; }

config_hook &MConfig::hook() { return *Instance()->installed_hook; }

// Resets every system-file global and audio setting to its default and drops all character
// configs, which leaves any pointer to them dangling; the installed hook and font host stay.
void MConfig::clear()
{
  MConfig *m = Instance();
  m->configs.clear();
  m->current_char_cfg = nullptr;
  m->system_audio_enable = 1;
  m->volume = DEFAULT_VOLUME;
  m->muted = 0;
  m->effects_volume = DEFAULT_EFFECTS_VOLUME;
  m->audio_device.clear();
  m->new_character_files = 0;
  m->memory_only_reported = false;
  global_uuid[0] = 0;
  global_uuid_create_time = 0;
  global_last_voting_time = 0;
  global_last_voting_reminder_time = 0;
  global_voting_reminder_enable = 1;
  for (voting_url &v : voting_urls)
    v = voting_url();
  connect_address = "localhost";
  connect_port = DEFAULT_CONNECT_PORT;
  connect_target_in_file = false;
  scrollback_lines = DEFAULT_SCROLLBACK_LINES;
  scrollback_lines_in_file = false;
  auto_reconnect = 1;
  auto_reconnect_in_file = false;
  web_host = ombrith_web_host;
  web_port = DEFAULT_WEB_PORT;
  web_target_in_file = false;
  main_window_geometry = saved_window_geometry();
}

character_config *MConfig::add(const character_config &config)
{
  // A config with the same name has its settings copied in, so pointers to it stay valid and it
  // keeps its own memory_only and file_text.
  if (character_config *existing = get_only(config.name.c_str())) {
    VESK_LOG(3, "MConfig::add(), replacing config for %s.\n", config.name.c_str());
    // Skips the copy when the caller passes the stored object itself.
    if (existing != &config)
      *existing = config;
    return existing;
  }
  // Otherwise a copy is owned by configs; the returned pointer stays valid until clear() or
  // note_new_name erases it.
  Instance()->configs.push_back(std::unique_ptr<character_config>(new character_config(config)));
  return Instance()->configs.back().get();
}

// Returns the first config whose name equals name exactly; null matches the empty name.
character_config *MConfig::get_only(const char *name)
{
  for (auto &c : Instance()->configs)
    if (c->is_name(name))
      return c.get();
  return nullptr;
}

// Tries memory, then the old file in the configuration directory, then char_configs. It returns
// null for an empty or unusable name, a missing directory or no file.
character_config *MConfig::get_or_load(const char *name)
{
  if (!name)
    name = "";
  if (character_config *found = get_only(name))
    return found;
  VESK_LOG(2, "MConfig::get_or_load() - trying load of config '%s'.\n", name);
  if (!*name || !name_usable_as_file(name, "MConfig::get_or_load()", 1) || !vesk_client_get_config_directory_path())
    return nullptr;

  // Older clients kept the file directly in the configuration directory. The
  // system file is never taken for one.
  std::string old_path = config_dir_file((std::string(name) + ".cfg").c_str());
  bool old_style = false;
  FILE *file = nullptr;
  // "ombrith" would name the system file itself, so that name is never read from the old location.
  if (std::strcmp(name, "ombrith") != 0)
    file = open_config_file(old_path);
  if (file) {
    old_style = true;
    VESK_LOG(1, "MConfig::get_or_load() - got old style per-char config file '%s'.\n", old_path.c_str());
  } else {
    file = open_config_file(char_file_path(name));
    if (!file) {
      VESK_LOG(2, "MConfig::get_or_load() - no config file for '%s'.\n", name);
      return nullptr;
    }
  }
  {
    // Scoped so the reader is gone before the file is rewound and closed; each single_config whose
    // name differs from the requested one is logged and dropped.
    vesk_xml_file_reader reader(file);
    char tag[TAG_SIZE];
    while (reader.read_tag(tag, sizeof(tag))) {
      if (wordcmp(tag, "single_config"))
        load_xml_single_system_config(reader, name);
      else
        reader.skip_data();
    }
  }
  // What the file holds, to tell at the next save whether it must be
  // written again.
  std::string content;
  // A second pass collects the raw bytes, stopping once about 1 MiB (plus at most one buffer) has
  // been read.
  if (std::fseek(file, 0, SEEK_SET) == 0) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && content.size() < (1u << 20))
      content.append(buffer, n);
  }
  std::fclose(file);

  // Null when the file held no single_config with this name.
  character_config *result = get_only(name);
  // For an old-style file, save_config_xml below records the text of the new file instead.
  if (result && !old_style)
    result->file_text = content;
  // Move an old file to its new place; it is deleted only once the new one
  // is safely written.
  if (result && old_style && result->save_config_xml())
    unlink(old_path.c_str());
  VESK_LOG(2, "MConfig::get_or_load() - load of config '%s' success.\n", name);
  return result;
}

// Parses into a temporary, so a rejected config never touches a stored one. With expected_name
// null, as when called from the system file, any non-empty name is accepted.
character_config *MConfig::load_xml_single_system_config(vesk_xml_reader &reader, const char *expected_name)
{
  // Default-constructed, so the fonts start as those in use and the options at their defaults
  // before the file's tags apply.
  character_config config;
  config.load_config_xml(reader);
  if (config.name.empty()) {
    VESK_LOG(1, "Error in MConfig::load_xml_single_system_config(), missing name for loaded config.  Ignoring.\n");
    return nullptr;
  }
  if (expected_name && config.name != expected_name) {
    VESK_LOG(1, "Error in MConfig::load_xml_single_system_config(), got bad name '%s' for loaded config '%s'.\n",
             config.name.c_str(), expected_name);
    return nullptr;
  }
  character_config *added = add(config);
  VESK_LOG(3, "MConfig::load_xml_single_system_config() - Font size %d, '%s'.\n", added->font_size,
           added->font.c_str());
  VESK_LOG(3, "MConfig::load_xml_single_system_config() - Button font size %d, '%s'.\n", added->button_font_size,
           added->button_font.c_str());
  return added;
}

// Makes the named config current if it can be found or loaded; otherwise the current config is an
// unnamed default.
void MConfig::setup_default_config(const char *name)
{
  if (name && *name) {
    VESK_LOG(3, "MConfig::setup_default_config() - trying to use previous config '%s'.\n", name);
    if (character_config *found = get_or_load(name)) {
      Instance()->current_char_cfg = found;
      return;
    }
    VESK_LOG(3, "MConfig::setup_default_config() - unable to load or find previous config, using default.\n");
  } else {
    VESK_LOG(3, "MConfig::setup_default_config() - no previous config specified, using default.\n");
  }
  character_config unnamed;
  // add matches by name, so an existing unnamed config is reset to these defaults and reused
  // instead of a second one being made.
  Instance()->current_char_cfg = add(unnamed);
}

// With no old config it returns a fresh unnamed default; an unnamed old config takes the name in
// place; otherwise a copy of the old config is stored under the new name.
character_config *MConfig::create_new_config(const char *name, character_config *old_config)
{
  if (!name)
    name = "";
  if (!old_config) {
    VESK_LOG(1, "Error in MConfig::create_new_config(), NULL old config?  Creating new.\n");
    character_config fresh;
    return add(fresh);
  }
  if (old_config->name.empty()) {
    VESK_LOG(3, "MConfig::create_new_config() - attaching name '%s' to current blank config.\n", name);
    old_config->set_name(name);
    // The renamed config counts against this run's limit of new character files.
    note_new_name(old_config);
    return old_config;
  }
  VESK_LOG(3, "MConfig::create_new_config() - making a copy of current config '%s' to create config '%s'.\n",
           old_config->name.c_str(), name);
  character_config copy = *old_config;
  copy.set_name(name);
  character_config *made = add(copy);
  // The copy must get its own file: it starts not memory-only and with no known file text, so the
  // next save writes it.
  made->memory_only = false;
  made->file_text.clear();
  note_new_name(made);
  return made;
}

// A configuration for a name without a file: it gets one at the next save,
// unless this run already made its share of new character files.
void MConfig::note_new_name(character_config *config)
{
  MConfig *m = Instance();
  // A name that can never be a file does not use up the per-run count.
  if (!config_name_is_safe_file_name(config->name.c_str()))
    return;
  // The first MAX_NEW_CHARACTER_FILES new names of a run pass; later ones are kept in memory only.
  if (m->new_character_files < MAX_NEW_CHARACTER_FILES) {
    ++m->new_character_files;
    return;
  }
  config->memory_only = true;
  // Logged once per run, until clear() resets the flag.
  if (!m->memory_only_reported) {
    m->memory_only_reported = true;
    VESK_LOG(1,
             "MConfig::create_new_config() - %d new character files made in this run; '%s' and later new names "
             "keep their settings in memory only.\n",
             (int)MAX_NEW_CHARACTER_FILES, config->name.c_str());
  }
  // The oldest configurations kept in memory only, other than this one and
  // the current one, go once there are too many.
  int kept = 0;
  for (auto &c : m->configs)
    kept += c->memory_only ? 1 : 0;
  // Walks from the front, the earliest added, erasing until no more than MAX_MEMORY_ONLY_CONFIGS
  // remain; i advances only when nothing is erased.
  for (size_t i = 0; i < m->configs.size() && kept > MAX_MEMORY_ONLY_CONFIGS;) {
    character_config *c = m->configs[i].get();
    if (c->memory_only && c != config && c != m->current_char_cfg) {
      m->configs.erase(m->configs.begin() + (long)i);
      --kept;
    } else {
      ++i;
    }
  }
}

void MConfig::UseConfig(const char *name)
{
  // Selection first, so ApplyConfig refreshes for the config that just became current.
  SelectConfig(name);
  ApplyConfig();
}

// When nothing can be found or loaded, create_new_config derives the new character from the
// current config, so it starts with that character's settings.
void MConfig::SelectConfig(const char *name)
{
  character_config *config = get_or_load(name);
  if (!config)
    config = create_new_config(name, Instance()->current_char_cfg);
  Instance()->current_char_cfg = config;
}

void MConfig::ApplyConfig()
{
  // Themes, then preferences, then the fonts reach the font host, and fonts_changed is raised
  // last.
  RefreshThemes();
  RefreshPrefs();
  apply_font();
  hook().fonts_changed();
}

// ---------------------------------------------------------------- system file

void MConfig::load_system_config_file()
{
  const char *dir = vesk_client_get_config_directory_path();
  if (!dir) {
    VESK_LOG(1, "Unable to load system config - no config file directory.\n");
    return;
  }
  // A stale sound_version.cfg is deleted whenever it exists as a regular file.
  std::string sound_version = config_dir_file("sound_version.cfg");
  if (vesk_filename_is_regular_file(sound_version.c_str()))
    unlink(sound_version.c_str());

  Buffer curr_config;
  std::string path = config_dir_file(SYSTEM_FILE_NAME);
  FILE *file = open_config_file(path);
  VESK_LOG(3, "load_system_config_file() - using core config file name '%s'.\n", path.c_str());
  if (!file) {
    VESK_LOG(1, "Unable to load system config - cannot open config file '%s'.\n", path.c_str());
  } else {
    vesk_xml_file_reader reader(file);
    // The first line, up to 10000 bytes, must be an XML header; with a bad header no tags are
    // read, though the uuid and default config are still set up.
    std::vector<char> line(10000);
    line[0] = 0;
    fget_line(file, line.data(), (int)line.size());
    if (!reader.check_xml_header_string(line.data())) {
      VESK_LOG(1, "Warning in load_system_config_file() - bad XML header, bailing.\n");
    } else {
      char tag[TAG_SIZE];
      while (reader.read_tag(tag, sizeof(tag))) {
        if (wordcmp(tag, "system_config_list")) {
          load_xml_system_config(reader, curr_config);
        } else {
          VESK_LOG(1, "MConfig::load_system_config_file() got unknown tag '%s'\n", tag);
          reader.skip_data();
        }
      }
    }
    std::fclose(file);
  }
  // An empty uuid is generated here before the default config is chosen; it is not saved until the
  // next save.
  if (!global_uuid[0]) {
    create_default_uuid();
    VESK_LOG(3, "load_system_config_file() - created default uuid '%s'.\n", global_uuid);
  }
  // curr_config holds the text of the curr_config tag and is empty when the file had none.
  setup_default_config(curr_config.text);
  // Runs after setup so that the chosen config's fonts reach the font host.
  apply_font();
}

// Reads the children of system_config_list; unknown tags are skipped, and the bootloader and
// autoupdate tags are read and thrown away.
void MConfig::load_xml_system_config(vesk_xml_reader &reader, Buffer &curr_config)
{
  char tag[TAG_SIZE];
  std::string text;
  int slot;
  bool is_name;
  while (reader.read_tag(tag, sizeof(tag))) {
    if (wordcmp(tag, "uuid")) {
      if (read_text(reader, text, SYSTEM_TEXT_SIZE)) {
        // A size of 33 keeps at most 32 characters of the loaded text.
        copy_text(global_uuid, 33, text.c_str());
        VESK_LOG(3, "load_xml_system_config() - loaded uuid '%s'.\n", global_uuid);
      }
    } else if (wordcmp(tag, "uuid_create_time")) {
      read_int(reader, global_uuid_create_time);
    } else if (wordcmp(tag, "curr_config")) {
      if (read_text(reader, text, SYSTEM_TEXT_SIZE)) {
        curr_config.clear();
        curr_config.append(text.c_str());
      }
    } else if (wordcmp(tag, "system_audio_enable")) {
      read_int(reader, Instance()->system_audio_enable);
    } else if (wordcmp(tag, "sound_volume") || wordcmp(tag, "effects_volume")) {
      int percent = 0;
      if (reader.read_data(&percent))
        (wordcmp(tag, "sound_volume") ? Instance()->volume : Instance()->effects_volume) = clamp_percent(percent);
    } else if (wordcmp(tag, "sound_muted")) {
      int value = 0;
      if (reader.read_data(&value))
        Instance()->muted = value != 0;
    } else if (wordcmp(tag, "audio_device")) {
      read_text(reader, Instance()->audio_device, SYSTEM_TEXT_SIZE);
    } else if (wordcmp(tag, "last_voting_time")) {
      read_int(reader, global_last_voting_time);
    } else if (wordcmp(tag, "last_voting_reminder_time")) {
      read_int(reader, global_last_voting_reminder_time);
    } else if (wordcmp(tag, "voting_reminders")) {
      read_int(reader, global_voting_reminder_enable);
    } else if (parse_vote_tag(tag, &slot, &is_name)) {
      if (read_text(reader, text, SYSTEM_TEXT_SIZE))
        (is_name ? voting_urls[slot].name : voting_urls[slot].url) = text;
    } else if (wordcmp(tag, "bootloader_version")) {
      read_text(reader, text, SYSTEM_TEXT_SIZE);
    } else if (wordcmp(tag, "autoupdate_executable1_state") || wordcmp(tag, "autoupdate_executable2_state")) {
      int ignored = 0;
      read_int(reader, ignored);
    } else if (wordcmp(tag, "connect_address")) {
      if (read_text(reader, text, SYSTEM_TEXT_SIZE)) {
        // Empty text falls back to "localhost" but still counts as named in the file.
        connect_address = text.empty() ? "localhost" : text;
        connect_target_in_file = true;
      }
    } else if (wordcmp(tag, "connect_port")) {
      int port = connect_port;
      if (reader.read_data(&port)) {
        // Example: port 0 or 70000 becomes DEFAULT_CONNECT_PORT, and the target is still written
        // back at save.
        connect_port = (port >= 1 && port <= 65535) ? port : (int)DEFAULT_CONNECT_PORT;
        connect_target_in_file = true;
      }
    } else if (wordcmp(tag, "web_host")) {
      if (read_text(reader, text, SYSTEM_TEXT_SIZE)) {
        web_host = text.empty() ? ombrith_web_host : text;
        web_target_in_file = true;
      }
    } else if (wordcmp(tag, "web_port")) {
      int port = web_port;
      if (reader.read_data(&port)) {
        web_port = (port >= 1 && port <= 65535) ? port : (int)DEFAULT_WEB_PORT;
        web_target_in_file = true;
      }
    } else if (wordcmp(tag, "scrollback_lines")) {
      int lines = scrollback_lines;
      if (reader.read_data(&lines)) {
        // Out of range: the nearest allowed value.
        scrollback_lines = lines < MIN_SCROLLBACK_LINES   ? (int)MIN_SCROLLBACK_LINES
                           : lines > MAX_SCROLLBACK_LINES ? (int)MAX_SCROLLBACK_LINES
                                                          : lines;
        scrollback_lines_in_file = true;
      }
    } else if (wordcmp(tag, "auto_reconnect")) {
      int value = auto_reconnect;
      if (reader.read_data(&value)) {
        auto_reconnect = value ? 1 : 0;
        auto_reconnect_in_file = true;
      }
    } else if (wordcmp(tag, "window_width") || wordcmp(tag, "window_height")) {
      int size = 0;
      // A width or height outside 1..WINDOW_SIZE_LIMIT leaves the geometry unchanged.
      if (reader.read_data(&size) && size >= 1 && size <= WINDOW_SIZE_LIMIT)
        (wordcmp(tag, "window_width") ? main_window_geometry.width : main_window_geometry.height) = size;
    } else if (wordcmp(tag, "window_x") || wordcmp(tag, "window_y")) {
      int at = 0;
      if (reader.read_data(&at) && at >= -WINDOW_SIZE_LIMIT && at <= WINDOW_SIZE_LIMIT) {
        (wordcmp(tag, "window_x") ? main_window_geometry.x : main_window_geometry.y) = at;
        // has_position is set only when an accepted x or y was read.
        main_window_geometry.has_position = true;
      }
    } else if (wordcmp(tag, "single_config")) {
      // Character configs embedded in the system file are taken under any non-empty name.
      load_xml_single_system_config(reader, nullptr);
    } else {
      reader.skip_data();
    }
  }
}

// Optional values are written only when they differ from their defaults or were named in the
// loaded file, so a file that named them keeps naming them.
void MConfig::save_xml_system_config(vesk_xml_writer &writer)
{
  MConfig *m = Instance();
  writer.start_tag("system_config_list", 1);
  writer.write_value("uuid", global_uuid);
  writer.write_value("uuid_create_time", global_uuid_create_time);
  // An unnamed current config leaves curr_config out, so the next start uses the default.
  if (m->current_char_cfg && !m->current_char_cfg->name.empty())
    writer.write_value("curr_config", m->current_char_cfg->name.c_str());
  writer.write_value("system_audio_enable", m->system_audio_enable);
  // The three sound values are written together when any one of them differs.
  if (m->volume != DEFAULT_VOLUME || m->muted || m->effects_volume != DEFAULT_EFFECTS_VOLUME) {
    writer.write_value("sound_volume", m->volume);
    writer.write_value("sound_muted", m->muted);
    writer.write_value("effects_volume", m->effects_volume);
  }
  if (!m->audio_device.empty())
    writer.write_value("audio_device", m->audio_device.c_str());
  writer.write_value("last_voting_time", global_last_voting_time);
  writer.write_value("last_voting_reminder_time", global_last_voting_reminder_time);
  writer.write_value("voting_reminders", global_voting_reminder_enable);
  // Slots with an empty name are skipped along with their url.
  for (int k = 0; k < VOTING_URL_SLOTS; ++k) {
    if (voting_urls[k].name.empty())
      continue;
    char key[40];
    std::snprintf(key, sizeof(key), "vote_menu%d_name", k);
    writer.write_value(key, voting_urls[k].name.c_str());
    std::snprintf(key, sizeof(key), "vote_menu%d_url", k);
    writer.write_value(key, voting_urls[k].url.c_str());
  }
  if (connect_target_in_file || connect_address != "localhost" || connect_port != DEFAULT_CONNECT_PORT) {
    writer.write_value("connect_address", connect_address.c_str());
    writer.write_value("connect_port", connect_port);
  }
  if (web_target_in_file || web_host != ombrith_web_host || web_port != DEFAULT_WEB_PORT) {
    writer.write_value("web_host", web_host.c_str());
    writer.write_value("web_port", web_port);
  }
  if (scrollback_lines_in_file || scrollback_lines != DEFAULT_SCROLLBACK_LINES)
    writer.write_value("scrollback_lines", scrollback_lines);
  if (auto_reconnect_in_file || auto_reconnect != 1)
    writer.write_value("auto_reconnect", auto_reconnect);
  const saved_window_geometry &g = main_window_geometry;
  // Both sizes are written when either differs from its default.
  if (g.width != DEFAULT_WINDOW_WIDTH || g.height != DEFAULT_WINDOW_HEIGHT) {
    writer.write_value("window_width", g.width);
    writer.write_value("window_height", g.height);
  }
  if (g.has_position) {
    writer.write_value("window_x", g.x);
    writer.write_value("window_y", g.y);
  }
  // Each character file is written only when its text changed (or the file
  // is missing); configurations kept in memory only are not written.
  for (auto &c : m->configs)
    if (!c->name.empty() && !c->memory_only)
      c->save_config_xml_if_changed();
  // Character files are saved separately above; their failures do not change this file's result.
  writer.end_tag("system_config_list", 1);
}

// Returns 1 only when the header, the content and the commit all succeed.
int MConfig::save_system_config_file()
{
  if (!vesk_client_get_config_directory_path()) {
    VESK_LOG(1, "Unable to save system config - no config file directory.\n");
    return 0;
  }
  std::string path = config_dir_file(SYSTEM_FILE_NAME);
  vesk_safe_file_save save(path.c_str());
  FILE *file = save.open();
  if (!file) {
    VESK_LOG(1, "Unable to save system config - cannot open config file '%s'.\n", path.c_str());
    return 0;
  }
  bool written;
  {
    // Scoped so the writer is finished before commit decides whether the file replaces the old
    // one.
    vesk_xml_file_writer writer(file);
    if (writer.print_standard_header() <= 0) {
      VESK_LOG(1, "Error in MConfig::save_system_config_file(), unable to write to system config file '%s'.\n",
               path.c_str());
      return 0;
    }
    save_xml_system_config(writer);
    writer.print_blank_line();
    // write_failed covers any failure during the whole body, not just the last write.
    written = !writer.write_failed();
  }
  if (!written || !save.commit()) {
    VESK_LOG(1, "Error in MConfig::save_system_config_file(), unable to write to system config file '%s'.\n",
             path.c_str());
    VESK_LOG(1, "MConfig::save_system_config_file() - %s; the previous file is kept.\n",
             written ? save.error_text() : "write failed");
    save.abandon();
    flush_standard_streams();
    return 0;
  }
  flush_standard_streams();
  return 1;
}

// ---------------------------------------------------------------- fonts

void MConfig::apply_font()
{
  // Without a current config nothing is applied.
  character_config *c = Instance()->current_char_cfg;
  if (!c) {
    VESK_LOG(1, "Error in MConfig::apply_font(), null current_char_cfg.\n");
    return;
  }
  // With no font host installed the fonts stay only in the config.
  if (config_font_host *fonts = installed_font_host) {
    config_fonts wanted;
    wanted.font = c->font;
    wanted.font_size = c->font_size;
    wanted.button_font = c->button_font;
    wanted.button_font_size = c->button_font_size;
    fonts->apply(wanted);
  }
}

// Kept outside the instance, so clear() leaves it installed.
void MConfig::set_font_host(config_font_host *fonts) { installed_font_host = fonts; }

config_fonts MConfig::fonts_in_use()
{
  config_font_host *fonts = installed_font_host;
  // Default config_fonts when no host is installed, which then seed every newly constructed
  // character_config.
  return fonts ? fonts->current() : config_fonts();
}

// Stores the native description and point size in the current config; nothing is applied until
// apply_font.
void MConfig::SetFont(const wxFont &font) { SetFont(describe_font(&font).c_str(), font.GetPointSize()); }

void MConfig::SetButtonFont(const wxFont &font) { SetButtonFont(describe_font(&font).c_str(), font.GetPointSize()); }

void MConfig::SetFont(const char *description, int size)
{
  if (character_config *c = current())
    c->set_font(description, size);
}

void MConfig::SetButtonFont(const char *description, int size)
{
  if (character_config *c = current())
    c->set_button_font(description, size);
}

// "junk" and size 0 are returned when no config is current.
const char *MConfig::GetFontName() { return current() ? current()->font.c_str() : "junk"; }
const char *MConfig::GetButtonFontName() { return current() ? current()->button_font.c_str() : "junk"; }
int MConfig::GetFontSize() { return current() ? current()->font_size : 0; }
int MConfig::GetButtonFontSize() { return current() ? current()->button_font_size : 0; }

// ---------------------------------------------------------------- audio, popups, refresh

int MConfig::GetSystemAudio() { return Instance()->system_audio_enable; }

// Does nothing when the value is unchanged. When audio cannot start, the setting falls back to 0
// with a second report and stop, and option_changed receives the final value.
void MConfig::SetSystemAudio(int value)
{
  MConfig *m = Instance();
  if (value == m->system_audio_enable)
    return;
  m->system_audio_enable = value;
  hook().report_settings();
  if (value == 0) {
    hook().stop_audio();
  } else if (!hook().start_audio()) {
    VESK_LOG(1, "MConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
    m->system_audio_enable = 0;
    hook().report_settings();
    hook().stop_audio();
  }
  hook().option_changed(PREF_SYSTEM_AUDIO, m->system_audio_enable);
}

int MConfig::GetVolume() { return Instance()->volume; }
int MConfig::GetMute() { return Instance()->muted; }
int MConfig::GetEffectsVolume() { return Instance()->effects_volume; }
const std::string &MConfig::GetAudioDevice() { return Instance()->audio_device; }

void MConfig::SetVolume(int percent)
{
  // Stored clamped to 0..100 before the hook hears of the change.
  Instance()->volume = clamp_percent(percent);
  hook().sound_levels_changed();
}

void MConfig::SetMute(int value)
{
  // Stored as 0 or 1 whatever nonzero value was passed.
  Instance()->muted = value != 0;
  hook().sound_levels_changed();
}

void MConfig::SetEffectsVolume(int percent)
{
  Instance()->effects_volume = clamp_percent(percent);
  hook().sound_levels_changed();
}

// Stored as given, with no check and no hook call.
void MConfig::SetAudioDevice(const std::string &name) { Instance()->audio_device = name; }

popup_data MConfig::GetPopupData(const char *name)
{
  // Built first so the name is compared in its stored, possibly shortened form; when nothing
  // matches, the defaults come back (x and y 48, sizes 0).
  popup_data fresh(name);
  if (character_config *c = current()) {
    for (const popup_data &p : c->popup_window_list)
      if (std::strcmp(p.name, fresh.name) == 0)
        return p;
  }
  return fresh;
}

void MConfig::SavePopupData(const popup_data &data)
{
  character_config *c = current();
  if (!c)
    return;
  // An existing entry keeps its name and takes the new geometry.
  for (popup_data &p : c->popup_window_list) {
    if (std::strcmp(p.name, data.name) == 0) {
      p.x = data.x;
      p.y = data.y;
      p.text_columns = data.text_columns;
      p.text_rows = data.text_rows;
      p.width = data.width;
      p.height = data.height;
      return;
    }
  }
  popup_data entry = data;
  // A new entry is terminated at its last byte and placed at the front of the list.
  entry.name[sizeof(entry.name) - 1] = 0;
  c->popup_window_list.insert(c->popup_window_list.begin(), entry);
}

void MConfig::UseDefaultPrefs()
{
  character_config *c = current();
  if (!c)
    return;
  // Resets only the table options; fonts and popups remain.
  c->load_defaults();
  // Through the setters, so that the menu items follow the restored values.
  SetCommandPushthrough(c->cmd_pushthrough);
  SetLocalEcho(c->local_echo);
  SetCommandSeparator(c->cmd_separator);
  SetKeypadWalking(c->keypad_walking);
  SetLockingScrollback(c->locking_scrollback_enable);
  SetUrlHotlinking(c->url_hotlinking);
  c->channel_window_dupe = config_key_default(PREF_CHANNEL_WINDOW_DUPE);
  hook().report_settings();
  SetColorFlash(c->colorflash_enable);
  RefreshPrefs();
}

// The hook refreshes first and reports afterwards, so the report sees the refreshed state.
void MConfig::RefreshPrefs()
{
  hook().refresh_prefs();
  hook().report_settings();
}

void MConfig::RefreshThemes()
{
  hook().refresh_themes();
  hook().report_settings();
}

// ---------------------------------------------------------------- accessors

int MConfig::get_option(config_key key)
{
  // Before any configuration is loaded the defaults stand.
  character_config *c = current();
  // Before any configuration is loaded, the table defaults stand.
  return c ? c->option(key) : config_key_default(key);
}

void MConfig::set_option(config_key key, int value)
{
  character_config *c = current();
  if (!c)
    return;
  const option_info &o = OPTIONS[key];
  int &field = c->option(key);
  // Flagged options skip every effect when the value is unchanged; the others notify even then.
  if ((o.effects & SAME_DOES_NOTHING) && field == value)
    return;
  // Stored as given; range rules apply only when a file is loaded.
  field = value;
  if (o.effects & NOTIFY)
    hook().option_changed(key, value);
  if (o.effects & RELAYOUT)
    hook().relayout();
  if (o.effects & REPORT)
    hook().report_settings();
}

// Each pair simply forwards to get_option and set_option, so a key's table row alone decides its
// effects.
#define VESK_CONFIG_ACCESSORS(getter, setter, key)                                                                    \
  int MConfig::getter() { return get_option(key); }                                                                   \
  void MConfig::setter(int value) { set_option(key, value); }

VESK_CONFIG_ACCESSORS(GetKeypadWalking, SetKeypadWalking, PREF_KEYPAD_WALKING)
VESK_CONFIG_ACCESSORS(GetUrlHotlinking, SetUrlHotlinking, PREF_URL_HOTLINKING)
VESK_CONFIG_ACCESSORS(GetCompactMode, SetCompactMode, PREF_COMPACT_MODE)
VESK_CONFIG_ACCESSORS(GetCommandPushthrough, SetCommandPushthrough, PREF_CMD_PUSHTHROUGH)
VESK_CONFIG_ACCESSORS(GetLocalEcho, SetLocalEcho, PREF_LOCAL_ECHO)
VESK_CONFIG_ACCESSORS(GetCommandSeparator, SetCommandSeparator, PREF_CMD_SEPARATOR)
VESK_CONFIG_ACCESSORS(GetButtonTooltips, SetButtonTooltips, PREF_BUTTON_TOOLTIPS)
VESK_CONFIG_ACCESSORS(GetDirectionButton, SetDirectionButton, PREF_DIRECTION_BUTTON_ENABLE)
VESK_CONFIG_ACCESSORS(GetHintButton, SetHintButton, PREF_HINT_BUTTON_ENABLE)
VESK_CONFIG_ACCESSORS(GetFkeyButton, SetFkeyButton, PREF_FKEY_BUTTON_DISPLAY)
VESK_CONFIG_ACCESSORS(GetStatusBar, SetStatusBar, PREF_STATUS_BAR)
VESK_CONFIG_ACCESSORS(GetSkyBar, SetSkyBar, PREF_SKY_BAR)
VESK_CONFIG_ACCESSORS(GetExpDisplay, SetExpDisplay, PREF_EXP_DISPLAY)
VESK_CONFIG_ACCESSORS(GetHpbarEnable, SetHpbarEnable, PREF_HPBAR_ENABLE)
VESK_CONFIG_ACCESSORS(GetEnemyHpbarEnable, SetEnemyHpbarEnable, PREF_ENEMY_HPBAR_ENABLE)
VESK_CONFIG_ACCESSORS(GetPopupDisplay, SetPopupDisplay, PREF_POPUP_DISPLAY)
VESK_CONFIG_ACCESSORS(GetMwScrollbar, SetMwScrollbar, PREF_MW_SCROLLBAR_ENABLE)
VESK_CONFIG_ACCESSORS(GetLockingScrollback, SetLockingScrollback, PREF_LOCKING_SCROLLBACK_ENABLE)
VESK_CONFIG_ACCESSORS(GetGroupStatus, SetGroupStatus, PREF_GROUP_STATUS_DISPLAY)
VESK_CONFIG_ACCESSORS(UseGroupStatusInvertedBars, SetGroupStatusInvertedBars, PREF_GROUP_STATUS_INVERTED_BARS)
VESK_CONFIG_ACCESSORS(GetLayout, SetLayout, PREF_CURRENT_LAYOUT)
VESK_CONFIG_ACCESSORS(GetButtonTheme, SetButtonTheme, PREF_CURRENT_THEME)
VESK_CONFIG_ACCESSORS(GetBackgroundColor, SetBackgroundColor, PREF_CURRENT_BACKGROUND_THEME)
VESK_CONFIG_ACCESSORS(GetFontColors, SetFontColors, PREF_FONT_COLORS_SETTING)
VESK_CONFIG_ACCESSORS(GetBackgroundStyle, SetBackgroundStyle, PREF_THEME_BG_SETTING)
VESK_CONFIG_ACCESSORS(GetAutomapDocked, SetAutomapDocked, PREF_AUTOMAP_DOCKED)
VESK_CONFIG_ACCESSORS(GetAutomapEnable, SetAutomapEnable, PREF_AUTOMAP_DISPLAY)
VESK_CONFIG_ACCESSORS(GetAutomapSize, SetAutomapSize, PREF_AUTOMAP_SIZE)
VESK_CONFIG_ACCESSORS(GetInputHeight, SetInputHeight, PREF_INPUT_HEIGHT)
VESK_CONFIG_ACCESSORS(GetChannelWindow, SetChannelWindow, PREF_CHANNEL_WINDOW_ENABLE)
VESK_CONFIG_ACCESSORS(GetChannelHeight, SetChannelHeight, PREF_CHANNEL_WINDOW_HEIGHT)
VESK_CONFIG_ACCESSORS(GetChannelDupe, SetChannelDupe, PREF_CHANNEL_WINDOW_DUPE)
VESK_CONFIG_ACCESSORS(GetColorFlash, SetColorFlash, PREF_COLORFLASH_ENABLE)
VESK_CONFIG_ACCESSORS(GetSpeechEnable, SetSpeechEnable, PREF_SPEECH_ENABLE)
VESK_CONFIG_ACCESSORS(GetSpeechRate, SetSpeechRate, PREF_SPEECH_RATE)
VESK_CONFIG_ACCESSORS(GetSpeechHpDrop, SetSpeechHpDrop, PREF_SPEECH_HP_DROP)
VESK_CONFIG_ACCESSORS(GetSpeechAreaChange, SetSpeechAreaChange, PREF_SPEECH_AREA_CHANGE)

#undef VESK_CONFIG_ACCESSORS

// ---------------------------------------------------------------- free functions

void load_system_config()
{
  // Loads the system file, which also picks the current character.
  MConfig::load_system_config_file();
  VESK_LOG(3, "load_system_config() - finished\n");
  VESK_LOG(3, "\n");
  std::string bootname = config_dir_file("bootname.txt");
  // bootname.txt is deleted once loading is done, only when it exists as a regular file.
  if (vesk_client_get_config_directory_path() && vesk_filename_is_regular_file(bootname.c_str()))
    unlink(bootname.c_str());
}

// The result of the save is dropped.
void save_system_config() { MConfig::save_system_config_file(); }

void create_default_uuid()
{
  char digits[33];
  // Four 8-digit hex groups give 32 characters; each snprintf's terminator is overwritten by the
  // next group, and the last one lands in digits[32].
  for (int i = 0; i < 4; ++i)
    std::snprintf(digits + 8 * i, 9, "%08x", (unsigned)xrand());
  // The first four characters are replaced by a fixed prefix, leaving 28 random ones.
  std::memcpy(digits, "DFLT", 4);
  copy_text(global_uuid, sizeof(global_uuid), digits);
  VESK_LOG(3, "create_default_uuid() - created default uuid '%s'.\n", global_uuid);
}

void set_uuid(const char *text)
{
  // An empty or null text gets a generated identifier instead and is not saved here.
  if (!text || !*text) {
    VESK_LOG(1, "Error in set_uuid(), null string?\n");
    create_default_uuid();
    return;
  }
  safe_strcpy(global_uuid, text, sizeof(global_uuid));
  VESK_LOG(3, "Changed uuid to '%s'.\n", global_uuid);
  // One time value is used for creation and both voting times, and the system file is saved at
  // once.
  int now = (int)std::time(nullptr);
  global_uuid_create_time = now;
  global_last_voting_reminder_time = now;
  global_last_voting_time = now;
  MConfig::save_system_config_file();
}
