// The parts of qxkit check DIR: the checks of the station, table, company
// and data files (kit_check_installation.cpp) and of the screen, report,
// message and help files (kit_check_installation_texts.cpp). Each check
// adds one line per fault it finds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InstallationCheck {
  std::string directory;            // ending in '/'
  std::vector<std::string> faults;  // "NAME: what is wrong"
  int files_checked = 0;

  void fault(const std::string& name, const std::string& what) { faults.push_back(name + ": " + what); }
  bool exists(const std::string& name) const;
  std::string path(const std::string& name) const { return directory + name; }
};

// A file of the installation opened shared through the service table, with
// its record header (when it has one). ok is false, and the fault said,
// when it cannot be opened or its header read.
class CheckedFile {
 public:
  // record_length 0: the file has no record header.
  CheckedFile(InstallationCheck& check, const std::string& name, uint16_t record_length);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // Adds the structure faults of a record file (its header against its
  // records). Returns true when there were none.
  bool check_structure();
  // Reads record r (record_length bytes); says the fault when it fails.
  bool read(int32_t r, uint8_t* buffer);

  bool ok = false;
  int16_t handle = -1;
  int32_t highest = 0;   // highest record in use, from the header
  int32_t capacity = 0;

 private:
  InstallationCheck& check_;
  std::string name_;
  uint16_t record_length_ = 0;
};

// The help files, the message file, and the screen and report formats of
// a module (the programs given must each have their screens).
void check_message_file(InstallationCheck& check);
void check_help_file(InstallationCheck& check, const std::string& name);
void check_screen_formats(InstallationCheck& check, const std::string& module,
                          const std::vector<uint8_t>& programs);
void check_report_formats(InstallationCheck& check, const std::string& module,
                          const std::string& company);

// The system's process state between two checks: an empty heap and
// open-file table, no locks, messages held.
void fresh_process();
