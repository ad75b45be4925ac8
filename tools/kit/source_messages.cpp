// The message texts (UTMESSAG.toml) compiled into UTMESSAG.DAT.
//
//   [[messages]]
//   number = 62
//   severity = "W"        # I information, W warning, E error, F fatal
//   text = "Invalid entry - check what was typed and type it again"
//
//   [[messages]]
//   number = 1
//   severity = "E"
//   window = true         # always shown in a window
//   text = ["File not found", "%s"]
//
// A text is one line or a list of lines, each at most 60 characters. A
// message shown on the message line shows only its first line, and only 58
// characters of it; a window shows every line, each used as a format that
// receives the text the program passes (a file name, a field number), so
// "%s" marks where that text goes.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "message_file_writer.h"
#include "source_compilers.h"

namespace {

constexpr int64_t kHighestMessage = 32767;
constexpr size_t kLineLimit = 60;
// What the message line shows of a text: "%-58.58s" after the number.
constexpr size_t kMessageLineLimit = 58;
constexpr size_t kMostLines = 255;
constexpr const char* kSeverities = "IWEF";

// The problem of one line, empty when there is none. A line is a format
// only in a window: there the program's text is its one argument, so "%s"
// may come once and "%%" stands for a percent sign. On the message line a
// text is shown as it stands, yet the same message comes in a window while
// one is open, so a line-form message holds no "%" at all.
std::string line_problem(const std::string& line, bool window) {
  int texts = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) < 32) {
      return "a line holds a control character (a tab or a line break?); write it on one "
             "line, with spaces";
    }
    if (line[i] != '%') continue;
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (!window) {
      if (next == 's') {
        return "\"%s\" would show as it stands on the message line; a message that shows the "
               "program's text needs window = true";
      }
      return "a \"%\" is taken as a format when the message comes in a window; write "
             "\"percent\"";
    }
    if (next == '%') {
      ++i;
      continue;
    }
    if (next != 's') {
      return "only \"%s\" (the program's text) and \"%%\" (a percent sign) may follow a "
             "\"%\" in a window's line";
    }
    ++i;
    if (++texts > 1) return "\"%s\" may come only once in a line: the program passes one text";
  }
  return std::string();
}

// The lines of a message's text: a text, or a list of texts.
bool read_lines(SourceReader& source, const toml::table& table, const std::string& where,
                std::vector<std::string>* lines, std::vector<const toml::node*>* nodes) {
  const toml::node* text = table.get("text");
  if (text == nullptr) {
    source.problem(&table, where, "text", "a message needs a text and none is given");
    return false;
  }
  if (text->is_string()) {
    lines->push_back(std::string());
    nodes->push_back(text);
    return source.text(table, "text", where, kLineLimit, &lines->back());
  }
  const toml::array* list = text->as_array();
  if (list == nullptr) {
    source.problem(text, where, "text", "a text in quotes, or a list of them, is needed here");
    return false;
  }
  if (list->empty() || list->size() > kMostLines) {
    source.problem(text, where, "text",
                   "a message has 1 to " + std::to_string(kMostLines) + " lines, not " +
                       std::to_string(list->size()));
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < list->size(); ++i) {
    const toml::node* node = list->get(i);
    const std::string line_key = "text[" + std::to_string(i + 1) + "]";
    const auto* s = node->as_string();
    if (s == nullptr) {
      source.problem(node, where, line_key, "each line of a message is a text in quotes");
      ok = false;
      continue;
    }
    std::string bytes;
    if (!source_bytes(s->get(), &bytes)) {
      source.problem(node, where, line_key,
                     "\"" + s->get() + "\" holds a character the stations cannot show");
      ok = false;
      continue;
    }
    if (bytes.size() > kLineLimit) {
      source.problem(node, where, line_key,
                     "line " + std::to_string(i + 1) + " is " + std::to_string(bytes.size()) +
                         " characters long; at most " + std::to_string(kLineLimit) + " fit");
      ok = false;
      continue;
    }
    lines->push_back(bytes);
    nodes->push_back(node);
  }
  return ok;
}

}  // namespace

bool compile_messages_source(SourceReader& source, const BuildTarget& target) {
  bool sound = source.check_keys(source.root(), "", {"messages"});
  const toml::array* list = source.array(source.root(), "messages", "");
  if (list == nullptr) return false;

  std::vector<MessageText> messages;
  std::map<int64_t, int> first_line;  // number -> source line of its first entry
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string where = SourceReader::element("messages", i);
    const toml::table* table = source.table_at(*list, i, "messages");
    if (table == nullptr) {
      sound = false;
      continue;
    }
    bool usable = source.check_keys(*table, where, {"number", "severity", "window", "text"});

    int64_t number = 0;
    usable = source.integer(*table, "number", where, 1, kHighestMessage, &number) && usable;
    if (number != 0) {
      const auto [seen, fresh] = first_line.emplace(number, source_line(table));
      if (!fresh) {
        source.problem(table->get("number"), where, "number",
                       "message " + std::to_string(number) + " is given twice (first at line " +
                           std::to_string(seen->second) + ")");
        usable = false;
      }
    }
    char severity = ' ';
    usable = source.letter(*table, "severity", where, kSeverities, &severity) && usable;
    bool window = false;
    usable = source.boolean(*table, "window", where, &window, false) && usable;

    std::vector<std::string> lines;
    std::vector<const toml::node*> nodes;
    if (!read_lines(source, *table, where, &lines, &nodes)) {
      sound = false;
      continue;
    }
    const bool one_text = table->get("text")->is_string();
    for (size_t l = 0; l < lines.size(); ++l) {
      const std::string problem = line_problem(lines[l], window);
      if (problem.empty()) continue;
      source.problem(nodes[l], where, one_text ? "text" : "text[" + std::to_string(l + 1) + "]",
                     problem);
      usable = false;
    }
    if (!window && lines[0].size() > kMessageLineLimit) {
      source.problem(nodes[0], where, one_text ? "text" : "text[1]",
                     "the message line shows only " + std::to_string(kMessageLineLimit) +
                         " characters of the first line, and this one has " +
                         std::to_string(lines[0].size()));
      usable = false;
    }
    if (!usable) {
      sound = false;
      continue;
    }

    MessageText message;
    message.number = static_cast<int16_t>(number);
    message.severity = severity;
    message.style = window ? 'W' : ' ';
    message.lines = lines;
    messages.push_back(message);
  }
  if (!sound) return false;

  std::string error;
  if (write_message_file(target.output, messages, &error) != 0) {
    source.problem_at(nullptr, "", "UTMESSAG.DAT cannot be written (" + error + ")");
    return false;
  }
  return true;
}
