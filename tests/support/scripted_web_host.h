// A web host in the test process that serves what the test tells it: files
// by their request path, over HTTP/1.1 with kept-alive connections, on
// 127.0.0.1 or ::1. A test can make a path trickle out at a few bytes a
// second, hold a path's answer back until it says so, or close every
// connection after a few answers; the host records every request line and
// counts the connections it accepted.
//
//   scripted_web_host host;
//   ASSERT_TRUE(host.start()) << host.problem();
//   host.serve("/soundpack/a.ogg", "data");
//   ... point the updater at 127.0.0.1:host.port() ...
//   EXPECT_EQ(host.requests_for("/soundpack/a.ogg"), 1);
#ifndef OMBRITH_TEST_SCRIPTED_WEB_HOST_H
#define OMBRITH_TEST_SCRIPTED_WEB_HOST_H

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class scripted_web_host {
public:
  scripted_web_host() = default;
  // Stops the host: its connections are closed and its threads joined.
  ~scripted_web_host();
  scripted_web_host(const scripted_web_host &) = delete;
  scripted_web_host &operator=(const scripted_web_host &) = delete;

  // Listens on `address` ("127.0.0.1" or "::1") on a free port.
  bool start(const std::string &address = "127.0.0.1");
  void stop();
  int port() const { return port_; }
  const std::string &problem() const { return problem_; }

  // What a GET of `path` (as it is sent, percent-escapes included) answers:
  // 200 with the body; paths not served answer 404.
  void serve(const std::string &path, const std::string &body);
  // The body of `path` goes out at this many bytes a second (after the
  // header, which goes at once); 0 for full speed.
  void throttle(const std::string &path, int bytes_per_second);
  // The answer to `path` waits until release(path).
  void hold(const std::string &path);
  void release(const std::string &path);
  // Every connection is closed by the host after this many answers (0:
  // kept open for as long as the client likes).
  void close_after_answers(int answers);

  // Request lines so far ("GET /x HTTP/1.1"), in order of arrival.
  std::vector<std::string> request_lines() const;
  int requests_for(const std::string &path) const;
  int connections() const { return connections_; }
  // Answers whose body the client stopped taking (it closed the
  // connection) before the end.
  int dropped_answers() const { return dropped_; }
  // Waits until `path` has been asked for `count` times.
  bool wait_requests(const std::string &path, int count, double seconds) const;

private:
  struct answer {
    std::string body;
    int bytes_per_second = 0;
    bool held = false;
  };
  void accept_loop();
  void serve_connection(int fd);
  // Waits for `fd` to be readable (or the host to stop): true if readable.
  bool wait_readable(int fd, int ms) const;
  bool send_all(int fd, const char *data, size_t size);
  bool peer_closed(int fd) const;

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::string problem_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, answer> answers_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  int close_after_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<int> dropped_{0};
};

#endif
