// How record files, key indexes, definitions, work files and the path table
// tell the operator about a failure. These routines sit below the screen
// layer, so they report through the routines the upper layer registers at
// start-up (the numbered messages of forms/messages.h). Until something is
// registered nothing is shown and the codes pass through unchanged.
#pragma once

#include <cstdint>

struct FileReporter {
  // Shows message number with the site and the text (may be null); returns
  // 0 for number 0, otherwise the number.
  int16_t (*report)(int16_t site, int16_t number, const char* text) = nullptr;
  // True while a shown message waits for the operator's next input.
  bool (*pending)() = nullptr;
  // A notice without a number that waits for RTN, unless a message is
  // pending; the notice then counts as a pending message.
  void (*notice)(const char* text) = nullptr;
};

void set_file_reporter(const FileReporter& reporter);

int16_t report_file_message(int16_t site, int16_t number, const char* text);
bool file_message_pending();
void show_file_notice(const char* text);
