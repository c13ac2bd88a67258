/*
 * Turns raw display and channel text into spoken lines. speech_line_splitter strips escape
 * sequences, keeping its state across feeds. speech_decider filters the lines, queues them up to
 * limit_ and counts the rest. next_request is the only way out: messages first, then a pending
 * cancel, then queued lines while the service is idle, then the count of dropped lines.
 */
#include "text/speech_decider.h"

#include <cctype>

namespace {

void trim(std::string &s)
{
  size_t a = 0;
  while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a])))
    ++a;
  size_t b = s.size();
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
    --b;
  s = s.substr(a, b - a);
}

} // namespace

void speech_line_splitter::feed(const char *text, size_t length, std::vector<std::string> &lines)
{
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // state_ lasts between feeds, so an escape sequence split over two runs is still removed. An
    // ESC not followed by '[' swallows just the next byte.
    switch (state_) {
    case ESCAPE:
      state_ = c == '[' ? CSI : PLAIN;
      continue;
    case CSI:
      // Parameters and intermediates up to the final byte.
      if (c >= 0x40 && c <= 0x7e)
        state_ = PLAIN;
      continue;
    case PLAIN:
      break;
    }
    if (c >= 0x20 && c != 0x7f) {
      // A run of printable bytes goes in at once.
      size_t end = i + 1;
      while (end < length && static_cast<unsigned char>(text[end]) >= 0x20 && text[end] != 0x7f)
        ++end;
      line_.append(text + i, end - i);
      // i lands on the run's last byte; the loop's ++i steps past it.
      i = end - 1;
    } else if (c == 0x1b) {
      state_ = ESCAPE;
    } else if (c == '\n') {
      // The part already given by take_partial is left out. Example: after the prompt "HP: " was
      // taken, "HP: 10\n" yields "10".
      lines.push_back(line_.substr(spoken_));
      line_.clear();
      spoken_ = 0;
    } else if (c == '\t') {
      line_ += ' ';
    }
    // Other control characters (\r, bell) say nothing.
  }
}

std::string speech_line_splitter::take_partial()
{
  std::string rest = line_.substr(spoken_);
  spoken_ = line_.size();
  return rest;
}

void speech_line_splitter::clear()
{
  state_ = PLAIN;
  line_.clear();
  spoken_ = 0;
}

bool speech_line_worth_saying(const std::string &line)
{
  for (char ch : line)
    if (std::isalnum(static_cast<unsigned char>(ch)) || static_cast<unsigned char>(ch) >= 0x80)
      return true;
  return false;
}

// A limit of 0 becomes 1, so at least one line can queue.
speech_decider::speech_decider(size_t queue_limit) : limit_(queue_limit ? queue_limit : 1) {}

void speech_decider::set_enabled(bool on)
{
  if (enabled_ == on)
    return;
  enabled_ = on;
  // Switching either way resets both splitters, so a half line from before is not joined to later
  // text.
  main_.clear();
  channel_.clear();
  if (!on) {
    queue_.clear();
    dropped_ = 0;
    messages_.clear();
    cancel_pending_ = true;
  }
}

void speech_decider::push_line(const std::string &raw)
{
  if (!speech_line_worth_saying(raw))
    return;
  // Once a burst has overflowed, its later lines are counted too, so the
  // summary follows the lines that were read.
  if (queue_.size() >= limit_ || dropped_ > 0) {
    ++dropped_;
    return;
  }
  // Lines are trimmed only after the checks, and the count covers untrimmed lines.
  std::string line = raw;
  trim(line);
  queue_.push_back(std::move(line));
}

void speech_decider::main_text(const char *text, size_t length)
{
  if (!enabled_)
    return;
  main_fresh_ = true;
  scratch_.clear();
  main_.feed(text, length, scratch_);
  for (const std::string &line : scratch_)
    push_line(line);
}

void speech_decider::channel_text(const std::string &channel, const char *text, size_t length)
{
  if (!enabled_)
    return;
  // One splitter serves every channel. Text from another channel resets it, which drops the
  // unfinished line of the previous channel.
  if (channel != channel_name_) {
    channel_.clear();
    channel_name_ = channel;
  }
  scratch_.clear();
  channel_.feed(text, length, scratch_);
  std::string prefix = channel.empty() ? std::string() : channel + ": ";
  // The test comes before the prefix, which would otherwise make any line worth saying.
  for (const std::string &line : scratch_)
    if (speech_line_worth_saying(line))
      push_line(prefix + line);
}

void speech_decider::client_line(const std::string &text)
{
  if (enabled_)
    push_line(text);
}

void speech_decider::popup_text(const std::string &popup, bool open, const char *text, size_t length)
{
  // Text of a closed popup is dropped.
  if (open)
    channel_text(popup, text, length);
}

void speech_decider::flush_partial(speech_line_splitter &splitter, const std::string &prefix)
{
  std::string part = splitter.take_partial();
  if (speech_line_worth_saying(part))
    push_line(prefix + part);
}

void speech_decider::end_of_text()
{
  if (!enabled_)
    return;
  // Text came since the last call: more of the line may be on its way.
  if (main_fresh_) {
    main_fresh_ = false;
    return;
  }
  // Reached after a tick with no new main text: the prompt waiting in the splitter is spoken.
  flush_partial(main_, "");
}

void speech_decider::command_sent()
{
  if (!enabled_)
    return;
  stop();
}

void speech_decider::stop()
{
  queue_.clear();
  dropped_ = 0;
  messages_.clear();
  cancel_pending_ = true;
}

void speech_decider::message(const std::string &text, bool always)
{
  if (!enabled_ && !always)
    return;
  messages_.push_back(text);
}

speech_request speech_decider::next_request(bool service_busy)
{
  speech_request r;
  if (!messages_.empty()) {
    // A message interrupts the line being spoken (the service cancels it).
    cancel_pending_ = false;
    r.what = speech_request::SAY_MESSAGE;
    r.text = messages_.front();
    messages_.erase(messages_.begin());
    return r;
  }
  if (cancel_pending_) {
    cancel_pending_ = false;
    r.what = speech_request::CANCEL;
    return r;
  }
  // While the service is busy, queued lines wait. Messages and cancels above do not.
  if (service_busy || !enabled_)
    return r;
  if (!queue_.empty()) {
    r.what = speech_request::SAY_TEXT;
    r.text = queue_.front();
    queue_.pop_front();
    return r;
  }
  // The summary comes once the queue is empty. Example: limit 50 and a burst of 170 lines read 50,
  // then say "120 more lines". Resetting dropped_ lets push_line queue again.
  if (dropped_ > 0) {
    r.what = speech_request::SAY_TEXT;
    r.text = std::to_string(dropped_) + (dropped_ == 1 ? " more line" : " more lines");
    dropped_ = 0;
  }
  return r;
}
