// Speech with the real client and a real speech-dispatcher, started by the
// test in its own runtime directory with a generic output module that
// appends every message it is given to a file: the game's lines, a review
// key, a health readout key and "//speech off" as the service hears them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <memory>
#include <string>

#include "demo_server_harness.h"
#include "e2e_client.h"
#include "process_util.h"

namespace {

int count_of(const std::string &text, const std::string &what)
{
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The program's full path (the child process is started without a PATH search).
std::string speech_dispatcher_path()
{
  std::string path = run_capture("command -v speech-dispatcher");
  while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
    path.pop_back();
  return path;
}

// speech-dispatcher with one output module that writes what it is given.
class capturing_speech_service {
public:
  explicit capturing_speech_service(bool start_now = true)
  {
    const std::string d = dir_.path();
    run_capture("mkdir -p '" + d + "/conf/modules' '" + d + "/run' '" + d + "/log'");
    write_file(d + "/conf/speechd.conf", "LogLevel 3\nLogDir \"" + d +
                                             "/log\"\n"
                                             // No sound card: the ALSA null device.
                                             "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                                             "AddModule \"capture\" \"sd_generic\" \"capture.conf\"\n"
                                             "DefaultModule capture\n");
    write_file(d + "/conf/modules/capture.conf", "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + spoken_path() +
                                                     "\"\nAddVoice \"en\" \"MALE1\" \"x\"\n"
                                                     "GenericLanguage \"en\" \"en\" \"utf-8\"\n");
    if (start_now)
      start();
  }
  void start()
  {
    const std::string d = dir_.path();
    process_.reset(new child_process({speech_dispatcher_path(), "-s", "-t", "0", "-C", d + "/conf", "-c", "unix_socket",
                                      "-S", socket_path(), "-P", d + "/run/pid", "-L", d + "/log"},
                                     {{"XDG_RUNTIME_DIR", d + "/run"}}, d));
  }
  ~capturing_speech_service()
  {
    if (process_ && process_->running()) {
      process_->signal(SIGTERM);
      process_->wait_exit(10);
    }
  }
  bool wait_ready()
  {
    struct stat st;
    return wait_until([&] { return ::stat(socket_path().c_str(), &st) == 0; }, 20);
  }
  std::string socket_path() const { return dir_.path() + "/run/speechd.sock"; }
  std::string runtime_dir() const { return dir_.path() + "/run"; }
  std::string spoken_path() const { return dir_.path() + "/spoken.txt"; }
  std::string spoken() const { return read_file(spoken_path()); }
  bool wait_spoken(const std::string &text, double seconds = 30)
  {
    return wait_until([&] { return spoken().find(text) != std::string::npos; }, seconds);
  }

private:
  temp_dir dir_;
  std::unique_ptr<child_process> process_;
};

} // namespace

TEST(Speech, LinesReadoutAndOffThroughTheService)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (speech_dispatcher_path().empty())
    GTEST_SKIP() << "needs speech-dispatcher";
  capturing_speech_service speech;
  ASSERT_TRUE(speech.wait_ready()) << "speech-dispatcher did not start";

  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  e2e_options options;
  options.environment["SPEECHD_ADDRESS"] = "unix_socket:" + speech.socket_path();
  options.environment["XDG_RUNTIME_DIR"] = speech.runtime_dir();
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  // Switched on before login (the login prompts are spoken too); the
  // character's setting follows at login, also when the character's file
  // has it off.
  client.enter("//speech on");
  ASSERT_TRUE(speech.wait_spoken("Speech on")) << client.log();
  write_character_config(client, "Tester", "  <speech_enable>0</speech_enable>\n");
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Tester"));

  // The welcome lines, colours stripped, and a prompt without a newline.
  ASSERT_TRUE(server.send("\x1b[1;33mWelcome to Ombrith, Tester.\x1b[0m\r\nThe gate stands open.\r\n> "));
  EXPECT_TRUE(speech.wait_spoken("Welcome to Ombrith, Tester.\n")) << speech.spoken();
  EXPECT_TRUE(speech.wait_spoken("The gate stands open.\n")) << speech.spoken();
  EXPECT_EQ(speech.spoken().find("\x1b"), std::string::npos);

  // A review key speaks a line of the scrollback again: one line up from
  // the prompt, the command line keeping the keyboard.
  client.key("alt+Up");
  EXPECT_TRUE(wait_until([&] { return count_of(speech.spoken(), "The gate stands open.") == 2; }, 30))
      << speech.spoken();

  // The health readout key speaks what the hp record said. The marker line
  // after the record shows the record was taken before the key is pressed.
  ASSERT_TRUE(server.send_record("hp", "75 150 20 40 100 110"));
  ASSERT_TRUE(server.send("Marker one.\r\n"));
  ASSERT_TRUE(speech.wait_spoken("Marker one.")) << speech.spoken();
  client.key("ctrl+shift+h");
  EXPECT_TRUE(speech.wait_spoken("health 75 of 150, mana 20 of 40, movement 100 of 110")) << speech.spoken();

  // A channel's line is spoken with the channel's name; Alt+Right speaks the
  // last line of each channel in turn; Alt+Shift+End reads the newest line
  // of the current tab. (The channel window keeps the channels while it is
  // hidden, as it is for a new character.)
  const std::string gossip = "Bran gossips about the weather.";
  ASSERT_TRUE(server.send(";schdiv;gossip;echdiv;" + gossip + "\r\n;tchudiv;Marker two.\r\n"));
  ASSERT_TRUE(speech.wait_spoken("Marker two.")) << speech.spoken();
  EXPECT_EQ(count_of(speech.spoken(), "gossip: " + gossip), 1) << speech.spoken();
  client.key("alt+Right");
  EXPECT_TRUE(wait_until([&] { return count_of(speech.spoken(), "gossip: " + gossip) == 2; }, 30)) << speech.spoken();
  client.key("alt+shift+End");
  EXPECT_TRUE(wait_until([&] { return count_of(speech.spoken(), gossip) == 3; }, 30)) << speech.spoken();
  EXPECT_NE(speech.spoken().find("bottom: "), std::string::npos) << speech.spoken();

  // Off: nothing more is spoken until it is on again.
  client.enter("//speech off");
  ASSERT_TRUE(client.wait_log("Speech off")) << client.log();
  ASSERT_TRUE(server.send("A line while speech is off.\r\n"));
  client.key("ctrl+shift+t");  // the toggle key switches it on again
  ASSERT_TRUE(wait_until([&] { return count_of(speech.spoken(), "Speech on") == 2; }, 30)) << speech.spoken();
  ASSERT_TRUE(server.send("Back on.\r\n"));
  EXPECT_TRUE(speech.wait_spoken("Back on.")) << speech.spoken();
  EXPECT_EQ(speech.spoken().find("while speech is off"), std::string::npos) << speech.spoken();

  // Triggers: a "speak" trigger's line is said once, the lines they let
  // through are read as before, a hidden line is not.
  client.enter("//trigger Alarm => speak");
  client.enter("//trigger Hushed => gag");
  ASSERT_TRUE(client.wait_log("Trigger Hushed defined")) << client.log();
  ASSERT_TRUE(server.send("\x1b[31mAlarm\x1b[0m bells ring.\r\nA Hushed line.\r\nMarker three.\r\n"));
  ASSERT_TRUE(speech.wait_spoken("Marker three.")) << speech.spoken();
  EXPECT_EQ(count_of(speech.spoken(), "Alarm bells ring.\n"), 1) << speech.spoken();
  EXPECT_EQ(speech.spoken().find("Hushed"), std::string::npos) << speech.spoken();
  client.enter("//speech rate 20");
  EXPECT_TRUE(client.wait_log("Speech rate 20")) << client.log();
  // Both settings are the character's, kept in its file (written on exit).
  ASSERT_TRUE(server.close_connection()) << server.problem();
  client.process().signal(SIGTERM);
  ASSERT_TRUE(client.process().wait_exit(30));
  const std::string file = read_file(client.config_dir() + "/char_configs/Tester.cfg");
  EXPECT_NE(file.find("<speech_enable>1</speech_enable>"), std::string::npos) << file;
  EXPECT_NE(file.find("<speech_rate>20</speech_rate>"), std::string::npos) << file;
}

TEST(Speech, NoServiceSaysSoOnceAndIsReachedWhenItStarts)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (speech_dispatcher_path().empty())
    GTEST_SKIP() << "needs speech-dispatcher";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  e2e_options options;
  // The service is not running yet: the address names a socket that does
  // not exist, so the client's start on demand is refused.
  std::unique_ptr<capturing_speech_service> speech(new capturing_speech_service(false));
  options.environment["SPEECHD_ADDRESS"] = "unix_socket:" + speech->socket_path();
  options.environment["XDG_RUNTIME_DIR"] = speech->runtime_dir();
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Tester"));

  client.enter("//speech on");
  ASSERT_TRUE(client.wait_log("Speech: no speech service")) << client.log();
  // The game goes on: text still shows, and the line is not repeated.
  ASSERT_TRUE(server.send("The road goes on.\r\n"));
  ASSERT_TRUE(client.wait_log("The road goes on.")) << client.log();
  std::string log = client.log();
  EXPECT_EQ(log.find("Speech: no speech service"), log.rfind("Speech: no speech service"));

  // The service starts; the next request reaches it.
  speech->start();
  ASSERT_TRUE(speech->wait_ready()) << "speech-dispatcher did not start";
  client.key("ctrl+shift+l");
  EXPECT_TRUE(speech->wait_spoken("no ping measured yet")) << speech->spoken() << client.log();
}

TEST(Speech, PopupTextOnlyWhileThePopupIsOpen)
{
  if (!test_have_display() || !e2e_have_xdotool())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (speech_dispatcher_path().empty())
    GTEST_SKIP() << "needs speech-dispatcher";
  capturing_speech_service speech;
  ASSERT_TRUE(speech.wait_ready()) << "speech-dispatcher did not start";
  demo_server_harness server;
  std::unique_ptr<e2e_client> started;
  e2e_options options;
  options.environment["SPEECHD_ADDRESS"] = "unix_socket:" + speech.socket_path();
  options.environment["XDG_RUNTIME_DIR"] = speech.runtime_dir();
  ASSERT_NO_FATAL_FAILURE(start_connected_client(server, started, options));
  e2e_client &client = *started;
  ASSERT_NO_FATAL_FAILURE(log_in_character(client, server, "Tester"));
  client.enter("//speech on");
  ASSERT_TRUE(speech.wait_spoken("Speech on")) << client.log();

  // Popups start closed: their text is not spoken.
  ASSERT_TRUE(server.send_record("window_create", "Quest Log\nQuest Log\n40 8\n\n"));
  ASSERT_TRUE(server.send(";sdivert;Quest Log;edivert;Find the lost whetstone\r\n;tundivert;Main one.\r\n"));
  ASSERT_TRUE(speech.wait_spoken("Main one.")) << speech.spoken();
  EXPECT_EQ(speech.spoken().find("whetstone"), std::string::npos) << speech.spoken();

  // Open (Ctrl+1; the client tells the server): spoken with the popup's name.
  client.key("ctrl+1");
  ASSERT_TRUE(server.wait_line_containing("mclwindow open Quest Log")) << server.problem();
  ASSERT_TRUE(server.send(";sdivert;Quest Log;edivert;Ring the great bell\r\n;tundivert;Main two.\r\n"));
  EXPECT_TRUE(speech.wait_spoken("Quest Log: Ring the great bell")) << speech.spoken();
  EXPECT_TRUE(speech.wait_spoken("Main two.")) << speech.spoken();
}
