// The screen formats source mmmmSCFM.toml: every screen of every program of
// the module, drawn as pictures (source_picture.h), compiled into the
// module's screen formats file mmmmSCFM.DAT.
//
//   [[programs]]                   one program of the module
//   number = 22                    its program number
//   name = "Employee History"      for the reader; not written
//
//   [[programs.pictures]]          one part of the program's screens
//   screen = 1                     the screen its texts and lines belong to
//   top = 2                        its first line is this row (default 2)
//   left = 0                       its first character this column (default 0)
//   highlighted = false            its texts shown highlighted
//   area = [4, 1, 20, 78]          more of the screen's area (optional)
//   picture = '''                  the picture: rows 2 to 20, columns 0 to 79
//   ...
//   '''
//   [programs.pictures.marks]      what each place of the picture is
//   a = { screen = 4, field = 1, type = "T", attribute = "H" }
//
// A mark's keys: screen (default: the picture's), field (the variable
// number the program binds, or the field number in a file), type (D, F, I,
// J, L, T, Y), file (a file field of that file; without it the field is a
// program variable), record (1 control record, 2 data record; default 2),
// module (default the source's), decimals, sign (false: no sign column),
// rounding (N, U, T), attribute (" " highlighted while entered, "H"
// highlighted and capitals, "L" capitals, "l" as typed), entry ("I"
// entered, "M" must be filled, "N" only shown), display ("D" shown, "Z"
// blank when zero, "N" not shown), justify ("L", "R", " "), class (decimals
// class 1 to 5), and the checks: checked = true (a date must be given),
// values = ["Y", "N"] (" " lets the field stay blank), range = [1, 5],
// key_of = n (a key of index file n), record_of = n (a record in use of
// file n; zero_allowed = true lets 0 pass), and select = { file, index,
// key, show, right } for the F6 window.
//
// A mark placed more than once makes the screen's fields a repeat group:
// every field of the screen is then drawn once per occurrence, all at the
// same distance from their first place. Fields are entered in the order
// they are drawn (pictures in order, each row by row, left to right).
// A screen's area (what draw_header clears) is the rectangle around its
// pictures and its fields.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "forms/screen_formats.h"
#include "screen_formats_writer.h"
#include "source_compilers.h"
#include "source_file_fields.h"
#include "source_picture.h"
#include "system/bytes.h"
#include "system/numbers.h"

namespace {

constexpr int kFirstRow = 2;
constexpr int kLastRow = 20;
constexpr int kLastColumn = 79;
constexpr int kHighestScreen = 254;

// Kind-4 check entry bytes (field entry) and kind-6 select entry bytes.
constexpr int kCheckLow = 8;
constexpr int kCheckHigh = 20;
constexpr int kCheckBound = 12;  // bytes of each bound, the terminator included
constexpr int kCheckCount = 8;
constexpr int kCheckItems = 9;
constexpr int kCheckItemsEnd = 34;  // items end before the check type
constexpr int kCheckModule = 8;
constexpr int kCheckFile = 13;
constexpr int kCheckType = 34;
constexpr int kSelectKeyField = 8;
constexpr int kSelectShownField = 10;
constexpr int kSelectModule = 12;
constexpr int kSelectFile = 17;
constexpr int kSelectIndex = 18;
constexpr int kSelectRight = 19;

struct Rect {
  int top = 1000, left = 1000, bottom = -1, right = -1;
  void add(int row, int column, int end_row, int end_column) {
    top = std::min(top, row);
    left = std::min(left, column);
    bottom = std::max(bottom, end_row);
    right = std::max(right, end_column);
  }
  bool empty() const { return bottom < 0; }
};

// One field as the source gives it: its bytes, its places and its extras.
struct Field {
  ScreenField bytes;
  std::vector<PicturePlace> places;
  bool has_check = false;
  ScreenRecord check;
  bool has_select = false;
  ScreenRecord select;
  int line = 0;         // the mark's line
  std::string key;      // the mark's key path
};

struct Screen {
  std::vector<ScreenRecord> background;
  std::vector<Field> fields;
  Rect area;
  // Cells of its texts and lines, for the check that no text lies over a
  // field: (row, column) -> source line of the text.
  std::map<std::pair<int, int>, std::string> drawn;
};

// A check bound as text: a whole number, a number or a text.
bool bound_text(SourceReader& source, const toml::node* node, const std::string& where,
                std::string* text) {
  if (const auto* i = node->as_integer()) {
    *text = std::to_string(i->get());
  } else if (const auto* d = node->as_floating_point()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", d->get());
    *text = buffer;
  } else if (const auto* s = node->as_string()) {
    if (!source_bytes(s->get(), text)) {
      source.problem(node, where, "", "this bound holds a character the stations cannot show");
      return false;
    }
  } else {
    source.problem(node, where, "", "a bound is a number or a text");
    return false;
  }
  if (text->size() >= static_cast<size_t>(kCheckBound)) {
    source.problem(node, where, "", "\"" + *text + "\" is longer than the 11 characters a bound holds");
    return false;
  }
  return true;
}

class ScreensCompiler {
 public:
  ScreensCompiler(SourceReader& source, const std::string& module, const Dictionary* dictionary)
      : source_(source), module_(module), dictionary_(dictionary) {}

  bool compile(std::vector<ScreenProgram>* programs) {
    const toml::table& root = source_.root();
    source_.check_keys(root, "", {"programs"});
    const toml::array* list = source_.array(root, "programs", "");
    if (list == nullptr) return false;
    std::set<int> numbers;
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string where = SourceReader::element("programs", i);
      const toml::table* table = source_.table_at(*list, i, "programs");
      if (table == nullptr) continue;
      ScreenProgram program;
      if (!read_program(*table, where, &program)) continue;
      if (!numbers.insert(program.number).second) {
        source_.problem_at(table, where,
                           "program " + std::to_string(program.number) + " is described twice");
        continue;
      }
      programs->push_back(std::move(program));
    }
    return ok_;
  }

 private:
  void fail() { ok_ = false; }

  bool read_program(const toml::table& table, const std::string& where, ScreenProgram* program) {
    source_.check_keys(table, where, {"number", "name", "pictures"});
    int64_t number = 0;
    std::string name;
    if (!source_.integer(table, "number", where, 1, 255, &number)) {
      fail();
      return false;
    }
    if (!source_.text(table, "name", where, 40, &name, false)) fail();
    program->number = static_cast<uint8_t>(number);
    const toml::array* pictures = source_.array(table, "pictures", where);
    if (pictures == nullptr) {
      fail();
      return false;
    }

    std::map<int, Screen> screens;
    pictured_places_.clear();
    const std::string pictures_where = SourceReader::join(where, "pictures");
    for (size_t i = 0; i < pictures->size(); ++i) {
      const toml::table* picture = source_.table_at(*pictures, i, pictures_where);
      if (picture == nullptr) {
        fail();
        continue;
      }
      read_picture_table(*picture, SourceReader::element(pictures_where, i), &screens);
    }
    check_screens(screens, where);
    for (auto& [number_of_screen, screen] : screens) {
      append_records(static_cast<uint8_t>(number_of_screen), screen, &program->records);
    }
    return true;
  }

  void read_picture_table(const toml::table& table, const std::string& where,
                          std::map<int, Screen>* screens) {
    source_.check_keys(table, where,
                       {"screen", "top", "left", "highlighted", "area", "picture", "marks"});
    int64_t screen_number = 0, top = kFirstRow, left = 0;
    bool highlighted = false;
    bool fine = source_.integer(table, "screen", where, 1, kHighestScreen, &screen_number);
    fine = source_.integer(table, "top", where, kFirstRow, kLastRow, &top, false, kFirstRow) && fine;
    fine = source_.integer(table, "left", where, 0, kLastColumn, &left, false, 0) && fine;
    fine = source_.boolean(table, "highlighted", where, &highlighted, false) && fine;
    if (!fine) {
      fail();
      return;
    }
    const toml::table* marks = nullptr;
    if (table.get("marks") != nullptr) marks = source_.table(table, "marks", where);
    std::string declared;
    if (marks != nullptr) {
      for (const auto& [key, node] : *marks) {
        const std::string letter(key.str());
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
          source_.problem(&node, SourceReader::join(where, "marks"), letter,
                          "a mark is one letter, the letter its places are drawn with");
          fail();
          continue;
        }
        declared += letter;
      }
    }

    PictureFrame frame;
    frame.top = static_cast<int>(top);
    frame.left = static_cast<int>(left);
    frame.first_row = kFirstRow;
    frame.last_row = kLastRow;
    frame.last_column = kLastColumn;
    frame.text_limit = screen_entry::kTextSize - 1;
    Picture picture;
    if (!read_picture(source_, table, "picture", where, frame, declared, &picture)) fail();

    Screen& screen = (*screens)[static_cast<int>(screen_number)];
    const auto number = static_cast<uint8_t>(screen_number);
    if (!read_area(table, where, &screen.area)) fail();
    const std::string picture_key = SourceReader::join(where, "picture");
    if (picture.rows > 0 && picture.width > 0) {
      screen.area.add(picture.top, picture.left, picture.top + picture.rows - 1,
                      std::min(kLastColumn, picture.left + picture.width - 1));
    }
    for (const PictureText& text : picture.texts) {
      screen.background.push_back(text_record(number, static_cast<uint8_t>(text.row),
                                              static_cast<uint8_t>(text.column), text.text,
                                              highlighted));
      for (size_t k = 0; k < text.text.size(); ++k) {
        screen.drawn[{text.row, text.column + static_cast<int>(k)}] =
            "the text \"" + text.text + "\" (line " + std::to_string(text.line) + ")";
      }
    }
    for (const PictureLine& line : picture.lines) {
      screen.background.push_back(line_record(
          number, static_cast<uint8_t>(line.row), static_cast<uint8_t>(line.column),
          static_cast<uint8_t>(line.end_row), static_cast<uint8_t>(line.end_column),
          line.vertical() ? '|' : '~', highlighted));
      for (int r = line.row; r <= line.end_row; ++r) {
        for (int c = line.column; c <= line.end_column; ++c) {
          screen.drawn[{r, c}] = "a line (line " + std::to_string(line.line) + ")";
        }
      }
    }

    // The marks in the order their first places are drawn.
    std::vector<char> order;
    for (const PicturePlace& place : picture.places) {
      if (std::find(order.begin(), order.end(), place.mark) == order.end()) order.push_back(place.mark);
    }
    if (marks != nullptr) {
      for (char letter : declared) {
        if (std::find(order.begin(), order.end(), letter) == order.end()) {
          source_.problem(marks->get(std::string(1, letter)), SourceReader::join(where, "marks"),
                          std::string(1, letter),
                          "this mark has no place in the picture (a word of " +
                              std::string(1, letter) + "'s as wide as the field)");
          fail();
        }
      }
    }
    for (char letter : order) {
      Field field;
      for (const PicturePlace& place : picture.places) {
        if (place.mark == letter) field.places.push_back(place);
      }
      const std::string mark_where = SourceReader::join(where, "marks");
      const toml::node* node = marks->get(std::string(1, letter));
      const toml::table* spec = node == nullptr ? nullptr : node->as_table();
      field.key = SourceReader::join(mark_where, std::string(1, letter));
      if (spec == nullptr) {
        source_.problem(node, mark_where, std::string(1, letter),
                        "a mark is a table such as { field = 1, type = \"T\" }");
        fail();
        continue;
      }
      field.line = source_line(node);
      if (!read_mark(*spec, field.key, number, &field)) {
        fail();
        continue;
      }
      // Fields drawn here for another screen must also stay clear of the
      // texts this picture's screen has in its other pictures.
      if (field.bytes.screen != number) {
        for (const PicturePlace& place : field.places) {
          pictured_places_.push_back({number, place, field.key});
        }
      }
      (*screens)[field.bytes.screen].fields.push_back(std::move(field));
    }
  }

  // area = [top, left, bottom, right]: a rectangle the screen's area takes
  // in besides its pictures and fields (what draw_header clears).
  bool read_area(const toml::table& table, const std::string& where, Rect* area) {
    const toml::node* node = table.get("area");
    if (node == nullptr) return true;
    const toml::array* bounds = node->as_array();
    int64_t v[4] = {};
    const int64_t lowest[4] = {kFirstRow, 0, kFirstRow, 0};
    const int64_t highest[4] = {kLastRow, kLastColumn, kLastRow, kLastColumn};
    bool fine = bounds != nullptr && bounds->size() == 4;
    for (size_t i = 0; fine && i < 4; ++i) {
      const auto* n = bounds->get(i)->as_integer();
      fine = n != nullptr && n->get() >= lowest[i] && n->get() <= highest[i];
      if (fine) v[i] = n->get();
    }
    if (!fine || v[2] < v[0] || v[3] < v[1]) {
      source_.problem(node, where, "area",
                      "an area is [top row, left column, bottom row, right column] within rows 2 "
                      "to 20 and columns 0 to 79");
      return false;
    }
    area->add(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
              static_cast<int>(v[3]));
    return true;
  }

  bool read_mark(const toml::table& spec, const std::string& where, uint8_t picture_screen,
                 Field* field) {
    source_.check_keys(spec, where,
                       {"screen", "field", "type", "file", "record", "module", "decimals", "sign",
                        "rounding", "attribute", "entry", "display", "justify", "class", "checked",
                        "values", "range", "key_of", "record_of", "zero_allowed", "select"});
    ScreenField& f = field->bytes;
    int64_t screen = picture_screen, number = 0, file = 0, record = 2, decimals = 0, class_n = 0;
    bool sign = true, checked = false;
    std::string module = module_;
    bool fine = source_.integer(spec, "screen", where, 1, kHighestScreen, &screen, false, picture_screen);
    fine = source_.integer(spec, "field", where, 1, 65535, &number) && fine;
    fine = source_.letter(spec, "type", where, "DFIJLTY", &f.type) && fine;
    fine = source_.integer(spec, "file", where, 0, 99, &file, false, 0) && fine;
    fine = source_.integer(spec, "record", where, 1, 2, &record, false, 2) && fine;
    fine = source_.text(spec, "module", where, 4, &module, false, module_) && fine;
    fine = source_.integer(spec, "decimals", where, 0, 15, &decimals, false, 0) && fine;
    fine = source_.boolean(spec, "sign", where, &sign, false, true) && fine;
    fine = source_.letter(spec, "rounding", where, "NUT", &f.rounding, false, 'N') && fine;
    fine = source_.letter(spec, "attribute", where, " HhLl", &f.attribute, false, ' ') && fine;
    fine = source_.letter(spec, "entry", where, "IVMN", &f.entry_mode, false, 'I') && fine;
    fine = source_.letter(spec, "display", where, "DZN", &f.display, false, 'D') && fine;
    fine = source_.letter(spec, "justify", where, "LR ", &f.justify, false, 'L') && fine;
    fine = source_.integer(spec, "class", where, 0, 5, &class_n, false, 0) && fine;
    fine = source_.boolean(spec, "checked", where, &checked, false) && fine;
    if (!fine) return false;

    f.screen = static_cast<uint8_t>(screen);
    f.number = static_cast<uint16_t>(number);
    f.module = module;
    f.file_number = static_cast<uint8_t>(file);
    f.record_type = static_cast<uint8_t>(record);
    f.source = file == 0 ? 'V' : 'D';
    f.decimals_class = static_cast<uint8_t>(class_n);
    if (decimals != 0 && f.type != 'D' && f.type != 'F') {
      source_.problem(spec.get("decimals"), where, "decimals",
                      "only amounts (type D or F) have decimals");
      return false;
    }
    const bool has_sign_column = f.type == 'D' || f.type == 'F' || f.type == 'I' || f.type == 'L';
    f.decimals = static_cast<uint8_t>(decimals | (has_sign_column && !sign ? kNoSignColumn : 0));
    if (f.type != 'T') f.justify = spec.get("justify") != nullptr ? f.justify : ' ';

    const PicturePlace& first = field->places.front();
    f.row = static_cast<uint8_t>(first.row);
    f.column = static_cast<uint8_t>(first.column);
    f.width = static_cast<uint8_t>(first.width);
    for (const PicturePlace& place : field->places) {
      if (place.width != first.width) {
        source_.problem_line(place.line, where,
                             place_text(place) + " is " + std::to_string(place.width) +
                                 " wide; its first place is " + std::to_string(first.width));
        return false;
      }
    }
    std::string why;
    if (!field_width_fits(f.type, f.width, f.decimals, &why)) {
      source_.problem_line(first.line, where, "field " + std::to_string(f.number) + ": " + why);
      return false;
    }
    if (f.source == 'D' && dictionary_ != nullptr && f.module == module_ &&
        !file_field_fits(*dictionary_, f.file_number, f.record_type, f.number, f.type, f.width,
                         &why)) {
      source_.problem_line(first.line, where, why);
      return false;
    }

    if (!read_check(spec, where, checked, field)) return false;
    return read_select(spec, where, field);
  }

  bool read_check(const toml::table& spec, const std::string& where, bool checked, Field* field) {
    ScreenField& f = field->bytes;
    ScreenRecord check;
    check.screen = f.screen;
    check.kind = kEntryCheck;
    check.row = f.row;
    check.column = f.column;
    int kinds = 0;
    if (const toml::node* values = spec.get("values")) {
      ++kinds;
      const toml::array* list = values->as_array();
      if (list == nullptr || list->empty()) {
        source_.problem(values, where, "values", "a list of the values allowed is needed, [\"Y\", \"N\"]");
        return false;
      }
      std::string items;
      int count = 0;
      for (const toml::node& item : *list) {
        std::string bytes;
        const auto* s = item.as_string();
        if (s == nullptr || !source_bytes(s->get(), &bytes) ||
            bytes.find('|') != std::string::npos) {
          source_.problem(&item, where, "values", "each value is a text without '|'");
          return false;
        }
        if (bytes.size() > f.width) {
          source_.problem(&item, where, "values",
                          "\"" + bytes + "\" is wider than the field's " + std::to_string(f.width) +
                              " columns");
          return false;
        }
        // A typed text is checked padded to the field's width; a value
        // passed over is checked as it is shown, without the spaces around
        // it. Both forms of the value are in the list.
        std::string padded = bytes;
        if (f.type == 'T' && f.justify == 'L') padded.resize(f.width, ' ');
        if (f.type == 'T' && f.justify == 'R') padded.insert(0, f.width - bytes.size(), ' ');
        std::string trimmed = bytes;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
        items += padded + "|";
        ++count;
        if (trimmed != padded) {
          items += trimmed + "|";
          ++count;
        }
      }
      if (items.size() > static_cast<size_t>(kCheckItemsEnd - kCheckItems)) {
        source_.problem(values, where, "values",
                        "the values take " + std::to_string(items.size()) +
                            " characters with their separators; at most 25 fit");
        return false;
      }
      check.at(kCheckCount) = static_cast<uint8_t>(count);
      for (size_t i = 0; i < items.size(); ++i) check.at(kCheckItems + static_cast<int>(i)) = static_cast<uint8_t>(items[i]);
      check.at(kCheckType) = '3';
    }
    if (const toml::node* range = spec.get("range")) {
      ++kinds;
      const toml::array* bounds = range->as_array();
      if (bounds == nullptr || bounds->size() != 2) {
        source_.problem(range, where, "range", "a range is [lowest, highest]");
        return false;
      }
      std::string low, high;
      if (!bound_text(source_, bounds->get(0), SourceReader::join(where, "range"), &low) ||
          !bound_text(source_, bounds->get(1), SourceReader::join(where, "range"), &high)) {
        return false;
      }
      for (size_t i = 0; i < low.size(); ++i) check.at(kCheckLow + static_cast<int>(i)) = static_cast<uint8_t>(low[i]);
      for (size_t i = 0; i < high.size(); ++i) check.at(kCheckHigh + static_cast<int>(i)) = static_cast<uint8_t>(high[i]);
      check.at(kCheckType) = 'R';
    }
    int64_t file = 0;
    for (const char* key : {"key_of", "record_of"}) {
      if (spec.get(key) == nullptr) continue;
      ++kinds;
      if (!source_.integer(spec, key, where, 1, 99, &file)) return false;
      for (size_t i = 0; i < f.module.size() && i < 4; ++i) check.at(kCheckModule + static_cast<int>(i)) = static_cast<uint8_t>(f.module[i]);
      check.at(kCheckFile) = static_cast<uint8_t>(file);
      bool zero = false;
      if (!source_.boolean(spec, "zero_allowed", where, &zero, false)) return false;
      check.at(kCheckType) = std::string(key) == "key_of" ? '1' : zero ? 'D' : '2';
    }
    if (kinds > 1) {
      source_.problem_at(&spec, where, "a field has one check: values, range, key_of or record_of");
      return false;
    }
    if (kinds == 1) {
      field->has_check = true;
      field->check = check;
    }
    f.checked = kinds == 1 || checked ? 'Y' : 'N';
    return true;
  }

  bool read_select(const toml::table& spec, const std::string& where, Field* field) {
    if (spec.get("select") == nullptr) return true;
    const std::string select_where = SourceReader::join(where, "select");
    const toml::table* select = source_.table(spec, "select", where);
    if (select == nullptr) return false;
    source_.check_keys(*select, select_where, {"file", "index", "key", "show", "right"});
    int64_t file = 0, index = 0, key = 0, show = 0;
    bool right = false;
    bool fine = source_.integer(*select, "file", select_where, 1, 99, &file);
    fine = source_.integer(*select, "index", select_where, 0, 99, &index, false) && fine;
    fine = source_.integer(*select, "key", select_where, 0, 65535, &key, false) && fine;
    fine = source_.integer(*select, "show", select_where, 1, 65535, &show) && fine;
    fine = source_.boolean(*select, "right", select_where, &right, false) && fine;
    if (!fine) return false;
    if ((index == 0) != (key == 0)) {
      source_.problem_at(select, select_where,
                         "a list in key order names both its index file and its key field");
      return false;
    }
    const ScreenField& f = field->bytes;
    ScreenRecord record;
    record.screen = f.screen;
    record.kind = kEntrySelect;
    record.row = f.row;
    record.column = f.column;
    put_be16(&record.at(kSelectKeyField), static_cast<uint16_t>(key));
    put_be16(&record.at(kSelectShownField), static_cast<uint16_t>(show));
    for (size_t i = 0; i < f.module.size() && i < 4; ++i) record.at(kSelectModule + static_cast<int>(i)) = static_cast<uint8_t>(f.module[i]);
    record.at(kSelectFile) = static_cast<uint8_t>(file);
    record.at(kSelectIndex) = static_cast<uint8_t>(index);
    record.at(kSelectRight) = right ? 'R' : ' ';
    field->has_select = true;
    field->select = record;
    return true;
  }

  // Repeat groups, variables placed twice, texts over fields.
  void check_screens(std::map<int, Screen>& screens, const std::string& where) {
    for (auto& [number, screen] : screens) {
      if (screen.fields.empty()) continue;
      const Field& first = screen.fields.front();
      const size_t count = first.places.size();
      for (const Field& field : screen.fields) {
        if (field.places.size() != count) {
          source_.problem_line(field.places.front().line, field.key,
                               "screen " + std::to_string(number) + " repeats its fields " +
                                   std::to_string(count) + " times (its first field, " +
                                   first.key + "), but this mark is placed " +
                                   std::to_string(field.places.size()) + " times");
          fail();
          continue;
        }
        for (size_t k = 1; k < count; ++k) {
          const int dr = field.places[k].row - field.places[0].row;
          const int dc = field.places[k].column - field.places[0].column;
          if (dr != first.places[k].row - first.places[0].row ||
              dc != first.places[k].column - first.places[0].column) {
            source_.problem_line(field.places[k].line, field.key,
                                 place_text(field.places[k]) +
                                     " is not where the screen's first field repeats (occurrence " +
                                     std::to_string(k + 1) + ")");
            fail();
          }
        }
      }
      std::set<uint16_t> variables;
      for (const Field& field : screen.fields) {
        if (field.bytes.source == 'V' && !variables.insert(field.bytes.number).second) {
          source_.problem_line(field.places.front().line, field.key,
                               "variable " + std::to_string(field.bytes.number) + " of screen " +
                                   std::to_string(number) + " is placed twice");
          fail();
        }
      }
      for (const Field& field : screen.fields) {
        for (const PicturePlace& place : field.places) {
          for (int c = place.column; c < place.column + place.width; ++c) {
            const auto found = screen.drawn.find({place.row, c});
            if (found != screen.drawn.end()) {
              source_.problem_line(place.line, field.key,
                                   found->second + " lies over field " +
                                       std::to_string(field.bytes.number) + " of screen " +
                                       std::to_string(number) + " at " + "row " +
                                       std::to_string(place.row) + ", column " + std::to_string(c));
              fail();
              break;
            }
          }
        }
      }
    }
    (void)where;
    // A field drawn in the picture of another screen must stay clear of
    // that screen's texts too (drawn from another of its pictures).
    for (const auto& [picture_screen, place, key] : pictured_places_) {
      const auto it = screens.find(picture_screen);
      if (it == screens.end()) continue;
      for (int c = place.column; c < place.column + place.width; ++c) {
        const auto found = it->second.drawn.find({place.row, c});
        if (found != it->second.drawn.end()) {
          source_.problem_line(place.line, key, found->second + " lies over " + place_text(place));
          fail();
          break;
        }
      }
    }
  }

  void append_records(uint8_t number, Screen& screen, std::vector<ScreenRecord>* records) {
    for (const Field& field : screen.fields) {
      for (const PicturePlace& place : field.places) {
        screen.area.add(place.row, place.column, place.row, place.column + place.width - 1);
      }
    }
    const Rect& a = screen.area;
    records->push_back(screen_header_record(number, static_cast<uint8_t>(a.top),
                                            static_cast<uint8_t>(a.left),
                                            static_cast<uint8_t>(a.bottom),
                                            static_cast<uint8_t>(a.right)));
    for (const ScreenRecord& record : screen.background) records->push_back(record);
    for (size_t i = 0; i < screen.fields.size(); ++i) {
      ScreenField bytes = screen.fields[i].bytes;
      bytes.repeat_group = i == 0 && screen.fields[i].places.size() > 1;
      records->push_back(field_record(bytes));
    }
    for (const Field& field : screen.fields) {
      if (field.has_check) records->push_back(field.check);
    }
    if (!screen.fields.empty() && screen.fields.front().places.size() > 1) {
      const Field& first = screen.fields.front();
      std::vector<std::pair<uint8_t, uint8_t>> positions;
      for (size_t k = 1; k < first.places.size(); ++k) {
        positions.emplace_back(static_cast<uint8_t>(first.places[k].row),
                               static_cast<uint8_t>(first.places[k].column));
      }
      for (const ScreenRecord& record :
           repeat_records(number, first.bytes.row, first.bytes.column,
                          static_cast<int>(first.places.size()), positions)) {
        records->push_back(record);
      }
    }
    for (const Field& field : screen.fields) {
      if (field.has_select) records->push_back(field.select);
    }
  }

  SourceReader& source_;
  std::string module_;
  const Dictionary* dictionary_;
  bool ok_ = true;
  struct PicturedPlace {
    int screen;
    PicturePlace place;
    std::string key;
  };
  // The places of one program's fields drawn in the picture of another
  // screen, with that screen.
  std::vector<PicturedPlace> pictured_places_;
};

}  // namespace

bool compile_screens_source(SourceReader& source, const BuildTarget& target) {
  const std::string module = source.document().stem().substr(0, 4);
  std::vector<ScreenProgram> programs;
  const std::unique_ptr<Dictionary> dictionary = module_dictionary(target, module);
  ScreensCompiler compiler(source, module, dictionary.get());
  if (!compiler.compile(&programs)) return false;
  std::string error;
  if (write_screen_formats(target.output, module, programs, &error) != 0) {
    source.problem_at(nullptr, "", "the screen formats file cannot be written: " + error);
    return false;
  }
  return true;
}
