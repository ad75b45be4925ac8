// UTCONFIG.toml: the station and printer records of UTCONFIG.DAT.
//
// A terminal kind (the terminal description, key sequences, line
// characters, screen-access method) is written once under [terminals.NAME];
// [[stations]] entries put ranges of stations on a kind. Station n is the
// station of terminal number n - 1 (TERMNO), record n of the file. Printer
// kinds under [printer_kinds.NAME] hold the start and end strings of the
// ten printer modes; [[printers]] entries give each printer number a kind.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config_file_writer.h"
#include "forms/dates.h"
#include "source_compilers.h"

namespace {

// Stations are numbered from 1 in the source and in messages, but the stations map of ConfigFile
// is keyed from 0, so the code below reaches it with n - 1.
constexpr int kFirstStation = 1;
constexpr int kLastStation = kConfigStationCount;
// The highest printer number any operating system offers.
constexpr int kHighestPrinter = 7;
constexpr size_t kSequenceLength = 24;      // 25-byte fields with their NUL
constexpr size_t kDescriptionLength = 24;
constexpr size_t kControlStringLength = 14; // 15-byte fields with their NUL
constexpr size_t kPrinterNameLength = 24;
constexpr const char* kUndefined = "UNDEFINED";
// The mark takes nine characters in a description and its replacement normally two, which is why
// read_stations measures the length again after the replacement.
constexpr const char* kStationMark = "{station}";

// The key table's slots, in the order of the station record.
constexpr std::array<const char*, 16> kKeyNames = {
    "up", "down", "left", "right", "f1", "f2", "f3", "f4",
    "f5", "f6", "f7", "f8", "f9", "delete", "backspace", "esc"};

// The attribute sequences: normal, then attribute flags 1, 2, 4, 8, 16, 32.
constexpr std::array<const char*, 7> kAttributeNames = {
    "normal", "flag1", "flag2", "flag4", "flag8", "flag16", "flag32"};

// Pairs the word written in the source with the value stored in the station record. read_terminal
// takes any value other than 0 as direct screen access, so "console" has to keep the value 0.
struct AccessMethod {
  const char* name;
  uint8_t value;
};
constexpr AccessMethod kAccessMethods[] = {
    {"console", 0}, {"monochrome", 1}, {"colour", 2}, {"bios", 3}};

// A working date as the stations keep it: MM/DD/YY (1900s) or MM.DD.YY
// (2000s), a real day of the calendar the system counts in.
bool valid_date(const std::string& text) {
  // Both accepted forms are exactly eight characters, so a date without its leading zeros, such as
  // 1/5/99, stops here.
  if (text.size() != 8) return false;
  const int32_t day = parse_date(text.c_str());
  // Formatting the parsed day and comparing it with the input accepts only the one spelling
  // format_date gives that day; whatever else parse_date may let through is refused.
  return day > 0 && text == format_date(day);
}

// Serves both the date at the top of the source and the one in a stations entry. When the key is
// absent, the fallback is taken over and the result is true.
bool read_date(SourceReader& source, const toml::table& table, const std::string& where,
               std::string* date, const std::string& fallback) {
  if (!source.text(table, "working_date", where, 8, date, false, fallback)) return false;
  // Only a date written in this table is checked. An inherited one was checked where it was
  // written, so a bad date at the top is reported once and not again for each stations entry.
  if (table.get("working_date") != nullptr && !valid_date(*date)) {
    source.problem(table.get("working_date"), where, "working_date",
                   "\"" + *date +
                       "\" is not a date written MM/DD/YY (or MM.DD.YY for the years 2000 to 2099)");
    return false;
  }
  return true;
}

// Keys whose sequence the key table can never decode: the same sequence as
// an earlier key, or one that begins with another key's sequence (a lone
// first byte such as Esc stays reachable when it comes after the keys that
// begin with it, because a byte that arrives alone is taken by itself).
void check_key_sequences(SourceReader& source, const toml::table& keys, const std::string& where,
                         const std::array<std::string, 16>& sequences) {
  // Compares every ordered pair of keys: b is the key that may be unreachable, a the key whose
  // sequence may hide it. Problems are therefore reported on b.
  for (size_t b = 0; b < sequences.size(); ++b) {
    for (size_t a = 0; a < sequences.size(); ++a) {
      const std::string& shorter = sequences[a];
      const std::string& longer = sequences[b];
      // An empty sequence would count as the beginning of every other one, so it is left out, and
      // a sequence cannot begin with one longer than itself.
      if (a == b || shorter.empty() || longer.size() < shorter.size()) continue;
      if (longer.compare(0, shorter.size(), shorter) != 0) continue;
      if (longer.size() == shorter.size()) {
        // Each pair comes up twice, once in either order. Reporting only when a comes first gives
        // one problem, placed on the later key.
        if (a < b) {
          source.problem(keys.get(kKeyNames[b]), where, kKeyNames[b],
                         std::string("the key ") + kKeyNames[a] +
                             " has the same sequence, so this key can never be typed");
        }
        continue;
      }
      // With "esc" (slot 15) set to the single Esc byte and "up" (slot 0) to Esc [ A, b is 0 and a
      // is 15, so the pair is accepted. If "left" (slot 2) were that single byte and "f1" (slot 4)
      // began with it, b would be 4 and a 2, and f1 would be reported.
      if (shorter.size() == 1 && b < a) continue;
      source.problem(keys.get(kKeyNames[b]), where, kKeyNames[b],
                     std::string("the sequence begins with the sequence of the key ") +
                         kKeyNames[a] + ", so this key can never be typed");
    }
  }
}

// Fills the sixteen key slots by position, so the order of kKeyNames decides which slot of the
// record a name reaches. A missing key is a problem; it has no default.
bool read_keys(SourceReader& source, const toml::table& kind, const std::string& where,
               StationRecord* station) {
  const std::string keys_where = SourceReader::join(where, "keys");
  const toml::table* keys = source.table(kind, "keys", where);
  if (keys == nullptr) return false;
  bool ok = true;
  for (size_t k = 0; k < kKeyNames.size(); ++k) {
    // The call stands before "&& ok" so that it still runs after an earlier failure, and one build
    // reports every bad key. The same order is used throughout this file.
    ok = source.text(*keys, kKeyNames[k], keys_where, kSequenceLength, &station->keys[k]) && ok;
  }
  // This list repeats kKeyNames. A name added to the table has to be added here as well, or the
  // source that uses it is told the key is unknown.
  source.check_keys(*keys, keys_where,
                    {"up", "down", "left", "right", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
                     "f8", "f9", "delete", "backspace", "esc"});
  // The comparison waits until all sixteen were read, since a sequence that failed to read holds
  // only its fallback and would give misleading results.
  if (ok) check_key_sequences(source, *keys, keys_where, station->keys);
  return ok;
}

// A console terminal gets escape sequences; a station with direct screen
// access the PC video attribute of each, a number 1 to 255 (its first byte
// is all the direct methods read).
bool read_attributes(SourceReader& source, const toml::table& kind, const std::string& where,
                     bool direct, StationRecord* station) {
  const std::string attributes_where = SourceReader::join(where, "attributes");
  const toml::table* attributes = source.table(kind, "attributes", where);
  if (attributes == nullptr) return false;
  bool ok = true;
  for (size_t n = 0; n < kAttributeNames.size(); ++n) {
    const char* name = kAttributeNames[n];
    const toml::node* node = attributes->get(name);
    if (direct) {
      // The kind of value is looked at before integer() is called, so that somebody who copied a
      // console terminal's texts is told what to write instead of only that a number is needed.
      if (node != nullptr && node->is_string()) {
        source.problem(node, attributes_where, name,
                       "a station with direct screen access needs the PC video attribute here, "
                       "a number such as 0x1F, not a text");
        ok = false;
        continue;
      }
      int64_t value = 0;
      // The limits keep the value within one byte, so the cast below loses nothing.
      if (!source.integer(*attributes, name, attributes_where, 1, 255, &value)) {
        ok = false;
        continue;
      }
      // The attribute becomes a text of one character: 0x1F is stored as the single byte 31, not
      // as the digits. This lets both forms share the attributes field.
      station->attributes[n] = std::string(1, static_cast<char>(value));
      continue;
    }
    // The opposite mistake, a number where the console needs a sequence, gets its own message in
    // the same way.
    if (node != nullptr && node->is_integer()) {
      source.problem(node, attributes_where, name,
                     "a terminal reached through the console needs its escape sequence here, "
                     "a text, not a number");
      ok = false;
      continue;
    }
    ok = source.text(*attributes, name, attributes_where, kSequenceLength,
                     &station->attributes[n]) && ok;
  }
  source.check_keys(*attributes, attributes_where,
                    {"normal", "flag1", "flag2", "flag4", "flag8", "flag16", "flag32"});
  return ok;
}

// Reads the six characters boxes are drawn with. All six are required, and each is stored as one
// byte of code page 437.
bool read_line_characters(SourceReader& source, const toml::table& kind, const std::string& where,
                          StationRecord* station) {
  const std::string lines_where = SourceReader::join(where, "lines");
  const toml::table* lines = source.table(kind, "lines", where);
  if (lines == nullptr) return false;
  struct Line {
    const char* name;
    uint8_t* target;
  };
  // Ties each name to its field in the caller's record, so the loop below writes straight into
  // station.
  const Line named[] = {{"vertical", &station->vertical_line},
                        {"horizontal", &station->horizontal_line},
                        {"top_left", &station->top_left},
                        {"top_right", &station->top_right},
                        {"bottom_right", &station->bottom_right},
                        {"bottom_left", &station->bottom_left}};
  bool ok = true;
  for (const Line& line : named) {
    char c = 0;
    // The empty list of allowed letters means that any single character will do. Line characters
    // lie above 127 in the code page, hence the cast to an unsigned byte after the read.
    ok = source.letter(*lines, line.name, lines_where, "", &c) && ok;
    *line.target = static_cast<uint8_t>(c);
  }
  source.check_keys(*lines, lines_where,
                    {"vertical", "horizontal", "top_left", "top_right", "bottom_right",
                     "bottom_left"});
  return ok;
}

// Reads how a cursor position is sent to the terminal. Only the prefix is required; the separator
// and suffix may be left out, and the numbers below have defaults.
bool read_cursor(SourceReader& source, const toml::table& kind, const std::string& where,
                 StationRecord* station) {
  const std::string cursor_where = SourceReader::join(where, "cursor");
  const toml::table* cursor = source.table(kind, "cursor", where);
  if (cursor == nullptr) return false;
  bool ok = source.text(*cursor, "prefix", cursor_where, kSequenceLength, &station->cursor_prefix);
  ok = source.text(*cursor, "separator", cursor_where, kSequenceLength,
                   &station->cursor_separator, false) && ok;
  ok = source.text(*cursor, "suffix", cursor_where, kSequenceLength, &station->cursor_suffix,
                   false) && ok;
  // One variable serves all three numbers. That works because integer() writes the fallback into
  // it before anything else, so no value is carried over from the previous read.
  int64_t value = 0;
  ok = source.integer(*cursor, "row_offset", cursor_where, 0, 255, &value, false) && ok;
  station->row_offset = static_cast<uint8_t>(value);
  ok = source.integer(*cursor, "column_offset", cursor_where, 0, 255, &value, false) && ok;
  station->column_offset = static_cast<uint8_t>(value);
  bool row_first = true;
  ok = source.boolean(*cursor, "row_first", cursor_where, &row_first, false, true) && ok;
  station->row_first = row_first;
  // Left out, digits is 2. The other numbers of this table have no default of their own here and
  // take the one integer() declares.
  ok = source.integer(*cursor, "digits", cursor_where, 1, 3, &value, false, 2) && ok;
  station->coordinate_form = static_cast<uint8_t>(value);
  source.check_keys(*cursor, cursor_where,
                    {"prefix", "separator", "suffix", "row_offset", "column_offset", "row_first",
                     "digits"});
  return ok;
}

// Turns the word for the screen access into its stored value. The output is written only on
// success; after a false result the record keeps the value it had.
bool read_access(SourceReader& source, const toml::table& kind, const std::string& where,
                 uint8_t* access) {
  std::string name;
  if (!source.text(kind, "screen_access", where, 20, &name)) return false;
  for (const AccessMethod& method : kAccessMethods) {
    // The comparison is exact, so "Console" with a capital is refused.
    if (name == method.name) {
      *access = method.value;
      return true;
    }
  }
  source.problem(kind.get("screen_access"), where, "screen_access",
                 "\"" + name + "\" is not one of \"console\", \"monochrome\", \"colour\", \"bios\"");
  return false;
}

// One terminal kind: everything of a station record but its description and
// working date.
bool read_terminal(SourceReader& source, const toml::table& kind, const std::string& where,
                   StationRecord* station) {
  // This has to be read first, because it decides which form the attributes further down must
  // have.
  bool ok = read_access(source, kind, where, &station->screen_access);
  // If the access method could not be read, direct is false and the attributes are checked as
  // escape sequences.
  const bool direct = ok && station->screen_access != 0;
  ok = source.text(kind, "clear_screen", where, kSequenceLength, &station->clear_screen, false) && ok;
  ok = source.text(kind, "screen_start", where, kSequenceLength, &station->screen_start, false) && ok;
  ok = source.text(kind, "aux_port_on", where, kSequenceLength, &station->aux_port_on, false) && ok;
  ok = source.text(kind, "aux_port_off", where, kSequenceLength, &station->aux_port_off, false) && ok;
  char fill = 0;
  // The fill character is required, unlike the four sequences above it, which may be left out.
  ok = source.letter(kind, "fill", where, "", &fill) && ok;
  station->fill_char = static_cast<uint8_t>(fill);
  ok = read_attributes(source, kind, where, direct, station) && ok;
  ok = read_cursor(source, kind, where, station) && ok;
  ok = read_line_characters(source, kind, where, station) && ok;
  ok = read_keys(source, kind, where, station) && ok;
  source.check_keys(kind, where,
                    {"screen_access", "clear_screen", "screen_start", "aux_port_on",
                     "aux_port_off", "fill", "attributes", "cursor", "lines", "keys"});
  return ok;
}

// Pads with a zero, so 7 becomes "07" and 12 stays "12".
std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The description with {station} replaced by the two-digit station number.
std::string station_description(const std::string& pattern, int station) {
  std::string text = pattern;
  // Only the first mark is replaced. A description without the mark is used as it stands, and
  // every station of the range then gets the same text.
  const size_t at = text.find(kStationMark);
  if (at != std::string::npos) text.replace(at, std::strlen(kStationMark), two_digits(station));
  return text;
}

// Expands the entries into one record per station and then fills the gaps. An entry with a bad
// field is skipped whole, but the loop goes on so that the problems of later entries are found in
// the same run.
bool read_stations(SourceReader& source, const std::string& file_date,
                   const std::map<std::string, StationRecord>& kinds, ConfigFile* config) {
  const toml::array* stations = source.array(source.root(), "stations", "");
  if (stations == nullptr) return false;
  bool ok = true;
  // Entries are counted from 1 here, as SourceReader::element writes them, so the number in the
  // "already set up" message matches the path shown in other messages.
  std::map<int, int> entry_of;  // station number -> the entry that names it
  for (size_t i = 0; i < stations->size(); ++i) {
    const std::string where = SourceReader::element("stations", i);
    const toml::table* entry = source.table_at(*stations, i, where);
    if (entry == nullptr) {
      ok = false;
      continue;
    }
    int64_t first = 0;
    int64_t last = 0;
    bool entry_ok = source.integer(*entry, "first", where, kFirstStation, kLastStation, &first);
    // Without "last" the entry covers the single station "first". This read has to follow that of
    // "first", whose value it takes as its fallback.
    entry_ok = source.integer(*entry, "last", where, kFirstStation, kLastStation, &last, false,
                              first) && entry_ok;
    std::string kind_name;
    entry_ok = source.text(*entry, "terminal", where, 40, &kind_name) && entry_ok;
    std::string description;
    // The pattern may hold up to 40 characters, more than the record has room for, because it can
    // shrink when the mark is replaced. The real limit is applied to each finished text below.
    entry_ok = source.text(*entry, "description", where, 40, &description) && entry_ok;
    std::string date;
    // An entry without a working date takes the one from the top of the source.
    entry_ok = read_date(source, *entry, where, &date, file_date) && entry_ok;
    source.check_keys(*entry, where, {"first", "last", "terminal", "description", "working_date"});
    if (!entry_ok) {
      ok = false;
      continue;
    }
    if (!source.range_in_order(*entry, where, "stations", first, last)) {
      ok = false;
      continue;
    }
    // The name is looked up only after the entry's own fields proved readable, so an unreadable
    // name does not lead to a second message about a missing kind.
    const auto kind = kinds.find(kind_name);
    if (kind == kinds.end()) {
      source.problem(entry->get("terminal"), where, "terminal",
                     "there is no terminal kind \"" + kind_name + "\" under [terminals]");
      ok = false;
      continue;
    }
    // For first = 3, last = 5 and the description "DESK {station}", this makes "DESK 03", "DESK
    // 04" and "DESK 05" under the keys 2, 3 and 4.
    for (int n = static_cast<int>(first); n <= last; ++n) {
      // Overlapping entries are refused instead of letting the later one win. The loop stops at
      // the first station in conflict, so a long overlap gives one message.
      const auto earlier = entry_of.find(n);
      if (earlier != entry_of.end()) {
        source.problem_at(entry, where,
                          "station " + std::to_string(n) + " is already set up by stations[" +
                              std::to_string(earlier->second) + "]");
        ok = false;
        break;
      }
      entry_of[n] = static_cast<int>(i + 1);
      const std::string text = station_description(description, n);
      // Checked for each station, since the text depends on its number. The message spells out the
      // limit of 24 itself and has to follow any change of the constant.
      if (text.size() > kDescriptionLength) {
        source.problem(entry->get("description"), where, "description",
                       "\"" + text + "\" is " + std::to_string(text.size()) +
                           " characters long; at most 24 fit");
        ok = false;
        break;
      }
      // UNDEFINED is the text given below to stations without an entry, so a real station may not
      // use it. The second test holds for an empty text as well as for one of blanks.
      if (text == kUndefined || text.find_first_not_of(' ') == std::string::npos) {
        source.problem(entry->get("description"), where, "description",
                       "a station described as \"" + text + "\" counts as not set up");
        ok = false;
        break;
      }
      // Each station gets its own copy of the kind, so the description and dates set here do not
      // reach other stations of the same kind.
      StationRecord station = kind->second;
      station.description = text;
      station.working_date = date;
      station.last_update_date = date;
      config->stations[n - 1] = station;
    }
  }
  // A station no entry names is marked as not set up: the system sends it
  // to the station set-up program.
  for (int n = kFirstStation; n <= kLastStation; ++n) {
    // After this loop there is a record under every key from 0 to kConfigStationCount - 1.
    if (config->stations.count(n - 1) != 0) continue;
    StationRecord undefined;
    undefined.description = kUndefined;
    config->stations[n - 1] = undefined;
  }
  return ok;
}

// Collects the printer kinds by name for read_printers, which must run afterwards. A mode or
// string that is not mentioned is allowed.
bool read_printer_kinds(SourceReader& source, std::map<std::string, PrinterRecord>* kinds) {
  const toml::table* table = source.table(source.root(), "printer_kinds", "");
  if (table == nullptr) return false;
  bool ok = true;
  for (const auto& [key, node] : *table) {
    const std::string name(key.str());
    const std::string where = SourceReader::join("printer_kinds", name);
    const toml::table* kind = source.table(*table, name, "printer_kinds");
    if (kind == nullptr) {
      ok = false;
      continue;
    }
    PrinterRecord printer;
    const std::string modes_where = SourceReader::join(where, "modes");
    const toml::table* modes = source.table(*kind, "modes", where, false);
    if (modes != nullptr) {
      for (const auto& [mode_key, mode_node] : *modes) {
        const std::string mode_name(mode_key.str());
        // TOML keys are texts even when written as bare digits, so the mode number is taken from
        // the key's only character. "10" and "01" fail on their length.
        const bool digit = mode_name.size() == 1 && mode_name[0] >= '0' && mode_name[0] <= '9';
        if (!digit) {
          source.problem(&mode_node, modes_where, mode_name,
                         "the printer modes are numbered 0 (compressed) to 9");
          ok = false;
          continue;
        }
        // The key "7" gives slot 7, so the digit is the index in both the start and the end
        // strings.
        const size_t m = static_cast<size_t>(mode_name[0] - '0');
        const std::string mode_where = SourceReader::join(modes_where, mode_name);
        const toml::table* mode = source.table(*modes, mode_name, modes_where);
        if (mode == nullptr) {
          ok = false;
          continue;
        }
        ok = source.text(*mode, "start", mode_where, kControlStringLength,
                         &printer.start_strings[m], false) && ok;
        ok = source.text(*mode, "end", mode_where, kControlStringLength, &printer.end_strings[m],
                         false) && ok;
        source.check_keys(*mode, mode_where, {"start", "end"});
      }
    }
    source.check_keys(*kind, where, {"modes"});
    (*kinds)[name] = printer;
  }
  return ok;
}

// Gives printer numbers their kind and name. Numbers without an entry are simply left out of the
// printers map; no record is made up for them as is done for stations.
bool read_printers(SourceReader& source, const std::map<std::string, PrinterRecord>& kinds,
                   ConfigFile* config) {
  const toml::array* printers = source.array(source.root(), "printers", "");
  if (printers == nullptr) return false;
  bool ok = true;
  for (size_t i = 0; i < printers->size(); ++i) {
    const std::string where = SourceReader::element("printers", i);
    const toml::table* entry = source.table_at(*printers, i, where);
    if (entry == nullptr) {
      ok = false;
      continue;
    }
    int64_t number = 0;
    // Printer numbers start at 0, and the number itself is the key in the map, with no shift by
    // one.
    bool entry_ok = source.integer(*entry, "number", where, 0, kHighestPrinter, &number);
    std::string kind_name;
    entry_ok = source.text(*entry, "kind", where, 40, &kind_name) && entry_ok;
    std::string name;
    entry_ok = source.text(*entry, "name", where, kPrinterNameLength, &name) && entry_ok;
    source.check_keys(*entry, where, {"number", "kind", "name"});
    if (!entry_ok) {
      ok = false;
      continue;
    }
    const auto kind = kinds.find(kind_name);
    if (kind == kinds.end()) {
      source.problem(entry->get("kind"), where, "kind",
                     "there is no printer kind \"" + kind_name + "\" under [printer_kinds]");
      ok = false;
      continue;
    }
    // The first entry for a number stays; a second one is reported and changes nothing.
    if (config->printers.count(static_cast<int>(number)) != 0) {
      source.problem(entry->get("number"), where, "number",
                     "printer " + std::to_string(number) + " is described twice");
      ok = false;
      continue;
    }
    // The kind is copied before the name is set, so several printers can share one kind under
    // different names.
    PrinterRecord printer = kind->second;
    printer.name = name;
    config->printers[static_cast<int>(number)] = printer;
  }
  return ok;
}

}  // namespace

// Reads the kinds before the stations and printers that refer to them by name, gathers problems
// from all parts, and writes the file only when every part was read successfully.
bool compile_config_source(SourceReader& source, const BuildTarget& target) {
  const toml::table& root = source.root();
  std::string file_date;
  // The date at the top may be left out; file_date is then empty, and entries without a date of
  // their own get an empty one.
  bool ok = read_date(source, root, "", &file_date, "");

  std::map<std::string, StationRecord> kinds;
  const toml::table* terminals = source.table(root, "terminals", "");
  if (terminals == nullptr) {
    ok = false;
  } else {
    for (const auto& [key, node] : *terminals) {
      const std::string name(key.str());
      const toml::table* kind = source.table(*terminals, name, "terminals");
      if (kind == nullptr) {
        ok = false;
        continue;
      }
      StationRecord station;
      ok = read_terminal(source, *kind, SourceReader::join("terminals", name), &station) && ok;
      // The kind is kept even if parts of it could not be read. Stations that name it are then not
      // reported as using a kind that does not exist, and ok already prevents the file from being
      // written.
      kinds[name] = station;
    }
  }

  ConfigFile config;
  ok = read_stations(source, file_date, kinds, &config) && ok;
  std::map<std::string, PrinterRecord> printer_kinds;
  ok = read_printer_kinds(source, &printer_kinds) && ok;
  ok = read_printers(source, printer_kinds, &config) && ok;
  source.check_keys(root, "", {"working_date", "terminals", "stations", "printer_kinds", "printers"});
  // Nothing has been written up to this point, so a source with a failed part leaves no
  // UTCONFIG.DAT from this run.
  if (!ok) return false;

  std::string error;
  if (write_config_file(target.output, config, &error) != 0) {
    // A failed write has no place in the source, so it is recorded without a table; the message
    // then carries no line number.
    source.problem_at(nullptr, "", "UTCONFIG.DAT cannot be written: " + error);
    return false;
  }
  return true;
}
