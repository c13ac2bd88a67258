// One blocking HTTP GET over plain TCP, written to a file or handed to a
// callback; and the fetch of the soundpack's compressed remote file list,
// inflated and parsed line by line as it arrives.
#ifndef OMBRITH_UPDATE_HTTP_DOWNLOADER_H
#define OMBRITH_UPDATE_HTTP_DOWNLOADER_H

#include <netinet/in.h>
#include <zlib.h>

#include "net/tcp_socket.h"
#include "update/http_processor.h"
#include "util/buffer.h"

class rvu_file_manifest_entry;

enum {
  // Bytes moved per socket call.
  HTTP_DOWNLOAD_BLOCK = 8192,
  // Each connect, write or read waits at most this long.
  HTTP_DOWNLOAD_WAIT_MS = 5000,
  // A transfer that moves no byte for this long is given up.
  HTTP_DOWNLOAD_SILENCE_MS = 60000,
};

class vesk_http_downloader {
public:
  vesk_http_downloader();
  ~vesk_http_downloader();
  vesk_http_downloader(const vesk_http_downloader &) = delete;
  vesk_http_downloader &operator=(const vesk_http_downloader &) = delete;

  // Looks the host up (blocking): 1, or 0 when it cannot be resolved.
  int set_connection(const char *host, int port, int use_tls);
  // The body into dest (replacing it): 1 success, 0 failure.
  int download(const char *host, const char *path, const char *dest);
  // The body to dest_path or to data_callback: 1 success, 0 failure.
  int download(const char *host, const char *path);

  // Processor callbacks.
  void callback_connection_close(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_message_received(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_content_body_received(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_content_data_received(vesk_http_data_processor<vesk_http_downloader> *p, const char *data, int length);
  int callback_content_body_get_tx_data(vesk_http_data_processor<vesk_http_downloader> *p, char *buffer, int size);

  int use_tls;
  int port;
  struct sockaddr_in address;
  int address_valid;
  Buffer dest_path;
  int dest_fd; // the open output file, or -1
  long long expected_length; // Content-Length of the response, -1 when none
  long long received_length;
  // A body longer than this is cut off there and the download fails
  // (negative: no limit).
  long long max_body_length;
  // A transfer that moves no byte for this many milliseconds is given up.
  int silence_limit_ms;
  vesk_tcp_socket socket;
  int (*data_callback)(void *user, const char *data, int length);
  void (*progress_callback)(void *user, long long received, long long expected);
  void *user_data;

  // The response's body arrived completely.
  int message_complete;
  // A response header was accepted.
  int header_accepted;

private:
  void close_dest_file();
};

class http_fetch_remote_manifest_data {
public:
  enum {
    // The inflated list (and the compressed data) may not pass this size.
    MAX_LIST_BYTES = 64 * 1024 * 1024,
    INFLATE_PIECE = 65536,
  };

  http_fetch_remote_manifest_data();
  ~http_fetch_remote_manifest_data();
  http_fetch_remote_manifest_data(const http_fetch_remote_manifest_data &) = delete;
  http_fetch_remote_manifest_data &operator=(const http_fetch_remote_manifest_data &) = delete;

  // The number of entries received, or -1 on failure (no entries kept).
  int fetch(const char *host, int port, int use_tls, const char *path);
  // Drops all entries and starts a new inflate stream; 1 if that worked.
  int reset();

  int download_data_callback(const char *data, int length);
  int download_data_callback_uncompressed(const char *data, int length);
  void download_progress_callback(long long received, long long expected);
  void zlib_decompress_finish();

  // Takes the entries out (the caller owns them); the list becomes empty.
  rvu_file_manifest_entry *take_entries();

  Buffer line;
  rvu_file_manifest_entry *entries;
  rvu_file_manifest_entry *tail;
  int entry_count;
  z_stream stream;
  int stream_active;
  int stream_ended;
  // A line of the list was bad: the fetch fails whatever the transfer did.
  int parse_failed;
  long long compressed_bytes;
  long long inflated_bytes;
  long long max_list_bytes;
  void (*progress_callback)(void *user, long long received, long long expected);
  void *progress_user_data;

private:
  void drop_entries();
  char *piece;
};

#endif
