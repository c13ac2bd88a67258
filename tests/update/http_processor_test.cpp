// The HTTP engine without a socket: the exact bytes of the messages it
// builds, and what its callbacks report for received messages fed whole,
// byte by byte and split in two at every position.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "update/http_processor.h"
#include "test_support.h"

namespace {

// Drives one processor and records its callbacks as text events; adjacent
// data events are merged so that any split of the input compares equal.
struct recorder {
  vesk_http_data_processor_oline p;
  std::vector<std::string> events;
  std::string tx_body;   // produced for an outgoing body
  size_t tx_at = 0;
  int refuse_header = 0; // the header callback refuses

  recorder()
  {
    // Set before any callback can fire, because every lambda below gets the recorder back only by
    // casting this pointer.
    p.user_data = this;
    // The lambdas capture nothing so they convert to plain function pointers; all state reaches
    // them through the void pointer instead.
    p.connection_close_callback = [](vesk_http_data_processor_oline *, void *u) {
      static_cast<recorder *>(u)->events.push_back("close");
    };
    p.message_header_callback = [](vesk_http_data_processor_oline *q, void *u) {
      recorder *r = static_cast<recorder *>(u);
      // The side that did not parse a field reports it as 0 or empty: a response gives "header 200
      // " with two trailing spaces, and a request gives "header 0 POST in".
      r->events.push_back("header " + std::to_string(q->status) + " " + q->request_method + " " + q->request_path);
      // Returning 0 refuses the message, which the refusing-callback test expects to fail the
      // processor.
      return r->refuse_header ? 0 : 1;
    };
    p.content_body_callback = [](vesk_http_data_processor_oline *, void *u) {
      static_cast<recorder *>(u)->events.push_back("body");
      return 1;
    };
    p.content_data_callback = [](vesk_http_data_processor_oline *, void *u, const char *data, int length) {
      recorder *r = static_cast<recorder *>(u);
      std::string bytes(data, (size_t)length);
      // Only the first five characters are compared, so a data event is extended until some other
      // event comes between; "hel" then "lo" end up as the single event "data hello".
      if (!r->events.empty() && r->events.back().compare(0, 5, "data ") == 0)
        r->events.back() += bytes;
      else
        r->events.push_back("data " + bytes);
      return 1;
    };
    // Serves the outgoing body in pieces from tx_body; returning -1 means nothing is left, which
    // is what makes a POST whose body ends short fail.
    p.content_body_get_tx_data_callback = [](vesk_http_data_processor_oline *, void *u, char *buffer, int size) {
      recorder *r = static_cast<recorder *>(u);
      size_t left = r->tx_body.size() - r->tx_at;
      if (left == 0)
        return -1;
      // Hands out at most `size` bytes per call; with a 7-byte buffer and 10 bytes left, the calls
      // give 7, then 3, then -1.
      size_t n = left < (size_t)size ? left : (size_t)size;
      r->tx_body.copy(buffer, n, r->tx_at);
      r->tx_at += n;
      return (int)n;
    };
  }

  // Feeds the bytes in blocks of at most `block` bytes (0: one block); the
  // first result that is not 1, or 1.
  int feed(const std::string &bytes, size_t block = 0)
  {
    // Block 0 means one block holding all the input; empty input runs the loop zero times and
    // returns 1.
    if (block == 0)
      block = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += block) {
      // The last block takes the remainder: 5 bytes in blocks of 2 are fed as 2, 2 and 1.
      size_t n = std::min(block, bytes.size() - at);
      int r = p.process_rx_data_block(bytes.data() + at, (int)n);
      // Nothing more is fed after a result other than 1, so tests see the code of the block that
      // stopped the processor.
      if (r != 1)
        return r;
    }
    return 1;
  }

  // Everything queued for sending.
  std::string drain()
  {
    std::string out;
    // With a 7-byte buffer, any message longer than 7 bytes comes out over several calls, so
    // queued output is taken in parts.
    char buffer[7];
    int n;
    // Stops on 0 or a negative result; a processor that has failed yields an empty string.
    while ((n = p.get_tx_data_block(buffer, sizeof(buffer))) > 0)
      out.append(buffer, (size_t)n);
    return out;
  }
};

// Runs the bytes through a fresh recorder. As a client it first starts a GET and throws the
// request bytes away so the input is taken as the response; `result`, when given, receives feed's
// return code.
std::vector<std::string> events_of(const std::string &bytes, bool client, size_t block = 0, int *result = nullptr)
{
  recorder r;
  if (client) {
    // With close requested, the client cases end their events with "close"; the tests that leave
    // it unset get no such event.
    r.p.close_requested = 1;
    r.p.start_http_GET("h", "/x");
    r.drain();
  }
  int got = r.feed(bytes, block);
  if (result)
    *result = got;
  return r.events;
}

} // namespace

TEST(HttpRequest, GetIsBuiltExactlyWithItsPathEscaped)
{
  // Each path is expected with control bytes, high bytes, space and ? = & # % + written as
  // lowercase %xx, while - . _ ~ letters, digits and / pass through; an empty or null path goes
  // out as "/".
  struct {
    const char *path;
    const char *sent;
  } cases[] = {
      {"/soundpack/a b.ogg", "/soundpack/a%20b.ogg"},
      {"/caf\xe9", "/caf%e9"},
      {"/tab\there\x7f", "/tab%09here%7f"},
      // Nothing in a name can end the path or start a query or an escape.
      {"/a?b=1&c#d", "/a%3fb%3d1%26c%23d"},
      {"/100%/x+y.ogg", "/100%25/x%2by.ogg"},
      {"/-._~AZaz09/", "/-._~AZaz09/"},
      {"", "/"},
      {nullptr, "/"},
  };
  for (const auto &c : cases) {
    recorder r;
    r.p.close_requested = 1;
    // The header lines are checked byte for byte and in order: Host, Content-Length 0,
    // Accept-Encoding identity, then Connection close from close_requested.
    ASSERT_EQ(1, r.p.start_http_GET("www.example.org", c.path));
    EXPECT_EQ(std::string("GET ") + c.sent +
                  " HTTP/1.1\r\nHost: www.example.org\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n"
                  "Connection: close\r\n\r\n",
              r.drain());
    // Starting a request makes the processor a client, and close_requested makes it close once the
    // response has been received.
    EXPECT_EQ(1, r.p.is_client);
    EXPECT_EQ(1, r.p.close_after_rx);
  }
}

TEST(HttpRequest, HeadAndPostAndTheOptionalHeaderFields)
{
  recorder head;
  // force_http10 changes the request line to HTTP/1.0; the HEAD path "/a b" is expected unescaped,
  // unlike a GET path.
  head.p.force_http10 = 1;
  head.p.use_expect_continue = 1;
  // The credentials add an Authorization line after Content-Length; use_expect_continue adds
  // Expect just before Connection.
  ASSERT_TRUE(head.p.set_basic_authenticaion_credentials("user", "pass"));
  ASSERT_EQ(1, head.p.start_http_HEAD("h", "/a b"));
  EXPECT_EQ("HEAD /a b HTTP/1.0\r\nHost: h\r\nContent-Length: 0\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"
            "Accept-Encoding: identity\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n",
            head.drain());

  // A body of known length goes out plain, or chunked when allowed.
  for (int chunked = 0; chunked < 2; ++chunked) {
    recorder post;
    // When chunking is allowed the 10 bytes go out as one chunk of size "a", which is 10 in hex,
    // followed by the zero-size last chunk, and Transfer-Encoding replaces Content-Length.
    post.p.allow_chunked_tx = chunked;
    post.tx_body = "0123456789";
    // The POST pulls its body through the tx-data callback; exactly the declared 10 bytes are
    // available here.
    ASSERT_EQ(1, post.p.start_http_POST("h", "/form", HTTP_CONTENT_FORM_URLENCODED, 10));
    std::string head_text = "POST /form HTTP/1.1\r\nHost: h\r\n"
                            "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n";
    EXPECT_EQ(chunked ? head_text + "Transfer-Encoding: chunked\r\nAccept-Encoding: identity\r\n\r\n"
                                    "a\r\n0123456789\r\n0\r\n\r\n"
                      : head_text + "Content-Length: 10\r\nAccept-Encoding: identity\r\n\r\n0123456789",
              post.drain());
  }

  // A body that ends short of its length fails the processor.
  recorder short_body;
  short_body.tx_body = "abc";
  // The callback returns -1 after 3 of the 10 bytes, so the POST returns 0 and the processor is
  // left failed.
  EXPECT_EQ(0, short_body.p.start_http_POST("h", "/", HTTP_CONTENT_TEXT_PLAIN, 10));
  EXPECT_EQ(1, short_body.p.failed);
}

TEST(HttpRequest, ASecondRequestWaitsForTheFirstAndAnOverlongOneIsRefused)
{
  recorder r;
  r.p.close_requested = 1;
  ASSERT_EQ(1, r.p.start_http_GET("h", "/"));
  // While the first request waits for its response, a second start is refused with 0 and queues
  // nothing.
  EXPECT_EQ(0, r.p.start_http_GET("h", "/again")); // refused until the response is in
  r.drain();
  // A complete response with a zero-length body frees the processor for the next request.
  ASSERT_EQ(1, r.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(1, r.p.start_http_GET("h", "/again"));

  recorder body;
  body.tx_body = std::string(100000, 'x');
  // The large body keeps the POST message incomplete, so the GET that follows is refused and the
  // refusal is logged.
  ASSERT_EQ(1, body.p.start_http_POST("h", "/", HTTP_CONTENT_TEXT_PLAIN, 100000));
  log_capture log;
  EXPECT_EQ(0, body.p.start_http_GET("h", "/"));
  EXPECT_NE(std::string::npos, log.text().find("Error in vesk_http_data_processor_oline, attempt to 'start_http_GET' "
                                               "without completing previous message."));

  recorder longest;
  // A path of 5991 bytes is expected to be too long: the GET returns 0 and nothing is queued to
  // send.
  EXPECT_EQ(0, longest.p.start_http_GET("h", ("/" + std::string(5990, 'a')).c_str()));
  EXPECT_EQ("", longest.drain());
}

TEST(HttpResponse, CallbacksDoNotDependOnHowTheBytesAreSplit)
{
  const std::string hello = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  struct {
    const char *name;
    std::string bytes;
    std::vector<std::string> events;
    // result is feed's return for the whole input: 1 accepted, -1 failed. A failing case keeps the
    // events reported before the error; the chunk of size 2 reports "data he" and then fails
    // because "llo" is not a line end.
    int result;
  } cases[] = {
      {"length", hello, {"header 200  ", "data hello", "body", "close"}, 1},
      {"one chunk then the last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       {"header 200  ", "data hello", "body", "close"},
       1},
      {"chunks with extensions",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n",
       {"header 200  ", "data hello", "body", "close"},
       1},
      {"chunk size zz", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", {"header 200  "}, -1},
      {"chunk data not followed by its line end",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n",
       {"header 200  ", "data he"},
       -1},
      {"304 with a length has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 100\r\n\r\n",
       {"header 304  ", "body", "close"}, 1},
      {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", {"header 204  ", "body", "close"}, 1},
      {"100 continue before the answer", "HTTP/1.1 100 Continue\r\n\r\n" + hello,
       {"header 100  ", "body", "header 200  ", "data hello", "body", "close"}, 1},
      {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 5\n\nhello", {"header 200  ", "data hello", "body", "close"},
       1},
      {"no white space after the colon: another header",
       "HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello and more",
       {"header 200  ", "data hello and more"},
       1},
      {"a length that is not a number", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\n", {}, -1},
      {"a status line without a status", "HTTP/1.1 OK\r\n\r\n", {}, -1},
      {"a request sent to a client", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", {}, -1},
      {"empty lines before the status line are skipped", "\r\n\r\n" + hello,
       {"header 200  ", "data hello", "body", "close"}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int result = 0;
    // Events must match whether the input comes whole, byte by byte, or split in two at every
    // position; the result code is checked only for the whole feed.
    EXPECT_EQ(c.events, events_of(c.bytes, true, 0, &result));
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.events, events_of(c.bytes, true, 1)) << "byte by byte";
    // Every cut from 1 to size-1 leaves both halves non-empty.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      recorder r;
      r.p.close_requested = 1;
      r.p.start_http_GET("h", "/x");
      r.drain();
      // The second half is fed only if the first was accepted, matching feed's stop on the first
      // error.
      if (r.feed(c.bytes.substr(0, cut)) == 1)
        r.feed(c.bytes.substr(cut));
      ASSERT_EQ(c.events, r.events) << "split at " << cut;
    }
  }
}

TEST(HttpResponse, BytesBeyondTheLengthStartTheNextMessage)
{
  recorder r;
  // No close is requested here, so the events end with "body" and have no "close".
  r.p.start_http_GET("h", "/");
  r.drain();
  // Three bytes follow the 5-byte body.
  ASSERT_EQ(1, r.feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloXYZ"));
  EXPECT_EQ((std::vector<std::string>{"header 200  ", "data hello", "body"}), r.events);
  EXPECT_EQ(5, r.p.rx_body_received);
  // The surplus is kept in the line buffer as the start of the next message rather than reported
  // as data.
  EXPECT_STREQ("XYZ", r.p.line.text);
  EXPECT_EQ(0, r.p.rx_in_body);
}

TEST(HttpResponse, ABodyWithoutLengthRunsUntilTheConnectionCloses)
{
  recorder r;
  r.p.start_http_GET("h", "/");
  r.drain();
  // With neither a length nor chunking, every received byte is body data, including text that
  // looks like a new status line.
  ASSERT_EQ(1, r.feed("HTTP/1.1 200 OK\r\n\r\nsome"));
  ASSERT_EQ(1, r.feed(" more\r\n\r\nHTTP/1.1 200 OK\r\n"));
  EXPECT_EQ((std::vector<std::string>{"header 200  ", "data some more\r\n\r\nHTTP/1.1 200 OK\r\n"}), r.events);
  // Only the report that the connection closed ends such a body, which brings the "body" event.
  r.p.indicate_connection_closed();
  EXPECT_EQ("body", r.events.back());

  // A HEAD request's answer has no body whatever its length says.
  recorder head;
  head.p.start_http_HEAD("h", "/");
  head.drain();
  // Content-Length 100 is ignored for an answer to HEAD: header and body events come with no data.
  ASSERT_EQ(1, head.feed("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"));
  EXPECT_EQ((std::vector<std::string>{"header 200  ", "body"}), head.events);
}

TEST(HttpResponse, ARefusingCallbackFailsTheProcessorForGood)
{
  recorder r;
  r.refuse_header = 1;
  r.p.start_http_GET("h", "/");
  r.drain();
  // The header callback returns 0, so the whole feed fails with -1 and the data byte is never
  // reported.
  EXPECT_EQ(-1, r.feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"));
  // Any later input is refused as well.
  EXPECT_EQ(-1, r.feed("more"));
  char buffer[8];
  // Output also stays failed: nothing more can be taken for sending.
  EXPECT_EQ(-1, r.p.get_tx_data_block(buffer, sizeof(buffer)));
  // Even zero-length input gives -1 once the processor has failed.
  EXPECT_EQ(-1, r.p.process_rx_data_block("x", 0));
}

TEST(HttpVersion, TheVersionNumbers)
{
  struct {
    const char *text;
    int version;
  } cases[] = {{"HTTP/1.0", 10}, {"http/1.1", 11}, {"HTTP/0.9", 0}, {"HTTP/1.2", 20},
               {"HTTP/2.0", 20}, {"HTTP/", 20},    {"HTTP/0", 20},   {"FTP/1.0", 20}};
  log_capture quiet;
  for (const auto &c : cases)
    EXPECT_EQ(c.version, vesk_http_data_processor_oline::try_extract_http_version_number(c.text)) << c.text;
  // The content type is matched without regard to case and stops before the parameters.
  EXPECT_EQ(HTTP_CONTENT_JSON, vesk_http_data_processor_oline::try_extract_content_type_index("Application/JSON; x"));
  EXPECT_EQ(HTTP_CONTENT_UNKNOWN, vesk_http_data_processor_oline::try_extract_content_type_index("image/png"));
  EXPECT_STREQ("binary/unknown", vesk_http_data_processor_oline::lookup_content_type_string(5));
}

TEST(HttpServer, RequestLinesAndHeaderFieldsAreParsed)
{
  struct {
    const char *request;
    const char *method, *host, *path, *query;
    // Expected: the path drops its leading slashes and keeps its %-escapes, so "//double" gives
    // "double"; the query is the text after "?"; an absolute URI supplies the host, and the host
    // may be empty.
    int version;
  } cases[] = {
      {"GET /soundpack/a%20b.ogg?x=1 HTTP/1.1\r\nHost: web.example\r\n\r\n", "GET", "web.example",
       "soundpack/a%20b.ogg", "x=1", 11},
      {"HEAD http://web.example:8080/dir/file HTTP/1.0\r\nHost: web.example:8080\r\n\r\n", "HEAD",
       "web.example:8080", "dir/file", "", 10},
      {"GET //double HTTP/1.1\r\n\r\n", "GET", "", "double", "", 11},
  };
  for (const auto &c : cases) {
    recorder r;
    // A recorder that has started no request takes its input as a request, acting as the server
    // side.
    ASSERT_EQ(1, r.feed(c.request)) << c.request;
    EXPECT_STREQ(c.method, r.p.request_method);
    EXPECT_STREQ(c.host, r.p.request_host);
    EXPECT_STREQ(c.path, r.p.request_path);
    EXPECT_STREQ(c.query, r.p.request_query);
    EXPECT_EQ(c.version, r.p.version);
    // A request without a body still ends with the "body" event.
    EXPECT_EQ("body", r.events.back());
  }

  recorder cookies;
  // Only cookies whose names start with the prefix are kept, matched regardless of case and stored
  // without it: om_sid and OM_Lang are found as sid and lang, other is not found.
  cookies.p.set_cookie_prefix("om_");
  ASSERT_EQ(1, cookies.feed("GET / HTTP/1.1\r\nCookie: om_sid=abc; other=1; OM_Lang=en\r\n\r\n"));
  EXPECT_STREQ("abc", cookies.p.get_received_cookie_value("sid"));
  EXPECT_STREQ("en", cookies.p.get_received_cookie_value("lang"));
  EXPECT_EQ(nullptr, cookies.p.get_received_cookie_value("other"));
  // Removing also ignores case, returns 1 here, and the cookie is gone afterwards.
  EXPECT_EQ(1, cookies.p.destroy_received_cookie("SID"));
  EXPECT_EQ(nullptr, cookies.p.get_received_cookie_value("sid"));
}

TEST(HttpServer, ABadRequestGetsA400AndInputStops)
{
  const char *bad[] = {
      "GET /no-version\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
      "GET http://one/ HTTP/1.1\r\nHost: two\r\n\r\n",
      "GET / HTTP/1.1\r\nExpect: something\r\n\r\n",
  };
  log_capture quiet;
  for (const char *request : bad) {
    recorder r;
    // Each bad request makes feed return 0 rather than -1, queues a 400 answer and reports the
    // close.
    EXPECT_EQ(0, r.feed(request)) << request;
    // Once stopped, even a well-formed request gets 0.
    EXPECT_EQ(0, r.feed("GET / HTTP/1.1\r\n\r\n")) << "input stays stopped";
    EXPECT_EQ("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", r.drain()) << request;
    EXPECT_EQ((std::vector<std::string>{"close"}), r.events) << request;
    // Once the answer is out the processor is done.
    char buffer[8];
    // After the 400 has been taken, nothing further comes out: -1.
    EXPECT_EQ(-1, r.p.get_tx_data_block(buffer, sizeof(buffer)));
  }

  recorder response;
  // The server side fails with -1 when it is fed a response.
  EXPECT_EQ(-1, response.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")) << "a server fails on a response";
}

TEST(HttpServer, ResponsesAreBuiltAndTheConnectionClosesWhenAsked)
{
  recorder r;
  // The header has not ended yet because its blank line is missing.
  ASSERT_EQ(1, r.feed("GET /f HTTP/1.1\r\nConnection: close\r\n"));
  EXPECT_EQ("", r.drain()) << "nothing to send while the request is still coming";
  // No callback fires before the blank line, and in particular no close.
  EXPECT_TRUE(r.events.empty()) << "and the connection stays open";
  ASSERT_EQ(1, r.feed("\r\n"));
  r.tx_body = "hello";
  r.p.create_outgoing_cookie("sid", "42", "example.org", 600, 1);
  // The prefix is set after the cookie was created, yet it appears in Set-Cookie, so it is applied
  // when the response is built.
  r.p.set_cookie_prefix("om_");
  // The request asked for Connection: close, so the response carries it and the "close" event
  // follows once the response has been taken.
  ASSERT_EQ(1, r.p.send_response(200, HTTP_CONTENT_TEXT_HTML, 5, "OK"));
  EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 5\r\nConnection: close\r\n"
            "Set-Cookie: om_sid=42; Domain=example.org; Path=/; Max-Age=600; HttpOnly; Secure\r\n\r\nhello",
            r.drain());
  EXPECT_EQ("close", r.events.back());

  struct {
    const char *request;
    int chunked;
    // HEAD gets the headers with the length but no body. An HTTP/1.1 GET that allows chunking gets
    // one chunk of size "b", which is 11 in hex. The HTTP/1.0 request gets Content-Length and
    // Connection close although chunking is allowed.
    std::string response;
  } cases[] = {
      {"HEAD /f HTTP/1.1\r\n\r\n", 0,
       "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream; charset=utf-8\r\nContent-Length: 11\r\n\r\n"},
      {"GET /f HTTP/1.1\r\n\r\n", 1,
       "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream; charset=utf-8\r\nTransfer-Encoding: "
       "chunked\r\n\r\nb\r\nhello world\r\n0\r\n\r\n"},
      {"GET /f HTTP/1.0\r\n\r\n", 1,
       "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream; charset=utf-8\r\nContent-Length: 11\r\n"
       "Connection: close\r\n\r\nhello world"},
  };
  for (const auto &c : cases) {
    recorder s;
    s.p.allow_chunked_tx = c.chunked;
    // force_http10 is set for the 1.0 request, whose expected answer uses HTTP/1.0.
    s.p.force_http10 = std::string(c.request).find("1.0") != std::string::npos;
    ASSERT_EQ(1, s.feed(c.request));
    s.tx_body = "hello world";
    ASSERT_EQ(1, s.p.send_response(200, HTTP_CONTENT_OCTET_STREAM, 11, "OK"));
    EXPECT_EQ(c.response, s.drain()) << c.request;
  }

  // A POST gets "100 continue" first, then its body arrives.
  recorder post;
  // Header and body come in one feed; the request has no Expect field.
  ASSERT_EQ(1, post.feed("POST /in HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"));
  EXPECT_EQ((std::vector<std::string>{"header 0 POST in", "data abc", "body"}), post.events);
  // A "100 continue" answer is queued for the POST anyway.
  EXPECT_EQ("HTTP/1.1 100 continue\r\nContent-Length: 0\r\n\r\n", post.drain());

  recorder others;
  // Fixed answers can be queued back to back without any request, each with Content-Length 0.
  ASSERT_EQ(1, others.p.send_response_301_moved_permanently("http://elsewhere/"));
  ASSERT_EQ(1, others.p.send_response_501_unimplemented());
  // The empty argument adds nothing to the 413 answer.
  ASSERT_EQ(1, others.p.send_response_413_content_too_large(""));
  EXPECT_EQ("HTTP/1.1 301 Moved Permanently\r\nLocation: http://elsewhere/\r\nContent-Length: 0\r\n\r\n"
            "HTTP/1.1 501 Unimplemented\r\nContent-Length: 0\r\n\r\n"
            "HTTP/1.1 413 Content Body Too Large\r\nContent-Length: 0\r\n\r\n",
            others.drain());
}

TEST(HttpCookies, OverlongPartsAreRefused)
{
  recorder r;
  log_capture log;
  // A 32-character prefix is refused with 0 and logged.
  EXPECT_EQ(0, r.p.set_cookie_prefix(std::string(32, 'p').c_str()));
  // Both pairs are counted although the 64-character key and the 256-character value are each
  // refused and logged.
  EXPECT_EQ(2, r.p.extract_received_cookies((std::string(64, 'k') + "=v short=" + std::string(256, 'v')).c_str()));
  EXPECT_NE(std::string::npos, log.text().find("Error in vesk_http_cookie::set_key() - incoming string '"));
  EXPECT_NE(std::string::npos, log.text().find("Error in vesk_http_cookie::set_value() - incoming string '"));
  EXPECT_NE(std::string::npos, log.text().find("Error in vesk_http_cookie::set_cookie_prefix() - incoming string '"));
  // The refused value of "short" leaves an empty string, not null.
  EXPECT_STREQ("", r.p.get_received_cookie_value("short"));
}
