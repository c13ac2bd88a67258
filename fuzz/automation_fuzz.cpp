// The player's definitions as stored and as typed. The input is read twice:
// as the "automation" element of a character file (what loads is saved,
// loaded again and saved again, and the two saves are the same text), and
// as lines of client commands ("alias ...", "trigger ...", one a line, the
// first word naming the command) followed by the lines after a blank line,
// which are expanded as typed lines and fed as received text through the
// triggers. Whatever comes in: no crash, an expansion is either commands or
// an error, and without a gag the received text comes out whole.
//
// Run: mkdir -p fuzz-corpus && cp -r fuzz/seeds/automation fuzz-corpus/
//      build-fuzz/fuzz_automation_fuzz -max_total_time=600 fuzz-corpus/automation
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/automation_defs.h"
#include "config/xml_subset.h"
#include "fuzz_support.h"
#include "input/automation.h"
#include "input/automation_commands.h"

namespace {

class string_writer : public vesk_xml_writer {
public:
  int internal_print_function(const char *text) override
  {
    size_t n = std::strlen(text);
    out.append(text, n);
    return (int)n;
  }
  std::string out;
};

std::string saved(const automation_defs &defs)
{
  string_writer w;
  save_automation_xml(w, defs);
  return w.out;
}

automation_defs loaded(const std::string &text)
{
  automation_defs defs;
  vesk_xml_memory_reader reader(text.data(), text.size());
  char tag[200];
  while (reader.read_tag(tag, sizeof(tag))) {
    if (!std::strcmp(tag, "automation"))
      load_automation_xml(reader, defs);
    else
      reader.skip_data();
  }
  return defs;
}

const struct {
  const char *word;
  automation_command_kind kind;
} commands[] = {
    {"alias", AUTOMATION_ALIAS},         {"unalias", AUTOMATION_UNALIAS}, {"key", AUTOMATION_KEY},
    {"unkey", AUTOMATION_UNKEY},         {"trigger", AUTOMATION_TRIGGER}, {"untrigger", AUTOMATION_UNTRIGGER},
    {"group", AUTOMATION_GROUP},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz_set_up(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char *>(data), size);

  // As stored.
  const std::string first = saved(loaded(bytes));
  fuzz_check(saved(loaded(first)) == first);

  // As typed: commands, a blank line, then lines to expand and receive.
  automation_defs defs;
  std::string group;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    if (line.empty())
      break;
    size_t sp = line.find(' ');
    std::string word = line.substr(0, sp);
    for (const auto &c : commands)
      if (word == c.word)
        run_automation_command(c.kind, sp == std::string::npos ? nullptr : line.c_str() + sp + 1, defs, group);
  }
  automation_engine engine;
  engine.set_definitions(defs);
  const std::string rest = bytes.substr(pos);

  size_t start = 0;
  while (start < rest.size()) {
    size_t nl = rest.find('\n', start);
    std::string line = rest.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? rest.size() : nl + 1;
    alias_expansion x = engine.expand(line);
    fuzz_check(x.error.empty() || x.commands.empty());
    fuzz_check(x.commands.size() <= automation_engine::MAX_COMMANDS);
    std::string stripped = strip_colour_codes(line);
    std::vector<trigger_hit> hits = engine.match(stripped);
    for (const trigger_hit &hit : hits)
      fuzz_check(hit.start <= hit.end && hit.action);
    // The prefilter on the received line, colour codes and all, lets the
    // same triggers through as on the stripped line.
    std::string scanned;
    std::vector<trigger_hit> from_raw;
    if (engine.scan_line(line.data(), line.size(), scanned)) {
      fuzz_check(scanned == stripped);
      from_raw = engine.match_candidates(scanned);
    }
    fuzz_check(from_raw.size() == hits.size());
    for (size_t i = 0; i < hits.size() && i < from_raw.size(); ++i)
      fuzz_check(from_raw[i].trigger == hits[i].trigger);
  }

  bool gags = false;
  for (const trigger_def &t : defs.triggers)
    gags = gags || (t.action.size() >= 3 && (t.action[0] | 32) == 'g' && (t.action[1] | 32) == 'a' && (t.action[2] | 32) == 'g');
  trigger_line_stream stream(engine);
  trigger_effects fx;
  // In two pieces, with the unfinished line let out between them.
  size_t half = rest.size() / 2;
  stream.feed(rest.data(), half, fx);
  stream.flush(fx);
  stream.feed(rest.data() + half, rest.size() - half, fx);
  stream.flush(fx);
  std::string shown;
  for (const trigger_segment &s : fx.segments)
    shown += s.text();
  if (!gags)
    fuzz_check(shown == rest);
  return 0;
}
