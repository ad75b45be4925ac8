// Searches share an index's record-0 lock; changes take it alone. Another
// station is a forked process with its own handle on the index (its own
// open file, so its region locks are another station's). It takes a lock,
// says so, and holds it until the test lets it go or a safety bound runs
// out; just before it lets go it marks the release in shared memory, so a
// call that returns after that mark has waited for it, and one that
// returns before it has not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "system/sys_call.h"

namespace {

using Key = std::vector<uint8_t>;

// How long the other station holds its lock when the test does not let it
// go first: long where the test expects no wait (nothing here waits that
// long by chance), short where a call is to wait for the release.
constexpr int kLongHoldMs = 5000;
constexpr int kShortHoldMs = 100;

struct Shared {
  std::atomic<int> released{0};
};

enum class Hold { Shared, Exclusive };

class OtherStation {
 public:
  // take() runs in the child on its own handle and returns 0 when it holds
  // the lock; release() lets it go.
  OtherStation(int hold_ms, const std::function<int16_t()>& take, const std::function<void()>& release) {
    shared_ = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (shared_) Shared();
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      const char result = take() == 0 ? 'y' : 'n';
      if (write(ready[1], &result, 1) != 1) _exit(2);
      // Hold until told, or until the bound runs out.
      struct timeval bound{hold_ms / 1000, (hold_ms % 1000) * 1000};
      fd_set set;
      FD_ZERO(&set);
      FD_SET(go[0], &set);
      select(go[0] + 1, &set, nullptr, nullptr, &bound);
      shared_->released.store(1);
      release();
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    ready_ = ready[0];
    go_ = go[1];
  }
  ~OtherStation() {
    let_go();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    close(ready_);
    munmap(shared_, sizeof(Shared));
  }

  // True when the other station holds its lock.
  bool holds() {
    char result = 0;
    return read(ready_, &result, 1) == 1 && result == 'y';
  }
  bool released() const { return shared_->released.load() != 0; }
  void let_go() {
    if (go_ < 0) return;
    // The station may have let go by itself and ended: closing the pipe
    // tells it as well as a byte, and a byte to an ended one must not
    // end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const char byte = 'g';
    if (write(go_, &byte, 1) != 1 && !released()) ADD_FAILURE() << "go";
    close(go_);
    go_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
  int go_ = -1;
  Shared* shared_ = nullptr;
};

class SharedIndexLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec_.key_fields = {FieldSpec{1, kControlRecordType, 'L', 4}};
    spec_.max_keys = 4;
    index_ = files_.create_index_file(spec_);
    ASSERT_GE(index_, 0);
    files_.write_tree(index_, "30 | 10 20 / 40 50");
  }

  // The other station's lock on record 0 of its own handle on the index.
  OtherStation station_holding(Hold kind, int hold_ms = kShortHoldMs) {
    return OtherStation(hold_ms,
        [this, kind]() -> int16_t {
          other_ = files_.open_index_file(spec_);
          if (other_ < 0) return -1;
          return kind == Hold::Shared ? lock_record_shared_waiting(0, other_)
                                      : lock_record(0, other_);
        },
        [this] { unlock_record(0, other_); });
  }

  int32_t find(uint32_t value) {
    Key key = DatafileFixture::number_key(value, 0);
    return find_key(key, 4, kFindAtOrAfter, index_);
  }

  DatafileFixture files_;
  IndexFileSpec spec_;
  int16_t index_ = -1;
  int16_t other_ = -1;  // the other station's handle (in its process)
};

TEST_F(SharedIndexLockTest, ASearchDoesNotWaitForAnotherSearch) {
  OtherStation other = station_holding(Hold::Shared, kLongHoldMs);
  ASSERT_TRUE(other.holds());
  EXPECT_EQ(find(40), 40);
  EXPECT_EQ(find(25), -record_status::kKeyNotFound);
  EXPECT_FALSE(other.released());  // found while the other still searched
  // The search released its share: the other station's is the only one.
  other.let_go();
}

TEST_F(SharedIndexLockTest, AChangeWaitsForTheSearchesToEnd) {
  OtherStation other = station_holding(Hold::Shared);
  ASSERT_TRUE(other.holds());
  // A station that changes the index must have it alone: it is refused
  // while the search holds its share, and waits for it.
  EXPECT_EQ(lock_record(0, index_), status::kLocked);
  const Key key = DatafileFixture::number_key(35, 35);
  EXPECT_EQ(insert_key(key, index_), 0);
  EXPECT_TRUE(other.released());
  EXPECT_EQ(find(35), 35);
}

TEST_F(SharedIndexLockTest, ASearchWaitsForAChange) {
  OtherStation other = station_holding(Hold::Exclusive);
  ASSERT_TRUE(other.holds());
  EXPECT_EQ(find(40), 40);
  EXPECT_TRUE(other.released());
}

TEST_F(SharedIndexLockTest, AChangeWaitsForAnotherChange) {
  OtherStation other = station_holding(Hold::Exclusive);
  ASSERT_TRUE(other.holds());
  Key key = DatafileFixture::number_key(50, 50);
  EXPECT_EQ(delete_key(key, index_), 0);
  EXPECT_TRUE(other.released());
  EXPECT_EQ(find(50), -record_status::kKeyNotFound);
}

}  // namespace
