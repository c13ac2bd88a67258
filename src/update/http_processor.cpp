/*
 * Implements an HTTP/1.x message engine that works for either side of a connection. Outgoing
 * headers are built in a Buffer and queued in tx_queue. Bodies are pulled from the owner's
 * producer callback by fill_content_body and framed either by Content-Length or as chunks.
 * get_tx_data_block hands the queued bytes to the socket. Incoming bytes pass from
 * process_rx_data_block to process_rx_step, which collects lines for the start line, header fields
 * and chunk sizes, feeds body bytes to the owner's data callback, and ends each message in
 * complete_message. The owner must bind its callbacks before traffic flows, and a new message may
 * start only once the previous outgoing body is finished. Received and outgoing cookies live in
 * two singly linked lists that the processor owns.
 */
#include "update/http_processor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "util/debug_log.h"
#include "util/strings.h"

namespace {

// The outgoing body is produced ahead of the socket only up to this many
// queued bytes, so a large body never sits in memory as a whole.
const int TX_QUEUE_HIGH_WATER = 65536;

// Pairs an HTTP_CONTENT_* index with its media type text, so the same table serves both
// directions.
struct content_type_name {
  int index;
  const char *text;
};

// An index missing from this table is written as "binary/unknown", and a text missing from it is
// read as HTTP_CONTENT_UNKNOWN.
const content_type_name content_types[] = {
    {HTTP_CONTENT_TEXT_PLAIN, "text/plain"},
    {HTTP_CONTENT_TEXT_HTML, "text/html"},
    {HTTP_CONTENT_FORM_URLENCODED, "application/x-www-form-urlencoded"},
    {HTTP_CONTENT_XML, "application/xml"},
    {HTTP_CONTENT_RSS_XML, "application/rss+xml"},
    {HTTP_CONTENT_JSON, "application/json"},
    {HTTP_CONTENT_OCTET_STREAM, "application/octet-stream"},
};

// Only space and tab count here; CR and LF are handled by the callers themselves.
inline bool is_space(char c) { return c == ' ' || c == '\t'; }

// Copies at most size - 1 characters of text (up to its end or `stop`
// characters when given) and terminates.
void copy_field(char *dest, int size, const char *text, int length = -1)
{
  // A null text gives an empty string, and dest[n] is always written, so size must be at least 1.
  // For example, size 4 with "abcdef" gives "abc", and length 2 gives "ab".
  int n = 0;
  if (text)
    while (text[n] && n < size - 1 && (length < 0 || n < length))
      ++n;
  if (n)
    std::memcpy(dest, text, (size_t)n);
  dest[n] = 0;
}

// Length of the word at text (up to white space or the end).
int word_length(const char *text)
{
  int n = 0;
  // The word also stops at LF but not at CR, since the lines reaching here have already had their
  // CR and LF removed.
  while (text[n] && !is_space(text[n]) && text[n] != '\n')
    ++n;
  return n;
}

// The third argument is always 0 here; the category number is passed through unchanged.
void notify(const char *message, int category) { library_code_notify(message, category, 0); }

// Joins three pieces into one message so that a warning can quote the offending line between fixed
// texts.
void notify2(const char *first, const char *second, const char *third, int category)
{
  Buffer b;
  b.append(first);
  b.append(second);
  b.append(third);
  notify(b.text, category);
}

bool ascii_prefix(const char *text, const char *prefix)
{
  // Only the prefix's length is compared, ignoring case. A shorter text fails at its terminator,
  // so "HTTP" does not match "HTTP/".
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// 1 when `word` is one of the words of `list` (separated by spaces, tabs,
// commas or semicolons), ignoring case.
bool list_has_word(const char *list, const char *word)
{
  size_t n = std::strlen(word);
  const char *p = list;
  while (*p) {
    while (*p && (is_space(*p) || *p == ',' || *p == ';'))
      ++p;
    const char *start = p;
    while (*p && !is_space(*p) && *p != ',' && *p != ';')
      ++p;
    // The word lengths must match before the text is compared, so "identity" does not match inside
    // "identityx". For example, "gzip, chunked" contains "chunked".
    if ((size_t)(p - start) == n && strncasecmp(start, word, n) == 0)
      return true;
  }
  return false;
}

void append_number(Buffer &b, long long value)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%lld", value);
  b.append(text);
}

} // namespace

// ---------------------------------------------------------------- cookies

vesk_http_cookie::vesk_http_cookie() : next(nullptr), secure(1), max_age(300)
{
  key[0] = domain[0] = value[0] = 0;
}

// A text that is too long is refused whole and reported, with the field left as it was, rather
// than truncated. A null text counts as empty.
static int set_cookie_field(char *field, int size, const char *text, const char *setter)
{
  if (!text)
    text = "";
  if ((int)std::strlen(text) > size - 1) {
    Buffer b;
    b.append("Error in vesk_http_cookie::");
    b.append(setter);
    b.append("() - incoming string '");
    b.append(text);
    b.append("' too long.");
    notify(b.text, 2);
    return 0;
  }
  copy_field(field, size, text);
  return 1;
}

int vesk_http_cookie::set_key(const char *text) { return set_cookie_field(key, sizeof(key), text, "set_key"); }
int vesk_http_cookie::set_domain(const char *text)
{
  return set_cookie_field(domain, sizeof(domain), text, "set_domain");
}
int vesk_http_cookie::set_value(const char *text)
{
  return set_cookie_field(value, sizeof(value), text, "set_value");
}

// The first match from the head wins. store_cookie pushes new cookies to the head, so this is also
// the newest cookie. A cookie with an empty key matches only an empty key, and wordcmp's nonzero
// result counts as a match.
static vesk_http_cookie *find_cookie(vesk_http_cookie *list, const char *key)
{
  for (vesk_http_cookie *c = list; c; c = c->next)
    if (c->key[0] ? wordcmp(c->key, key) : !key[0])
      return c;
  return nullptr;
}

// ---------------------------------------------------------------- life cycle

vesk_http_data_processor_oline::vesk_http_data_processor_oline()
    : user_data(nullptr), connection_close_callback(nullptr), message_header_callback(nullptr),
      content_body_callback(nullptr), content_data_callback(nullptr), content_body_get_tx_data_callback(nullptr),
      received_cookies(nullptr), outgoing_cookies(nullptr)
{
  // The pointers above are set to null first because reset clears everything except this binding.
  reset();
}

vesk_http_data_processor_oline::~vesk_http_data_processor_oline() { free_cookies(); }

void vesk_http_data_processor_oline::free_cookies()
{
  // Empties both lists and deletes every node; the processor owns all of its cookies.
  for (vesk_http_cookie **list : {&received_cookies, &outgoing_cookies}) {
    while (vesk_http_cookie *c = *list) {
      *list = c->next;
      delete c;
    }
  }
}

// Everything goes back to the state of a new processor; the owner's binding
// (user data and callbacks) stays.
void vesk_http_data_processor_oline::reset()
{
  free_cookies();
  tx_queue.clear();
  use_expect_continue = force_http10 = allow_chunked_tx = 0;
  // is_client is cleared so that the role is decided again, by the next start_request or by a
  // received start line.
  failed = stop_input = is_client = 0;
  tx_body_remaining = 0;
  close_after_tx = close_after_rx = close_requested = 0;
  tx_chunked = 0;
  line.clear();
  line_complete = 0;
  last_char = 0;
  sent_method[0] = 0;
  rx_in_body = 0;
  rx_body_received = 0;
  header_line_count = 0;
  in_header = 0;
  auth_user[0] = auth_password[0] = cookie_prefix[0] = 0;
  // Clearing the per-message fields puts version back to 20, which every "version >= 11" test
  // treats like HTTP/1.1.
  clear_message_header_fields();
}

void vesk_http_data_processor_oline::clear_message_header_fields()
{
  content_length = -1;
  // The version is stored as 10 for 1.0, 11 for 1.1, 0 for anything below 1, and 20 for anything
  // else or anything unreadable.
  version = 20;
  version_text[0] = 0;
  rx_chunked = 0;
  chunk_state = 0;
  chunk_remaining = 0;
  expect_continue_received = 0;
  transfer_encoding[0] = 0;
  content_type_text[0] = 0;
  content_type = 0;
  status = 0;
  reason[0] = 0;
  request_method[0] = 0;
  request_host[0] = 0;
  request_path[0] = 0;
  request_query[0] = 0;
  start_line.clear();
}

int vesk_http_data_processor_oline::fail()
{
  // The failure is sticky: every entry point checks failed and refuses from then on.
  failed = 1;
  return -1;
}

void vesk_http_data_processor_oline::run_close_callback()
{
  if (connection_close_callback)
    connection_close_callback(this, user_data);
}

// ---------------------------------------------------------------- small helpers

const char *vesk_http_data_processor_oline::get_http_version_string() const
{
  return force_http10 ? "HTTP/1.0" : "HTTP/1.1";
}

const char *vesk_http_data_processor_oline::lookup_content_type_string(int index)
{
  for (const content_type_name &t : content_types)
    if (t.index == index)
      return t.text;
  return "binary/unknown";
}

// Leading blanks are skipped, and the token runs up to a blank or ';'. The token must match the
// table text in full, ignoring case. For example, "Text/HTML; charset=utf-8" gives
// HTTP_CONTENT_TEXT_HTML.
int vesk_http_data_processor_oline::try_extract_content_type_index(const char *text)
{
  if (!text)
    return HTTP_CONTENT_UNKNOWN;
  while (is_space(*text))
    ++text;
  size_t n = 0;
  while (text[n] && !is_space(text[n]) && text[n] != ';')
    ++n;
  for (const content_type_name &t : content_types)
    if (std::strlen(t.text) == n && strncasecmp(text, t.text, n) == 0)
      return t.index;
  return HTTP_CONTENT_UNKNOWN;
}

int vesk_http_data_processor_oline::try_extract_http_version_number(const char *text)
{
  if (!text || !ascii_prefix(text, "HTTP/")) {
    notify2("Warning in vesk_http_data_processor_oline::try_extract_http_version_number(), got bad http version '",
            text ? text : "(null)", "'.", 64);
    return 20;
  }
  const char *number = text + 5;
  int n = word_length(number);
  if (n == 3 && !std::strncmp(number, "1.0", 3))
    return 10;
  if (n == 3 && !std::strncmp(number, "1.1", 3))
    return 11;
  // Examples: "HTTP/1.1" gives 11, "HTTP/0.9" gives 0, "HTTP/2.0" gives 20, and "HTTP/x" gives 20.
  if (!((number[0] >= '0' && number[0] <= '9') || number[0] == '.'))
    return 20;
  double value = std::strtod(number, nullptr);
  return (value > 0 && value < 0.999999) ? 0 : 20;
}

int vesk_http_data_processor_oline::previous_message_incomplete_fail_check(const char *operation)
{
  // When the connection is closing or has failed, a new message is refused silently; only an
  // unfinished outgoing body is reported.
  if (close_after_rx || failed)
    return 0;
  if (tx_body_remaining != 0) {
    notify2("Error in vesk_http_data_processor_oline, attempt to '", operation,
            "' without completing previous message.", 2);
    return 0;
  }
  return 1;
}

// A built message that did not fit its buffer would go out without its end
// and leave the peer waiting for the rest: it is refused instead.
int vesk_http_data_processor_oline::queue_text(const Buffer &text)
{
  if (text.is_full()) {
    notify("Error in vesk_http_data_processor_oline, message too long to send.", 4);
    return 0;
  }
  // Storing fewer bytes than the message holds counts as a failure, the same as a message that did
  // not fit.
  if (tx_queue.store(text.text, text.length) != text.length) {
    notify("Error in vesk_http_data_processor_oline, unable to queue message.", 1);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- building messages

void vesk_http_data_processor_oline::print_global_header_fields(Buffer &b, int is_request, long long length)
{
  // tx_chunked is decided again for each message. A zero length announces Content-Length 0. A
  // positive length is chunked only when allowed and the last received version is at least 1.1. A
  // negative length gets no length field at all.
  tx_chunked = 0;
  if (length == 0) {
    b.append("Content-Length: 0\r\n");
  } else if (length > 0) {
    if (allow_chunked_tx && version >= 11 && !force_http10) {
      b.append("Transfer-Encoding: chunked\r\n");
      tx_chunked = 1;
    } else {
      b.append("Content-Length: ");
      append_number(b, length);
      b.append("\r\n");
    }
  }
  if (is_request) {
    if (auth_user[0] || auth_password[0]) {
      Buffer plain, encoded;
      plain.append(auth_user);
      plain.append(":");
      plain.append(auth_password);
      base64_encode(encoded, plain.text);
      b.append("Authorization: Basic ");
      b.append(encoded.text);
      b.append("\r\n");
    }
    b.append("Accept-Encoding: identity\r\n");
    if (use_expect_continue)
      b.append("Expect: 100-continue\r\n");
    // A request that asks the host to close expects the close after the response, so
    // close_after_rx is set. The callers restore it if the message is never queued.
    if (close_requested || version < 11 || force_http10) {
      b.append("Connection: close\r\n");
      close_after_rx = 1;
    }
  } else if (close_requested || version < 11 || force_http10 || length < 0) {
    b.append("Connection: close\r\n");
    close_after_tx = 1;
  }
}

void vesk_http_data_processor_oline::print_outgoing_cookies(Buffer &b) const
{
  // Each cookie becomes one Set-Cookie line, with cookie_prefix put before its key. "; Secure" is
  // added only when the cookie's secure flag is set. The lines go into requests as well as
  // responses.
  for (const vesk_http_cookie *c = outgoing_cookies; c; c = c->next) {
    b.append("Set-Cookie: ");
    b.append(cookie_prefix);
    b.append(c->key);
    b.append("=");
    b.append(c->value);
    b.append("; Domain=");
    b.append(c->domain);
    b.append("; Path=/; Max-Age=");
    append_number(b, c->max_age);
    b.append("; HttpOnly");
    if (c->secure)
      b.append("; Secure");
    b.append("\r\n");
  }
}

int vesk_http_data_processor_oline::start_request(const char *method, const char *host, const char *path,
                                                  int escape_path)
{
  Buffer operation("start_http_");
  operation.append(method);
  if (!previous_message_incomplete_fail_check(operation.text))
    return 0;
  Buffer b;
  b.append(method);
  b.append(" ");
  if (!path || !*path) {
    b.append("/");
  } else if (escape_path) {
    // Each escaped byte becomes '%' and two lowercase hex digits. For example, a space (0x20)
    // becomes "%20" and the byte 0xC3 becomes "%c3".
    static const char hex[] = "0123456789abcdef";
    // Only letters, digits, "-", ".", "_", "~" and the "/" between segments
    // go as they are: "?" and "#" would end the path, "%" would start an
    // escape of its own, and the rest is safer escaped than guessed at.
    for (const unsigned char *p = (const unsigned char *)path; *p; ++p) {
      bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
                   *p == '.' || *p == '_' || *p == '~' || *p == '/';
      if (!plain) {
        b.append_char('%');
        b.append_char(hex[*p >> 4]);
        b.append_char(hex[*p & 15]);
      } else {
        b.append_char((char)*p);
      }
      if (b.length >= Buffer::capacity - 2) {
        b.length = Buffer::capacity; // too long: refused below
        break;
      }
    }
  } else {
    b.append(path);
  }
  b.append(" ");
  b.append(get_http_version_string());
  b.append("\r\nHost: ");
  b.append(host ? host : "");
  b.append("\r\n");
  // print_global_header_fields may set close_after_rx. Restoring it when queueing fails leaves a
  // refused request with no effect on the connection state.
  int saved_close_after_rx = close_after_rx;
  print_global_header_fields(b, 1, 0);
  print_outgoing_cookies(b);
  b.append("\r\n");
  if (!queue_text(b)) {
    close_after_rx = saved_close_after_rx;
    return 0;
  }
  // The method is remembered so that expecting_content_body knows the response to a HEAD request
  // has no body.
  copy_field(sent_method, sizeof(sent_method), method);
  is_client = 1;
  return 1;
}

int vesk_http_data_processor_oline::start_http_GET(const char *host, const char *path)
{
  // GET escapes its path; HEAD and POST send the path as given.
  return start_request("GET", host, path, 1);
}

int vesk_http_data_processor_oline::start_http_HEAD(const char *host, const char *path)
{
  return start_request("HEAD", host, path, 0);
}

int vesk_http_data_processor_oline::start_http_POST(const char *host, const char *path, int type,
                                                    long long body_length)
{
  if (!previous_message_incomplete_fail_check("start_http_POST"))
    return 0;
  Buffer b;
  b.append("POST ");
  b.append(path && *path ? path : "/");
  b.append(" ");
  b.append(get_http_version_string());
  b.append("\r\nHost: ");
  b.append(host ? host : "");
  b.append("\r\nContent-Type: ");
  b.append(lookup_content_type_string(type));
  b.append("; charset=utf-8\r\n");
  int saved_close_after_rx = close_after_rx;
  print_global_header_fields(b, 1, body_length);
  print_outgoing_cookies(b);
  b.append("\r\n");
  if (!queue_text(b)) {
    close_after_rx = saved_close_after_rx;
    return 0;
  }
  copy_field(sent_method, sizeof(sent_method), "POST");
  is_client = 1;
  // A positive length counts down to the end of the body. A negative length pulls blocks from the
  // producer until it reports the end with -1.
  tx_body_remaining = body_length;
  // The body is produced right away, up to the queue's high water mark; get_tx_data_block asks for
  // the rest as the socket drains.
  return fill_content_body() < 0 ? 0 : 1;
}

int vesk_http_data_processor_oline::send_response(int status_code, int type, long long body_length,
                                                  const char *reason_text)
{
  if (!previous_message_incomplete_fail_check("send_response"))
    return 0;
  Buffer b;
  b.append(get_http_version_string());
  b.append(" ");
  append_number(b, status_code);
  b.append(" ");
  b.append(reason_text ? reason_text : "");
  b.append("\r\nContent-Type: ");
  b.append(lookup_content_type_string(type));
  b.append("; charset=utf-8\r\n");
  print_global_header_fields(b, 0, body_length);
  print_outgoing_cookies(b);
  b.append("\r\n");
  if (!queue_text(b))
    return 0;
  // A response to a HEAD request announces its length in the header but queues no body.
  tx_body_remaining = strcasecmp(request_method, "HEAD") == 0 ? 0 : body_length;
  return fill_content_body() < 0 ? 0 : 1;
}

int vesk_http_data_processor_oline::simple_response(const char *operation, const char *status_text,
                                                    const char *extra_line)
{
  if (!previous_message_incomplete_fail_check(operation))
    return 0;
  Buffer b;
  b.append(get_http_version_string());
  // Each status text starts with a space because it follows the version directly. The header
  // always says Content-Length 0.
  b.append(status_text);
  b.append("\r\n");
  if (extra_line) {
    b.append(extra_line);
    b.append("\r\n");
  }
  print_global_header_fields(b, 0, 0);
  b.append("\r\n");
  return queue_text(b);
}

int vesk_http_data_processor_oline::send_response_100_continue()
{
  return simple_response("send_response_100", " 100 continue", nullptr);
}

int vesk_http_data_processor_oline::send_response_301_moved_permanently(const char *location)
{
  Buffer extra("Location: ");
  extra.append(location ? location : "");
  return simple_response("send_response_301", " 301 Moved Permanently", extra.text);
}

int vesk_http_data_processor_oline::send_response_400_bad_request(const char *text)
{
  // Set before the header is built, so the 400 response carries Connection: close and sets
  // close_after_tx.
  close_requested = 1;
  Buffer s(" 400 ");
  s.append(text && *text ? text : "Bad request");
  return simple_response("send_response_400", s.text, nullptr);
}

int vesk_http_data_processor_oline::send_response_413_content_too_large(const char *text)
{
  Buffer s(" 413 ");
  s.append(text && *text ? text : "Content Body Too Large");
  return simple_response("send_response_413", s.text, nullptr);
}

int vesk_http_data_processor_oline::send_response_415_bad_content_type(const char *text)
{
  Buffer s(" 415 ");
  s.append(text && *text ? text : "Content Body in Unsupported Format");
  return simple_response("send_response_415", s.text, nullptr);
}

int vesk_http_data_processor_oline::send_response_501_unimplemented()
{
  return simple_response("send_response_501", " 501 Unimplemented", nullptr);
}

// ---------------------------------------------------------------- sending

void vesk_http_data_processor_oline::queue_last_chunk() { tx_queue.store("0\r\n\r\n"); }

// Produces the outgoing body ahead of the socket: 1 fine (done or waiting
// for the producer), -1 failure.
int vesk_http_data_processor_oline::fill_content_body()
{
  char block[HTTP_TX_CHUNK];
  while (tx_body_remaining != 0) {
    if (tx_queue.get_data_size() >= TX_QUEUE_HIGH_WATER)
      return 1;
    if (!content_body_get_tx_data_callback) {
      notify("Error in vesk_http_data_processor_oline::fill_content_body(), tx callback function was NULL.", 2);
      return fail();
    }
    // A negative (unknown) remaining length, or one larger than HTTP_TX_CHUNK, asks for one full
    // chunk; otherwise exactly the rest is asked for. For example, 100 remaining asks for 100.
    int want = (tx_body_remaining < 0 || tx_body_remaining > HTTP_TX_CHUNK) ? HTTP_TX_CHUNK : (int)tx_body_remaining;
    int n = content_body_get_tx_data_callback(this, user_data, block, want);
    // The producer returns a byte count no larger than want, 0 when nothing is ready yet, or -1 at
    // the end of the body; any other value fails the processor.
    if (n < -1 || n > want)
      return fail();
    if (n == 0)
      return 1;
    if (n == -1) {
      if (tx_chunked) {
        queue_last_chunk();
        tx_body_remaining = 0;
        return 1;
      }
      if (tx_body_remaining > 0)
        return fail(); // the body ended short of its announced length
      tx_body_remaining = 0;
      return 1;
    }
    if (tx_chunked) {
      char size_line[24];
      // Chunk sizes are written in lowercase hex, so 4096 bytes give "1000\r\n".
      std::snprintf(size_line, sizeof(size_line), "%x\r\n", n);
      tx_queue.store(size_line);
    }
    tx_queue.store(block, n);
    if (tx_chunked)
      tx_queue.store("\r\n");
    // Only a known length counts down; when a chunked body of known length reaches zero, its last
    // chunk is queued here.
    if (tx_body_remaining > 0) {
      tx_body_remaining -= n;
      if (tx_body_remaining == 0 && tx_chunked)
        queue_last_chunk();
    }
  }
  return 1;
}

int vesk_http_data_processor_oline::get_tx_data_block(char *buffer, int size)
{
  // The result is the number of bytes copied for the socket, 0 when there is nothing to send now,
  // or -1 on failure.
  if (size < 1 || !buffer || failed)
    return -1;
  if (tx_body_remaining != 0 && fill_content_body() < 0)
    return -1;
  if (rx_in_body || !tx_queue.is_empty())
    return tx_queue.read_block(buffer, size);
  // A message still arriving, or a body still being produced, keeps the
  // connection open even when it is to be closed after sending.
  if (!stop_input && (in_header || tx_body_remaining != 0))
    return 0;
  // The close callback runs only once the queue is empty and nothing more is pending. The flags
  // are cleared first so that it runs once.
  if (close_after_tx) {
    close_after_tx = close_after_rx = close_requested = in_header = 0;
    run_close_callback();
  }
  // After input was stopped (a 400 was sent), the processor is marked failed once that response
  // has gone out, so it refuses all further traffic.
  if (stop_input)
    failed = 1;
  return 0;
}

void vesk_http_data_processor_oline::indicate_connection_closed()
{
  if (failed)
    return;
  // When the peer closes, an unfinished chunked body still gets its ending chunk queued.
  if (tx_chunked && tx_body_remaining != 0) {
    queue_last_chunk();
    tx_body_remaining = 0;
  }
  // A body without a known end is finished by the close, but only if at least one byte of it
  // arrived.
  if (rx_in_body && rx_body_received > 0)
    complete_message();
}

// ---------------------------------------------------------------- receiving

int vesk_http_data_processor_oline::collect_line(const char *data, int count, int *used)
{
  // A line ends at CR or LF. A CR LF or LF CR pair counts as one end. The end is noticed only at
  // the byte after the first terminator. For example, "Host: a\r\nX" completes at the LF with used
  // 9, while "Host: a\nX" completes only on seeing X, with used 8, leaving X for the next step.
  for (int i = 0; i < count; ++i) {
    char c = data[i];
    if (last_char == '\r' || last_char == '\n') {
      bool pair = (c == '\r' || c == '\n') && c != last_char;
      *used = pair ? i + 1 : i;
      last_char = 0;
      line_complete = 1;
      return 1;
    }
    if (c == '\r' || c == '\n') {
      last_char = c;
      continue;
    }
    line.append_char(c);
    last_char = (unsigned char)c;
  }
  *used = count;
  return 0;
}

int vesk_http_data_processor_oline::process_rx_data_block(const char *data, int count)
{
  // The result is 1 when every byte was processed, 0 when input was stopped, and -1 on failure.
  if (failed || !data || count <= 0)
    return -1;
  int position = 0;
  int idle_steps = 0;
  while (position < count) {
    int r = process_rx_step(data + position, count - position);
    if (r < 0)
      return -1;
    if (r == 0) {
      if (stop_input)
        return 0;
      if (failed)
        return -1;
      // A step may take nothing once (a line ended by the previous block's
      // last byte); a second idle step would never end.
      if (++idle_steps > 2)
        return fail();
      continue;
    }
    idle_steps = 0;
    position += r;
  }
  return stop_input ? 0 : 1;
}

// The result is the number of bytes consumed, 0 when input has just stopped, or -1 on failure.
// Header lines come first, then the body, framed by length, read until the close, or chunked.
int vesk_http_data_processor_oline::process_rx_step(const char *data, int count)
{
  if (failed)
    return -1;
  if (stop_input)
    return count;
  int used = 0;
  if (!rx_in_body) {
    if (!collect_line(data, count, &used))
      return used;
    int r = handle_header_line();
    line.clear();
    line_complete = 0;
    if (r < 0 || failed)
      return -1;
    if (stop_input)
      return 0;
    return used;
  }
  if (!rx_chunked) {
    long long take = count;
    // Bytes beyond the announced body belong to the next message. For example, with a length of
    // 100 and 90 received, a block of 30 takes 10 here, and the other 20 are read as the next
    // header. A length of -1 takes everything until the close.
    if (content_length >= 0 && take > content_length - rx_body_received)
      take = content_length - rx_body_received;
    if (take > 0 && deliver_body(data, (int)take) < 0)
      return -1;
    if (content_length >= 0 && rx_body_received >= content_length && complete_message() < 0)
      return -1;
    return failed ? -1 : (int)take;
  }
  // Chunk states: 1 reads a size line, 2 passes that many data bytes on, and 3 reads the empty
  // line that must follow the data.
  switch (chunk_state) {
  case 1: {
    if (!collect_line(data, count, &used))
      return used;
    int r = handle_chunk_line();
    line.clear();
    line_complete = 0;
    return (r < 0 || failed) ? -1 : used;
  }
  case 2: {
    long long take = count < chunk_remaining ? count : chunk_remaining;
    if (deliver_body(data, (int)take) < 0)
      return -1;
    chunk_remaining -= take;
    if (chunk_remaining == 0)
      chunk_state = 3;
    return (int)take;
  }
  case 3: {
    if (!collect_line(data, count, &used))
      return used;
    bool empty = line.length == 0;
    line.clear();
    line_complete = 0;
    // Anything other than an empty line after the chunk data breaks the framing and fails the
    // processor.
    if (!empty)
      return fail();
    chunk_state = 1;
    return used;
  }
  default:
    return fail();
  }
}

int vesk_http_data_processor_oline::deliver_body(const char *data, int count)
{
  // A missing data callback, or one that returns 0, fails the processor; the received count grows
  // only for bytes the callback accepted.
  if (!content_data_callback || !content_data_callback(this, user_data, data, count))
    return fail();
  rx_body_received += count;
  return 1;
}

int vesk_http_data_processor_oline::handle_chunk_line()
{
  const char *p = line.text;
  long long size = 0;
  int digits = 0;
  // Only the leading hex digits are read, at most 20, and anything after them, such as ";ext", is
  // ignored. For example, "1a;ext" gives 26.
  for (; digits < 20; ++digits, ++p) {
    char c = *p;
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0)
      break;
    // A size that does not fit 63 bits cannot be real.
    if (size > (0x7fffffffffffffffLL >> 4))
      return fail();
    size = size * 16 + v;
  }
  if (digits == 0)
    return fail();
  // The zero-size chunk ends the message. The empty line after it is later skipped as an empty
  // line before a message.
  if (size == 0)
    return complete_message();
  chunk_remaining = size;
  chunk_state = 2;
  return 1;
}

int vesk_http_data_processor_oline::handle_header_line()
{
  if (line.length > 0) {
    ++header_line_count;
    // header_line_parse returns 0 for an accepted line, 1 for a bad one and 2 for a questionable
    // one. A client fails only on 1 and ignores 2.
    int r = header_line_parse(line.text);
    if (r == 0)
      return 1;
    if (is_client)
      return r == 1 ? fail() : 1;
    // A server answers any bad line with a 400 that closes, then stops reading input.
    if (send_response_400_bad_request("Bad Request")) {
      close_after_tx = 1;
      stop_input = 1;
      return 1;
    }
    return fail();
  }
  if (!in_header)
    return 1; // empty lines before a message
  return finish_header();
}

int vesk_http_data_processor_oline::finish_header()
{
  in_header = 0;
  // A client must have received a status line and a server a request line; otherwise the message
  // cannot be handled.
  if ((!is_client && status > 0) || (is_client && status <= 0))
    return fail();
  int body = expecting_content_body();
  if (body) {
    rx_in_body = 1;
    rx_body_received = 0;
  }
  // On HTTP/1.1, a server sends "100 continue" for an Expect field and also for any PUT or POST
  // request.
  if (!is_client && version >= 11 && !force_http10 &&
      (expect_continue_received || !strcasecmp(request_method, "PUT") || !strcasecmp(request_method, "POST"))) {
    if (!send_response_100_continue())
      return fail();
  }
  if (!message_header_callback || !message_header_callback(this, user_data))
    return fail();
  if (failed)
    return -1;
  // A message with no body, or with a zero-length unchunked body, is finished as soon as its
  // header ends.
  if (!body || (!rx_chunked && content_length == 0))
    return complete_message();
  return 1;
}

int vesk_http_data_processor_oline::complete_message()
{
  in_header = 0;
  rx_in_body = 0;
  header_line_count = 0;
  if (!content_body_callback || !content_body_callback(this, user_data))
    return fail();
  // An interim 1xx response does not close the connection; the close waits for the final response.
  if (close_after_rx && !(status >= 100 && status <= 199)) {
    close_after_tx = close_after_rx = close_requested = 0;
    run_close_callback();
  }
  return failed ? -1 : 1;
}

int vesk_http_data_processor_oline::expecting_content_body() const
{
  // Responses with a 1xx, 204 or 304 status, and any response to HEAD, have no body.
  if (status > 0) {
    if ((status >= 100 && status <= 199) || status == 204 || status == 304)
      return 0;
    if (!strcasecmp(sent_method, "HEAD"))
      return 0;
  }
  // On HTTP/1.1, any transfer coding other than identity means a body follows.
  if (version >= 11 && transfer_encoding[0] && !list_has_word(transfer_encoding, "identity"))
    return 1;
  if (content_length >= 1)
    return 1;
  // A response with no length field has a body that runs until the close, while a request with no
  // length field has no body.
  return status > 0 && content_length == -1;
}

int vesk_http_data_processor_oline::parse_response_args(const char *text)
{
  copy_field(version_text, sizeof(version_text), text, word_length(text));
  version = try_extract_http_version_number(version_text);
  const char *code = next_arg(text);
  int value = 0;
  // The word after the version must be a positive integer, or the line counts as bad (1). The rest
  // of the line is kept as the reason text.
  if (!code || !is_int(code, &value) || value <= 0) {
    notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), failed to parse response line '", text,
            "'.", 64);
    return 1;
  }
  status = value;
  const char *rest = next_arg(code);
  copy_field(reason, sizeof(reason), rest ? rest : "");
  return 0;
}

int vesk_http_data_processor_oline::parse_request_args(const char *text)
{
  copy_field(request_method, sizeof(request_method), text, word_length(text));
  const char *target = next_arg(text);
  const char *version_word = target ? next_arg(target) : nullptr;
  // A request line needs a method, a target and a version; otherwise it is bad (1).
  if (!target || !version_word)
    return 1;
  copy_field(version_text, sizeof(version_text), version_word, word_length(version_word));
  version = try_extract_http_version_number(version_text);

  Buffer t;
  int n = word_length(target);
  for (int i = 0; i < n; ++i)
    t.append_char(target[i]);
  const char *p = t.text;
  // Leading slashes are dropped and the query is split off at '?'. For example, "/a/b?x=1" gives
  // path "a/b" and query "x=1".
  while (*p == '/')
    ++p;
  char *query = std::strchr(const_cast<char *>(p), '?');
  if (query) {
    copy_field(request_query, sizeof(request_query), query + 1);
    *query = 0;
  }
  const char *scheme_end = std::strstr(p, "://");
  if (scheme_end) {
    const char *host = scheme_end + 3;
    const char *slash = std::strchr(host, '/');
    copy_field(request_host, sizeof(request_host), host, slash ? (int)(slash - host) : -1);
    copy_field(request_path, sizeof(request_path), slash ? slash + 1 : "");
  } else {
    copy_field(request_path, sizeof(request_path), p);
  }
  return 0;
}

int vesk_http_data_processor_oline::header_line_parse(const char *text)
{
  // The first line of each message is its start line, and all fields from the previous message are
  // cleared before it is read.
  if (!in_header) {
    clear_message_header_fields();
    header_line_count = 1;
    in_header = 1;
    start_line.clear();
    start_line.append(text);
    if (ascii_prefix(text, "HTTP/"))
      return parse_response_args(text);
    return parse_request_args(text);
  }
  const char *value = next_arg(text);
  // A status above 0 marks a response. That decides whether "close" means closing after receiving
  // or after sending.
  bool response = status > 0;
  if (wordcmp(text, "Content-Length:")) {
    int length = 0;
    // A missing or negative length is a bad line (1); it is the only field whose error is fatal
    // for a client.
    if (!value || !is_int(value, &length) || length < 0) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad content length, line: ", text, "",
              64);
      return 1;
    }
    content_length = length;
  } else if (wordcmp(text, "Content-Type:")) {
    if (!value) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad content type line: ", text, "",
              64);
      return 2;
    }
    copy_field(content_type_text, sizeof(content_type_text), value);
    content_type = try_extract_content_type_index(content_type_text);
  } else if (wordcmp(text, "Connection:")) {
    if (!value) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad Connection: line: ", text, "",
              64);
      return 2;
    }
    Buffer words(value);
    for (int i = 0; i < words.length; ++i)
      if (words.text[i] == ',' || words.text[i] == ';')
        words.text[i] = ' ';
    bool questionable = false;
    for (const char *w = words.text; w && *w; w = next_arg(w)) {
      while (is_space(*w))
        ++w;
      if (!*w)
        break;
      if (wordcmp(w, "close")) {
        if (response) {
          close_after_rx = 1;
        } else {
          close_after_tx = 1;
          close_requested = 1;
        }
      } else if (!wordcmp(w, "te") && !wordcmp(w, "keep-alive")) {
        questionable = true;
      }
    }
    if (questionable)
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got questionable Connection: line: ",
              text, "", 128);
  } else if (wordcmp(text, "Expect:")) {
    bool found = false;
    if (value) {
      Buffer words(value);
      if (char *semicolon = std::strchr(words.text, ';'))
        *semicolon = 0;
      // Only 100-continue is accepted as an expectation; parameters after ';' are dropped before
      // the search.
      for (const char *w = words.text; w && *w && !found; w = next_arg(w)) {
        while (is_space(*w))
          ++w;
        found = wordcmp(w, "100-continue");
      }
    }
    if (!found) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad Expect: line: ", text, "", 64);
      return 2;
    }
    expect_continue_received = 1;
  } else if (wordcmp(text, "Transfer-Encoding:")) {
    if (!value) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad transfer encoding line: ", text,
              "", 64);
      return 2;
    }
    copy_field(transfer_encoding, sizeof(transfer_encoding), value);
    // Commas and semicolons become spaces so that the first coding can be compared as a word;
    // chunked input then starts in state 1.
    for (char *c = transfer_encoding; *c; ++c)
      if (*c == ',' || *c == ';')
        *c = ' ';
    if (wordcmp(transfer_encoding, "chunked")) {
      rx_chunked = 1;
      chunk_state = 1;
    }
  } else if (wordcmp(text, "Host:")) {
    if (!value) {
      notify2("Warning in vesk_http_data_processor_oline::header_line_parse(), got empty host line '", text, "'.",
              128);
      return 2;
    }
    char host[256];
    copy_field(host, sizeof(host), value, word_length(value));
    // A Host field that differs from the host of an absolute target makes the line questionable
    // (2).
    if (request_host[0] && strcasecmp(request_host, host) != 0)
      return 2;
    copy_field(request_host, sizeof(request_host), host);
  } else if (wordcmp(text, "Cookie:")) {
    if (value)
      extract_received_cookies(value);
  }
  return 0;
}

// ---------------------------------------------------------------- cookies and credentials

int vesk_http_data_processor_oline::set_cookie_prefix(const char *prefix)
{
  if (!prefix)
    prefix = "";
  // The prefix is put before each outgoing key and must lead every received cookie's name, where
  // it is then stripped. A prefix that is too long leaves the old one in place.
  if (std::strlen(prefix) > sizeof(cookie_prefix) - 1) {
    notify2("Error in vesk_http_cookie::set_cookie_prefix() - incoming string '", prefix, "' too long.", 2);
    return 0;
  }
  copy_field(cookie_prefix, sizeof(cookie_prefix), prefix);
  return 1;
}

static vesk_http_cookie *store_cookie(vesk_http_cookie **list, const char *key, const char *value, bool received)
{
  // An existing key only gets its new value. A new cookie goes to the head of the list, and a
  // received one has secure and max_age cleared.
  vesk_http_cookie *c = find_cookie(*list, key ? key : "");
  if (!c) {
    c = new vesk_http_cookie();
    if (received) {
      c->secure = 0;
      c->max_age = 0;
    }
    c->set_key(key);
    c->next = *list;
    *list = c;
  }
  c->set_value(value);
  return c;
}

int vesk_http_data_processor_oline::extract_received_cookies(const char *value)
{
  if (!value)
    return 0;
  int taken = 0;
  size_t prefix_length = std::strlen(cookie_prefix);
  const char *p = value;
  while (*p) {
    // Items are split at spaces, tabs and ';'. An item without '=' gets an empty value. For
    // example, with prefix "app_", the field "app_id=5; x=7" stores only "id" with the value "5".
    while (*p == ' ' || *p == ';' || *p == '\t')
      ++p;
    if (!*p)
      break;
    const char *start = p;
    while (*p && *p != ' ' && *p != ';' && *p != '\t')
      ++p;
    Buffer item;
    for (const char *q = start; q < p; ++q)
      item.append_char(*q);
    char *equals = std::strchr(item.text, '=');
    const char *item_value = "";
    if (equals) {
      *equals = 0;
      item_value = equals + 1;
    }
    if (prefix_length && strncasecmp(item.text, cookie_prefix, prefix_length) != 0)
      continue;
    store_cookie(&received_cookies, item.text + prefix_length, item_value, true);
    // The count includes items that only updated a cookie already stored.
    ++taken;
  }
  return taken;
}

vesk_http_cookie *vesk_http_data_processor_oline::create_received_cookie(const char *key, const char *value)
{
  return store_cookie(&received_cookies, key, value, true);
}

vesk_http_cookie *vesk_http_data_processor_oline::create_outgoing_cookie(const char *key, const char *value,
                                                                         const char *domain, int max_age, int secure)
{
  vesk_http_cookie *c = store_cookie(&outgoing_cookies, key, value, false);
  c->set_domain(domain);
  c->max_age = max_age;
  c->secure = secure;
  return c;
}

const char *vesk_http_data_processor_oline::get_received_cookie_value(const char *key) const
{
  vesk_http_cookie *c = find_cookie(received_cookies, key ? key : "");
  return c ? c->value : nullptr;
}

const char *vesk_http_data_processor_oline::get_outgoing_cookie_value(const char *key) const
{
  vesk_http_cookie *c = find_cookie(outgoing_cookies, key ? key : "");
  return c ? c->value : nullptr;
}

int vesk_http_data_processor_oline::destroy_received_cookie(const char *key)
{
  // Only the first matching cookie is removed; its key is compared the same way as in find_cookie.
  for (vesk_http_cookie **at = &received_cookies; *at; at = &(*at)->next) {
    vesk_http_cookie *c = *at;
    if (c->key[0] ? wordcmp(c->key, key ? key : "") : !(key && *key)) {
      *at = c->next;
      delete c;
      return 1;
    }
  }
  return 0;
}

int vesk_http_data_processor_oline::set_basic_authenticaion_credentials(const char *user, const char *password)
{
  if (!user)
    user = "";
  if (!password)
    password = "";
  // Both texts must fit, or neither is changed; an empty user and password together send no
  // Authorization field.
  if (std::strlen(user) > sizeof(auth_user) - 1 || std::strlen(password) > sizeof(auth_password) - 1)
    return 0;
  copy_field(auth_user, sizeof(auth_user), user);
  copy_field(auth_password, sizeof(auth_password), password);
  return 1;
}
