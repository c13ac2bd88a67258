#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "util/debug_log.h"

extern bool ombrith_test_display_available;

bool test_have_display() { return ombrith_test_display_available; }

temp_dir::temp_dir()
{
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/ombrith-test-XXXXXX";
  char *made = mkdtemp(&pattern[0]);
  if (!made)
    throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

namespace {

// Tests take permissions away from directories to check how errors are
// handled; give the owner all of them back, all the way down, so that the
// tree can be removed. Without a shell, so that a test's PATH does not matter.
void make_removable(const std::filesystem::path &p)
{
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(p, ec)))
    return;
  std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  for (const auto &entry : std::filesystem::directory_iterator(p, ec))
    make_removable(entry.path());
}

} // namespace

temp_dir::~temp_dir()
{
  make_removable(path_);
  std::error_code ec;
  // A leftover temporary directory does no harm: nothing to do on failure.
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

log_capture::log_capture(int level) : old_level_(vesk_client_debug_log_level)
{
  if (vesk_client_is_debug_logfile_open())
    vesk_client_debug_logfile_close();
  vesk_client_set_debug_logfile_name(dir_.file("log.txt").c_str());
  vesk_client_debug_log_level = level;
}

log_capture::~log_capture()
{
  if (vesk_client_is_debug_logfile_open())
    vesk_client_debug_logfile_close();
  vesk_client_set_debug_logfile_name(nullptr);
  vesk_client_debug_log_level = old_level_;
}

std::string log_capture::text() const { return read_file(dir_.file("log.txt")); }

std::string log_capture::text_without_open_notice() const
{
  std::string all = text(), out;
  size_t at = 0;
  while (at < all.size()) {
    size_t nl = all.find('\n', at);
    size_t stop = nl == std::string::npos ? all.size() : nl + 1;
    if (all.compare(at, 36, "vesk_client_try_open_debug_logfile()") != 0)
      out.append(all, at, stop - at);
    at = stop;
  }
  return out;
}
