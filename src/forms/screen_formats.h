// Screen formats: every screen of a program is drawn from a table of 36-byte
// entries (the screen table) that the program loads once from the module's
// screen formats file "%s%4sSCFM.DAT" (AFILES directory, module code). An
// entry is background text, a line or a number column, a data field, or an
// auxiliary entry of a field or screen (field check, repeat positions,
// select window). The report format table of printed reports has the same
// entries; its loader lives with the report formats file.
//
// This module loads and releases the tables, draws a screen's background,
// shows and blanks a screen's fields (also at the positions of one
// occurrence of a repeat group), and formats one field's value as text into
// the shared field-text buffer, which field entry and report lines read.
#pragma once

#include <cstdint>

// One entry of the screen table or the report format table. The bytes
// follow the file record, with bytes 2-5 of the record moved to 0-3 on load;
// bytes 4-7 reference the value of a 'V' field (see entry_value). Tables
// live in the heap, whose blocks are only 2-byte aligned: the entry is plain
// bytes, read with the byte helpers at the offsets below.
struct ScreenEntry {
  uint8_t bytes[36];

  uint8_t screen() const { return bytes[0]; }
  uint8_t kind() const { return bytes[1]; }
  uint8_t row() const { return bytes[2]; }
  uint8_t column() const { return bytes[3]; }
};
static_assert(sizeof(ScreenEntry) == 36);

constexpr int kScreenEntrySize = 36;
// A screen number of 0xFF ends every search: the table's terminator.
constexpr uint8_t kTerminatorScreen = 0xFF;

// Entry kinds.
constexpr uint8_t kEntryHeader = 0;
constexpr uint8_t kEntryText = 1;
constexpr uint8_t kEntryLine = 2;
constexpr uint8_t kEntryField = 3;
constexpr uint8_t kEntryCheck = 4;
constexpr uint8_t kEntryRepeat = 5;
constexpr uint8_t kEntrySelect = 6;

namespace screen_entry {
// Common bytes.
constexpr int kScreen = 0;
constexpr int kKind = 1;
constexpr int kRow = 2;
constexpr int kColumn = 3;
constexpr int kValue = 4;          // 4 bytes: the value slot of a 'V' field
// Kind 0, screen header.
constexpr int kRecordCount = 8;    // 2, screen 0 of a program: records of the block
constexpr int kVariableCount = 10; // 2, screen 0: 'V' fields of the block
constexpr int kBottomRow = 13;
constexpr int kRightColumn = 14;
// Kinds 1 and 2.
constexpr int kAttributeLetter = 8;  // 'H' or 'h': highlighted
constexpr int kText = 10;            // kind 1: 26 bytes, 25 characters shown
constexpr int kTextSize = 26;
constexpr int kStep = 9;             // kind 2: above 128 stands for the value - 256
constexpr int kEndRow = 10;
constexpr int kEndColumn = 11;
constexpr int kLineText = 12;        // the line character, or the first number
constexpr int kLineTextSize = 22;    // bytes 12 to 33
constexpr int kNumberWidth = 34;     // signed byte
// Kind 3, field.
constexpr int kFieldNumber = 8;      // 2: field in its file, or the variable number
constexpr int kModuleCode = 10;      // 5, NUL-terminated
constexpr int kFileNumber = 15;
constexpr int kRecordType = 16;
constexpr int kSource = 17;          // 'V' program variable, 'D' file field
constexpr int kWidth = 18;
constexpr int kValueType = 19;       // 'D', 'F', 'I', 'L', 'J', 'T', 'Y'
constexpr int kDecimals = 20;        // low 7 bits decimals; bit 7 no sign column
constexpr int kRounding = 21;        // 'N' nearest, 'U' up, other truncate
constexpr int kFieldAttribute = 22;  // 'H'/'h' highlighted; report entries: flag letter
constexpr int kEntryMode = 23;       // 'I', 'V' entered; 'M' mandatory; other skipped
constexpr int kDisplayFlag = 24;     // 'D' shown, 'Z' blank when zero
constexpr int kJustify = 25;         // 'L' or 'R'
constexpr int kChecked = 26;         // 'Y': the entered value is checked
constexpr int kRepeatMark = 28;      // 4 bytes, nonzero: the screen has a repeat group
constexpr int kDecimalsClass = 32;
// Kind 5, repeat positions.
constexpr int kOccurrences = 8;      // occurrences - 1
constexpr int kPairs = 9;            // twelve (row, column) pairs
constexpr int kPairsPerEntry = 12;
}  // namespace screen_entry

constexpr char kSourceVariable = 'V';
constexpr char kSourceFile = 'D';

// A format control block: the state of the screen table or of the report
// format table. Unused, every byte of it is 0xFF. Table and cell area are
// arena offsets of heap blocks (0xFFFFFFFF or 0: none).
struct FormatControlBlock {
  int16_t file_handle;     // the formats file, -1 when it is closed
  int16_t word;            // report: the output file handle; screen: 0
  int32_t highest_record;  // of the formats file
  uint32_t table;          // the ScreenEntry table
  uint32_t words;          // report: the variable bindings; screen: 0
  uint32_t cells;          // the variable cell area
  uint8_t destination;     // report: the output destination; screen: 0
  uint8_t reserved[83];
};
static_assert(sizeof(FormatControlBlock) == 104);

constexpr int kFieldTextSize = 256;

struct FormatState {
  FormatControlBlock screen;
  FormatControlBlock report;
  // The text of the field display_field formatted last.
  char field_text[kFieldTextSize];
  // The string repeat_char returns.
  char repeated[kFieldTextSize];
};

FormatState& format_state();

// The report block's output destination letter and its word, the output
// file handle: report output keeps its choice there.
void set_report_destination(uint8_t destination);
void set_report_word(int16_t word);
// The report formats file held open in the report block (-1: closed).
void set_report_file_handle(int16_t handle);

// Fills a control block with 0xFF: no table.
void mark_format_block_unused(FormatControlBlock& block);
// The state program initialisation gives both blocks before a program
// loads anything: file handles -1, no table, no bindings and no cell area
// (what they named lived in the heap of the program before), the report
// block's output handle -1 and its destination 0xFF.
void mark_format_blocks_empty();

// The table of a control block, nullptr when it holds none.
ScreenEntry* format_table(const FormatControlBlock& block);
ScreenEntry* screen_table();
ScreenEntry* report_table();

// Values of 'V' fields. Bytes 4-7 of a 'V' field hold the arena offset of
// an 8-byte value slot that keeps the address of the value's storage: the
// field's own 8-byte cell, or the program variable bound to it (a native
// address would not fit into the entry). 0: the field has no slot.
constexpr int kValueCellSize = 8;
constexpr int kValueSlotSize = 8;
// The storage a field's value lives in, nullptr when it has none.
void* entry_value(const ScreenEntry& entry);
// Points the field's slot at storage; false when the field has no slot.
bool set_entry_value(ScreenEntry& entry, void* storage);
uint32_t entry_slot(const ScreenEntry& entry);
// A slot and its cell are one 16-byte unit of the cell area: the slot, then
// the cell. attach_value_cell gives the field the unit at unit (in the heap),
// with the slot pointing at the unit's cell, which it clears.
constexpr int kValueUnitSize = kValueSlotSize + kValueCellSize;
void attach_value_cell(ScreenEntry& entry, uint8_t* unit);
// The storage a value slot (an arena offset, as in bytes 4-7 of an entry)
// points at, nullptr for none; and the bytes of it that belong to the
// value: 8 while the slot points at its own cell (a text kept there is cut
// to 7 characters), 0 when the storage is a program variable, whose size
// the program knows.
void* slot_value(uint32_t slot_offset);
int slot_capacity(uint32_t slot_offset);
bool set_slot_value(uint32_t slot_offset, void* storage);

// The report variable bindings, kept instead of a report table while a
// report format is read from its file: 12-byte entries, the entries of one
// section together, ended by an entry whose marker is not 'V' (the loader
// writes 12 bytes of 0xFF). The report block's words hold the list's arena
// offset.
constexpr int kReportBindingSize = 12;
namespace report_binding {
constexpr int kMarker = 0;    // 'V'
constexpr int kSection = 1;
constexpr int kVariable = 2;  // 2, big-endian
constexpr int kValue = 4;     // 4: arena offset of the value slot, as in a ScreenEntry
constexpr int kWidth = 8;
constexpr int kDecimals = 9;
constexpr int kTypeMark = 10; // 'S' a text variable, else the rounding mode
}  // namespace report_binding
// The binding list of the report block, nullptr when there is none.
uint8_t* report_bindings();
// True while the report format is read from its file (its handle is open).
bool report_read_from_file();
// The binding of a section's variable, or nullptr with *message 52 (the
// section has no binding) or 56 (it has none for the variable); not shown.
uint8_t* find_report_binding(int16_t section, uint16_t variable, int16_t* message);
// The first 'V' field of a screen ('S') or report section ('R') with the
// variable number that has a value slot, or nullptr with *message 42 (no
// field, or no section) or 46 (no such field); not shown.
ScreenEntry* find_variable_field(char source, int16_t screen, uint16_t variable, int16_t* message);

// Sites and messages of this module.
constexpr int16_t kSiteLoadFormats = 63;
constexpr int16_t kSiteShowFields = 37;
constexpr int16_t kSiteFieldFile = 38;
constexpr int16_t kSitePaint = 39;
constexpr int16_t kSiteLocate = 59;
constexpr int16_t kSiteVariable = 79;
constexpr int16_t kSiteRepeatCount = 110;
constexpr int16_t kMessageFileNotOpen = 12;
constexpr int16_t kMessageNoField = 42;
constexpr int16_t kMessageNoEntry = 44;
constexpr int16_t kMessageNoVariable = 46;
constexpr int16_t kSiteBindings = 47;
constexpr int16_t kMessageNoSection = 52;
constexpr int16_t kMessageNoBinding = 56;

// Loads the current program's block (module code and program number of the
// program identity) of the module's screen formats file into the screen
// table. Returns 0, also when the file has no block for the program
// (message 44 shown, no table); otherwise the error, shown. A failure
// leaves no table, so that every lookup finds nothing.
int16_t load_screen_formats();

// Frees the table and the cell area of kind 'S' (screen) or 'R' (report),
// closes its formats file when one is open and marks the block unused.
int16_t release_formats(char kind);
int16_t release_screen_formats();
int16_t release_report_formats();

// The first entry of the screen table with that screen number and kind, or
// nullptr (also when no table is loaded).
ScreenEntry* find_screen_entry(int16_t screen, int16_t kind);
// The same search in any table that ends with the terminator.
ScreenEntry* find_entry_in(ScreenEntry* table, int16_t screen, int16_t kind);

// Draws the background (text, lines, number columns) of a screen. Returns
// 0, or 44 (shown) when the screen has no header entry.
int16_t paint_screen(int16_t screen);
// Shows the fields whose display flag is 'D' or 'Z', at the positions of an
// occurrence of the screen's repeat group (0 or 1: their own). Returns 0 or
// the error of locate_fields.
int16_t show_fields(int16_t screen, int16_t occurrence);
// Blanks every field of the screen at the positions of an occurrence.
int16_t blank_fields(int16_t screen, int16_t occurrence);
// The screen's first field and the offsets its fields move by for an
// occurrence. Returns 0, or 42 (shown) when the screen has no field.
int16_t locate_fields(int16_t screen, int16_t occurrence, ScreenEntry** first, int16_t* row_offset,
                      int16_t* column_offset);
// The occurrences of the screen's repeat group (0 when it has none).
// Returns 0, or 42 (shown) when the screen has no field.
int16_t repeat_count(int16_t screen, int16_t* count);

// Row values of display_field below 0.
constexpr int16_t kDisplayTextOnly = -1;
constexpr int16_t kDisplayPattern = -2;
constexpr int16_t kDisplayReportMinus = -3;
constexpr int16_t kDisplayReportCredit = -4;
constexpr int16_t kDisplayReportParentheses = -5;
constexpr int16_t kDisplayReportNoSign = -6;

// Formats the entry's value into the field-text buffer and, with row and
// column 0 or more, shows it there. Negative rows ask for the text only (-1),
// a pattern of 'X' (-2), or a report text with a sign style (-3 to -6; -7 to
// -10 and below with the value's sign reversed). Returns 0 or a message
// number (already shown).
int16_t display_field(ScreenEntry* entry, int16_t row, int16_t column);

// The storage of 'V' field number variable of a screen (source 'S') or a
// report section (source 'R'). Returns 0 with *pointer set, 42 (shown) when
// the screen or section has no field, 46 (shown) when it has no such 'V'
// field.
int16_t find_variable_cell(char source, int16_t screen, uint16_t variable, void** pointer);
// The same, also giving the bytes of the storage that belong to the value
// (slot_capacity: 8 for a field's own cell, 0 for a program variable).
int16_t find_variable_storage(char source, int16_t screen, uint16_t variable, void** pointer,
                              int* capacity);

// Binds a program variable to 'V' field field_number of a screen (kind 'S')
// or of a report section (kind 'R'): the display and entry routines then
// read and write the variable itself. Returns 0, 42 or 46 (shown with site
// 79).
int16_t bind_variable(char kind, int16_t form, uint16_t field_number, void* variable);

// count copies of character in a string of this module, overwritten by the
// next call; count is cut to 0..255.
const char* repeat_char(int character, int16_t count);
