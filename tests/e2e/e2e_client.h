// The real client binary for end-to-end tests: a fresh home directory whose
// system configuration points the game connection at a loopback port, the
// client process with that HOME, typing into its main window with xdotool,
// its debug log, and the screen it shows.
#ifndef OMBRITH_TESTS_E2E_CLIENT_H
#define OMBRITH_TESTS_E2E_CLIENT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process_util.h"
#include "test_support.h"

// The identifier the seeded configuration gives the client.
extern const char E2E_UUID[];
// The identification line the client sends first on every connection.
std::string e2e_identification();

bool e2e_have_xdotool();

// How the client's home is seeded besides the connection target.
struct e2e_options {
  // The system sound switch (off unless a test plays sound).
  int sound = 0;
  // Runs on the fresh home directory before the client starts.
  std::function<void(const std::string &home)> prepare_home;
  // More elements for the seeded system configuration (lines of elements).
  std::string system_elements;
  // Changes to the client's environment (ENV_UNSET removes a variable).
  std::map<std::string, std::string> environment;
};

class e2e_client {
public:
  // Starts the client against 127.0.0.1:port, with a fresh home directory
  // or (home given) with that one, so that a later run finds what an
  // earlier one kept there; `system_elements` go into the seeded system
  // configuration as they are (lines of elements).
  explicit e2e_client(int port, const std::string &home = "", const std::string &system_elements = "",
                      const e2e_options &options = e2e_options());
  ~e2e_client();

  child_process &process() { return *process_; }
  const std::string &home() const { return home_; }
  std::string config_dir() const { return home_ + "/Library/Ombrith"; }

  // Waits for the main window (title "Ombrith" or "Ombrith - ...") and gives
  // it the keyboard focus; false if it did not appear.
  bool wait_window(double seconds = 30);
  // Types text (no newline) / presses keys in xdotool's names ("Return",
  // "Up", "KP_Up") / runs any other xdotool arguments.
  void type(const std::string &text);
  void key(const std::string &keys);
  void xdotool(const std::string &arguments);
  // Types a line and presses Return.
  void enter(const std::string &line);
  // The main window's X window id (after wait_window).
  const std::string &window() const { return window_; }

  // Position and size on the screen of the main window; false if unknown.
  bool window_geometry(int *x, int *y, int *width, int *height);
  // Moves the pointer there and presses the left button.
  void click_at(int x, int y);

  // The client's debug log so far.
  std::string log() const;
  // Waits until the log contains `text`.
  bool wait_log(const std::string &text, double seconds = 20);
  // The log text of a line of the main display (written at debug level 3).
  static std::string shown_line(const std::string &line);
  // The same for a line that ends with `text` (a line may continue one that
  // the client left open, such as the command separator).
  static std::string shown_line_end(const std::string &text) { return text + "'\n"; }

private:
  std::unique_ptr<temp_dir> own_home_;
  std::string home_;
  temp_dir out_;
  std::string window_;
  std::unique_ptr<child_process> process_;
};

class demo_server_harness;

// Starts the demo server in script mode and the client against it, and
// waits until the client has connected, sent its identification line and
// shown its window. Use inside ASSERT_NO_FATAL_FAILURE.
void start_connected_client(demo_server_harness &server, std::unique_ptr<e2e_client> &client,
                            const e2e_options &options = e2e_options());

// Logs the client in as the character `name` with its debug level at 3, so
// that its log shows what it does, and waits for its settings report. Use
// inside ASSERT_NO_FATAL_FAILURE.
void log_in_character(e2e_client &client, demo_server_harness &server, const char *name);

// Writes the settings file of the character `name` in the client's
// configuration directory: `settings` are the lines after its name.
void write_character_config(const e2e_client &client, const std::string &name, const std::string &settings);

// A listening socket on a free loopback port that never accepts: TCP
// connects succeed (the backlog takes them) and then nothing is said.
class silent_listener {
public:
  silent_listener();
  ~silent_listener();
  int port() const { return port_; }

private:
  int fd_;
  int port_;
};

// A loopback port on which connects are refused while the object lives.
class refusing_port {
public:
  refusing_port();
  ~refusing_port();
  int port() const { return port_; }

private:
  int fd_;
  int port_;
};

// Pixels of this colour on the whole screen (each component within 2), read
// with xwd; -1 when the screen could not be read, -2 when it is not a true
// colour screen.
long count_screen_pixels(int red, int green, int blue);
// The same inside the screen rectangle (left, top, w, h) (a negative size:
// to the screen's edge), each component within `tolerance`.
long count_screen_pixels_in(int left, int top, int w, int h, int red, int green, int blue, int tolerance = 2);

// The same inside a rectangle of the window with that X identifier (its own
// pixels, whatever covers it on the screen).
long count_window_pixels_in(const std::string &window, int left, int top, int w, int h, int red, int green, int blue,
                            int tolerance = 2);

// The pixels (0xRRGGBB, row by row) of the window with that X identifier,
// its own whatever covers it on the screen (the whole screen for "");
// empty when it could not be read.
struct window_image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
window_image read_window_image(const std::string &window);
// How many pixels differ between two images; -1 when their sizes differ or
// either is empty.
long pixels_differing(const window_image &a, const window_image &b);

// The top-left corner of the first w x h rectangle in this colour on the
// screen (each component within 2), scanning rows from the top; false when
// there is none or the screen could not be read.
bool find_screen_block(int red, int green, int blue, int w, int h, int *x, int *y);


// An X server of its own for one test (Xvfb with one screen of the given
// size), made the display of the test process and of everything it starts
// while the object lives; the display before is restored at the end.
class private_display {
public:
  private_display(int width, int height);
  ~private_display();
  bool ok() const { return !name_.empty(); }
  const std::string &name() const { return name_; }
  pid_t server_pid() const { return server_ ? server_->pid() : -1; }

private:
  temp_dir out_;
  std::unique_ptr<child_process> server_;
  std::string name_;
  std::string saved_;
  bool had_saved_ = false;
};

// Openbox managing the current display while the object lives.
class openbox_manager {
public:
  openbox_manager();
  ~openbox_manager();
  bool ok() const { return ok_; }

private:
  temp_dir out_;
  std::unique_ptr<child_process> process_;
  bool ok_ = false;
};

// A display of a test's own, with Openbox managing it when asked: the
// tests that check window placement run both ways, as players always have
// a window manager and the toolkit behaves differently without one.
class own_display {
public:
  own_display(int width, int height, bool window_manager) : display_(width, height)
  {
    if (window_manager && display_.ok())
      wm_.reset(new openbox_manager());
    wanted_wm_ = window_manager;
  }
  bool ok() const { return display_.ok() && (!wanted_wm_ || (wm_ && wm_->ok())); }
  const char *problem() const { return !display_.ok() ? "Xvfb did not start" : "openbox did not start"; }

private:
  private_display display_;
  std::unique_ptr<openbox_manager> wm_; // stops before the display
  bool wanted_wm_ = false;
};

// The parameter of the tests that run without a window manager and under
// Openbox, and the names it gives them.
struct window_manager_name {
  std::string operator()(const ::testing::TestParamInfo<bool> &info) const
  {
    return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
  }
};

// Resident memory of a process in kB (VmRSS), or -1.
long process_resident_kb(pid_t pid);

#endif
