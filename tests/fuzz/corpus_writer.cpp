// Writes the committed seed corpora of the file readers' fuzz targets:
// valid files made by the kit's writers (and a few with the faults the
// engine must survive), each behind the choice bytes its target reads
// first. Run it by hand when a file format or a target's input changes:
//
//   build/tests/fuzz_corpus_writer tests/fuzz/corpus
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "config_file_writer.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "definitions_writer.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "path_table_writer.h"
#include "payroll/system_defaults.h"
#include "payroll_fixture.h"
#include "record_file_writer.h"
#include "report_formats_writer.h"
#include "station_fixture.h"
#include "system/bytes.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file byte for byte; binary mode keeps control bytes as they stand. A path that
// cannot be opened gives an empty vector, not an error, so callers see a missing file as one of no
// bytes.
Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The choice bytes go straight in front of the file's bytes with no separator or count between
// them, so the number of choices must be just what the target takes before it reads the rest as a
// file.
void put_seed(const std::string& corpus, const std::string& target, const std::string& name,
              const Bytes& choices, const Bytes& file) {
  const std::string directory = corpus + "/" + target;
  // The result is ignored because the directory is usually there from an earlier seed or run. Only
  // the last level is made, so the corpus directory has to exist first.
  mkdir(directory.c_str(), 0777);
  std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(choices.data()), static_cast<std::streamsize>(choices.size()));
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// An index of 4-byte numbers (K = 8) in nodes of four keys, the values
// inserted through insert_key.
Bytes number_index(const TempDir& dir, const std::vector<uint32_t>& values, int32_t capacity) {
  // The process state has to be ready before the file is opened by hand and insert_key works on
  // its handle.
  kit_prepare_process();
  IndexFileShape shape;
  shape.key_length = 8;
  shape.max_keys = 4;
  shape.node_length = static_cast<uint16_t>(node_length_for(4, 8));
  shape.max_height = 8;
  shape.capacity = capacity;
  const std::string path = dir.file("NUMBERS.DAT");
  write_index_file(path, shape, true);
  HandFile file;
  file.path = path;
  file.file_number = 2;
  file.record_length = shape.node_length;
  file.file_kind = 'K';
  file.fields = {{1, kControlRecordType, 'L', 4, kChangedNotKey}};
  int16_t handle = -1;
  // When the open fails, nothing is inserted and the caller gets the index just as
  // write_index_file left it.
  if (open_file_by_hand(file, kOpenShared, &handle) == 0) {
    for (const uint32_t v : values) {
      // The value fills both halves of the key, high byte first, so 10 becomes 00 00 00 0A 00 00
      // 00 0A and comparing keys byte by byte orders them as numbers.
      uint8_t key[8];
      put_be32(key, v);
      put_be32(key + 4, v);
      insert_key(key, handle);
    }
    // The handle is closed before the file is read back below, so that the bytes are taken once
    // the engine has finished with them.
    close_file_by_hand(handle);
  }
  return file_bytes(path);
}

// A record file of 32-byte records with texts in some of them.
Bytes text_records(const TempDir& dir, int32_t capacity, const std::vector<std::string>& texts) {
  // The empty file is written to disk, but the texts and the new header go only into the copy in
  // memory. Texts must not outnumber the capacity, as each is placed without a check.
  const std::string path = dir.file("RECORDS.DAT");
  write_record_file(path, RecordFileShape{32, capacity}, true);
  Bytes bytes = file_bytes(path);
  int32_t r = 1;
  for (const std::string& text : texts) {
    // Record 0 is the header, so the texts start at record 1: the first lies at byte 32, the third
    // at byte 96.
    uint8_t* record = bytes.data() + static_cast<size_t>(r) * 32;
    // Blanks first, then the text over them: "ALPHA" is followed by 27 blanks, and a text longer
    // than 32 bytes is cut so that it cannot run into the next record.
    std::memset(record, ' ', 32);
    std::memcpy(record, text.data(), text.size() < 32 ? text.size() : 32);
    ++r;
  }
  // The header is decoded, changed and encoded again so that its other values stay. The texts
  // leave no gaps, so the count and the highest record agree: three texts give 3, 3 and next free
  // 4, none gives 0, 0 and 1.
  RecordHeader header = decode_record_header(bytes.data());
  header.records_in_use = static_cast<int32_t>(texts.size());
  header.highest_in_use = static_cast<int32_t>(texts.size());
  header.next_free = static_cast<int32_t>(texts.size()) + 1;
  encode_record_header(header, bytes.data());
  return bytes;
}

// Stores a number high byte first, and leaves the bytes alone when they end before its fourth
// byte, as they would after a read that gave nothing.
void set_be32(Bytes& bytes, size_t at, int32_t value) {
  if (bytes.size() >= at + 4) put_be32(bytes.data() + at, static_cast<uint32_t>(value));
}

void storage_engine_seeds(const std::string& corpus, const TempDir& dir) {
  std::vector<uint32_t> twenty;
  // The values are 10, 20 and so on to 200, so the steps below find 30 and 40 in the tree while 55
  // is new to it.
  for (uint32_t v = 1; v <= 20; ++v) twenty.push_back(v * 10);
  const Bytes empty = number_index(dir, {}, 16);
  // Both calls write the same NUMBERS.DAT; the first image is already a copy in memory and is not
  // touched by the second.
  const Bytes tree = number_index(dir, twenty, 32);
  Bytes free_root = tree;
  const uint16_t node = static_cast<uint16_t>(node_length_for(4, 8));
  const int32_t root = get_be32s(tree.data() + index_header::kRoot);
  // A node's place is its number times the node length. Overwriting the first six bytes there puts
  // the free mark on a node the header still names as the root.
  std::memset(free_root.data() + static_cast<size_t>(root) * node, 0xFF, 6);
  set_be32(free_root, index_header::kNextFree, 1);
  Bytes far_capacity = tree;
  // The largest 32-bit signed number, far beyond the 32 nodes the index was made for, while the
  // file keeps its true size.
  set_be32(far_capacity, index_header::kCapacity, 0x7FFFFFFF);

  // key_index: node length, steps, five bytes a step, the index file.
  const Bytes steps = {0x00, static_cast<uint8_t>(node), 5,
                       0, 0, 0, 0, 55,    // insert 55
                       4, 0, 0, 0, 30,    // find at or after 30
                       2, 0, 0, 0, 30,    // delete 30
                       3, 0, 0, 0, 40,    // replace 40
                       5, 0, 0, 0, 0,     // find after
                       6, 0xFF, 0, 0, 0}; // find before
  // The same steps run on all four indexes. Their node length has a fixed high byte of 0, so the
  // length from node_length_for must fit in one byte.
  put_seed(corpus, "key_index", "empty_index", steps, empty);
  put_seed(corpus, "key_index", "two_levels", steps, tree);
  put_seed(corpus, "key_index", "root_carries_the_free_mark", steps, free_root);
  put_seed(corpus, "key_index", "capacity_beyond_the_file", steps, far_capacity);

  // record_file: record length - 16, steps, three bytes a step, the file.
  const Bytes record_steps = {16, 7, 0, 0, 1, 2, 10, 0, 3, 9, 1, 4, 10, 2, 8, 0, 3,
                              6, 0, 1, 9, 0, 0, 5, 12, 0};
  // These records are 32 bytes long, which the first choice byte gives as 32 - 16 = 16; the two
  // must change together.
  const Bytes records = text_records(dir, 8, {"ALPHA", "BRAVO", "CHARLIE"});
  Bytes far_records = records;
  set_be32(far_records, record_header::kCapacity, 0x7FFFFFFF);
  set_be32(far_records, record_header::kNextFree, 0x7FFFFFFF);
  put_seed(corpus, "record_file", "three_records", record_steps, records);
  put_seed(corpus, "record_file", "empty", record_steps, text_records(dir, 8, {}));
  put_seed(corpus, "record_file", "capacity_beyond_the_file", record_steps, far_records);

  // integrity: the length (0: told from the file), how, the file.
  put_seed(corpus, "integrity", "index", {0, 0, 1}, tree);
  put_seed(corpus, "integrity", "index_hex", {0, static_cast<uint8_t>(node), 5}, free_root);
  put_seed(corpus, "integrity", "records", {0, 0, 2}, records);
  // The length is stated as 32 here, while the index seed after it gives 0 and leaves the length
  // to be told from a file whose capacity is false.
  put_seed(corpus, "integrity", "records_far_capacity", {0, 32, 0}, far_records);
  put_seed(corpus, "integrity", "index_far_capacity", {0, 0, 0}, far_capacity);
}

DefinitionsDescription module_description() {
  DefinedFile data;
  data.number = 1;
  data.record_length = 64;
  // The keys name files 2 and 3 below. The fields marked P and S are texts of 6 and 10 bytes, and
  // the single field of each index file has the same type and length, so these must be kept in
  // step.
  data.keys = {DefinedKey{2, 'P'}, DefinedKey{3, 'S'}};
  data.fields = {DefinedField{1, 'Y', 16, 'X', 1}, DefinedField{2, 'L', 4, 'X', 1},
                 DefinedField{1, 'T', 6, 'P', 2},  DefinedField{2, 'T', 10, 'S', 2},
                 DefinedField{3, 'D', 8, 'X', 2},  DefinedField{4, 'F', 4, 'X', 2},
                 DefinedField{5, 'I', 2, 'X', 2},  DefinedField{6, 'J', 4, 'X', 2},
                 DefinedField{7, 'L', 4, 'X', 2},  DefinedField{8, 'Y', 3, 'X', 2}};
  DefinedFile primary;
  primary.number = 2;
  primary.kind = 'K';
  primary.record_length = 62;
  primary.fields = {DefinedField{1, 'T', 6, 'X', 1}};
  // Copied once the primary index is complete, so kind and record length carry over and only the
  // number and the field differ.
  DefinedFile secondary = primary;
  secondary.number = 3;
  secondary.fields = {DefinedField{2, 'T', 10, 'X', 1}};
  DefinitionsDescription description;
  description.files = {data, primary, secondary};
  // The definitions target writes a path table of two entries, both its data directory, so 2 is
  // the highest index that leads anywhere there.
  description.work_file_path_index = 2;
  return description;
}

void definitions_seeds(const std::string& corpus) {
  const Bytes image = definitions_image(module_description());
  // Choice 0x07 opens files 1, 2 and 3 without reference flags, at terminal 3.
  put_seed(corpus, "definitions", "three_files", {0x07, 3}, image);
  // 0x09 sets bits 0 and 3: file 1 alone, with its reference flag.
  put_seed(corpus, "definitions", "reference_data_file", {0x09, 0}, image);
  // 0x06 opens files 2 and 3 without the data file; 31 is the highest terminal number the target
  // can reach.
  put_seed(corpus, "definitions", "indexes_only", {0x06, 31}, image);
}

StationRecord test_station() {
  StationRecord s;
  s.description = xterm_station::kDescription;
  s.clear_screen = xterm_station::kClearScreen;
  for (int n = 0; n < 7; ++n) s.attributes[static_cast<size_t>(n)] = xterm_station::kAttributeSequences[n];
  for (int k = 0; k < 16; ++k) s.keys[static_cast<size_t>(k)] = xterm_keys::kSlots[k];
  s.cursor_prefix = xterm_station::kCursorPrefix;
  s.cursor_separator = xterm_station::kCursorSeparator;
  s.cursor_suffix = xterm_station::kCursorSuffix;
  s.row_offset = xterm_station::kRowOffset;
  s.column_offset = xterm_station::kColumnOffset;
  s.coordinate_form = xterm_station::kCoordinateForm;
  s.working_date = xterm_station::kWorkingDate;
  s.last_update_date = xterm_station::kWorkingDate;
  return s;
}

void tables_seeds(const std::string& corpus) {
  // In this target the first choice byte tells which table follows, 0 to 4 in the order written
  // here, and the other two pick what to look up in it.
  put_seed(corpus, "tables", "path_table", {0, 1, 2},
           path_table_image({"/tmp/qx/data/", "/tmp/qx/work/"}));

  ReportLayout report;
  report.program = 22;
  report.report = 1;
  report.title = "Employee List";
  report.records = {report_section_record(1, 'N', 2), report_text_record(1, 1, 1, "Employee"),
                    report_rule_record(1, 2, 1, 40, '-')};
  ReportField field;
  field.section = 1;
  field.row = 1;
  field.column = 20;
  field.number = 1;
  field.width = 10;
  report.records.push_back(report_field_record(field));
  // Choices 22 and 1 are the program and report numbers set above, so the lookup has a layout to
  // find.
  put_seed(corpus, "tables", "report_formats", {1, 22, 1}, report_formats_image({report}));

  ConfigFile config;
  config.stations[0] = test_station();
  config.stations[3] = test_station();
  // Only station 3 differs in its screen access. Both configuration seeds hold the same image, and
  // the second choice byte, 0 or 3, selects the station.
  config.stations[3].screen_access = 2;
  put_seed(corpus, "tables", "configuration", {2, 0, 0}, config_file_image(config));
  put_seed(corpus, "tables", "configuration_direct_screen", {2, 3, 0}, config_file_image(config));

  ApplicationModule payroll = ApplicationModule::all_terminals("QXPR", "01");
  // Entry 5 departs from the others, and the seed's second choice byte is 5 to reach it.
  payroll.companies[5] = "02";
  put_seed(corpus, "tables", "application_table", {3, 5, 0},
           application_table_image({payroll, ApplicationModule::all_terminals("QXAR", "01")}));

  CompanyFile company;
  company.code = "01";
  company.name = "First Company";
  company.address = {"1 Main Street", "Springfield", "", ""};
  company.module_title = "Payroll";
  company.all_programs_from(1);
  // Set after all_programs_from, so this value stands whatever that call put there; choice byte 22
  // points at the same entry.
  company.authorization[22] = 12345;
  put_seed(corpus, "tables", "company_file", {4, 22, 50}, company_file_image(company));
}

// Record 0 of the payroll fixture's employee file with the defaults set
// up: decimals, no links, the benefit lists in use.
Bytes payroll_control_record() {
  PayrollFixture payroll;
  {
    // The inner block ends the file object's life before the data file is read from disk below.
    PayrollFile employees(kEmployeeFile);
    // The control record is read first so that the write at the end keeps the values not set here.
    employees.read_control();
    employees.set_byte(1, defaults_field::kSetUpMark, 1);
    employees.set_text(1, defaults_field::kLedgerCompany, "00");
    employees.set_text(1, defaults_field::kReceivablesCompany, "00");
    employees.set_text(1, defaults_field::kNoticeFlag, "N");
    employees.set_byte(1, defaults_field::kDecimals1, 2);
    employees.set_byte(1, defaults_field::kDecimals2, 3);
    employees.set_text(1, defaults_field::kList1InUse, "Y");
    employees.set_text(1, defaults_field::kList2InUse, "Y");
    employees.write_control();
  }
  const Bytes file = file_bytes(payroll.data_directory() + "QXPR0101.DAT");
  const RecordHeader header = decode_record_header(file.data());
  // The file holds record 0 and as many records as its capacity, so its size divided by capacity +
  // 1 is one record: 288 bytes at capacity 8 give 32. A negative capacity gives length 0, which
  // also keeps -1 from dividing by zero.
  const size_t length = header.capacity >= 0 ? file.size() / (static_cast<size_t>(header.capacity) + 1) : 0;
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

void system_defaults_seeds(const std::string& corpus) {
  const Bytes record = payroll_control_record();
  // Keys by their number in the target's table: 0 D, 1 C, 2 B, 3 Enter,
  // 4 Up, 6 Esc, 7 Y, 8 N, 9 "1".
  put_seed(corpus, "system_defaults", "menu_and_quit", {0}, record);
  // The first byte counts the keys after it. Here 7 keys follow: D, "1", four times Enter, then Y.
  put_seed(corpus, "system_defaults", "decimals", {7, 0, 9, 3, 3, 3, 3, 7}, record);
  // Six keys: C, four times Enter, then N.
  put_seed(corpus, "system_defaults", "change", {6, 1, 3, 3, 3, 3, 8}, record);
  // Six keys: B, Enter, "1", Enter, Up, then Esc.
  put_seed(corpus, "system_defaults", "benefits", {6, 2, 3, 9, 3, 4, 6}, record);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-DIR\n", argv[0]);
    return 2;
  }
  const std::string corpus = argv[1];
  // Made before any seed is written, since put_seed adds only the target's directory below it. The
  // parent directory must already exist.
  mkdir(corpus.c_str(), 0777);
  TempDir dir;
  storage_engine_seeds(corpus, dir);
  definitions_seeds(corpus);
  tables_seeds(corpus);
  system_defaults_seeds(corpus);
  return 0;
}
