/*
 * Starts the system nginx as a child process and keeps it in the foreground as one process, with
 * every path under the work directory and a listener on a loopback port. start writes the
 * configuration, spawns nginx and polls until the port accepts connections or the child exits;
 * each of up to five tries takes a new port from free_loopback_port. stop sends SIGTERM, waits,
 * then SIGKILL and reaps. pid_ of -1 means no child, which lets the destructor and repeated stop
 * calls do nothing. Failures leave their reason in problem_.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "loopback_port.h"
#include "process_util.h"
#include "test_support.h"

// Passed to posix_spawn so nginx inherits the test process's environment.
extern char **environ;

nginx_server::~nginx_server() { stop(); }

std::string nginx_server::binary()
{
  // The three places are tried in this order and the first executable one wins.
  for (const char *path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (access(path, X_OK) == 0)
      return path;
  // An empty result is what start turns into its "not installed" problem.
  return "";
}

bool nginx_server::start(const std::string &root, const std::string &work_dir)
{
  std::string program = binary();
  if (program.empty()) {
    problem_ = "nginx is not installed (scripts/setup.sh installs it)";
    return false;
  }
  // Kept so access_log can find the log after start returns.
  work_dir_ = work_dir;
  // Each attempt rewrites nginx.conf with a fresh port, so a failure on one port does not stop the
  // next try.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_loopback_port();
    const std::string &d = work_dir;
    // One process in the foreground, no privilege change, every path in
    // the test's folder.
    write_file(d + "/nginx.conf", "daemon off;\n"
                                  "master_process off;\n"
                                  "worker_processes 1;\n"
                                  "pid " + d + "/nginx.pid;\n"
                                  "error_log " + d + "/error.log;\n"
                                  "events { worker_connections 256; }\n"
                                  "http {\n"
                                  "  access_log " + d + "/access.log;\n"
                                  "  client_body_temp_path " + d + "/client_body;\n"
                                  "  proxy_temp_path " + d + "/proxy;\n"
                                  "  fastcgi_temp_path " + d + "/fastcgi;\n"
                                  "  uwsgi_temp_path " + d + "/uwsgi;\n"
                                  "  scgi_temp_path " + d + "/scgi;\n"
                                  "  default_type application/octet-stream;\n"
                                  "  server {\n"
                                  "    listen 127.0.0.1:" + std::to_string(port_) + ";\n"
                                  "    root " + root + ";\n"
                                  "  }\n"
                                  "}\n");
    std::string conf = d + "/nginx.conf", error_log = d + "/error.log";
    // -p makes the work directory nginx's prefix, and -e points its early error log there too.
    std::vector<std::string> args = {program, "-p", d + "/", "-c", conf, "-e", error_log};
    std::vector<char *> argv;
    // &a[0] hands out writable pointers into args, which must stay unchanged until posix_spawn has
    // returned.
    for (std::string &a : args)
      argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null; output and errors are appended, so earlier attempts' text stays
    // in the files.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (d + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (d + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      problem_ = std::string("cannot start nginx: ") + std::strerror(rc);
      return false;
    }
    bool exited = false;
    // waitpid comes first so a child that already exited is reaped and never counted as up, even
    // if something else answers on the port.
    bool up = wait_until(
        [&] {
          int status;
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited = true;
            return true;
          }
          return accepts_connections(port_);
        },
        20);
    if (up && !exited)
      return true;
    // An exited child is already reaped; a live but unreachable one is killed and reaped by stop.
    if (exited)
      pid_ = -1;
    else
      stop();
    // Overwritten each attempt, so after the loop it holds the last attempt's reason.
    problem_ = "nginx did not start: " + read_file(d + "/error.log") + read_file(d + "/stderr.txt");
  }
  return false;
}

void nginx_server::stop()
{
  // Returns at once when no child runs, as after a failed start.
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  int status;
  bool gone = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10);
  if (!gone) {
    // SIGKILL cannot be caught; the blocking waitpid then reaps the child.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

// Reads the whole file on each call.
std::string nginx_server::access_log() const { return read_file(work_dir_ + "/access.log"); }
