/*
 * Builds the whole message file in memory, then writes it in one go. A first pass over the
 * messages, sorted by number, settles the file's size; a second fills the records and links the
 * further lines; the header goes into record 0 last, once the counts are known.
 */
#include "message_file_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "datafiles/record_header.h"
#include "forms/messages.h"
#include "record_image.h"
#include "system/bytes.h"

namespace {

// One byte less than the field: the image starts as zeros, so even a cut line ends in a NUL.
constexpr size_t kLineLimit = message_record::kTextSize - 1;

void put_line(uint8_t* record, const std::string& line) {
  std::memcpy(record + message_record::kText, line.data(), std::min(line.size(), kLineLimit));
}

}  // namespace

std::vector<uint8_t> message_file_image(const std::vector<MessageText>& messages) {
  std::map<int32_t, const MessageText*> by_number;
  for (const MessageText& message : messages) {
    // When two messages share a number, the later one in the list replaces the earlier.
    if (message.number >= 1) by_number[message.number] = &message;
  }
  const int32_t highest_message = by_number.empty() ? 0 : by_number.rbegin()->first;
  int32_t continuations = 0;
  for (const auto& [number, message] : by_number) {
    if (message->lines.size() > 1) continuations += static_cast<int32_t>(message->lines.size()) - 1;
  }
  // Message 1 with three lines and message 3 with one give highest 3, continuations 2 and last 5:
  // record 2 is free, records 4 and 5 carry the rest of message 1.
  const int32_t last = highest_message + continuations;
  std::vector<uint8_t> image(static_cast<size_t>(last + 1) * kMessageRecordLength, 0);
  auto record = [&](int32_t r) { return image.data() + static_cast<size_t>(r) * kMessageRecordLength; };

  int32_t in_use = 0;
  int32_t next_free = 0;
  for (int32_t r = 1; r <= highest_message; ++r) {
    if (by_number.count(r) == 0) {
      put_deleted_marker(record(r), kMessageRecordLength);
      if (next_free == 0) next_free = r;
    }
  }
  int32_t next_continuation = highest_message + 1;
  for (const auto& [number, message] : by_number) {
    uint8_t* first = record(number);
    ++in_use;
    first[message_record::kSeverity] = static_cast<uint8_t>(message->severity);
    first[message_record::kStyle] = static_cast<uint8_t>(message->style);
    // Capped to fit one byte; the chain below still takes every line.
    first[message_record::kLines] = static_cast<uint8_t>(std::min<size_t>(message->lines.size(), 255));
    if (!message->lines.empty()) put_line(first, message->lines[0]);
    uint8_t* previous = first;
    for (size_t i = 1; i < message->lines.size(); ++i) {
      put_be32(previous + message_record::kNextLine, static_cast<uint32_t>(next_continuation));
      previous = record(next_continuation);
      put_line(previous, message->lines[i]);
      ++next_continuation;
      ++in_use;
    }
  }

  RecordHeader header;
  // The lowest gap between the numbers, or without gaps the record just past the capacity.
  header.next_free = next_free != 0 ? next_free : last + 1;
  header.records_in_use = in_use;
  header.capacity = last;
  header.highest_in_use = last;
  encode_record_header(header, image.data());
  return image;
}

int write_message_file(const std::string& directory, const std::vector<MessageText>& messages,
                       std::string* error) {
  return write_file_bytes(directory + kMessageFileName, message_file_image(messages), error);
}
