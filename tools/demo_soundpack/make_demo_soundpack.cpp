// Writes the demo soundpack: every effect of demo_sounds.cpp as an Ogg Vorbis
// file named after its sound ("demo/bell" becomes demo/bell.ogg) under the
// directory given as the only argument.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "demo_sounds.h"
#include "ogg_writer.h"

static bool make_parent_directories(const std::string &path)
{
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string dir = path.substr(0, at);
    if (mkdir(dir.c_str(), 0755) != 0) {
      struct stat st;
      if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    }
  }
  return true;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string root = argv[1];
  for (const demo_sound &sound : make_demo_sounds()) {
    std::string path = root + "/" + sound.name + ".ogg";
    std::string error;
    if (!make_parent_directories(path) || !write_ogg_vorbis(path, sound.samples, sound.channels, 44100, 0.5f, &error)) {
      std::fprintf(stderr, "make_demo_soundpack: %s: %s\n", path.c_str(), error.empty() ? "cannot create" : error.c_str());
      return 1;
    }
  }
  return 0;
}
