#include "web_role.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <zlib.h>

#include "audio/soundpack.h"
#include "update/http_processor.h"
#include "util/strings.h"

namespace {

// A keep-alive connection that says nothing for this long is closed.
const long long idle_limit_ms = 30000;
// Connections beyond this many are closed as soon as they are accepted.
const size_t most_connections = 64;
const char soundpack_prefix[] = "soundpack/";

// Monotonic milliseconds, used for idle timing.
long long monotonic_ms()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// "%xx" sequences become their bytes; anything else stays as it is.
std::string percent_decode(const char *text)
{
  std::string out;
  for (const char *p = text; *p; ++p) {
    int high, low;
    // p[2] is read only when p[1] was a hex digit; e.g. "a%2fb" becomes "a/b" and "%zz" stays as
    // it is.
    if (*p == '%' && (high = hex_value(p[1])) >= 0 && (low = hex_value(p[2])) >= 0) {
      out += (char)(high * 16 + low);
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

// SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string file_sha256(const std::string &path)
{
  // O_NOFOLLOW refuses a symbolic link as the last path component.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return "";
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  // ok carries any failure forward, so the file is still read to its end, closed and the context
  // freed before an empty result is returned.
  bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof(block));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // EOF keeps ok as it is; a read error clears it.
      ok = ok && n == 0;
      break;
    }
    ok = ok && EVP_DigestUpdate(context, block, (size_t)n);
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  if (!ok)
    return "";
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

// windowBits 31 (15 plus 16) makes deflate write a gzip header and trailer instead of zlib's. The
// output is sized from deflateBound plus 64 bytes so that one Z_FINISH call can finish, and any
// failure gives an empty string.
std::string gzip(const std::string &data)
{
  z_stream s;
  std::memset(&s, 0, sizeof(s));
  if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return "";
  std::string out;
  out.resize(deflateBound(&s, (uLong)data.size()) + 64);
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  s.avail_in = (uInt)data.size();
  s.next_out = reinterpret_cast<Bytef *>(&out[0]);
  s.avail_out = (uInt)out.size();
  int r = deflate(&s, Z_FINISH);
  // avail_out is the space deflate left unused, so this trims out to the bytes written.
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return r == Z_STREAM_END ? out : "";
}

} // namespace

// One HTTP connection. The processor calls back into it, out holds at most one block taken from
// the processor at a time, and a response body comes either from file_fd or from body.
struct demo_web_connection {
  demo_web_server *server = nullptr;
  vesk_network_socket socket;
  std::unique_ptr<vesk_http_data_processor<demo_web_connection>> http;
  std::string out; // bytes taken from the engine, written from out_pos on
  size_t out_pos = 0;
  int file_fd = -1;   // body read from a file
  std::string body;   // or from memory
  size_t body_pos = 0;
  bool close_after_output = false;
  bool peer_closed = false;
  bool dead = false;
  long long last_activity = 0;

  // The processor gets this connection as its callback target and is owned by it, so it cannot
  // outlive it.
  demo_web_connection() : http(new vesk_http_data_processor<demo_web_connection>(this)) {}
  ~demo_web_connection() { close_file(); }

  void close_file()
  {
    if (file_fd >= 0) {
      ::close(file_fd);
      file_fd = -1;
    }
  }

  bool out_pending() const { return out_pos < out.size(); }
  // busy covers unwritten bytes, body still owed and queued transmit data; service() reads no new
  // request while it is true.
  bool busy() const { return out_pending() || http->tx_body_remaining != 0 || !http->tx_queue.is_empty(); }

  void callback_connection_close(vesk_http_data_processor<demo_web_connection> *) { close_after_output = true; }
  int callback_message_received(vesk_http_data_processor<demo_web_connection> *) { return 1; }
  // Request bodies are not used.
  int callback_content_data_received(vesk_http_data_processor<demo_web_connection> *, const char *, int) { return 1; }
  int callback_content_body_received(vesk_http_data_processor<demo_web_connection> *p) { return respond(p); }

  // Feeds the response body to the processor: from the file when one is open, else from the memory
  // body. It returns -1 at the end and -2 on a read error, closing the file in either case.
  int callback_content_body_get_tx_data(vesk_http_data_processor<demo_web_connection> *, char *buffer, int size)
  {
    if (file_fd >= 0) {
      for (;;) {
        ssize_t n = ::read(file_fd, buffer, (size_t)size);
        if (n < 0 && errno == EINTR)
          continue;
        if (n > 0)
          return (int)n;
        close_file();
        return n == 0 ? -1 : -2;
      }
    }
    // With no file, a 10-byte body and a size of 4 give 4, 4, 2, then -1.
    size_t left = body.size() - body_pos;
    if (left == 0)
      return -1;
    size_t n = left < (size_t)size ? left : (size_t)size;
    std::memcpy(buffer, body.data() + body_pos, n);
    body_pos += n;
    return (int)n;
  }

  int send_text(int status, const char *reason, const std::string &text)
  {
    close_file();
    body = text;
    body_pos = 0;
    return http->send_response(status, HTTP_CONTENT_TEXT_PLAIN, (long long)body.size(), reason);
  }

  // A whole request has arrived: queue its response.
  int respond(vesk_http_data_processor<demo_web_connection> *p)
  {
    // Any other method gets a 501.
    if (strcasecmp(p->request_method, "GET") != 0 && strcasecmp(p->request_method, "HEAD") != 0)
      return p->send_response_501_unimplemented();
    std::string path = percent_decode(p->request_path);
    close_file();
    body.clear();
    body_pos = 0;
    // Only decoded paths beginning with "soundpack/" are looked up; everything else gets a 404.
    if (path.compare(0, sizeof(soundpack_prefix) - 1, soundpack_prefix) == 0) {
      std::string name = path.substr(sizeof(soundpack_prefix) - 1);
      // The list is rebuilt, and changed files rehashed, when this request arrives.
      if (name == demo_web_list_name) {
        body = server->compressed_list();
        return p->send_response(200, HTTP_CONTENT_OCTET_STREAM, (long long)body.size(), "OK");
      }
      struct stat st;
      std::string file = server->root() + "/" + name;
      // A name is served only when it is non-empty, has no NUL byte from decoding, passes
      // vesk_sound_name_is_safe and lstat finds a regular file, so a symbolic link is refused;
      // O_NOFOLLOW repeats that check at open.
      if (!name.empty() && name.find('\0') == std::string::npos && vesk_sound_name_is_safe(name.c_str()) &&
          lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        file_fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // The length comes from the opened file rather than the earlier lstat.
        if (file_fd >= 0 && fstat(file_fd, &st) == 0)
          return p->send_response(200, HTTP_CONTENT_OCTET_STREAM, (long long)st.st_size, "OK");
        // Any failure here falls through to the 404.
        close_file();
      }
    }
    return send_text(404, "Not Found", "Not found.\n");
  }
};

demo_web_server::demo_web_server() : bound_port(0), stopping(false)
{
  wake_pipe[0] = wake_pipe[1] = -1;
}

// stop() joins the worker before the connections are destroyed and the pipe closed, so the thread
// never sees them go away.
demo_web_server::~demo_web_server()
{
  stop();
  connections.clear();
  for (int fd : wake_pipe)
    if (fd >= 0)
      ::close(fd);
}

// root must be an existing directory. Both pipe ends are non-blocking, so stop() never blocks on a
// write and run() can drain the pipe until it is empty.
bool demo_web_server::open(int port, const std::string &root, std::string *error)
{
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error)
      *error = "no soundpack directory at " + root;
    return false;
  }
  root_dir = root;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0 || !listener.open(AF_INET, SOCK_STREAM, 0)) {
    if (error)
      *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  listener.set_reuse_port_mode();
  int code = listener.bind_port(port, INADDR_LOOPBACK);
  if (code == 0)
    code = listener.listen();
  if (code != 0) {
    if (error)
      *error = "cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " +
               vesk_network_socket::get_error_code_string(code);
    listener.close();
    return false;
  }
  listener.set_nonblocking();
  bound_port = listener.get_local_port();
  return true;
}

void demo_web_server::start()
{
  // Only one worker is started, and only after open() succeeded.
  if (!worker.joinable() && listener.fd >= 0)
    worker = std::thread([this] { run(); });
}

// The byte on the pipe wakes run() from its one-second poll at once; run() checks stopping right
// after poll returns.
void demo_web_server::stop()
{
  stopping = true;
  if (wake_pipe[1] >= 0) {
    char c = 1;
    if (::write(wake_pipe[1], &c, 1) < 0) {
      // The pipe is full: the thread is being woken anyway.
    }
  }
  if (worker.joinable())
    worker.join();
}

// Walks the tree under root depth first in name order, skipping entries that begin with '.'. A
// directory that cannot be opened adds nothing.
void demo_web_server::scan(const std::string &relative, std::vector<std::string> &names)
{
  std::string dir = relative.empty() ? root_dir : root_dir + "/" + relative;
  DIR *d = opendir(dir.c_str());
  if (!d)
    return;
  std::vector<std::string> entries;
  while (struct dirent *e = readdir(d))
    if (e->d_name[0] != '.')
      entries.push_back(e->d_name);
  closedir(d);
  std::sort(entries.begin(), entries.end());
  for (const std::string &entry : entries) {
    std::string name = relative.empty() ? entry : relative + "/" + entry;
    struct stat st;
    // Symbolic links are not served, neither are names no client could store.
    if (lstat((root_dir + "/" + name).c_str(), &st) != 0 || !vesk_sound_name_is_safe(name.c_str()))
      continue;
    if (S_ISDIR(st.st_mode))
      scan(name, names);
    else if (S_ISREG(st.st_mode))
      names.push_back(name);
  }
}

// Each line reads "<sha256> <size> <name>". A file is rehashed only when its size or nanosecond
// modification time changed since the last list. The cache is replaced as a whole, so files that
// vanished drop out of it.
std::string demo_web_server::list_text()
{
  std::vector<std::string> names;
  scan("", names);
  std::map<std::string, file_facts> now;
  std::string text;
  for (const std::string &name : names) {
    std::string path = root_dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    file_facts facts;
    facts.size = (long long)st.st_size;
    facts.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    auto known = known_files.find(name);
    if (known != known_files.end() && known->second.size == facts.size && known->second.mtime_ns == facts.mtime_ns)
      facts.hash = known->second.hash;
    else
      facts.hash = file_sha256(path);
    // A file that cannot be hashed is left out of both the list and the cache.
    if (facts.hash.empty())
      continue;
    now[name] = facts;
    text += facts.hash + " " + std::to_string(facts.size) + " " + name + "\n";
  }
  known_files.swap(now);
  return text;
}

std::string demo_web_server::compressed_list() { return gzip(list_text()); }

// Accepts every waiting connection. Beyond 64 the accepted object is not kept, so its socket goes
// with it at the end of the iteration.
void demo_web_server::accept_connections()
{
  for (;;) {
    std::unique_ptr<demo_web_connection> c(new demo_web_connection());
    if (listener.accept(c->socket) != 1)
      return;
    if (connections.size() >= most_connections)
      continue; // closed as it goes
    c->socket.set_nonblocking();
    c->server = this;
    c->last_activity = monotonic_ms();
    connections.push_back(std::move(c));
  }
}

void demo_web_server::service(demo_web_connection &c, bool readable, bool writable)
{
  // A new request is read only once the previous response is out, so
  // responses never overlap.
  if (readable && !c.busy() && !c.peer_closed) {
    char block[16384];
    int n = c.socket.read(block, sizeof(block));
    if (n > 0) {
      c.last_activity = monotonic_ms();
      // A negative result from the processor drops the connection at once.
      if (c.http->process_rx_data_block(block, n) < 0) {
        c.dead = true;
        return;
      }
    } else if (n == 0) {
      // EOF is passed on so the processor can finish a request that ends with the connection; the
      // pending response is still written.
      c.peer_closed = true;
      c.http->indicate_connection_closed();
    } else if (!vesk_network_socket::is_generic_retry_error_code(n)) {
      c.dead = true;
      return;
    }
  }
  (void)writable;
  // A new block is taken from the processor only when the previous one is fully written, and
  // writing goes on until the socket would block or the processor has nothing more. A negative
  // block count closes the connection after what is already out.
  for (;;) {
    if (!c.out_pending()) {
      c.out.clear();
      c.out_pos = 0;
      char block[16384];
      int n = c.http->get_tx_data_block(block, sizeof(block));
      if (n < 0) {
        c.close_after_output = true;
        break;
      }
      if (n == 0)
        break;
      c.out.assign(block, (size_t)n);
    }
    int w = c.socket.write(c.out.data() + c.out_pos, (int)(c.out.size() - c.out_pos));
    if (w > 0) {
      c.out_pos += (size_t)w;
      c.last_activity = monotonic_ms();
    } else if (w < 0 && !vesk_network_socket::is_generic_retry_error_code(w)) {
      c.dead = true;
      return;
    } else {
      break;
    }
  }
  // Once the processor owes no more body, the file is closed even if a read never reported its
  // end.
  if (c.http->tx_body_remaining == 0 && c.file_fd >= 0)
    c.close_file();
  // A connection ends when its output is out and either the processor asked to close, or the peer
  // closed and nothing more is owed.
  if (!c.out_pending() && (c.close_after_output || (c.peer_closed && !c.busy())))
    c.dead = true;
}

// Slots 0 and 1 are the wake pipe and the listener, and connection i sits at slot i+2. This holds
// because new connections join only after the existing ones are counted, and removals happen after
// servicing.
void demo_web_server::run()
{
  while (!stopping) {
    std::vector<struct pollfd> fds;
    fds.push_back({wake_pipe[0], POLLIN, 0});
    fds.push_back({listener.fd, POLLIN, 0});
    for (auto &c : connections) {
      short events = 0;
      // A connection that owes output is polled for write only, so its next request waits in the
      // socket.
      if (!c->busy() && !c->peer_closed)
        events |= POLLIN;
      if (c->busy())
        events |= POLLOUT;
      fds.push_back({c->socket.fd, events, 0});
    }
    // The one-second timeout lets idle connections time out even when no events arrive.
    int n = ::poll(fds.data(), fds.size(), 1000);
    if (n < 0 && errno != EINTR)
      break;
    if (stopping)
      break;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      char drain[64];
      while (::read(wake_pipe[0], drain, sizeof(drain)) > 0) {
      }
    }
    // Connections accepted now are serviced from the next round on.
    size_t existing = connections.size();
    if (n > 0 && (fds[1].revents & POLLIN))
      accept_connections();
    long long now = monotonic_ms();
    for (size_t i = 0; i < existing; ++i) {
      demo_web_connection &c = *connections[i];
      short revents = n > 0 ? fds[i + 2].revents : 0;
      bool readable = revents & (POLLIN | POLLHUP | POLLERR);
      service(c, readable, revents & POLLOUT);
      // Idle means no bytes read or written for 30 s, so a slow transfer that still moves data
      // stays open.
      if (!c.dead && now - c.last_activity > idle_limit_ms)
        c.dead = true;
    }
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const std::unique_ptr<demo_web_connection> &c) { return c->dead; }),
                      connections.end());
  }
}
