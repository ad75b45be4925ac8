// A field of a record buffer as the text of a spreadsheet cell, and back,
// through the system's own field binding (fetch_field, store_field), so a
// value is read and written exactly as the programs read and write it:
//
//   'D', 'F'  a number with at most 4 decimals, the shortest text that reads
//             back as the same value ("1234.5", "-0.0042", "0")
//   'I', 'L'  a whole number
//   'J'       a date YYYY-MM-DD, blank for no date; the system's calendar
//             runs from 1900-01-01 to 2099-12-31 (its 1900 has a 29
//             February, its 2000 none)
//   'T'       the text without the padding spaces at its end, in UTF-8
//             (the bytes of the DOS code page 437 the data files hold)
//   others    the bytes as small numbers 0 to 255, separated by spaces
//
// Storing refuses whatever would not come back as it was written: a text
// longer than its field, a number out of its range or with more decimals
// than its field keeps, a date the calendar does not have. Nothing is cut.
#pragma once

#include <cstdint>
#include <string>

#include "definitions_source.h"

// The text of field in the record buffer of the open file at handle.
std::string kit_field_text(const DictionaryField& field, int16_t handle);

// Stores text into field of the record buffer of the open file at handle.
// Returns true, or false with what is wrong in *fault ("2026-02-30 is not a
// date"); the field is then left as it was.
bool kit_store_field_text(const DictionaryField& field, const std::string& text, int16_t handle,
                          std::string* fault);

// A day number as YYYY-MM-DD ("" for 0; a day outside the calendar as its
// plain number), and the day number of such a date (false when the text is
// no date of the calendar).
std::string kit_iso_date(int32_t day);
bool kit_day_of_iso_date(const std::string& text, int32_t* day);

// A number with at most 4 decimals as its shortest text.
std::string kit_number_text(double value);
