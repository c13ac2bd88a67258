// The exit and disconnect dialogs and the checks in front of them: what each
// dialog says and offers, when the close box, "Save and Quit" and
// "Disconnect" ask first, and what the buttons send to the game.
#include "main_window_fixture.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/stattext.h>

#include "app/dialogs.h"
#include "app/menu_ids.h"

namespace {

class Dialogs : public MainWindowTest {
protected:
  // Presses a dialog's button as a click does.
  void press(wxDialog *dialog, int id)
  {
    wxWindow *button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }

  // The close box of the window.
  void close_box()
  {
    wxCloseEvent event(wxEVT_CLOSE_WINDOW, mw->GetId());
    event.SetEventObject(mw);
    event.SetCanVeto(true);
    mw->GetEventHandler()->ProcessEvent(event);
  }

  // Nothing more reaches the server for a short while.
  bool server_hears_nothing()
  {
    for (int i = 0; i < 5; ++i)
      tick();
    std::string line;
    return !game.wait_line(&line, 100);
  }

  std::vector<wxDialog *> dialogs()
  {
    return {mw->newbie_quit_dialog, mw->save_quit_dialog, mw->pgm_exit_dialog, mw->newbie_disconnect_dialog,
            mw->disconnect_dialog};
  }

  // The one dialog on screen, or null.
  wxDialog *shown_dialog()
  {
    wxDialog *found = nullptr;
    for (wxDialog *d : dialogs()) {
      if (d->IsShown()) {
        if (found)
          return nullptr;
        found = d;
      }
    }
    return found;
  }

  demo_server_harness game;
};

struct button_row {
  int id;
  std::string label;
};

} // namespace

TEST_F(Dialogs, TitlesMessagesAndButtons)
{
  open_window();
  struct expected_dialog {
    wxDialog *dialog;
    const char *title;
    const char *message;
    std::vector<button_row> buttons;
  };
  const std::vector<expected_dialog> table = {
      {mw->newbie_quit_dialog, "Quit Ombrith?",
       "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
       {{wxID_OK, "&Quit"}, {wxID_CANCEL, "&Cancel"}}},
      {mw->save_quit_dialog, "Save and Leave Ombrith?", "Log off and save your character?",
       {{wxID_OK, "&Save and Quit"}, {wxID_CANCEL, "&Cancel"}}},
      {mw->pgm_exit_dialog, "Logoff Warning",
       "You are currently connected to the game.\n\nLog off and save your character?",
       {{wxID_OK, "&Logoff"}, {wxID_NO, "&Exit Program"}, {wxID_CANCEL, "&Cancel"}}},
      {mw->newbie_disconnect_dialog, "Disconnect Warning",
       "If you disconnect now, your new character may be lost!\n\nAre you sure?",
       {{wxID_OK, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}}},
      {mw->disconnect_dialog, "Disconnect Warning",
       "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
       "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world without "
       "you controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want to "
       "disconnect, click 'Disconnect'.",
       {{wxID_OK, "&Logoff"}, {wxID_NO, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}}},
  };
  for (const expected_dialog &e : table) {
    ASSERT_NE(e.dialog, nullptr) << e.title;
    EXPECT_EQ(e.dialog->GetTitle(), e.title);
    EXPECT_EQ(e.dialog->GetName(), "dialog");
    EXPECT_EQ(e.dialog->GetParent(), mw);
    EXPECT_FALSE(e.dialog->IsShown()) << e.title;
    std::vector<std::string> texts;
    std::vector<button_row> buttons;
    for (wxWindow *child : e.dialog->GetChildren()) {
      if (auto *text = dynamic_cast<wxStaticText *>(child))
        texts.push_back(text->GetLabel().utf8_string());
      else if (auto *button = dynamic_cast<wxButton *>(child))
        buttons.push_back({button->GetId(), button->GetLabel().utf8_string()});
    }
    EXPECT_EQ(texts, std::vector<std::string>{e.message}) << e.title;
    // The toolkit orders the standard buttons its own way.
    auto by_id = [](const button_row &a, const button_row &b) { return a.id < b.id; };
    std::vector<button_row> want = e.buttons;
    std::sort(buttons.begin(), buttons.end(), by_id);
    std::sort(want.begin(), want.end(), by_id);
    ASSERT_EQ(buttons.size(), want.size()) << e.title;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].id, want[i].id) << e.title;
      EXPECT_EQ(buttons[i].label, want[i].label) << e.title;
    }
    // The message sits above the buttons, the dialog fits both.
    wxSize size = e.dialog->GetClientSize();
    for (wxWindow *child : e.dialog->GetChildren()) {
      wxRect r = child->GetRect();
      EXPECT_GE(r.x, 0) << e.title;
      EXPECT_LE(r.GetRight(), size.x) << e.title;
      EXPECT_LE(r.GetBottom(), size.y) << e.title;
    }
  }
}

TEST_F(Dialogs, RaiseCentresOverTheWindowAndShowsAgain)
{
  open_window();
  mw->SetSize(100, 80, 900, 700);
  wxDialog *d = mw->disconnect_dialog;
  mw->raise_dialog(d);
  EXPECT_TRUE(d->IsShown());
  wxRect w = mw->GetRect();
  wxSize s = d->GetSize();
  EXPECT_EQ(d->GetPosition(), wxPoint(w.x + (w.width - s.x) / 2, w.y + (w.height - s.y) / 2));
  // Moved away and raised again: back in the middle, still shown.
  d->Move(0, 0);
  mw->raise_dialog(d);
  EXPECT_TRUE(d->IsShown());
  EXPECT_EQ(d->GetPosition(), wxPoint(w.x + (w.width - s.x) / 2, w.y + (w.height - s.y) / 2));
  press(d, wxID_CANCEL);
  EXPECT_FALSE(d->IsShown());
}

TEST_F(Dialogs, CloseBoxWhileNotLoggedInExitsAtOnce)
{
  // Not connected at all, and connected without a character.
  open_window();
  close_box();
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(mw->shutdown_countdown, 10);

  mw->shutdown_countdown = 0;
  for (int state : {0, 3}) {
    mw->login_state = state;
    close_box();
    EXPECT_EQ(shown_dialog(), nullptr) << state;
    EXPECT_EQ(mw->shutdown_countdown, 10) << state;
    mw->shutdown_countdown = 0;
  }
}

TEST_F(Dialogs, CloseBoxWhileLoggedInAsksAndLogoffLogsTheCharacterOff)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->process_tagged_data("login", "Aragorn", 7);
  ASSERT_EQ(mw->login_state, 2);
  // The login's settings report goes first.
  ASSERT_EQ(lines_sent(1).at(0).rfind("mclstatus ", 0), 0u);

  close_box();
  EXPECT_EQ(shown_dialog(), mw->pgm_exit_dialog);
  EXPECT_EQ(mw->shutdown_countdown, 0);
  EXPECT_EQ(lines_sent(1), std::vector<std::string>{"quit -check"});

  press(mw->pgm_exit_dialog, wxID_OK);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(lines_sent(5), (std::vector<std::string>{"", "recall", "quit -f", "recall", "quit -f"}));
  // The client keeps running until the server ends the connection.
  EXPECT_EQ(mw->shutdown_countdown, 0);
  EXPECT_TRUE(mw->socket_is_connected());
  EXPECT_NE(log->text().find("vesk_pgm_exit_dialog::logoff_handler()\n"), std::string::npos);

  // The commands are not echoed in the main display.
  EXPECT_EQ(shown().find("recall"), std::string::npos);
}

TEST_F(Dialogs, ExitProgramAndCancelInTheLogoffWarning)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->login_state = 2;
  close_box();
  ASSERT_EQ(shown_dialog(), mw->pgm_exit_dialog);
  press(mw->pgm_exit_dialog, wxID_CANCEL);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(mw->shutdown_countdown, 0);

  close_box();
  press(mw->pgm_exit_dialog, wxID_NO);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(mw->shutdown_countdown, 10);
  EXPECT_NE(log->text().find("vesk_pgm_exit_dialog::quit_handler()\n"), std::string::npos);
  // Only the checks went to the server, no logoff.
  EXPECT_EQ(lines_sent(2), (std::vector<std::string>{"quit -check", "quit -check"}));
  mw->shutdown_countdown = 0;
  EXPECT_TRUE(server_hears_nothing());
}

TEST_F(Dialogs, WhileCreatingACharacterTheNewbieDialogsAppear)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->process_tagged_data("event", "newcreate", 9);
  ASSERT_EQ(mw->login_state, 1);

  close_box();
  EXPECT_EQ(shown_dialog(), mw->newbie_quit_dialog);
  EXPECT_NE(log->text().find("vesk_mw::verify_program_exit() - raising dialog for newbie create mode\n"),
            std::string::npos);
  press(mw->newbie_quit_dialog, wxID_CANCEL);

  wxCommandEvent unused;
  mw->menu_file_save_and_quit(unused);
  EXPECT_EQ(shown_dialog(), mw->newbie_quit_dialog);
  press(mw->newbie_quit_dialog, wxID_OK);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(mw->shutdown_countdown, 10);
  mw->shutdown_countdown = 0;
  // Nothing went to the server: no "quit -check" for a character being made.
  EXPECT_TRUE(server_hears_nothing());

  mw->menu_file_disconnect(unused);
  EXPECT_EQ(shown_dialog(), mw->newbie_disconnect_dialog);
  clear_shown();
  press(mw->newbie_disconnect_dialog, wxID_OK);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_FALSE(mw->socket_is_connected());
  EXPECT_EQ(mw->login_state, 0);
  EXPECT_NE(shown().find("Disconnecting.\n\nTo log in again, type 'connect'"), std::string::npos) << shown();
  EXPECT_TRUE(game.wait_disconnected()) << game.problem();
}

TEST_F(Dialogs, SaveAndQuitAsksOnlyWhileLoggedIn)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->login_state = 2;
  wxCommandEvent unused;
  mw->menu_file_save_and_quit(unused);
  EXPECT_EQ(shown_dialog(), mw->save_quit_dialog);
  EXPECT_NE(log->text().find("vesk_mw::menu_file_save_and_quit()\n"), std::string::npos);
  press(mw->save_quit_dialog, wxID_OK);
  EXPECT_EQ(shown_dialog(), nullptr);
  // The logoff is queued and the exit has started (held here, so that the
  // test process lives on while the lines are read).
  EXPECT_EQ(mw->shutdown_countdown, 10);
  mw->shutdown_countdown = 0;
  EXPECT_EQ(lines_sent(5), (std::vector<std::string>{"", "recall", "quit -f", "recall", "quit -f"}));

  for (int state : {0, 3}) {
    mw->login_state = state;
    mw->menu_file_save_and_quit(unused);
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_EQ(mw->shutdown_countdown, 10);
    mw->shutdown_countdown = 0;
  }
}

TEST_F(Dialogs, DisconnectAsksWhileLoggedInAndLogoffSendsQuit)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->login_state = 2;
  wxCommandEvent unused;
  mw->menu_file_disconnect(unused);
  EXPECT_EQ(shown_dialog(), mw->disconnect_dialog);
  EXPECT_NE(log->text().find("vesk_mw::verify_disconnect\n"), std::string::npos);
  clear_shown();
  press(mw->disconnect_dialog, wxID_OK);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(lines_sent(5), (std::vector<std::string>{"", "recall", "quit", "recall", "quit"}));
  EXPECT_TRUE(mw->socket_is_connected());
  // Only the last "quit" is echoed.
  EXPECT_NE(shown().find("quit"), std::string::npos);
  EXPECT_EQ(shown().find("recall"), std::string::npos);

  // Its "Disconnect" button disconnects.
  mw->menu_file_disconnect(unused);
  press(mw->disconnect_dialog, wxID_NO);
  EXPECT_FALSE(mw->socket_is_connected());
  EXPECT_TRUE(game.wait_disconnected()) << game.problem();
}

TEST_F(Dialogs, DisconnectWithoutACharacterOrConnection)
{
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  // After the server's logoff event the client disconnects without asking.
  mw->process_tagged_data("event", "logoff", 6);
  ASSERT_EQ(mw->login_state, 3);
  wxCommandEvent unused;
  mw->menu_file_disconnect(unused);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_FALSE(mw->socket_is_connected());
  EXPECT_TRUE(game.wait_disconnected()) << game.problem();

  clear_shown();
  mw->menu_file_disconnect(unused);
  EXPECT_EQ(shown_dialog(), nullptr);
  EXPECT_EQ(shown(), "\n\nYou are not connected to the server.\n");
}

TEST_F(Dialogs, ButtonsAfterTheConnectionEnded)
{
  // The dialog stayed open while the server closed the connection: its
  // commands meet the disconnected client, where "quit -f" ends the program.
  ASSERT_NO_FATAL_FAILURE(open_window(&game));
  mw->login_state = 2;
  close_box();
  ASSERT_EQ(shown_dialog(), mw->pgm_exit_dialog);
  ASSERT_TRUE(game.close_connection()) << game.problem();
  ASSERT_TRUE(tick_until([&] { return !mw->socket_is_connected(); }));
  press(mw->pgm_exit_dialog, wxID_OK);
  EXPECT_EQ(mw->shutdown_countdown, 10);
  mw->shutdown_countdown = 0;
}
