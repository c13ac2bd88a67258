// The downloader and the remote list fetch against a loopback host that
// answers with exactly the bytes a test gives it, then closes cleanly,
// resets the connection, or goes silent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"
#include "update/file_manifest.h"
#include "update/http_downloader.h"
#include "update_support.h"
#include "util/debug_log.h"

namespace {

// CLOSE sends a FIN after the answer and drains the client, RESET closes with a zero linger so the
// client gets a reset, and SILENT holds the connection open without sending more until join.
enum ending { CLOSE, RESET, SILENT };

// Answers one connection: reads the request up to its empty line, sends
// `response`, then ends as told.
class canned_host {
public:
  // Binds port 0 on the loopback and reads back the port the kernel gave it; the serving thread
  // starts only after the socket is listening.
  canned_host(const std::string &response, ending how) : response_(response), how_(how)
  {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(a);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Joins before closing the listening socket, so serve never polls a closed descriptor.
  ~canned_host()
  {
    join();
    close(fd_);
  }
  // Ends the host's thread; what it recorded can be read safely afterwards.
  void join()
  {
    // Setting done_ first ends every wait_readable loop within one 20 ms poll, and ends the SILENT
    // hold too.
    done_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  int port() const { return port_; }
  std::string request() const { return request_; }
  bool answered() const { return answered_; }

private:
  // Polls in 20 ms steps and returns false only once done_ is set, so a host nobody connects to
  // still stops when joined.
  bool wait_readable(int fd)
  {
    struct pollfd p = {fd, POLLIN, 0};
    while (!done_)
      if (poll(&p, 1, 20) > 0)
        return true;
    return false;
  }
  // Serves exactly one connection: the request is read up to its blank line, or until the client
  // stops sending, and is recorded before the canned response goes out whole.
  void serve()
  {
    if (!wait_readable(fd_))
      return;
    int c = accept(fd_, nullptr, nullptr);
    std::string got;
    char buffer[4096];
    while (got.find("\r\n\r\n") == std::string::npos && wait_readable(c)) {
      ssize_t n = read(c, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      got.append(buffer, (size_t)n);
    }
    request_ = got;
    if (send(c, response_.data(), response_.size(), MSG_NOSIGNAL) < 0) {
      // The client went away; nothing more to do.
    }
    answered_ = true;
    if (how_ == SILENT) {
      while (!done_)
        usleep(10000);
    } else if (how_ == RESET) {
      // Linger on with a zero timeout makes the close below drop the socket with a reset instead
      // of a FIN.
      struct linger hard = {1, 0};
      setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    } else {
      // The FIN follows the answer; reading on until the client closes keeps the close from
      // turning into a reset while client data is still unread.
      shutdown(c, SHUT_WR);
      while (wait_readable(c) && read(c, buffer, sizeof(buffer)) > 0) {
      }
    }
    close(c);
  }

  std::string response_;
  ending how_;
  int fd_, port_;
  std::string request_;
  // Atomic because the test thread reads them while serve runs.
  std::atomic<bool> answered_{false}, done_{false};
  std::thread thread_;
};

// Everything one download leaves behind: the downloader's return, its log, the output file if any,
// its length counters, and the request the host saw.
struct file_download {
  int result;
  std::string log;
  bool exists;
  std::string content;
  long long expected, received;
  std::string request;
};

// Each call uses a fresh directory and host; the downloader lives in an inner scope so it is gone
// before the file is checked, and the host is joined before its request is read.
file_download fetch_file(const std::string &response, ending how, long long max_body = -1, int silence_ms = 60000)
{
  temp_dir dir;
  file_download r;
  std::unique_ptr<canned_host> host(new canned_host(response, how));
  {
    log_capture log;
    vesk_http_downloader d;
    d.max_body_length = max_body;
    d.silence_limit_ms = silence_ms;
    EXPECT_EQ(1, d.set_connection("127.0.0.1", host->port(), 0));
    // The path holds a space, which expected_request shows going out as %20.
    r.result = d.download("127.0.0.1", "/soundpack/a b.ogg", dir.file("out").c_str());
    r.log = log.text();
    r.expected = d.expected_length;
    r.received = d.received_length;
  }
  struct stat st;
  r.exists = stat(dir.file("out").c_str(), &st) == 0;
  r.content = r.exists ? read_file(dir.file("out")) : "";
  host->join();
  r.request = host->request();
  return r;
}

// What the downloader sends for that download.
const char expected_request[] = "GET /soundpack/a%20b.ogg HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                                "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";

// An empty part always matches, so a case with an empty report checks no log text.
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(Downloader, FileDownloads)
{
  struct {
    const char *name;
    std::string response;
    ending how;
    long long max_body;
    int result;
    bool exists;
    std::string content;
    long long expected;
    const char *report; // part of the log, or ""
  } cases[] = {
      // (an expected length of -2: whatever arrived before the reset)
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", CLOSE, -1, 1, true, "hello", 5, ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", CLOSE, -1, 1,
       true, "hello", -1, ""},
      {"no length: up to the clean close", "HTTP/1.1 200 OK\r\n\r\nhello and more", CLOSE, -1, 1, true,
       "hello and more", -1, ""},
      {"404 leaves no file", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found", CLOSE, -1, 0, false, "",
       9, "download failed for file '"},
      {"a redirect is a failure", "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", CLOSE, -1, 0,
       false, "", 0, "Aborting download."},
      {"closed cleanly before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhell", CLOSE, -1, 0, false, "",
       10, "connection closed before the response was complete.  Deleting file."},
      {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", CLOSE, -1,
       0, false, "", -1, "connection closed before the response was complete."},
      {"closed without an answer", "", CLOSE, -1, 0, false, "", -1, "connection closed before the response was"},
      {"reset in the middle", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhell", RESET, -1, 0, false, "", -2,
       "blocking read failed, unknown file state.  Deleting file."},
      {"longer than allowed: cut off", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhellohell", CLOSE, 5, 0, true,
       "hello", 9, "body longer than 5 bytes, cut off there."},
      {"bad status line", "HTTP/1.1 two hundred\r\n\r\n", CLOSE, -1, 0, false, "", -1, "http data fetch failed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    file_download r = fetch_file(c.response, c.how, c.max_body);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.exists, r.exists);
    EXPECT_EQ(c.content, r.content);
    // -2 skips the length check, as the note in the table says.
    if (c.expected != -2) {
      EXPECT_EQ(c.expected, r.expected);
    }
    EXPECT_TRUE(has(r.log, c.report)) << r.log;
    // Every case, failing or not, must have sent the same request first.
    EXPECT_EQ(expected_request, r.request);
  }
}

TEST(Downloader, AHostThatGoesSilentIsGivenUp)
{
  // A 300 ms silence limit, which the log reports as 0.3 seconds.
  file_download r = fetch_file("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhell", SILENT, -1, 300);
  EXPECT_EQ(0, r.result);
  EXPECT_TRUE(has(r.log, "Error in vesk_http_downloader::download(), nothing received for 0.3 seconds.")) << r.log;
}

TEST(Downloader, RefusalsAndFailedConnects)
{
  log_capture log;
  vesk_http_downloader d;
  // Each bad argument makes the call return 0 with its own log line, checked below.
  EXPECT_EQ(0, d.set_connection(nullptr, 80, 0));
  EXPECT_EQ(0, d.download(nullptr, "/", "x"));
  EXPECT_EQ(0, d.download("h", nullptr, "x"));
  EXPECT_EQ(0, d.download("h", "/", nullptr));
  EXPECT_EQ(0, d.download("h", "/"));
  // Once a data callback is set, a download to a file is refused.
  d.data_callback = [](void *, const char *, int) { return 1; };
  EXPECT_EQ(0, d.download("h", "/", "x"));
  std::string text = log.text();
  for (const char *message :
       {"Error in vesk_http_downloader::set_connection(), NULL host name.", "Error in vesk_http_downloader::download(), NULL host.",
        "Error in vesk_http_downloader::download(), NULL path.",
        "Error in vesk_http_downloader::download(), NULL destination file name.",
        "Error in vesk_http_downloader::download(), NULL destination file name and NULL download data callback.",
        "Error in vesk_http_downloader::download(), attempt to do file based download after setting data callback."})
    EXPECT_TRUE(has(text, message)) << message;

  // Nothing listens on the port: the connect fails.
  int port;
  {
    // Destroyed at the end of this scope, the host never accepts and closes its socket, leaving
    // its port with no listener.
    canned_host gone("", CLOSE);
    port = gone.port();
  }
  vesk_http_downloader refused;
  ASSERT_EQ(1, refused.set_connection("127.0.0.1", port, 0));
  EXPECT_EQ(0, refused.download("127.0.0.1", "/", "/nonexistent/x"));
  EXPECT_TRUE(has(log.text(), "Error in vesk_http_downloader::download(), connect failed."));
}

TEST(RemoteListFetch, OverHttp)
{
  // Two entries, the second line without a final newline; a fetch that succeeds returns the entry
  // count, 2.
  std::string list = hash_text("a") + " 3 a.ogg\n" + hash_text("b") + " 4 last line without end";
  std::string gz = gzip_data(list);
  struct {
    const char *name;
    std::string response;
    int result;
    const char *report;
  } cases[] = {
      {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(gz.size()) + "\r\n\r\n" + gz, 2, ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      ([&] {
                        // Chunk sizes are hex; the whole list goes as one chunk followed by the
                        // closing zero-size chunk.
                        char size[16];
                        std::snprintf(size, sizeof(size), "%zx", gz.size());
                        return std::string(size);
                      })() +
                      "\r\n" + gz + "\r\n0\r\n\r\n",
       2, ""},
      {"cut short by the host", "HTTP/1.1 200 OK\r\n\r\n" + gz.substr(0, gz.size() - 8), -1,
       "the compressed list ended early."},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", -1, "download failed in callback mode."},
      {"a bad line", "HTTP/1.1 200 OK\r\n\r\n" + gzip_data("0123456789abcdef 1 a\nbad\n"), -1,
       "Syntax error in downloaded data - bad or missing hash field for line:\nbad\n"},
  };
  // The cut-short case drops gzip's 8-byte trailer (CRC-32 and length), so inflation never reaches
  // the end of the stream.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    canned_host host(c.response, CLOSE);
    log_capture log;
    http_fetch_remote_manifest_data fetcher;
    EXPECT_EQ(c.result, fetcher.fetch("127.0.0.1", host.port(), 0, "/soundpack/file_manifest_audio.txt.gz"));
    EXPECT_TRUE(has(log.text(), c.report)) << log.text();
    // A failed fetch keeps no entries; a good one ends with the entry built from the unterminated
    // last line.
    if (c.result < 0) {
      EXPECT_EQ(0, fetcher.entry_count);
      EXPECT_EQ(nullptr, fetcher.entries);
    } else {
      ASSERT_NE(nullptr, fetcher.tail);
      EXPECT_STREQ("last line without end", fetcher.tail->name);
    }
  }
}

TEST(RemoteListFetch, AnUnknownHostIsNotContacted)
{
  log_capture log;
  http_fetch_remote_manifest_data fetcher;
  // Names under .invalid never resolve, so the fetch fails at the lookup and never reaches a
  // connect.
  EXPECT_EQ(-1, fetcher.fetch("no-such-host.invalid", 80, 0, "/soundpack/file_manifest_audio.txt.gz"));
  EXPECT_FALSE(has(log.text(), "connect failed")) << log.text();
}
