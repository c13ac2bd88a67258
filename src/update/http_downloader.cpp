#include "update/http_downloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "app/debug_log.h"
#include "net/dns_lookup.h"
#include "update/file_manifest.h"

namespace {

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
      max_body_length(-1), silence_limit_ms(HTTP_DOWNLOAD_SILENCE_MS), data_callback(nullptr), progress_callback(nullptr), user_data(nullptr),
      message_complete(0), header_accepted(0)
{
  std::memset(&address, 0, sizeof(address));
}

vesk_http_downloader::~vesk_http_downloader() { close_dest_file(); }

void vesk_http_downloader::close_dest_file()
{
  if (dest_fd >= 0) {
    ::close(dest_fd);
    dest_fd = -1;
  }
}

int vesk_http_downloader::set_connection(const char *host, int port_number, int tls)
{
  if (!host) {
    notify("Error in vesk_http_downloader::set_connection(), NULL host name.", 4);
    return 0;
  }
  use_tls = tls;
  port = port_number;
  address_valid = vesk_dns_blocking_lookup(host, &address) ? 1 : 0;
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
  dest_path.clear();
  dest_path.append(dest);
  return download(host, path);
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
  if (dest_path.length == 0 && !data_callback) {
    notify("Error in vesk_http_downloader::download(), NULL destination file name and NULL download data callback.",
           4);
    return 0;
  }
  expected_length = -1;
  received_length = 0;
  message_complete = 0;
  header_accepted = 0;
  close_dest_file();

  if (use_tls)
    socket.enable_ssl();
  else
    socket.disable_ssl();
  if (!address_valid || socket.blocking_connect(&address, port, HTTP_DOWNLOAD_WAIT_MS) <= 0) {
    notify("Error in vesk_http_downloader::download(), connect failed.", 128);
    socket.disconnect_close();
    return 0;
  }

  int result = 0;
  {
    downloader_processor processor(this);
    processor.close_requested = 1;
    if (!processor.start_http_GET(host, path)) {
      notify("Error in vesk_http_downloader::download(), unable to start HTTP GET?", 2);
      socket.disconnect_close();
      return 0;
    }

    char block[HTTP_DOWNLOAD_BLOCK];
    long long last_progress = monotonic_ms();
    int wait_ms = silence_limit_ms < HTTP_DOWNLOAD_WAIT_MS ? silence_limit_ms : HTTP_DOWNLOAD_WAIT_MS;
    bool failed = false;
    // Sending the request.
    while (!failed && socket.state == SOCKET_CONNECTED) {
      int n = processor.get_tx_data_block(block, sizeof(block));
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      int done = 0;
      while (done < n) {
        int w = socket.blocking_write(block + done, n - done, wait_ms);
        if (w < 0) {
          notify("Error in vesk_http_downloader::download(), blocking write failed.", 2);
          failed = true;
          break;
        }
        if (w > 0) {
          done += w;
          last_progress = monotonic_ms();
        } else if (monotonic_ms() - last_progress >= silence_limit_ms) {
          report_silence("sent", silence_limit_ms);
          failed = true;
          break;
        }
      }
    }

    // Receiving the response.
    while (!failed) {
      if (socket.state == SOCKET_UNCONNECTED) {
        // The processor closed the connection at the end of the response.
        result = 1;
        break;
      }
      int n = socket.blocking_read(block, sizeof(block), wait_ms);
      if (n == 0) {
        if (monotonic_ms() - last_progress >= silence_limit_ms) {
          report_silence("received", silence_limit_ms);
          failed = true;
        }
        continue;
      }
      if (n > 0) {
        last_progress = monotonic_ms();
        int r = processor.process_rx_data_block(block, n);
        if (r < 0) {
          notify("Error in vesk_http_downloader::download(), http data fetch failed.", 2);
          failed = true;
        } else if (r == 0) {
          result = 1;
          break;
        }
        continue;
      }
      if (socket.read_error == 0) {
        // The host closed the connection cleanly. That ends a body without
        // a length; any other response must be complete by now.
        if (!message_complete && header_accepted && expected_length < 0 && !processor.rx_chunked &&
            processor.rx_in_body)
          processor.indicate_connection_closed();
        if (message_complete || (header_accepted && expected_length < 0 && !processor.rx_chunked)) {
          result = 1;
        } else if (data_callback) {
          notify("Error in vesk_http_downloader::download(), connection closed before the response was complete.",
                 2);
          failed = true;
        } else {
          notify("Error in vesk_http_downloader::download(), connection closed before the response was complete.  "
                 "Deleting file.",
                 2);
          close_dest_file();
          unlink(dest_path.text);
          failed = true;
        }
        break;
      }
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
      failed = true;
    }
    if (failed)
      result = 0;
  }
  close_dest_file();
  socket.disconnect_close();
  return result;
}

void vesk_http_downloader::callback_connection_close(downloader_processor *) { socket.disconnect_close(); }

int vesk_http_downloader::callback_message_received(downloader_processor *p)
{
  if (dest_path.length == 0 && !data_callback) {
    notify("Error in vesk_http_downloader::callback_message_received(), NULL destination file name and NULL download "
           "data callback.",
           4);
    return 0;
  }
  received_length = 0;
  expected_length = p->content_length;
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
  if (received_length == 0 && progress_callback)
    progress_callback(user_data, 0, expected_length);
  long long keep = length;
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
  close_dest_file();
  message_complete = 1;
  return 1;
}

int vesk_http_downloader::callback_content_body_get_tx_data(downloader_processor *, char *, int)
{
  notify("Error in vesk_http_downloader::callback_content_body_get_tx_data(), this callback should never be invoked.",
         4);
  return -1;
}

// ---------------------------------------------------------------- remote list

static int manifest_data_hook(void *user, const char *data, int length)
{
  return static_cast<http_fetch_remote_manifest_data *>(user)->download_data_callback(data, length);
}

static void manifest_progress_hook(void *user, long long received, long long expected)
{
  static_cast<http_fetch_remote_manifest_data *>(user)->download_progress_callback(received, expected);
}

http_fetch_remote_manifest_data::http_fetch_remote_manifest_data()
    : entries(nullptr), tail(nullptr), entry_count(0), stream_active(0), stream_ended(0), parse_failed(0),
      compressed_bytes(0),
      inflated_bytes(0), max_list_bytes(MAX_LIST_BYTES), progress_callback(nullptr), progress_user_data(nullptr),
      piece(new char[INFLATE_PIECE])
{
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
  while (rvu_file_manifest_entry *e = entries) {
    entries = e->next;
    delete e;
  }
  tail = nullptr;
  entry_count = 0;
}

rvu_file_manifest_entry *http_fetch_remote_manifest_data::take_entries()
{
  rvu_file_manifest_entry *list = entries;
  entries = tail = nullptr;
  entry_count = 0;
  return list;
}

int http_fetch_remote_manifest_data::reset()
{
  drop_entries();
  line.clear();
  zlib_decompress_finish();
  std::memset(&stream, 0, sizeof(stream));
  stream_ended = 0;
  parse_failed = 0;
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

int http_fetch_remote_manifest_data::fetch(const char *host, int port, int, const char *path)
{
  if (!reset())
    return -1;
  int ok = 0;
  {
    vesk_http_downloader downloader;
    downloader.data_callback = &manifest_data_hook;
    downloader.progress_callback = &manifest_progress_hook;
    downloader.user_data = this;
    // The list is fetched over plain HTTP.
    if (downloader.set_connection(host, port, 0))
      ok = downloader.download(host, path);
  }
  zlib_decompress_finish();
  if (parse_failed)
    ok = 0;
  if (ok && !stream_ended) {
    notify("Error in http_fetch_remote_manifest_data::fetch(), the compressed list ended early.", 2);
    ok = 0;
  }
  if (!ok) {
    drop_entries();
    return -1;
  }
  return entry_count;
}

static void report_too_large(long long limit)
{
  char message[200];
  std::snprintf(message, sizeof(message),
                "Error in http_fetch_remote_manifest_data::download_data_callback(), list larger than %lld bytes.",
                limit);
  library_code_notify(message, 2, 0);
}

int http_fetch_remote_manifest_data::download_data_callback(const char *data, int length)
{
  compressed_bytes += length;
  if (compressed_bytes > max_list_bytes) {
    report_too_large(max_list_bytes);
    drop_entries();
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
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      notify("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?", 2);
      drop_entries();
      return 0;
    }
    int produced = INFLATE_PIECE - (int)stream.avail_out;
    inflated_bytes += produced;
    if (inflated_bytes > max_list_bytes) {
      report_too_large(max_list_bytes);
      drop_entries();
      return 0;
    }
    if (produced > 0 && !download_data_callback_uncompressed(piece, produced))
      return 0;
    if (r == Z_STREAM_END) {
      stream_ended = 1;
      // A last line without a line end is complete too.
      return download_data_callback_uncompressed("\n", 1);
    }
    if (r == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0))
      return 1;
  }
}

int http_fetch_remote_manifest_data::download_data_callback_uncompressed(const char *data, int length)
{
  if (parse_failed)
    return 0;
  for (int i = 0; i < length; ++i) {
    char c = data[i];
    if (c != '\n') {
      line.append_char(c);
      continue;
    }
    rvu_file_manifest_entry *entry = nullptr;
    if (!parse_manifest_entry("downloaded data", line.text, &entry)) {
      parse_failed = 1;
      drop_entries();
      line.clear();
      return 0;
    }
    if (entry) {
      if (tail)
        tail->next = entry;
      else
        entries = entry;
      tail = entry;
      ++entry_count;
    }
    line.clear();
  }
  return 1;
}

void http_fetch_remote_manifest_data::download_progress_callback(long long received, long long expected)
{
  if (received == expected)
    download_data_callback_uncompressed("\n", 1);
  if (progress_callback)
    progress_callback(progress_user_data, received, expected);
}
