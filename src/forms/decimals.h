// The decimals string of a module: the decimal places of its amount
// classes, byte c - 1 for class c. Screen and report fields that carry a
// class (1 to 5) take their decimals from it; the module's settings program
// builds it from fields of the control record of its first file and writes
// it into the report formats file.
#pragma once

#include <cstdint>

constexpr int kDecimalsClasses = 5;

// One part of the string: a field of the control record (record type 1)
// and the offset in the string its value goes to.
struct DecimalsPart {
  uint16_t field;
  int offset;
};

// Copies the variable form of part.field of the file's control record (in
// its record buffer) into decimals at part.offset: as many bytes as
// fetch_field writes for the field, but never past the string's end.
// Nothing changes when the field cannot be fetched.
void copy_decimals_part(const DecimalsPart& part, int16_t handle, uint8_t* decimals);

// The decimal places of decimals_class, into *places; false, and *places
// left alone, for a class the string does not have (0, or above 5).
bool class_decimals(uint8_t decimals_class, const uint8_t* decimals, uint8_t* places);

// Sets byte 20 of every report field with a decimals class c (1 to 5) to
// byte c - 1 of decimals, in the company's report formats file or, when it
// has none and the operator agrees, in the shared one. Returns 0 (also when
// the operator declines or backs out) or the error, shown.
int16_t apply_report_decimals(const char* decimals);
