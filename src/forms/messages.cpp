// The message line. Until the message file and its cache are read, a
// message is shown as its composed line on row 23: module code, program
// number, version, site and message number, then the caller's text.
#include "forms/messages.h"

#include "control/program_identity.h"
#include "system/screen.h"

namespace {
MessageState g_message_state;
}

MessageState& message_state() { return g_message_state; }

int16_t report_message(int16_t site, int16_t number, const char* text) {
  if (number == 0) return 0;
  if (g_message_state.pending) return number;
  const ProgramIdentity& id = program_identity();
  clear_line(kMessageRow);
  print_at(kMessageRow, 0, 1, "%s%02d:%5s:%d/%d%c-%-58.58s", id.module_code, id.program_number,
           id.version, site, number, 0, text ? text : "");
  g_message_state.pending = 1;
  return number;
}
