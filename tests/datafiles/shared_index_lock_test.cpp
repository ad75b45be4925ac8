// Searches share an index's record-0 lock; changes take it alone. Another
// station is a forked process with its own handle on the index (its own
// open file, so its region locks are another station's). It takes a lock
// in its first step and holds it until the test asks for the second, or a
// safety bound runs out; just before it lets go it marks the release in a
// flag it shares with the test, so a call that returns after that mark has
// waited for it, and one that returns before it has not.
#include <gtest/gtest.h>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "other_station.h"
#include "system/sys_call.h"

namespace {

using Key = std::vector<uint8_t>;

// How long the other station holds its lock when the test does not let it
// go first: long where the test expects no wait (nothing here waits that
// long by chance), short where a call is to wait for the release.
constexpr int kLongHoldMs = 5000;
constexpr int kShortHoldMs = 100;

enum class Hold { Shared, Exclusive };

class SharedIndexLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec_.key_fields = {FieldSpec{1, kControlRecordType, 'L', 4}};
    spec_.max_keys = 4;
    index_ = files_.create_index_file(spec_);
    ASSERT_GE(index_, 0);
    files_.write_tree(index_, "30 | 10 20 / 40 50");
  }

  // The other station's lock on record 0 of its own handle on the index:
  // step 1 takes it (0 when it holds it), step 2 marks the release and
  // lets go.
  OtherStation station_holding(Hold kind, int hold_ms = kShortHoldMs) {
    return OtherStation(
        [this, kind](int step) -> int {
          if (step == 1) {
            other_ = files_.open_index_file(spec_);
            if (other_ < 0) return 1;
            const int16_t locked = kind == Hold::Shared ? lock_record_shared_waiting(0, other_)
                                                        : lock_record(0, other_);
            return locked == 0 ? 0 : 1;
          }
          released_.set();
          unlock_record(0, other_);
          return 0;
        },
        hold_ms);
  }

  int32_t find(uint32_t value) {
    Key key = DatafileFixture::number_key(value, 0);
    return find_key(key, 4, kFindAtOrAfter, index_);
  }

  DatafileFixture files_;
  IndexFileSpec spec_;
  int16_t index_ = -1;
  int16_t other_ = -1;  // the other station's handle (in its process)
  StationFlag released_;
};

TEST_F(SharedIndexLockTest, ASearchDoesNotWaitForAnotherSearch) {
  OtherStation other = station_holding(Hold::Shared, kLongHoldMs);
  ASSERT_EQ(other.next(), 0);  // the other station holds its share
  EXPECT_EQ(find(40), 40);
  EXPECT_EQ(find(25), -record_status::kKeyNotFound);
  EXPECT_FALSE(released_.is_set());  // found while the other still searched
  // The search released its share: the other station's is the only one.
  other.next();
}

TEST_F(SharedIndexLockTest, AChangeWaitsForTheSearchesToEnd) {
  OtherStation other = station_holding(Hold::Shared);
  ASSERT_EQ(other.next(), 0);
  // A station that changes the index must have it alone: it is refused
  // while the search holds its share, and waits for it.
  EXPECT_EQ(lock_record(0, index_), status::kLocked);
  const Key key = DatafileFixture::number_key(35, 35);
  EXPECT_EQ(insert_key(key, index_), 0);
  EXPECT_TRUE(released_.is_set());
  EXPECT_EQ(find(35), 35);
}

TEST_F(SharedIndexLockTest, ASearchWaitsForAChange) {
  OtherStation other = station_holding(Hold::Exclusive);
  ASSERT_EQ(other.next(), 0);
  EXPECT_EQ(find(40), 40);
  EXPECT_TRUE(released_.is_set());
}

TEST_F(SharedIndexLockTest, AChangeWaitsForAnotherChange) {
  OtherStation other = station_holding(Hold::Exclusive);
  ASSERT_EQ(other.next(), 0);
  Key key = DatafileFixture::number_key(50, 50);
  EXPECT_EQ(delete_key(key, index_), 0);
  EXPECT_TRUE(released_.is_set());
  EXPECT_EQ(find(50), -record_status::kKeyNotFound);
}

}  // namespace
