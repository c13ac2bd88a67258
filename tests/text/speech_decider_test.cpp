// The speech decisions without a window or a speech service: what is queued
// for received text, channel text and prompts, the bounded queue under a
// burst, stopping, messages before lines, and typed commands (passwords)
// never reaching the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/speech_decider.h"

namespace {

// Everything the decider would hand to an idle service, in order.
std::vector<std::string> drain(speech_decider &d)
{
  std::vector<std::string> said;
  for (;;) {
    speech_request r = d.next_request(false);
    if (r.what == speech_request::NONE)
      return said;
    if (r.what == speech_request::CANCEL)
      said.push_back("<cancel>");
    else
      said.push_back((r.what == speech_request::SAY_MESSAGE ? "!" : "") + r.text);
  }
}

void feed(speech_decider &d, const std::string &text) { d.main_text(text.data(), text.size()); }

} // namespace

TEST(SpeechDecider, ReceivedTextBecomesLines)
{
  struct row {
    const char *name;
    std::string input;
    std::vector<std::string> said;
  } rows[] = {
      {"plain lines", "You see a gate.\r\nIt is open.\r\n", {"You see a gate.", "It is open."}},
      {"colours stripped", "\x1b[1;31mDanger!\x1b[0m Run.\n", {"Danger! Run."}},
      {"escape split over runs kept whole", "A\x1b[3", {}},
      {"blank and rule lines say nothing", "\n   \n-----\n=-=-=\nok\n", {"ok"}},
      {"tabs and bells", "a\tb\x07" "c\n", {"a bc"}},
      {"utf-8 kept", "Caf\xc3\xa9 open\n", {"Caf\xc3\xa9 open"}},
  };
  for (const row &r : rows) {
    speech_decider d;
    d.set_enabled(true);
    drain(d);
    feed(d, r.input);
    EXPECT_EQ(drain(d), r.said) << r.name;
  }
}

TEST(SpeechDecider, PromptSpokenAtTheEndOfItsBatchAndOnlyOnce)
{
  speech_decider d;
  d.set_enabled(true);
  feed(d, "Room\n> ");
  // The tick right after the text waits: more of the line may follow.
  d.end_of_text();
  EXPECT_EQ(drain(d), (std::vector<std::string>{"Room"}));
  d.end_of_text();
  EXPECT_TRUE(drain(d).empty());  // nothing to say in ">"
  feed(d, "HP:50 > ");
  d.end_of_text();
  d.end_of_text();
  EXPECT_EQ(drain(d), (std::vector<std::string>{"HP:50 >"}));
  // The rest of that line, when it comes, is spoken without its start.
  feed(d, "You attack.\n");
  EXPECT_EQ(drain(d), (std::vector<std::string>{"You attack."}));
}

TEST(SpeechDecider, ChannelLinesHaveTheChannelNameFirst)
{
  speech_decider d;
  d.set_enabled(true);
  std::string text = "\x1b[32mAnna: hello all\x1b[0m\n";
  d.channel_text("gossip", text.data(), text.size());
  text = "Bo: hi\n";
  d.channel_text("", text.data(), text.size());
  EXPECT_EQ(drain(d), (std::vector<std::string>{"gossip: Anna: hello all", "Bo: hi"}));
}

TEST(SpeechDecider, PopupTextOnlyWhileThePopupIsOpenAndClientLinesQueue)
{
  speech_decider d;
  d.set_enabled(true);
  const struct {
    const char *popup;
    bool open;
    const char *text;
  } runs[] = {
      {"score", false, "Level 12\n"},       // closed: not spoken
      {"score", true, "Level 13\nGold: 40\n"},
      {"map", true, "\x1b[1m#.#\x1b[0m\n"}, // nothing worth saying
      {"map", false, "You are here\n"},
  };
  for (const auto &r : runs)
    d.popup_text(r.popup, r.open, r.text, std::strlen(r.text));
  d.client_line("area: Riverside");
  EXPECT_EQ(drain(d), (std::vector<std::string>{"score: Level 13", "score: Gold: 40", "area: Riverside"}));
  d.set_enabled(false);
  drain(d);
  d.client_line("area: Hills");
  d.popup_text("score", true, "Level 14\n", 9);
  EXPECT_TRUE(drain(d).empty());
}

TEST(SpeechDecider, BurstBeyondTheQueueIsSummarised)
{
  speech_decider d(50);
  d.set_enabled(true);
  drain(d);
  for (int i = 0; i < 170; ++i)
    feed(d, "line " + std::to_string(i) + "\n");
  EXPECT_EQ(d.queued_lines(), 50u);
  std::vector<std::string> said = drain(d);
  ASSERT_EQ(said.size(), 51u);
  EXPECT_EQ(said[0], "line 0");
  EXPECT_EQ(said[49], "line 49");
  EXPECT_EQ(said[50], "120 more lines");
  // The next burst starts afresh.
  feed(d, "after\n");
  EXPECT_EQ(drain(d), (std::vector<std::string>{"after"}));
}

TEST(SpeechDecider, OneLineAtATimeWhileTheServiceSpeaks)
{
  speech_decider d;
  d.set_enabled(true);
  drain(d);
  feed(d, "one\ntwo\n");
  EXPECT_EQ(d.next_request(true).what, speech_request::NONE);
  EXPECT_EQ(d.next_request(false).text, "one");
  // A readout does not wait for the line being spoken.
  d.message("health 5 of 10");
  speech_request r = d.next_request(true);
  EXPECT_EQ(r.what, speech_request::SAY_MESSAGE);
  EXPECT_EQ(r.text, "health 5 of 10");
  EXPECT_EQ(d.next_request(false).text, "two");
}

TEST(SpeechDecider, CommandsAndStopEmptyTheQueueAndNeverQueueTheCommand)
{
  for (bool stop_key : {false, true}) {
    speech_decider d;
    d.set_enabled(true);
    drain(d);
    feed(d, "Password:\nline a\nline b\n");
    ASSERT_EQ(d.next_request(false).text, "Password:");
    if (stop_key)
      d.stop();
    else
      d.command_sent();  // the typed password goes to the server only
    EXPECT_EQ(drain(d), (std::vector<std::string>{"<cancel>"})) << stop_key;
  }
}

TEST(SpeechDecider, OffSaysNothingAndStopsWhatWasQueued)
{
  speech_decider d;
  feed(d, "not heard\n");
  d.message("health 1 of 2");
  EXPECT_TRUE(drain(d).empty());
  d.set_enabled(true);
  feed(d, "heard\nalso queued\n");
  d.set_enabled(false);
  EXPECT_EQ(drain(d), (std::vector<std::string>{"<cancel>"}));
  feed(d, "still off\n");
  EXPECT_TRUE(drain(d).empty());
}
