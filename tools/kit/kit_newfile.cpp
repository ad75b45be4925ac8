#include "kit_newfile.h"

#include <string>

#include "index_file_writer.h"
#include "kit_file_layout.h"
#include "record_file_writer.h"

namespace {

constexpr int64_t kMaxCapacity = 0x7FFFFFFF;

// One positional argument, the file; returns false after telling why not.
bool one_file(const char* command, const KitOptions& options, const KitStreams& streams) {
  if (options.positional.size() == 1) return true;
  std::fprintf(streams.err, "qxkit %s: give one file\n", command);
  return false;
}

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
  KitOptions options;
  std::string error;
  int64_t length = 0;
  int64_t capacity = 0;
  if (!parse_kit_options(args, {"record-length", "capacity"}, {"replace"}, &options, &error) ||
      !option_number(options, "record-length", 1, 65535, true, 0, &length, &error) ||
      !option_number(options, "capacity", 0, kMaxCapacity, true, 0, &capacity, &error)) {
    std::fprintf(streams.err, "qxkit newfile: %s\n", error.c_str());
    return kKitExitUsage;
  }
  if (!one_file("newfile", options, streams)) return kKitExitUsage;
  RecordFileShape shape;
  shape.record_length = static_cast<uint16_t>(length);
  shape.capacity = static_cast<int32_t>(capacity);
  const std::string problem = record_file_shape_problem(shape);
  if (!problem.empty()) {
    std::fprintf(streams.err, "qxkit newfile: %s\n", problem.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  const std::string& path = options.positional[0];
  const std::string what = "empty record file, record length " + std::to_string(length) +
                           ", capacity " + std::to_string(capacity);
  return report_written("newfile", path, write_record_file(path, shape, options.flag("replace")),
                        what.c_str(), streams);
}

int kit_newindex_command(const KitArgs& args, const KitStreams& streams) {
  KitOptions options;
  std::string error;
  int64_t k = 0, m = 0, n = 0, h = 0, c = 0;
  if (!parse_kit_options(args, {"key-length", "max-keys", "node-length", "max-height", "capacity"},
                         {"replace"}, &options, &error) ||
      !option_number(options, "key-length", 1, 32767, true, 0, &k, &error) ||
      !option_number(options, "max-keys", 1, 32767, true, 0, &m, &error) ||
      !option_number(options, "node-length", 1, 65535, true, 0, &n, &error) ||
      !option_number(options, "max-height", 1, 32767, true, 0, &h, &error) ||
      !option_number(options, "capacity", 1, kMaxCapacity, true, 0, &c, &error)) {
    std::fprintf(streams.err, "qxkit newindex: %s\n", error.c_str());
    return kKitExitUsage;
  }
  if (!one_file("newindex", options, streams)) return kKitExitUsage;
  IndexFileShape shape;
  shape.key_length = static_cast<int16_t>(k);
  shape.max_keys = static_cast<int16_t>(m);
  shape.node_length = static_cast<uint16_t>(n);
  shape.max_height = static_cast<int16_t>(h);
  shape.capacity = static_cast<int32_t>(c);
  const std::string problem = index_file_shape_problem(shape);
  if (!problem.empty()) {
    std::fprintf(streams.err, "qxkit newindex: %s\n", problem.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  const std::string& path = options.positional[0];
  const std::string what = "empty key index, key length " + std::to_string(k) +
                           ", maximum keys " + std::to_string(m) + ", node length " +
                           std::to_string(n) + ", maximum height " + std::to_string(h) +
                           ", capacity " + std::to_string(c);
  return report_written("newindex", path, write_index_file(path, shape, options.flag("replace")),
                        what.c_str(), streams);
}
