// The demo world's popup windows: at login the client is given a "Quest
// Log" window (with a button under the text) and a "news" window that only
// the Popups menu lists. Their contents are diverted into them: the quest
// log when the player types quests (which is also the window's refresh
// command, sent whenever it is opened) and again whenever a quest is done
// while the window is open; the news when the player types news. The
// client's mclwindow lines tell the world which windows are open.
#include "world.h"

#define C_RESET "\x1b[0m"
#define C_BOLD "\x1b[1m"
#define C_GREEN "\x1b[32m"
#define C_YELLOW "\x1b[33m"
#define C_CYAN "\x1b[36m"
#define C_WHITE "\x1b[37m"

namespace {

const char QUEST_LOG[] = "Quest Log";
const char NEWS[] = "news";

const struct {
  int bit;
  const char *text;
} quest_list[] = {
    {demo_world::QUEST_GUILD, "Visit the Adventurers' Guild on Market Street"},
    {demo_world::QUEST_BELL, "Ring the great bell in the Bell Tower"},
    {demo_world::QUEST_RUNES, "Touch the runes in the Old Oak Clearing"},
    {demo_world::QUEST_RAT, "Rid the inn's cellar of its rat"},
    {demo_world::QUEST_COMPANION, "Invite a companion into your group"},
};

const char *const news_items[] = {
    "The ferry runs again now that the spring floods are over.",
    "Hob the smith sharpens swords for two coppers apiece.",
    "Lights were seen in the Deep Wood: the temple asks travellers to take care.",
    "A large black rat has been spotted in the cellar of the Leaping Fish.",
    "The great bell is rung at dusk; volunteers are welcome in the tower.",
};

std::string diverted(const char *popup, const std::string &text)
{
  return demo_record("divert", popup) + demo_text(text) + ";tundivert;";
}

std::string news_text()
{
  std::string text = C_BOLD C_WHITE "Ombrith Village News" C_RESET "\r\n";
  for (const char *item : news_items)
    text += C_CYAN "* " C_WHITE + std::string(item) + C_RESET "\r\n";
  return text;
}

} // namespace

void demo_world::send_login_popups(session &s)
{
  send(s, demo_record("window_create", std::string(QUEST_LOG) + "\nQuest Log\n56 9\nquests\n") +
              demo_record("window_create", std::string(NEWS) + "\nOmbrith Village News\n64 7\nnews\nmenuonly"));
}

std::string demo_world::quest_log(const session &s) const
{
  std::string text = C_BOLD C_WHITE "Quests of " + s.name + C_RESET "\r\n";
  int done = 0, total = 0;
  for (const auto &q : quest_list) {
    const bool is_done = (s.quests_done & q.bit) != 0;
    done += is_done;
    ++total;
    text += (is_done ? C_GREEN "  [x] " : C_WHITE "  [ ] ") + std::string(q.text) + C_RESET "\r\n";
  }
  if (done == total)
    text += C_BOLD C_YELLOW "All done: the village thanks you!" C_RESET "\r\n";
  else
    text += C_YELLOW + std::to_string(done) + " of " + std::to_string(total) + " done." C_RESET "\r\n";
  return text;
}

void demo_world::cmd_quests(session &s, const std::string &)
{
  send(s, diverted(QUEST_LOG, quest_log(s)));
  // Typed while the window is closed: say where the log went. Opening the
  // window sends this command too, and then nothing more is said.
  if (!s.open_popups.count(QUEST_LOG)) {
    write(s, C_WHITE "Your quests are written in the " C_BOLD C_YELLOW "Quest Log" C_RESET C_WHITE
                     ": open it with its button under the text (or Ctrl+1)." C_RESET "\r\n");
    prompt(s);
  }
}

void demo_world::cmd_news(session &s, const std::string &)
{
  send(s, diverted(NEWS, news_text()));
  if (!s.open_popups.count(NEWS)) {
    write(s, C_WHITE "The village news is in its window: open it from the " C_BOLD C_YELLOW "Popups" C_RESET
                     C_WHITE " menu." C_RESET "\r\n");
    prompt(s);
  }
}

void demo_world::note_popup_line(session &s, const std::string &line)
{
  static const std::string open = "mclwindow open ", close = "mclwindow close ";
  if (line.compare(0, open.size(), open) == 0)
    s.open_popups.insert(line.substr(open.size()));
  else if (line.compare(0, close.size(), close) == 0)
    s.open_popups.erase(line.substr(close.size()));
}

void demo_world::quest_done(session &s, int quest)
{
  if (s.quests_done & quest)
    return;
  s.quests_done |= quest;
  for (const auto &q : quest_list)
    if (q.bit == quest)
      write(s, C_BOLD C_GREEN "Quest done: " + std::string(q.text) + "." C_RESET "\r\n");
  if (s.open_popups.count(QUEST_LOG))
    send(s, diverted(QUEST_LOG, quest_log(s)));
}
