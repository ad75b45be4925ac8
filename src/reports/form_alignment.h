// Form alignment before printing on pre-printed forms: the operator is
// shown patterns of 'X' in the places of the form's fields until the
// stationery sits right in the printer. It asks on the prompt line (row 22)
// and prints through the report output.
#pragma once

#include <cstdint>

// Sites and results of the alignment.
constexpr int16_t kSiteAlignment = 81;

// For a printer or the auxiliary port: asks "Alignment Correct   (Y/N)";
// each N prints the pattern once more (lines 1 to count of section, each
// placed repeat times, which fills the occurrences of an across section)
// and asks again. Returns 0 after Y (output begun) and at once for the
// screen or a file, 45 when the operator backed out (the printer closed),
// or the code of a printer that would not open again after a pattern
// (shown; 9 when it cannot be opened). The number of patterns printed goes
// to *patterns when it is given: kept apart from the result, as a count of
// 9 or 45 would read as a message number or the back-out code.
int16_t alignment_check(int16_t section, int16_t repeat, int16_t count,
                        int16_t* patterns = nullptr);
