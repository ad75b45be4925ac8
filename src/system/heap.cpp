// The system's own heap. The arena is one 64 KB segment; every block has a
// 6-byte header in the arena right in front of its data:
//
//   offset 0  next   32-bit arena offset of the following header, 0 in the
//                    end marker (no header can follow at offset 0)
//   offset 4  state  16-bit: 0 free, 1 in use, -1 end marker
//
// both big-endian like every other stored integer of the system. Headers
// lie at multiples of 6, so data sizes are multiples of 6 and data
// addresses are only 2-byte aligned.
#include "system/heap.h"

#include <cstddef>

#include "system/bytes.h"
#include "system/format.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup.h"

namespace {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kNextOffset = 0;
constexpr uint32_t kStateOffset = 4;

constexpr int16_t kBlockFree = 0;
constexpr int16_t kBlockInUse = 1;
constexpr int16_t kBlockEndMarker = -1;

struct HeapState {
  alignas(16) uint8_t arena[kHeapSegmentSize];
  // The heap head: the first header is always at offset 0, so all the head
  // has to say is whether the arena is set up.
  bool set_up = false;
};

HeapState g_heap;

[[noreturn]] void allocation_error(uint32_t offset);

// The following header. A header lies in the arena and every block ends
// before the end marker, so a next that goes backwards or past the end
// marker is a header that its block's owner wrote over: walking on would
// read outside the arena or go round for ever.
uint32_t block_next(uint32_t header) {
  if (header == kHeapEndMarker) return 0;
  const uint32_t next = get_be32(g_heap.arena + header + kNextOffset);
  if (next <= header || next > kHeapEndMarker || next % kHeaderSize != 0) {
    allocation_error(header + kHeaderSize);
  }
  return next;
}

int16_t block_state(uint32_t header) { return get_be16s(g_heap.arena + header + kStateOffset); }

void set_block(uint32_t header, uint32_t next, int16_t state) {
  put_be32(g_heap.arena + header + kNextOffset, next);
  put_be16(g_heap.arena + header + kStateOffset, static_cast<uint16_t>(state));
}

void set_block_state(uint32_t header, int16_t state) {
  put_be16(g_heap.arena + header + kStateOffset, static_cast<uint16_t>(state));
}

void set_up_arena() {
  set_block(0, kHeapEndMarker, kBlockFree);
  set_block(kHeapEndMarker, 0, kBlockEndMarker);
  g_heap.set_up = true;
}

// One first-fit walk. A block qualifies only when it can give n bytes and
// still keep a free remainder of at least 6 bytes behind them, so a block of
// exactly n or n + 6 bytes is never taken.
void* first_fit(uint32_t n) {
  for (uint32_t header = 0; block_next(header) != 0; header = block_next(header)) {
    const uint32_t next = block_next(header);
    if (block_state(header) != kBlockFree) continue;
    if (static_cast<int32_t>(next - header) - 12 <= static_cast<int32_t>(n)) continue;
    const uint32_t remainder = header + kHeaderSize + n;
    set_block(remainder, next, kBlockFree);
    set_block(header, remainder, kBlockInUse);
    return g_heap.arena + header + kHeaderSize;
  }
  return nullptr;
}

// Joins every run of free neighbours into one block. The end marker is
// never free, so it stops every run.
void merge_free_neighbours() {
  uint32_t header = 0;
  while (block_next(header) != 0) {
    const uint32_t next = block_next(header);
    if (block_state(header) == kBlockFree && block_state(next) == kBlockFree) {
      set_block(header, block_next(next), kBlockFree);
    } else {
      header = next;
    }
  }
}

// The header of the block whose data starts at pointer, or -1 when the
// pointer is not the data address of any block in the chain. Walking the
// chain costs no more than the merge that follows every free, and keeps a
// stray pointer from being taken for a header.
int32_t find_header(const void* pointer) {
  if (!g_heap.set_up || pointer == nullptr) return -1;
  const auto* p = static_cast<const uint8_t*>(pointer);
  if (p < g_heap.arena + kHeaderSize || p > g_heap.arena + kHeapEndMarker) return -1;
  const auto wanted = static_cast<uint32_t>(p - g_heap.arena) - kHeaderSize;
  for (uint32_t header = 0; block_next(header) != 0; header = block_next(header)) {
    if (header == wanted) return static_cast<int32_t>(header);
    if (header > wanted) break;
  }
  return -1;
}

[[noreturn]] void allocation_error(uint32_t offset) {
  format_to_console("\nAllocation Error. %04x\n", offset);
  fatal_end(0);
}

}  // namespace

void* heap_alloc(uint16_t size) {
  if (!g_heap.set_up) set_up_arena();
  if (size > kHeapLargestBlock) return nullptr;
  const uint32_t n = ((static_cast<uint32_t>(size) + 5) / 6) * 6;
  if (void* block = first_fit(n)) return block;
  // Merging is left until a walk fails, so a run of allocations never pays
  // for it.
  merge_free_neighbours();
  return first_fit(n);
}

int16_t heap_free(void* pointer) {
  // A null pointer is what a failed heap_alloc gave; there is nothing to free.
  if (pointer == nullptr) return 0;
  const int32_t header = find_header(pointer);
  if (header < 0 || block_state(static_cast<uint32_t>(header)) != kBlockInUse) {
    allocation_error(heap_offset(pointer));
  }
  set_block_state(static_cast<uint32_t>(header), kBlockFree);
  merge_free_neighbours();
  return 0;
}

uint16_t heap_size(const void* pointer) {
  const int32_t header = find_header(pointer);
  if (header < 0) return 0;
  const auto h = static_cast<uint32_t>(header);
  if (block_state(h) != kBlockInUse) return 0;
  return static_cast<uint16_t>(block_next(h) - h - kHeaderSize);
}

HeapHeadroom heap_headroom() {
  HeapHeadroom headroom;
  // An arena not yet set up is one free block up to the end marker.
  if (!g_heap.set_up) {
    headroom.free_bytes = kHeapEndMarker - kHeaderSize;
    headroom.largest_block = kHeapLargestBlock;
    return headroom;
  }
  // A run of free blocks ends at a block in use or at the end marker, which
  // is never free.
  int32_t run_start = -1;
  uint32_t largest_run = 0;
  uint32_t header = 0;
  for (;;) {
    if (block_state(header) == kBlockFree) {
      headroom.free_bytes += block_next(header) - header - kHeaderSize;
      if (run_start < 0) run_start = static_cast<int32_t>(header);
    } else if (run_start >= 0) {
      const uint32_t run = header - static_cast<uint32_t>(run_start);
      if (run > largest_run) largest_run = run;
      run_start = -1;
    }
    if (header == kHeapEndMarker) break;
    header = block_next(header);
  }
  // first_fit takes n bytes only when the run minus 12 exceeds n, and n is
  // a multiple of 6 like the run.
  if (largest_run >= 18) headroom.largest_block = static_cast<uint16_t>(largest_run - 18);
  return headroom;
}

void heap_reset() {
  g_heap.set_up = false;
  // The windows above the full screen kept their save buffers in the heap.
  clear_upper_windows();
}

void out_of_memory(int16_t context, int32_t size) {
  const ProgramIdentity& identity = program_identity();
  char work[128];
  format_to_buffer(work, "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %ld",
                   identity.module_code, identity.program_number, identity.version, context, size);
  if (station_loaded()) {
    print_at(kMessageRow, 0, 1, "%s", work);
  } else {
    format_to_console("\n%s\n", work);
  }
  fatal_end(0);
}

uint32_t heap_offset(const void* pointer) {
  if (pointer == nullptr) return 0;
  const auto* p = static_cast<const uint8_t*>(pointer);
  if (p < g_heap.arena || p >= g_heap.arena + kHeapSegmentSize) return 0;
  return static_cast<uint32_t>(p - g_heap.arena);
}

void* heap_pointer(uint32_t offset) {
  if (offset == 0 || offset >= kHeapSegmentSize) return nullptr;
  return g_heap.arena + offset;
}
