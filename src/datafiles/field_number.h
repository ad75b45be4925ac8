// A field's number for a caller whose files may lack the field: a report
// that reads the files of more than one release asks for fields that older
// definitions do not have, and such a field reads as 0 without a message.
#pragma once

#include <cstdint>

// fetch_field_number, but 0 and no message when the file has no such
// field (the list is searched once for both).
double field_number_or_zero(int16_t record_type, uint16_t field_number, int16_t handle);
