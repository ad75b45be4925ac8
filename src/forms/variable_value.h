// The form of a program variable bound to a 'V' field, by the field's value
// type: 'D' and 'F' a double, 'J' a double that holds the day number, 'I'
// an int16_t, 'L' an int32_t, 'Y' one byte, 'T' a text with its
// terminator. Field display reads variables in this form, field entry
// writes them, and the report chooser does both.
#pragma once

#include <cstddef>

// The bytes a number variable of value type takes; 0 for a text or a type
// that holds no number.
size_t variable_number_size(char type);

// number written into variable in the form of type; nothing is written for
// a type that holds no number. Integer forms take the number truncated
// toward zero and held to 32 bits; 'I' and 'Y' keep the low 16 and 8 bits
// of that.
void encode_variable_number(char type, double number, void* variable);

// The number a variable of value type holds; 0 for a type that holds no
// number.
double decode_variable_number(char type, const void* variable);
