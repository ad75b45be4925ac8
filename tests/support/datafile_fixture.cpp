/*
 * Sets up small record and index files on disk, together with the in-memory entries the storage
 * engine works from. A create or open call yields a handle, tracks it for closing, and builds a
 * field list in the heap that goes into the open-file table; the other methods find everything
 * through that handle. The heap, lock table and open-file table are shared by the whole process
 * and are reset by the constructor, so two fixtures cannot be alive together. Trees are written
 * from and read back into the same text form, which lets a test compare shapes as strings.
 */
#include "datafile_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "control/startup.h"
#include "datafiles/integrity_check.h"
#include "forms/messages.h"
#include "message_line.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/region_locks.h"
#include "system/screen.h"

namespace {

// Keeps empty parts: an empty text gives one empty part, so an empty shape in write_tree becomes
// one level holding one node without keys.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + separator.size();
  }
  return parts;
}

// Reading stops at the first word that is not a number, and whatever follows it is dropped.
std::vector<uint32_t> numbers_of(const std::string& text) {
  std::vector<uint32_t> values;
  std::istringstream in(text);
  uint32_t v = 0;
  while (in >> v) values.push_back(v);
  return values;
}

// The zero fill ends the code with a null byte and clears the bytes behind it; a code longer than
// capacity - 1 is cut.
void copy_code(char* target, const std::string& code, size_t capacity) {
  std::memset(target, 0, capacity);
  std::memcpy(target, code.data(), std::min(code.size(), capacity - 1));
}

// Allocates one entry more than asked for and sets them all to the end marker, so the list is
// terminated however many the caller fills in. The list is not freed singly; heap_reset takes it
// back.
FieldEntry* heap_field_list(size_t count) {
  auto* list = static_cast<FieldEntry*>(heap_alloc(static_cast<uint16_t>((count + 1) * sizeof(FieldEntry))));
  EXPECT_NE(list, nullptr);
  for (size_t i = 0; i <= count; ++i) list[i] = end_field_entry();
  return list;
}

// Writes record 0 (header bytes first) and free records 1 to capacity.
int16_t write_new_file(const std::string& path, const uint8_t* header, int header_size,
                       uint16_t record_length, int32_t capacity, int16_t* handle) {
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return a status. The test below it then keeps the header copy inside the record.
  EXPECT_GE(record_length, header_size) << "record 0 holds the header";
  if (record_length < header_size) return status::kShortTransfer;
  // A copy, because the path is const and the call is handed a writable buffer.
  std::string name = path;
  int16_t result = sys_create(name.data(), kOpenShared, handle);
  if (result != 0) return result;
  std::vector<uint8_t> record(record_length, 0);
  std::memcpy(record.data(), header, static_cast<size_t>(header_size));
  result = sys_write(record.data(), 0, record_length, *handle);
  // The same buffer serves for the free records: record 0 is zero behind its header, records 1 to
  // capacity are 0xFF throughout. The loop ends at the first write that fails and its status is
  // returned.
  std::fill(record.begin(), record.end(), 0xFF);
  for (int32_t r = 1; r <= capacity && result == 0; ++r) {
    result = sys_write(record.data(), r, record_length, *handle);
  }
  return result;
}

// A message file whose record n reads "Message n", so that a message shows
// on the message line and nothing waits for a key.
void write_message_file(const std::string& path) {
  constexpr int kMessages = 99;
  // One record more than there are messages, since record 0 holds the header and message n sits at
  // n times the record length.
  std::vector<uint8_t> bytes(static_cast<size_t>(kMessages + 1) * kMessageRecordLength, 0);
  RecordHeader header;
  header.next_free = kMessages + 1;
  header.records_in_use = kMessages;
  header.capacity = kMessages;
  header.highest_in_use = kMessages;
  encode_record_header(header, bytes.data());
  for (int n = 1; n <= kMessages; ++n) {
    uint8_t* record = bytes.data() + static_cast<size_t>(n) * kMessageRecordLength;
    record[message_record::kSeverity] = ' ';
    record[message_record::kStyle] = ' ';
    record[message_record::kLines] = 1;
    std::snprintf(reinterpret_cast<char*>(record + message_record::kText),
                  message_record::kTextSize, "Message %d", n);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The open-file table's entry of a file with its field list.
OpenFileEntry file_entry(const std::string& module, const std::string& company,
                         uint8_t file_number, uint16_t record_length, FieldEntry* list,
                         char kind) {
  OpenFileEntry entry;
  entry.record_length = record_length;
  entry.file_number = file_number;
  set_field_list(entry, list);
  copy_code(entry.module_code, module, sizeof entry.module_code);
  copy_code(entry.company_code, company, sizeof entry.company_code);
  entry.file_kind = kind;
  return entry;
}

}  // namespace

// AFILES already points at the directory here, as members are initialised before this body runs.
// Clearing the heap and the tables drops what an earlier test left behind.
DatafileFixture::DatafileFixture() {
  write_message_file(dir_.file(kMessageFileName));
  set_os_type(5);
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  set_message_pending(false);
}

// Files are closed while their table entries still exist, and the heap goes last because those
// entries point to field lists in it. The directory member is destroyed after this body, when the
// files are already closed.
DatafileFixture::~DatafileFixture() {
  close_all();
  clear_open_file_table();
  set_message_pending(false);
  heap_reset();
}

// Handles from open_again are in the list too, although they may have no table entry. Emptying the
// list makes a second call, such as the destructor's after a test's own, do nothing. Heap blocks
// stay allocated until the heap is reset.
void DatafileFixture::close_all() {
  for (int16_t handle : handles_) {
    remove_open_file(handle);
    sys_close(handle);
  }
  handles_.clear();
}

std::string DatafileFixture::file_name(const std::string& module, const std::string& company,
                                       int file_number) {
  char text[32];
  // File numbers below 10 get a leading zero; the name is cut at 31 characters.
  std::snprintf(text, sizeof text, "%s%s%02d.DAT", module.c_str(), company.c_str(), file_number);
  return text;
}

std::string DatafileFixture::path_of(const std::string& module, const std::string& company,
                                     int file_number) const {
  return dir_.file(file_name(module, company, file_number));
}

int16_t DatafileFixture::create_data_file(const DataFileSpec& spec) {
  uint8_t header[record_header::kSize];
  RecordHeader fresh;
  fresh.capacity = spec.capacity;
  encode_record_header(fresh, header);
  int16_t handle = -1;
  const int16_t result = write_new_file(path_of(spec.module, spec.company, spec.file_number),
                                        header, record_header::kSize, spec.record_length,
                                        spec.capacity, &handle);
  EXPECT_EQ(result, 0) << "creating the data file";
  if (result != 0) return -1;
  // Tracked before the entry is made, so the file is closed even if entering it fails.
  track(handle);
  enter_data_file(handle, spec);
  return handle;
}

// Gives the file a new, blank record buffer; nothing is read from the file into it.
int16_t DatafileFixture::open_data_file(const DataFileSpec& spec) {
  const int16_t handle = open_again(spec.module, spec.company, spec.file_number);
  if (handle >= 0) enter_data_file(handle, spec);
  return handle;
}

// Lays out one heap block as record buffer plus old values, and points the field entries into it.
// With record length 32 and data fields of 4 and 6 bytes, the second an 'S' key, the block has 38
// bytes: the fields lie at 0 and 4, and the old value of the second at 32.
void DatafileFixture::enter_data_file(int16_t handle, const DataFileSpec& spec) {
  // The record buffer first, the old-value area behind it.
  const bool keep_old = spec.reference_flag == 0;
  // Adds up the key fields of both record types, which is at least what either type needs, since
  // their old values start at the same place.
  size_t old_size = 0;
  for (const FieldSpec& f : spec.fields) {
    if (keep_old && (f.key_kind == 'P' || f.key_kind == 'S')) old_size += f.length;
  }
  auto* block = static_cast<uint8_t*>(heap_alloc(static_cast<uint16_t>(spec.record_length + old_size)));
  EXPECT_NE(block, nullptr);
  std::memset(block, ' ', spec.record_length + old_size);
  uint8_t* old_area = block + spec.record_length;
  FieldEntry* list = heap_field_list(spec.fields.size());
  // Indexed by record type, 1 for control and 2 for data; element 0 is unused. Both types count
  // from 0 because they overlay the same buffer, so a control field does not push the data fields
  // along.
  size_t offset[3] = {0, 0, 0};
  size_t old_offset[3] = {0, 0, 0};
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldSpec& f = spec.fields[i];
    FieldEntry& e = list[i];
    e.field_number = f.number;
    e.record_type = f.record_type;
    e.storage_type = f.storage_type;
    e.length = f.length;
    const int type = f.record_type == kControlRecordType ? 1 : 2;
    set_field_bytes(e, block + offset[type]);
    offset[type] += f.length;
    EXPECT_LE(offset[type], spec.record_length) << "fields longer than the record";
    if (keep_old && (f.key_kind == 'P' || f.key_kind == 'S')) {
      set_field_old_value(e, old_area + old_offset[type]);
      old_offset[type] += f.length;
      // Set once here for primary-key fields; set_field switches just between kChangedNo and
      // kChangedYes and so leaves this value alone.
      e.changed = f.key_kind == 'P' ? kChangedPrimary : kChangedNo;
    } else {
      // With a nonzero reference flag, key fields land here as well, since no old value is kept to
      // compare them with.
      e.changed = kChangedNotKey;
    }
  }

  OpenFileEntry entry = file_entry(spec.module, spec.company, spec.file_number,
                                   spec.record_length, list, kDataFileKind);
  entry.reference_flag = spec.reference_flag;
  // Keys beyond the size of the entry's key table are left out.
  for (size_t k = 0; k < spec.keys.size() && k < kKeyTableSize; ++k) {
    entry.keys[k].index_file = spec.keys[k].index_file;
    entry.keys[k].kind = spec.keys[k].kind;
  }
  EXPECT_EQ(enter_open_file(handle, entry), 0);
}

namespace {
// The four extra bytes hold the record number that ends a key. One four-byte field gives 8, the
// length write_tree insists on.
int index_key_length(const IndexFileSpec& spec) {
  int key_length = 4;
  for (const FieldSpec& f : spec.key_fields) key_length += f.length;
  return key_length;
}

// Creating and opening both go through this, so the same spec gives the same node length; a
// different one would make later reads miss the node boundaries.
uint16_t index_node_length(const IndexFileSpec& spec) {
  return spec.node_length != 0
             ? spec.node_length
             : static_cast<uint16_t>(node_length_for(spec.max_keys, index_key_length(spec)));
}
}  // namespace

int16_t DatafileFixture::create_index_file(const IndexFileSpec& spec) {
  const uint16_t node_length = index_node_length(spec);
  IndexHeader fresh;
  fresh.capacity = spec.capacity;
  fresh.key_length = static_cast<int16_t>(index_key_length(spec));
  fresh.max_keys = spec.max_keys;
  fresh.max_height = spec.max_height;
  fresh.damage_mark = ' ';
  uint8_t header[index_header::kSize] = {};
  encode_index_header(fresh, header);
  int16_t handle = -1;
  const int16_t result = write_new_file(path_of(spec.module, spec.company, spec.file_number),
                                        header, index_header::kSize, node_length, spec.capacity,
                                        &handle);
  EXPECT_EQ(result, 0) << "creating the index file";
  if (result != 0) return -1;
  track(handle);
  enter_index_file(handle, spec);
  return handle;
}

int16_t DatafileFixture::open_index_file(const IndexFileSpec& spec) {
  const int16_t handle = open_again(spec.module, spec.company, spec.file_number);
  if (handle >= 0) enter_index_file(handle, spec);
  return handle;
}

// The node length is entered as the entry's record length, where write_tree, tree_shape and
// index_findings pick it up. The fields have no buffer bytes set and carry the control record
// type, so field(), which looks for data fields, does not find them.
void DatafileFixture::enter_index_file(int16_t handle, const IndexFileSpec& spec) {
  const uint16_t node_length = index_node_length(spec);
  FieldEntry* list = heap_field_list(spec.key_fields.size());
  for (size_t i = 0; i < spec.key_fields.size(); ++i) {
    list[i].field_number = spec.key_fields[i].number;
    list[i].record_type = kControlRecordType;
    list[i].storage_type = spec.key_fields[i].storage_type;
    list[i].length = spec.key_fields[i].length;
    list[i].changed = kChangedNotKey;
  }
  const OpenFileEntry entry =
      file_entry(spec.module, spec.company, spec.file_number, node_length, list, 'K');
  EXPECT_EQ(enter_open_file(handle, entry), 0);
}

// Tracks the handle but makes no table entry; open_data_file and open_index_file add that
// themselves.
int16_t DatafileFixture::open_again(const std::string& module, const std::string& company,
                                    int file_number) {
  std::string name = path_of(module, company, file_number);
  int16_t handle = -1;
  EXPECT_EQ(sys_open(name.data(), kOpenShared, &handle), 0);
  if (handle >= 0) track(handle);
  return handle;
}

// The pointer leads into the heap list itself, so changes through it take effect at once, and it
// is invalid after the heap is reset.
FieldEntry* DatafileFixture::field(int16_t handle, uint16_t field_number) {
  const OpenFileEntry* entry = open_file_entry(handle);
  EXPECT_NE(entry, nullptr);
  if (entry == nullptr) return nullptr;
  FieldEntry* f = field_entry_in_list(field_list(*entry), kDataRecordType, field_number);
  EXPECT_NE(f, nullptr) << "field " << field_number;
  return f;
}

// Text longer than the field is cut, shorter text is padded: "ABC" in a field of 5 is stored with
// two spaces behind it. A secondary-key field is compared with its old value, so setting it back
// to that value also takes the changed flag back.
void DatafileFixture::set_field(int16_t handle, uint16_t field_number, const std::string& text) {
  FieldEntry* f = field(handle, field_number);
  if (f == nullptr) return;
  std::vector<uint8_t> stored(f->length, ' ');
  std::memcpy(stored.data(), text.data(), std::min<size_t>(text.size(), f->length));
  if (const uint8_t* old_value = field_old_value(*f)) {
    const bool differs = std::memcmp(stored.data(), old_value, f->length) != 0;
    if (differs && f->changed == kChangedNo) f->changed = kChangedYes;
    if (!differs && f->changed == kChangedYes) f->changed = kChangedNo;
  }
  std::memcpy(field_bytes(*f), stored.data(), f->length);
}

// Returns the full field length, padding included, so an expected value must have its trailing
// spaces.
std::string DatafileFixture::field_text(int16_t handle, uint16_t field_number) {
  FieldEntry* f = field(handle, field_number);
  if (f == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(field_bytes(*f)), f->length);
}

// The first data field starts at offset 0, so its bytes are the start of the whole buffer. Without
// a data field the result is null.
uint8_t* DatafileFixture::record_buffer(int16_t handle) {
  const FieldEntry* first = first_field_entry(handle, kDataRecordType);
  return first != nullptr ? field_bytes(*first) : nullptr;
}

RecordHeader DatafileFixture::read_record_header(int16_t handle) {
  uint8_t bytes[record_header::kSize] = {};
  EXPECT_EQ(sys_read(bytes, 0, record_header::kSize, handle), 0);
  return decode_record_header(bytes);
}

// Writes the header's bytes alone and leaves the rest of record 0 as it is.
void DatafileFixture::write_record_header(int16_t handle, const RecordHeader& header) {
  uint8_t bytes[record_header::kSize];
  encode_record_header(header, bytes);
  EXPECT_EQ(sys_write(bytes, 0, record_header::kSize, handle), 0);
}

IndexHeader DatafileFixture::read_index_header(int16_t handle) {
  uint8_t bytes[index_header::kSize] = {};
  EXPECT_EQ(sys_read(bytes, 0, index_header::kSize, handle), 0);
  return decode_index_header(bytes);
}

void DatafileFixture::write_index_header(int16_t handle, const IndexHeader& header) {
  // The present header is read first so that any byte the encoding does not set keeps its value in
  // the file.
  uint8_t bytes[index_header::kSize] = {};
  EXPECT_EQ(sys_read(bytes, 0, index_header::kSize, handle), 0);
  encode_index_header(header, bytes);
  EXPECT_EQ(sys_write(bytes, 0, index_header::kSize, handle), 0);
}

// Big-endian, so comparing the bytes gives numeric order. Value 30 with record 30 becomes 00 00 00
// 1E 00 00 00 1E.
std::vector<uint8_t> DatafileFixture::number_key(uint32_t value, int32_t record) {
  std::vector<uint8_t> key(8);
  put_be32(key.data(), value);
  put_be32(key.data() + 4, static_cast<uint32_t>(record));
  return key;
}

uint32_t DatafileFixture::key_number(const std::vector<uint8_t>& key) {
  return key.size() >= 4 ? get_be32(key.data()) : 0;
}

// For "30 | 10 20 / 40 50" the levels have 1 and 2 nodes, so first_number becomes 1, 2, 4. Node 1
// gets children 2 and 3, nodes 2 and 3 are leaves, and the header ends with height 2, 3 nodes in
// use and next free 4. The shape must keep to the index's maximum keys per node and its capacity.
void DatafileFixture::write_tree(int16_t index, const std::string& shape) {
  const OpenFileEntry* entry = open_file_entry(index);
  ASSERT_NE(entry, nullptr);
  const uint16_t node_length = entry->record_length;
  IndexHeader header = read_index_header(index);
  ASSERT_EQ(header.key_length, 8) << "trees of number keys only";
  std::vector<std::vector<std::string>> levels;
  for (const std::string& level : split(shape, " | ")) levels.push_back(split(level, " / "));
  // One element more than there are levels: the last is the number after the last node, which
  // later becomes the next free node.
  std::vector<int32_t> first_number(levels.size() + 1, 1);
  for (size_t l = 0; l < levels.size(); ++l) {
    first_number[l + 1] = first_number[l] + static_cast<int32_t>(levels[l].size());
  }
  for (size_t l = 0; l < levels.size(); ++l) {
    int32_t next_child = first_number[l + 1];
    for (size_t n = 0; n < levels[l].size(); ++n) {
      const std::vector<uint32_t> keys = numbers_of(levels[l][n]);
      std::vector<uint8_t> node(node_length, 0);
      put_be16(node.data(), static_cast<uint16_t>(keys.size()));
      const bool leaf = l + 1 == levels.size();
      // A node with k keys has k + 1 children. Child 0 goes in here, the others behind their keys;
      // leaves get 0 throughout.
      put_be32(node.data() + node_child_offset(0, 8), leaf ? 0 : static_cast<uint32_t>(next_child++));
      for (size_t i = 0; i < keys.size(); ++i) {
        const std::vector<uint8_t> key = number_key(keys[i], static_cast<int32_t>(keys[i]));
        std::memcpy(node.data() + node_key_offset(static_cast<int>(i) + 1, 8), key.data(), 8);
        put_be32(node.data() + node_child_offset(static_cast<int>(i) + 1, 8),
                 leaf ? 0 : static_cast<uint32_t>(next_child++));
      }
      ASSERT_EQ(sys_write(node.data(), first_number[l] + static_cast<int32_t>(n), node_length, index), 0);
    }
    if (l + 1 < levels.size()) {
      // The keys of this level must call for exactly as many children as the next level has nodes;
      // "30 | 10 20" fails, as one key needs two.
      ASSERT_EQ(next_child, first_number[l + 2]) << "children of level " << l << " do not match";
    }
  }
  // The header is written last, so a shape that fails a check above leaves the old root and height
  // in place.
  header.root = 1;
  header.height = static_cast<int16_t>(levels.size());
  header.nodes_in_use = first_number[levels.size()] - 1;
  header.next_free = first_number[levels.size()];
  write_index_header(index, header);
}

// Walks the tree level by level from the root, gathering the children of one level as the nodes of
// the next. An index of height 0 gives an empty text, as does a lone root without keys.
std::string DatafileFixture::tree_shape(int16_t index) {
  const OpenFileEntry* entry = open_file_entry(index);
  if (entry == nullptr) return "<no entry>";
  const uint16_t node_length = entry->record_length;
  const IndexHeader header = read_index_header(index);
  if (header.height == 0) return "";
  std::string text;
  std::vector<int32_t> level = {header.root};
  for (int depth = 0; depth < header.height && !level.empty(); ++depth) {
    std::vector<int32_t> below;
    if (depth > 0) text += " | ";
    for (size_t n = 0; n < level.size(); ++n) {
      if (n > 0) text += " / ";
      std::vector<uint8_t> node(node_length);
      // The text so far is kept, which shows how far the walk came.
      if (sys_read(node.data(), level[n], node_length, index) != 0) return text + "<unreadable>";
      const int count = get_be16(node.data());
      const int key_length = header.key_length;
      // The maximum also bounds the loop, so a damaged count does not lead it past the node's
      // keys; the height bounds the descent in the same way if child numbers form a circle.
      for (int i = 1; i <= count && i <= header.max_keys; ++i) {
        if (i > 1) text += " ";
        text += std::to_string(get_be32(node.data() + node_key_offset(i, key_length)));
      }
      if (depth + 1 < header.height) {
        for (int i = 0; i <= count && i <= header.max_keys; ++i) {
          below.push_back(get_be32s(node.data() + node_child_offset(i, key_length)));
        }
      }
    }
    level = below;
  }
  return text;
}

// Every finding is followed by "; ", so an empty result means none were reported. The keys are
// collected just when the caller passes a place for them.
std::string DatafileFixture::index_findings(int16_t index, std::vector<std::vector<uint8_t>>* keys) {
  const OpenFileEntry* entry = open_file_entry(index);
  if (entry == nullptr) return "<no entry>";
  IntegrityReport report = check_key_index(index, entry->record_length, keys != nullptr);
  if (keys != nullptr) *keys = report.keys;
  std::string text;
  for (const std::string& finding : report.findings) text += finding + "; ";
  return text;
}

std::string DatafileFixture::record_file_findings(int16_t data) {
  const OpenFileEntry* entry = open_file_entry(data);
  if (entry == nullptr) return "<no entry>";
  IntegrityReport report = check_record_file(data, entry->record_length);
  std::string text;
  for (const std::string& finding : report.findings) text += finding + "; ";
  return text;
}

std::string DatafileFixture::message_line() { return station_.terminal().row(kMessageRow); }

bool DatafileFixture::message_shown(int site, int code) {
  // The leading :: picks the free function; without it the name would mean this member.
  return ::message_shown(station_.terminal().screen(), site, code);
}

// Without the :: this would call itself without end.
void DatafileFixture::clear_message() { ::clear_message(); }
