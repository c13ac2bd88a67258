// A transport-free HTTP/1.x engine for one connection, in either role. It
// builds requests or responses into an outgoing queue, takes received bytes
// in blocks of any size, splits them into lines, parses the start line and
// the header fields it knows, and delivers message bodies (with a length,
// without one, or chunked) through callbacks. The owner moves the bytes
// between the socket and the engine (get_tx_data_block,
// process_rx_data_block); the engine itself does no I/O.
#ifndef OMBRITH_UPDATE_HTTP_PROCESSOR_H
#define OMBRITH_UPDATE_HTTP_PROCESSOR_H

#include "net/socket_data_queue.h"
#include "util/buffer.h"

class vesk_http_cookie {
public:
  vesk_http_cookie();

  // 1 stored; 0 when the text is too long (reported, the field unchanged).
  int set_key(const char *text);
  int set_domain(const char *text);
  int set_value(const char *text);

  vesk_http_cookie *next;
  int secure;
  int max_age;
  char key[64];
  char domain[64];
  char value[256];
};

// Content type indexes; 3 to 9 are reserved, 99 is any type not in the table.
enum {
  HTTP_CONTENT_TEXT_PLAIN = 1,
  HTTP_CONTENT_TEXT_HTML = 2,
  HTTP_CONTENT_FORM_URLENCODED = 10,
  HTTP_CONTENT_XML = 11,
  HTTP_CONTENT_RSS_XML = 12,
  HTTP_CONTENT_JSON = 13,
  HTTP_CONTENT_OCTET_STREAM = 14,
  HTTP_CONTENT_UNKNOWN = 99,
};

// Body chunks of an outgoing body are asked for in pieces of at most this size.
enum { HTTP_TX_CHUNK = 8192 };

class vesk_http_data_processor_oline;

// Each callback gets the processor and its user_data. The ones returning int
// give non-zero to go on; 0 makes the processor fail.
typedef void (*vesk_http_close_callback)(vesk_http_data_processor_oline *p, void *user);
typedef int (*vesk_http_message_callback)(vesk_http_data_processor_oline *p, void *user);
typedef int (*vesk_http_body_callback)(vesk_http_data_processor_oline *p, void *user);
typedef int (*vesk_http_data_callback)(vesk_http_data_processor_oline *p, void *user, const char *data, int length);
// Produces up to size bytes of the outgoing body: the count, 0 when nothing is
// ready yet, -1 at the end of the body, below -1 for failure.
typedef int (*vesk_http_tx_callback)(vesk_http_data_processor_oline *p, void *user, char *buffer, int size);

class vesk_http_data_processor_oline {
public:
  vesk_http_data_processor_oline();
  virtual ~vesk_http_data_processor_oline();
  vesk_http_data_processor_oline(const vesk_http_data_processor_oline &) = delete;
  vesk_http_data_processor_oline &operator=(const vesk_http_data_processor_oline &) = delete;

  // Requests (client role): 1 queued, 0 refused. GET percent-encodes every
  // byte of the path but letters, digits, "-", ".", "_", "~" and "/".
  int start_http_GET(const char *host, const char *path);
  int start_http_HEAD(const char *host, const char *path);
  int start_http_POST(const char *host, const char *path, int content_type, long long body_length);

  // Responses (server role): 1 queued, 0 refused.
  int send_response(int status, int content_type, long long body_length, const char *reason);
  int send_response_100_continue();
  int send_response_301_moved_permanently(const char *location);
  int send_response_400_bad_request(const char *text);
  int send_response_413_content_too_large(const char *text);
  int send_response_415_bad_content_type(const char *text);
  int send_response_501_unimplemented();

  // Copies up to size queued bytes out: the count, 0 when there is nothing
  // to send, -1 after failure.
  int get_tx_data_block(char *buffer, int size);
  // 1 all bytes consumed, 0 input stopped after an error response, -1 failure.
  int process_rx_data_block(const char *data, int count);
  // The peer closed the connection.
  void indicate_connection_closed();

  // Building blocks.
  int expecting_content_body() const;
  // 0 good, 1 bad, 2 doubtful.
  int header_line_parse(const char *line);
  int parse_request_args(const char *line);
  int parse_response_args(const char *line);
  static int try_extract_http_version_number(const char *text);
  static int try_extract_content_type_index(const char *text);
  static const char *lookup_content_type_string(int index);
  void print_global_header_fields(Buffer &out, int is_request, long long body_length);
  int fill_content_body();
  int previous_message_incomplete_fail_check(const char *operation);
  const char *get_http_version_string() const;

  // Cookies and credentials.
  int set_cookie_prefix(const char *prefix);
  int extract_received_cookies(const char *value);
  vesk_http_cookie *create_received_cookie(const char *key, const char *value);
  vesk_http_cookie *create_outgoing_cookie(const char *key, const char *value, const char *domain, int max_age,
                                           int secure);
  const char *get_received_cookie_value(const char *key) const;
  const char *get_outgoing_cookie_value(const char *key) const;
  int destroy_received_cookie(const char *key);
  void print_outgoing_cookies(Buffer &out) const;
  int set_basic_authenticaion_credentials(const char *user, const char *password);

  // Back to the state of a new processor (cookies dropped).
  void reset();
  // Only the fields of the current message.
  void clear_message_header_fields();

  // Options, set before the first message.
  int use_expect_continue;
  int force_http10;
  int allow_chunked_tx;

  int failed;
  int stop_input;
  int is_client;
  long long tx_body_remaining; // 0 none, negative open length
  int close_after_tx;
  int close_after_rx;
  int close_requested;
  int tx_chunked;
  int rx_chunked;
  int chunk_state; // 1 size line, 2 data, 3 line after data
  long long chunk_remaining;
  int rx_in_body;
  long long rx_body_received;
  char sent_method[32];
  Buffer line;
  int line_complete;
  int last_char;
  char version_text[32];
  int version;
  int expect_continue_received;
  char transfer_encoding[256];
  char content_type_text[64];
  int content_type;
  int status;
  char reason[256];
  char request_method[32];
  char request_host[256];
  char request_path[256];
  char request_query[256];
  long long content_length; // -1 when the message has none
  int header_line_count;
  int in_header;
  Buffer start_line;

  void *user_data;
  vesk_http_close_callback connection_close_callback;
  vesk_http_message_callback message_header_callback;
  vesk_http_body_callback content_body_callback;
  vesk_http_data_callback content_data_callback;
  vesk_http_tx_callback content_body_get_tx_data_callback;

  char auth_user[64];
  char auth_password[64];
  char cookie_prefix[32];
  vesk_http_cookie *received_cookies;
  vesk_http_cookie *outgoing_cookies;
  vesk_socket_data_queue tx_queue;

private:
  // Consumes part of the block; the count taken, or -1.
  int process_rx_step(const char *data, int count);
  // Collects bytes into `line`; 1 when a line ended (its bytes counted in
  // *used), 0 when all bytes were taken and the line goes on.
  int collect_line(const char *data, int count, int *used);
  int handle_header_line();
  int finish_header();
  int complete_message();
  int handle_chunk_line();
  int deliver_body(const char *data, int count);
  int fail();
  void run_close_callback();
  void free_cookies();
  int queue_text(const Buffer &text);
  int start_request(const char *method, const char *host, const char *path, int escape_path);
  int simple_response(const char *operation, const char *status_text, const char *extra_line);
  void queue_last_chunk();
};

// The engine with callbacks bound to an owner's member functions:
// callback_connection_close, callback_message_received,
// callback_content_body_received, callback_content_data_received and
// callback_content_body_get_tx_data, each given this processor.
template <class T> class vesk_http_data_processor : public vesk_http_data_processor_oline {
public:
  explicit vesk_http_data_processor(T *owner)
  {
    user_data = owner;
    connection_close_callback = &close_hook;
    message_header_callback = &message_hook;
    content_body_callback = &body_hook;
    content_data_callback = &data_hook;
    content_body_get_tx_data_callback = &tx_hook;
  }
  T *owner() const { return static_cast<T *>(user_data); }

private:
  static vesk_http_data_processor *self(vesk_http_data_processor_oline *p)
  {
    return static_cast<vesk_http_data_processor *>(p);
  }
  static void close_hook(vesk_http_data_processor_oline *p, void *u)
  {
    static_cast<T *>(u)->callback_connection_close(self(p));
  }
  static int message_hook(vesk_http_data_processor_oline *p, void *u)
  {
    return static_cast<T *>(u)->callback_message_received(self(p));
  }
  static int body_hook(vesk_http_data_processor_oline *p, void *u)
  {
    return static_cast<T *>(u)->callback_content_body_received(self(p));
  }
  static int data_hook(vesk_http_data_processor_oline *p, void *u, const char *data, int length)
  {
    return static_cast<T *>(u)->callback_content_data_received(self(p), data, length);
  }
  static int tx_hook(vesk_http_data_processor_oline *p, void *u, char *buffer, int size)
  {
    return static_cast<T *>(u)->callback_content_body_get_tx_data(self(p), buffer, size);
  }
};

#endif
