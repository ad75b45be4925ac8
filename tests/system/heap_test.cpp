#include "system/heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"

namespace {

// Every test starts from an empty arena.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_reset(); }
  void TearDown() override { heap_reset(); }
};

// Data offsets: the first block's data follows the first header at 0.
constexpr uint32_t kFirstData = 6;

TEST_F(HeapTest, SizesRoundUpToSixAndLeaveTheRemainderBehind) {
  struct Case {
    uint16_t request;
    uint16_t size;
  };
  const Case cases[] = {{0, 0}, {1, 6}, {5, 6}, {6, 6}, {7, 12}, {10, 12}, {13, 18}};
  for (const Case& c : cases) {
    heap_reset();
    void* block = heap_alloc(c.request);
    ASSERT_NE(block, nullptr) << c.request;
    EXPECT_EQ(heap_offset(block), kFirstData) << c.request;
    EXPECT_EQ(heap_size(block), c.size) << c.request;
    // The free remainder's header sits right behind the data, so the next
    // block's data starts 6 bytes later.
    void* next = heap_alloc(1);
    EXPECT_EQ(heap_offset(next), kFirstData + c.size + 6) << c.request;
  }
}

TEST_F(HeapTest, LargestBlockIs64488) {
  EXPECT_EQ(heap_alloc(kHeapLargestBlock + 1), nullptr);
  EXPECT_EQ(heap_alloc(65535), nullptr);
  void* block = heap_alloc(kHeapLargestBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(heap_offset(block), kFirstData);
  EXPECT_EQ(heap_size(block), kHeapLargestBlock);
  // The whole block is usable.
  std::memset(block, 0xA5, kHeapLargestBlock);
  // What is left is a free block of 6 bytes, which is never handed out.
  EXPECT_EQ(heap_alloc(0), nullptr);
  heap_free(block);
  EXPECT_EQ(heap_offset(heap_alloc(kHeapLargestBlock)), kFirstData);
}

TEST_F(HeapTest, FirstFitNeedsTwelveBytesMoreThanTheRequest) {
  void* a = heap_alloc(12);
  void* guard = heap_alloc(6);
  ASSERT_NE(guard, nullptr);
  heap_free(a);
  // The free block of 12 is too small for 12 and for 6 ...
  EXPECT_GT(heap_offset(heap_alloc(12)), heap_offset(guard));
  EXPECT_GT(heap_offset(heap_alloc(6)), heap_offset(guard));
  // ... but holds a block of 0 with a free remainder of 6 behind it.
  EXPECT_EQ(heap_alloc(0), a);
}

TEST_F(HeapTest, FreedNeighboursMergeInEitherOrder) {
  for (bool first_a : {true, false}) {
    heap_reset();
    void* a = heap_alloc(60);
    void* b = heap_alloc(60);
    void* guard = heap_alloc(6);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(heap_free(first_a ? a : b), 0);
    EXPECT_EQ(heap_free(first_a ? b : a), 0);
    EXPECT_EQ(heap_size(a), 0);
    // Only one block of 126 bytes holds 114 with a remainder.
    void* joined = heap_alloc(114);
    EXPECT_EQ(joined, a) << (first_a ? "a first" : "b first");
    EXPECT_EQ(heap_size(joined), 114);
  }
}

TEST_F(HeapTest, FreeingTheLastBlockJoinsItToTheFreeRest) {
  void* a = heap_alloc(100);
  heap_free(a);
  EXPECT_EQ(heap_alloc(kHeapLargestBlock), a);
}

TEST_F(HeapTest, ResetStartsAtTheArenaStartAndEmptiesUpperWindows) {
  heap_alloc(100);
  heap_alloc(200);
  ScreenState& screen = screen_state();
  screen.window_level = 2;
  screen.windows[2].last_row = 10;
  screen.windows[2].save_size = kFullScreenSaveSize;
  screen.windows[2].save = static_cast<uint16_t*>(heap_alloc(kFullScreenSaveSize));
  heap_reset();
  EXPECT_EQ(screen.window_level, 0);
  EXPECT_EQ(screen.windows[2].save_size, 0);
  EXPECT_EQ(screen.windows[2].save, nullptr);
  EXPECT_EQ(screen.windows[2].last_row, 0);
  EXPECT_EQ(heap_offset(heap_alloc(10)), kFirstData);
}

TEST_F(HeapTest, SizeAndOffsetsOfThingsThatAreNoBlocks) {
  void* a = heap_alloc(10);
  EXPECT_EQ(heap_size(nullptr), 0);
  EXPECT_EQ(heap_size(static_cast<char*>(a) + 6), 0);  // inside a's data
  heap_free(a);
  EXPECT_EQ(heap_size(a), 0);
  EXPECT_EQ(heap_offset(nullptr), 0u);
  EXPECT_EQ(heap_pointer(0), nullptr);
  EXPECT_EQ(heap_pointer(heap_offset(a)), a);
  EXPECT_EQ(heap_free(nullptr), 0);
}

// The headroom in a few shapes of the arena. Each shape is made from a
// fresh heap; its figures are worked out by hand from the 6-byte headers,
// and the largest block must be exactly what heap_alloc still grants.
TEST_F(HeapTest, HeadroomIsWhatTheNextAllocationCanStillGet) {
  struct Case {
    const char* shape;
    void (*make)();
    uint32_t free_bytes;
    uint16_t largest_block;
  };
  const Case cases[] = {
      {"never used", [] {}, 64500, kHeapLargestBlock},
      {"one block of 102", [] { heap_alloc(100); }, 64500 - 108, 64500 - 108 - 12},
      {"a hole of 60 before a guard",
       [] {
         void* a = heap_alloc(60);
         heap_alloc(6);
         // Leaves a remainder of 12 at the end, too small for the 48.
         heap_alloc(64404);
         heap_free(a);
       },
       60 + 12, 60 - 12},
      {"the rest behind a hole is larger",
       [] {
         void* a = heap_alloc(60);
         heap_alloc(6);
         heap_free(a);
       },
       60 + 64500 - 66 - 12, 64500 - 66 - 12 - 12},
      {"full but for the last remainder", [] { heap_alloc(kHeapLargestBlock); }, 6, 0},
      {"a remainder of 18", [] { heap_alloc(kHeapLargestBlock - 12); }, 18, 6},
      // A remainder of 12 still holds an empty block, one of 6 not even
      // that: both leave nothing worth asking for.
      {"a remainder of 12", [] { heap_alloc(kHeapLargestBlock - 6); }, 12, 0},
      {"everything freed again",
       [] {
         void* a = heap_alloc(300);
         void* b = heap_alloc(400);
         heap_free(a);
         heap_free(b);
       },
       64500, kHeapLargestBlock},
  };
  for (const Case& c : cases) {
    heap_reset();
    c.make();
    const HeapHeadroom before = heap_headroom();
    EXPECT_EQ(before.free_bytes, c.free_bytes) << c.shape;
    EXPECT_EQ(before.largest_block, c.largest_block) << c.shape;
    // Asking twice gives the same: the query changes nothing.
    const HeapHeadroom again = heap_headroom();
    EXPECT_EQ(again.free_bytes, before.free_bytes) << c.shape;
    EXPECT_EQ(again.largest_block, before.largest_block) << c.shape;
    // One byte more does not fit anywhere; the largest block itself does.
    if (c.largest_block < kHeapLargestBlock) {
      EXPECT_EQ(heap_alloc(c.largest_block + 1), nullptr) << c.shape;
    }
    if (c.largest_block > 0) {
      EXPECT_NE(heap_alloc(c.largest_block), nullptr) << c.shape;
    }
  }
}

// fatal_exit ends the process, so the fatal paths run in death tests. The
// console output goes to stderr there, where the death test can see it.
class StderrTerminal : public TerminalDevice {
 public:
  void write(const char* bytes, size_t count) override {
    ssize_t ignored = ::write(2, bytes, count);
    (void)ignored;
  }
  int read_byte(int) override { return -1; }
};

using HeapDeathTest = HeapTest;

TEST_F(HeapDeathTest, DoubleFreeIsFatal) {
  EXPECT_EXIT(
      {
        static StderrTerminal terminal;
        install_terminal_device(&terminal);
        heap_alloc(10);
        void* b = heap_alloc(10);
        heap_free(b);
        heap_free(b);
      },
      ::testing::ExitedWithCode(0), "\r\nAllocation Error\\. 0018\r\n");
}

TEST_F(HeapDeathTest, FreeOfAPointerThatIsNoBlockIsFatal) {
  EXPECT_EXIT(
      {
        static StderrTerminal terminal;
        install_terminal_device(&terminal);
        char* a = static_cast<char*>(heap_alloc(24));
        heap_free(a + 12);
      },
      ::testing::ExitedWithCode(0), "Allocation Error\\. 0012");
}

// A block written past its end spoils the header behind it; the next walk
// must stop there instead of reading outside the arena or going round for
// ever.
TEST_F(HeapDeathTest, AnOverwrittenHeaderIsFatalNotAHang) {
  struct Case {
    uint32_t next;  // what the overrun leaves in the header's next field
  };
  const Case cases[] = {{0}, {6}, {0x00FFFFFF}, {64512}, {25}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          static StderrTerminal terminal;
          install_terminal_device(&terminal);
          auto* a = static_cast<uint8_t*>(heap_alloc(12));
          heap_alloc(12);
          // a's data is 12 bytes; the 4 bytes behind them are the next
          // field of the following header.
          a[12] = static_cast<uint8_t>(c.next >> 24);
          a[13] = static_cast<uint8_t>(c.next >> 16);
          a[14] = static_cast<uint8_t>(c.next >> 8);
          a[15] = static_cast<uint8_t>(c.next);
          heap_alloc(100);
        },
        ::testing::ExitedWithCode(0), "Allocation Error\\. 0018")
        << c.next;
  }
}

TEST_F(HeapDeathTest, OutOfMemoryNamesTheProgramAndEnds) {
  ProgramIdentity& identity = program_identity();
  std::strcpy(identity.module_code, "QXPR");
  std::strcpy(identity.version, "01.00");
  identity.program_number = 22;
  for (int16_t loaded : {0, 1}) {
    EXPECT_EXIT(
        {
          static StderrTerminal terminal;
          install_terminal_device(&terminal);
          station_config().loaded = loaded;
          out_of_memory(36, 40000);
        },
        ::testing::ExitedWithCode(0), "\aQXPR22:01\\.00:36/26R Out Of Memory\\. Size Needed - 40000")
        << "loaded " << loaded;
  }
}

}  // namespace
