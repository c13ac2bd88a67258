/*
 * HTTP GET client plus the fetcher of the compressed remote file list. set_connection resolves the
 * host; download opens a socket or reuses a kept one, and transfer drives a
 * vesk_http_data_processor over it. transfer writes the request and feeds each read block to the
 * processor, which calls back callback_message_received (status check, output file),
 * callback_content_data_received (body bytes to the file or data_callback) and
 * callback_content_body_received (end of body). Each transfer is bounded by a silence limit and by
 * the overall deadline from deadline_ms. http_fetch_remote_manifest_data runs a downloader in
 * data_callback mode, inflates the body with zlib, splits it into lines and parses each into a
 * linked list of entries, refusing lists past its size, entry-count or total-file limits.
 */
#include "update/http_downloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "update/file_manifest.h"
#include "util/debug_log.h"

namespace {

// The monotonic clock keeps deadlines unaffected by changes of the wall clock.
long long monotonic_ms()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void notify(const char *message, int category) { library_code_notify(message, category, 0); }

void notify_with_path(const char *before, const char *path, const char *after, int category)
{
  Buffer b(before);
  b.append(path);
  b.append(after);
  notify(b.text, category);
}

typedef vesk_http_data_processor<vesk_http_downloader> downloader_processor;

// The limit is shown in seconds: 30000 ms prints as 30.
void report_silence(const char *what, int ms)
{
  char message[160];
  std::snprintf(message, sizeof(message), "Error in vesk_http_downloader::download(), nothing %s for %g seconds.", what,
                ms / 1000.0);
  notify(message, 2);
}

} // namespace

// ---------------------------------------------------------------- downloader

vesk_http_downloader::vesk_http_downloader()
    : use_tls(0), port(80), address_valid(0), dest_fd(-1), expected_length(-1), received_length(0),
      max_body_length(-1), silence_limit_ms(HTTP_DOWNLOAD_SILENCE_MS), transfer_size(-1),
      deadline_base_ms(HTTP_TRANSFER_BASE_MS), deadline_bytes_per_second(HTTP_TRANSFER_BYTES_PER_SECOND), keep_alive(0),
      connections_made(0), data_callback(nullptr), progress_callback(nullptr), user_data(nullptr),
      message_complete(0), header_accepted(0)
{
}

vesk_http_downloader::~vesk_http_downloader()
{
  close_dest_file();
  // Closes any partial output file and any open connection.
  socket.disconnect_close();
}

void vesk_http_downloader::close_dest_file()
{
  if (dest_fd >= 0) {
    ::close(dest_fd);
    dest_fd = -1;
  }
}

void vesk_http_downloader::close_connection() { socket.disconnect_close(); }

int vesk_http_downloader::set_connection(const char *host, int port_number, int tls)
{
  if (!host) {
    notify("Error in vesk_http_downloader::set_connection(), NULL host name.", 4);
    return 0;
  }
  // Any open socket is closed before the address changes.
  socket.disconnect_close();
  use_tls = tls;
  port = port_number;
  // 0 when the lookup failed; download then refuses to connect until a later set_connection
  // succeeds.
  address_valid = vesk_dns_blocking_lookup_all(host, &addresses) ? 1 : 0;
  return address_valid;
}

int vesk_http_downloader::download(const char *host, const char *path, const char *dest)
{
  if (!host) {
    notify("Error in vesk_http_downloader::download(), NULL host.", 4);
    return 0;
  }
  if (!path) {
    notify("Error in vesk_http_downloader::download(), NULL path.", 4);
    return 0;
  }
  if (!dest) {
    notify("Error in vesk_http_downloader::download(), NULL destination file name.", 4);
    return 0;
  }
  if (data_callback) {
    notify("Error in vesk_http_downloader::download(), attempt to do file based download after setting data "
           "callback.",
           4);
    return 0;
  }
  // A non-empty dest_path selects file mode for the callbacks.
  dest_path.clear();
  dest_path.append(dest);
  return download(host, path);
}

long long vesk_http_downloader::deadline_ms() const
{
  // transfer_size wins, then max_body_length, then expected_length, which is only known once a
  // header is in; with none of them there is no deadline (-1).
  long long size = transfer_size >= 0 ? transfer_size : max_body_length >= 0 ? max_body_length : expected_length;
  if (size < 0)
    return -1;
  long long rate = deadline_bytes_per_second > 0 ? deadline_bytes_per_second : (long long)HTTP_TRANSFER_BYTES_PER_SECOND;
  // Whole seconds and the remainder are scaled separately, so no intermediate reaches size * 1000.
  // Example: base 10000, rate 100000, size 250000 gives 10000 + 2000 + 500 = 12500 ms.
  return (long long)(deadline_base_ms > 0 ? deadline_base_ms : 0) + size / rate * 1000 + size % rate * 1000 / rate;
}

int vesk_http_downloader::download(const char *host, const char *path)
{
  if (!host) {
    notify("Error in vesk_http_downloader::download(), NULL host.", 4);
    return 0;
  }
  if (!path) {
    notify("Error in vesk_http_downloader::download(), NULL path.", 4);
    return 0;
  }
  // Either a destination file or a data callback must be set.
  if (dest_path.length == 0 && !data_callback) {
    notify("Error in vesk_http_downloader::download(), NULL destination file name and NULL download data callback.",
           4);
    return 0;
  }
  // An IPv6 address is written in brackets in the Host field.
  std::string host_field = host;
  if (vesk_dns_is_string_an_ipv6_address(host))
    host_field = "[" + host_field + "]";

  // A second attempt follows only TRANSFER_STALE, which transfer returns only for a reused
  // connection, so a fresh connection is never retried.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Per-attempt state is cleared so a stale attempt leaves nothing behind.
    expected_length = -1;
    received_length = 0;
    message_complete = 0;
    header_accepted = 0;
    close_dest_file();

    // A kept connection that the host has closed (or that has bytes nobody
    // asked for waiting on it) is not used again.
    bool reused = false;
    if (keep_alive && socket.state == SOCKET_CONNECTED && socket.socket.fd >= 0) {
      int ready = 0;
      // A zero-time wait for readability: only a return of 0 lets the kept socket be used.
      reused = socket.socket.wait(VESK_WAIT_READ, 0, &ready) == 0;
    }
    if (!reused) {
      socket.disconnect_close();
      if (use_tls)
        socket.enable_ssl();
      else
        socket.disable_ssl();
      // A failed lookup or connect ends the call without retrying.
      if (!address_valid || socket.blocking_connect_any(addresses, port, HTTP_DOWNLOAD_WAIT_MS) <= 0) {
        notify("Error in vesk_http_downloader::download(), connect failed.", 128);
        socket.disconnect_close();
        return 0;
      }
      // Only new connections are counted; the updater adds the difference to its own total.
      ++connections_made;
    }
    transfer_result r = transfer(host_field.c_str(), path, reused);
    if (r == TRANSFER_STALE) {
      socket.disconnect_close();
      continue;
    }
    close_dest_file();
    // The connection is kept only after a clean TRANSFER_DONE and with keep_alive set.
    if (r != TRANSFER_DONE || !keep_alive)
      socket.disconnect_close();
    // TRANSFER_DONE_CLOSE is a success too; only the connection is dropped.
    return r == TRANSFER_FAILED ? 0 : 1;
  }
  return 0;
}

vesk_http_downloader::transfer_result vesk_http_downloader::transfer(const char *host, const char *path, bool reused)
{
  downloader_processor processor(this);
  // Without keep_alive the request asks the host to close.
  processor.close_requested = keep_alive ? 0 : 1;
  if (!processor.start_http_GET(host, path)) {
    notify("Error in vesk_http_downloader::download(), unable to start HTTP GET?", 2);
    return TRANSFER_FAILED;
  }

  char block[HTTP_DOWNLOAD_BLOCK];
  const long long started = monotonic_ms();
  long long last_progress = started;
  // Milliseconds left of the overall deadline (which the response's length
  // may set once its header is in), or a wait of HTTP_DOWNLOAD_WAIT_MS.
  auto wait_for = [&]() -> int {
    // Waits the shorter of the silence limit and HTTP_DOWNLOAD_WAIT_MS, cut to what is left of the
    // deadline: 400 ms left gives 400, none left gives 0.
    int wait = silence_limit_ms < HTTP_DOWNLOAD_WAIT_MS ? silence_limit_ms : HTTP_DOWNLOAD_WAIT_MS;
    long long limit = deadline_ms();
    if (limit >= 0) {
      long long left = started + limit - monotonic_ms();
      if (left < wait)
        wait = left > 0 ? (int)left : 0;
    }
    return wait;
  };
  auto past_deadline = [&]() -> bool {
    long long limit = deadline_ms();
    if (limit < 0 || monotonic_ms() - started < limit)
      return false;
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Error in vesk_http_downloader::download(), transfer not done within %g seconds.", limit / 1000.0);
    notify(message, 2);
    return true;
  };

  // Sending the request.
  bool sent_any = false;
  while (socket.state == SOCKET_CONNECTED) {
    // The processor yields the request in blocks until it returns 0.
    int n = processor.get_tx_data_block(block, sizeof(block));
    if (n < 0)
      return TRANSFER_FAILED;
    if (n == 0)
      break;
    int done = 0;
    while (done < n) {
      int w = socket.blocking_write(block + done, n - done, wait_for());
      if (w < 0) {
        // A failed write on a reused connection before any byte went out means the host had closed
        // it, so download retries on a new one.
        if (reused && !sent_any)
          return TRANSFER_STALE;
        notify("Error in vesk_http_downloader::download(), blocking write failed.", 2);
        return TRANSFER_FAILED;
      }
      if (w > 0) {
        done += w;
        sent_any = true;
        last_progress = monotonic_ms();
      } else if (past_deadline()) {
        return TRANSFER_FAILED;
      } else if (monotonic_ms() - last_progress >= silence_limit_ms) {
        report_silence("sent", silence_limit_ms);
        return TRANSFER_FAILED;
      }
    }
  }

  // Receiving the response.
  bool received_any = false;
  for (;;) {
    // Set by callback_content_body_received.
    if (message_complete) {
      // Bytes after the response, a response the host ends with a close,
      // or an HTTP/1.0 host: the connection is not used again.
      bool clean = socket.state == SOCKET_CONNECTED && processor.version >= 11 && !processor.in_header &&
                   processor.line.length == 0 && !processor.rx_in_body && !processor.failed;
      // A clean end needs HTTP/1.1 or later and a processor with no partial header, line or body
      // left.
      return clean ? TRANSFER_DONE : TRANSFER_DONE_CLOSE;
    }
    if (socket.state == SOCKET_UNCONNECTED) {
      // The processor closed the connection at the end of the response.
      return TRANSFER_DONE_CLOSE;
    }
    if (past_deadline()) {
      // In file mode the partial output is deleted once the header had opened it.
      if (!data_callback && header_accepted) {
        close_dest_file();
        unlink(dest_path.text);
      }
      return TRANSFER_FAILED;
    }
    int n = socket.blocking_read(block, sizeof(block), wait_for());
    // No bytes within the wait; it only fails once the silence limit has passed since the last
    // progress.
    if (n == 0) {
      if (monotonic_ms() - last_progress >= silence_limit_ms) {
        report_silence("received", silence_limit_ms);
        return TRANSFER_FAILED;
      }
      continue;
    }
    if (n > 0) {
      received_any = true;
      last_progress = monotonic_ms();
      // r < 0 after the body is complete means bytes after the response; it still succeeds but
      // closes, as does r == 0.
      int r = processor.process_rx_data_block(block, n);
      if (r < 0 && !message_complete) {
        notify("Error in vesk_http_downloader::download(), http data fetch failed.", 2);
        return TRANSFER_FAILED;
      }
      if (r < 0)
        return TRANSFER_DONE_CLOSE;
      if (r == 0)
        return TRANSFER_DONE_CLOSE;
      continue;
    }
    // A read failure on a reused connection before any response byte is treated as stale and
    // retried.
    if (reused && !received_any)
      return TRANSFER_STALE;
    // read_error 0 means the host closed the connection in an orderly way.
    if (socket.read_error == 0) {
      // The host closed the connection cleanly. That ends a body without
      // a length; any other response must be complete by now.
      if (!message_complete && header_accepted && expected_length < 0 && !processor.rx_chunked &&
          processor.rx_in_body)
        processor.indicate_connection_closed();
      if (message_complete || (header_accepted && expected_length < 0 && !processor.rx_chunked))
        return TRANSFER_DONE_CLOSE;
      if (data_callback) {
        notify("Error in vesk_http_downloader::download(), connection closed before the response was complete.", 2);
      } else {
        notify("Error in vesk_http_downloader::download(), connection closed before the response was complete.  "
               "Deleting file.",
               2);
        close_dest_file();
        unlink(dest_path.text);
      }
      return TRANSFER_FAILED;
    }
    // Even with every expected byte in, the transfer is reported as failed; only the file is kept.
    if (expected_length == received_length) {
      notify(data_callback ? "Error in vesk_http_downloader::download(), blocking read failed but all data received."
                           : "Error in vesk_http_downloader::download(), blocking read failed but file seems ok.  "
                             "Keeping file.",
             2);
    } else if (data_callback) {
      notify("Error in vesk_http_downloader::download(), blocking read failed, not all bytes read.", 2);
    } else {
      notify("Error in vesk_http_downloader::download(), blocking read failed, unknown file state.  Deleting file.",
             2);
      close_dest_file();
      unlink(dest_path.text);
    }
    return TRANSFER_FAILED;
  }
}

// The processor asks for the close; transfer then sees SOCKET_UNCONNECTED.
void vesk_http_downloader::callback_connection_close(downloader_processor *) { socket.disconnect_close(); }

int vesk_http_downloader::callback_message_received(downloader_processor *p)
{
  // Returning 0 here refuses the response.
  if (dest_path.length == 0 && !data_callback) {
    notify("Error in vesk_http_downloader::callback_message_received(), NULL destination file name and NULL download "
           "data callback.",
           4);
    return 0;
  }
  received_length = 0;
  expected_length = p->content_length;
  // Any status but 200 is refused, before the output file is touched.
  if (p->status != 200) {
    if (data_callback)
      notify("Warning in vesk_http_downloader::callback_message_received(), download failed in callback mode.", 2);
    else
      notify_with_path("Warning in vesk_http_downloader::callback_message_received(), download failed for file '",
                       dest_path.text, "'.  Aborting download.", 2);
    return 0;
  }
  if (!data_callback) {
    close_dest_file();
    // The file is replaced; a symbolic link in its place is not followed.
    dest_fd = ::open(dest_path.text, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (dest_fd < 0) {
      notify_with_path("Warning in vesk_http_downloader::callback_message_received(), unable to open output file '",
                       dest_path.text, "'.  Aborting download.", 2);
      return 0;
    }
  }
  header_accepted = 1;
  return 1;
}

int vesk_http_downloader::callback_content_data_received(downloader_processor *, const char *data, int length)
{
  if (length < 1)
    return 0;
  // The first block reports 0 of expected before any byte.
  if (received_length == 0 && progress_callback)
    progress_callback(user_data, 0, expected_length);
  long long keep = length;
  // Example: max 1000, 900 received, a block of 300: keep is 100, those 100 are written, and the
  // call returns 0 to stop the body.
  bool too_long = max_body_length >= 0 && received_length + length > max_body_length;
  if (too_long)
    keep = max_body_length - received_length;
  if (keep > 0) {
    if (data_callback) {
      if (!data_callback(user_data, data, (int)keep))
        return 0;
    } else if (dest_fd < 0) {
      notify("Warning in vesk_http_downloader::callback_content_data_received(), attempt to download data via "
             "callback, only no callback set.",
             2);
      return 0;
    } else {
      long long written = 0;
      // Loops over short writes and retries a write cut off by a signal.
      while (written < keep) {
        ssize_t w = ::write(dest_fd, data + written, (size_t)(keep - written));
        if (w < 0 && errno == EINTR)
          continue;
        if (w <= 0) {
          notify("Warning in vesk_http_downloader::callback_content_data_received(), unable to write all data to disk. "
                 " Bailing.",
                 2);
          return 0;
        }
        written += w;
      }
    }
  }
  received_length += keep;
  if (too_long) {
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Warning in vesk_http_downloader::callback_content_data_received(), body longer than %lld bytes, "
                  "cut off there.",
                  max_body_length);
    notify(message, 2);
    return 0;
  }
  if (progress_callback)
    progress_callback(user_data, received_length, expected_length);
  return 1;
}

int vesk_http_downloader::callback_content_body_received(downloader_processor *)
{
  // The output is closed before the caller renames it.
  close_dest_file();
  message_complete = 1;
  return 1;
}

int vesk_http_downloader::callback_content_body_get_tx_data(downloader_processor *, char *, int)
{
  // The downloader only sends GET, which has no body to send.
  notify("Error in vesk_http_downloader::callback_content_body_get_tx_data(), this callback should never be invoked.",
         4);
  return -1;
}

// ---------------------------------------------------------------- remote list

static int manifest_data_hook(void *user, const char *data, int length)
{
  // Bridges the downloader's data callback to the fetcher given as user_data.
  return static_cast<http_fetch_remote_manifest_data *>(user)->download_data_callback(data, length);
}

static void manifest_progress_hook(void *user, long long received, long long expected)
{
  static_cast<http_fetch_remote_manifest_data *>(user)->download_progress_callback(received, expected);
}

http_fetch_remote_manifest_data::http_fetch_remote_manifest_data()
    : entries(nullptr), tail(nullptr), entry_count(0), lines_read(0), duplicates(0), file_bytes(0), stream_active(0),
      stream_ended(0), parse_failed(0), too_large(0), compressed_bytes(0), inflated_bytes(0),
      max_list_bytes(MAX_LIST_BYTES), max_entries(MAX_LIST_ENTRIES), max_file_bytes(MAX_LIST_FILE_BYTES),
      deadline_base_ms(HTTP_TRANSFER_BASE_MS), deadline_bytes_per_second(HTTP_TRANSFER_BYTES_PER_SECOND),
      progress_callback(nullptr), progress_user_data(nullptr), piece(new char[INFLATE_PIECE])
{
  // A zeroed stream lets zlib use its default allocators when inflateInit2 runs.
  std::memset(&stream, 0, sizeof(stream));
}

http_fetch_remote_manifest_data::~http_fetch_remote_manifest_data()
{
  zlib_decompress_finish();
  drop_entries();
  delete[] piece;
}

void http_fetch_remote_manifest_data::drop_entries()
{
  // names holds views into the entries' names, so it is cleared before they are freed.
  names.clear();
  while (rvu_file_manifest_entry *e = entries) {
    entries = e->next;
    delete e;
  }
  tail = nullptr;
  entry_count = 0;
  file_bytes = 0;
}

// Hands the list to the caller, who then owns and frees it; the name views are cleared because the
// fetcher no longer owns their text.
rvu_file_manifest_entry *http_fetch_remote_manifest_data::take_entries()
{
  names.clear();
  rvu_file_manifest_entry *list = entries;
  entries = tail = nullptr;
  entry_count = 0;
  file_bytes = 0;
  return list;
}

int http_fetch_remote_manifest_data::reset()
{
  drop_entries();
  line.clear();
  zlib_decompress_finish();
  // Zeroed again because inflateEnd leaves the stream unusable for inflateInit2.
  std::memset(&stream, 0, sizeof(stream));
  stream_ended = 0;
  parse_failed = 0;
  too_large = 0;
  lines_read = 0;
  duplicates = 0;
  compressed_bytes = 0;
  inflated_bytes = 0;
  // 32 KB window, gzip or zlib header recognised automatically.
  if (inflateInit2(&stream, 47) != Z_OK)
    return 0;
  stream_active = 1;
  return 1;
}

void http_fetch_remote_manifest_data::zlib_decompress_finish()
{
  if (stream_active) {
    inflateEnd(&stream);
    stream_active = 0;
  }
}

// Returns the number of entries, or -1 with nothing kept; the third argument is ignored.
int http_fetch_remote_manifest_data::fetch(const char *host, int port, int, const char *path)
{
  if (!reset())
    return -1;
  int ok = 0;
  {
    // Scoped so the downloader and its connection are gone before the results are checked.
    vesk_http_downloader downloader;
    downloader.data_callback = &manifest_data_hook;
    downloader.progress_callback = &manifest_progress_hook;
    downloader.user_data = this;
    // The list's size is not known before it arrives: it may take as long
    // as a list of the largest size accepted.
    downloader.transfer_size = max_list_bytes;
    downloader.deadline_base_ms = deadline_base_ms;
    downloader.deadline_bytes_per_second = deadline_bytes_per_second;
    // The list is fetched over plain HTTP.
    if (downloader.set_connection(host, port, 0))
      ok = downloader.download(host, path);
  }
  zlib_decompress_finish();
  if (parse_failed || too_large)
    ok = 0;
  // A body whose compressed stream never reached its end is rejected even if the HTTP transfer
  // succeeded.
  if (ok && !stream_ended) {
    notify("Error in http_fetch_remote_manifest_data::fetch(), the compressed list ended early.", 2);
    ok = 0;
  }
  if (!ok) {
    drop_entries();
    return -1;
  }
  if (duplicates > 0) {
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Warning in http_fetch_remote_manifest_data::fetch(), %d entries name a file listed before; the "
                  "first entry of each name is used.",
                  duplicates);
    notify(message, 128);
  }
  return entry_count;
}

void http_fetch_remote_manifest_data::refuse(const char *message)
{
  // Only the first refusal is reported; later ones just drop again.
  if (!too_large)
    library_code_notify(message, 2, 0);
  too_large = 1;
  drop_entries();
  line.clear();
}

int http_fetch_remote_manifest_data::download_data_callback(const char *data, int length)
{
  if (too_large || parse_failed)
    return 0;
  compressed_bytes += length;
  char message[200];
  // The limit holds for both the compressed bytes and the inflated text.
  if (compressed_bytes > max_list_bytes) {
    std::snprintf(message, sizeof(message),
                  "Error in http_fetch_remote_manifest_data::download_data_callback(), list larger than %lld bytes.",
                  max_list_bytes);
    refuse(message);
    return 0;
  }
  // Bytes after the end of the compressed stream are ignored.
  if (!stream_active || stream_ended)
    return 1;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
  stream.avail_in = (uInt)length;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef *>(piece);
    stream.avail_out = INFLATE_PIECE;
    int r = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR is not fatal: inflate could make no progress and waits for more input.
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      notify("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?", 2);
      drop_entries();
      return 0;
    }
    // Example: an INFLATE_PIECE of 4096 with avail_out 1000 left means 3096 bytes were produced.
    int produced = INFLATE_PIECE - (int)stream.avail_out;
    inflated_bytes += produced;
    if (inflated_bytes > max_list_bytes) {
      std::snprintf(message, sizeof(message),
                    "Error in http_fetch_remote_manifest_data::download_data_callback(), list larger than %lld bytes.",
                    max_list_bytes);
      refuse(message);
      return 0;
    }
    if (produced > 0 && !download_data_callback_uncompressed(piece, produced))
      return 0;
    if (r == Z_STREAM_END) {
      stream_ended = 1;
      // A last line without a line end is complete too.
      return download_data_callback_uncompressed("\n", 1);
    }
    // Stops once the input is used up and the last piece was not filled.
    if (r == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0))
      return 1;
  }
}

int http_fetch_remote_manifest_data::download_data_callback_uncompressed(const char *data, int length)
{
  if (parse_failed || too_large)
    return 0;
  // line carries a partial line from one block to the next.
  for (int i = 0; i < length; ++i) {
    char c = data[i];
    if (c != '\n') {
      line.append_char(c);
      continue;
    }
    rvu_file_manifest_entry *entry = nullptr;
    // One bad line rejects the whole list.
    if (!parse_manifest_entry("downloaded data", line.text, &entry)) {
      parse_failed = 1;
      drop_entries();
      line.clear();
      return 0;
    }
    line.clear();
    // A line the parser turns into no entry is passed over.
    if (!entry)
      continue;
    // Duplicates count toward the limit too, since the check comes before them.
    if (++lines_read > max_entries) {
      delete entry;
      char message[200];
      std::snprintf(message, sizeof(message),
                    "Error in http_fetch_remote_manifest_data::download_data_callback(), list has more than %d "
                    "entries.",
                    max_entries);
      refuse(message);
      return 0;
    }
    std::string normal;
    // Normalised here so "./x" and "x" count as one name; names that fail normalising are kept as
    // they are.
    if (rvu_normalise_update_name(entry->name, &normal) && normal != entry->name)
      entry->rename(normal.c_str());
    // The first entry of each name wins; the view points into entry->name, valid while the entry
    // lives.
    if (!names.insert(std::string_view(entry->name)).second) {
      ++duplicates;
      delete entry;
      continue;
    }
    if (tail)
      tail->next = entry;
    else
      entries = entry;
    tail = entry;
    ++entry_count;
    // Negative sizes are not summed.
    if (entry->size > 0)
      file_bytes += entry->size;
    if (file_bytes > max_file_bytes) {
      char message[200];
      std::snprintf(message, sizeof(message),
                    "Error in http_fetch_remote_manifest_data::download_data_callback(), the listed files add up to "
                    "more than %lld bytes.",
                    max_file_bytes);
      refuse(message);
      return 0;
    }
  }
  return 1;
}

void http_fetch_remote_manifest_data::download_progress_callback(long long received, long long expected)
{
  // When the count shows the body complete, a line end is fed to the line parser, so a pending
  // unterminated line is parsed.
  if (received == expected)
    download_data_callback_uncompressed("\n", 1);
  if (progress_callback)
    progress_callback(progress_user_data, received, expected);
}
