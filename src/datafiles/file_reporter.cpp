/*
 * Forwards reports through one shared set of routines, testing each pointer separately, so a
 * reporter may be partly filled.
 */
#include "datafiles/file_reporter.h"

namespace {
FileReporter g_reporter;
}  // namespace

// Replaces the whole set; a member left null drops the routine registered before.
void set_file_reporter(const FileReporter& reporter) { g_reporter = reporter; }

int16_t report_file_message(int16_t site, int16_t number, const char* text) {
  if (g_reporter.report != nullptr) return g_reporter.report(site, number, text);
  return number;
}

bool file_message_pending() { return g_reporter.pending != nullptr && g_reporter.pending(); }

void show_file_notice(const char* text) {
  if (g_reporter.notice != nullptr) g_reporter.notice(text);
}
