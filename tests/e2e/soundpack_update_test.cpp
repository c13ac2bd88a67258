// What scripts/run.sh gives a newcomer's empty home: the demo server's web
// role serves the demo soundpack and the client's updater fetches it, so the
// demo sounds are in the player's soundpack and its record lists them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "e2e_client.h"
#include "loopback_port.h"
#include "process_util.h"
#include "test_support.h"

namespace {

std::vector<std::string> demo_sound_names()
{
  std::vector<std::string> names;
  DIR *d = opendir(OMBRITH_DEMO_SOUNDPACK_DIR "/demo");
  if (!d)
    return names;
  while (struct dirent *e = readdir(d))
    if (e->d_name[0] != '.')
      names.push_back(std::string("demo/") + e->d_name);
  closedir(d);
  return names;
}

} // namespace

TEST(SoundpackUpdate, RunShFillsAnEmptyHomesSoundpackFromTheDemoServer)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  std::vector<std::string> sounds = demo_sound_names();
  ASSERT_FALSE(sounds.empty()) << "no demo soundpack in " OMBRITH_DEMO_SOUNDPACK_DIR;
  temp_dir home, out;
  // run.sh and everything it starts run in a session of their own, so the
  // test can end them all through the group.
  child_process run({"/usr/bin/setsid", "/bin/bash", std::string(OMBRITH_SOURCE_DIR) + "/scripts/run.sh"},
                    {{"HOME", home.path()},
                     {"XDG_STATE_HOME", home.path() + "/.local/state"},
                     {"OMBRITH_RUN_NO_BUILD", "1"},
                     {"OMBRITH_BUILD_DIR", OMBRITH_BINARY_DIR},
                     {"OMBRITH_DEMO_PORT", std::to_string(free_loopback_port())},
                     {"OMBRITH_WEB_ADDRESS", ENV_UNSET}},
                    out.path());
  const std::string pack = home.path() + "/Library/Ombrith/soundpack/";
  auto all_there = [&] {
    std::string record = read_file(pack + "update_manifest.lst");
    for (const std::string &name : sounds)
      if (read_file(pack + name) != read_file(std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/" + name) ||
          record.find(" " + name + "\n") == std::string::npos)
        return false;
    return true;
  };
  bool fetched = wait_until([&] { return all_there() || !run.running(); }, 60) && all_there();
  std::string log = read_file(home.path() + "/Library/Ombrith/mclient_log.txt");
  kill(-run.pid(), SIGTERM);
  if (!run.wait_exit(20)) {
    kill(-run.pid(), SIGKILL);
    run.wait_exit(20);
  }
  EXPECT_TRUE(fetched) << "run.sh:\n" << run.stderr_text() << "\nclient log:\n" << log;
  EXPECT_NE(std::string::npos, log.find("Soundpack updater uses web host '127.0.0.1' port ")) << log;
  EXPECT_EQ(std::string::npos, read_file(home.path() + "/Library/Ombrith/ombrith.cfg").find("web_host"))
      << "the demo's web address is not saved";
}
