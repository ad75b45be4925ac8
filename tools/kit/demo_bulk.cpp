/*
 * Builds filled data files and key indexes in bulk, writing them front to back instead of
 * inserting record by record. An ImageRecord is filled field by field from the dictionary, its
 * bytes go to BulkRecordFile::append, and key_fields_of cuts the key out of the same bytes for
 * BulkKeys::add. Once all keys are collected, write_bulk_index sorts them and builds the whole
 * tree in memory before it writes. A BulkRecordFile needs open, then the appends, then finish,
 * which writes the header with the final counts.
 */
#include "demo_bulk.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

#include "datafiles/definitions.h"
#include "datafiles/index_internal.h"
#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "system/bytes.h"

namespace {

constexpr size_t kWriteBuffer = 1 << 20;

const char* record_kind(int record_type) {
  return record_type == kControlRecordType ? "control record" : "data record";
}

}  // namespace

// Prepares the empty record that clear() goes back to: spaces in text fields, zero bytes
// elsewhere. A field that runs past the record is passed over here and reported by field() once it
// is used.
ImageRecord::ImageRecord(const DictionaryFile& file, int record_type, std::string* error)
    : file_(file), record_type_(record_type), error_(error) {
  blank_.assign(file.records.record_length, 0);
  for (const DictionaryField& f : file.fields) {
    if (f.record_type != record_type || f.storage_type != kStoreText) continue;
    if (f.offset + f.length > blank_.size()) continue;
    std::memset(blank_.data() + f.offset, ' ', f.length);
  }
  bytes_ = blank_;
}

void ImageRecord::clear() { bytes_ = blank_; }

// Finds a field of this record type and makes sure it lies inside the buffer, so text() and
// number() may write at its offset without checking again. A null return has already recorded the
// problem.
const DictionaryField* ImageRecord::field(uint16_t number) {
  for (const DictionaryField& f : file_.fields) {
    if (f.record_type == record_type_ && f.number == number) {
      if (f.offset + f.length > bytes_.size()) {
        fail(number, "runs past the end of the record");
        return nullptr;
      }
      return &f;
    }
  }
  fail(number, "is not in the definitions, and the demo needs it");
  return nullptr;
}

// Keeps only the first problem, so *error must be empty at the start. text() and number() return
// nothing; the caller can fill a whole record and look at *error afterwards.
bool ImageRecord::fail(uint16_t number, const std::string& what) {
  if (error_->empty()) {
    char name[16];
    std::snprintf(name, sizeof name, "file %d", file_.number);
    *error_ = std::string(name) + ": field " + std::to_string(number) + " of the " +
              record_kind(record_type_) + " " + what;
  }
  return false;
}

void ImageRecord::text(uint16_t number, const std::string& value) {
  const DictionaryField* f = field(number);
  if (f == nullptr) return;
  if (f->storage_type != kStoreText) {
    fail(number, std::string("is of storage type '") + f->storage_type + "'; the demo writes a text there");
    return;
  }
  if (value.size() > f->length) {
    fail(number, "holds " + std::to_string(f->length) + " characters; \"" + value + "\" does not fit");
    return;
  }
  uint8_t* at = bytes_.data() + f->offset;
  std::memcpy(at, value.data(), value.size());
  // Padding to the full length removes what a longer earlier value left behind, and gives equal
  // texts equal bytes when they become part of a key.
  std::memset(at + value.size(), ' ', f->length - value.size());
}

// The dictionary's storage type decides the encoding, so the caller passes a plain number for
// amounts, dates and counts alike. Storage types without a case of their own get a single byte.
void ImageRecord::number(uint16_t number, double value) {
  const DictionaryField* f = field(number);
  if (f == nullptr) return;
  uint8_t native[8] = {};
  size_t width = 0;
  switch (f->storage_type) {
    case kStoreDouble: {
      // Four decimals, as the field binding keeps amounts.
      const double kept = std::round(value * 10000.0) / 10000.0;
      // The double goes in with the machine's own byte order, while the integer types below are
      // stored high byte first. A value of 12.34567 is kept as 12.3457.
      std::memcpy(native, &kept, sizeof kept);
      width = 8;
      break;
    }
    case kStoreFixed:
      // Fixed amounts are whole ten-thousandths: 12.34 becomes 123400, stored as the bytes 00 01
      // E2 08.
      put_be32(native, static_cast<uint32_t>(static_cast<int32_t>(std::llround(value * 10000.0))));
      width = 4;
      break;
    case kStoreShort:
      put_be16(native, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))));
      width = 2;
      break;
    case kStoreDate:
    case kStoreLong:
      put_be32(native, static_cast<uint32_t>(static_cast<int32_t>(std::lround(value))));
      width = 4;
      break;
    case kStoreText:
      fail(number, "is a text in the definitions; the demo writes a number there");
      return;
    default:
      native[0] = static_cast<uint8_t>(std::lround(value));
      width = 1;
      break;
  }
  uint8_t* at = bytes_.data() + f->offset;
  // A field longer than the encoded value keeps zeros behind it, and the min stops a shorter one
  // from spilling into its neighbour.
  std::memset(at, 0, f->length);
  std::memcpy(at, native, std::min<size_t>(width, f->length));
}

// Closes the file when finish() was not reached or returned early; after its own close finish()
// sets file_ to null, so nothing is closed twice.
BulkRecordFile::~BulkRecordFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool BulkRecordFile::open(const std::string& path, uint16_t record_length, std::string* error) {
  path_ = path;
  record_length_ = record_length;
  records_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = path + " cannot be written: " + std::strerror(errno);
    return false;
  }
  buffer_.resize(kWriteBuffer);
  // setvbuf has to come before the first write, and buffer_ must stay in place until the file is
  // closed, since the stream writes through it.
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  // Record 0 is written last, with the header; its place first.
  const std::vector<uint8_t> placeholder(record_length, 0);
  if (std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size()) {
    *error = path + " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Records are numbered from 1 in the order they are appended, so the number a key needs is the
// count after this call. A record of another length is refused, because it would shift every
// record behind it.
bool BulkRecordFile::append(const std::vector<uint8_t>& record, std::string* error) {
  if (records_ == INT32_MAX) {
    *error = path_ + ": more records than a record file can number";
    return false;
  }
  if (record.size() != record_length_ ||
      std::fwrite(record.data(), 1, record.size(), file_) != record.size()) {
    *error = path_ + " cannot be written: " + std::strerror(errno);
    return false;
  }
  ++records_;
  return true;
}

bool BulkRecordFile::finish(const std::vector<uint8_t>& record0, int32_t capacity,
                            std::string* error) {
  const std::vector<uint8_t> free_record(record_length_, kDeletedByte);
  // With 3 records and a capacity of 5 this adds two free records, 4 and 5. A capacity below the
  // number of records adds none, and the header then gives the record count as capacity.
  for (int32_t r = records_; r < capacity; ++r) {
    if (std::fwrite(free_record.data(), 1, free_record.size(), file_) != free_record.size()) {
      *error = path_ + " cannot be written: " + std::strerror(errno);
      return false;
    }
  }
  std::vector<uint8_t> first(record_length_, 0);
  std::copy_n(record0.begin(), std::min(record0.size(), first.size()), first.begin());
  RecordHeader header;
  header.next_free = records_ + 1;
  header.records_in_use = records_;
  header.capacity = std::max(capacity, records_);
  header.highest_in_use = records_;
  // The header goes in after record0 has been copied, so that it overrides whatever record0 holds
  // in the header's place.
  encode_record_header(header, first.data());
  const bool written = std::fseek(file_, 0, SEEK_SET) == 0 &&
                       std::fwrite(first.data(), 1, first.size(), file_) == first.size();
  // The close runs even when the write failed, and its result counts too, since buffered bytes may
  // reach the disk only here.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    *error = path_ + " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

// The record number follows the fields high byte first, so comparing bytes orders equal field
// values by record number. field_bytes plus these 4 must equal key_length, the step with which
// write_bulk_index walks the bytes.
void BulkKeys::add(const uint8_t* fields, size_t field_bytes, int32_t record) {
  bytes.insert(bytes.end(), fields, fields + field_bytes);
  uint8_t number[4];
  put_be32(number, static_cast<uint32_t>(record));
  bytes.insert(bytes.end(), number, number + 4);
}

// Joins the key's fields in the index's order, copying the bytes as they are stored in the data
// record. When it returns false, fields may be partly filled.
bool key_fields_of(const Dictionary& dictionary, const DictionaryFile& index,
                   const std::vector<uint8_t>& record, std::vector<uint8_t>* fields,
                   std::string* error) {
  fields->clear();
  for (const DictionaryField& key_field : index.fields) {
    const DictionaryField* data = dictionary.field(index.data_file, kDataRecordType, key_field.number);
    if (data == nullptr || data->offset + data->length > record.size()) {
      *error = dictionary.file_name(index.number) + ": its key field " +
               std::to_string(key_field.number) + " is not a field of " +
               dictionary.file_name(index.data_file);
      return false;
    }
    fields->insert(fields->end(), record.begin() + data->offset,
                   record.begin() + data->offset + data->length);
  }
  return true;
}

bool write_bulk_index(const std::string& path, const IndexFileShape& shape, BulkKeys* keys,
                      std::string* error) {
  const int k = shape.key_length;
  const int m = shape.max_keys;
  const size_t node_length = shape.node_length;
  if (keys->key_length != k) {
    *error = path + ": keys of " + std::to_string(keys->key_length) + " bytes for an index of " +
             std::to_string(k);
    return false;
  }
  const size_t n = keys->count();

  // The keys in order, as the index compares them: unsigned bytes.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  const uint8_t* base = keys->bytes.data();
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(base + static_cast<size_t>(a) * k, base + static_cast<size_t>(b) * k,
                       static_cast<size_t>(k)) < 0;
  });

  // Node 0 is the header's place, hence the one extra. Nodes that are never used keep the deleted
  // byte through to the file.
  std::vector<uint8_t> image((static_cast<size_t>(shape.capacity) + 1) * node_length, kDeletedByte);
  int32_t next_node = 1;
  int32_t root = 0;
  int16_t height = 0;

  // One level at a time from the leaves up. A level is a row of children
  // with a key between each two; the leaves' children are all 0 and their
  // keys are the keys of the index. The row is cut into as few nodes as
  // hold at most M keys each, the children shared out evenly, and the key
  // between two nodes goes up into the next level's row. Cut this way every
  // node but the root holds at least M / 2 keys.
  std::vector<int32_t> children(n + 1, 0);
  // These point into keys->bytes and are handed up from level to level, so the key bytes must not
  // move until the tree is built.
  std::vector<const uint8_t*> between(n);
  for (size_t i = 0; i < n; ++i) between[i] = base + static_cast<size_t>(order[i]) * k;
  while (n > 0) {
    const size_t row = children.size();
    // This is row / (m + 1) rounded up. With m = 4 and 10 keys the row has 11 children: 3 nodes
    // take 4, 4 and 3 of them and hold 3, 3 and 2 keys. The other 2 keys go up to a root over 3
    // children, giving 4 nodes and height 2.
    const size_t nodes = (row + static_cast<size_t>(m)) / static_cast<size_t>(m + 1);
    const size_t share = row / nodes;
    const size_t extra = row % nodes;
    std::vector<int32_t> up_children;
    std::vector<const uint8_t*> up_between;
    size_t at = 0;
    for (size_t j = 0; j < nodes; ++j) {
      const size_t taken = share + (j < extra ? 1 : 0);
      if (next_node > shape.capacity) {
        *error = path + ": the keys need more nodes than its capacity of " +
                 std::to_string(shape.capacity);
        return false;
      }
      const int32_t node = next_node++;
      uint8_t* bytes = image.data() + static_cast<size_t>(node) * node_length;
      std::memset(bytes, 0, node_length);
      NodeImage image_node(bytes, k);
      image_node.set_count(static_cast<int>(taken - 1));
      image_node.set_child(0, children[at]);
      for (size_t t = 1; t < taken; ++t) {
        // Keys count from 1 and children from 0, so key t stands between children t - 1 and t.
        std::memcpy(image_node.key(static_cast<int>(t)), between[at + t - 1], static_cast<size_t>(k));
        image_node.set_child(static_cast<int>(t), children[at + t]);
      }
      up_children.push_back(node);
      // This key separates the node from its right neighbour. It is stored only higher up, so each
      // key appears once in the tree.
      if (j + 1 < nodes) up_between.push_back(between[at + taken - 1]);
      at += taken;
    }
    ++height;
    if (nodes == 1) {
      root = up_children[0];
      break;
    }
    children.swap(up_children);
    between.swap(up_between);
  }
  if (height > shape.max_height) {
    *error = path + ": the keys need a tree " + std::to_string(height) +
             " levels high, more than its maximum of " + std::to_string(shape.max_height);
    return false;
  }

  IndexHeader header;
  // Nodes were handed out without gaps, so the next free one is also the count plus one. Without
  // keys the loop never runs, leaving root 0, height 0 and next_free 1.
  header.next_free = next_node;
  header.nodes_in_use = next_node - 1;
  header.capacity = shape.capacity;
  header.unused = 0;
  header.root = root;
  header.height = height;
  header.key_length = shape.key_length;
  header.max_keys = shape.max_keys;
  header.max_height = shape.max_height;
  header.damage_mark = ' ';
  std::memset(image.data(), 0, node_length);
  encode_index_header(header, image.data());

  // The file is opened only after the capacity and height checks, so keys that do not fit leave an
  // existing index untouched.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + " cannot be written: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *error = path + " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}
