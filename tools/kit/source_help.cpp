// The help texts (UTILHELP.toml, and a module's mmmmHELP.toml such as
// QXPRHELP.toml) compiled into UTILHELP.DAT and mmmmHELP.DAT.
//
//   [[help]]
//   program = 22          # these three are 0 when left out
//   section = 7
//   number = 2
//   kind = "V"
//   text = """
//   The description of the history entry: what happened, in
//   at most 31 characters.
//   """
//
// The four values are the key that F1 looks the entry up by (see the head
// of either source for the key of every F1). The text is a block of lines of
// at most 60 characters each; the window shows 18 of them at a time.
//
// The program looks up the standard file for keys with program, section and
// number 0 and any kind but "O", and the module's file for every other key,
// so an entry in the wrong file would never be shown: the compiler says so.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "help_file_writer.h"
#include "source_compilers.h"

namespace {

constexpr size_t kLineLimit = 60;
constexpr size_t kMostLines = 255;
constexpr char kOuterMenuKind = 'O';

using HelpKey = std::tuple<int64_t, int64_t, char, int64_t>;

std::string key_text(const HelpKey& key) {
  return "(" + std::to_string(std::get<0>(key)) + ", " + std::to_string(std::get<1>(key)) + ", \"" +
         std::string(1, std::get<2>(key)) + "\", " + std::to_string(std::get<3>(key)) + ")";
}

// Whether the program looks this key up in the standard file UTILHELP.DAT.
bool standard_key(const HelpKey& key) {
  return std::get<0>(key) == 0 && std::get<1>(key) == 0 && std::get<3>(key) == 0 &&
         std::get<2>(key) != kOuterMenuKind;
}

// The source line of the first line of a text block: the line of its
// opening quotes, or the next one when the block starts with a line break
// (which TOML drops from the value).
int first_text_line(const toml::node& node, const std::string& value) {
  const toml::source_region& region = node.source();
  const auto breaks = static_cast<int64_t>(std::count(value.begin(), value.end(), '\n'));
  const auto spanned =
      static_cast<int64_t>(region.end.line) - static_cast<int64_t>(region.begin.line);
  return static_cast<int>(region.begin.line) + (spanned > breaks ? 1 : 0);
}

// The lines of an entry's text: the block split at its line breaks, the
// break after the last line not making a line of its own.
bool read_lines(SourceReader& source, const toml::table& table, const std::string& where,
                std::vector<std::string>* lines) {
  const toml::node* node = table.get("text");
  if (node == nullptr) {
    source.problem(&table, where, "text", "a help entry needs a text and none is given");
    return false;
  }
  const auto* s = node->as_string();
  if (s == nullptr) {
    source.problem(node, where, "text", "the text of a help entry is a text in quotes");
    return false;
  }
  std::string bytes;
  if (!source_bytes(s->get(), &bytes)) {
    source.problem(node, where, "text", "the text holds a character the stations cannot show");
    return false;
  }
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (bytes.empty()) {
    source.problem(node, where, "text", "the text is empty; a help entry has at least one line");
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find('\n', start);
    lines->push_back(
        bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }

  bool ok = true;
  const int first_line = first_text_line(*node, s->get());
  const std::string key = SourceReader::join(where, "text");
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    const int at = first_line + static_cast<int>(i);
    const std::string which = "line " + std::to_string(i + 1) + " of the text";
    if (line.size() > kLineLimit) {
      source.problem_line(at, key,
                          which + " is " + std::to_string(line.size()) +
                              " characters long; at most " + std::to_string(kLineLimit) +
                              " fit in the help window");
      ok = false;
    }
    const bool control = std::any_of(line.begin(), line.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (control) {
      source.problem_line(at, key, which + " holds a control character (a tab?); use spaces");
      ok = false;
    }
  }
  if (lines->size() > kMostLines) {
    source.problem(node, where, "text",
                   "the text has " + std::to_string(lines->size()) + " lines; at most " +
                       std::to_string(kMostLines) + " fit in one entry");
    ok = false;
  }
  return ok;
}

}  // namespace

bool compile_help_source(SourceReader& source, const BuildTarget& target) {
  const std::string& stem = source.document().stem();
  const bool standard_file = stem == "UTILHELP";
  bool sound = source.check_keys(source.root(), "", {"help"});
  const toml::array* list = source.array(source.root(), "help", "");
  if (list == nullptr) return false;

  std::vector<HelpText> entries;
  std::map<HelpKey, int> first_line;  // key -> source line of its first entry
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string where = SourceReader::element("help", i);
    const toml::table* table = source.table_at(*list, i, "help");
    if (table == nullptr) {
      sound = false;
      continue;
    }
    bool usable =
        source.check_keys(*table, where, {"program", "section", "kind", "number", "text"});
    int64_t program = 0;
    int64_t section = 0;
    int64_t number = 0;
    char kind = ' ';
    usable = source.integer(*table, "program", where, 0, 255, &program, false) && usable;
    usable = source.integer(*table, "section", where, 0, 255, &section, false) && usable;
    usable = source.integer(*table, "number", where, 0, 65535, &number, false) && usable;
    usable = source.letter(*table, "kind", where, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", &kind) && usable;
    std::vector<std::string> lines;
    usable = read_lines(source, *table, where, &lines) && usable;
    if (!usable) {
      sound = false;
      continue;
    }

    const HelpKey key{program, section, kind, number};
    const auto [seen, fresh] = first_line.emplace(key, source_line(table));
    if (!fresh) {
      source.problem_at(table, where,
                        "the entry " + key_text(key) + " is given twice (first at line " +
                            std::to_string(seen->second) + ")");
      sound = false;
      continue;
    }
    if (standard_file && !standard_key(key)) {
      source.problem_at(table, where,
                        "the entry " + key_text(key) +
                            " would never be shown: UTILHELP.DAT is read only for program, "
                            "section and number 0 with a kind other than \"O\"; it belongs in "
                            "the module's help file");
      sound = false;
      continue;
    }
    if (!standard_file && standard_key(key)) {
      source.problem_at(table, where,
                        "the entry " + key_text(key) +
                            " would never be shown: with program, section and number 0 (and a "
                            "kind other than \"O\") the help is read from UTILHELP.DAT; it "
                            "belongs in UTILHELP.toml");
      sound = false;
      continue;
    }

    HelpText entry;
    entry.program = static_cast<uint8_t>(program);
    entry.section = static_cast<uint8_t>(section);
    entry.kind = kind;
    entry.number = static_cast<uint16_t>(number);
    entry.lines = lines;
    entries.push_back(entry);
  }
  if (!sound) return false;

  std::string error;
  if (write_help_file(target.output, stem + ".DAT", entries, &error) != 0) {
    source.problem_at(nullptr, "", stem + ".DAT cannot be written (" + error + ")");
    return false;
  }
  return true;
}
