// The system's own heap: one 64 KB arena, first fit, 6-byte headers kept in
// the arena itself, free neighbours merged only on a free and after a first
// walk that found nothing. Everything a program allocates is thrown away as a
// whole by heap_reset when the program is left, so programs never free what
// they keep for their whole run.
#pragma once

#include <cstdint>

// Size of the arena segment; headers and data live in bytes 0 to 64505,
// the end marker's header at 64506.
constexpr uint32_t kHeapSegmentSize = 65536;
constexpr uint32_t kHeapEndMarker = 64506;
constexpr uint16_t kHeapLargestBlock = 64488;

// At least size bytes, not cleared; nullptr when no block fits. Headers lie
// at multiples of 6, so a block's address is only 2-byte aligned: keep what
// lives in a block to members of at most 16 bits, or use the byte helpers.
void* heap_alloc(uint16_t size);

// Frees a block returned by heap_alloc; freeing a free block, or anything
// that is not a block, is fatal ("Allocation Error."). nullptr is ignored.
// Returns 0.
int16_t heap_free(void* pointer);

// Data size of an allocated block, 0 for a block that is not in use.
uint16_t heap_size(const void* pointer);

// What is left of the arena: the data bytes of every free block, and the
// largest size that heap_alloc would grant now in one piece (free
// neighbours counted as the one block its second walk would make of them;
// every block keeps a free remainder behind it, so this is 18 bytes short
// of the run from its first header to the next block in use). 0 also when
// nothing at all can be had. Looks only: the arena is neither set up nor
// merged, so the heap behaves afterwards as if it had not been asked.
struct HeapHeadroom {
  uint32_t free_bytes = 0;
  uint16_t largest_block = 0;
};
HeapHeadroom heap_headroom();

// Forgets every block, empties window entries 1 to 9 and sets the window
// level to 0 (their save buffers lived in the heap).
void heap_reset();

// The common reaction to a null from heap_alloc: the "Out Of Memory" message
// and the orderly end of the process.
[[noreturn]] void out_of_memory(int16_t context, int32_t size);

// Compact references: tables that live in the heap keep 32-bit arena offsets
// where a native pointer would double their size. Offset 0 is never a data
// address (the first header is there), so it serves as "none".
uint32_t heap_offset(const void* pointer);
void* heap_pointer(uint32_t offset);
