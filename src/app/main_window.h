// The client's one top-level window: owns every panel, lays them out, and
// runs the 20 ms tick that drives the connection, animations and exit.
#ifndef OMBRITH_APP_MAIN_WINDOW_H
#define OMBRITH_APP_MAIN_WINDOW_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/login_logic.h"
#include "app/gui_app.h"
#include "app/layout.h"
#include "app/main_text_display.h"
#include "gfx/focus_return.h"
#include "config/config_hook.h"
#include "net/outgoing_buffer.h"
#include "net/reconnect_schedule.h"
#include "net/server_identity.h"
#include "net/stream_demux.h"
#include "net/tag_dispatch.h"
#include "net/tcp_socket.h"
#include "text/session_log.h"
#include "text/find_bar_model.h"
#include "text/text_search.h"
#include "util/buffer.h"

class wxEventLoopSource;
class vesk_input_window;
class vesk_bitmap;
class wxDC;
class wxDialog;
class wxFont;
class wxMenuBar;
class wxMenu;
class vesk_newbie_quit_dialog;
class vesk_save_quit_dialog;
class vesk_pgm_exit_dialog;
class vesk_newbie_disconnect_dialog;
class vesk_disconnect_dialog;

enum { MAIN_TIMER = 112, PING_TIMER = 113, SAVE_TIMER = 114 };

class vesk_ansi_display;
class vesk_main_window;
class vesk_direction_buttons;
class vesk_hint_buttons;
class vesk_fkey_manager;
class vesk_group_display;
class vesk_status_display;
struct vesk_speech;
class vesk_status_bar;
class vesk_popup_manager;
class vesk_channel_window;
class popup_host;

// The window also receives what the stream demultiplexer separates out of
// the server's bytes (text runs, records, echo switches, the bell).
class vesk_mw : public vesk_frame, public vesk_stream_demux_sink {
public:
  vesk_mw(const wxString &title, const wxPoint &pos, const wxSize &size);
  ~vesk_mw() override;

  // Timers and window events.
  void OnTimer(wxTimerEvent &event);
  void PingTimer(wxTimerEvent &event);
  // Sends "mcping" and notes the time, only while logged in.
  void send_ping();
  void SaveTimer(wxTimerEvent &event);
  void OnResize(wxSizeEvent &event);
  void OnFocusGot(wxFocusEvent &event);
  void OnClose(wxCloseEvent &event);
  void discard_erase_event_handler(wxEraseEvent &event);

  // Layout.
  void resize();
  layout_input gather_layout_input(int w, int h) const;
  // The window's minimum size follows the panels the layout shows
  // (app/main_window_geometry.cpp).
  void update_minimum_size();
  // Notes where the window was first shown, and keeps its current size and
  // (once moved, or when one was loaded) position for the system file.
  void note_start_position();
  void remember_window_geometry();
  // Moves the mapped window to its remembered outer rectangle (clamped onto
  // a screen), when one is remembered.
  void place_at_saved_position();

  // Size steps.
  void zoom_in();
  void zoom_out();
  // Gives the shared text font to the panels that show text.
  void global_font_resync();
  // Stores the button font and redraws the panels that draw with it.
  void button_font_resync();
  // Selects the configured themes, repaints the background when asked and
  // re-colours every panel, then lays the window out again.
  void global_change_theme(int redraw_background);
  void incr_input_window_size();
  void decr_input_window_size();
  void incr_chan_window_size();
  void decr_chan_window_size();

  // Deferred actions, carried out on the next tick.
  void delayed_write(const char *text);
  void open_url(const char *url);
  int http_fork(const char *url);
  void start_reconnect();
  void system_shutdown_handler();
  void verify_program_exit();

  // Output and scrolling pass-throughs to the main text display.
  void display_write(const char *text);
  void display_set_default_colors();
  void display_set_color(int code1, int code2);
  void display_reset_colors();
  void display_refresh();
  void enable_scrolling();
  void disable_scrolling();
  int scrolling_enabled();
  // Each first stops the display from following; without a count, half a page.
  void scroll_up();
  void scroll_down();
  void scroll_up(int lines);
  void scroll_down(int lines);
  void reset_scrollbars();
  int has_mouse_selection();
  void clear_mouse_selection();
  void repaint_status_bar();

  // Channel window pass-throughs.
  void clear_channel_window_selection();
  void set_channel_window_scrolling(int enable);
  int channel_window_scrolling_enabled();

  // Panel switches and sizes the keyboard shortcuts reach.
  void toggle_popup_window(int n);
  void toggle_automap_display();
  void incr_automap_size();
  void decr_automap_size();

  // The automap (app/automap_wiring.cpp): its frame and display, docking,
  // the on/off switch, sizes, its place in the layout, its records.
  void create_automap_panels();
  // The floating frame and the main window on the desktop
  // (app/floating_frames.cpp): the frame is first shown once the main window
  // is mapped, without taking the keyboard, and put back above the main
  // window when that is restacked without a window manager.
  void watch_main_window_mapping();
  void main_window_mapped();
  // Called just before the first Show(): the frame is first laid out at its
  // own size, never at the toolkit's placeholder width.
  void lay_out_at_own_size_on_first_show();
  // Sets menu_bar_width from the toolkit's own measure of the bar.
  void measure_menu_bar();
  void show_floating_automap_frame(bool show);
  void keep_floating_frames_above();
  // The main window has been mapped on screen once.
  int main_window_on_screen = 0;
  void set_automap_dock_state();
  void enable_automap();
  void set_automap_display_enable(int enable);
  void set_automap_size(int size);
  // Size, dock and switch of the current character's configuration.
  void refresh_automap_prefs();
  void place_automap(const layout_result &r);
  void automap_record(record_kind kind, const char *data, int length);
  void set_automap_exits(int exits);
  void flash_automap();
  // The connection closed: no map, no area, no combat.
  void clear_automap();

  // The one path of every outgoing line: client commands, local echo, sending.
  void handle_async_control_command(const char *line, int echo);
  void send_command_help();
  void menu_help_kb_shortcuts(wxCommandEvent &event);
  void menu_help_mud_basic_help(wxCommandEvent &event);
  void menu_help_mud_more_help(wxCommandEvent &event);
  void menu_help_about(wxCommandEvent &event);
  void handle_async_control_break();
  void handle_async_control_abort();
  void handle_async_tty_stop();
  void handle_async_tty_start();
  void display_write_menu_separator();

  // Records from the server: the dispatcher and the handlers it calls.
  void process_tagged_data(const char *name, const char *data, int length);
  void handle_login_record(const char *data);
  // The window's part of a login (app/login.cpp): title, configuration,
  // panels, layout and repaint, done at most once per tick.
  void apply_login();
  void login_tick();
  void login_disconnect();
  void handle_dirs_record(const char *data);
  void handle_event_record(const char *data);
  void config_cmd_process(const char *command);
  // Sound (app/sound.cpp): the "sound" record plays an effect while the sound
  // option is on; the output starts with the window when the option is on.
  void handle_sound_record(const char *data);
  // "//soundtest": plays the named effect like a "sound" record and returns
  // what became of it (a sound_request_result), or -1 with the option off.
  int sound_test(const char *data);
  void start_audio_at_startup();
  // Tells the player in one line of the main display why the audio output
  // did not start (the sound option has been switched off).
  void tell_sound_off();
  // The volume keys: the volume one step (10 %) up or down, shown for a
  // moment in the status bar (or, without one, on a line of the text).
  void step_volume(int direction);
  // "//volume" says the volume, "//volume N" sets it.
  void volume_command(const char *argument);
  // A client command's report on a line of its own in the main text
  // (app/command_path.cpp).
  void write_client_report(const char *text);
  // The status display, status bar, sky bar and group display
  // (app/status_wiring.cpp): their records, their steps at login and
  // disconnect, their docking and the options they follow.
  void create_status_panels();
  void display_hp(const char *data);
  void display_enemy_hp(const char *data);
  void display_xp_percentages(const char *data);
  void record_ping_time(int ms);
  void set_group_display_dock_state();
  void place_status_panels(const layout_result &r);
  void status_panels_follow_options();
  void status_panels_login();
  void status_panels_disconnect();
  void status_option_changed(int key, int value);
  void status_button_font_resync();
  void send_config_update_to_server();

  // Menu bar (app/menus.cpp): construction, check marks kept in step with
  // the configuration, the items that depend on the automap, and the
  // handlers of every item.
  void build_menus();
  // Every menu choice of the main window: the item's handler from the menu
  // table, the popups' items, or on to the next handler. One handler for
  // all of them keeps the window's list of bound handlers short; the
  // toolkit walks that list for every event the window gets (each tick, each
  // idle pass, each paint).
  void menu_command(wxCommandEvent &event);
  // Every check and radio mark from the configuration, as at start-up.
  void check_menu_items_from_config();
  // The radio marks of the two colour themes and the background style.
  void check_theme_menu_items();
  // Enables the map size items exactly when the automap is on.
  void enable_menu_items();
  // Ticks the item that shows the option's value (none for values without one).
  void sync_menu_option(config_key key, int value);
  void check_menu_item(int id, bool on);
  // Re-applies the whole configuration to the window (after a change of
  // character or "Use Default Preferences").
  void refresh_prefs();
  // The layout option changed: the panels move to their new places.
  void change_layout();

  void menu_file_connect(wxCommandEvent &event);
  void menu_file_disconnect(wxCommandEvent &event);
  void menu_file_logfile_save(wxCommandEvent &event);
  // Writes the main display's scrollback to `path` (UTF-8), as plain text or
  // HTML, and reports the outcome in the main display; 1 on success.
  int save_logfile(const char *path, int plain_text);
  void menu_view_clear_scrollback(wxCommandEvent &event);
  void menu_file_save_and_quit(wxCommandEvent &event);
  void menu_view_layout_embedded(wxCommandEvent &event);
  void menu_view_layout_left(wxCommandEvent &event);
  void menu_view_layout_left_bottom(wxCommandEvent &event);
  void menu_view_group_status_off(wxCommandEvent &event);
  void menu_view_group_status_vertical(wxCommandEvent &event);
  void menu_view_group_status_horizontal(wxCommandEvent &event);
  void menu_view_group_status_inverted_bars(wxCommandEvent &event);
  void menu_pref_status_bar(wxCommandEvent &event);
  void menu_pref_sky_bar(wxCommandEvent &event);
  void menu_pref_hpbar(wxCommandEvent &event);
  void menu_pref_enemy_hpbar(wxCommandEvent &event);
  void menu_pref_exp_display(wxCommandEvent &event);
  void menu_pref_colorflash(wxCommandEvent &event);
  void menu_pref_channel_window(wxCommandEvent &event);
  void menu_pref_channel_dupe(wxCommandEvent &event);
  void menu_view_popup_display(wxCommandEvent &event);
  void menu_view_fkey_buttons(wxCommandEvent &event);
  void menu_view_direction_buttons(wxCommandEvent &event);
  void menu_view_hint_buttons(wxCommandEvent &event);
  void menu_view_command_pushthrough(wxCommandEvent &event);
  void menu_view_local_echo(wxCommandEvent &event);
  void menu_view_command_separator(wxCommandEvent &event);
  void menu_view_keypad_walking(wxCommandEvent &event);
  void menu_view_mw_scrollbar(wxCommandEvent &event);
  void menu_view_locking_scrollback(wxCommandEvent &event);
  void menu_view_url_hotlinking(wxCommandEvent &event);
  void menu_view_audio_enable(wxCommandEvent &event);
  void menu_view_speech(wxCommandEvent &event);

  // Speech (app/speech.cpp): the received text, the commands sent, the
  // speech keys and commands, and the tick that feeds the speech service.
  bool speech_enabled() const;
  // The switch: the character's setting, or before login the session's.
  bool speech_wanted();
  void speech_set_wanted(bool on);
  // Text shown in a display other than the channels': the main display's
  // is spoken, a popup's only while the popup is open.
  void speech_display_text(vesk_ansi_display *display, const char *text, int length);
  void speech_channel_text(const char *channel, const char *text, int length);
  void speech_command_sent();
  void speech_tick();
  void speech_key(int which);
  // A review key (input/line_keys.h): of the main text, or of the channel
  // tab shown.
  void speech_review_key(int which, bool channel_tab);
  // "//speech ...": what the command did, as reported on the display.
  std::string speech_command(const char *argument);
  // "//read ...": the readout's text, "" for an unknown panel.
  std::string speech_readout(const char *what);
  void speech_say_readout(const std::string &text);
  void speech_shutdown();
  // Lines waiting in the speech queue, messages handed to the service.
  size_t speech_queued_lines() const;
  long speech_messages_sent() const;
  vesk_speech &speech_state();
  vesk_speech *speech = nullptr;
  void menu_pref_default(wxCommandEvent &event);
  // Preferences > "Preferences..." and Ctrl+, (app/preferences_window.cpp).
  void menu_preferences_window(wxCommandEvent &event);
  void menu_automation_window(wxCommandEvent &event);
  void menu_theme_buttons_red(wxCommandEvent &event);
  void menu_theme_buttons_brown(wxCommandEvent &event);
  void menu_theme_buttons_yellow(wxCommandEvent &event);
  void menu_theme_buttons_ygreen(wxCommandEvent &event);
  void menu_theme_buttons_green(wxCommandEvent &event);
  void menu_theme_buttons_cyan(wxCommandEvent &event);
  void menu_theme_buttons_blue(wxCommandEvent &event);
  void menu_theme_buttons_purple(wxCommandEvent &event);
  void menu_theme_buttons_grey(wxCommandEvent &event);
  void menu_theme_background_red(wxCommandEvent &event);
  void menu_theme_background_brown(wxCommandEvent &event);
  void menu_theme_background_yellow(wxCommandEvent &event);
  void menu_theme_background_ygreen(wxCommandEvent &event);
  void menu_theme_background_green(wxCommandEvent &event);
  void menu_theme_background_cyan(wxCommandEvent &event);
  void menu_theme_background_blue(wxCommandEvent &event);
  void menu_theme_background_purple(wxCommandEvent &event);
  void menu_theme_background_grey(wxCommandEvent &event);
  void menu_theme_bg_none(wxCommandEvent &event);
  void menu_theme_bg_solid(wxCommandEvent &event);
  void menu_theme_bg_maze1(wxCommandEvent &event);
  void menu_theme_bg_maze2(wxCommandEvent &event);
  void menu_theme_bg_maze3(wxCommandEvent &event);
  void menu_theme_bg_bubbles(wxCommandEvent &event);
  void menu_theme_default(wxCommandEvent &event);
  void menu_view_font_color_default(wxCommandEvent &event);
  void menu_view_font_color_zmud(wxCommandEvent &event);
  void menu_view_font_color_gmud(wxCommandEvent &event);
  void menu_view_font_color_bright(wxCommandEvent &event);
  // Makes the font colour setting current (palette, item, message).
  void set_font_colors(int setting);
  void menu_view_font_incr(wxCommandEvent &event);
  void menu_view_font_decr(wxCommandEvent &event);
  void menu_pref_compact_mode(wxCommandEvent &event);
  void menu_view_change_font(wxCommandEvent &event);
  void menu_view_change_button_font(wxCommandEvent &event);
  // What the two font dialogs do with the chosen font.
  void apply_chosen_font(const wxFont &font);
  void apply_chosen_button_font(const wxFont &font);
  void menu_view_automap_display(wxCommandEvent &event);
  void menu_view_automap_docked(wxCommandEvent &event);
  void menu_view_map_big(wxCommandEvent &event);
  void menu_view_map_med(wxCommandEvent &event);
  void menu_view_map_small(wxCommandEvent &event);
  void menu_view_map_incr(wxCommandEvent &event);
  void menu_view_map_decr(wxCommandEvent &event);
  void menu_help_web_main(wxCommandEvent &event);
  void menu_help_web_forum(wxCommandEvent &event);
  void menu_help_web_help(wxCommandEvent &event);
  void menu_help_web_maps(wxCommandEvent &event);
  void menu_help_web_quests(wxCommandEvent &event);
  void menu_help_web_skills(wxCommandEvent &event);
  void menu_help_web_shops(wxCommandEvent &event);
  void menu_help_web_rules(wxCommandEvent &event);
  void menu_help_web_commands(wxCommandEvent &event);
  void menu_help_web_socials(wxCommandEvent &event);
  void menu_help_web_faq(wxCommandEvent &event);
  void menu_help_web_changes(wxCommandEvent &event);
  // Opens the page of an "Online Info" item and says so; 1 on success.
  int open_web_page(int id);

  // The "&Popups" menu (app/menus_popups.cpp): the popup manager adds an
  // item per popup window (newest first; past 16 in nested "More"
  // submenus), ticks it while the window is open and clears the menu when
  // the connection ends. Choosing an item runs popup_menu_toggle with the
  // popup's name; "&Reset Window Positions" runs popup_menu_reset. Both are
  // set by the popup manager.
  void add_popup_menu_item(const char *name);
  void check_popup_menu_item(const char *name, int on);
  void clear_popup_menu();
  void popup_menu_handler(wxCommandEvent &event);
  void popup_menu_reset_handler(wxCommandEvent &event);
  std::function<void(const char *name)> popup_menu_toggle;
  std::function<void()> popup_menu_reset;
  // The popup names of the items, in the order they were added (see
  // popup_menu_id); the "More" submenus, outermost first.
  std::vector<std::string> popup_menu_names;
  std::vector<wxMenu *> popup_more_menus;

  // Exit and disconnect dialogs (app/dialogs.cpp).
  void create_dialogs();
  // Centres the dialog over the main window and shows it (again).
  void raise_dialog(wxDialog *dialog);

  // Redirections of received text into popup displays and channels.
  void mc_divert(const char *name);
  void mc_undivert();
  void mc_append(const char *name);
  void mc_unappend();
  void channel_divert(const char *name);
  void channel_undivert();
  vesk_ansi_display *find_popup_display(const char *name);
  void redirect_to_unknown_popup();

  // Game connection (app/connection.cpp).
  int socket_is_connected();
  // Queues the line and a newline for the server (connected or not).
  void socket_send_command(const char *line);
  // Queues the text without a newline.
  void append_outgoing_string(const char *text);
  // Connects (blocking, bounded) to connect_address on the port, or, when
  // port is 0 or less, on the port connect_address names ("host:port",
  // "[::1]:port") or else connect_port; tries every address of the name
  // (IPv4 and IPv6) in turn, and identifies the client.
  void socket_connect(int port);
  // Closes the connection, returns the client to its disconnected state and
  // tells the player how to log in again.
  void socket_disconnect(const char *message);
  // The per-tick reader and writer; connects on its first call.
  void socket_handler();
  // The connection ended without the player asking for it: disconnects with
  // the message and, with the reconnect option on, starts counting down to
  // the next try (app/reconnect.cpp).
  void connection_lost(const char *message);
  // Reconnecting (app/reconnect.cpp): run every tick, it shows the
  // countdown and makes the try that is due; stop_reconnecting ends the
  // countdown with a line saying so (nothing when none runs).
  void reconnect_tick();
  void stop_reconnecting();
  void announce_reconnect();
  void show_reconnect_countdown();
  void menu_file_auto_reconnect(wxCommandEvent &event);
  // Turns the reconnect option on or off, ticks its item, says so and
  // saves the system file.
  void set_auto_reconnect(int on);
  static long long reconnect_clock_ms();
  reconnect_schedule reconnect;
  // When the current connection was made (reconnect_clock_ms), -1 before.
  long long connected_at_ms = -1;
  // The seconds the title shows, -1 when it shows none.
  int reconnect_shown_seconds = -1;
  // The session log (app/session_log_wiring.cpp): every completed line of
  // the main display and of the channels (with the channel's name) goes to
  // the day's file of the character while logging is on; the tick flushes
  // it about once a second; File > "Log Session" and "//log on|off" switch
  // it and keep the choice for the character; its login starts it.
  void session_log_line_shown(const char *channel, const char *line);
  void menu_file_log_session(wxCommandEvent &event);
  // "//log", "//log on", "//log off".
  void session_log_command(const char *argument);
  // Starts or stops logging, says so, ticks the item and, with `remember`,
  // keeps the choice in the character's settings.
  void set_session_logging(bool on, bool remember);
  // Logging follows the character's setting (after a login).
  void session_log_follow_character();
  void session_log_tick();
  // Flushes what is held (at exit).
  void session_log_flush();
  // Logging stopped by an error: one line saying why.
  void session_log_failed(const std::string &why);
  std::string session_log_path() const;
  session_log_writer session_log;
  bool session_logging = false;
  long long session_log_flushed_ms = 0;
  // "//find TEXT" (app/find_wiring.cpp): finds the text in the main
  // display's scrollback, newest first, selects the match and scrolls to it;
  // "//find" again (or with the same text) goes to the next older match.
  void find_command(const char *argument);
  text_search_state find_state;
  // The find bar (app/find_bar.cpp), Ctrl+F: over the display last pressed
  // (the main display, or the channel tab shown), it searches as the player
  // types, Enter and F3 go to an older match, with Shift to a newer one,
  // every match in view is highlighted and the count shown; Escape closes
  // it and the command line has the keyboard again.
  void open_find_bar();
  void close_find_bar();
  void find_bar_text_changed(const std::string &text);
  void find_bar_step(int older);
  void find_bar_display_pressed(vesk_ansi_display *display);
  // Keeps the bar over its display (layout changes, another channel tab).
  void find_bar_tick();
  bool find_bar_follow_display();
  void place_find_bar();
  bool find_bar_open() const;
  class vesk_find_bar *find_bar = nullptr;
  find_bar_model find_model;
  vesk_ansi_display *find_target = nullptr;
  vesk_ansi_display *find_last_pressed = nullptr;
  // A line of the client's own in the main display (write_command_report).
  void main_display_report(const char *text);
  // More reading after a slice that got data, at idle time (app/connection.cpp).
  void continue_reading();
  void OnIdle(wxIdleEvent &event);

  // Knowing the server (app/server_trust.cpp): the identity check of the
  // connect about to start, the message of a failed connect with the line
  // saying where and why, the note of a newly remembered identity, the
  // explanation of a refused one, and "//trust", which accepts it.
  void begin_server_identity_check(const std::string &host, int port);
  std::string connect_failure_message(const char *headline, int port, bool lookup_failed);
  void report_server_identity();
  void explain_refused_server_identity();
  void trust_refused_server_identity();
  // The Connection page's list of remembered identities and its Forget:
  // the servers in the file (empty with *error set when it cannot be read),
  // and forgetting one in the file and in this session, so that the next
  // connect to it is a first use (0 with *error set when the file cannot be
  // rewritten; it then stays as it was).
  std::vector<vesk_known_server> remembered_server_identities(std::string *error);
  int forget_server_identity(const std::string &host, int port, std::string *error);

  // The received byte stream: demultiplexed into text runs for the displays,
  // records for the dispatcher, echo switches and the bell.
  void process_socket_data(const char *data, int count);
  // One text run: to the channel window while channel diversion is on,
  // otherwise to the current output display.
  void display_socket_data(const char *text, int length);
  void clear_all_displays_changed_flag();
  void update_all_displays_changed_flag();
  void demux_text_run(const char *text, int length) override;
  void demux_record(const char *name, const char *data, int length) override;
  void demux_local_echo(int enable) override;
  void demux_bell() override;
  bool demux_pause() override;

  // Command line editor pass-throughs: the history listing, the server's
  // echo switch (hidden input) and the history set of the connection state.
  void history_display();
  int input_local_echo_enabled();
  void enable_local_echo();
  void disable_local_echo();
  void swap_history(int set);

  // The button groups (app/button_panels.cpp).
  void create_button_panels();
  void destroy_button_panels();
  void add_button_layout_input(layout_input &in) const;
  void place_button_panels(const layout_result &r);
  // Back to the disconnected look: direction buttons off, the hint buttons
  // offering "Connect" and "Quit".
  void button_panels_disconnected();
  // A record changed the buttons of the rows or of the right column: when
  // that changes the room they need, the window is laid out again and grows
  // to its new minimum size if it is smaller.
  void button_rows_changed();
  // What the rows and the right column needed at the last check.
  int button_rows_need[4] = {-1, -1, -1, -1};
  // The command line sent a function-key command.
  void function_key_sent(const char *command);

  // The popup windows and the channel window (app/popup_wiring.cpp):
  // creating them, their room in the layout, the popups' menu and the
  // lines they send.
  void create_popup_panels();
  void destroy_popup_panels();
  void add_popup_layout_input(layout_input &in) const;
  void place_popup_panels(const layout_result &r);
  // The popups' menu shown where the pointer is, over `window`; the menu
  // is a copy of the "&Popups" menu (the caller owns it).
  void show_popup_context_menu(wxWindow *window, const wxPoint &screen);
  wxMenu *popup_context_menu();
  // The connection ended: diversions end, the popups go.
  void popup_panels_disconnect();

  // Pieces of other panels that the command path uses.
  void clear_main_scrollback();
  void clear_channel_window();
  void main_display_debug_fill();
  void run_record(const char *name, const char *data);

  // Background, logo and border of the window's own surface
  // (gfx/main_window_background.cpp).
  void redraw_background(int force);
  static void paint_maze1_background(vesk_bitmap *bitmap, int width, int height);
  static void paint_maze2_background(vesk_bitmap *bitmap, int width, int height);
  static void paint_maze3_background(vesk_bitmap *bitmap, int width, int height);
  static void paint_circles_background(vesk_bitmap *bitmap, int width, int height);
  void repaint_handler(wxPaintEvent &event);
  void mouse_event_handler(wxMouseEvent &event);
  // What a paint draws once the paint context is open.
  void paint_surface(wxDC &dc);
  // The width the logo and the web host under it take, as the paint places
  // them (the layout keeps the side layouts' left column that wide).
  int logo_layout_width() const;

  // The command line's frame panel, created first of the panels.
  vesk_input_window *input_window = nullptr;
  // The direction buttons and the hint buttons in the right column, the
  // function-key buttons under the text.
  vesk_direction_buttons *direction_buttons = nullptr;
  vesk_hint_buttons *hint_buttons = nullptr;
  vesk_fkey_manager *fkey_manager = nullptr;

  int shutdown_countdown;
  int reconnect_pending;
  // The game socket, the bytes queued for it and the demultiplexer of what
  // it receives.
  vesk_tcp_socket game_socket;
  // Judges the server of every connect (remembered identities).
  vesk_server_trust server_trust;
  vesk_outgoing_buffer socket_write_buffer;
  vesk_stream_demux stream_demux;
  // The first tick has started a connection.
  int connection_started;
  // The handler has seen the socket connected and now reads and writes it.
  int connect_state;
  // Bytes read from the game connection since start-up; the reader goes on
  // at idle time; when the received text was last redrawn.
  long long received_bytes = 0;
  int read_more_pending = 0;
  // Set while the reader has found the socket empty: the event loop watches
  // it and the next data is read at once, not at the next tick.
  wxEventLoopSource *read_watch = nullptr;
  void watch_socket(bool on);
  void socket_readable();
  long long received_refresh_usec = 0;
  // A redraw of received text was put off to keep a flood's pace.
  bool received_refresh_owed = false;
  // Redraws the displays whose text changed; while `flooding`, at most once
  // per pace interval (then the redraw is owed to the tick).
  void refresh_received_text(bool flooding);
  // While a slice reads: when its time is up (the demultiplexer stops
  // between records then); 0 outside slices. Bytes read but not yet
  // processed when a slice stopped.
  long long read_slice_deadline_usec = 0;
  std::string unprocessed_input;
  int config_update_pending;
  // Logins waiting for their window work, and what it will apply.
  login_apply_gate login_gate;
  std::string login_title_name;
  bool login_config_selected = false;
  int64_t ping_sent_usec;
  Buffer pending_text;
  int pending_text_flag;
  int login_state;
  int last_client_width;
  int last_client_height;
  time_t last_login_time;
  time_t last_command_time;
  int popup_menu_count;
  // Where the window was on its first tick.
  wxPoint start_position;
  int start_position_known = 0;
  // The menu bar and the five exit and disconnect dialogs.
  wxMenuBar *menu_bar = nullptr;
  // The width the menu bar needs for all its menus, measured when it is
  // made; the window is never narrower.
  int menu_bar_width = 0;
  vesk_newbie_quit_dialog *newbie_quit_dialog = nullptr;
  vesk_save_quit_dialog *save_quit_dialog = nullptr;
  vesk_pgm_exit_dialog *pgm_exit_dialog = nullptr;
  vesk_newbie_disconnect_dialog *newbie_disconnect_dialog = nullptr;
  vesk_disconnect_dialog *disconnect_dialog = nullptr;
  int channel_divert_flag;
  // The last exits value of a "dirs" record, the last measured ping time in
  // milliseconds, and the scroll position an undivert restores.
  int last_exits_value = 0;
  int last_ping_ms = -1;
  int divert_saved_scroll_pos = 0;
  // The panels of the character's condition and group (hidden until login).
  vesk_group_display *group_display = nullptr;
  vesk_status_display *status_display = nullptr;
  vesk_status_bar *status_bar = nullptr;
  // The popup-button row with the popups, and the tabbed channel window
  // above the text (shown while logged in with its option on).
  vesk_popup_manager *popup_manager = nullptr;
  vesk_channel_window *channel_window = nullptr;
  // The main text display, and the display text goes to right now (the
  // main one unless text is diverted into a popup).
  vesk_main_window *main_text_display;
  vesk_ansi_display *current_output_display;
  // Consecutive ticks on which the main display had an unfinished line.
  int force_trigger_counter;

  wxTimer main_timer;
  wxTimer save_timer;
  wxTimer ping_timer;

  // Number of ticks run so far (for tests and the idle measurement).
  long tick_count;

  // The painted background and its size; the clickable logo rectangle.
  vesk_bitmap *background_bitmap;
  int background_width;
  int background_height;
  int logo_x;
  int logo_y;
  int logo_width;
  int logo_height;
  // Set once a press has opened the web page; cleared when the button is up.
  int logo_press_handled;

private:
  // The part of display_socket_data that goes to the channel window; 0 while
  // there is no channel window to take the text.
  int display_channel_text(const char *text, int length);
  void run_shutdown_countdown();
  // One bounded slice of reading (app/connection.cpp); the number of bytes read.
  long read_slice(bool continuing);
  void write_outgoing();
  // Puts the stream demultiplexer back into plain-text state with empty
  // record buffers.
  void reset_stream_demultiplexer();
  void poll_exit_signal();

  wxDECLARE_EVENT_TABLE();
};

extern vesk_mw *main_window;
extern int mw_constructor_finished;
extern int force_transfer_focus;
extern int delayed_url_available;
extern char delayed_url_buffer[1024];

// Gives the keyboard focus that `window` (inside the main window) received
// to the command line; installed as the panels' focus return handler.
int main_window_take_focus(wxWindow *window);

// The main window's first outer position and size: the remembered ones,
// clamped onto the screen the window was on (vesk_initial_window_geometry);
// the position is wxDefaultPosition when none is remembered, and the desktop
// places the window.
void vesk_initial_window_geometry(wxPoint *position, wxSize *size);


struct reported_options;
// The options of the settings status line, read from the settings store.
reported_options vesk_reported_options();

// Installs handlers so that SIGTERM, SIGINT and SIGHUP request an orderly exit
// on the next tick.
void vesk_install_exit_signal_handlers();
// True once one of those signals arrived (and clears it).
bool vesk_take_exit_signal();

// Make the main window the host of the panels below it: every command line
// made from now on (line_edit_wiring.cpp), the map's windows
// (automap_wiring.cpp), the status bar (status_wiring.cpp) and the text
// displays (main_text_display.cpp).
void install_main_window_line_edit_host();
// Hands the configured volume, mute and effects volume to the mixer.
void apply_sound_levels();
// Starts the audio output on the configured device (app/sound.cpp); when
// that device is passed over for the default one, one line in the main
// display says so (held back until the display is ready at start-up).
int start_audio_on_chosen_device(bool at_startup);
// Makes `name` ("" = default) the output device and, while sound is on,
// reopens the output on it.
void switch_audio_device(const std::string &name);
// Plays the Sound page's test sound through the output as it is set: 1, or
// 0 with *why saying why it cannot (sound is off).
int play_test_sound(std::string *why);
void install_main_window_automap_host();
void install_main_window_status_host();
void install_main_window_text_host();

#endif
