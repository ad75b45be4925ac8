// Feeds the system's small tables one file of arbitrary bytes at a time,
// and runs their readers on it inside a program of the dispatcher (so that
// a reader that leaves for the station set-up or the module menu comes
// back). The input is read as:
//
//   byte 0     what the rest is: 0 the path table UTPATHTB.DAT, 1 the
//              report formats file QXPR01PL.DAT, 2 the configuration file
//              UTCONFIG.DAT, 3 the application table UTAPPLTB.DAT, 4 the
//              company file QXPR01DS.DAT
//   byte 1     a path index, a program number or a terminal number
//   byte 2     a report number, or another program number
//   the rest   the file
//
// The other files of the directory are sound; the operator answers every
// wait with Enter. Whatever the file holds, nothing may be read or written
// outside its place, no reader may hang, and the process must not end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/dispatcher.h"
#include "control/navigation.h"
#include "control/program_init.h"
#include "control/startup.h"
#include "datafiles/path_table.h"
#include "datafiles/record_file.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/messages_internal.h"
#include "forms/report_formats_file.h"
#include "forms/report_formats_internal.h"
#include "forms/screen_formats.h"
#include "forms/windows.h"
#include "fuzz_files.h"
#include "fuzz_operator.h"
#include "message_file_writer.h"
#include "path_table_writer.h"
#include "station_fixture.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"
#include "system/terminal.h"
#include "test_identity.h"

namespace {

constexpr size_t kMaxFileBytes = 48 * 1024;
// Counts that keep a report's table and cells inside the 64 KB heap: one
// that asks for more ends the program through out_of_memory, which is what
// it should do, but not what a fuzzer can run through.
constexpr uint16_t kMaxReportRecords = 1000;
constexpr uint16_t kMaxReportVariables = 1000;

struct Choice {
  uint8_t what = 0;
  uint8_t first = 0;
  uint8_t second = 0;
};

Choice g_choice;

void set_up_directory() {
  const std::string directory = fuzz_directory().path();
  setenv("AUSER", directory.c_str(), 1);
  setenv("AFILES", directory.c_str(), 1);
  unsetenv("AHELP");
  std::vector<MessageText> messages;
  for (int16_t n = 1; n < 100; ++n) messages.push_back({n, ' ', ' ', {"Message text"}});
  write_message_file(directory, messages);
}

void bound_reports(std::vector<uint8_t>& file) {
  for (size_t at = 0; at + kReportRecordLength <= file.size(); at += kReportRecordLength) {
    uint8_t* record = file.data() + at;
    if (record[report_record::kSection] != 0 || record[report_record::kRow] != 0 ||
        record[report_record::kKind] != 0) {
      continue;
    }
    put_be16(record + report_record::kRecordCount,
             get_be16(record + report_record::kRecordCount) % kMaxReportRecords);
    put_be16(record + report_record::kVariableCount,
             get_be16(record + report_record::kVariableCount) % kMaxReportVariables);
  }
}

void read_path_table() {
  char directory[kPathRecordLength];
  find_path(static_cast<int16_t>(g_choice.first), directory);
  find_path(static_cast<int16_t>(g_choice.second % 4), directory);
}

void read_report_formats() {
  program_identity().program_number = g_choice.first;
  set_chosen_report(g_choice.second);
  load_report_formats();
  char title[kScreenEntrySize];
  report_title("QXPR", "01", g_choice.second, title);
  report_title("QXPR", "01", static_cast<int16_t>(g_choice.second + 1), title);
  release_report_formats();
}

void read_configuration() {
  set_terminal_number(static_cast<int16_t>(g_choice.first % 32));
  clear_station_config();
  if (load_station_configuration() == 0) refresh_working_date(1);
}

void read_application_table() {
  set_terminal_number(static_cast<int16_t>(g_choice.first % 32));
  char company[3] = {};
  station_company("QXPR", company);
  station_company("QXAR", company);
}

void read_company_file() {
  write_path_table(fuzz_directory().path(), {fuzz_directory().path()});
  load_company_record("QXPR", "01");
  for (const int offset : {company_field::kCode, company_field::kName, company_field::kAddress,
                           company_field::kModuleTitle}) {
    if (std::strlen(company_text(offset)) >= kCompanyRecordSize) std::abort();
  }
  char path[kProgramPathSize];
  find_program_path("QXPR", g_choice.first, path);
  check_authorization("QXPR", "01", g_choice.second);
}

int16_t fuzz_program() {
  switch (g_choice.what % 5) {
    case 0: read_path_table(); break;
    case 1: read_report_formats(); break;
    case 2: read_configuration(); break;
    case 3: read_application_table(); break;
    default: read_company_file(); break;
  }
  std::strcpy(next_program_name(), "DONE");
  return 0;
}

const ProgramEntry kTable[] = {{"QXPR22", fuzz_program, "09"}, {nullptr, nullptr, nullptr}};

const char* file_name_for(uint8_t what) {
  switch (what % 5) {
    case 0: return kPathTableName;
    case 1: return "QXPR01PL.DAT";
    case 2: return "UTCONFIG.DAT";
    case 3: return kApplicationTableName;
    default: return "QXPR01DS.DAT";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once(set_up_directory);
  FuzzInput input(data, size);
  g_choice.what = input.byte();
  g_choice.first = input.byte();
  g_choice.second = input.byte();
  std::vector<uint8_t> file = input.rest(kMaxFileBytes);
  if (g_choice.what % 5 == 1) bound_reports(file);
  // The files of the other choices are not there: their readers find none.
  for (uint8_t w = 0; w < 5; ++w) std::remove(fuzz_directory().file(file_name_for(w)).c_str());
  write_fuzz_file(file_name_for(g_choice.what), file);

  StationFixture station;
  OperatorTerminal terminal;
  install_terminal_device(&terminal);
  set_test_identity("QXPR", "01", "1.00", 22);
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  mark_format_blocks_empty();
  report_formats_state() = ReportFormatsState{};
  message_state() = MessageState{};
  message_cache() = MessageCache{};
  company_record_area() = CompanyRecordArea{};

  int16_t status = 0;
  run_program("QXPR2202.OVR", &status, kTable);

  while (window_level() > 0) close_window();
  for (int16_t handle = 3; handle < kHandleCount; ++handle) {
    if (handle != kPrinterHandle) sys_close(handle);
  }
  install_terminal_device(nullptr);
  mark_format_blocks_empty();
  heap_reset();
  return 0;
}
