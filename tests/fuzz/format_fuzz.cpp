// Feeds the formatting engine arbitrary patterns and values. The input is
// read as:
//
//   bytes 0-1   buffer capacity (little-endian, taken modulo 301)
//   byte 2      number of values (modulo 9)
//   per value   a kind byte (modulo 3: integer, double, text), then 8 bytes
//               for a number, or a length byte and that many text bytes
//   the rest    the pattern
//
// The buffer sits in front of guard bytes; any change to them, a missing
// terminator within the capacity, or a count that disagrees with what the
// engine sent aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/format.h"

namespace {

constexpr size_t kMaxCapacity = 300;
constexpr size_t kMaxValues = 8;
constexpr size_t kGuardSize = 64;
constexpr unsigned char kGuardByte = 0xA5;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void bytes(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) p[i] = byte();
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return s;
  }
  bool empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void count_sink(int, void* context) { ++*static_cast<long*>(context); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const size_t capacity = (in.byte() | (in.byte() << 8)) % (kMaxCapacity + 1);
  const size_t value_count = in.byte() % (kMaxValues + 1);

  std::string texts[kMaxValues];
  std::vector<FormatArg> values;
  for (size_t i = 0; i < value_count && !in.empty(); ++i) {
    switch (in.byte() % 3) {
      case 0: {
        int64_t v;
        in.bytes(&v, sizeof v);
        values.emplace_back(v);
        break;
      }
      case 1: {
        double v;
        in.bytes(&v, sizeof v);
        values.emplace_back(v);
        break;
      }
      default: {
        const size_t length = in.byte();
        for (size_t k = 0; k < length && !in.empty(); ++k) {
          const char c = static_cast<char>(in.byte());
          if (c != 0) texts[i].push_back(c);
        }
        values.emplace_back(texts[i].c_str());
        break;
      }
    }
  }
  // Patterns past a few hundred bytes add nothing but time (each "%32767d"
  // sends that many pad characters).
  std::string pattern = in.rest();
  if (pattern.size() > 512) pattern.resize(512);
  const FormatArgs args{values.data(), static_cast<int>(values.size())};

  std::vector<unsigned char> area(capacity + kGuardSize, kGuardByte);
  const int stored =
      format_to_buffer_args(std::span<char>(reinterpret_cast<char*>(area.data()), capacity), pattern.c_str(), args);
  for (size_t i = capacity; i < area.size(); ++i) {
    if (area[i] != kGuardByte) std::abort();
  }
  if (stored < 0) std::abort();
  if (capacity == 0) {
    if (stored != 0) std::abort();
    return 0;
  }
  if (static_cast<size_t>(stored) >= capacity || area[static_cast<size_t>(stored)] != 0) std::abort();

  // The buffer keeps what the engine sent, up to capacity - 1 characters.
  long sent = 0;
  const int counted = format_text(count_sink, &sent, pattern.c_str(), args);
  if (counted != sent) std::abort();
  const long expected = sent < static_cast<long>(capacity) - 1 ? sent : static_cast<long>(capacity) - 1;
  if (stored != expected) std::abort();
  return 0;
}
