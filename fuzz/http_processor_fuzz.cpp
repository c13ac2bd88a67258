// Random bytes into the HTTP engine, in either role, in blocks cut at random
// points: as a client that sent a GET (responses, chunked or not, with or
// without a length) or as a server (requests; each complete request gets a
// response with a body). Checks what the callbacks are given, and that the
// same bytes fed as one block give the same callbacks, the same result and
// the same outgoing bytes.
//
// Build (clang): cmake -S . -B build-fuzz -G Ninja -DOMBRITH_FUZZ=ON ...
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/http_processor fuzz-corpus/
//      build-fuzz/fuzz_http_processor_fuzz -max_total_time=600 fuzz-corpus/http_processor
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "update/http_processor.h"
#include "util/debug_log.h"

namespace {

void check(bool ok)
{
  if (!ok)
    __builtin_trap();
}

bool terminated_within(const char *text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

struct options {
  bool client = true;
  bool http10 = false;
  bool chunked_tx = false;
  bool expect_continue = false;
  bool refuse_data = false; // the data callback refuses at a body byte 'R'
  int response_body = 0;    // server role: the size of each response body
};

struct session {
  vesk_http_data_processor_oline p;
  options opt;
  std::vector<std::string> events;
  std::string sent;
  int body_left = 0;

  explicit session(const options &o) : opt(o)
  {
    p.user_data = this;
    p.force_http10 = o.http10;
    p.allow_chunked_tx = o.chunked_tx;
    p.use_expect_continue = o.expect_continue;
    p.set_cookie_prefix("om_");
    p.connection_close_callback = [](vesk_http_data_processor_oline *, void *u) {
      static_cast<session *>(u)->events.push_back("close");
    };
    p.message_header_callback = [](vesk_http_data_processor_oline *q, void *u) {
      session *s = static_cast<session *>(u);
      check(terminated_within(q->request_method, sizeof(q->request_method)));
      check(terminated_within(q->request_path, sizeof(q->request_path)));
      check(terminated_within(q->request_host, sizeof(q->request_host)));
      check(terminated_within(q->request_query, sizeof(q->request_query)));
      check(terminated_within(q->reason, sizeof(q->reason)));
      check(terminated_within(q->transfer_encoding, sizeof(q->transfer_encoding)));
      check(terminated_within(q->content_type_text, sizeof(q->content_type_text)));
      check(q->content_length >= -1);
      s->events.push_back("header " + std::to_string(q->status) + " " + q->request_method + " " + q->request_path +
                          " " + q->request_query + " " + std::to_string(q->content_length));
      return 1;
    };
    p.content_body_callback = [](vesk_http_data_processor_oline *q, void *u) {
      session *s = static_cast<session *>(u);
      s->events.push_back("body");
      if (!q->is_client && q->request_method[0]) {
        // A request is complete: answer it.
        s->body_left = s->opt.response_body;
        int queued = q->send_response(200, HTTP_CONTENT_OCTET_STREAM, s->opt.response_body, "OK");
        s->events.push_back("answered " + std::to_string(queued));
      }
      return 1;
    };
    p.content_data_callback = [](vesk_http_data_processor_oline *, void *u, const char *data, int length) {
      session *s = static_cast<session *>(u);
      check(length > 0);
      std::string bytes(data, (size_t)length);
      // Refusing at a byte 'R' (recorded up to there) refuses at the same
      // point of the body however it was cut into blocks.
      size_t refuse_at = s->opt.refuse_data ? bytes.find('R') : std::string::npos;
      if (refuse_at != std::string::npos)
        bytes.resize(refuse_at + 1);
      if (!s->events.empty() && s->events.back().compare(0, 5, "data ") == 0)
        s->events.back() += bytes;
      else
        s->events.push_back("data " + bytes);
      return refuse_at == std::string::npos ? 1 : 0;
    };
    p.content_body_get_tx_data_callback = [](vesk_http_data_processor_oline *, void *u, char *buffer, int size) {
      session *s = static_cast<session *>(u);
      check(size > 0);
      if (s->body_left == 0)
        return -1;
      int n = std::min(size, s->body_left);
      std::memset(buffer, 'b', (size_t)n);
      s->body_left -= n;
      return n;
    };
    if (o.client) {
      p.close_requested = 1;
      check(p.start_http_GET("web.example", "/soundpack/a b%.ogg") == 1);
    }
  }

  // Everything queued for sending, in small pieces.
  void drain()
  {
    char buffer[97];
    int n;
    while ((n = p.get_tx_data_block(buffer, sizeof(buffer))) > 0) {
      check(n <= (int)sizeof(buffer));
      sent.append(buffer, (size_t)n);
    }
  }

  // Feeds the block; false once the engine stops taking input.
  int feed(const std::string &bytes, size_t from, size_t to)
  {
    int r = p.process_rx_data_block(bytes.data() + from, (int)(to - from));
    check(r == 1 || r == 0 || r == -1);
    drain();
    return r;
  }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_client_debug_log_level = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzedDataProvider input(data, size);
  options o;
  uint8_t flags = input.ConsumeIntegral<uint8_t>();
  o.client = !(flags & 1);
  o.http10 = flags & 2;
  o.chunked_tx = flags & 4;
  o.expect_continue = flags & 8;
  o.refuse_data = flags & 16;
  bool close_at_end = flags & 32;
  o.response_body = input.ConsumeIntegralInRange<int>(0, 3000);
  int cut_count = input.ConsumeIntegralInRange<int>(0, 16);
  std::vector<size_t> cuts;
  for (int i = 0; i < cut_count; ++i)
    cuts.push_back(input.ConsumeIntegral<uint16_t>());
  std::string stream = input.ConsumeRemainingBytesAsString();
  for (size_t &c : cuts)
    c = stream.empty() ? 0 : c % (stream.size() + 1);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(stream.size());

  session split(o);
  split.drain();
  size_t at = 0;
  int split_result = 1;
  for (size_t c : cuts) {
    if (c == at)
      continue; // an empty block is refused by design
    split_result = split.feed(stream, at, c);
    at = c;
    if (split_result != 1)
      break;
    // Once the engine has closed the connection its owner reads no more;
    // fed whole, the rest was read before that point came.
    if (at < stream.size() &&
        std::find(split.events.begin(), split.events.end(), "close") != split.events.end())
      return 0;
  }

  session whole(o);
  whole.drain();
  int whole_result = stream.empty() ? 1 : whole.feed(stream, 0, stream.size());

  if (close_at_end) {
    split.p.indicate_connection_closed();
    whole.p.indicate_connection_closed();
    split.drain();
    whole.drain();
  }
  // Fed whole, many pipelined requests can fill the outgoing queue past its
  // high-water mark, which holds back later responses (and makes a later
  // error response impossible, which is fatal): only below that do both
  // ways promise the same.
  auto held_back = [&](const session &s) {
    size_t answers = (size_t)std::count(s.events.begin(), s.events.end(), "answered 1");
    return answers * (size_t)(o.response_body + 256) >= 60000 || s.sent.size() >= 60000 ||
           std::find(s.events.begin(), s.events.end(), "answered 0") != s.events.end();
  };
  if (!held_back(split) && !held_back(whole)) {
    check(split_result == whole_result);
    check(split.events == whole.events);
    // A failure drops what is still queued: a response drained between
    // blocks went out before the bad bytes came, fed whole it did not.
    if (whole.p.failed)
      check(split.sent.compare(0, whole.sent.size(), whole.sent) == 0);
    else
      check(split.sent == whole.sent);
    check(split.p.failed == whole.p.failed);
  }
  // A processor that failed sends nothing more.
  if (split.p.failed) {
    char buffer[16];
    check(split.p.get_tx_data_block(buffer, sizeof(buffer)) == -1);
  }
  return 0;
}
