// Typed dates. The operator may type a date short: MMDD or MM/DD (this
// year), MMDDYY, MM/DD/YY, or "." for today; normalise_date turns what was
// typed into the full eight-character date text, whose separator tells the
// century ('/' the 1900s, '.' the 2000s).
#pragma once

// Works on the text in the field-text buffer (screen_formats.h), with the
// station's working date as today's date. A text that is no date becomes
// the empty date "00/00/00".
void normalise_date();
