#include "control/program_init.h"

#include <cstring>
#include <span>

#include "control/navigation.h"
#include "control/program_table.h"
#include "control/startup.h"
#include "datafiles/byte_helpers.h"
#include "forms/date_entry.h"
#include "forms/dates.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/pause.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

constexpr int kFileNameSize = 160;
constexpr int kDateTextSize = 9;  // MM/DD/YY and its terminator

// The station set-up program of the suite ("Utility Program 2"), and the
// same program under the other product's menu.
constexpr const char* kSetUpProgram = "PUTIL02";
constexpr const char* kOtherSetUpProgram = "PQBXU02";
constexpr const char* kModuleMenu = "P00";

// A station record whose description is this text, with its terminator,
// belongs to a station nobody has set up.
constexpr char kUndefinedStation[] = "UNDEFINED";
constexpr int kUndefinedLength = 10;

// How long a station waits between two tries to open the configuration
// file another station holds, so that the wait keeps no processor busy.
constexpr int32_t kLockedRetryPauseMs = 100;

// The authorization prompt on the prompt line.
constexpr int16_t kPromptRow = 22;
constexpr int16_t kPromptFlags = 1;
constexpr int16_t kCursorParkColumn = 79;
constexpr int kAuthorizationDigits = 5;
constexpr int kBell = 7;

// The functions the authorization codes 100 to 104 guard.
constexpr const char* kFunctionNames[] = {"Clear", "Purge", "Delete", "Reprint", "System Manager"};
constexpr int16_t kLastSelectedFunction = 103;  // System Manager says nothing when chosen

constexpr const char* kNoCompany = "00";

// "%s%s" with the AUSER directory (empty when unset) in front of name.
void user_file_name(std::span<char> target, const char* name) {
  const char* directory = env_value("AUSER");
  format_to_buffer(target, "%s%s", directory ? directory : "", name);
}

// "%s%4s%2sDS.DAT": the company file of module and company.
void company_file_name(std::span<char> target, const char* module_code, const char* company_code) {
  const char* directory = env_value("AUSER");
  format_to_buffer(target, "%s%4s%2sDS.DAT", directory ? directory : "", module_code, company_code);
}

bool is_own_module(const char* module_code) { return module_code[0] == 'Q'; }

void show_locked_notice() {
  format_to_console("\n\aThe %s file is locked. Another station may be", kConfigurationFileName);
  format_to_console("\nusing Utility Program 2, Specify Station. Processing");
  format_to_console("\nwill continue as soon as the file is unlocked.");
  format_to_console("\n         Press 'Q' to Quit\n");
}

// Opens the configuration file shared, waiting as long as another station
// holds it. The operator may give up with Q, which ends the process.
int16_t open_configuration_waiting(char* name, int16_t* handle) {
  bool first_wait = true;
  int16_t result = sys_open(name, kOpenShared, handle);
  while (result == status::kInUse) {
    if (first_wait) {
      show_locked_notice();
      first_wait = false;
    } else if (get_key(-1) != 0) {
      const int16_t key = get_key(0);
      if (key == 'q' || key == 'Q') fatal_exit(0);
    }
    sys_sleep_ms(kLockedRetryPauseMs);
    result = sys_open(name, kOpenShared, handle);
  }
  return result;
}

bool station_not_set_up(const uint8_t* record) {
  if (std::memcmp(record + station::kDescription, kUndefinedStation, kUndefinedLength) == 0) {
    return true;
  }
  char description[kStationTextWidth + 1];
  std::memcpy(description, record + station::kDescription, kStationTextWidth);
  description[kStationTextWidth] = 0;
  return is_blank_text(description) != 0;
}

// The label of an authorization code in the prompt.
void authorization_label(std::span<char> label, const char* module_code, int16_t number) {
  if (number < kFirstFunctionNumber) {
    format_to_buffer(label, "Program %4s%02d", module_code, number);
  } else {
    format_to_buffer(label, "%s", kFunctionNames[number - kFirstFunctionNumber]);
  }
}

// Reads the authorization code key by key after the prompt, each shown as
// an X, until Enter. F1 before anything is typed shows the prompt's help;
// a key beyond the fifth rings the bell.
void read_authorization(int16_t column, std::span<char> typed) {
  int count = 0;
  typed[0] = 0;
  for (;;) {
    const int16_t key =
        edit_line(kPromptRow, static_cast<int16_t>(column + count), kPromptFlags, 0, std::span<char>());
    if (key == kKeyEnter) break;
    if (key == kKeyF1 && count == 0) {
      show_help(0, 0, help_kind::kAuthorization, 0);
      continue;
    }
    if (count >= kAuthorizationDigits) {
      put_char(kBell);
      flush_console();
      continue;
    }
    typed[static_cast<size_t>(count)] = static_cast<char>(key);
    ++count;
    typed[static_cast<size_t>(count)] = 0;
    print_at(kPromptRow, static_cast<int16_t>(column + count - 1), kPromptFlags, "X");
  }
}

}  // namespace

int16_t init_program() {
  load_station_configuration();
  if (!station_loaded()) {
    goto_program(std::strncmp(product_menu_name, "QXALL", 5) == 0 ? kSetUpProgram
                                                                  : kOtherSetUpProgram);
  }

  set_attribute(kAttrNormal);
  // Whatever the format blocks named lived in the heap of the program
  // before this one.
  mark_format_blocks_empty();
  load_message_cache();

  // A working date that is no date (empty, a month 13) gives way to the
  // system date.
  char* work = format_state().field_text;
  std::memcpy(work, station_record() + station::kWorkingDate, kDateTextSize);
  work[kDateTextSize - 1] = 0;
  normalise_date();
  if (std::strcmp(work, kEmptyDate) == 0) refresh_working_date(1);

  ProgramIdentity& identity = program_identity();
  if (is_own_module(identity.module_code)) {
    // A module missing from the application table keeps the company code
    // it had.
    char company[3];
    if (station_company(identity.module_code, company) == 0) {
      std::memcpy(identity.company_code, company, sizeof company);
    }
  } else {
    std::memcpy(identity.company_code, kNoCompany, 3);
  }

  if (identity.program_number != 0 && std::strcmp(identity.company_code, kNoCompany) != 0 &&
      is_own_module(identity.module_code)) {
    if (check_authorization(identity.module_code, identity.company_code,
                            identity.program_number) == kMessageWrongAuthorization) {
      report_message(0, kMessageWrongAuthorization, "");
      goto_program(kModuleMenu);
    }
  }

  return load_company_record(identity.module_code, identity.company_code);
}

int16_t load_station_configuration() {
  if (station_loaded()) return 0;
  const uint8_t* const config_record = station_record();

  char name[kFileNameSize];
  user_file_name(name, kConfigurationFileName);

  int16_t handle = -1;
  const int16_t result = open_configuration_waiting(name, &handle);
  if (result == status::kNotFound) run_utility_program(0);
  if (result != 0) return report_message(kSiteConfiguration, result, kConfigurationFileName);

  // Read over a copy of the record in memory, so that what a short read
  // leaves is what it always left.
  uint8_t station_record[kStationRecordLength];
  std::memcpy(station_record, config_record, sizeof station_record);
  const int32_t record = terminal_number() + 1;
  const int16_t read = sys_read(station_record, record, kConfigurationRecordLength, handle);
  set_station_record(station_record);
  if (read != 0) {
    sys_close(handle);
    run_utility_program(read);
  }
  if (station_not_set_up(config_record)) {
    sys_close(handle);
    run_utility_program(0);
  }

  const uint8_t method = choose_screen_method(config_record[station::kScreenAccess]);
  set_station_bytes(station::kScreenAccess, &method, 1);
  start_station_screen();

  set_station_loaded(true);
  return sys_close(handle);
}

int16_t refresh_working_date(int16_t always) {
  char* work = format_state().field_text;
  char time[16];
  sys_date_time(work, time);
  normalise_date();
  char today[kDateTextSize];
  format_to_buffer(std::span<char>(today), "%s", work);

  if (!always && std::strncmp(today, station_text(station::kLastUpdateDate), 8) == 0) return 0;

  char name[kFileNameSize];
  user_file_name(name, kConfigurationFileName);
  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenExclusive, &handle);
  if (result != 0) return report_message(kSiteWorkingDate, result, kConfigurationFileName);

  // The record on disk is rewritten from its own bytes: the area in memory
  // holds the screen method chosen for this machine in place of the one the
  // station asked for, and a record that did not read is never written.
  uint8_t record[kStationRecordLength];
  const int32_t number = terminal_number() + 1;
  result = sys_read(record, number, kConfigurationRecordLength, handle);
  if (result != 0) {
    report_message(kSiteWorkingDate, result, kConfigurationFileName);
    sys_close(handle);
    return 0;
  }
  std::memcpy(record + station::kWorkingDate, today, kDateTextSize);
  std::memcpy(record + station::kLastUpdateDate, today, kDateTextSize);
  set_station_bytes(station::kWorkingDate, today, kDateTextSize);
  set_station_bytes(station::kLastUpdateDate, today, kDateTextSize);
  result = sys_write(record, number, kConfigurationRecordLength, handle);
  if (result != 0) report_message(kSiteWorkingDate, result, kConfigurationFileName);
  sys_close(handle);
  return 0;
}

int16_t check_authorization(const char* module_code, const char* company_code, int16_t number) {
  if (number < 0 || number > kLastAuthorizationNumber) return kMessageWrongAuthorization;

  char name[kFileNameSize];
  company_file_name(name, module_code, company_code);
  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenShared, &handle);
  if (result == status::kNotFound) return kMessageNoCompanyFile;
  if (result != 0) return result;
  uint8_t codes[kCompanyRecordSize];
  result = sys_read(codes, kAuthorizationRecord, kCompanyRecordSize, handle);
  sys_close(handle);
  if (result != 0) return result;

  const uint16_t code = get_be16(codes + 2 * number);
  if (code == 0) return 0;

  char label[32];
  authorization_label(label, module_code, number);
  char prompt[96];
  const int16_t length = static_cast<int16_t>(format_to_buffer(
      std::span<char>(prompt), "Enter Company %2s's Authorization For %s:", company_code, label));
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kPromptFlags, "%s", prompt);

  char typed[kAuthorizationDigits + 1];
  read_authorization(length, typed);

  move_cursor(kPromptRow, kCursorParkColumn);
  // The typed number is compared whole: five digits can exceed what the
  // 16-bit code holds, and such a number is wrong, never a code modulo 65536.
  if (decimal_value(typed) != static_cast<int32_t>(code)) {
    clear_line(kPromptRow);
    return kMessageWrongAuthorization;
  }
  clear_line(kPromptRow);
  if (number >= kFirstFunctionNumber && number <= kLastSelectedFunction) {
    print_at(kPromptRow, 0, kPromptFlags, "%s Selected.", kFunctionNames[number - kFirstFunctionNumber]);
  }
  return 0;
}

int16_t load_company_record(const char* module_code, const char* company_code) {
  uint8_t* record = company_record_area().record;
  fill_bytes(record, 0, kCompanyRecordSize);

  // Module UTIL belongs to the suite's maker and has no company file.
  if (module_code[0] != 0 && module_code[1] != 0 && module_code[2] == 'I' && module_code[3] == 'L' &&
      module_code[4] == 0) {
    std::memcpy(record + company_field::kCode, kNoCompany, 3);
    format_to_buffer(std::span<uint8_t>(record + company_field::kName, company_field::kAddress - company_field::kName),
                     "%s", kUtilityCompanyName);
    return 0;
  }
  if (std::strcmp(company_code, kNoCompany) == 0) return 0;

  char name[kFileNameSize];
  company_file_name(name, module_code, company_code);
  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenShared, &handle);
  if (result != 0) return result;
  result = sys_read(record, 0, kCompanyRecordSize, handle);
  sys_close(handle);
  return result;
}
