/*
 * Sets the identity with a null company, then replaces the heap, message state, message cache and
 * key decoder state left by earlier tests.
 */
#include "program_state.h"

#include "forms/key_table.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/messages_internal.h"
#include "system/heap.h"
#include "test_identity.h"

void start_test_program(const char* module, const char* version, int number) {
  set_test_identity(module, nullptr, version, number);
  heap_reset();
  message_state() = MessageState{};
  message_cache() = MessageCache{};
  reset_key_decoder();
}
