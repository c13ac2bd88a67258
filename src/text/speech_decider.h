// What the client speaks, and when: the lines of the main display and of
// the channels, with colour codes removed; a bounded queue that summarises a
// burst beyond it ("120 more lines") instead of reading it; messages (readouts,
// the client's own answers) that interrupt the lines; stopping. Free of any
// window and of the speech service: the client asks `next_request` on its
// tick and hands the answer to the service.
#ifndef OMBRITH_TEXT_SPEECH_DECIDER_H
#define OMBRITH_TEXT_SPEECH_DECIDER_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// Splits received text into lines: colour and other escape sequences and
// carriage returns are dropped. `take_partial` gives the start of a line
// that has no end yet (a prompt) once; its rest comes with the line's end.
class speech_line_splitter {
public:
  // Complete lines found in the run are appended to `lines`.
  void feed(const char *text, size_t length, std::vector<std::string> &lines);
  // The unspoken start of the unfinished line, or "".
  std::string take_partial();
  void clear();

private:
  enum { PLAIN, ESCAPE, CSI } state_ = PLAIN;
  std::string line_;
  size_t spoken_ = 0;  // bytes of line_ already given by take_partial
};

// Whether a line has anything to say (not only blanks and punctuation rules).
bool speech_line_worth_saying(const std::string &line);

struct speech_request {
  enum kind { NONE, CANCEL, SAY_TEXT, SAY_MESSAGE } what = NONE;
  std::string text;
};

class speech_decider {
public:
  enum { DEFAULT_QUEUE_LIMIT = 50 };
  explicit speech_decider(size_t queue_limit = DEFAULT_QUEUE_LIMIT);

  bool enabled() const { return enabled_; }
  // Switching off empties the queue and stops the speech.
  void set_enabled(bool on);

  // Text of the main display as received (records already taken out).
  void main_text(const char *text, size_t length);
  // Text of a channel; each line is spoken with the channel's name first.
  void channel_text(const std::string &channel, const char *text, size_t length);
  // Called on every tick: an unfinished line (a prompt) is spoken once a
  // tick has passed with no more text.
  void end_of_text();

  // The player sent a command (typed or from a key): the speech stops. The
  // command itself is never queued, hidden (a password) or not.
  void command_sent();
  // The stop key and "//speech stop": empty the queue, stop speaking.
  void stop();
  // A readout or the client's own answer: spoken at once, before the lines.
  // Spoken even while speech is off when `always` is set (the answer of the
  // switch itself).
  void message(const std::string &text, bool always = false);
  // A line of the client's own, queued with the game's lines (it does not
  // interrupt them).
  void client_line(const std::string &text);
  // Text of a popup window: spoken like a channel's, with the popup's name
  // first, and only while the popup is open.
  void popup_text(const std::string &popup, bool open, const char *text, size_t length);

  // What to hand to the service now; `service_busy` tells whether it is
  // still speaking the last line.
  speech_request next_request(bool service_busy);

  size_t queued_lines() const { return queue_.size(); }
  long dropped_lines() const { return dropped_; }
  size_t queue_limit() const { return limit_; }

private:
  void push_line(const std::string &line);
  void flush_partial(speech_line_splitter &splitter, const std::string &prefix);

  size_t limit_;
  bool enabled_ = false;
  bool cancel_pending_ = false;
  std::deque<std::string> queue_;
  long dropped_ = 0;  // lines of the current burst beyond the limit
  std::vector<std::string> messages_;
  speech_line_splitter main_;
  speech_line_splitter channel_;
  std::string channel_name_;
  bool main_fresh_ = false;  // main text came since the last end_of_text
  std::vector<std::string> scratch_;
};

#endif
