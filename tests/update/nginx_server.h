// A real nginx from the system, started by a test with a configuration of
// its own on a free loopback port: every file it writes (pid, logs,
// temporary folders) lies in the test's own directory. Stopped by its PID.
#ifndef OMBRITH_TESTS_UPDATE_NGINX_SERVER_H
#define OMBRITH_TESTS_UPDATE_NGINX_SERVER_H

#include <string>
#include <sys/types.h>

class nginx_server {
public:
  nginx_server() = default;
  // Stops the server if it runs.
  ~nginx_server();
  nginx_server(const nginx_server &) = delete;
  nginx_server &operator=(const nginx_server &) = delete;

  // The nginx program, or "" when it is not installed.
  static std::string binary();

  // Serves the folder `root` on 127.0.0.1; its configuration, logs and
  // temporary folders go into `work_dir`. False with a reason in problem().
  bool start(const std::string &root, const std::string &work_dir);
  void stop();
  int port() const { return port_; }
  const std::string &problem() const { return problem_; }
  // Requests served so far, one line each.
  std::string access_log() const;

private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string work_dir_;
  std::string problem_;
};

#endif
