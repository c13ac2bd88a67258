// ombrith-demo-server: a small local TLS game server for the Ombrith client,
// with a demo world for newcomers and a script mode for tests.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "script_mode.h"
#include "tls_server.h"
#include "world.h"

static void usage(FILE *to)
{
  std::fprintf(to,
               "usage: ombrith-demo-server [--port N] [--state-dir DIR] [--script]\n"
               "  --port N         listen on 127.0.0.1 port N (default 3102; 0 picks a free port)\n"
               "  --state-dir DIR  keep the server's certificate in DIR (default\n"
               "                   $XDG_STATE_HOME/ombrith-demo-server, or\n"
               "                   ~/.local/state/ombrith-demo-server); made on the first run\n"
               "  --script         script mode for tests: commands on standard input, events on\n"
               "                   standard output (see tools/demo_server/README.md)\n"
               "The first line on standard output is 'listening <port>'.\n");
}

// Creates the directory and its missing parents (mode 0700). Empty string
// on success, else the reason.
static std::string make_directories(const std::string &path)
{
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/')
      continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return "cannot create " + part + ": " + std::strerror(errno);
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return path + " is not a directory";
  return "";
}

// Where the server keeps its state when not told: the desktop's place for
// the state of programs, under the home directory. Empty without a home.
static std::string default_state_dir()
{
  const char *state_home = std::getenv("XDG_STATE_HOME");
  if (state_home && state_home[0] == '/')
    return std::string(state_home) + "/ombrith-demo-server";
  const char *home = std::getenv("HOME");
  if (home && *home)
    return std::string(home) + "/.local/state/ombrith-demo-server";
  return "";
}

int main(int argc, char **argv)
{
  int port = 3102;
  bool script = false;
  std::string state_dir;
  bool state_dir_given = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      char *end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      if (!end || *end || value < 0 || value > 65535) {
        std::fprintf(stderr, "ombrith-demo-server: bad port '%s'\n", argv[i]);
        return 2;
      }
      port = (int)value;
    } else if (!std::strcmp(argv[i], "--state-dir") && i + 1 < argc && argv[i + 1][0]) {
      state_dir = argv[++i];
      state_dir_given = true;
    } else if (!std::strcmp(argv[i], "--script")) {
      script = true;
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "ombrith-demo-server: unknown argument '%s'\n", argv[i]);
      usage(stderr);
      return 2;
    }
  }

  if (!state_dir_given)
    state_dir = default_state_dir();
  if (!state_dir.empty()) {
    std::string problem = make_directories(state_dir);
    if (!problem.empty()) {
      if (state_dir_given) {
        std::fprintf(stderr, "ombrith-demo-server: %s\n", problem.c_str());
        return 1;
      }
      // A newcomer still gets a server; clients that remembered it will
      // see a new identity next time.
      std::fprintf(stderr, "ombrith-demo-server: %s; the certificate of this run is not kept\n", problem.c_str());
      state_dir.clear();
    }
  }

  std::signal(SIGPIPE, SIG_IGN);
  demo_tls_server server;
  std::string error;
  if (!server.open(port, state_dir, &error)) {
    std::fprintf(stderr, "ombrith-demo-server: %s\n", error.c_str());
    return 1;
  }
  if (script)
    return run_script_mode(server);

  std::printf("listening %d\n", server.port());
  std::fflush(stdout);
  std::fprintf(stderr, "ombrith-demo-server: demo world on 127.0.0.1 port %d (TLS, self-signed certificate)\n",
               server.port());
  // The key's fingerprint is the one the client shows when it remembers
  // this server.
  if (server.identity_path.empty())
    std::fprintf(stderr, "ombrith-demo-server: a new certificate for this run only, key %s\n",
                 server.identity_fingerprint.c_str());
  else
    std::fprintf(stderr, "ombrith-demo-server: %s certificate %s, key %s\n",
                 server.identity_made ? "made and stored the" : "using the", server.identity_path.c_str(),
                 server.identity_fingerprint.c_str());
  demo_world world(server);
  server.run(world);
  return 0;
}
