// Runs a fuzz target's entry point over files, without libFuzzer: every
// regular file under the directories (or the files) named on the command
// line is fed through LLVMFuzzerTestOneInput once, in name order. The normal
// build makes one such program per fuzz target and runs it over the target's
// seeds and the inputs fuzzing found, so a regression shows up in the
// ordinary test run. A target's failed check ends the program abnormally;
// the last "input" line printed names the file that did it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Optional in a target.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

bool collect(const fs::path &root, std::vector<fs::path> &files)
{
  std::error_code ec;
  if (fs::is_regular_file(root, ec)) {
    files.push_back(root);
    return true;
  }
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "seed replay: '%s' is neither a file nor a directory\n", root.c_str());
    return false;
  }
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec))
      files.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "seed replay: cannot list '%s': %s\n", root.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed file or directory>...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i)
    if (!collect(argv[i], files))
      return 2;
  // An empty seed directory would pass without testing anything.
  if (files.empty()) {
    std::fprintf(stderr, "seed replay: no input files\n");
    return 2;
  }
  std::sort(files.begin(), files.end());

  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  size_t bytes = 0;
  for (const fs::path &path : files) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "seed replay: cannot read '%s'\n", path.c_str());
      return 2;
    }
    std::printf("input %s (%zu bytes)\n", path.c_str(), data.size());
    std::fflush(stdout);
    // Into an area of exactly the input's size, as libFuzzer gives it, so
    // that a read past the end is caught by the sanitizers.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
    std::copy(data.begin(), data.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), data.size());
    bytes += data.size();
  }
  std::printf("%zu inputs, %zu bytes, all passed\n", files.size(), bytes);
  return 0;
}
