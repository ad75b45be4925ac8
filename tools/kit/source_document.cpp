/*
 * Loads a TOML source and hands out its values with kind, range and length checked, recording what
 * is wrong together with the file, line and key. SourceDocument parses the text into a tree, and
 * SourceReader looks up keys in the tables of that tree. The value readers write the fallback
 * first and return false when the value is missing though required, or unusable, so a caller can
 * go on and gather further problems. Texts are turned from UTF-8 into code page 437 on the way,
 * and lengths are counted in the converted bytes. SourceProblems keeps the problems in the order
 * they were found and prints one line for each.
 */
#include "source_document.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "system/terminal.h"

namespace {

// Takes the file name without directory and ending: "suite/UTPATHTB.toml" gives "UTPATHTB". The
// ending is cut only at the very end of the name, so "A.toml.old" stays whole.
std::string stem_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(".toml");
  if (dot != std::string::npos && dot + 5 == name.size()) name.erase(dot);
  return name;
}

// Code point to byte for the upper half of code page 437, built from the
// terminal layer's own table so the two can never disagree.
const std::map<uint32_t, uint8_t>& cp437_bytes() {
  // Built on the first call and kept for the rest of the run, so the reference handed out stays
  // valid.
  static const std::map<uint32_t, uint8_t> table = [] {
    std::map<uint32_t, uint8_t> map;
    for (int byte = 128; byte < 256; ++byte) {
      char utf8[4] = {};
      const int n = cp437_to_utf8(static_cast<uint8_t>(byte), utf8);
      uint32_t code = 0;
      // The cast to an unsigned byte matters: where char is signed, a byte above 127 would be
      // extended with one bits and spoil the shifts below.
      const auto u = [&](int i) { return static_cast<uint8_t>(utf8[i]); };
      // Puts the code point together from the payload bits of the UTF-8 form. The bytes C3 A9 give
      // (3 << 6) | 0x29 = 0xE9, and E2 94 80 give 0x2000 | 0x500 | 0 = 0x2500.
      if (n == 2) code = ((u(0) & 0x1Fu) << 6) | (u(1) & 0x3Fu);
      if (n == 3) code = ((u(0) & 0x0Fu) << 12) | ((u(1) & 0x3Fu) << 6) | (u(2) & 0x3Fu);
      // A form of any other length leaves code at 0 and gets no entry. Should two bytes share a
      // code point, emplace keeps the lower byte.
      if (code != 0) map.emplace(code, static_cast<uint8_t>(byte));
    }
    return map;
  }();
  return table;
}

// Decodes one UTF-8 character at text[*i]; 0xFFFFFFFF for a broken one.
uint32_t next_code_point(std::string_view text, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t first = byte(*i);
  // The top bits of the first byte tell how many bytes follow: 110 one, 1110 two, 11110 three. A
  // continuation byte in first place, or any other pattern, gives -1.
  int extra = first < 0x80 ? 0 : (first >> 5) == 6 ? 1 : (first >> 4) == 14 ? 2 : (first >> 3) == 30 ? 3 : -1;
  // The second test catches a character cut off by the end of the text. Broken input moves the
  // position on by a single byte, so decoding resumes at the next one and the caller's loop always
  // comes to an end.
  if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) {
    ++*i;
    return 0xFFFFFFFFu;
  }
  // The shifted mask strips the length bits from the first byte: 0x1F for one byte to follow, 0x0F
  // for two, 0x07 for three.
  uint32_t code = extra == 0 ? first : first & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t next = byte(*i + static_cast<size_t>(k));
    if ((next & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFFFFFFu;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  *i += static_cast<size_t>(extra) + 1;
  return code;
}

// The wording completes messages of the form "a text in quotes is needed here, not ...". The
// default covers TOML's date and time kinds.
const char* kind_name(const toml::node* node) {
  if (node == nullptr) return "nothing";
  switch (node->type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "a list";
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    default: return "a date or time";
  }
}

}  // namespace

void SourceProblems::add(const std::string& file, int line, const std::string& key,
                         const std::string& what) {
  problems_.push_back(SourceProblem{file, line, key, what});
}

std::string SourceProblems::line_of(const SourceProblem& problem) {
  std::string text = problem.file;
  if (problem.line > 0) text += ":" + std::to_string(problem.line);
  text += ": ";
  if (!problem.key.empty()) text += problem.key + ": ";
  return text + problem.what;
}

void SourceProblems::print(std::FILE* out) const {
  for (const SourceProblem& problem : problems_) {
    std::fprintf(out, "%s\n", line_of(problem).c_str());
  }
}

bool SourceDocument::load(const std::string& path, SourceProblems* problems) {
  std::ifstream in(path, std::ios::binary);
  // Path and stem are set on this way out too, so the document can still be named in messages
  // although it has no content.
  if (!in) {
    path_ = path;
    stem_ = stem_of(path);
    problems->add(path, 0, "", "the file cannot be read");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return load_text(text.str(), path, problems);
}

bool SourceDocument::load_text(const std::string& text, const std::string& path,
                               SourceProblems* problems) {
  path_ = path;
  stem_ = stem_of(path);
  // The library reports a syntax error by throwing; it is caught here, at
  // the one place the kit calls the parser.
  try {
    // The tree is assigned only when parsing succeeds; after a syntax error root_ keeps what it
    // held before.
    root_ = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    problems->add(path, static_cast<int>(error.source().begin.line), "",
                  "this is not valid TOML: " + std::string(error.description()));
    return false;
  }
  return true;
}

// A null node gives 0, the value line_of treats as no line.
int source_line(const toml::node* node) {
  return node == nullptr ? 0 : static_cast<int>(node->source().begin.line);
}

// Every character becomes exactly one byte, so the size of the result is the number of characters.
// One without a place in the code page becomes '?' and makes the result false, but the rest is
// still converted.
bool source_bytes(std::string_view utf8, std::string* bytes) {
  bytes->clear();
  bool ok = true;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t code = next_code_point(utf8, &i);
    // Codes below 128 pass unchanged, control characters included, so an Esc written in a source
    // reaches the record as the byte 27.
    if (code < 0x80) {
      bytes->push_back(static_cast<char>(code));
      continue;
    }
    // The marker for broken UTF-8 is not in the table either, so damaged text ends up here as
    // well.
    const auto found = cp437_bytes().find(code);
    if (found == cp437_bytes().end()) {
      ok = false;
      bytes->push_back('?');
      continue;
    }
    bytes->push_back(static_cast<char>(found->second));
  }
  return ok;
}

// At the top level where is empty, and the key stands alone without a leading dot.
std::string SourceReader::join(const std::string& where, std::string_view key) {
  if (where.empty()) return std::string(key);
  return where + "." + std::string(key);
}

// Positions are shown counted from 1: index 0 of stations becomes "stations[1]".
std::string SourceReader::element(const std::string& where, size_t i) {
  return where + "[" + std::to_string(i + 1) + "]";
}

// The node supplies only the line; the path comes from where and key. For a missing key the
// readers pass the enclosing table, so the message points to where the key belongs.
void SourceReader::problem(const toml::node* node, const std::string& where, std::string_view key,
                           const std::string& what) {
  problems_->add(document_.path(), source_line(node), join(where, key), what);
}

// For problems of a whole table or, with a null table, of the whole source.
void SourceReader::problem_at(const toml::table* table, const std::string& where,
                              const std::string& what) {
  problems_->add(document_.path(), source_line(table), where, what);
}

void SourceReader::problem_line(int line, const std::string& key, const std::string& what) {
  problems_->add(document_.path(), line, key, what);
}

// Both limits are included in the range. The fallback is not checked against them, so a caller may
// choose one outside the range.
bool SourceReader::integer(const toml::table& table, std::string_view key, const std::string& where,
                           int64_t minimum, int64_t maximum, int64_t* value, bool required,
                           int64_t fallback) {
  *value = fallback;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a whole number is needed here and none is given");
    return !required;
  }
  // Only a TOML integer is taken: 2.0 is refused, not rounded.
  const auto* number = node->as_integer();
  if (number == nullptr) {
    problem(node, where, key, std::string("a whole number is needed here, not ") + kind_name(node));
    return false;
  }
  const int64_t v = number->get();
  if (v < minimum || v > maximum) {
    problem(node, where, key,
            std::to_string(v) + " is outside " + std::to_string(minimum) + " to " +
                std::to_string(maximum));
    return false;
  }
  *value = v;
  return true;
}

// Unlike integer(), this takes both number kinds, so 3 and 3.0 give the same value.
bool SourceReader::number(const toml::table& table, std::string_view key, const std::string& where,
                          double* value, bool required, double fallback) {
  *value = fallback;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a number is needed here and none is given");
    return !required;
  }
  if (const auto* i = node->as_integer()) {
    *value = static_cast<double>(i->get());
    return true;
  }
  const auto* f = node->as_floating_point();
  // TOML can write inf and nan; both are refused so that callers only get finite values.
  if (f == nullptr || !std::isfinite(f->get())) {
    problem(node, where, key, std::string("a number is needed here, not ") + kind_name(node));
    return false;
  }
  *value = f->get();
  return true;
}

// "Required" means that the key must be present. An empty text in quotes is accepted, and callers
// that need content have to check for it.
bool SourceReader::text(const toml::table& table, std::string_view key, const std::string& where,
                        size_t max_length, std::string* value, bool required,
                        const std::string& fallback) {
  *value = fallback;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a text is needed here and none is given");
    return !required;
  }
  const auto* s = node->as_string();
  if (s == nullptr) {
    problem(node, where, key, std::string("a text in quotes is needed here, not ") + kind_name(node));
    return false;
  }
  std::string bytes;
  if (!source_bytes(s->get(), &bytes)) {
    problem(node, where, key, "\"" + s->get() + "\" holds a character the stations cannot show");
    return false;
  }
  // Measured after the conversion: an é takes two bytes in UTF-8 but counts as one here, as it
  // does in the file.
  if (bytes.size() > max_length) {
    problem(node, where, key,
            "\"" + s->get() + "\" is " + std::to_string(bytes.size()) +
                " characters long; at most " + std::to_string(max_length) + " fit");
    return false;
  }
  *value = bytes;
  return true;
}

bool SourceReader::letter(const toml::table& table, std::string_view key, const std::string& where,
                          std::string_view allowed, char* value, bool required, char fallback) {
  *value = fallback;
  std::string text_value;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a letter is needed here and none is given");
    return !required;
  }
  if (!text(table, key, where, 1, &text_value, true) || text_value.empty()) {
    if (text_value.empty() && node->is_string()) {
      problem(node, where, key, "one letter is needed here, not an empty text");
    }
    return false;
  }
  // This is the code page byte, so the allowed letters are compared with it in that form. An empty
  // list of them allows any character.
  const char c = text_value[0];
  if (!allowed.empty() && allowed.find(c) == std::string_view::npos) {
    std::string choices;
    for (char a : allowed) {
      if (!choices.empty()) choices += ", ";
      choices += std::string("\"") + a + "\"";
    }
    problem(node, where, key, std::string("\"") + c + "\" is not one of " + choices);
    return false;
  }
  *value = c;
  return true;
}

// Only TOML's own true and false count; 1 or "true" in quotes is reported.
bool SourceReader::boolean(const toml::table& table, std::string_view key, const std::string& where,
                           bool* value, bool required, bool fallback) {
  *value = fallback;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "true or false is needed here and none is given");
    return !required;
  }
  const auto* b = node->as_boolean();
  if (b == nullptr) {
    problem(node, where, key, std::string("true or false is needed here, not ") + kind_name(node));
    return false;
  }
  *value = b->get();
  return true;
}

// Null comes back both for a missing key and for a value of another kind. With required false,
// only the second is recorded.
const toml::table* SourceReader::table(const toml::table& table, std::string_view key,
                                       const std::string& where, bool required) {
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a table is needed here and none is given");
    return nullptr;
  }
  const toml::table* t = node->as_table();
  if (t == nullptr) problem(node, where, key, std::string("a table is needed here, not ") + kind_name(node));
  return t;
}

// Follows the same rule as table(): a null result does not tell an absent list from a value of
// another kind.
const toml::array* SourceReader::array(const toml::table& table, std::string_view key,
                                       const std::string& where, bool required) {
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    if (required) problem(&table, where, key, "a list is needed here and none is given");
    return nullptr;
  }
  const toml::array* a = node->as_array();
  if (a == nullptr) problem(node, where, key, std::string("a list is needed here, not ") + kind_name(node));
  return a;
}

const toml::table* SourceReader::table_at(const toml::array& array, size_t i,
                                          const std::string& where) {
  const toml::node* node = array.get(i);
  const toml::table* t = node == nullptr ? nullptr : node->as_table();
  if (t == nullptr) {
    problems_->add(document_.path(), source_line(node), element(where, i),
                   std::string("a table is needed here, not ") + kind_name(node));
  }
  return t;
}

// Equal ends are in order and mean a single item. The problem is tied to the key "last", so
// callers have to use that name for the upper end.
bool SourceReader::range_in_order(const toml::table& entry, const std::string& where,
                                  const std::string& things, int64_t first, int64_t last) {
  if (last >= first) return true;
  problem(entry.get("last"), where, "last",
          "the " + things + " run from " + std::to_string(first) + " to " + std::to_string(last) +
              ": the last comes before the first");
  return false;
}

// Looks at the keys of this one table only; tables nested in it need a call of their own. Each
// unknown key is reported, not just the first, so misspelled optional keys do not pass unnoticed.
bool SourceReader::check_keys(const toml::table& table, const std::string& where,
                              std::initializer_list<std::string_view> known) {
  bool all_known = true;
  for (const auto& [key, node] : table) {
    bool found = false;
    for (std::string_view k : known) found = found || k == key.str();
    if (!found) {
      problem(&node, where, key.str(), "this key is not known here (a typing mistake?)");
      all_known = false;
    }
  }
  return all_known;
}
