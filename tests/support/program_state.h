// The process-wide state a forms test starts from: the program identity of
// one program (module, version, number; no company) and a fresh heap,
// message line, message cache and key decoder, as when a program has just
// been entered.
#pragma once

void start_test_program(const char* module, const char* version, int number);
