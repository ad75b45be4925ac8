// Writing large data files in bulk, for qxkit synth: record images laid
// out by the data dictionary's offsets, record files written from first
// record to last in one pass, and key indexes built bottom-up from their
// sorted keys. What they write is what the record routines would have
// written: the same record header and free records, and B-trees whose
// nodes hold between half and all of their keys with every leaf at the
// same depth, so the kit's check finds them sound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "definitions_source.h"
#include "demo_records.h"

// One record of a dictionary file as bytes. A new image holds what
// clear_fields leaves in a record buffer: spaces in text fields, zeros in
// every other byte.
class ImageRecord : public DemoRecord {
 public:
  ImageRecord(const DictionaryFile& file, int record_type, std::string* error);
  void text(uint16_t field, const std::string& value) override;
  void number(uint16_t field, double value) override;
  // Back to a new image.
  void clear();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  const DictionaryField* field(uint16_t number);
  bool fail(uint16_t number, const std::string& what);

  const DictionaryFile& file_;
  int record_type_;
  std::string* error_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> blank_;
};

// A record file written in one pass: records 1, 2, ... in order, then the
// free records up to the capacity given when it is finished, then record 0
// with the header. Record 0 keeps the bytes after the header it is given.
class BulkRecordFile {
 public:
  BulkRecordFile() = default;
  ~BulkRecordFile();
  BulkRecordFile(const BulkRecordFile&) = delete;
  BulkRecordFile& operator=(const BulkRecordFile&) = delete;

  bool open(const std::string& path, uint16_t record_length, std::string* error);
  // Appends a record (record_length bytes); false when it cannot be written.
  bool append(const std::vector<uint8_t>& record, std::string* error);
  // capacity is at least records().
  bool finish(const std::vector<uint8_t>& record0, int32_t capacity, std::string* error);
  int32_t records() const { return records_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  uint16_t record_length_ = 0;
  int32_t records_ = 0;
};

// The keys of one key index: each K bytes (the key's field bytes and the
// record number), in any order.
struct BulkKeys {
  int16_t key_length = 0;
  std::vector<uint8_t> bytes;  // size() = count * key_length

  void add(const uint8_t* fields, size_t field_bytes, int32_t record);
  size_t count() const { return key_length > 0 ? bytes.size() / static_cast<size_t>(key_length) : 0; }
};

// The key's field bytes of a data record image for the index file of the
// dictionary (its fields in key order, at their data-record offsets).
bool key_fields_of(const Dictionary& dictionary, const DictionaryFile& index,
                   const std::vector<uint8_t>& record, std::vector<uint8_t>* fields,
                   std::string* error);

// Writes the whole index file of shape with keys (sorted here).
bool write_bulk_index(const std::string& path, const IndexFileShape& shape, BulkKeys* keys,
                      std::string* error);
