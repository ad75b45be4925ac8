/*
 * Creates empty record files and empty key indexes from sizes given on the command line. Both
 * commands take the same path: parse the options into wide integers, insist on one file, narrow
 * the numbers into a shape, have the shape checked, prepare the process and write. Nothing is
 * written until the shape check has found no problem. The outcome of the write goes through one
 * shared report, which also picks the exit code.
 */
#include "kit_newfile.h"

#include <string>
#include <vector>

#include "index_file_writer.h"
#include "kit_command_line.h"
#include "kit_file_layout.h"
#include "record_file_writer.h"

namespace {

// The largest value of a signed 32-bit integer, because both shapes store the capacity as int32_t.
constexpr int64_t kMaxCapacity = 0x7FFFFFFF;

constexpr char kCapitals[] =
    "Files are created with the name part in capitals, as the system opens them.";

// One word, the file; returns false after telling why not.
bool one_file(const char* command, const std::vector<std::string>& files,
              const KitStreams& streams) {
  if (files.size() == 1) return true;
  std::fprintf(streams.err, "qxkit %s: give one file\n", command);
  return false;
}

// Turns the result of a write into a message and an exit code. Zero prints what was made to the
// output stream; any other code goes to the error stream with its text and number and ends as a
// usage error.
int report_written(const char* command, const std::string& path, int16_t result,
                   const char* what, const KitStreams& streams) {
  if (result != 0) {
    std::fprintf(streams.err, "qxkit %s: %s: %s (code %d)\n", command, path.c_str(),
                 kit_status_text(result), result);
    return kKitExitUsage;
  }
  std::fprintf(streams.out, "%s: %s\n", system_file_name(path).c_str(), what);
  return kKitExitOk;
}

}  // namespace

int kit_newfile_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "newfile", "qxkit newfile FILE --record-length L --capacity C [--replace]",
      "writes an empty record file: record 0 with the header (next free 1, none in use,\n"
      "capacity C, highest in use 0), records 1 to C free. L is 16 to 65535.");
  std::vector<std::string> files;
  // Wider than the shape's members, so that the range is checked before the value is narrowed.
  // Read straight into 16 bits, 70000 would turn into 4464 and pass.
  int64_t length = 0;
  int64_t capacity = 0;
  bool replace = false;
  line.words(&files);
  // The range only makes sure that the value fits uint16_t; the finer rules for a record length
  // are left to record_file_shape_problem.
  line.number("--record-length", "L", 1, 65535, &length, "the record length")->required();
  line.number("--capacity", "C", 0, kMaxCapacity, &capacity, "the records after record 0")
      ->required();
  line.app().add_flag("--replace", replace, "writes over a file that exists");
  line.app().footer(kCapitals);
  int exit_code = kKitExitOk;
  // When parse ends the command itself it has also chosen the exit code, which is passed on
  // unchanged.
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (!one_file("newfile", files, streams)) return kKitExitUsage;
  RecordFileShape shape;
  shape.record_length = static_cast<uint16_t>(length);
  shape.capacity = static_cast<int32_t>(capacity);
  // An empty text means that the shape can be written. The check comes before the process is
  // prepared, so a bad shape leaves the disk as it was.
  const std::string problem = record_file_shape_problem(shape);
  if (!problem.empty()) {
    std::fprintf(streams.err, "qxkit newfile: %s\n", problem.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  // files[0] exists because one_file let exactly one word through.
  const std::string& path = files[0];
  const std::string what = "empty record file, record length " + std::to_string(length) +
                           ", capacity " + std::to_string(capacity);
  // The write runs while the arguments are evaluated; report_written receives its result, and
  // prints the description only if that is 0.
  return report_written("newfile", path, write_record_file(path, shape, replace),
                        what.c_str(), streams);
}

int kit_newindex_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "newindex",
      "qxkit newindex FILE --key-length K --max-keys M --node-length N --max-height H\n"
      "                      --capacity C [--replace]",
      "writes an empty key index of C nodes. K counts the 4-byte record number\n"
      "(K >= 5), M is even and >= 4, N >= 6 + M (K + 4), H is 1 to 40, C >= 1.");
  std::vector<std::string> files;
  int64_t k = 0, m = 0, n = 0, h = 0, c = 0;
  bool replace = false;
  line.words(&files);
  // Key length, key count and height end at 32767 because the shape holds them as int16_t; the
  // node length is a uint16_t and may reach 65535.
  line.number("--key-length", "K", 1, 32767, &k, "the key length with the record number")
      ->required();
  line.number("--max-keys", "M", 1, 32767, &m, "the most keys a node holds")->required();
  line.number("--node-length", "N", 1, 65535, &n, "the length of a node")->required();
  line.number("--max-height", "H", 1, 32767, &h, "the most levels of the tree")->required();
  line.number("--capacity", "C", 1, kMaxCapacity, &c, "the nodes after the header")->required();
  line.app().add_flag("--replace", replace, "writes over a file that exists");
  line.app().footer(kCapitals);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (!one_file("newindex", files, streams)) return kKitExitUsage;
  IndexFileShape shape;
  shape.key_length = static_cast<int16_t>(k);
  shape.max_keys = static_cast<int16_t>(m);
  shape.node_length = static_cast<uint16_t>(n);
  shape.max_height = static_cast<int16_t>(h);
  shape.capacity = static_cast<int32_t>(c);
  // Rules that tie several values together cannot be tested option by option, so the whole shape
  // is checked at once. By the rule in the help text, K = 12 and M = 4 need a node length of at
  // least 6 + 4 * (12 + 4) = 70.
  const std::string problem = index_file_shape_problem(shape);
  if (!problem.empty()) {
    std::fprintf(streams.err, "qxkit newindex: %s\n", problem.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  const std::string& path = files[0];
  const std::string what = "empty key index, key length " + std::to_string(k) +
                           ", maximum keys " + std::to_string(m) + ", node length " +
                           std::to_string(n) + ", maximum height " + std::to_string(h) +
                           ", capacity " + std::to_string(c);
  // Without --replace, replace is still false here, and write_index_file is told so.
  return report_written("newindex", path, write_index_file(path, shape, replace),
                        what.c_str(), streams);
}
