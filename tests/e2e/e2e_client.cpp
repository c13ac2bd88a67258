/*
 * Test helpers that start the client binary against a loopback port, with a generated home
 * directory and system file, then drive and observe it through xdotool, xwd, the client's log file
 * and /proc. The e2e_client constructor writes the configuration before it launches the process.
 * wait_window must succeed before the window-based methods are called, because they all use the
 * window id it stores. Every pixel-counting and comparing function goes through read_screen, which
 * turns xwd output into 0xRRGGBB values. private_display and openbox_manager run Xvfb and Openbox
 * as child processes and stop them in their destructors.
 */
#include <algorithm>
#include "e2e_client.h"
#include "demo_server_harness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>


// The same string is written into the generated system file's uuid element and into the
// identification line that start_connected_client expects, so the two agree.
const char E2E_UUID[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The exact first line that start_connected_client requires the server to receive after the
// connection is made.
std::string e2e_identification() { return std::string("_mClient ") + E2E_UUID + " 1.096-mst-rc3"; }

bool e2e_have_xdotool() { return !run_capture("command -v xdotool").empty(); }

namespace {

// Only trailing newlines and spaces are removed, so run_capture output can serve as a window id or
// path; leading whitespace is kept.
std::string trimmed(std::string s)
{
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

// Single quotes for the shell.
std::string quoted(const std::string &s)
{
  // Each embedded single quote closes the quoted string, adds an escaped quote and reopens it:
  // it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A loopback TCP socket bound to a free port; listening if asked.
int bound_socket(bool listening, int *port)
{
  // SOCK_CLOEXEC keeps this descriptor out of the child processes started later.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // The zeroed port asks the kernel for a free port; getsockname then reads back which one was
  // chosen.
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(a);
  // Bound but not listening, the port refuses connections, which refusing_port relies on;
  // listening with a backlog of 4 lets connections complete although nothing accepts them.
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || (listening && listen(fd, 4) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

} // namespace

e2e_client::e2e_client(int port, const std::string &home, const std::string &system_elements,
                       const e2e_options &options)
{
  // With no home given, a temporary directory held by the object serves as HOME for as long as the
  // object lives.
  if (home.empty()) {
    own_home_.reset(new temp_dir());
    home_ = own_home_->path();
  } else {
    home_ = home;
  }
  const std::string dir = config_dir();
  run_capture("mkdir -p " + quoted(dir));
  // The caller's system_elements and then options.system_elements are inserted after the fixed
  // elements, so a test can add elements such as window geometry or curr_config.
  write_file(dir + "/ombrith.cfg", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                   "<system_config_list>\n"
                                   "  <uuid>" + std::string(E2E_UUID) + "</uuid>\n"
                                   "  <uuid_create_time>1700000000</uuid_create_time>\n"
                                   "  <system_audio_enable>" + std::to_string(options.sound) + "</system_audio_enable>\n"
                                   "  <connect_address>127.0.0.1</connect_address>\n"
                                   "  <connect_port>" + std::to_string(port) + "</connect_port>\n" +
                                   system_elements + options.system_elements +
                                   "</system_config_list>\n"
                                   "\n");
  // prepare_home runs after the system file exists but before the client starts, so the files it
  // writes are there at launch.
  if (options.prepare_home)
    options.prepare_home(home_);
  std::map<std::string, std::string> environment = options.environment;
  // Set after the copy, so this HOME replaces any HOME in options.environment.
  environment["HOME"] = home_;
  // Another build of the client may be measured with the same tests.
  const char *binary = std::getenv("OMBRITH_E2E_CLIENT_BINARY");
  // An empty OMBRITH_E2E_CLIENT_BINARY counts as unset and the built-in path is used.
  process_.reset(new child_process({binary && *binary ? binary : OMBRITH_CLIENT_BINARY}, environment, out_.path()));
}

e2e_client::~e2e_client()
{
  // SIGTERM first for an orderly exit, SIGKILL after 10 seconds, then a second wait to reap the
  // process.
  if (process_ && process_->running()) {
    process_->signal(SIGTERM);
    if (!process_->wait_exit(10))
      process_->signal(SIGKILL);
    process_->wait_exit(10);
  }
}

bool e2e_client::wait_window(double seconds)
{
  // The predicate also returns true once the process has ended, so a crashed client ends the wait
  // early; window_ is then empty and the result is false. The title pattern matches "Ombrith"
  // alone or "Ombrith - ...", and the first visible match wins.
  bool found = wait_until(
      [&] {
        if (!process_->running())
          return true;
        window_ = trimmed(run_capture("xdotool search --all --onlyvisible --pid " + std::to_string(process_->pid()) +
                                      " --name '^Ombrith( - |$)' 2>/dev/null | head -1"));
        return !window_.empty();
      },
      seconds);
  if (!found || window_.empty())
    return false;
  // Focus is given here so that later typed keys reach this window.
  run_capture("xdotool windowfocus --sync " + window_ + " 2>&1");
  return true;
}

bool e2e_client::window_geometry(int *x, int *y, int *width, int *height)
{
  // An empty window_ means wait_window has not found the window yet.
  if (window_.empty())
    return false;
  // "X=.. Y=.. WIDTH=.. HEIGHT=.." lines.
  std::string shell = run_capture("xdotool getwindowgeometry --shell " + window_ + " 2>/dev/null");
  auto value = [&](const std::string &name, int *out) {
    // The name must start a line, either after a newline or at offset 0. For output
    // "WINDOW=5\nX=10\n..." and name X, the newline's index is found and the increment moves past
    // it to the X.
    size_t at = shell.find("\n" + name + "=");
    if (at == std::string::npos && shell.compare(0, name.size() + 1, name + "=") == 0)
      at = 0;
    else if (at != std::string::npos)
      ++at;
    if (at == std::string::npos)
      return false;
    *out = std::atoi(shell.c_str() + at + name.size() + 1);
    return true;
  };
  return value("X", x) && value("Y", y) && value("WIDTH", width) && value("HEIGHT", height);
}

void e2e_client::click_at(int x, int y)
{
  xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// A --sync that waits for something which never happens ends after a minute.
void e2e_client::xdotool(const std::string &arguments) { run_capture("timeout 60 xdotool " + arguments + " 2>&1"); }

// The "--" keeps text that starts with a dash from being read as an option, and quoted keeps the
// shell from splitting or expanding the text.
void e2e_client::type(const std::string &text) { xdotool("type --delay 15 -- " + quoted(text)); }

// keys is passed unquoted, so "Tab Tab Tab" becomes three separate key presses.
void e2e_client::key(const std::string &keys) { xdotool("key --delay 30 " + keys); }

void e2e_client::enter(const std::string &line)
{
  type(line);
  key("Return");
}

// The file is read again on each call, so wait_log sees new lines as they are written.
std::string e2e_client::log() const { return read_file(config_dir() + "/mclient_log.txt"); }

bool e2e_client::wait_log(const std::string &text, double seconds)
{
  return wait_until([&] { return log().find(text) != std::string::npos; }, seconds);
}

// The line this function builds is the text to pass to wait_log to see that an entered line was
// handled.
std::string e2e_client::shown_line(const std::string &line)
{
  return "vesk_main_window::single_line_trigger() - '" + line + "'\n";
}

silent_listener::silent_listener() : port_(0) { fd_ = bound_socket(true, &port_); }

silent_listener::~silent_listener()
{
  if (fd_ >= 0)
    close(fd_);
}

// While the object lives, connections to port_ are refused.
refusing_port::refusing_port() : port_(0) { fd_ = bound_socket(false, &port_); }

refusing_port::~refusing_port()
{
  if (fd_ >= 0)
    close(fd_);
}

namespace {

// The caller must ensure that at + 4 does not exceed the data size.
uint32_t big_endian_word(const std::string &data, size_t at)
{
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data()) + at;
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The value of the bits of `mask` in `pixel`, scaled to 0-255.
int channel(uint32_t pixel, uint32_t mask)
{
  // A zero mask means the channel is absent. The shift finds the mask's lowest set bit. With mask
  // 0x1F and pixel 0x1F, max is 31 and the result is 31*255/31 = 255; with mask 0xFF0000 and pixel
  // 0x123456 the result is 0x12.
  if (!mask)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  uint32_t max = mask >> shift;
  return (int)(((pixel & mask) >> shift) * 255 / max);
}

// The whole screen as 0xRRGGBB values, row by row.
struct screen_image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // -1 when the screen could not be read, -2 when it is not true colour.
  int problem = 0;
};

// The whole screen, or only the window with that X identifier.
screen_image read_screen(const std::string &window = "")
{
  screen_image image;
  // xwd writes the window as an XWD file: a header of big-endian words, the
  // colour map, then the pixel rows.
  std::string xwd =
      run_capture("xwd " + (window.empty() ? std::string("-root") : "-id " + window) + " -silent 2>/dev/null");
  // Below 100 bytes the header words read next, up to offset 80, would not all be present.
  if (xwd.size() < 100) {
    image.problem = -1;
    return image;
  }
  uint32_t header_size = big_endian_word(xwd, 0);
  uint32_t format = big_endian_word(xwd, 8);
  uint32_t width = big_endian_word(xwd, 16), height = big_endian_word(xwd, 20);
  uint32_t byte_order = big_endian_word(xwd, 28);
  uint32_t bits_per_pixel = big_endian_word(xwd, 44), bytes_per_line = big_endian_word(xwd, 48);
  uint32_t red_mask = big_endian_word(xwd, 56), green_mask = big_endian_word(xwd, 60),
           blue_mask = big_endian_word(xwd, 64);
  uint32_t colours = big_endian_word(xwd, 76);
  // Pixel rows start after the header and the colour map, at 12 bytes per entry: a 100-byte header
  // with 256 colours puts them at 100 + 3072 = 3172.
  size_t pixels_at = header_size + (size_t)colours * 12;
  // Pixels of 24 bits take three bytes, of 32 bits four.
  const uint32_t bytes_per_pixel = bits_per_pixel / 8;
  // Only format 2 with 24 or 32 bits per pixel is decoded; a 16-bit screen, for example, reports
  // -2.
  if (format != 2 || (bits_per_pixel != 24 && bits_per_pixel != 32) || width == 0 ||
      bytes_per_line < width * bytes_per_pixel) {
    image.problem = -2;
    return image;
  }
  // Truncated output is reported as -1, the same as an unreadable screen.
  if (xwd.size() < pixels_at + (size_t)bytes_per_line * height) {
    image.problem = -1;
    return image;
  }
  image.width = (int)width;
  image.height = (int)height;
  image.pixels.reserve((size_t)width * height);
  const unsigned char *rows = reinterpret_cast<const unsigned char *>(xwd.data()) + pixels_at;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char *p = rows + (size_t)y * bytes_per_line;
    for (uint32_t x = 0; x < width; ++x, p += bytes_per_pixel) {
      uint32_t pixel = 0;
      // byte_order 0 puts the first byte lowest: bytes 10 20 30 00 (hex) give 0x00302010,
      // otherwise 0x10203000.
      for (uint32_t i = 0; i < bytes_per_pixel; ++i)
        pixel |= byte_order == 0 ? (uint32_t)p[i] << (8 * i) : (uint32_t)p[i] << (8 * (bytes_per_pixel - 1 - i));
      // Scaling through the masks makes every result 0xRRGGBB, whatever channel layout the server
      // uses.
      image.pixels.push_back((uint32_t)channel(pixel, red_mask) << 16 | (uint32_t)channel(pixel, green_mask) << 8 |
                             (uint32_t)channel(pixel, blue_mask));
    }
  }
  return image;
}

// Each channel is compared separately, so a pixel is near only if all three channels are within
// tolerance.
bool near_colour(uint32_t pixel, int red, int green, int blue, int tolerance)
{
  return std::abs((int)(pixel >> 16 & 255) - red) <= tolerance &&
         std::abs((int)(pixel >> 8 & 255) - green) <= tolerance && std::abs((int)(pixel & 255) - blue) <= tolerance;
}

} // namespace

// Negative width and height select the whole screen.
long count_screen_pixels(int red, int green, int blue) { return count_screen_pixels_in(0, 0, -1, -1, red, green, blue); }

long count_screen_pixels_in(int left, int top, int w, int h, int red, int green, int blue, int tolerance)
{
  return count_window_pixels_in("", left, top, w, h, red, green, blue, tolerance);
}

long count_window_pixels_in(const std::string &window, int left, int top, int w, int h, int red, int green, int blue,
                            int tolerance)
{
  // Negative results are read_screen's problem codes, so callers must tell -1 and -2 apart from a
  // count.
  screen_image image = read_screen(window);
  if (image.problem)
    return image.problem;
  // The region is clipped to the image, and w counts from left even when left is negative: left
  // -10 with w 30 covers columns 0 to 19.
  const long x0 = std::max(left, 0), y0 = std::max(top, 0);
  const long x1 = w < 0 ? (long)image.width : std::min<long>(image.width, (long)left + w);
  const long y1 = h < 0 ? (long)image.height : std::min<long>(image.height, (long)top + h);
  long n = 0;
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x)
      if (near_colour(image.pixels[(size_t)(y * image.width + x)], red, green, blue, tolerance))
        ++n;
  return n;
}

window_image read_window_image(const std::string &window)
{
  // On failure the returned image has no pixels, which pixels_differing then answers with -1.
  screen_image read = read_screen(window);
  window_image image;
  if (read.problem)
    return image;
  image.width = read.width;
  image.height = read.height;
  image.pixels = std::move(read.pixels);
  return image;
}

long pixels_differing(const window_image &a, const window_image &b)
{
  // Gives -1 for an empty first image or mismatched sizes; otherwise counts exact mismatches, with
  // no tolerance.
  if (a.pixels.empty() || a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    return -1;
  long n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    n += a.pixels[i] != b.pixels[i];
  return n;
}

bool find_screen_block(int red, int green, int blue, int w, int h, int *x, int *y)
{
  screen_image image = read_screen();
  if (image.problem)
    return false;
  // Per pixel, how many pixels of the colour follow it on its row.
  std::vector<int> run(image.pixels.size(), 0);
  // Each row is scanned right to left so that run[at + 1] is already known. If columns 3 to 7
  // match on a row, run is 5 at column 3 and 1 at column 7.
  for (int row = 0; row < image.height; ++row)
    for (int col = image.width - 1; col >= 0; --col) {
      size_t at = (size_t)row * image.width + col;
      if (near_colour(image.pixels[at], red, green, blue, 2))
        run[at] = 1 + (col + 1 < image.width ? run[at + 1] : 0);
    }
  // The search goes top to bottom and left to right, so the first block found is returned. A block
  // fits at (col, row) when each of its h rows has a run of at least w starting at col.
  for (int row = 0; row + h <= image.height; ++row)
    for (int col = 0; col + w <= image.width; ++col) {
      int k = 0;
      while (k < h && run[(size_t)(row + k) * image.width + col] >= w)
        ++k;
      if (k == h) {
        *x = col;
        *y = row;
        return true;
      }
    }
  return false;
}

void start_connected_client(demo_server_harness &server, std::unique_ptr<e2e_client> &client,
                            const e2e_options &options)
{
  // The server must listen before the client is created with its port. The identification line is
  // checked before waiting for the window, so a wrong first line fails the test first.
  ASSERT_TRUE(server.start()) << server.problem();
  client.reset(new e2e_client(server.port(), "", "", options));
  ASSERT_TRUE(server.wait_connected(30000)) << server.problem();
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  ASSERT_EQ(line, e2e_identification());
  ASSERT_TRUE(client->wait_window()) << client->process().stderr_text();
}

void log_in_character(e2e_client &client, demo_server_harness &server, const char *name)
{
  // The function returns once a line containing "mclstatus " reaches the server after the login
  // record.
  client.enter("//debug 3");
  ASSERT_TRUE(server.send_record("login", name));
  std::string line;
  ASSERT_TRUE(server.wait_line_containing("mclstatus ", &line)) << server.problem();
}

void write_character_config(const e2e_client &client, const std::string &name, const std::string &settings)
{
  // settings must be complete XML lines; they are placed after the name element.
  run_capture("mkdir -p '" + client.config_dir() + "/char_configs'");
  write_file(client.config_dir() + "/char_configs/" + name + ".cfg",
             "<single_config>\n  <name>" + name + "</name>\n" + settings + "</single_config>\n");
}

namespace {

// The full path of a program on PATH (the child process is started without
// a search), or "".
std::string program_path(const std::string &name) { return trimmed(run_capture("command -v " + name)); }

} // namespace

private_display::private_display(int width, int height)
{
  const std::string xvfb = program_path("Xvfb");
  if (xvfb.empty())
    return;
  // The previous DISPLAY is remembered so that the destructor can restore it, or unset it if there
  // was none.
  if (const char *d = std::getenv("DISPLAY")) {
    saved_ = d;
    had_saved_ = true;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // A free display number: one whose lock file does not exist; a server
  // that loses a race for it ends at once, and the next number is tried.
  for (int n = 200 + (int)(getpid() % 300), tries = 0; tries < 40; ++n, ++tries) {
    const std::string number = std::to_string(n);
    if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0)
      continue;
    server_.reset(new child_process({xvfb, ":" + number, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                    {}, out_.path()));
    const std::string socket = "/tmp/.X11-unix/X" + number;
    // The wait ends early if the server exits; success needs the socket to appear while the server
    // is still running.
    if (wait_until([&] { return !server_->running() || access(socket.c_str(), F_OK) == 0; }, 20) &&
        server_->running()) {
      name_ = ":" + number;
      // setenv makes the display visible to child processes and to later XOpenDisplay calls in
      // this process.
      setenv("DISPLAY", name_.c_str(), 1);
      // Answers requests.
      if (wait_until([&] { return !run_capture("xdpyinfo 2>/dev/null | grep dimensions").empty() ||
                                  !run_capture("xdotool getdisplaygeometry 2>/dev/null").empty(); },
                     20))
        return;
      // If the display never answers, its name is cleared and the server is stopped before the
      // next number is tried; after 40 failures name_ is empty and server_ is null.
      name_.clear();
    }
    server_->signal(SIGTERM);
    server_->wait_exit(10);
    server_.reset();
  }
}

private_display::~private_display()
{
  // DISPLAY is restored before the server is stopped.
  if (had_saved_)
    setenv("DISPLAY", saved_.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (server_ && server_->running()) {
    server_->signal(SIGTERM);
    if (!server_->wait_exit(10))
      server_->signal(SIGKILL);
    server_->wait_exit(10);
  }
}

openbox_manager::openbox_manager()
{
  const std::string openbox = program_path("openbox");
  if (openbox.empty())
    return;
  // ok_ is true only if the process is still running once the root window's property shows a
  // window id.
  process_.reset(new child_process({openbox, "--sm-disable"}, {}, out_.path()));
  // Managing once it names itself on the root window.
  ok_ = wait_until(
      [&] {
        return !process_->running() ||
               run_capture("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
      },
      20) &&
        process_->running();
}

openbox_manager::~openbox_manager()
{
  if (process_ && process_->running()) {
    process_->signal(SIGTERM);
    if (!process_->wait_exit(10))
      process_->signal(SIGKILL);
    process_->wait_exit(10);
  }
}

// VmRSS comes from the process's status file in kB, or -1 when the field is absent; atol skips the
// spaces after "VmRSS:".
long process_resident_kb(pid_t pid)
{
  const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}
