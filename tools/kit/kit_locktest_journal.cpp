// The stations' journals: written one whole line at a time while the
// stations work, replayed by the final verification.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "kit_locktest_internal.h"

namespace locktest {

StationJournal::StationJournal(const LocktestOptions& options, int station, LocktestShared* shared)
    : options_(options), station_(station), shared_(shared) {}

StationJournal::~StationJournal() {
  if (fd_ >= 0) close(fd_);
}

bool StationJournal::open() {
  fd_ = ::open(journal_path(options_.directory, station_).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) failed(errno);
  return fd_ >= 0;
}

void StationJournal::record(const char* what, int32_t record, const Owned& values) {
  std::string text = std::string(what) + " " + std::to_string(record);
  if (what[0] != 'D') text += " " + values.key + " " + values.group + " " + values.version;
  line(text + "\n");
}

void StationJournal::fault(const std::string& text) {
  shared_->station[station_].faults += 1;
  if (fault_lines_++ < kMaxFaultLines) line("F " + text + "\n");
}

void StationJournal::line(const std::string& text) {
  // One write per line: a killed station loses at most the line it had
  // not begun to write. A line that cannot be written whole (a full
  // disk) leaves a journal that no longer tells what the station did:
  // the run stops.
  if (fd_ < 0) return;
  errno = 0;
  const ssize_t n = write(fd_, text.data(), text.size());
  if (n == static_cast<ssize_t>(text.size())) return;
  failed(n < 0 ? errno : 0);
  close(fd_);
  fd_ = -1;
}

void StationJournal::failed(int error) {
  int none = -1;
  if (shared_->journal_station.compare_exchange_strong(none, station_)) {
    shared_->journal_error.store(error);
  }
  shared_->stop.store(1);
}

Journal replay_journal(const std::string& path) {
  Journal journal;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line[0] == 'F') {
      journal.faults.push_back(line.substr(2));
      continue;
    }
    std::istringstream words(line);
    std::string what;
    int32_t record = 0;
    Owned values;
    words >> what >> record >> values.key >> values.group >> values.version;
    const bool known = journal.records.count(record) != 0;
    if (what == "A" && !known) {
      journal.records[record] = values;
    } else if (what == "C" && known) {
      journal.records[record] = values;
    } else if (what == "D" && known) {
      journal.records.erase(record);
    } else {
      journal.problems.push_back("journal line \"" + line + "\" does not follow the lines before it");
    }
  }
  return journal;
}

}  // namespace locktest
