// The connection to the desktop's speech service (speech-dispatcher). Every
// call returns at once: the requests go to a worker thread, which connects
// when speech is first asked for, hands the service one message at a time
// and reconnects the next time speech is asked for after the service went
// away. What is spoken, and when, is decided elsewhere (text/speech_decider.h).
#ifndef OMBRITH_AUDIO_SPEECH_SERVICE_H
#define OMBRITH_AUDIO_SPEECH_SERVICE_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class speech_service {
public:
  enum priority { PRIORITY_TEXT, PRIORITY_MESSAGE };

  speech_service();
  ~speech_service();
  speech_service(const speech_service &) = delete;
  speech_service &operator=(const speech_service &) = delete;

  // Speaks `text`; a message first cancels what is being spoken.
  void say(const std::string &text, priority p);
  // Stops the current speech.
  void cancel();
  // Speech rate, -100 (slowest) to 100.
  void set_rate(int rate);
  // Drops the connection (speech was switched off).
  void close();
  // Ends the worker, waiting at most `milliseconds`; false when it did not
  // end in time (a call into the service hangs): the object must then be
  // left alive, since the worker still uses it.
  bool stop(int milliseconds);

  // A message was handed to the service and has not ended yet.
  bool busy() const;
  // The problem the last connect attempt had ("" after a good connect);
  // `take_connect_error` returns it once.
  bool take_connect_error(std::string &error);
  // Messages handed to the service since the start, for tests and the benchmark.
  long messages_sent() const { return sent_.load(); }

private:
  struct request {
    enum kind { SAY, CANCEL, RATE, CLOSE, QUIT } what;
    std::string text;
    priority p;
    int value;
  };
  void run();
  bool ensure_connected();
  void disconnect();
  void post(request r);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<request> requests_;
  std::string connect_error_;
  bool connect_error_pending_ = false;
  bool finished_ = false;
  std::condition_variable finished_cv_;
  std::atomic<bool> busy_{false};
  std::atomic<long> sent_{0};
  std::atomic<long long> busy_since_usec_{0};
  std::atomic<long> current_msg_{-1};
  std::atomic<long> done_msg_{-1};
  friend struct speech_service_callbacks;
  void *connection_ = nullptr;  // SPDConnection, used by the worker only
  int rate_ = 0;
  std::thread worker_;
};

#endif
