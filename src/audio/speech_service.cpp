/*
 * Runs speech requests on one worker thread that owns the speech-dispatcher connection. say,
 * cancel, set_rate and close only queue a request under mutex_ and wake the worker, which carries
 * the requests out in order. The connection is opened by the first SAY after start, or after a
 * failure dropped it. The service's end and cancel notifications arrive on the library's own
 * thread in speech_service_callbacks, which compares message ids to clear busy_.
 */
#include "audio/speech_service.h"

#include <chrono>
#include <cstdlib>

#include <libspeechd.h>

#include "util/debug_log.h"

namespace {

// The service's notifications carry no user pointer; there is one service
// object in the client.
std::atomic<speech_service *> notified_service{nullptr};

long long now_usec()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A message whose end never comes (a lost notification) holds the queue
// for at most this long.
const long long BUSY_LIMIT_USEC = 30LL * 1000 * 1000;

} // namespace

struct speech_service_callbacks {
  // Runs on the library's thread for both end and cancel. done_msg_ only grows: the
  // compare-exchange retries until it stores the larger id or finds a larger one already there, so
  // a late notification for an older message cannot lower it.
  static void message_done(size_t msg_id, size_t, SPDNotificationType)
  {
    speech_service *s = notified_service.load();
    if (!s)
      return;
    long id = static_cast<long>(msg_id);
    long done = s->done_msg_.load();
    while (id > done && !s->done_msg_.compare_exchange_weak(done, id)) {
    }
    // Only the end of the message last handed over clears busy_; the end of an earlier, cancelled
    // message leaves the newer one counted as busy.
    if (id == s->current_msg_.load())
      s->busy_ = false;
  }
};

speech_service::speech_service()
{
  notified_service = this;
  worker_ = std::thread([this] { run(); });
}

speech_service::~speech_service()
{
  stop(-1);
  notified_service = nullptr;
}

bool speech_service::stop(int milliseconds)
{
  if (!worker_.joinable())
    return true;
  // QUIT goes behind the requests already queued, so those are carried out first; a negative wait
  // skips the timed wait and simply joins.
  post(request{request::QUIT, "", PRIORITY_TEXT, 0});
  if (milliseconds >= 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!finished_cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return finished_; }))
      return false;
  }
  worker_.join();
  return true;
}

void speech_service::post(request r)
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
  }
  wake_.notify_one();
}

void speech_service::say(const std::string &text, priority p)
{
  // Marked busy now, so that the next line waits for this one.
  busy_since_usec_ = now_usec();
  busy_ = true;
  post(request{request::SAY, text, p, 0});
}

void speech_service::cancel() { post(request{request::CANCEL, "", PRIORITY_TEXT, 0}); }

void speech_service::set_rate(int rate) { post(request{request::RATE, "", PRIORITY_TEXT, rate}); }

void speech_service::close()
{
  busy_ = false;
  post(request{request::CLOSE, "", PRIORITY_TEXT, 0});
}

bool speech_service::busy() const
{
  if (!busy_)
    return false;
  // A message started more than BUSY_LIMIT_USEC (30 s) ago no longer counts as busy, even with
  // busy_ still set; one started 31 s ago reads as not busy.
  return now_usec() - busy_since_usec_.load() < BUSY_LIMIT_USEC;
}

bool speech_service::take_connect_error(std::string &error)
{
  std::lock_guard<std::mutex> lock(mutex_);
  // Each failed connect overwrites the text, and it is handed out once, after which the flag is
  // cleared.
  if (!connect_error_pending_)
    return false;
  connect_error_pending_ = false;
  error = connect_error_;
  return true;
}

bool speech_service::ensure_connected()
{
  if (connection_)
    return true;
  char *error = nullptr;
  // The address comes from SPEECHD_ADDRESS or the user's runtime directory;
  // the service is started on demand where the desktop allows it.
  SPDConnection *c = spd_open2("ombrith", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  if (!c) {
    std::string text = error ? error : "unknown error";
    std::free(error);
    vesk_client_debug_log_function("speech: cannot connect to the speech service: %s", text.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    connect_error_ = text;
    connect_error_pending_ = true;
    return false;
  }
  std::free(error);
  // End and cancel both go to message_done, so a cancelled message frees the queue like a finished
  // one.
  c->callback_end = speech_service_callbacks::message_done;
  c->callback_cancel = speech_service_callbacks::message_done;
  spd_set_notification_on(c, SPD_END);
  spd_set_notification_on(c, SPD_CANCEL);
  // A rate set while disconnected was only stored in rate_, so each new connection applies it
  // here.
  spd_set_voice_rate(c, rate_);
  connection_ = c;
  return true;
}

void speech_service::disconnect()
{
  if (connection_)
    spd_close(static_cast<SPDConnection *>(connection_));
  connection_ = nullptr;
}

void speech_service::run()
{
  for (;;) {
    request r;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return !requests_.empty(); });
      r = std::move(requests_.front());
      requests_.pop_front();
    }
    switch (r.what) {
    case request::QUIT: {
      disconnect();
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
      finished_cv_.notify_all();
      return;
    }
    case request::CLOSE:
      disconnect();
      break;
    case request::RATE:
      rate_ = r.value;
      if (connection_ && spd_set_voice_rate(static_cast<SPDConnection *>(connection_), rate_) != 0)
        disconnect();
      break;
    case request::CANCEL:
      busy_ = false;
      if (connection_ && spd_cancel(static_cast<SPDConnection *>(connection_)) != 0)
        disconnect();
      break;
    case request::SAY: {
      if (!ensure_connected()) {
        busy_ = false;
        break;
      }
      SPDConnection *c = static_cast<SPDConnection *>(connection_);
      // A message-priority request first cancels the current speech; plain text does not.
      if (r.p == PRIORITY_MESSAGE)
        spd_cancel(c);
      int id = spd_say(c, r.p == PRIORITY_MESSAGE ? SPD_MESSAGE : SPD_TEXT, r.text.c_str());
      if (id < 0) {
        // The service went away: the next request connects again.
        vesk_client_debug_log_function("speech: the speech service stopped answering");
        disconnect();
        busy_ = false;
        break;
      }
      // Example: spd_say returns 7, but message_done already raised done_msg_ to 7 before this
      // store; current_msg_ did not match at that point, so the check below clears busy_.
      current_msg_ = id;
      // The end may have been notified before the id was known.
      if (done_msg_.load() >= id)
        busy_ = false;
      ++sent_;
      break;
    }
    }
  }
}
