// ombrith-demo-server: a small local TLS game server for the Ombrith client,
// with a demo world for newcomers and a script mode for tests.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "script_mode.h"
#include "tls_server.h"
#include "web_role.h"
#include "world.h"

// Where the installation keeps the demo soundpack, relative to the directory
// of this program (set by the build from the install layout, for instance
// "../share/ombrith/demo_soundpack"), so that any install prefix works.
#ifndef OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR
#define OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR "../share/ombrith/demo_soundpack"
#endif

enum { DEFAULT_WEB_PORT = 3180 };

static void usage(FILE *to)
{
  std::fprintf(to,
               "usage: ombrith-demo-server [--port N] [--listen ADDRESS] [--state-dir DIR] [--web-port N]\n"
               "                           [--web-root DIR] [--no-web] [--script]\n"
               "  --port N         listen on 127.0.0.1 port N (default 3102; 0 picks a free port)\n"
               "  --listen ADDRESS the game role's loopback address: 127.0.0.1 (default) or ::1\n"
               "  --state-dir DIR  keep the server's certificate in DIR (default\n"
               "                   $XDG_STATE_HOME/ombrith-demo-server, or\n"
               "                   ~/.local/state/ombrith-demo-server); made on the first run\n"
               "  --web-port N     serve the demo soundpack over HTTP on 127.0.0.1 port N (default\n"
               "                   3180; 0 picks a free port), for the client's soundpack updater\n"
               "  --web-root DIR   the soundpack directory to serve (default: demo_soundpack next to\n"
               "                   this program, where the build puts the demo soundpack, else\n"
               "                   " OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR " from this program's directory)\n"
               "  --no-web         no web role\n"
               "  --script         script mode for tests: commands on standard input, events on\n"
               "                   standard output (see tools/demo_server/README.md)\n"
               "The first line on standard output is 'listening <port>'; with the demo world and\n"
               "its web role running, 'web <port>' follows.\n");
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

// The demo soundpack to serve when not told: "demo_soundpack" next to this
// program, where the build puts it, or else the installed one. When neither
// is a directory the installed place is returned, so that the message about
// the missing directory names where the soundpack belongs.
static std::string default_web_root()
{
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return "demo_soundpack";
  path[n] = 0;
  std::string exe(path);
  size_t slash = exe.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  std::string beside = dir + "/demo_soundpack";
  struct stat st;
  if (stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return beside;
  std::string installed = dir + "/" + OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR;
  // Without the "..": the path is shown to the player.
  char resolved[PATH_MAX];
  if (realpath(installed.c_str(), resolved))
    return resolved;
  return installed;
}

static bool parse_port(const char *text, int *port)
{
  char *end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end || end == text || value < 0 || value > 65535) {
    std::fprintf(stderr, "ombrith-demo-server: bad port '%s'\n", text);
    return false;
  }
  *port = (int)value;
  return true;
}

int main(int argc, char **argv)
{
  int port = 3102;
  bool script = false;
  std::string state_dir;
  bool state_dir_given = false;
  int web_port = DEFAULT_WEB_PORT;
  bool web_port_given = false, web = true;
  std::string web_root;
  std::string listen_address = "127.0.0.1";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      if (!parse_port(argv[++i], &port))
        return 2;
    } else if (!std::strcmp(argv[i], "--listen") && i + 1 < argc) {
      listen_address = argv[++i];
    } else if (!std::strcmp(argv[i], "--web-port") && i + 1 < argc) {
      if (!parse_port(argv[++i], &web_port))
        return 2;
      web_port_given = true;
    } else if (!std::strcmp(argv[i], "--web-root") && i + 1 < argc && argv[i + 1][0]) {
      web_root = argv[++i];
    } else if (!std::strcmp(argv[i], "--no-web")) {
      web = false;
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
  if (!server.open(port, state_dir, &error, listen_address)) {
    std::fprintf(stderr, "ombrith-demo-server: %s\n", error.c_str());
    return 1;
  }
  if (script) {
    if (web_port_given || !web_root.empty())
      std::fprintf(stderr, "ombrith-demo-server: the web role runs with the demo world only\n");
    return run_script_mode(server);
  }

  // The web role: the demo soundpack for the client's soundpack updater.
  // Without an explicit port or root a problem only costs the web role.
  demo_web_server web_server;
  bool web_explicit = web_port_given || !web_root.empty();
  if (web_root.empty())
    web_root = default_web_root();
  bool web_running = false;
  if (web) {
    std::string problem;
    if (web_server.open(web_port, web_root, &problem)) {
      web_running = true;
    } else if (web_explicit) {
      std::fprintf(stderr, "ombrith-demo-server: web role: %s\n", problem.c_str());
      return 1;
    } else {
      std::fprintf(stderr, "ombrith-demo-server: web role off: %s\n", problem.c_str());
    }
  }

  std::printf("listening %d\n", server.port());
  if (web_running)
    std::printf("web %d\n", web_server.port());
  std::fflush(stdout);
  if (web_running) {
    std::fprintf(stderr, "ombrith-demo-server: the soundpack in %s at http://127.0.0.1:%d/soundpack/\n",
                 web_server.root().c_str(), web_server.port());
    web_server.start();
  }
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
