// Region locks: the library locks of plain DOS and the own lock routine
// with its lock table.
#include "system/region_locks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/station_startup.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

class RegionLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startup_state().system_checked = 1;
    startup_state().os_type = 5;
    heap_reset();
    clear_lock_table();
    a_ = open_file();
    b_ = open_file();
  }
  void TearDown() override {
    release_all_locks();
    sys_close(a_);
    sys_close(b_);
    startup_state().os_type = 5;
    heap_reset();
  }

  int16_t open_file() {
    std::string name = dir_.file("LOCKS.DAT");
    int16_t h = -1;
    EXPECT_EQ(sys_open(name.data(), kOpenShared, &h) == 0 ||
                  sys_create(name.data(), kOpenShared, &h) == 0,
              true);
    return h;
  }

  TempDir dir_;
  int16_t a_ = -1;
  int16_t b_ = -1;
};

TEST_F(RegionLocksTest, LibraryLocksRefuseEveryoneElseAndTheSameHandleAgain) {
  ASSERT_EQ(sys_lock(7, 100, a_), 0);  // bytes 700 to 799
  EXPECT_EQ(sys_lock(7, 100, a_), status::kLocked);   // held already through a_
  EXPECT_EQ(sys_lock(14, 50, a_), status::kLocked);   // 700 to 749 overlaps
  EXPECT_EQ(sys_lock(7, 100, b_), status::kLocked);   // another handle
  EXPECT_EQ(sys_lock(799, 1, b_), status::kLocked);   // its last byte
  EXPECT_EQ(sys_lock(8, 100, b_), 0);                 // 800 to 899 is free
  EXPECT_EQ(sys_lock(699, 1, b_), 0);                 // and so is 699
  EXPECT_EQ(held_lock_count(), 0);                    // no lock table under plain DOS
  ASSERT_EQ(sys_unlock(7, 100, a_), 0);
  EXPECT_EQ(sys_unlock(7, 100, a_), status::kLocked); // not held any more
  EXPECT_EQ(sys_lock(7, 100, b_), 0);
}

TEST_F(RegionLocksTest, ClosingAFileEndsItsLocks) {
  ASSERT_EQ(sys_lock(3, 10, a_), 0);
  sys_close(a_);
  EXPECT_EQ(sys_lock(3, 10, b_), 0);
  a_ = open_file();
  EXPECT_EQ(sys_lock(3, 10, a_), status::kLocked);
}

TEST_F(RegionLocksTest, LocksOnBadHandlesAndEmptyRegions) {
  EXPECT_EQ(sys_lock(0, 10, 17), status::kBadHandle);
  EXPECT_EQ(sys_unlock(0, 10, 17), status::kBadHandle);
  EXPECT_EQ(sys_lock(0, 0, a_), status::kLocked);
}

TEST_F(RegionLocksTest, OwnLockRoutineHoldsTheSameLockOnceAndNamesIt) {
  startup_state().os_type = 23;
  sys_set_handle_label(a_, "QXPR", "01", 3);
  ASSERT_EQ(sys_lock(42, 16, a_), 0);
  ASSERT_EQ(sys_lock(42, 16, a_), 0);  // the station holds it: no failure
  ASSERT_EQ(held_lock_count(), 1);
  const uint8_t* entry = nullptr;
  for (const uint8_t* s : lock_table().slots) entry = s ? s : entry;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(heap_size(entry) >= kLockEntrySize, true);
  EXPECT_EQ(get_be16s(entry + lock_entry::kHandle), a_);
  EXPECT_EQ(get_be32(entry + lock_entry::kOffset), 42u * 16);
  EXPECT_EQ(get_be16(entry + lock_entry::kLength), 16);
  EXPECT_STREQ(reinterpret_cast<const char*>(entry + lock_entry::kName), "QXPR01030000000042");
  // The region is really locked against another handle.
  EXPECT_EQ(sys_lock(42, 16, b_), status::kLocked);
  EXPECT_EQ(held_lock_count(), 1);  // the refused lock left no entry
  ASSERT_EQ(sys_unlock(42, 16, a_), 0);
  EXPECT_EQ(held_lock_count(), 0);
  EXPECT_EQ(sys_lock(42, 16, b_), 0);
}

TEST_F(RegionLocksTest, TheHundredAndFirstLockIsRefused) {
  startup_state().os_type = 9;
  for (int32_t r = 0; r < kLockSlots; ++r) ASSERT_EQ(sys_lock(r, 10, a_), 0) << r;
  EXPECT_EQ(sys_lock(kLockSlots, 10, a_), status::kLocked);
  EXPECT_EQ(sys_lock(5, 10, a_), 0);  // one it holds is still fine
  EXPECT_EQ(held_lock_count(), kLockSlots);
  EXPECT_EQ(sys_lock(5, 10, b_), status::kLocked);

  release_all_locks();
  EXPECT_EQ(held_lock_count(), 0);
  // Every region is free for another handle again.
  for (int32_t r = 0; r < kLockSlots; ++r) ASSERT_EQ(sys_lock(r, 10, b_), 0) << r;
}

TEST_F(RegionLocksTest, OsTypeEightKeepsTheTableWithoutOperatingSystemCalls) {
  startup_state().os_type = 8;
  const int64_t calls = region_lock_call_count();
  ASSERT_EQ(sys_lock(1, 10, a_), 0);
  ASSERT_EQ(sys_lock(1, 10, b_), 0);  // nothing in the operating system stops it
  EXPECT_EQ(held_lock_count(), 2);
  ASSERT_EQ(sys_unlock(1, 10, a_), 0);
  release_all_locks();
  EXPECT_EQ(held_lock_count(), 0);
  EXPECT_EQ(region_lock_call_count(), calls);
}

TEST_F(RegionLocksTest, ClosingAHandleDropsItsLockTableEntries) {
  startup_state().os_type = 6;
  sys_set_handle_label(a_, "QXPR", "01", 1);
  ASSERT_EQ(sys_lock(2, 10, a_), 0);
  sys_close(a_);
  EXPECT_EQ(held_lock_count(), 0);
  // Reopened on the same handle, the region is not taken for held: the new
  // descriptor really locks it, against the other handle too.
  a_ = open_file();
  sys_set_handle_label(a_, "QXPR", "01", 1);
  ASSERT_EQ(sys_lock(2, 10, b_), 0);
  EXPECT_EQ(sys_lock(2, 10, a_), status::kLocked);
}

TEST_F(RegionLocksTest, SharedLocksAdmitEachOtherAndNoWriteLock) {
  for (const int16_t os_type : {5, 23}) {
    SCOPED_TRACE(os_type);
    startup_state().os_type = os_type;
    ASSERT_EQ(sys_lock_shared(0, 64, a_), 0);
    EXPECT_EQ(sys_lock_shared(0, 64, b_), 0);          // another search at the same time
    ASSERT_EQ(sys_unlock(0, 64, b_), 0);
    EXPECT_EQ(sys_lock(0, 64, b_), status::kLocked);   // a change is refused while a share is held
    EXPECT_EQ(sys_lock(63, 1, b_), status::kLocked);   // also of a part of it
    ASSERT_EQ(sys_unlock(0, 64, a_), 0);
    ASSERT_EQ(sys_lock(0, 64, b_), 0);                 // none left: the change gets it
    EXPECT_EQ(sys_lock_shared(0, 64, a_), status::kLocked);  // and no search meanwhile
    EXPECT_EQ(sys_lock_shared(0, 1, a_), status::kLocked);   // not even of a part of it
    ASSERT_EQ(sys_unlock(0, 64, b_), 0);
    EXPECT_EQ(sys_lock_shared(0, 64, a_), 0);
    ASSERT_EQ(sys_unlock(0, 64, a_), 0);
    EXPECT_EQ(held_lock_count(), 0);
  }
}

TEST_F(RegionLocksTest, ASharedLockIsHeldOncePerHandleLikeAnyOther) {
  // Library locks refuse a second lock of a region the handle holds,
  // shared or not.
  ASSERT_EQ(sys_lock_shared(2, 10, a_), 0);
  EXPECT_EQ(sys_lock_shared(2, 10, a_), status::kLocked);
  EXPECT_EQ(sys_lock(2, 10, a_), status::kLocked);
  ASSERT_EQ(sys_unlock(2, 10, a_), 0);
  EXPECT_EQ(sys_unlock(2, 10, a_), status::kLocked);
  // The own lock routine enters it once, and leaving the program releases it.
  startup_state().os_type = 6;
  sys_set_handle_label(a_, "QXPR", "01", 2);
  ASSERT_EQ(sys_lock_shared(0, 10, a_), 0);
  ASSERT_EQ(sys_lock_shared(0, 10, a_), 0);
  EXPECT_EQ(held_lock_count(), 1);
  EXPECT_EQ(sys_lock(0, 10, b_), status::kLocked);
  release_all_locks();
  EXPECT_EQ(held_lock_count(), 0);
  EXPECT_EQ(sys_lock(0, 10, b_), 0);
}

TEST_F(RegionLocksTest, OsTypeEightTakesSharedLocksWithoutOperatingSystemCalls) {
  startup_state().os_type = 8;
  const int64_t calls = region_lock_call_count();
  ASSERT_EQ(sys_lock_shared(0, 10, a_), 0);
  EXPECT_EQ(held_lock_count(), 1);
  ASSERT_EQ(sys_unlock(0, 10, a_), 0);
  EXPECT_EQ(held_lock_count(), 0);
  EXPECT_EQ(region_lock_call_count(), calls);
}

}  // namespace
