// A copy of one record beside the record buffer: on the stack for records
// of the usual lengths, from the system heap for longer ones. Running out
// of heap is fatal (shown with the site given), as for every work buffer.
#pragma once

#include <cstdint>

#include "system/heap.h"

class RecordCopy {
 public:
  RecordCopy(uint16_t length, int16_t site) {
    if (length > kStackRecordLength) {
      bytes_ = static_cast<uint8_t*>(heap_alloc(length));
      if (bytes_ == nullptr) out_of_memory(site, length);
    }
  }
  ~RecordCopy() {
    if (bytes_ != local_) heap_free(bytes_);
  }
  RecordCopy(const RecordCopy&) = delete;
  RecordCopy& operator=(const RecordCopy&) = delete;
  uint8_t* bytes() { return bytes_; }

 private:
  static constexpr uint16_t kStackRecordLength = 1024;
  uint8_t local_[kStackRecordLength];
  uint8_t* bytes_ = local_;
};
