// Crashes at every point of an operation, and a disk that fills up at
// every point: a station (a child process) runs one add, change or delete
// and is killed at its k-th write or lock, or finds the disk full from its
// k-th write on; then the key check tells whether the files are damaged,
// the rebuild repairs them, and they are sound, with every record that was
// added before still there with its keys, and the operation's record as it
// was before or as the operation left it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "kit_check_keys.h"
#include "kit_rebuild.h"
#include "module_fixture.h"
#include "system/fault_hook.h"
#include "temp_dir.h"

namespace {

using Records = std::map<std::string, std::string>;  // code -> name, as stored

struct Person {
  const char* code;
  const char* name;
};

// Five people make two-level trees in nodes of four keys: an add into the
// four splits the root leaf, a delete from the five merges the leaves.
constexpr Person kPeople[] = {
    {"A1", "SMITH"}, {"A2", "JONES"}, {"A3", "BROWN"}, {"A4", "GREEN"}, {"A5", "WHITE"}};

std::string padded(const char* text, size_t width) {
  std::string value(text);
  value.resize(width, ' ');
  return value;
}

// One operation of a station on the module's data file (open in module).
struct Operation {
  const char* name;
  int people;  // records added before it
  std::function<int16_t(ModuleFixture&)> run;
  // The records when it has done its work.
  Records after;
};

int16_t add_person(ModuleFixture& module, const char* code, const char* name) {
  int16_t result = store_field(2, 1, code, module.data);
  if (result == 0) result = store_field(2, 2, name, module.data);
  int32_t r = 0;
  return result != 0 ? result : record_io(2, &r, module.data, 'A');
}

Records people(int count) {
  Records records;
  for (int i = 0; i < count; ++i) records[padded(kPeople[i].code, 6)] = padded(kPeople[i].name, 10);
  return records;
}

std::vector<Operation> operations() {
  Records added = people(5);
  Records changed = people(5);
  changed[padded("A2", 6)] = padded("ADAMS", 10);
  Records deleted = people(5);
  deleted.erase(padded("A3", 6));
  return {
      {"add", 4, [](ModuleFixture& m) { return add_person(m, "A5", "WHITE"); }, added},
      // A re-key of the secondary key under the record's lock, as a program
      // changes a record.
      {"change",
       5,
       [](ModuleFixture& m) {
         int32_t r = 2;
         int16_t result = lock_record(r, m.data);
         if (result == 0) result = record_io(2, &r, m.data, 'G');
         if (result == 0) result = store_field(2, 2, "ADAMS", m.data);
         if (result == 0) result = record_io(2, &r, m.data, 'P');
         unlock_record(r, m.data);
         return result;
       },
       changed},
      {"delete",
       5,
       [](ModuleFixture& m) {
         int32_t r = 3;
         return record_io(2, &r, m.data, 'D');
       },
       deleted},
  };
}

void put_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The data file and both indexes, byte for byte.
struct Snapshot {
  std::string files[3];
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const ModuleFixture& module) {
  Snapshot shot;
  for (int i = 0; i < 3; ++i) shot.files[i] = file_contents(module.data_path(i + 1));
  return shot;
}

void restore(const ModuleFixture& module, const Snapshot& shot) {
  for (int i = 0; i < 3; ++i) put_file_bytes(module.data_path(i + 1), shot.files[i]);
}

// What the station's run came to.
struct StationRun {
  bool killed = false;
  bool fault_met = false;  // the hook reached its call
  int16_t result = 0;
  int64_t calls = 0;
};

// Runs the operation in a child process with the plan armed (once the
// files are open). The parent's files are closed meanwhile, so that no
// descriptor (and no lock) is shared with the child.
StationRun run_station(ModuleFixture& module, const Operation& operation, const FaultPlan& plan) {
  module.close_all();
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    set_message_pending(true);  // the station's messages are not looked at
    if (module.open_module() != 0) _exit(90);
    arm_fault_hook(plan);
    StationRun run;
    run.result = operation.run(module);
    run.calls = fault_hook_calls();
    run.fault_met = run.calls >= plan.at;
    disarm_fault_hook();
    if (write(report[1], &run, sizeof run) != sizeof run) _exit(91);
    _exit(0);
  }
  close(report[1]);
  StationRun run;
  const bool told = read(report[0], &run, sizeof run) == sizeof run;
  close(report[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    run = StationRun{};
    run.killed = true;
    run.fault_met = true;
  } else {
    EXPECT_TRUE(told && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  return run;
}

KitDataFile module_file(const ModuleFixture& module) {
  return KitDataFile{module.directory(), "QXPR", "01", 1};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The live records, read through record_io.
Records live_records(ModuleFixture& module) {
  Records records;
  EXPECT_EQ(module.open_module(), 0);
  for (int32_t r = 1; r <= 10; ++r) {
    if (record_in_use(r, module.data) != record_status::kRecordInUse) continue;
    int32_t number = r;
    EXPECT_EQ(record_io(2, &number, module.data, 'G'), 0);
    char code[7] = {};
    char name[11] = {};
    std::memcpy(code, field_bytes(*find_field_entry(2, 1, module.data)), 6);
    std::memcpy(name, field_bytes(*find_field_entry(2, 2, module.data)), 10);
    records[code] = name;
  }
  module.close_all();
  return records;
}

// After the station's end: the check says damaged exactly when the files
// are neither as before nor as after the operation; the rebuild makes
// them sound; the records are those before or those after it (after, when
// the operation returned 0), each with its keys.
// Returns whether the check found the files damaged.
bool check_and_repair(ModuleFixture& module, const Operation& operation, const StationRun& run,
                      const Snapshot& before, const Snapshot& after) {
  const Snapshot now = snapshot(module);
  KitKeyCheck check;
  std::string error;
  const int checked = kit_check_keys(module_file(module), &check, &error);
  EXPECT_NE(checked, kKitExitUsage) << error;
  if (now == before || now == after) {
    EXPECT_EQ(checked, kKitExitOk) << joined(check.findings);
  } else {
    EXPECT_EQ(checked, kKitExitFault) << "files changed, but the check finds them sound";
  }

  std::vector<std::string> lines;
  EXPECT_EQ(kit_rebuild(module_file(module), &lines, &error), kKitExitOk) << error;
  KitKeyCheck repaired;
  EXPECT_EQ(kit_check_keys(module_file(module), &repaired, &error), kKitExitOk)
      << error << joined(repaired.findings);

  const Records records = live_records(module);
  const Records old_records = people(operation.people);
  if (!run.killed && run.result == 0) {
    EXPECT_EQ(records, operation.after);
  } else {
    EXPECT_TRUE(records == old_records || records == operation.after);
  }
  return checked == kKitExitFault;
}

FaultPlan kill_at(FaultPoint point, int64_t k) { return FaultPlan{point, k, FaultAction::Kill}; }

class CrashRepairTest : public ::testing::TestWithParam<size_t> {
 protected:
  const Operation& operation() const {
    static const std::vector<Operation> all = operations();
    return all[GetParam()];
  }

  void SetUp() override {
    ModuleOptions options;
    options.data_capacity = 10;
    options.index_capacity = 16;
    module_ = std::make_unique<ModuleFixture>(options);
    ASSERT_EQ(module_->open_module(), 0);
    for (int i = 0; i < operation().people; ++i) {
      ASSERT_EQ(add_person(*module_, kPeople[i].code, kPeople[i].name), 0);
    }
    module_->close_all();
    before_ = snapshot(*module_);
    // The operation once without a fault: the files after it, and the
    // writes and locks it makes.
    for (const FaultPoint point : {FaultPoint::Write, FaultPoint::Lock}) {
      const StationRun run = run_station(*module_, operation(), kill_at(point, 1 << 30));
      ASSERT_FALSE(run.killed);
      ASSERT_EQ(run.result, 0);
      (point == FaultPoint::Write ? writes_ : locks_) = run.calls;
      after_ = snapshot(*module_);
      restore(*module_, before_);
    }
    ASSERT_GT(writes_, 2);
  }

  std::unique_ptr<ModuleFixture> module_;
  Snapshot before_;
  Snapshot after_;
  int64_t writes_ = 0;
  int64_t locks_ = 0;
};

TEST_P(CrashRepairTest, KilledAtEveryWriteAndLockIsRepaired) {
  int damaged = 0;
  for (const FaultPoint point : {FaultPoint::Write, FaultPoint::Lock}) {
    const int64_t points = point == FaultPoint::Write ? writes_ : locks_;
    for (int64_t k = 1; k <= points; ++k) {
      SCOPED_TRACE(std::string(point == FaultPoint::Write ? "write " : "lock ") +
                   std::to_string(k) + " of " + std::to_string(points));
      restore(*module_, before_);
      const StationRun run = run_station(*module_, operation(), kill_at(point, k));
      EXPECT_TRUE(run.killed);
      if (check_and_repair(*module_, operation(), run, before_, after_)) ++damaged;
    }
  }
  std::printf("%s: killed at each of %lld writes and %lld locks, %d left damaged, all repaired\n",
              operation().name, static_cast<long long>(writes_), static_cast<long long>(locks_),
              damaged);
}

// The disk is full from the k-th write on: the operation answers 4 (a put
// whose record is on disk answers 0: its key upkeep's failures do not end
// it), and the files are repaired as after a crash.
TEST_P(CrashRepairTest, DiskFullAtEveryWriteAnswers4AndIsRepaired) {
  const bool put = std::string(operation().name) == "change";
  int damaged = 0;
  for (int64_t k = 1; k <= writes_; ++k) {
    SCOPED_TRACE("disk full from write " + std::to_string(k) + " of " + std::to_string(writes_));
    restore(*module_, before_);
    const FaultPlan plan{FaultPoint::Write, k, FaultAction::Fail, ENOSPC, true};
    const StationRun run = run_station(*module_, operation(), plan);
    ASSERT_FALSE(run.killed);
    EXPECT_TRUE(run.fault_met);
    EXPECT_EQ(run.result, put && k > 1 ? 0 : status::kDiskFull);
    if (check_and_repair(*module_, operation(), run, before_, after_)) ++damaged;
  }
  std::printf("%s: disk full from each of %lld writes, %d left damaged, all repaired\n",
              operation().name, static_cast<long long>(writes_), damaged);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashRepairTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(operations()[info.param].name);
                         });

}  // namespace
