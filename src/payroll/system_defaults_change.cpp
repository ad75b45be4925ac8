// Change: the payroll defaults of screens 1 and 5, the link to a
// general-ledger company with its payroll account (screens 2 to 4) and the
// link to a receivables company (screens 7 and 8). A linked company must
// have its company record file and its definitions file; the account must
// be in the ledger company's account index (its file 3). A completed Change
// marks the defaults as set up; changing the hours format of defaults that
// were set up already converts every stored hours amount.
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/field_entry.h"
#include "forms/messages.h"
#include "forms/prompts.h"
#include "payroll/system_defaults_internal.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

constexpr const char* kLedgerModule = "QXGL";
constexpr const char* kNoCompany = "00";

// An account of fewer than this many characters is filled with '0'.
constexpr int kAccountPaddedBelow = 8;

constexpr uint8_t kSetUpDone = 1;

constexpr int kNameSize = 256;

// The screens of one company link.
struct CompanyLink {
  const char* module;
  char* code;            // bound to field 1 of code_screen
  uint8_t* record;       // the company record; its name bound to field 1 of name_screen
  int16_t code_screen;
  int16_t name_screen;
};

// What a typed company code gives.
enum class LinkAnswer { On, Off, AskAgain };

CompanyLink ledger_link() {
  SystemDefaultsState& s = system_defaults_state();
  return CompanyLink{kLedgerModule, s.ledger_code, s.ledger_company, defaults_screen::kLedgerCode,
                     defaults_screen::kLedgerName};
}

CompanyLink receivables_link() {
  SystemDefaultsState& s = system_defaults_state();
  return CompanyLink{kReceivablesModule, s.receivables_code, s.receivables_company,
                     defaults_screen::kReceivablesCode, defaults_screen::kReceivablesName};
}

int16_t read_company_record(const CompanyLink& link, int16_t handle) {
  std::memset(link.record, 0, kCompanyBufferSize);
  return sys_read(link.record, 0, kCompanyRecordLength, handle);
}

// The code kept in the defaults, shown with its company's name when the
// company record file can be read.
void show_company(const CompanyLink& link) {
  if (std::strcmp(link.code, kNoCompany) != 0 && is_blank_text(link.code) == 0 &&
      is_well_formed_code(link.code)) {
    // The company file lives in the user directory, as everywhere else; a
    // name without it would be found only when that is the current directory.
    const char* directory = env_value("AUSER");
    if (directory == nullptr) directory = "";
    char name[kNameSize];
    format_to_buffer(std::span<char>(name), "%s%4s%2sDS.DAT", directory, link.module, link.code);
    int16_t handle = -1;
    if (sys_open(name, kOpenShared, &handle) == status::kOk) {
      if (read_company_record(link, handle) == status::kOk) show_fields(link.name_screen, 0);
      sys_close(handle);
    }
    show_fields(link.code_screen, 0);
    return;
  }
  format_to_buffer(std::span<char>(link.code, kBoundTextSize), "%s", kNoCompany);
  show_fields(link.code_screen, 0);
  blank_fields(link.name_screen, 0);
}

// A typed company code: "00" turns the link off; any other code must name
// a company whose company record file and definitions file exist.
LinkAnswer check_company(const CompanyLink& link) {
  if (std::strcmp(link.code, kNoCompany) == 0) {
    blank_fields(link.name_screen, 0);
    return LinkAnswer::Off;
  }
  if (is_blank_text(link.code) != 0 || std::strlen(link.code) != 2 ||
      !is_well_formed_code(link.code)) {
    report_message(kSiteSystemDefaults, kMessageInvalid, "");
    return LinkAnswer::AskAgain;
  }
  const char* directory = env_value("AUSER");
  if (directory == nullptr) directory = "";
  char path[kNameSize];
  char shown[kNameSize];

  format_to_buffer(std::span<char>(path), "%s%4s%2sDS.DAT", directory, link.module, link.code);
  format_to_buffer(std::span<char>(shown), "%4s%2sDS.DAT", link.module, link.code);
  int16_t company = -1;
  int16_t code = sys_open(path, kOpenShared, &company);
  if (code != status::kOk) {
    report_message(kSiteSystemDefaults, code == status::kNotFound ? kMessageNoCompany : code,
                   shown);
    return LinkAnswer::AskAgain;
  }

  format_to_buffer(std::span<char>(path), "%s%4s%2sFR.DAT", directory, link.module, link.code);
  int16_t definitions = -1;
  code = sys_open(path, kOpenShared, &definitions);
  if (code != status::kOk) {
    sys_close(company);
    format_to_buffer(std::span<char>(shown), "%4s%2sFR.DAT", link.module, link.code);
    report_message(kSiteSystemDefaults, code, shown);
    return LinkAnswer::AskAgain;
  }
  sys_close(definitions);

  code = read_company_record(link, company);
  if (code != status::kOk) {
    sys_close(company);
    report_message(kSiteSystemDefaults, code, shown);
    return LinkAnswer::AskAgain;
  }
  show_fields(link.name_screen, 0);
  sys_close(company);
  return LinkAnswer::On;
}

// Fills an account of fewer than eight characters (trailing spaces do not
// count) with '0' on the right to seven characters.
void pad_account(char* account) {
  size_t length = std::strlen(account);
  while (length > 0 && account[length - 1] == ' ') --length;
  if (length >= static_cast<size_t>(kAccountPaddedBelow)) return;
  while (length < static_cast<size_t>(kAccountLength)) account[length++] = '0';
  account[length] = 0;
}

// Whether the account is in the ledger company's account index. false
// with open_failed when the index could not be opened (shown by
// open_files).
bool account_in_ledger(const char* account, bool* open_failed) {
  SystemDefaultsState& s = system_defaults_state();
  int16_t index = -1;
  // Listed as optional, so that a failure comes back here (the company
  // code is asked again) instead of ending the program.
  FileListEntry list[] = {
      {static_cast<int16_t>(-kAccountIndexFile), 1, kOpenShared, &index},
      {0, 0, 0, nullptr},
  };
  *open_failed = open_files(kLedgerModule, s.ledger_code, list) != 0;
  if (*open_failed) return false;
  uint8_t key[kMaxKeyLength] = {};
  const size_t length = strnlen(account, kAccountLength);
  std::memcpy(key, account, length);
  const int32_t found = find_key(key, kAccountLength, kFindAtOrAfter, index);
  close_files(list);
  return found > 0;
}

void bind_change_screens() {
  SystemDefaultsState& s = system_defaults_state();
  bind_variable('S', defaults_screen::kLedgerCode, kFirstVariable, s.ledger_code);
  bind_variable('S', defaults_screen::kLedgerName, kFirstVariable,
                s.ledger_company + company_field::kName);
  bind_variable('S', defaults_screen::kAccount, kFirstVariable, s.account);
  bind_variable('S', defaults_screen::kReceivablesCode, kFirstVariable, s.receivables_code);
  bind_variable('S', defaults_screen::kReceivablesName, kFirstVariable,
                s.receivables_company + company_field::kName);
}

// Screens 1 to 8: everything Change shows (screen 6, the decimals, is
// blank already).
void blank_change_screens() {
  for (int16_t screen = defaults_screen::kDefaults; screen <= defaults_screen::kReceivablesName;
       ++screen) {
    blank_fields(screen, 0);
  }
}

enum class Step { Page1, Ledger, Account, Receivables, Page2, Confirm, Done, Menu };

// Each step returns the step that follows it; a step that returns itself
// is entered again.

Step page1_step() {
  if (!enter_defaults_screen(defaults_screen::kDefaults)) return Step::Menu;
  char notice_switch[kBoundTextSize];
  char notice_flag[kBoundTextSize];
  fetch_defaults_text(defaults_field::kNoticeSwitch, notice_switch);
  fetch_defaults_text(defaults_field::kNoticeFlag, notice_flag);
  if (notice_switch[0] == 'Y' && notice_flag[0] != 'N') {
    report_message(kSiteSystemDefaults, kMessageNotice, "");
  }
  return Step::Ledger;
}

// The code of a company link; *answer is what the typed code gave.
Step link_step(const CompanyLink& link, Step here, Step back, Step next, LinkAnswer* answer) {
  if (!enter_defaults_screen(link.code_screen)) return back;
  *answer = check_company(link);
  if (*answer == LinkAnswer::AskAgain) {
    system_defaults_state().position = 0;
    return here;
  }
  return next;
}

Step ledger_step() {
  LinkAnswer answer = LinkAnswer::AskAgain;
  const Step next = link_step(ledger_link(), Step::Ledger, Step::Page1, Step::Account, &answer);
  if (next == Step::Account) system_defaults_state().ledger_link = answer == LinkAnswer::On;
  return next;
}

Step account_step() {
  SystemDefaultsState& s = system_defaults_state();
  if (!enter_defaults_screen(defaults_screen::kAccount)) return Step::Ledger;
  pad_account(s.account);
  show_fields(defaults_screen::kAccount, 0);
  if (!s.ledger_link) return Step::Receivables;
  bool open_failed = false;
  if (account_in_ledger(s.account, &open_failed)) return Step::Receivables;
  s.position = 0;
  if (open_failed) return Step::Ledger;
  report_message(kSiteSystemDefaults, kMessageNoAccount, "");
  return Step::Account;
}

Step receivables_step() {
  LinkAnswer answer = LinkAnswer::AskAgain;
  return link_step(receivables_link(), Step::Receivables, Step::Account, Step::Page2, &answer);
}

Step page2_step() {
  if (!enter_defaults_screen(defaults_screen::kPay)) return Step::Receivables;
  return Step::Confirm;
}

Step confirm_step() {
  system_defaults_state().position = 0;
  return confirm_sure() == 1 ? Step::Done : Step::Page1;
}

// Steps A to F of the dialog; backing out of a screen goes one step back.
Step run_steps() {
  Step step = Step::Page1;
  while (step != Step::Done && step != Step::Menu) {
    switch (step) {
      case Step::Page1:
        step = page1_step();
        break;
      case Step::Ledger:
        step = ledger_step();
        break;
      case Step::Account:
        step = account_step();
        break;
      case Step::Receivables:
        step = receivables_step();
        break;
      case Step::Page2:
        step = page2_step();
        break;
      case Step::Confirm:
        step = confirm_step();
        break;
      case Step::Done:
      case Step::Menu:
        break;
    }
  }
  return step;
}

}  // namespace

void change_defaults() {
  SystemDefaultsState& s = system_defaults_state();
  const int16_t employees = program_file(kEmployeeFile);
  bind_change_screens();

  read_defaults();
  show_fields(defaults_screen::kDefaults, 0);
  const uint8_t set_up_mark = defaults_byte(defaults_field::kSetUpMark);
  const uint8_t hours_format = defaults_byte(defaults_field::kHoursFormat);

  fetch_defaults_text(defaults_field::kLedgerCompany, s.ledger_code);
  show_company(ledger_link());
  fetch_defaults_text(defaults_field::kPayrollAccount, s.account);
  show_fields(defaults_screen::kAccount, 0);
  show_fields(defaults_screen::kPay, 0);
  fetch_defaults_text(defaults_field::kReceivablesCompany, s.receivables_code);
  show_company(receivables_link());

  if (run_steps() == Step::Menu) {
    blank_change_screens();
    return;
  }

  const uint8_t new_format = defaults_byte(defaults_field::kHoursFormat);
  store_value(1, defaults_field::kLedgerCompany, s.ledger_code, kBoundTextSize, employees);
  store_value(1, defaults_field::kReceivablesCompany, s.receivables_code, kBoundTextSize,
              employees);
  store_value(1, defaults_field::kPayrollAccount, s.account, kBoundTextSize, employees);
  store_value(1, defaults_field::kSetUpMark, &kSetUpDone, 1, employees);
  write_defaults();

  // The first completed Change only sets the format up: nothing was
  // recorded in another format yet.
  if (new_format != hours_format && set_up_mark != 0) {
    convert_hours();
    read_defaults();
    load_decimals(false, false);
    apply_decimals(s.decimals);
  }
  blank_change_screens();
}
