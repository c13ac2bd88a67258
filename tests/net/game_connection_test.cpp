// The main window's game connection against the demo server in script mode:
// the window's ticks are run by the test (its timers are stopped), what the
// server received is read back through the harness, and what the player saw
// is read from the main display's render list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glib.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/main_window.h"
#include "config/config_store.h"
#include "demo_server_harness.h"
#include "loopback_peer.h"
#include "net/ssl_context.h"
#include "test_support.h"
#include "text/ansi_display.h"

namespace {

class GameConnection : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!test_have_display())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
    ASSERT_TRUE(server.start()) << server.problem();
    saved_address = connect_address;
    saved_port = connect_port;
    connect_address = "127.0.0.1";
    connect_port = server.port();
    mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->main_timer.Stop();
    mw->ping_timer.Stop();
    mw->save_timer.Stop();
  }

  void TearDown() override
  {
    delete mw;
    connect_address = saved_address;
    connect_port = saved_port;
  }

  void tick()
  {
    wxTimerEvent event(mw->main_timer);
    mw->OnTimer(event);
  }

  // Ticks until the condition holds (at most `seconds`).
  bool tick_until(const std::function<bool()> &condition, double seconds = 15)
  {
    long long deadline = test_now_ms() + (long long)(seconds * 1000);
    while (test_now_ms() < deadline) {
      tick();
      if (condition())
        return true;
      wxMilliSleep(2);
    }
    return false;
  }

  // The next line the client sends, ticking the window meanwhile.
  bool next_line(std::string *line)
  {
    long long deadline = test_now_ms() + 15000;
    while (test_now_ms() < deadline) {
      tick();
      if (server.wait_line(line, 20))
        return true;
    }
    return false;
  }

  // Everything written into the main display so far.
  std::string shown() const { return mw->main_text_display->render_list_text(); }

  bool shows(const std::string &text) const { return shown().find(text) != std::string::npos; }

  static std::string identification()
  {
    return std::string("_mClient ") + global_uuid + " 1.096-mst-rc3";
  }

  // Connects on the first tick and takes the identification line.
  void connect_and_identify()
  {
    tick();
    ASSERT_TRUE(server.wait_connected()) << server.problem();
    std::string line;
    ASSERT_TRUE(next_line(&line)) << server.problem();
    ASSERT_EQ(line, identification());
  }

  demo_server_harness server;
  vesk_mw *mw = nullptr;
  std::string saved_address;
  int saved_port = 0;
};

const char RECONNECT_HINT[] = "To log in again, type 'connect' or use the File / Connect menu option.\n";

} // namespace

TEST_F(GameConnection, FirstTickConnectsAndIdentifiesReadingStartsOnTheSecond)
{
  // A line queued before the connection exists is not sent by it.
  mw->socket_send_command("stale");
  tick();
  EXPECT_TRUE(shows("Connecting to server...\n"));
  EXPECT_TRUE(mw->socket_is_connected());
  ASSERT_TRUE(server.wait_connected()) << server.problem();
  // The first tick only connects: the identification is written on the next.
  std::string line;
  EXPECT_FALSE(server.wait_line(&line, 200));
  ASSERT_TRUE(next_line(&line)) << server.problem();
  EXPECT_EQ(line, identification());

  // A command line goes to the server.
  mw->handle_async_control_command("look", 0);
  ASSERT_TRUE(next_line(&line));
  EXPECT_EQ(line, "look");
}

// A flood is read in bounded slices, each tick and each continuation taking
// one, with nothing lost or reordered; a line queued meanwhile still goes out.
TEST_F(GameConnection, FloodIsReadInSlicesCompleteAndInOrder)
{
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  const unsigned long long n = 3u << 20;
  ASSERT_TRUE(server.start_flood(n));
  mw->socket_send_command("typed during the flood");
  const long long start_bytes = mw->received_bytes;
  long long most_in_one_slice = 0;
  int slices = 0;
  long long deadline = test_now_ms() + 60000;
  while (mw->received_bytes - start_bytes < (long long)n && test_now_ms() < deadline) {
    long long before = mw->received_bytes;
    if (mw->read_more_pending)
      mw->continue_reading();
    else
      tick();
    long long got = mw->received_bytes - before;
    if (got > 0)
      ++slices;
    if (got > most_in_one_slice)
      most_in_one_slice = got;
  }
  ASSERT_EQ(mw->received_bytes - start_bytes, (long long)n);
  EXPECT_LE(most_in_one_slice, (1 << 20) + 10000);
  // Slices of at most 1 MB: 3 MB take at least three.
  EXPECT_GE(slices, 3);
  std::string line;
  EXPECT_TRUE(server.wait_line_containing("typed during the flood", &line)) << server.problem();

  // The text as shown: the flood without its colour codes and carriage returns.
  std::string expected;
  const std::string bytes = demo_server_harness::flood_bytes(n);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 27) {
      while (i < bytes.size() && bytes[i] != 'm')
        ++i;
    } else if (bytes[i] != '\r') {
      expected += bytes[i];
    }
  }
  std::string all = shown();
  ASSERT_GE(all.size(), expected.size());
  EXPECT_TRUE(all.compare(all.size() - expected.size(), expected.size(), expected) == 0);
}

TEST_F(GameConnection, ReceivedTextRecordsEchoAndBell)
{
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  log_capture log(2);
  // Coloured text with a record and a bell in it, the record split over two
  // sends, then the server hiding the player's typing.
  ASSERT_TRUE(server.send("\x1b[1m\x1b[31mRed\x1b[0m alert\a;snosuchrecord;10 "));
  ASSERT_TRUE(server.send("20;enosuchrecord; over\r\n"));
  ASSERT_TRUE(server.send("Password: \xff\xfb\x01\xff\xfe\x01"));
  ASSERT_TRUE(tick_until([&] { return mw->input_local_echo_enabled() == 0; })) << shown();
  EXPECT_TRUE(shows("Red alert over\n")) << shown();
  EXPECT_TRUE(shows("Password: \n")) << shown();
  EXPECT_NE(log.text().find("no handler for tag 'nosuchrecord'"), std::string::npos) << log.text();

  // The colour reached the display: the run "Red" is bold red.
  struct finder : vesk_render_list_visitor {
    vesk_render_list entry{};
    std::string joined;
    bool red = false;
    void begin_entry(const vesk_render_list &e) override
    {
      entry = e;
      joined.clear();
    }
    void text(const char *t, int n) override { joined.append(t, (size_t)n); }
    void end_entry() override
    {
      if (joined == "Red")
        red = entry.color_code == 0x31 && entry.flags == SGR_BOLD;
    }
  } f;
  mw->main_text_display->walk_render_list(f);
  EXPECT_TRUE(f.red);

  ASSERT_TRUE(server.send("\xff\xfc\x01\xff\xfd\x01"));
  EXPECT_TRUE(tick_until([&] { return mw->input_local_echo_enabled() == 1; }));
}

TEST_F(GameConnection, PingIsSentOnlyWhileLoggedIn)
{
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  mw->send_ping();
  mw->login_state = 2;
  mw->send_ping();
  EXPECT_NE(mw->ping_sent_usec, 0);
  mw->socket_send_command("marker");
  std::string line;
  ASSERT_TRUE(next_line(&line));
  EXPECT_EQ(line, "mcping");
  ASSERT_TRUE(next_line(&line));
  EXPECT_EQ(line, "marker");
}

TEST_F(GameConnection, EndsOfTheConnectionAreReportedOnceAndTheClientCanReconnect)
{
  struct end_case {
    const char *name;
    std::function<bool(demo_server_harness &, vesk_mw *)> end;
    const char *message;
    // The window title while disconnected: an end the player did not ask
    // for counts down to the next try there.
    const char *title;
  };
  const end_case cases[] = {
      {"clean close", [](demo_server_harness &s, vesk_mw *) { return s.close_connection(); },
       "Connection closed by server.", "Ombrith - reconnecting in "},
      {"reset", [](demo_server_harness &s, vesk_mw *) { return s.abort_connection(); },
       "Connection to server lost.", "Ombrith - reconnecting in "},
      {"//disconnect",
       [](demo_server_harness &s, vesk_mw *w) {
         w->handle_async_control_command("//disconnect", 0);
         return s.wait_disconnected();
       },
       "Disconnecting.", "Ombrith"},
  };
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  for (const end_case &c : cases) {
    SCOPED_TRACE(c.name);
    log_capture log(2);
    mw->login_state = 2;
    mw->SetTitle("Ombrith - Player Thorin");
    mw->socket_send_command("never sent");
    size_t before = shown().size();
    ASSERT_TRUE(c.end(server, mw)) << server.problem();
    const std::string told = std::string("\n\n") + c.message + "\n\n" + RECONNECT_HINT + "\n";
    ASSERT_TRUE(tick_until([&] { return shown().find(told, before) != std::string::npos; })) << shown();
    // A few more ticks: nothing else is reported.
    for (int i = 0; i < 5; ++i)
      tick();
    std::string after = shown().substr(before);
    EXPECT_EQ(after.find("Connection", after.find(told) + told.size()), std::string::npos) << after;
    EXPECT_EQ(log.text().find("abnormal connection failure"), std::string::npos) << log.text();
    EXPECT_FALSE(mw->socket_is_connected());
    EXPECT_EQ(mw->login_state, 0);
    EXPECT_EQ(mw->GetTitle().utf8_string().rfind(c.title, 0), 0u) << mw->GetTitle();

    // Typed while disconnected: dropped; "connect" connects again and the
    // first line is the identification.
    mw->handle_async_control_command("look", 0);
    mw->handle_async_control_command("connect", 0);
    ASSERT_TRUE(server.wait_connected()) << server.problem();
    std::string line;
    ASSERT_TRUE(next_line(&line)) << server.problem();
    EXPECT_EQ(line, identification());
  }
}

TEST_F(GameConnection, ConnectWithAPortAndAReconnectRequestWhileConnected)
{
  // The configured port refuses; "connect <port>" goes to the port given.
  connect_port = unused_port();
  tick();
  EXPECT_TRUE(shows("\n\nUnable to connect to server.\n127.0.0.1 port " + std::to_string(connect_port) +
                    ": connection refused.\n\n"))
      << shown();
  EXPECT_FALSE(mw->socket_is_connected());
  mw->handle_async_control_command(("connect " + std::to_string(server.port())).c_str(), 0);
  ASSERT_TRUE(server.wait_connected()) << server.problem();
  std::string line;
  ASSERT_TRUE(next_line(&line));
  EXPECT_EQ(line, identification());

  // A reconnect asked for while connected keeps the connection.
  mw->start_reconnect();
  tick();
  EXPECT_TRUE(mw->socket_is_connected());
  mw->socket_send_command("still here");
  ASSERT_TRUE(next_line(&line));
  EXPECT_EQ(line, "still here");
}

TEST_F(GameConnection, ServerThatAcceptsAndStaysSilent)
{
  // The TCP connect succeeds (the listener's backlog takes it) but the TLS
  // handshake never gets an answer: the wait is bounded and the player is told.
  loopback_listener silent;
  connect_port = silent.port();
  long long start = test_now_ms();
  tick();
  long long waited = test_now_ms() - start;
  EXPECT_TRUE(shows("\n\nUnable to connect to server.\n127.0.0.1 port " + std::to_string(connect_port) +
                    ": TLS handshake timed out.\n\n" + RECONNECT_HINT))
      << shown();
  EXPECT_FALSE(mw->socket_is_connected());
  std::printf("silent server: the connect gave up after %lld ms\n", waited);

  // The window goes on: the next connect works.
  connect_port = server.port();
  mw->handle_async_control_command("connect", 0);
  ASSERT_TRUE(server.wait_connected()) << server.problem();
}

// How the bytes were split between reads never changes what the main
// display shows: here a read that ends inside an escape sequence, at the
// very start of an empty display (whose leading newlines are dropped).
namespace {

// Runs the toolkit's main loop for `ms` milliseconds, as the program does.
void run_main_loop(int ms)
{
  wxGUIEventLoop loop;
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { loop.Exit(); });
  stop.StartOnce(ms);
  loop.Run();
}

// Sources that have ended (destroyed) but are still kept in the main loop's
// lists, found from a source of our own placed in the list of each priority
// the toolkit uses: events, timers and input, its layout and redraws
// (high idle + 10 and + 20), and idle work.
int ended_sources_kept()
{
  int ended = 0;
  for (int priority : {G_PRIORITY_HIGH, G_PRIORITY_DEFAULT, G_PRIORITY_HIGH_IDLE, G_PRIORITY_HIGH_IDLE + 10,
                       G_PRIORITY_HIGH_IDLE + 20, G_PRIORITY_DEFAULT_IDLE, G_PRIORITY_LOW}) {
    GSource *mark = g_idle_source_new();
    g_source_set_priority(mark, priority);
    g_source_attach(mark, nullptr);
    GSource *first = mark;
    while (first->prev)
      first = first->prev;
    for (GSource *s = first; s; s = s->next)
      if (!(s->flags & G_HOOK_FLAG_ACTIVE))
        ++ended;
    g_source_destroy(mark);
    g_source_unref(mark);
  }
  return ended;
}

} // namespace

// Text read by the running main loop, each block redrawing the window, leaves
// no ended sources behind in the main loop: each one kept would be walked on
// every later turn of the loop, and an idle client would grow slower by the
// hour.
TEST_F(GameConnection, ReadingInTheMainLoopKeepsNoEndedSources)
{
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  mw->Show();
  mw->main_timer.Start(20);
  run_main_loop(200);
  const int before = ended_sources_kept();
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(server.send("The wind turns " + std::to_string(i) + ".\r\n"));
    run_main_loop(40);
  }
  mw->main_timer.Stop();
  EXPECT_TRUE(shows("The wind turns 39.\n")) << shown();
  EXPECT_EQ(ended_sources_kept(), before);
}

// Data that comes while the client waits is read when it comes, and the
// socket stays watched for the next: no further pass is asked for. A redraw
// that a flood's pace put off is done by the tick soon after.
TEST_F(GameConnection, DataIsReadWhenItComesAndPutOffRedrawsFollow)
{
  ASSERT_NO_FATAL_FAILURE(connect_and_identify());
  mw->Show();
  mw->main_timer.Start(20);
  run_main_loop(200);
  ASSERT_NE(mw->read_watch, nullptr);
  ASSERT_TRUE(server.send("A gull cries.\r\n"));
  run_main_loop(100);
  EXPECT_TRUE(shows("A gull cries.\n")) << shown();
  EXPECT_NE(mw->read_watch, nullptr);
  EXPECT_EQ(mw->read_more_pending, 0);

  mw->refresh_received_text(false);
  const long long shown_at = mw->received_refresh_usec;
  mw->refresh_received_text(true);
  EXPECT_TRUE(mw->received_refresh_owed);
  EXPECT_EQ(mw->received_refresh_usec, shown_at);
  run_main_loop(300);
  mw->main_timer.Stop();
  EXPECT_FALSE(mw->received_refresh_owed);
  EXPECT_GT(mw->received_refresh_usec, shown_at);
}

TEST(GameConnectionDisplay, ReadSplitInsideAnEscapeSequenceShowsTheSame)
{
  if (!test_have_display())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::string bytes = "\x1b[31m\n\nHello;;there\r\nsecond line\r\n";
  int lines[2];
  for (int split = 0; split < 2; ++split) {
    vesk_mw *mw = new vesk_mw("Ombrith", wxDefaultPosition, wxSize(984, 728));
    mw->main_timer.Stop();
    if (split) {
      mw->process_socket_data(bytes.data(), 3);
      mw->process_socket_data(bytes.data() + 3, (int)bytes.size() - 3);
    } else {
      mw->process_socket_data(bytes.data(), (int)bytes.size());
    }
    lines[split] = mw->main_text_display->text_store->last_line;
    delete mw;
  }
  EXPECT_EQ(lines[0], lines[1]);
}

// A game server on the IPv6 loopback address, named as an address alone
// (with the configured port) or with its port ("[::1]:port", which wins
// over the configured one).
TEST_F(GameConnection, AServerOnIPv6IsReachedByAddressOrAddressAndPort)
{
  demo_server_harness v6;
  v6.add_argument("--listen");
  v6.add_argument("::1");
  ASSERT_TRUE(v6.start()) << v6.problem();
  const struct {
    std::string address;
    int configured_port;
  } forms[] = {
      {"::1", v6.port()},
      {"[::1]:" + std::to_string(v6.port()), unused_port()},
  };
  bool first = true;
  for (const auto &form : forms) {
    SCOPED_TRACE(form.address);
    connect_address = form.address;
    connect_port = form.configured_port;
    if (first)
      tick(); // the first tick connects
    else
      mw->handle_async_control_command("connect", 0);
    ASSERT_TRUE(v6.wait_connected()) << v6.problem() << "\n" << shown();
    std::string line;
    ASSERT_TRUE(tick_until([&] { return v6.wait_line(&line, 20); })) << v6.problem();
    EXPECT_EQ(line, identification());
    if (first) {
      EXPECT_TRUE(shows("New server identity remembered for ::1 port " + std::to_string(v6.port()) + ": SHA256:"))
          << shown();
    }
    mw->handle_async_control_command("//disconnect", 0);
    ASSERT_TRUE(v6.wait_disconnected()) << v6.problem();
    first = false;
  }
}
