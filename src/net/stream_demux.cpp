/*
 * Splits the byte stream from a game server into plain text, bell signals, telnet echo negotiation
 * and semicolon-framed records, and hands each to a vesk_stream_demux_sink. process_socket_data
 * runs a state machine whose state, tag names and partial record data persist across calls, so a
 * record or telnet sequence may be split between blocks; reset returns it to plain text. Plain
 * text is gathered per call into a fixed buffer and flushed before records and echo changes. Two
 * fast paths copy runs of ordinary text and record data as blocks.
 */
#include "net/stream_demux.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/buffer.h"
#include "util/debug_log.h"

// Starts in plain text with empty names and empty record data.
vesk_stream_demux::vesk_stream_demux(vesk_stream_demux_sink *sink)
    : state(STATE_TEXT), telnet_command(0), name_count(0), sink(sink)
{
  start_name[0] = 0;
  end_name[0] = 0;
  record_data[0] = 0;
}

// Forgets tag names; name_count is not cleared here, but every path into a name or data state sets
// it to zero.
void vesk_stream_demux::reset()
{
  state = STATE_TEXT;
  start_name[0] = 0;
  end_name[0] = 0;
}

namespace {

// The text run of one call: a fixed local array, delivered when full, when
// something else interrupts the text, and when the block ends.
struct text_run {
  vesk_stream_demux_sink *sink;
  int length;
  // One extra byte holds the terminator that flush writes before delivering.
  char text[vesk_stream_demux::TEXT_RUN_SIZE + 1];

  explicit text_run(vesk_stream_demux_sink *s) : sink(s), length(0) {}

  void flush()
  {
    if (length > 0) {
      text[length] = 0;
      sink->demux_text_run(text, length);
      length = 0;
    }
  }
  // Bytes that need no decision, copied as a block.
  void add_span(const unsigned char *p, int n)
  {
    while (n > 0) {
      int room = vesk_stream_demux::TEXT_RUN_SIZE - length;
      int k = n < room ? n : room;
      std::memcpy(text + length, p, (size_t)k);
      length += k;
      p += k;
      n -= k;
      if (length >= vesk_stream_demux::TEXT_RUN_SIZE)
        flush();
    }
  }
  void add(char c)
  {
    text[length++] = c;
    if (length >= vesk_stream_demux::TEXT_RUN_SIZE)
      flush();
  }
};

// The bytes that end plain text: a record's semicolon, the bell, telnet IAC.
struct special_bytes {
  // Built once at static initialisation, so the hot loop decides with a single lookup per byte.
  bool table[256];
  special_bytes() : table()
  {
    table[(unsigned char)';'] = true;
    table[vesk_stream_demux::BEL] = true;
    table[vesk_stream_demux::TELNET_IAC] = true;
  }
};
const special_bytes special;
const bool *const text_special = special.table;

// The index of the first byte from bytes[i] on that is a, b or c, or
// `count` when there is none. Sixteen bytes at a time where the processor
// allows it (almost all received bytes are ordinary), the rest one by one.
inline int find_first_of(const unsigned char *bytes, int i, int count, unsigned char a, unsigned char b,
                         unsigned char c)
{
#if defined(__SSE2__)
  // Each compare yields 0xFF where a byte matches; movemask packs these into one bit per byte, and
  // the lowest set bit is the first hit. A mask of 0b1000 gives i+3. Loads stay inside count
  // because i+16 <= count.
  const __m128i va = _mm_set1_epi8((char)a), vb = _mm_set1_epi8((char)b), vc = _mm_set1_epi8((char)c);
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    const int mask = _mm_movemask_epi8(hits);
    if (mask)
      return i + __builtin_ctz((unsigned)mask);
  }
#endif
  while (i < count && bytes[i] != a && bytes[i] != b && bytes[i] != c)
    ++i;
  return i;
}

// Where the plain text starting at bytes[i] ends: the next byte that means
// something to the machine, or count.
inline int plain_text_end(const unsigned char *bytes, int i, int count)
{
  // Used only from plain-text state, where these three bytes are the ones that change state.
  return find_first_of(bytes, i, count, ';', vesk_stream_demux::BEL, vesk_stream_demux::TELNET_IAC);
}

} // namespace

// Returns how many bytes were consumed: count, or less when the sink asks for a pause after a
// record, and then the caller must offer the rest again. Example trace: ";sfoo;bar;efoo;" delivers
// record foo with data "bar" (length 3) and ends back in text.
int vesk_stream_demux::process_socket_data(const char *data, int count)
{
  if (!data || count < 1)
    return 0;
  text_run run(sink);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);

  for (int i = 0; i < count; ++i) {
    if (state == STATE_TEXT && !text_special[bytes[i]]) {
      // Plain text up to the next byte that means something to the machine.
      const int j = plain_text_end(bytes, i + 1, count);
      run.add_span(bytes + i, j - i);
      i = j - 1;
      continue;
    }
    if (state == STATE_DATA && bytes[i] != ';' && bytes[i] != '\r' && name_count < DATA_SIZE - 1) {
      // Record data up to its closing semicolon or a carriage return, as
      // much as the record still takes.
      const int room = DATA_SIZE - 1 - name_count;
      // Caps the scan at the room left in record_data: with 5 bytes of room and 20 left in the
      // block, the limit is i+5, so the copy never overruns.
      const int limit = count - i > room ? i + room : count;
      const int j = find_first_of(bytes, i + 1, limit, ';', '\r', ';');
      std::memcpy(record_data + name_count, bytes + i, (size_t)(j - i));
      name_count += j - i;
      i = j - 1;
      continue;
    }
    unsigned char b = bytes[i];
    switch (state) {
    case STATE_TEXT:
      if (b == ';') {
        run.flush();
        state = STATE_SEMICOLON;
      } else if (b == BEL) {
        // The bell is signalled without flushing, so text before it in this call reaches the sink
        // after the bell.
        sink->demux_bell();
      } else if (b == TELNET_IAC) {
        run.flush();
        state = STATE_IAC;
      } else {
        run.add((char)b);
      }
      break;

    case STATE_IAC:
      telnet_command = b;
      // A command outside WILL..DONT takes no option byte, so the machine returns to text and the
      // command byte is dropped.
      state = (b >= TELNET_WILL && b <= TELNET_DONT) ? STATE_NEGOTIATION : STATE_TEXT;
      break;

    case STATE_NEGOTIATION:
      if (b == TELNET_ECHO) {
        run.flush();
        // Only DO and DONT for ECHO change local echo; WILL and WONT for ECHO, and every other
        // option, are consumed silently.
        if (telnet_command == TELNET_DO) {
          sink->demux_local_echo(1);
        } else if (telnet_command == TELNET_DONT) {
          sink->demux_text_run("\n", 1);
          sink->demux_local_echo(0);
        }
      }
      state = STATE_TEXT;
      break;

    case STATE_SEMICOLON:
      // A doubled semicolon is a literal one in the text.
      if (b == ';') {
        run.add(';');
        state = STATE_TEXT;
      } else if (b == 'e') {
        if (end_name[0])
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), double end tags?  Previous was '%s'.\n", end_name);
        if (!start_name[0])
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), end tag '%s' without start tag.\n", end_name);
        name_count = 0;
        end_name[0] = 0;
        state = STATE_END_NAME;
      } else if (b == 's' || b == 't') {
        if (start_name[0])
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), double start tags?  Previous was '%s'.\n",
                   start_name);
        name_count = 0;
        start_name[0] = 0;
        end_name[0] = 0;
        state = b == 's' ? STATE_START_NAME : STATE_NAME_ONLY;
      } else {
        state = STATE_TEXT;
        if (vesk_client_debug_log_level >= 2) {
          Buffer block;
          int n = count < Buffer::capacity - 1 ? count : Buffer::capacity - 1;
          std::memcpy(block.text, data, (size_t)n);
          block.text[n] = 0;
          block.length = n;
          vesk_client_debug_log_function("Warning in vesk_mw::process_socket_data(), semicolon found?\n");
          vesk_client_debug_log_function("Current string data ->%s<-\n", block.text);
        }
        run.add(';');
        run.add((char)b);
      }
      break;

    case STATE_START_NAME:
      if (b == ';') {
        state = STATE_DATA;
        name_count = 0;
      } else {
        start_name[name_count++] = (char)b;
        start_name[name_count] = 0;
        // A name that fills NAME_SIZE-1 bytes abandons the tag; the following bytes are read as
        // plain text.
        if (name_count >= NAME_SIZE - 1) {
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), mcs tag '%s' too long?\n", start_name);
          state = STATE_TEXT;
          name_count = 0;
          start_name[0] = 0;
        }
      }
      break;

    case STATE_DATA:
      // Carriage returns inside record data are dropped.
      if (b == '\r')
        break;
      if (b == ';') {
        record_data[name_count] = 0;
        sink->demux_record(start_name, record_data, name_count);
        // After a record the machine expects another semicolon command, such as the end tag, and
        // the pause is asked only when bytes remain in this block.
        state = STATE_SEMICOLON;
        if (i + 1 < count && sink->demux_pause()) {
          run.flush();
          return i + 1;
        }
      } else if (name_count >= DATA_SIZE - 1) {
        VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), tagged data was too long, discarding.\n");
        state = STATE_TEXT;
        record_data[0] = 0;
        name_count = 0;
        end_name[0] = 0;
      } else {
        record_data[name_count++] = (char)b;
      }
      break;

    case STATE_END_NAME:
      if (b == ';') {
        state = STATE_TEXT;
        // A mismatched end tag is logged, but both names are cleared anyway so the next tag starts
        // fresh.
        if (std::strcmp(end_name, start_name) != 0)
          VESK_LOG(2, "Warning vesk_mw::process_socket_data(), mce tag '%s' does not match mcs tag '%s'.\n", end_name,
                   start_name);
        name_count = 0;
        end_name[0] = 0;
        start_name[0] = 0;
      } else {
        end_name[name_count++] = (char)b;
        end_name[name_count] = 0;
        if (name_count >= NAME_SIZE - 1) {
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), mce tag '%s' too long?\n", end_name);
          state = STATE_TEXT;
          name_count = 0;
          end_name[0] = 0;
        }
      }
      break;

    case STATE_NAME_ONLY:
      if (b == ';') {
        // A name-only tag is a record with empty data, and it closes itself, so no end tag
        // follows.
        sink->demux_record(start_name, "", 0);
        state = STATE_TEXT;
        name_count = 0;
        start_name[0] = 0;
        if (i + 1 < count && sink->demux_pause()) {
          run.flush();
          return i + 1;
        }
      } else {
        start_name[name_count++] = (char)b;
        start_name[name_count] = 0;
        if (name_count >= NAME_SIZE - 1) {
          VESK_LOG(2, "Warning in vesk_mw::process_socket_data(), mct tag '%s' too long?\n", start_name);
          state = STATE_TEXT;
          name_count = 0;
          start_name[0] = 0;
        }
      }
      break;

    default:
      break;
    }
  }
  run.flush();
  return count;
}
