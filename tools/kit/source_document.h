// The readable sources of an installation: one TOML document per suite
// file (data/UTCONFIG.toml becomes UTCONFIG.DAT, and so on). This is the
// common part of the source compilers: loading a document, reading typed
// values out of its tables, and collecting every problem found with the
// source file, line and key, in words an office clerk can follow.
//
// A compiler reads what it needs with the SourceReader accessors. Each
// accessor checks the value (present, of the right kind, in range) and on
// a problem records it and returns false, so a compiler can go on and find
// the next problem: the operator sees every fault of a source at once, not
// one per run. Keys that a table holds but no accessor asked for are typing
// mistakes more often than not; check_keys reports them.
//
//   SourceReader source(document, problems);
//   int64_t length = 0;
//   source.integer(field, "length", "fields[3]", 1, 255, &length);
//   std::string name;
//   source.text(field, "name", "fields[3]", 20, &name, /*required=*/false);
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

// One fault of a source: where it is and what is wrong.
struct SourceProblem {
  std::string file;  // the source's path as the operator gave it
  int line = 0;      // 1-based; 0 when the problem belongs to the whole file
  std::string key;   // dotted path of the value, e.g. files.employees.fields[3].length
  std::string what;  // e.g. "length 40 does not fit the 20-byte record at offset 380"
};

class SourceProblems {
 public:
  void add(const std::string& file, int line, const std::string& key, const std::string& what);
  bool empty() const { return problems_.empty(); }
  size_t size() const { return problems_.size(); }
  const std::vector<SourceProblem>& all() const { return problems_; }
  // One line per problem: "FILE:LINE: KEY: WHAT".
  void print(std::FILE* out) const;
  static std::string line_of(const SourceProblem& problem);

 private:
  std::vector<SourceProblem> problems_;
};

// A parsed source file. A syntax error is a problem of the document.
class SourceDocument {
 public:
  // Parses the file at path; false (with the parser's problem recorded) when
  // it cannot be read or is not valid TOML.
  bool load(const std::string& path, SourceProblems* problems);
  // Parses text as if it came from path (for tests and generated sources).
  bool load_text(const std::string& text, const std::string& path, SourceProblems* problems);

  const std::string& path() const { return path_; }
  // The suite file it describes: the file name without directory and
  // ".toml", e.g. "UTCONFIG" or "QXPR01FR".
  const std::string& stem() const { return stem_; }
  const toml::table& root() const { return root_; }

 private:
  std::string path_;
  std::string stem_;
  toml::table root_;
};

// Typed reading of one document's values, recording problems as it goes.
// `where` is the dotted path of the table being read (empty for the root);
// the key is appended to it in a problem.
class SourceReader {
 public:
  SourceReader(const SourceDocument& document, SourceProblems* problems)
      : document_(document), problems_(problems) {}

  const SourceDocument& document() const { return document_; }
  const toml::table& root() const { return document_.root(); }
  // Problems recorded so far (by every reader of the same list): a reader
  // that compares the count before and after knows whether its part had one.
  size_t problem_count() const { return problems_->size(); }

  // Records a problem at node (its line), under where.key.
  void problem(const toml::node* node, const std::string& where, std::string_view key,
               const std::string& what);
  // A problem at the line of a table (or the file's start when null).
  void problem_at(const toml::table* table, const std::string& where, const std::string& what);
  // A problem at a line of the source given by number: a line inside a
  // text block (a picture), which has no node of its own.
  void problem_line(int line, const std::string& key, const std::string& what);

  // A whole number in minimum..maximum. Absent: *value = fallback, and a
  // problem only when required.
  bool integer(const toml::table& table, std::string_view key, const std::string& where,
               int64_t minimum, int64_t maximum, int64_t* value, bool required = true,
               int64_t fallback = 0);
  // A number with or without decimals.
  bool number(const toml::table& table, std::string_view key, const std::string& where,
              double* value, bool required = true, double fallback = 0.0);
  // A text in the station's character set (source_bytes) of at most
  // max_length bytes.
  bool text(const toml::table& table, std::string_view key, const std::string& where,
            size_t max_length, std::string* value, bool required = true,
            const std::string& fallback = std::string());
  // One character out of allowed (allowed empty: any printable character).
  bool letter(const toml::table& table, std::string_view key, const std::string& where,
              std::string_view allowed, char* value, bool required = true, char fallback = ' ');
  bool boolean(const toml::table& table, std::string_view key, const std::string& where,
               bool* value, bool required = true, bool fallback = false);
  // A sub-table or an array; null (and a problem when required) if absent
  // or of another kind.
  const toml::table* table(const toml::table& table, std::string_view key,
                           const std::string& where, bool required = true);
  const toml::array* array(const toml::table& table, std::string_view key,
                           const std::string& where, bool required = true);
  // Element i of an array as a table (a problem when it is something else).
  const toml::table* table_at(const toml::array& array, size_t i, const std::string& where);

  // Whether the "first" and "last" of a range entry come in order; a
  // problem at "last" ("the THINGS run from ...") when they do not.
  bool range_in_order(const toml::table& entry, const std::string& where, const std::string& things,
                      int64_t first, int64_t last);

  // Reports every key of table that is not in known; false when there was
  // one.
  bool check_keys(const toml::table& table, const std::string& where,
                  std::initializer_list<std::string_view> known);

  // "where.key", "key" when where is empty; "where[i]" for elements.
  static std::string join(const std::string& where, std::string_view key);
  static std::string element(const std::string& where, size_t i);

 private:
  const SourceDocument& document_;
  SourceProblems* problems_;
};

// The line of a node in its source (0 when unknown).
int source_line(const toml::node* node);

// The bytes of a source text in the station's character set: characters
// below 128 are themselves (control bytes are written as TOML escapes,
// "\u001b[H"); every other character is written as it looks, "─", "│",
// "é", and becomes its byte of the DOS code page 437, the set that station
// records, screens and data files are written in. Returns false when a
// character has no byte in that code page.
bool source_bytes(std::string_view utf8, std::string* bytes);
