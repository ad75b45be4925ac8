// System Defaults: the entry routine, the menu, the decimals and the
// helpers around the control record that the other parts of the program
// share.
#include "payroll/system_defaults.h"

#include <cstring>

#include "datafiles/record_file.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/menus.h"
#include "forms/prompts.h"
#include "payroll/program_start.h"
#include "payroll/system_defaults_internal.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"

namespace {

SystemDefaultsState g_state;

constexpr const char* kModuleCode = "QXPR";
constexpr const char* kVersion = "02.02";
constexpr const char* kTitle = "System Defaults";
constexpr uint8_t kProgramNumber = 50;

// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "Decimals", "Change", "Benefits"};
constexpr int16_t kMenuItemCount = 3;
constexpr int16_t kChooseDecimals = 1;
constexpr int16_t kChooseChange = 2;
constexpr int16_t kChooseBenefits = 3;

// Where the fields of the decimals string go (Decimals, and start-up for
// the first of them).
struct DecimalsPart {
  uint16_t field;
  int offset;
};
constexpr DecimalsPart kDecimalsParts[] = {
    {defaults_field::kDecimals1, 0},
    {defaults_field::kDecimals3, 2},
    {defaults_field::kDecimals5, 4},
    {defaults_field::kDecimals2, 1},
};

// Bytes the variable form of a field takes (what fetch_field writes).
size_t variable_size(const FieldEntry& field) {
  switch (field.storage_type) {
    case kStoreDouble:
    case kStoreFixed:
      return 8;
    case kStoreShort:
      return 2;
    case kStoreDate:
    case kStoreLong:
      return 4;
    case kStoreText:
      return static_cast<size_t>(field.length) + 1;
    default:
      return field.length;
  }
}

// fetch_field of a defaults field into the decimals string at offset: the
// field writes as many bytes as its definition gives it, but never past the
// string's five bytes.
void copy_into_decimals(uint16_t field, int offset) {
  const int16_t handle = program_file(kEmployeeFile);
  uint8_t value[kFieldValueRoom] = {};
  if (fetch_field(1, field, value, handle) != 0) return;
  const FieldEntry* entry = find_field_entry(1, field, handle);
  if (entry == nullptr) return;
  size_t count = variable_size(*entry);
  const size_t room = static_cast<size_t>(kDecimalsClasses - offset);
  if (count > room) count = room;
  std::memcpy(g_state.decimals + offset, value, count);
}

void set_identity() {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.title), "%s", kTitle);
  format_to_buffer(std::span<char>(identity.module_code), "%s", kModuleCode);
  format_to_buffer(std::span<char>(identity.version), "%s", kVersion);
  identity.program_number = kProgramNumber;
}

}  // namespace

SystemDefaultsState& system_defaults_state() { return g_state; }

int16_t program_file(int16_t file_number) {
  for (int i = 0; i < kProgramFileCount; ++i) {
    if (kProgramFiles[i] == file_number) return g_state.handles[i];
  }
  return -1;
}

int16_t open_program_files() {
  for (int i = 0; i < kProgramFileCount; ++i) {
    g_state.files[i] = FileListEntry{kProgramFiles[i], 0, kOpenExclusive, &g_state.handles[i]};
  }
  g_state.files[kProgramFileCount] = FileListEntry{};
  return open_files(kModuleCode, program_identity().company_code, g_state.files);
}

int16_t close_program_files() { return close_files(g_state.files); }

int16_t read_defaults() {
  int32_t control = 0;
  return record_io(1, &control, program_file(kEmployeeFile), kModeGet);
}

int16_t write_defaults() {
  int32_t control = 0;
  return record_io(1, &control, program_file(kEmployeeFile), kModePut);
}

int16_t fetch_value(int16_t record_type, uint16_t field, void* value, size_t size,
                    int16_t handle) {
  uint8_t work[kFieldValueRoom] = {};
  const int16_t result = fetch_field(record_type, field, work, handle);
  if (size > sizeof work) size = sizeof work;
  std::memcpy(value, work, size);
  return result;
}

int16_t store_value(int16_t record_type, uint16_t field, const void* value, size_t size,
                    int16_t handle) {
  uint8_t work[kFieldValueRoom] = {};
  if (size > sizeof work - 1) size = sizeof work - 1;
  std::memcpy(work, value, size);
  return store_field(record_type, field, work, handle);
}

void fetch_defaults_text(uint16_t field, char* text) {
  fetch_value(1, field, text, kBoundTextSize, program_file(kEmployeeFile));
  text[kBoundTextSize - 1] = 0;
}

uint8_t defaults_byte(uint16_t field) {
  uint8_t value = 0;
  fetch_value(1, field, &value, 1, program_file(kEmployeeFile));
  return value;
}

int32_t highest_record(int16_t handle) {
  int32_t highest = 0;
  fetch_value(1, defaults_field::kHighestRecord, &highest, sizeof highest, handle);
  return highest;
}

void load_decimals(bool clear, bool all_classes) {
  if (clear) std::memset(g_state.decimals, 0, sizeof g_state.decimals);
  for (const DecimalsPart& part : kDecimalsParts) {
    copy_into_decimals(part.field, part.offset);
    if (!all_classes) break;
  }
}

int16_t apply_decimals(const uint8_t* decimals) {
  ScreenEntry* entry = screen_table();
  if (entry == nullptr) return 0;
  for (; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->kind() != kEntryField) continue;
    const uint8_t decimals_class = entry->bytes[screen_entry::kDecimalsClass];
    // Only the five classes of the string exist; any other class byte
    // would read past it.
    if (decimals_class == 0 || decimals_class > kDecimalsClasses) continue;
    entry->bytes[screen_entry::kDecimals] = decimals[decimals_class - 1];
  }
  return 0;
}

double convert_hours_amount(double amount, uint8_t new_format) {
  double whole = amount;
  round_value(&whole, 0, 'T');
  const double fraction = amount - whole;
  if (new_format != kDecimalHours) {
    // Hundredths of an hour become minutes.
    double result = whole + fraction * 60.0 / 100.0;
    round_value(&result, 2, 'N');
    return result;
  }
  return whole + fraction * 100.0 / 60.0;
}

void enter_decimals() {
  read_defaults();
  show_fields(6, 0);
  for (;;) {
    const int16_t result = enter_fields(6, 0, &g_state.position);
    if (result == kBackedOut) {
      blank_fields(6, 0);
      return;
    }
    if (result == 0) break;
    // A value could not be stored (shown): the screen is entered again.
    g_state.position = 0;
  }
  if (confirm_sure() == 1) {
    write_defaults();
    load_decimals(true, true);
    // The report formats carry the same decimals as the screens.
    apply_report_decimals(reinterpret_cast<const char*>(g_state.decimals));
    apply_decimals(g_state.decimals);
  } else {
    // Nothing is written and nothing applied; the string takes the values
    // of the record buffer over what it held.
    load_decimals(false, true);
  }
  blank_fields(6, 0);
}

int16_t run_system_defaults() {
  g_state = SystemDefaultsState{};
  set_identity();
  start_program();
  load_screen_formats();
  draw_header(kHeaderFull);
  paint_screen(1);
  open_program_files();

  read_defaults();
  load_decimals(true, false);
  apply_decimals(g_state.decimals);

  for (;;) {
    g_state.position = 0;
    switch (menu_select(kMenuItems, kMenuItemCount, kQuitToModuleMenu)) {
      case kChooseDecimals:
        enter_decimals();
        break;
      case kChooseChange:
        change_defaults();
        break;
      case kChooseBenefits:
        edit_benefits();
        break;
      default:
        break;
    }
  }
}
