// qxkit check DIR: the whole installation in DIR, which serves as AUSER and
// AFILES. What a station needs first is checked first: the configuration
// file and the application table, then for every module and company the
// table names (and every company file and definitions file present) the
// company file, the definitions and each data file and key index they
// describe with the key check, the path table entries those files use, and
// last the screen, report, message and help files. Files are read through
// the service table, and through the system's own loaders where it has them
// (company record, definitions, path table, screen and report formats).
#include "kit_check_installation.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "control/navigation.h"
#include "control/program_init.h"
#include "control/program_table.h"
#include "datafiles/definitions.h"
#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/path_table.h"
#include "forms/help.h"
#include "forms/messages.h"
#include "kit_check_installation_internal.h"
#include "kit_check_keys.h"
#include "kit_command_line.h"
#include "kit_key_files.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/region_locks.h"
#include "system/station_config.h"

namespace {

// Looked up directly in the installation directory. Together with the application table's name it
// also helps decide whether a directory is an installation at all.
constexpr const char* kConfigurationFile = "UTCONFIG.DAT";
// Bounds the terminal numbers, 0 to 31, both in the configuration file (one record per terminal)
// and in an application table record (one company code per terminal).
constexpr int kStations = 32;
constexpr int kCompanyRecords = 3;  // company record, program bytes, authorization codes
// This value in a definitions record's file number means the record describes station work files.
// Such a record only contributes its path index and is not checked as a data file.
constexpr uint8_t kWorkFileRecord = 0xFF;
// A file's key table is read as up to seven two-byte pairs, the index file's number followed by
// the kind of key.
constexpr int kKeyPairs = 7;

// The pair from which the names of a company's files are built: module QXPR and company 01 give
// QXPR01DS.DAT and QXPR01FR.DAT.
struct ModuleCompany {
  std::string module;
  std::string company;
  // Orders by module, then by company, so that std::set keeps one entry per pair. A company found
  // both in the application table and by its file name is therefore checked once.
  bool operator<(const ModuleCompany& other) const {
    return module != other.module ? module < other.module : company < other.company;
  }
};

// Where each path index is used: "QXPR01FR.DAT file 3" and the like.
using PathUses = std::map<int, std::vector<std::string>>;

// Sets AFILES for its lifetime, and puts it back as it was.
class FilesDirectory {
 public:
  // The old value is copied before setenv, because the pointer getenv returned may not stay valid
  // once the variable changes. had_ keeps a variable that was set to nothing apart from one that
  // was not set.
  explicit FilesDirectory(const std::string& directory) {
    if (const char* value = std::getenv("AFILES")) {
      had_ = true;
      saved_ = value;
    }
    setenv("AFILES", directory.c_str(), 1);
  }
  ~FilesDirectory() {
    if (had_) {
      setenv("AFILES", saved_.c_str(), 1);
    } else {
      unsetenv("AFILES");
    }
  }
  // A copy would restore AFILES a second time, possibly while another object still relies on the
  // value it set.
  FilesDirectory(const FilesDirectory&) = delete;
  FilesDirectory& operator=(const FilesDirectory&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Takes the bytes up to the first zero, or the full width when there is none, so a field need not
// be terminated. Callers pass one byte more than the code they expect: a two-character code read
// with width 3 gives size 2 only if a zero follows, and an overlong one gives size 3 and is
// noticed.
std::string text_of(const uint8_t* bytes, size_t width) {
  size_t n = 0;
  while (n < width && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Names of DIR of the form MMMMCC<suffix> (suffix "DS.DAT", "FR.DAT", ...).
std::set<ModuleCompany> files_named(const std::string& directory, const std::string& suffix) {
  std::set<ModuleCompany> found;
  // With the error code, a directory that cannot be opened gives an empty set instead of an
  // exception.
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = item.path().filename().string();
    // The length is tested first because compare would throw for a name shorter than six
    // characters. For suffix FR.DAT the name must have 12 characters: QXPR01FR.DAT passes and
    // gives module QXPR and company 01. The comparison is case-sensitive.
    if (name.size() != 6 + suffix.size() || name.compare(6, suffix.size(), suffix) != 0) continue;
    found.insert({name.substr(0, 4), name.substr(4, 2)});
  }
  return found;
}

std::string company_file(const ModuleCompany& m) { return m.module + m.company + "DS.DAT"; }
std::string definitions_file(const ModuleCompany& m) { return m.module + m.company + "FR.DAT"; }

// The configuration file: whole 810-byte records, and at least one station
// set up (a station that is "UNDEFINED" or blank goes to the set-up program).
void check_configuration(InstallationCheck& check) {
  if (!check.exists(kConfigurationFile)) {
    check.fault(kConfigurationFile, "missing: no station can start");
    return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(check.path(kConfigurationFile), ec);
  // An empty file passes this test, since 0 is a multiple of the record length. It is then
  // reported at the end, as a file in which no station is set up.
  if (ec || size % kStationRecordLength != 0) {
    check.fault(kConfigurationFile, std::to_string(size) + " bytes is not a whole number of " +
                                        std::to_string(kStationRecordLength) + "-byte records");
    return;
  }
  CheckedFile file(check, kConfigurationFile, 0);
  if (!file.ok) return;
  const int32_t records = static_cast<int32_t>(size / kStationRecordLength);
  int set_up = 0;
  uint8_t record[kStationRecordLength];
  // Terminal t has record t + 1, and record 0 is not looked at. A file of 2430 bytes holds three
  // records, so terminals 0 and 1 are read. Records beyond the last terminal are ignored.
  for (int t = 0; t < kStations && t + 1 < records; ++t) {
    if (sys_read(record, t + 1, kStationRecordLength, file.handle) != 0) {
      check.fault(kConfigurationFile, "station record of terminal " + std::to_string(t) +
                                          " cannot be read");
      // One unreadable record does not stop the count, so the stations after it are still looked
      // at.
      continue;
    }
    // An empty description counts as blank too, because find_first_not_of returns npos for an
    // empty string as well as for one of spaces only.
    const std::string description = text_of(record + station::kDescription, kStationTextWidth);
    if (description == "UNDEFINED" ||
        description.find_first_not_of(' ') == std::string::npos) {
      continue;
    }
    ++set_up;
  }
  if (set_up == 0) check.fault(kConfigurationFile, "no station is set up");
}

// The application table: the module and company of every terminal.
std::set<ModuleCompany> check_application_table(InstallationCheck& check) {
  // Stays empty when the table is missing or its structure is faulty. The caller then depends on
  // the company and definitions files it finds by name.
  std::set<ModuleCompany> used;
  if (!check.exists(kApplicationTableName)) {
    check.fault(kApplicationTableName, "missing: no station has a company");
    return used;
  }
  CheckedFile file(check, kApplicationTableName, kApplicationRecordLength);
  if (!file.ok || !file.check_structure()) return used;
  uint8_t record[kApplicationRecordLength];
  for (int32_t r = 1; r <= file.highest; ++r) {
    // A record that cannot be read has already been reported by read, and a deleted one holds no
    // module. Both are passed over and the next record is tried.
    if (!file.read(r, record) || is_deleted_marker(record, sizeof record)) continue;
    // Five bytes are read for a four-letter code, so a code that runs on without a zero byte gives
    // five characters and is refused below.
    const std::string module = text_of(record + application_record::kModuleCode, 5);
    if (module.size() != 4) {
      check.fault(kApplicationTableName,
                  "record " + std::to_string(r) + " holds no four-letter module code");
      continue;
    }
    // One record serves one module and holds the company codes side by side, kCompanyWidth bytes
    // apart, in the order of the terminals.
    for (int t = 0; t < kStations; ++t) {
      const std::string company = text_of(
          record + application_record::kCompanyCodes + application_record::kCompanyWidth * t, 3);
      // An empty code or 00 means that this terminal has no company in this module, which is not a
      // fault.
      if (company.empty() || company == "00") continue;
      if (company.size() != 2) {
        check.fault(kApplicationTableName, "module " + module + ", terminal " +
                                               std::to_string(t) + ": company code \"" + company +
                                               "\" is not two characters");
        continue;
      }
      used.insert({module, company});
    }
  }
  return used;
}

// The company file: its three records, the company record through the
// program initialisation's loader.
void check_company_file(InstallationCheck& check, const ModuleCompany& m) {
  const std::string name = company_file(m);
  CheckedFile file(check, name, 0);
  if (!file.ok) return;
  // The program initialisation reads record 0, navigation record 1 and the
  // authorization check record 2.
  uint8_t record[kCompanyRecordLength];
  // The order matters twice. In a file that is too short the highest record fails first and gives
  // a single fault. And record 0 is read last, so the buffer still holds the company record when
  // its code is compared below; counting upwards would leave record 2 there.
  for (int r = kCompanyRecords - 1; r >= 0; --r) {
    if (sys_read(record, r, kCompanyRecordLength, file.handle) != 0) {
      check.fault(name, "record " + std::to_string(r) + " (of " + std::to_string(kCompanyRecords) +
                            ") cannot be read");
      return;
    }
  }
  // The raw reads above only show that the bytes are there. This call shows that the program's own
  // loader accepts the record for this module and company.
  const int16_t result = load_company_record(m.module.c_str(), m.company.c_str());
  if (result != 0) {
    check.fault(name, "the company record does not load: " + kit_code_text(result));
    return;
  }
  // Catches a company file that was copied or renamed from another company: it loads without an
  // error, but carries the other company's code.
  const std::string code = text_of(record + company_field::kCode, 3);
  if (code != m.company) {
    check.fault(name, "its company record is for company \"" + code + "\", not " + m.company);
  }
}

// What is kept of a definitions record of type 0, so that the definitions file can be closed
// before the files it describes are opened.
struct DefinedFileRecord {
  int number = 0;
  char kind = 0;
  uint16_t record_length = 0;
  std::vector<int> keyed_indexes;  // index files of its 'P' and 'S' keys
};

// An index file that no data file's 'P' or 'S' key covers: its structure.
void check_lone_index(InstallationCheck& check, const ModuleCompany& m, const DefinedFileRecord& f) {
  const std::string name = kit_file_name(KitDataFile{check.directory, m.module, m.company, 0}, f.number);
  // Starts at -1, so that a result of 0 without an opened file is also recognised as a failure.
  int16_t handle = -1;
  // open_files takes no count; the default entry after the real one ends the list.
  FileListEntry list[2] = {FileListEntry{static_cast<int16_t>(-f.number), 1, kOpenShared, &handle},
                           FileListEntry{}};
  const int16_t result = open_files(m.module.c_str(), m.company.c_str(), list);
  if (result != 0 || handle < 0) {
    // The code's text is added only for a result above 0. For other failures the message just
    // names the definitions file the open went through.
    check.fault(name, "cannot be opened through " + definitions_file(m) +
                          (result > 0 ? ": " + kit_code_text(result) : ""));
    return;
  }
  ++check.files_checked;
  for (const std::string& finding : check_key_index(handle, f.record_length).findings) {
    check.fault(name, finding);
  }
  // list has to stay in scope until here, as the same entries that opened the index are used to
  // close it.
  close_files(list);
}

// The definitions file, and (with_files) every file it describes.
void check_definitions(InstallationCheck& check, const ModuleCompany& m, bool with_files,
                       PathUses* paths) {
  // Works in two stages. The records are read in full, collecting the files and adding their path
  // uses to paths; then, if with_files is set, the files themselves are checked. A structure fault
  // or an unreadable record ends the function before the second stage.
  const std::string name = definitions_file(m);
  std::vector<DefinedFileRecord> files;
  {
    // The enclosing block closes the definitions file before the second stage, where fresh_process
    // empties the open-file table.
    CheckedFile file(check, name, kDefinitionRecordLength);
    if (!file.ok || !file.check_structure()) return;
    uint8_t record[kDefinitionRecordLength];
    // Lies below the smallest possible key, so the first record cannot be out of order.
    int previous = -1;
    for (int32_t r = 1; r <= file.highest; ++r) {
      if (!file.read(r, record)) return;
      // File number and record type joined into one number, so records sort by file and then by
      // type. File 2, type 1 gives 513 and file 3, type 0 gives 768; the reverse order is a fault.
      // Equal keys are accepted.
      const int key = record[file_record::kFileNumber] * 256 + record[file_record::kRecordType];
      if (key < previous) {
        check.fault(name, "record " + std::to_string(r) +
                              " is out of order: the loader's search would not find every file");
      }
      previous = key;
      // Only type 0 records describe a file. The others take part in the order test above and are
      // then skipped.
      if (record[file_record::kRecordType] != 0) continue;
      const int path_index = record[file_record::kPathIndex];
      if (record[file_record::kFileNumber] == kWorkFileRecord) {
        (*paths)[path_index].push_back(name + " (station work files)");
        continue;
      }
      DefinedFileRecord f;
      f.number = record[file_record::kFileNumber];
      f.kind = static_cast<char>(record[file_record::kFileKind]);
      f.record_length = get_be16(record + file_record::kRecordLength);
      // The pairs are read until an index number of 0 or 255 ends the table early. The pairs 4
      // 'P', 5 'S', 0 give the indexes 4 and 5; a pair of another kind is passed over without
      // ending the loop.
      for (int k = 0; k < kKeyPairs; ++k) {
        const uint8_t index = record[file_record::kKeyTable + 2 * k];
        const char kind = static_cast<char>(record[file_record::kKeyTable + 2 * k + 1]);
        if (index == 0 || index == 0xFF) break;
        if (kind == kPrimaryKey || kind == kSecondaryKey) f.keyed_indexes.push_back(index);
      }
      (*paths)[path_index].push_back(name + " file " + std::to_string(f.number));
      files.push_back(f);
    }
  }

  // By now the path uses are recorded and the order of the records is checked, neither of which
  // needs the described files.
  if (!with_files) return;
  // Index files that belong to a data file. The loop over data files fills this set completely
  // before the second loop reads it, because a file's place in the list does not tell whether a
  // data file names it.
  std::set<int> covered;
  for (const DefinedFileRecord& f : files) {
    if (f.kind != kDataFileKind) continue;
    // Done before the key check runs, so an index whose data file fails the check is not examined
    // again as a lone one.
    covered.insert(f.keyed_indexes.begin(), f.keyed_indexes.end());
    fresh_process();
    KitKeyCheck keys;
    std::string error;
    const KitDataFile data{check.directory, m.module, m.company, f.number};
    const int result = kit_check_keys(data, &keys, &error);
    // Counts the data file and its indexes together: a data file with two keyed indexes adds 3.
    // They are counted whatever the result was.
    check.files_checked += 1 + static_cast<int>(f.keyed_indexes.size());
    // With this result the reason is in error rather than in the findings. It is added as it
    // stands, without a file name put in front by fault.
    if (result == kKitExitUsage) {
      check.faults.push_back(error);
      continue;
    }
    check.faults.insert(check.faults.end(), keys.findings.begin(), keys.findings.end());
  }
  for (const DefinedFileRecord& f : files) {
    // What remains are files of another kind that no data file's key table names.
    if (f.kind == kDataFileKind || covered.count(f.number) != 0) continue;
    fresh_process();
    check_lone_index(check, m, f);
  }
  // Leaves no state of the last file behind for the next company's definitions.
  fresh_process();
}

// Every path index a definitions file uses names a directory that exists.
void check_path_table(InstallationCheck& check, const PathUses& paths) {
  if (!check.exists(kPathTableName)) {
    check.fault(kPathTableName, "missing: no data file can be found");
    return;
  }
  {
    // The block closes the table again before find_path looks up entries in it.
    CheckedFile file(check, kPathTableName, kPathRecordLength);
    if (!file.ok || !file.check_structure()) return;
  }
  for (const auto& [index, users] : paths) {
    // find_path fills this buffer. An empty name in it stands for the current directory, which is
    // why "." is tested in that case below.
    char directory[kPathRecordLength];
    const int16_t result = find_path(static_cast<int16_t>(index), directory);
    // Names the first user and counts the rest: three users give "(used by QXPR01FR.DAT file 3 and
    // 2 more)". The list has at least one element, since an index enters the map only when a user
    // is added to it.
    const std::string used_by = " (used by " + users.front() +
                                (users.size() > 1 ? " and " + std::to_string(users.size() - 1) +
                                                        " more)"
                                                  : ")");
    if (result == kPathNotInTable) {
      check.fault(kPathTableName, "path index " + std::to_string(index) + " is not in the table" +
                                      used_by);
    } else if (result != 0) {
      check.fault(kPathTableName, "path index " + std::to_string(index) +
                                      " cannot be read: " + kit_code_text(result));
    } else if (!is_directory(directory[0] != 0 ? directory : ".")) {
      check.fault(kPathTableName, "path index " + std::to_string(index) + " names " + directory +
                                      ", which is not a directory" + used_by);
    }
  }
}

// The program numbers of this executable's own programs, which must have
// their screens.
std::vector<uint8_t> resident_programs() {
  std::vector<uint8_t> numbers;
  // The table ends at the row without a name. A row without an entry point is skipped, so its
  // program is not required to have screens.
  for (const ProgramEntry* row = ProgramTable; row->name != nullptr; ++row) {
    if (row->entry == nullptr) continue;
    // The number follows the four-letter module code: a name such as QXPR05 gives 5. It is kept in
    // one byte, the width of the program number in a screen record.
    numbers.push_back(static_cast<uint8_t>(std::atoi(row->name + 4)));
  }
  return numbers;
}

// One of the three kinds of file is enough, so a damaged installation is still checked and its
// missing files are reported as faults. The names are appended directly, so directory must end in
// '/'.
bool looks_like_installation(const std::string& directory) {
  struct stat info {};
  for (const char* name : {kConfigurationFile, kApplicationTableName}) {
    if (stat((directory + name).c_str(), &info) == 0) return true;
  }
  return !files_named(directory, "FR.DAT").empty();
}

}  // namespace

bool InstallationCheck::exists(const std::string& name) const {
  struct stat info {};
  // Only a regular file counts; a directory of that name is treated as missing.
  return stat(path(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A constructor that cannot finish leaves ok false with the fault already reported, so callers
// just return. After a failed open the handle is -1. After a failed header read it stays open, and
// the destructor closes it.
CheckedFile::CheckedFile(InstallationCheck& check, const std::string& name, uint16_t record_length)
    : check_(check), name_(name), record_length_(record_length) {
  // A local copy, because sys_open takes a writable character pointer.
  std::string path = check.path(name);
  const int16_t result = sys_open(path.data(), kOpenShared, &handle);
  if (result != 0) {
    check.fault(name, result == status::kNotFound ? "missing"
                                                  : "cannot be opened: " + kit_code_text(result));
    handle = -1;
    return;
  }
  // Counted as soon as the file is open, so a file with faults is included in the total and a
  // missing one is not.
  ++check.files_checked;
  // Without a record header, highest and capacity keep their value 0 and say nothing about the
  // file's size.
  if (record_length != 0) {
    uint8_t header[record_header::kSize];
    const int16_t read = sys_read(header, 0, record_header::kSize, handle);
    if (read != 0) {
      check.fault(name, "its header cannot be read: " + kit_code_text(read));
      return;
    }
    const RecordHeader decoded = decode_record_header(header);
    highest = decoded.highest_in_use;
    capacity = decoded.capacity;
  }
  ok = true;
}

CheckedFile::~CheckedFile() {
  if (handle >= 0) sys_close(handle);
}

bool CheckedFile::check_structure() {
  const IntegrityReport report = check_record_file(handle, record_length_);
  // Reports each finding rather than only the first, under the name the file was opened by.
  for (const std::string& finding : report.findings) check_.fault(name_, finding);
  return report.sound();
}

// r is not compared with highest here; callers keep to 1 up to highest. The buffer must have room
// for the record length given to the constructor.
bool CheckedFile::read(int32_t r, uint8_t* buffer) {
  const int16_t result = sys_read(buffer, r, record_length_, handle);
  if (result == 0) return true;
  check_.fault(name_, "record " + std::to_string(r) + " cannot be read: " + kit_code_text(result));
  return false;
}

// The loaders and the key check work on state that belongs to the whole process. Resetting it
// between checks keeps what one file left behind from affecting the next. Files opened through
// open_files are best closed before this, as check_lone_index does.
void fresh_process() {
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  set_message_pending(true);
}

// Decides by what the path is, not by its spelling: a single argument that names a file, or
// nothing that exists, gives false.
bool is_installation_check(const KitArgs& args) {
  if (args.size() != 1) return false;
  struct stat info {};
  return stat(args[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int kit_check_installation_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "check", "qxkit check DIR",
      "checks the whole installation in DIR: every definition, screen, report, message and\n"
      "help file reads, and every data file and key index passes the key check. Exit 1 on a\n"
      "fault, one line per fault.");
  std::vector<std::string> directories;
  line.words(&directories);
  int exit_code = kKitExitOk;
  // parse returning false means the command is finished, and exit_code then holds what to return.
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (directories.size() != 1) {
    std::fprintf(streams.err, "qxkit check: give the installation directory\n");
    return kKitExitUsage;
  }
  // The normalised form is used to build paths, while messages show the directory as the user
  // typed it.
  const std::string directory = kit_directory(directories[0]);
  if (!looks_like_installation(directory)) {
    std::fprintf(streams.err,
                 "qxkit check: %s is not an installation: it holds no %s, %s or definitions "
                 "file\n",
                 directories[0].c_str(), kConfigurationFile, kApplicationTableName);
    return kKitExitUsage;
  }
  kit_prepare_process();
  // This object and the next must live until the function returns, because the loaders called
  // below find their files through the directories set here.
  KitUserDirectory user_directory(directory);
  FilesDirectory files_directory(directory);
  InstallationCheck check;
  check.directory = directory;

  check_configuration(check);
  const std::set<ModuleCompany> used = check_application_table(check);

  // The companies the stations use must have their files; any other
  // company file or definitions file present is checked as well.
  std::set<ModuleCompany> companies = used;
  // Adding to the set the stations use merges the two sources without duplicates.
  for (const ModuleCompany& m : files_named(directory, "DS.DAT")) companies.insert(m);
  std::set<ModuleCompany> defined = used;
  for (const ModuleCompany& m : files_named(directory, "FR.DAT")) defined.insert(m);

  for (const ModuleCompany& m : companies) check_company_file(check, m);
  // Without a path table no data file can be found, and the path table's
  // loader would make an empty one: the check writes nothing, so the data
  // files then wait for the path table to be put back.
  const bool have_paths = check.exists(kPathTableName);
  PathUses paths;
  // Has to run before the path table check, which works from the path uses gathered here.
  for (const ModuleCompany& m : defined) check_definitions(check, m, have_paths, &paths);
  check_path_table(check, paths);

  // Only this executable's module has programs here, and so screens.
  const std::string own_module(own_program_name, 4);
  check_screen_formats(check, own_module, resident_programs());

  std::set<ModuleCompany> reports = files_named(directory, "PL.DAT");
  bool own_reports = false;
  for (const ModuleCompany& m : reports) {
    check_report_formats(check, m.module, m.company);
    // One report file of the own module, for whichever company, is enough. Only when there is none
    // does the fault below name the file of company 00.
    own_reports = own_reports || m.module == own_module;
  }
  if (!own_reports) check.fault(own_module + "00PL.DAT", "missing: the payroll reports have no layouts");

  check_message_file(check);
  check_help_file(check, kStandardHelpFileName);
  check_help_file(check, own_module + "HELP.DAT");
  fresh_process();

  // Faults come out in the order they were found, and nothing is printed to this stream before the
  // checks have finished.
  for (const std::string& fault : check.faults) std::fprintf(streams.out, "%s\n", fault.c_str());
  if (check.faults.empty()) {
    std::fprintf(streams.out, "%s: %d files sound\n", directories[0].c_str(),
                 check.files_checked);
    return kKitExitOk;
  }
  // The total includes files without a fault, and one file can have several faults, so the first
  // number may exceed the second.
  std::fprintf(streams.out, "%s: %zu fault%s in %d files\n", directories[0].c_str(),
               check.faults.size(), check.faults.size() == 1 ? "" : "s", check.files_checked);
  return kKitExitFault;
}
