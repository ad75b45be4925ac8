// Two stations on the same files: a forked process plays the other station.
#include <gtest/gtest.h>

#include <string>

#include "system/station_startup.h"
#include "other_station.h"
#include "system/region_locks.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

// The parameter is the os_type value, so the tests run once for each way of locking. SetUp leaves
// SHARED.DAT created but closed, and each station then opens it for itself.
class TwoStationsTest : public ::testing::TestWithParam<int16_t> {
 protected:
  void SetUp() override {
    startup_state().system_checked = 1;
    startup_state().os_type = GetParam();
    clear_lock_table();
    std::string name = dir_.file("SHARED.DAT");
    int16_t h = -1;
    ASSERT_EQ(sys_create(name.data(), kOpenShared, &h), 0);
    sys_close(h);
  }
  // The locks, the handles and os_type outlive a test, so they are cleared here even when an
  // assertion stopped it halfway. The locks go first, while their handles are still open.
  void TearDown() override {
    release_all_locks();
    for (int16_t h = 5; h < kHandleCount; ++h) sys_close(h);
    sys_close(3);
    startup_state().os_type = 5;
  }

  int16_t open_shared() {
    std::string name = dir_.file("SHARED.DAT");
    int16_t h = -1;
    EXPECT_EQ(sys_open(name.data(), kOpenShared, &h), 0);
    return h;
  }

  TempDir dir_;
};

TEST_P(TwoStationsTest, ARegionLockedByOneStationIsRefusedToTheOtherAtOnce) {
  OtherStation other([this](int step) -> int {
    // Each step is a separate call of the lambda, so the handle is static: steps 2 and 3 work on
    // the one opened in step 1.
    static int16_t h = -1;
    switch (step) {
      case 1:
        h = open_shared();
        return sys_lock(7, 100, h);
      case 2:
        return sys_unlock(7, 100, h);
      case 3:
        return sys_lock(9, 100, h);
      default:
        return -1;
    }
  });
  const int16_t mine = open_shared();
  ASSERT_EQ(other.next(), 0);                       // the other station locks record 7
  // A region starts at record number times length: 7 x 100 covers bytes 700 to 799, and record 8
  // begins just past it at 800.
  EXPECT_EQ(sys_lock(7, 100, mine), status::kLocked);
  EXPECT_EQ(sys_lock(70, 10, mine), status::kLocked);  // bytes 700 to 709: inside it
  EXPECT_EQ(sys_lock(8, 100, mine), 0);             // its neighbour is free
  ASSERT_EQ(other.next(), 0);                       // it releases record 7
  EXPECT_EQ(sys_lock(7, 100, mine), 0);
  ASSERT_EQ(sys_unlock(7, 100, mine), 0);
  ASSERT_EQ(other.next(), 0);                       // it locks record 9 and dies
  EXPECT_EQ(sys_lock(9, 100, mine), status::kLocked);
  // Nothing unlocks record 9. The death of its holder alone must free it, or a crashed station
  // would block the record for good.
  other.die();
  EXPECT_EQ(sys_lock(9, 100, mine), 0);
}

TEST_P(TwoStationsTest, AnExclusiveOpenRefusesTheOtherStation) {
  OtherStation other([this](int step) -> int {
    static int16_t h = -1;
    std::string name = dir_.file("SHARED.DAT");
    switch (step) {
      case 1:
        return sys_open(name.data(), kOpenExclusive, &h);
      case 2:
        return sys_delete(name.data());
      default:
        return -1;
    }
  });
  ASSERT_EQ(other.next(), 0);
  std::string name = dir_.file("SHARED.DAT");
  int16_t h = -1;
  EXPECT_EQ(sys_open(name.data(), kOpenShared, &h), status::kInUse);
  EXPECT_EQ(sys_open(name.data(), kOpenExclusive, &h), status::kInUse);
  EXPECT_EQ(sys_create(name.data(), kOpenExclusive, &h), status::kInUse);
  EXPECT_EQ(sys_delete(name.data()), status::kInUse);
  other.die();
  // This handle stays open until TearDown, because the refused delete below depends on it.
  ASSERT_EQ(sys_open(name.data(), kOpenShared, &h), 0);
  // Now this station holds it: the other may not delete it.
  OtherStation third([name](int) -> int {
    // The captured name is const inside the lambda, so a copy supplies the writable characters.
    std::string n = name;
    return sys_delete(n.data());
  });
  EXPECT_EQ(third.next(), status::kInUse);
}

// Plain DOS (library locks) and Concurrent DOS (the own lock routine).
INSTANTIATE_TEST_SUITE_P(OsTypes, TwoStationsTest, ::testing::Values(5, 23));

}  // namespace
