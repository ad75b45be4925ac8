// The identity of the program a test stands in for, set as a program's
// entry routine sets it: every other part of it empty.
#pragma once

// company nullptr: none (the identity's own "00"); the texts are cut to
// their fields' sizes.
void set_test_identity(const char* module, const char* company, const char* version, int number);
