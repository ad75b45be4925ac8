/*
 * Writes values as comma-separated rows and splits such text back into rows. The reader goes
 * through the text once, taking one value per turn of its loop and then deciding by what follows
 * it: a comma, a line end or the end of the text. Values collect in the current row, which joins
 * the result only when it is complete, so a fault leaves just the rows before it.
 */
#include "csv.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool needs_quotes(std::string_view value) {
  // front and back may not be called on an empty value, so this test comes first.
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::string csv_value(std::string_view value) {
  if (!needs_quotes(value)) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csv_row(const std::vector<std::string>& values) {
  std::string row;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) row += ',';
    row += csv_value(values[i]);
  }
  row += "\r\n";
  return row;
}

bool read_csv(std::string_view text, std::vector<CsvRow>* rows, CsvFault* fault) {
  rows->clear();
  *fault = CsvFault{};
  size_t at = 0;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) at = kByteOrderMark.size();
  // No text, or a byte-order mark alone, gives no rows at all, not one empty row.
  if (at >= text.size()) return true;

  // The length of the line end at text[i] (CR LF, LF or a lone CR), 0 when
  // there is none.
  const auto line_end = [&](size_t i) -> size_t {
    if (i >= text.size()) return 0;
    if (text[i] == '\n') return 1;
    if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    return 0;
  };

  CsvRow row;
  row.number = 1;
  const auto fail = [&](const std::string& what) {
    fault->row = row.number;
    fault->what = what;
    return false;
  };
  // At the top of each turn at is below text.size(): the paths that reach the end of the text
  // leave the loop or return, so text[at] can be read without a test.
  for (;;) {
    std::string value;
    if (text[at] == '"') {
      // A quoted value: up to the quote that is not doubled; line breaks
      // inside belong to the value.
      const size_t opened = at++;
      bool closed = false;
      while (at < text.size()) {
        if (text[at] != '"') {
          value += text[at++];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          value += '"';
          at += 2;
        } else {
          ++at;
          closed = true;
          break;
        }
      }
      if (!closed) {
        return fail("the value in quotes that starts at byte " + std::to_string(opened + 1) +
                    " of the file is never closed");
      }
      if (at < text.size() && text[at] != ',' && line_end(at) == 0) {
        return fail("after a closing quote comes \"" + std::string(1, text[at]) +
                    "\" where a comma or the end of the line belongs");
      }
    } else {
      while (at < text.size() && text[at] != ',' && line_end(at) == 0) {
        if (text[at] == '"') {
          return fail("a quote inside a value that does not start with one (write the value "
                      "in quotes and the quote twice)");
        }
        value += text[at++];
      }
    }
    row.values.push_back(std::move(value));

    if (at >= text.size()) break;
    if (text[at] == ',') {
      ++at;
      if (at >= text.size()) {
        row.values.emplace_back();  // the empty value after a last comma
        break;
      }
      continue;
    }
    // A line end: the row is complete.
    at += line_end(at);
    const int next = row.number + 1;
    rows->push_back(std::move(row));
    row = CsvRow{};
    row.number = next;
    // A line end that closes the text starts no further row: "a\r\n" gives one row, "a\r\n\r\n"
    // gives two, the second with one empty value.
    if (at >= text.size()) return true;
  }
  rows->push_back(std::move(row));
  return true;
}
