/*
 * Prints a record file or a key index in readable form, going on past damage where it can.
 * kit_dump_command has the file opened and its kind settled, then hands it to dump_record_file or
 * dump_index_file, which first read number 0 for the header. A failure of that read becomes the
 * command's error; later read failures become lines of the dump. An index is shown in two passes,
 * the tree from its root and then the nodes not reached, tied together by the set of numbers
 * reached.
 */
#include "kit_dump.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "kit_command_line.h"
#include "system/bytes.h"
#include "system/sys_call.h"

namespace {

constexpr size_t kTextLineBytes = 64;
// Tied to the %-48s column in dump_bytes: 16 bytes at two digits and a space each fill 48 places,
// and the padding keeps the text column in line when the last line is short.
constexpr size_t kHexLineBytes = 16;

char shown(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

std::string hex_text(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Bytes as lines of text (non-printing bytes as '.'), or with --hex as
// hex and text, each line led by its offset in the record.
void dump_bytes(const uint8_t* bytes, size_t count, size_t first_offset, bool hex,
                std::FILE* out) {
  const size_t per_line = hex ? kHexLineBytes : kTextLineBytes;
  for (size_t at = 0; at < count; at += per_line) {
    const size_t n = std::min(per_line, count - at);
    std::string text;
    for (size_t i = 0; i < n; ++i) text += shown(bytes[at + i]);
    if (hex) {
      std::string columns;
      for (size_t i = 0; i < n; ++i) {
        columns += hex_text(bytes + at + i, 1);
        columns += ' ';
      }
      std::fprintf(out, "  %5zu  %-48s |%s|\n", first_offset + at, columns.c_str(), text.c_str());
    } else {
      std::fprintf(out, "  %5zu  %s\n", first_offset + at, text.c_str());
    }
  }
}

// A first of 0 means that no run is open, so callers need not test before calling. The run must be
// printed before whatever follows it, to keep the dump in number order.
void print_free_run(int32_t first, int32_t last, const char* what, std::FILE* out) {
  if (first == 0) return;
  if (first == last) {
    std::fprintf(out, "%s %ld: free\n", what, static_cast<long>(first));
  } else {
    std::fprintf(out, "%ss %ld to %ld: free\n", what, static_cast<long>(first),
                 static_cast<long>(last));
  }
}

// A key: its field bytes as text and hex, then the record number.
std::string key_text(const uint8_t* key, int key_length) {
  // The record number takes the last four bytes: with a key length of 10, bytes 0 to 5 are fields
  // and 6 to 9 the number. dump_index_file turns away headers with a length below 5 before it
  // calls this.
  const int fields = key_length - 4;
  std::string text = "\"";
  for (int i = 0; i < fields; ++i) text += shown(key[i]);
  text += "\" ";
  text += hex_text(key, static_cast<size_t>(fields));
  text += " record ";
  text += std::to_string(get_be32s(key + fields));
  return text;
}

}  // namespace

int16_t dump_record_file(int16_t handle, uint16_t record_length, bool hex, std::FILE* out) {
  std::vector<uint8_t> record(record_length);
  int16_t result = sys_read(record.data(), 0, record_length, handle);
  if (result != 0) return result;
  const RecordHeader header = decode_record_header(record.data());
  std::fprintf(out, "record file, record length %u\n", record_length);
  std::fprintf(out, "header: next free %ld, records in use %ld, capacity %ld, highest in use %ld\n",
               static_cast<long>(header.next_free), static_cast<long>(header.records_in_use),
               static_cast<long>(header.capacity), static_cast<long>(header.highest_in_use));
  const size_t rest = record_length - record_header::kSize;
  const bool all_zero = std::all_of(record.begin() + record_header::kSize, record.end(),
                                    [](uint8_t b) { return b == 0; });
  // all_of is true for an empty range, so rest is tested too: a record just as long as the header
  // gets no line here.
  if (rest > 0 && all_zero) {
    std::fprintf(out, "record 0 (control record): bytes %d to %u are zero\n", record_header::kSize,
                 record_length - 1u);
  } else if (rest > 0) {
    std::fprintf(out, "record 0 (control record), after the header:\n");
    dump_bytes(record.data() + record_header::kSize, rest, record_header::kSize, hex, out);
  }

  // The free run not yet printed. With records 2 and 3 free, r = 2 sets both variables to 2, r = 3
  // moves free_last to 3, and record 4, in use, has the line for 2 to 3 printed before its own.
  int32_t free_first = 0;
  int32_t free_last = 0;
  for (int32_t r = 1; r <= header.capacity; ++r) {
    result = sys_read(record.data(), r, record_length, handle);
    // The first record that cannot be read is taken as the end of the file, and the rest up to the
    // capacity is told in one line. The result is still 0, as the failure is part of the dump.
    if (result != 0) {
      print_free_run(free_first, free_last, "record", out);
      std::fprintf(out, "records %ld to %ld: missing from the file (code %d)\n",
                   static_cast<long>(r), static_cast<long>(header.capacity), result);
      return 0;
    }
    if (is_deleted_marker(record.data(), record_length)) {
      if (free_first == 0) free_first = r;
      free_last = r;
      continue;
    }
    print_free_run(free_first, free_last, "record", out);
    free_first = 0;
    std::fprintf(out, "record %ld:\n", static_cast<long>(r));
    dump_bytes(record.data(), record_length, 0, hex, out);
  }
  // A run that lasts up to the capacity is still open here.
  print_free_run(free_first, free_last, "record", out);
  return 0;
}

int16_t dump_index_file(int16_t handle, uint16_t node_length, bool hex, std::FILE* out) {
  // Room for the whole header also when the nodes are shorter than it.
  std::vector<uint8_t> node(node_length < index_header::kSize ? index_header::kSize : node_length);
  // When nodes are shorter than the header, the end of the buffer keeps the zeros it was made
  // with.
  int16_t result = sys_read(node.data(), 0, node_length, handle);
  if (result != 0) return result;
  const IndexHeader header = decode_index_header(node.data());
  const int k = header.key_length;
  const int m = header.max_keys;
  std::fprintf(out, "key index, node length %u\n", node_length);
  std::fprintf(out,
               "header: next free %ld, nodes in use %ld, capacity %ld, root %ld, height %d, key "
               "length %d, maximum keys %d, maximum height %d, damage mark %s\n",
               static_cast<long>(header.next_free), static_cast<long>(header.nodes_in_use),
               static_cast<long>(header.capacity), static_cast<long>(header.root), header.height,
               k, m, header.max_height, header.damage_mark == kIndexDamaged ? "Y (damaged)" : "none");
  // A key needs four bytes of record number and at least one of fields, hence 5. The test of a
  // full node's length keeps the key and child offsets used below inside the buffer, which a
  // broken header could otherwise exceed.
  if (k < 5 || m < 1 || node_length_for(m, k) > node_length || header.capacity < 0) {
    std::fprintf(out, "the header does not fit nodes of %u bytes: no tree shown\n", node_length);
    return 0;
  }

  // The tree level by level from the root; a node reached twice is shown once.
  // A set, not a table of the capacity: a broken header may name any.
  std::unordered_set<int32_t> reached;
  std::vector<int32_t> level_nodes;
  if (header.root != 0) level_nodes.push_back(header.root);
  if (header.root == 0) std::fprintf(out, "the index is empty\n");
  // Each round shows one level and collects the children for the next. It ends even when the links
  // form a ring, as a node adds its children only the first time it is reached.
  for (int level = 1; !level_nodes.empty(); ++level) {
    std::fprintf(out, "level %d%s\n", level, level > header.height ? " (below the height)" : "");
    std::vector<int32_t> next;
    for (const int32_t number : level_nodes) {
      if (number < 1 || number > header.capacity) {
        std::fprintf(out, "  node %ld: outside 1 to %ld\n", static_cast<long>(number),
                     static_cast<long>(header.capacity));
        continue;
      }
      if (!reached.insert(number).second) {
        std::fprintf(out, "  node %ld: reached again, shown above\n", static_cast<long>(number));
        continue;
      }
      result = sys_read(node.data(), number, node_length, handle);
      // The number is already in the set, so the second pass does not report this node again.
      if (result != 0) {
        std::fprintf(out, "  node %ld: cannot be read (code %d)\n", static_cast<long>(number),
                     result);
        continue;
      }
      int n = get_be16(node.data() + index_node::kCount);
      std::string note;
      // Cut down so that the loops below stay within the node: with a maximum of 12, a count of 40
      // is noted and 12 keys are shown.
      if (n > m) {
        note = " (count " + std::to_string(n) + " above the maximum)";
        n = m;
      }
      std::string children;
      bool leaf = true;
      // A node of n keys has n + 1 children, counted from 0, while its keys count from 1. Children
      // 12 0 15 are all printed, but only 12 and 15 are queued, and the node is no leaf.
      for (int i = 0; i <= n; ++i) {
        const int32_t child = get_be32s(node.data() + node_child_offset(i, k));
        children += ' ';
        children += std::to_string(child);
        if (child != 0) {
          leaf = false;
          next.push_back(child);
        }
      }
      std::fprintf(out, "  node %ld: %d key%s%s, %s%s\n", static_cast<long>(number), n,
                   n == 1 ? "" : "s", note.c_str(), leaf ? "leaf, children" : "children",
                   children.c_str());
      for (int i = 1; i <= n; ++i) {
        std::fprintf(out, "    key %d: %s\n", i, key_text(node.data() + node_key_offset(i, k), k).c_str());
      }
    }
    level_nodes.swap(next);
  }

  // Nodes the tree does not reach: free ones in runs, others shown whole.
  int32_t free_first = 0;
  int32_t free_last = 0;
  for (int32_t r = 1; r <= header.capacity; ++r) {
    // A reached node prints nothing here but still ends the free run, which would otherwise seem
    // to include it.
    if (reached.count(r) != 0) {
      print_free_run(free_first, free_last, "node", out);
      free_first = 0;
      continue;
    }
    result = sys_read(node.data(), r, node_length, handle);
    if (result != 0) {
      print_free_run(free_first, free_last, "node", out);
      std::fprintf(out, "nodes %ld to %ld: missing from the file (code %d)\n",
                   static_cast<long>(r), static_cast<long>(header.capacity), result);
      return 0;
    }
    if (is_deleted_marker(node.data(), node_length)) {
      if (free_first == 0) free_first = r;
      free_last = r;
      continue;
    }
    print_free_run(free_first, free_last, "node", out);
    free_first = 0;
    std::fprintf(out, "node %ld: not in the tree and not free:\n", static_cast<long>(r));
    dump_bytes(node.data(), node_length, 0, hex, out);
  }
  print_free_run(free_first, free_last, "node", out);
  return 0;
}

int kit_dump_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "dump", "qxkit dump FILE [--record-length L | --node-length N] [--index | --data] [--hex]",
      "shows the header and the records of a record file (runs of free records as one line),\n"
      "or of a key index the header, the tree level by level and the nodes outside it.");
  std::vector<std::string> files;
  KitLayoutRequest request;
  bool hex = false;
  line.words(&files);
  add_layout_options(&line, &request);
  line.app().add_flag("--hex", hex, "the bytes in hexadecimal");
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (files.size() != 1) {
    std::fprintf(streams.err, "qxkit dump: give one file\n");
    return kKitExitUsage;
  }
  kit_prepare_process();
  const std::string& path = files[0];
  std::string error;
  int16_t handle = -1;
  KitFileLayout layout;
  int16_t result = open_file_for_layout(path, request, &handle, &layout, &error);
  if (result != 0) {
    std::fprintf(streams.err, "qxkit dump: %s: %s\n", path.c_str(),
                 error.empty() ? kit_status_text(result) : error.c_str());
    return kKitExitUsage;
  }
  // No line end, as the dump's own first line goes on from here.
  std::fprintf(streams.out, "%s: ", path.c_str());
  result = layout.kind == KitFileKind::Index
               ? dump_index_file(handle, layout.record_length, hex, streams.out)
               : dump_record_file(handle, layout.record_length, hex, streams.out);
  // Closed before the result is looked at, so that a failed dump gives up the handle too.
  sys_close(handle);
  if (result != 0) {
    std::fprintf(streams.err, "qxkit dump: %s: %s (code %d)\n", path.c_str(),
                 kit_status_text(result), result);
    return kKitExitUsage;
  }
  return kKitExitOk;
}
