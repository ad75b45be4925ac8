// The report formats source mmmmccPL.toml (company 00: the layouts every
// company shares): the printed reports of the module's programs, each
// section drawn as a picture of its lines (source_picture.h), compiled into
// the report formats file mmmmccPL.DAT.
//
//   [[reports]]                 one report of a program
//   program = 22                the program that prints it
//   report = 1                  its number in the program's list (1 to 255)
//   title = "History Entries"   the title the list shows, at most 15 characters
//   page_length = 66            lines per page (default 66)
//   line_width = 80             characters per line (default 80)
//   bottom_lines = 3            lines kept free at the foot of a page (default 0)
//
//   [[reports.sections]]        one section: as many lines as its picture has
//   section = 1                 its number, as the program prints it
//   across = [0, 40]            an across section: the column offsets of the
//                               occurrences placed side by side on a line
//   picture = '''               its lines, column 1 first; blank lines count
//   ...
//   '''
//   [reports.sections.marks]    what each field place of the picture is
//   a = { field = 1, type = "T" }
//
// A mark's keys: field (the variable number the program binds, or with
// file = n the field number in file n of the module; record = 1 for the
// control record), type (D, F, I, J, L, T, Y), decimals, sign (false: no
// sign column), rounding (N, U, T), flag ("N" the default; "Z" blank when
// zero; "D" and "F" the sign styles of the print, which also print the
// value with its sign reversed in the usual style), class (the decimals
// follow that class of the module's decimal places), module.
//
// In a report picture a run of ─ is a ruled line of '-', │ prints as '|',
// and texts are cut into pieces of at most 24 characters.
#include <algorithm>
#include <cctype>
#include <set>

#include "forms/report_formats_file.h"
#include "report_formats_writer.h"
#include "source_compilers.h"
#include "source_file_fields.h"
#include "source_picture.h"

namespace {

constexpr size_t kReportTextLimit = 24;
constexpr size_t kTitleLimit = 15;

class ReportsCompiler {
 public:
  ReportsCompiler(SourceReader& source, const std::string& module, const Dictionary* dictionary)
      : source_(source), module_(module), dictionary_(dictionary) {}

  bool compile(std::vector<ReportLayout>* reports) {
    const toml::table& root = source_.root();
    source_.check_keys(root, "", {"reports"});
    const toml::array* list = source_.array(root, "reports", "");
    if (list == nullptr) return false;
    std::set<std::pair<int, int>> numbers;
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string where = SourceReader::element("reports", i);
      const toml::table* table = source_.table_at(*list, i, "reports");
      if (table == nullptr) {
        ok_ = false;
        continue;
      }
      ReportLayout report;
      if (!read_report(*table, where, &report)) {
        ok_ = false;
        continue;
      }
      if (!numbers.insert({report.program, report.report}).second) {
        source_.problem_at(table, where,
                           "report " + std::to_string(report.report) + " of program " +
                               std::to_string(report.program) + " is described twice");
        ok_ = false;
        continue;
      }
      reports->push_back(std::move(report));
    }
    return ok_;
  }

 private:
  bool read_report(const toml::table& table, const std::string& where, ReportLayout* report) {
    source_.check_keys(table, where, {"program", "report", "title", "page_length", "line_width",
                                      "bottom_lines", "sections"});
    int64_t program = 0, number = 0, page_length = 66, line_width = 80, bottom = 0;
    bool fine = source_.integer(table, "program", where, 1, 255, &program);
    fine = source_.integer(table, "report", where, 1, 255, &number) && fine;
    fine = source_.text(table, "title", where, kTitleLimit, &report->title) && fine;
    fine = source_.integer(table, "page_length", where, 1, 255, &page_length, false, 66) && fine;
    fine = source_.integer(table, "line_width", where, 1, 255, &line_width, false, 80) && fine;
    fine = source_.integer(table, "bottom_lines", where, 0, 254, &bottom, false, 0) && fine;
    if (!fine) return false;
    if (bottom >= page_length) {
      source_.problem(table.get("bottom_lines"), where, "bottom_lines",
                      std::to_string(bottom) + " lines kept free leave none of the page's " +
                          std::to_string(page_length) + " to print on");
      return false;
    }
    report->program = static_cast<uint8_t>(program);
    report->report = static_cast<uint8_t>(number);
    report->page_length = static_cast<uint8_t>(page_length);
    report->line_width = static_cast<uint8_t>(line_width);
    report->bottom_lines = static_cast<uint8_t>(bottom);

    const toml::array* sections = source_.array(table, "sections", where);
    if (sections == nullptr) return false;
    const std::string sections_where = SourceReader::join(where, "sections");
    std::set<int> seen;
    for (size_t i = 0; i < sections->size(); ++i) {
      const toml::table* section = source_.table_at(*sections, i, sections_where);
      if (section == nullptr) {
        fine = false;
        continue;
      }
      const std::string section_where = SourceReader::element(sections_where, i);
      int section_number = 0;
      if (!read_section(*section, section_where, static_cast<int>(line_width), &section_number,
                        &report->records)) {
        fine = false;
        continue;
      }
      if (!seen.insert(section_number).second) {
        source_.problem_at(section, section_where,
                           "section " + std::to_string(section_number) + " is drawn twice");
        fine = false;
      }
    }
    return fine;
  }

  bool read_section(const toml::table& table, const std::string& where, int line_width,
                    int* section_number, std::vector<ReportRecord>* records) {
    source_.check_keys(table, where, {"section", "across", "picture", "marks"});
    int64_t number = 0;
    if (!source_.integer(table, "section", where, 1, 255, &number)) return false;
    *section_number = static_cast<int>(number);
    const auto section = static_cast<uint8_t>(number);

    std::vector<uint8_t> offsets;
    if (const toml::node* across = table.get("across")) {
      const toml::array* list = across->as_array();
      bool fine = list != nullptr && !list->empty() && list->size() <= kReportAcrossLimit;
      for (size_t i = 0; fine && i < list->size(); ++i) {
        const auto* offset = list->get(i)->as_integer();
        fine = offset != nullptr && offset->get() >= 0 && offset->get() < line_width;
        if (fine) offsets.push_back(static_cast<uint8_t>(offset->get()));
      }
      if (!fine) {
        source_.problem(across, where, "across",
                        "across is a list of 1 to " + std::to_string(kReportAcrossLimit) +
                            " column offsets within the line width, [0, 40]");
        return false;
      }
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
          return false;
        }
        declared += letter;
      }
    }

    PictureFrame frame;
    frame.top = 1;
    frame.left = 1;
    frame.first_row = 1;
    frame.last_row = 255;
    frame.last_column = line_width;
    frame.text_limit = kReportTextLimit;
    frame.report = true;
    frame.what = "section";
    Picture picture;
    bool fine = read_picture(source_, table, "picture", where, frame, declared, &picture);
    if (picture.rows == 0 && table.get("picture") != nullptr) {
      source_.problem(table.get("picture"), where, "picture",
                      "section " + std::to_string(number) +
                          " has no lines: its picture needs at least one (a blank line counts)");
      return false;
    }
    if (picture.rows > 255) {
      source_.problem(table.get("picture"), where, "picture",
                      "a section has at most 255 lines, not " + std::to_string(picture.rows));
      return false;
    }

    records->push_back(report_section_record(section, offsets.empty() ? 'N' : 'R',
                                             static_cast<uint8_t>(picture.rows)));
    if (!offsets.empty()) records->push_back(report_across_record(section, offsets));
    for (const PictureText& text : picture.texts) {
      records->push_back(report_text_record(section, static_cast<uint8_t>(text.row),
                                            static_cast<uint8_t>(text.column), text.text));
    }
    for (const PictureLine& line : picture.lines) {
      records->push_back(report_rule_record(section, static_cast<uint8_t>(line.row),
                                            static_cast<uint8_t>(line.column),
                                            static_cast<uint8_t>(line.end_column), '-'));
    }

    std::vector<char> order;
    for (const PicturePlace& place : picture.places) {
      if (std::find(order.begin(), order.end(), place.mark) == order.end()) order.push_back(place.mark);
    }
    const std::string marks_where = SourceReader::join(where, "marks");
    for (char letter : declared) {
      if (std::find(order.begin(), order.end(), letter) == order.end()) {
        source_.problem(marks->get(std::string(1, letter)), marks_where, std::string(1, letter),
                        "this mark has no place in the picture (a word of " +
                            std::string(1, letter) + "'s as wide as the field)");
        fine = false;
      }
    }
    for (char letter : order) {
      const toml::node* node = marks->get(std::string(1, letter));
      const toml::table* spec = node == nullptr ? nullptr : node->as_table();
      const std::string key = SourceReader::join(marks_where, std::string(1, letter));
      if (spec == nullptr) {
        source_.problem(node, marks_where, std::string(1, letter),
                        "a mark is a table such as { field = 1, type = \"T\" }");
        fine = false;
        continue;
      }
      ReportField field;
      if (!read_mark(*spec, key, section, &field)) {
        fine = false;
        continue;
      }
      // A mark placed more than once prints the same value at each place.
      for (const PicturePlace& place : picture.places) {
        if (place.mark != letter) continue;
        ReportField placed = field;
        placed.row = static_cast<uint8_t>(place.row);
        placed.column = static_cast<uint8_t>(place.column);
        placed.width = static_cast<uint8_t>(place.width);
        std::string why;
        if (!field_width_fits(placed.type, placed.width, placed.decimals, &why)) {
          source_.problem_line(place.line, key, "field " + std::to_string(placed.number) + ": " + why);
          fine = false;
          continue;
        }
        if (placed.source == 'D' && dictionary_ != nullptr && placed.module == module_ &&
            !file_field_fits(*dictionary_, placed.file_number, placed.record_type, placed.number,
                             placed.type, placed.width, &why)) {
          source_.problem_line(place.line, key, why);
          fine = false;
          continue;
        }
        records->push_back(report_field_record(placed));
      }
    }
    return fine;
  }

  bool read_mark(const toml::table& spec, const std::string& where, uint8_t section,
                 ReportField* f) {
    source_.check_keys(spec, where, {"field", "type", "file", "record", "module", "decimals",
                                     "sign", "rounding", "flag", "class"});
    int64_t number = 0, file = 0, record = 2, decimals = 0, class_n = 0;
    bool sign = true;
    bool fine = source_.integer(spec, "field", where, 1, 65535, &number);
    fine = source_.letter(spec, "type", where, "DFIJLTY", &f->type) && fine;
    fine = source_.integer(spec, "file", where, 0, 99, &file, false, 0) && fine;
    fine = source_.integer(spec, "record", where, 1, 2, &record, false, 2) && fine;
    fine = source_.text(spec, "module", where, 4, &f->module, false, module_) && fine;
    fine = source_.integer(spec, "decimals", where, 0, 15, &decimals, false, 0) && fine;
    fine = source_.boolean(spec, "sign", where, &sign, false, true) && fine;
    fine = source_.letter(spec, "rounding", where, "NUT", &f->rounding, false, 'N') && fine;
    fine = source_.letter(spec, "flag", where, "NZDF", &f->flag, false, 'N') && fine;
    fine = source_.integer(spec, "class", where, 0, 5, &class_n, false, 0) && fine;
    if (!fine) return false;
    if (decimals != 0 && f->type != 'D' && f->type != 'F') {
      source_.problem(spec.get("decimals"), where, "decimals",
                      "only amounts (type D or F) have decimals");
      return false;
    }
    const bool has_sign_column = f->type == 'D' || f->type == 'F' || f->type == 'I' || f->type == 'L';
    f->section = section;
    f->number = static_cast<uint16_t>(number);
    f->file_number = static_cast<uint8_t>(file);
    f->record_type = static_cast<uint8_t>(record);
    f->source = file == 0 ? 'V' : 'D';
    f->decimals = static_cast<uint8_t>(decimals | (has_sign_column && !sign ? 0x80 : 0));
    f->decimals_class = static_cast<uint8_t>(class_n);
    return true;
  }

  SourceReader& source_;
  std::string module_;
  const Dictionary* dictionary_;
  bool ok_ = true;
};

}  // namespace

bool compile_reports_source(SourceReader& source, const BuildTarget& target) {
  const std::string& stem = source.document().stem();
  const std::string module = stem.substr(0, 4);
  const std::string company = stem.substr(4, 2);
  std::vector<ReportLayout> reports;
  const std::unique_ptr<Dictionary> dictionary = module_dictionary(target, module);
  ReportsCompiler compiler(source, module, dictionary.get());
  if (!compiler.compile(&reports)) return false;
  std::string error;
  if (write_report_formats(target.output, module, company, reports, &error) != 0) {
    source.problem_at(nullptr, "", "the report formats file cannot be written: " + error);
    return false;
  }
  return true;
}
