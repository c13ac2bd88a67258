// Blocking HTTP GETs over plain TCP, written to a file or handed to a
// callback, on one connection that may serve many of them; and the fetch of
// the soundpack's compressed remote file list, inflated and parsed line by
// line as it arrives.
#ifndef OMBRITH_UPDATE_HTTP_DOWNLOADER_H
#define OMBRITH_UPDATE_HTTP_DOWNLOADER_H

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include "net/dns_lookup.h"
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
  // A transfer must be done within this long plus one second for every
  // HTTP_TRANSFER_BYTES_PER_SECOND bytes of its size, however steadily the
  // bytes trickle in.
  HTTP_TRANSFER_BASE_MS = 30000,
  HTTP_TRANSFER_BYTES_PER_SECOND = 65536,
};

class vesk_http_downloader {
public:
  vesk_http_downloader();
  ~vesk_http_downloader();
  vesk_http_downloader(const vesk_http_downloader &) = delete;
  vesk_http_downloader &operator=(const vesk_http_downloader &) = delete;

  // Looks the host up (blocking; IPv4 and IPv6 addresses): 1, or 0 when it
  // cannot be resolved. A connection kept open to the host before is
  // closed.
  int set_connection(const char *host, int port, int use_tls);
  // The body into dest (replacing it): 1 success, 0 failure.
  int download(const char *host, const char *path, const char *dest);
  // The body to dest_path or to data_callback: 1 success, 0 failure.
  int download(const char *host, const char *path);
  // Closes a connection kept open for further downloads.
  void close_connection();

  // Processor callbacks.
  void callback_connection_close(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_message_received(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_content_body_received(vesk_http_data_processor<vesk_http_downloader> *p);
  int callback_content_data_received(vesk_http_data_processor<vesk_http_downloader> *p, const char *data, int length);
  int callback_content_body_get_tx_data(vesk_http_data_processor<vesk_http_downloader> *p, char *buffer, int size);

  int use_tls;
  int port;
  // The host's addresses, tried in this order on every connect.
  std::vector<vesk_host_address> addresses;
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
  // The whole transfer (request and response) must be done within
  // deadline_base_ms plus one second per deadline_bytes_per_second bytes of
  // transfer_size, or, when that is negative, of max_body_length; when both
  // are negative, of the response's Content-Length (no overall limit for a
  // response without one).
  long long transfer_size;
  int deadline_base_ms;
  long long deadline_bytes_per_second;
  // Set: the connection stays open after a response for the next
  // download, and a connection the host closed meanwhile is made anew.
  // Clear: every request asks the host to close ("Connection: close").
  int keep_alive;
  // TCP connections made so far.
  int connections_made;
  vesk_tcp_socket socket;
  int (*data_callback)(void *user, const char *data, int length);
  void (*progress_callback)(void *user, long long received, long long expected);
  void *user_data;

  // The response's body arrived completely.
  int message_complete;
  // A response header was accepted.
  int header_accepted;

private:
  enum transfer_result { TRANSFER_FAILED, TRANSFER_DONE, TRANSFER_DONE_CLOSE, TRANSFER_STALE };
  // One request and its response on the connected socket. TRANSFER_STALE:
  // a kept connection turned out closed before any byte of the response
  // (worth one more try on a new connection).
  transfer_result transfer(const char *host, const char *path, bool reused);
  void close_dest_file();
  // The overall time allowed for the transfer, in milliseconds, or -1.
  long long deadline_ms() const;
};

class http_fetch_remote_manifest_data {
public:
  enum {
    // The inflated list (and the compressed data) may not pass this size.
    MAX_LIST_BYTES = 64 * 1024 * 1024,
    // Nor may it have more entries (duplicates counted) than this.
    MAX_LIST_ENTRIES = 100000,
    INFLATE_PIECE = 65536,
  };
  // The files of a list may not add up to more than this.
  static constexpr long long MAX_LIST_FILE_BYTES = 2LL * 1024 * 1024 * 1024;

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
  // The entries in list order, each name in its one spelling
  // (rvu_normalise_update_name; a name that has none stays as it was, for
  // the updater to refuse), a name only once: a later entry of a name
  // already listed is left out.
  rvu_file_manifest_entry *entries;
  rvu_file_manifest_entry *tail;
  int entry_count;
  // Entry lines read, duplicates included, and the duplicates left out.
  int lines_read;
  int duplicates;
  // The sizes of the entries kept, added up.
  long long file_bytes;
  z_stream stream;
  int stream_active;
  int stream_ended;
  // A line of the list was bad: the fetch fails whatever the transfer did.
  int parse_failed;
  // The list passed one of the limits below: the fetch fails.
  int too_large;
  long long compressed_bytes;
  long long inflated_bytes;
  long long max_list_bytes;
  int max_entries;
  long long max_file_bytes;
  // The overall time a transfer is allowed (see vesk_http_downloader).
  int deadline_base_ms;
  long long deadline_bytes_per_second;
  void (*progress_callback)(void *user, long long received, long long expected);
  void *progress_user_data;

private:
  void drop_entries();
  void refuse(const char *message);
  char *piece;
  std::unordered_set<std::string_view> names; // views of the kept entries' names
};

#endif
