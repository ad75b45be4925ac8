#include "program_state.h"

#include <cstdio>

#include "forms/key_table.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/messages_internal.h"
#include "system/heap.h"
#include "system/process_context.h"

void start_test_program(const char* module, const char* version, int number) {
  ProgramIdentity& id = program_identity();
  id = ProgramIdentity{};
  std::snprintf(id.module_code, sizeof id.module_code, "%s", module);
  std::snprintf(id.version, sizeof id.version, "%s", version);
  id.program_number = static_cast<uint8_t>(number);
  heap_reset();
  message_state() = MessageState{};
  message_cache() = MessageCache{};
  reset_key_decoder();
}
