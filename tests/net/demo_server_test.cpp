// The demo server with the client's own TLS socket: the script mode through
// the test harness, and a walk through the demo world read by the stream
// demultiplexer.
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "demo_server_harness.h"
#include "loopback_peer.h"
#include "net/ssl_context.h"
#include "net/stream_demux.h"
#include "net/tcp_socket.h"
#include "panels/automap_model.h"

namespace {

// Writes all of `bytes` within 10 s; false on an error or when time runs out.
bool write_all(vesk_tcp_socket &s, const std::string &bytes)
{
  size_t done = 0;
  long long deadline = test_now_ms() + 10000;
  while (done < bytes.size() && test_now_ms() < deadline) {
    int n = s.blocking_write(bytes.data() + done, (int)(bytes.size() - done), 100);
    if (n < 0)
      return false;
    done += (size_t)n;
  }
  return done == bytes.size();
}

class DemoServerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ignore_broken_pipe();
    ASSERT_EQ(1, vesk_ssl_startup());
  }

  // Connects the client's TLS socket to the server.
  void connect(vesk_tcp_socket &s, int port)
  {
    s.enable_ssl();
    struct sockaddr_in a = loopback_address();
    ASSERT_EQ(1, s.blocking_connect(&a, port, 5000)) << "write_error " << s.write_error;
  }
};

// Collects what the demultiplexer reports, with text merged; `routed` holds
// the text by where the client shows it: "channel:<name>" between chdiv and
// chudiv, "popup:<name>" between divert (or append) and its end, else "".
struct world_view : vesk_stream_demux_sink {
  std::string text;
  std::vector<std::pair<std::string, std::string>> records;
  std::vector<int> echo;
  std::map<std::string, std::string> routed;
  std::string channel, popup;

  void demux_text_run(const char *t, int n) override
  {
    text.append(t, (size_t)n);
    routed[!channel.empty() ? "channel:" + channel : !popup.empty() ? "popup:" + popup : ""].append(t, (size_t)n);
  }
  void demux_record(const char *name, const char *data, int n) override
  {
    const std::string r = name, d(data, (size_t)n);
    records.push_back({r, d});
    if (r == "chdiv")
      channel = d;
    else if (r == "chudiv")
      channel.clear();
    else if (r == "divert" || r == "append")
      popup = d;
    else if (r == "undivert" || r == "unappend")
      popup.clear();
  }
  void demux_local_echo(int enable) override { echo.push_back(enable); }
  void demux_bell() override {}

  const std::string *last_record(const std::string &name) const
  {
    for (size_t i = records.size(); i-- > 0;)
      if (records[i].first == name)
        return &records[i].second;
    return nullptr;
  }
};

// Reads from the socket through the demultiplexer until `done` holds, the
// connection ends, or 10 s pass. True when `done` held.
bool read_until(vesk_tcp_socket &s, vesk_stream_demux &demux, const std::function<bool()> &done)
{
  char buffer[10000];
  long long deadline = test_now_ms() + 10000;
  while (!done()) {
    if (test_now_ms() >= deadline)
      return false;
    int n = s.blocking_read(buffer, sizeof(buffer), 100);
    if (n < 0)
      return done();
    if (n > 0)
      demux.process_socket_data(buffer, n);
  }
  return true;
}

// Logs the remembered character Thorin into the demo world and reads until
// the first room's exits have arrived. True when they did.
bool log_in_thorin(vesk_tcp_socket &s, vesk_stream_demux &demux, world_view &view)
{
  return write_all(s, "_mClient 0123-abcd 1.096-mst-rc3\nthorin\nsecret\n") &&
         read_until(s, demux, [&] { return view.text.find("Exits:") != std::string::npos; });
}

} // namespace

TEST_F(DemoServerTest, ScriptModeCarriesBytesBothWays)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  ASSERT_TRUE(server.wait_connected()) << server.problem();

  ASSERT_TRUE(write_all(s, "_mClient 0123-abcd 1.096-mst-rc3\nlook\nodd \\ bytes \x01\xff\r\n"));
  std::string line;
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ("_mClient 0123-abcd 1.096-mst-rc3", line);
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ("look", line);
  ASSERT_TRUE(server.wait_line(&line)) << server.problem();
  EXPECT_EQ("odd \\ bytes \x01\xff\r", line) << "bytes arrive exactly, carriage return included";

  const std::string coloured = "\x1b[1m\x1b[31mred;;text\x1b[0m\r\n\xff\xfe\x01";
  ASSERT_TRUE(server.send(coloured)) << server.problem();
  EXPECT_EQ(coloured, client_read(s, coloured.size()));
  ASSERT_TRUE(server.send_record("hp", "1 2 3 4 5 6")) << server.problem();
  ASSERT_TRUE(server.send_record("logoff")) << server.problem();
  std::string records = ";shp;1 2 3 4 5 6;ehp;;tlogoff;";
  EXPECT_EQ(records, client_read(s, records.size()));

  // Bytes without a newline are reported when the client hangs up.
  ASSERT_TRUE(write_all(s, "unfinished"));
  s.disconnect_close();
  std::string partial;
  ASSERT_TRUE(server.wait_event("partial", &partial)) << server.problem();
  EXPECT_EQ("unfinished", partial);
  ASSERT_TRUE(server.wait_disconnected()) << server.problem();
  EXPECT_EQ(3u, server.lines().size());
  EXPECT_TRUE(server.stop());
}

TEST_F(DemoServerTest, CleanCloseResetAndReconnect)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start()) << server.problem();

  vesk_tcp_socket first;
  connect(first, server.port());
  ASSERT_TRUE(server.wait_connected()) << server.problem();
  ASSERT_TRUE(server.command("close"));
  EXPECT_EQ(-1, client_read_until_end(first));
  EXPECT_EQ(0, first.read_error) << "a clean close by the server";
  ASSERT_TRUE(server.wait_disconnected()) << server.problem();

  vesk_tcp_socket second;
  connect(second, server.port());
  ASSERT_TRUE(server.wait_connected()) << server.problem();
  ASSERT_TRUE(server.command("abort"));
  EXPECT_EQ(-1, client_read_until_end(second));
  EXPECT_EQ(VESK_NET_CONNECTION_RESET, second.read_error) << "a dropped connection is lost, not closed";
  ASSERT_TRUE(server.wait_disconnected()) << server.problem();

  // Commands without a client are refused, not fatal.
  ASSERT_TRUE(server.command("send x"));
  std::string error;
  ASSERT_TRUE(server.wait_event("error", &error)) << server.problem();
  EXPECT_EQ("no client connected", error);
}

TEST_F(DemoServerTest, FloodArrivesWholeAtTheClientsPace)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  ASSERT_TRUE(server.wait_connected()) << server.problem();
  const size_t size = 3 << 20;
  ASSERT_TRUE(server.start_flood(size));
  std::string got = client_read(s, size, 60000);
  std::string count;
  ASSERT_TRUE(server.wait_event("flooded", &count)) << server.problem();
  EXPECT_EQ(std::to_string(size), count);
  ASSERT_EQ(size, got.size());
  EXPECT_TRUE(got == demo_server_harness::flood_bytes(size));
  EXPECT_EQ(std::string::npos, got.find(';')) << "flood text needs no escaping";
  s.disconnect_close();
}

TEST_F(DemoServerTest, DemoWorldLoginWalkAndQuit)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);

  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("By what name") != std::string::npos; }));
  ASSERT_TRUE(write_all(s, "_mClient 0123-abcd 1.096-mst-rc3\nthorin\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return !view.echo.empty(); }));
  EXPECT_EQ(std::vector<int>{0}, view.echo) << "typing the password is hidden";
  EXPECT_NE(std::string::npos, view.text.find("Thorin"));

  ASSERT_TRUE(write_all(s, "secret\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Exits:") != std::string::npos; }));
  EXPECT_EQ((std::vector<int>{0, 1}), view.echo);
  ASSERT_NE(nullptr, view.last_record("login"));
  EXPECT_EQ("Thorin", *view.last_record("login"));
  EXPECT_EQ(nullptr, view.last_record("uuid")) << "the client has an identifier of its own";
  ASSERT_NE(nullptr, view.last_record("config"));
  EXPECT_EQ("input_window flash", *view.last_record("config")) << "the command line is pointed out";
  EXPECT_NE(std::string::npos, view.text.find("\x1b[1m\x1b[36mTown Square")) << "coloured room text";
  ASSERT_NE(nullptr, view.last_record("hp"));
  EXPECT_EQ("120 150 30 40 88 100", *view.last_record("hp"));
  ASSERT_NE(nullptr, view.last_record("dirs"));
  EXPECT_EQ("on CV", *view.last_record("dirs")) << "north, east, south and west";
  ASSERT_NE(nullptr, view.last_record("skystate"));
  EXPECT_EQ(0u, view.last_record("skystate")->find("110 10 "));
  const std::string *map = view.last_record("map");
  ASSERT_NE(nullptr, map);
  ASSERT_EQ(1u + 12 * 12 + 11 * 13 + 2 * 12 * 13 + 11 * 45, map->size());
  EXPECT_EQ('@', (*map)[0]) << "no scroll on the first look";
  // The player's room sits in the middle of the room section.
  size_t rooms = 1 + 12 * 12 + 11 * 13 + 2 * 12 * 13;
  EXPECT_EQ("JB", map->substr(rooms + 5 * 45 + 5 * 4, 2)) << "terrain 10, a road room";

  view.text.clear();
  ASSERT_TRUE(write_all(s, "north\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Exits:") != std::string::npos; }));
  EXPECT_NE(std::string::npos, view.text.find("North Road"));
  EXPECT_EQ('A', (*view.last_record("map"))[0]) << "the map scrolls in from the north";

  view.text.clear();
  ASSERT_TRUE(write_all(s, "say hi; there\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("You say") != std::string::npos; }));
  EXPECT_NE(std::string::npos, view.text.find("You say, 'hi; there'")) << "';' reaches the client as text";

  ASSERT_TRUE(write_all(s, "mcping\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.last_record("event") != nullptr; }));
  EXPECT_EQ("mcpong", *view.last_record("event"));

  // The client's question before its logoff dialog leaves the player in.
  view.text.clear();
  ASSERT_TRUE(write_all(s, "quit -check\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("safely") != std::string::npos; }));
  EXPECT_EQ(std::string::npos, view.text.find("Farewell"));

  ASSERT_TRUE(write_all(s, "quit\n"));
  char buffer[4096];
  int n = 0;
  for (long long deadline = test_now_ms() + 10000; n >= 0 && test_now_ms() < deadline;) {
    n = s.blocking_read(buffer, sizeof(buffer), 100);
    if (n > 0)
      demux.process_socket_data(buffer, n);
  }
  EXPECT_EQ(-1, n);
  EXPECT_EQ(0, s.read_error) << "the server closes cleanly";
  EXPECT_NE(std::string::npos, view.text.find("Farewell, Thorin"));
}

TEST_F(DemoServerTest, DemoWorldIdentifiesNewClientsAndShowsThePanels)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);

  // A client with the default identifier it made for itself gets a real one.
  ASSERT_TRUE(write_all(s, "_mClient DFLT0123456789abcdef0123456789ab 1.096-mst-rc3\nthorin\nsecret\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Exits:") != std::string::npos; }));
  const std::string *uuid = view.last_record("uuid");
  ASSERT_NE(nullptr, uuid);
  EXPECT_EQ(32u, uuid->size());
  EXPECT_EQ(std::string::npos, uuid->find_first_not_of("0123456789abcdef")) << *uuid;

  struct step {
    const char *command;
    const char *record;
    const char *payload;
  };
  const step steps[] = {
      {"show map", "config", "automap flash"},
      {"show bars", "config", "status_bar flash"},
      {"west", "map", nullptr},
      {"up", "map", nullptr},
      {"ring", "event", "colorflash ffd700 000000 25"},
      {"down", "map", nullptr},
      {"east", "map", nullptr},
      {"east", "map", nullptr},
      {"north", "config", "exp_bar enable"},
      {"south", "areaname", "Ombrith Village"},
  };
  for (const step &st : steps) {
    SCOPED_TRACE(st.command);
    size_t seen = view.records.size();
    ASSERT_TRUE(write_all(s, std::string(st.command) + "\n"));
    ASSERT_TRUE(read_until(s, demux, [&] {
      for (size_t i = seen; i < view.records.size(); ++i)
        if (view.records[i].first == st.record && (!st.payload || view.records[i].second == st.payload))
          return true;
      return false;
    }));
  }
  EXPECT_NE(std::string::npos, view.text.find("Adventurers' Guild"));
  s.disconnect_close();
}

// The demo world drives the status panels: the login prompts start on their
// own line after the client's echo, companions join the group, the rat fight
// sends the enemy's health and experience, icons follow the player, and the
// game clock moves the sky.
TEST_F(DemoServerTest, DemoWorldFeedsTheStatusPanels)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);

  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("By what name") != std::string::npos; }));
  view.text.clear();
  ASSERT_TRUE(write_all(s, "_mClient 0123-abcd 1.096-mst-rc3\nthorin\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Choose a password") != std::string::npos; }));
  EXPECT_EQ(0u, view.text.find("\r\n")) << "the prompt starts on its own line";
  ASSERT_TRUE(write_all(s, "secret\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Exits:") != std::string::npos; }));
  ASSERT_NE(nullptr, view.last_record("icons"));
  EXPECT_EQ("10000", *view.last_record("icons")) << "not wielding anything";

  struct step {
    const char *command;
    const char *record;
    std::function<bool(const std::string &)> payload;
  };
  auto is = [](const char *text) { return [text](const std::string &p) { return p == text; }; };
  auto starts = [](const char *text) { return [text](const std::string &p) { return p.rfind(text, 0) == 0; }; };
  const step steps[] = {
      {"invite bran", "group",
       [](const std::string &p) { return p.find("Thorin\n") != std::string::npos && p.find("Bran") != std::string::npos; }},
      {"invite lira", "group", [](const std::string &p) { return p.find("Lira") != std::string::npos; }},
      {"wield", "icons", is("00000")},
      {"cast burning", "icons", is("00100")},
      {"south", "skystate", starts("110 ")},
      {"west", "skystate", starts("010 ")},
      {"down", "skystate", starts("000 ")},
      {"kill rat", "enemyhp", is("100 a large black rat")},
      {"", "ncombat", is("")},
      {"", "xpp", is("370 40")},
      {"disband", "group", is("")},
  };
  for (const step &st : steps) {
    SCOPED_TRACE(st.command);
    if (*st.command) {
      ASSERT_TRUE(write_all(s, std::string(st.command) + "\n"));
    }
    ASSERT_TRUE(read_until(s, demux, [&] {
      for (const auto &r : view.records)
        if (r.first == st.record && st.payload(r.second))
          return true;
      return false;
    }));
  }
  // The fight: the combat record names the enemy; every round sends its
  // health; the player's health reached the client after the bites.
  ASSERT_NE(nullptr, view.last_record("combat"));
  EXPECT_EQ("a large black rat", *view.last_record("combat"));
  int hp_records = 0;
  for (const auto &r : view.records)
    hp_records += r.first == "hp";
  EXPECT_GE(hp_records, 2);
  s.disconnect_close();
}

// The status bar's clock and sky follow the skystate record: it comes on a
// steady beat, so two arrive well within 2 s of each other wherever the
// game clock stands.
TEST_F(DemoServerTest, DemoWorldSendsTheSkyOnASteadyBeat)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);
  ASSERT_TRUE(log_in_thorin(s, demux, view));

  auto skies = [&] {
    size_t n = 0;
    for (const auto &r : view.records)
      n += r.first == "skystate";
    return n;
  };
  // Several beats in a row, so that a pause at any point of the clock shows.
  for (int beat = 0; beat < 4; ++beat) {
    SCOPED_TRACE(beat);
    size_t seen = skies();
    ASSERT_TRUE(read_until(s, demux, [&] { return skies() > seen; }));
    const long long first = test_now_ms();
    ASSERT_TRUE(read_until(s, demux, [&] { return skies() > seen + 1; }));
    EXPECT_LE(test_now_ms() - first, 2000);
  }
  s.disconnect_close();
}

// The text as the player reads it: colour sequences left out.
static std::string without_colours(const std::string &text)
{
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i = text.find('m', i);
      if (i == std::string::npos)
        break;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// What the client sends by itself (Help > About, every logoff, F10) and the
// help list get real answers, never "Huh?".
TEST_F(DemoServerTest, DemoWorldAnswersTheClientsOwnCommands)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);
  ASSERT_TRUE(log_in_thorin(s, demux, view));
  ASSERT_TRUE(write_all(s, "north\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("North Road") != std::string::npos; }));

  const struct {
    const char *command;
    const char *answer;
  } cases[] = {
      {"version", "Ombrith demo server "},
      {"recall", "Town Square"},
      {"recall", "You are already in the Town Square."},
      {"f10", "F10 has no command in this world"},
      {"sf12", "Shift+F12 has no command"},
      {"cf01", "Ctrl+F1 has no command"},
      {"f01", "Town Square"}, // F1 is "look"
      {"help", "practice  practise your swordplay"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    view.text.clear();
    ASSERT_TRUE(write_all(s, std::string(c.command) + "\n"));
    ASSERT_TRUE(read_until(s, demux, [&] { return without_colours(view.text).find(c.answer) != std::string::npos; }))
        << view.text;
    EXPECT_EQ(std::string::npos, view.text.find("Huh?")) << view.text;
  }
  EXPECT_EQ(std::string::npos, without_colours(view.text).find("practicepractise"));

  // The logoff: the character is gone (the client's logoff event) before
  // the server closes the connection.
  view.records.clear();
  ASSERT_TRUE(write_all(s, "quit -f\n"));
  int n = 0;
  char buffer[4096];
  for (long long deadline = test_now_ms() + 10000; n >= 0 && test_now_ms() < deadline;) {
    n = s.blocking_read(buffer, sizeof(buffer), 100);
    if (n > 0)
      demux.process_socket_data(buffer, n);
  }
  EXPECT_EQ(-1, n);
  ASSERT_NE(nullptr, view.last_record("event"));
  EXPECT_EQ("logoff", *view.last_record("event"));
}

TEST_F(DemoServerTest, DemoWorldLabelsTheButtonsAndUnderstandsThem)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);

  ASSERT_TRUE(log_in_thorin(s, demux, view));
  // At login: the hint buttons a newcomer needs and the function keys' captions.
  ASSERT_NE(nullptr, view.last_record("bclear"));
  const std::pair<const char *, const char *> labels[] = {
      {"b1", "Look\nlook"}, {"b3", "Score\nscore"}, {"b4", "Who\nwho"}, {"b5", "Help\nhelp"},
      {"bf1", "Look"},      {"bf8", "Help"},        {"b7", ""},
  };
  for (const auto &l : labels) {
    ASSERT_NE(nullptr, view.last_record(l.first)) << l.first;
    EXPECT_EQ(l.second, *view.last_record(l.first)) << l.first;
  }

  // Each room's own command on a button of its own; the buttons' lines walk
  // and act like the typed commands.
  struct step {
    const char *line;
    const char *text;      // shown in answer
    const char *room_button; // the b7 record after it, or null
  };
  const step steps[] = {
      {"west", "Temple Steps", ""},
      {"up", "Bell Tower", "Ring Bell\nring bell"},
      {"ring bell", "BONG", nullptr},
      {"f01", "Bell Tower", "Ring Bell\nring bell"},
      {"down", "Temple Steps", ""},
      {"east", "Town Square", ""},
      {"south", "South Lane", ""},
      {"west", "Leaping Fish Inn", "Go Out\nout"},
      {"down", "Inn Cellar", "Climb Out\nout"},
      {"out", "Leaping Fish Inn", "Go Out\nout"},
      {"out", "South Lane", ""},
      {"f03", "a newcomer to Ombrith", nullptr},
      {"north", "Town Square", ""},
      {"north", "North Road", ""},
      {"north", "North Gate", ""},
      {"north", "Forest Path", ""},
      {"nwest", "Deep Wood", ""},
      {"seast", "Forest Path", ""},
      {"neast", "Old Oak Clearing", "Touch Runes\ntouch runes"},
  };
  for (const step &st : steps) {
    SCOPED_TRACE(st.line);
    view.text.clear();
    size_t seen = view.records.size();
    ASSERT_TRUE(write_all(s, std::string(st.line) + "\n"));
    ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find(st.text) != std::string::npos; })) << view.text;
    if (!st.room_button)
      continue;
    ASSERT_TRUE(read_until(s, demux, [&] {
      for (size_t i = seen; i < view.records.size(); ++i)
        if (view.records[i].first == "b7")
          return true;
      return false;
    }));
    EXPECT_EQ(st.room_button, *view.last_record("b7"));
  }
  s.disconnect_close();
}

TEST_F(DemoServerTest, DemoWorldMapHasWallsDoorsMarksAndLevels)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);
  ASSERT_TRUE(log_in_thorin(s, demux, view));

  // The Town Square in the middle: the grid the client reads.
  const std::string *map = view.last_record("map");
  ASSERT_NE(nullptr, map);
  automap_grid g;
  automap_read_payload(map->data(), (int)map->size(), g);
  EXPECT_EQ(g.cell[11][11][CELL_TERRAIN], 10);
  EXPECT_EQ(g.cell[11][11][CELL_FLAGS], ROOM_ROAD);
  EXPECT_EQ(g.cell[13][9][CELL_FLAGS], ROOM_STAR) << "the guild";
  EXPECT_EQ(g.cell[9][11][CELL_FLAGS], ROOM_UP) << "the temple's stair";
  EXPECT_EQ(g.passage(13, 12), PASSAGE_GREEN) << "the shop's door";
  EXPECT_EQ(g.passage(16, 11), PASSAGE_RED) << "the locked door to the smithy yard";
  EXPECT_EQ(g.passage(12, 11), PASSAGE_OPEN) << "square to market";
  EXPECT_EQ(g.passage(9, 10), PASSAGE_WALL) << "no way from the temple to the garden";
  EXPECT_EQ(g.passage(1, 0), PASSAGE_OPEN) << "nothing between two empty cells";
  // The forest path's trail to the clearing crosses a corner whose other
  // diagonal has no rooms: that diagonal is left open for the trail.
  EXPECT_EQ(g.corner_d1(12, 4), PASSAGE_OPEN);
  EXPECT_EQ(g.corner_d2(12, 4), PASSAGE_OPEN);

  struct step {
    const char *command;
    const char *record;
    const char *payload;  // null: any
    char first, last;     // of the map record, when given
  };
  const step steps[] = {
      {"west", "map", nullptr, 'D', '\n'},
      {"north", "walkfail", "0", 0, 0},
      {"up", "map", nullptr, '@', 'A'},
      {"down", "map", nullptr, '@', 'B'},
      {"east", "map", nullptr, 'B', '\n'},
      {"east", "areaname", "Ombrith Village", 0, 0},
      {"east", "dirs", "on CE", 0, 0},
      {"east", "walkfail", "1", 0, 0},
      {"west", "map", nullptr, 'D', '\n'},
      {"south", "map", nullptr, 'C', '\n'},
  };
  for (const step &st : steps) {
    SCOPED_TRACE(st.command);
    size_t seen = view.records.size();
    view.text.clear();
    ASSERT_TRUE(write_all(s, std::string(st.command) + "\n"));
    const std::pair<std::string, std::string> *found = nullptr;
    ASSERT_TRUE(read_until(s, demux, [&] {
      for (size_t i = seen; i < view.records.size(); ++i)
        if (view.records[i].first == st.record && (!st.payload || view.records[i].second == st.payload)) {
          found = &view.records[i];
          return true;
        }
      return false;
    }));
    if (st.first) {
      EXPECT_EQ(found->second.front(), st.first);
      EXPECT_EQ(found->second.back(), st.last);
    }
  }
  ASSERT_TRUE(read_until(s, demux, [&] { return view.text.find("Hobb's General Store") != std::string::npos; }));
  s.disconnect_close();
}

// The demo world's channels and popups: the Quest Log and the news are
// defined at login, a welcome arrives on the tells channel, the player's
// gossip and a villager's word in the inn go to their channels, and quests
// and news are diverted into their windows, with a note in the main text
// only while the window is closed.
TEST_F(DemoServerTest, DemoWorldFillsChannelsAndPopups)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);

  ASSERT_TRUE(log_in_thorin(s, demux, view));
  std::vector<std::string> defined;
  for (const auto &r : view.records)
    if (r.first == "window_create")
      defined.push_back(r.second);
  EXPECT_EQ(defined, (std::vector<std::string>{"Quest Log\nQuest Log\n56 9\nquests\n",
                                                "news\nOmbrith Village News\n64 7\nnews\nmenuonly"}));
  EXPECT_NE(view.routed["channel:tells"].find("Lira tells you, 'Welcome, Thorin!"), std::string::npos);

  struct step {
    const char *line;
    const char *where;  // where the answer goes
    const char *text;
  };
  const step steps[] = {
      {"gossip Anyone for a drink?", "channel:gossip", "You gossip, 'Anyone for a drink?'"},
      {"south", "", "South Lane"},
      {"west", "channel:tells", "Mara the innkeeper tells you, 'Mind the rat in the cellar"},
      {"quests", "popup:Quest Log", "  [ ] Rid the inn's cellar of its rat"},
      {"quests", "", "open it with its button under the text"},
      {"news", "popup:news", "The ferry runs again"},
      {"news", "", "open it from the"},
  };
  for (const step &st : steps) {
    SCOPED_TRACE(st.line);
    ASSERT_TRUE(write_all(s, std::string(st.line) + "\n"));
    ASSERT_TRUE(read_until(s, demux, [&] { return view.routed[st.where].find(st.text) != std::string::npos; }))
        << view.routed[st.where];
  }
  // Nothing of a channel or a popup reached the main text.
  EXPECT_EQ(view.routed[""].find("You gossip"), std::string::npos);
  EXPECT_EQ(view.routed[""].find("[ ]"), std::string::npos);
  EXPECT_TRUE(view.channel.empty());
  EXPECT_TRUE(view.popup.empty());

  // With the Quest Log open a done quest shows in it at once, and the
  // refresh command the client sends on opening adds nothing to the main text.
  view.routed.clear();
  ASSERT_TRUE(write_all(s, "mclwindow open Quest Log\nquests\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.routed["popup:Quest Log"].find("0 of 5 done") != std::string::npos; }));
  ASSERT_TRUE(write_all(s, "east\nnorth\nwest\nup\nring\n"));
  ASSERT_TRUE(read_until(s, demux, [&] { return view.routed["popup:Quest Log"].find("1 of 5 done") != std::string::npos; }));
  EXPECT_NE(view.routed["popup:Quest Log"].find("  [x] Ring the great bell"), std::string::npos);
  EXPECT_NE(view.routed[""].find("Quest done: Ring the great bell in the Bell Tower."), std::string::npos);
  EXPECT_EQ(view.routed[""].find("open it with its button"), std::string::npos);
  s.disconnect_close();
}

TEST_F(DemoServerTest, DemoWorldSoundsAreEffectsOfTheDemoSoundpack)
{
  demo_server_harness server;
  ASSERT_TRUE(server.start_world()) << server.problem();
  vesk_tcp_socket s;
  connect(s, server.port());
  world_view view;
  vesk_stream_demux demux(&view);
  ASSERT_TRUE(log_in_thorin(s, demux, view));

  const struct {
    const char *command;
    const char *sound;
  } steps[] = {
      {"east", "demo/footsteps"}, {"north", "demo/door"}, {"practice", "demo/sword_hit"}, {"south", "demo/door"},
      {"buy", "demo/coin"},       {"west", "demo/footsteps"}, {"west", "demo/footsteps"}, {"up", "demo/footsteps"},
      {"ring", "demo/bell"},
  };
  for (const auto &st : steps) {
    SCOPED_TRACE(st.command);
    size_t seen = view.records.size();
    ASSERT_TRUE(write_all(s, std::string(st.command) + "\n"));
    ASSERT_TRUE(read_until(s, demux, [&] {
      for (size_t i = seen; i < view.records.size(); ++i)
        if (view.records[i].first == "sound")
          return true;
      return false;
    }));
    EXPECT_EQ(st.sound, *view.last_record("sound"));
    // Every sound the world names is a file of the demo soundpack.
    std::string file = std::string(OMBRITH_DEMO_SOUNDPACK_DIR) + "/" + st.sound + ".ogg";
    EXPECT_EQ(0, access(file.c_str(), R_OK)) << file;
  }
  s.disconnect_close();
}
