// Numbers between stored values, screen text and report text.
//
// Rounding is done on the decimal text of a value, never in binary, so that
// 2.345 rounds to 2.35 as an accountant expects. Numbers are written into a
// fixed width with a trailing sign column; typed text is read back with a
// leading or a trailing minus sign.
//
// These conversions depend on the formatting engine only, so they sit in
// the lowest layer, where the definitions loader (which rounds with
// round_value) and the forms alike may call them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Status of a text that is not a number.
constexpr int16_t kNotANumber = 21;

// Bit 7 of a flags or decimals byte: no sign column.
constexpr uint8_t kNoSignColumn = 0x80;

// Rounds *value in place to the low 4 bits of decimals, on its text written
// with "%30.6lf". Mode 'N' rounds half away from zero, 'U' away from zero
// whenever the first dropped digit is not 0, any other mode truncates toward
// zero. More than 6 decimals leave the value as its 6-decimal text reads; a
// value that is not finite, or of 2^53 and more (a whole number already),
// is left alone. Returns 0.
int16_t round_value(double* value, int16_t decimals, char mode);

// Writes value into buffer: width - 1 columns for the number and a trailing
// sign column (' ' or '-'), or with bit 7 of decimals_byte the signed number
// in width columns. decimals_byte without bit 7 is the number of decimals;
// the value is first rounded with round_value in mode. A number wider than
// its columns is not cut (the decimals are kept); the buffer's capacity
// still bounds the text. Returns 0.
int16_t format_double(double value, std::span<char> buffer, int16_t width, uint8_t decimals_byte,
                      char mode);

// Writes value into buffer: the magnitude in width - 1 columns and the sign
// column, or with bit 7 of flags the signed number in width columns. The
// precision of the conversion equals its width, so a number that does not fit
// keeps only its first digits; it is never widened. Returns 0.
int16_t format_int(int16_t value, std::span<char> buffer, int16_t width, uint8_t flags);
int16_t format_long(int32_t value, std::span<char> buffer, int16_t width, uint8_t flags);

// Reads typed text as a number of storage type 'D' or 'F' (a double), 'I' (a
// 16-bit integer, the value truncated) or 'L' (32-bit). Spaces around the
// text are dropped; the text must begin with a digit, '+', '-' or '.' (or be
// empty, which reads as 0); a leading or a trailing '-' makes the value
// negative. Returns 0, or kNotANumber (out untouched) for a text that is not
// a number, a value beyond the range of a double, or an unknown type. out
// points to the variable of the given type.
int16_t parse_number(const char* text, void* out, char type);
int16_t parse_int(const char* text, int16_t* out);
int16_t parse_long(const char* text, int32_t* out);
int16_t parse_double(const char* text, double* out);

// The decimal number at the start of text, read as the C library's text to
// double reads it: leading white space, an optional sign, digits with an
// optional point, an optional exponent; reading stops at the first character
// that does not fit, and no digits at all read as 0. Returns false (and 0 in
// *value) only when the number is beyond the range of a double.
bool read_decimal(std::string_view text, double* value);
