// Small number-keyed indexes for the tests that spoil files on purpose,
// and the edit of one node in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "system/sys_call.h"

// An index in files of one four-byte number key, on nodes of four keys.
inline int16_t make_number_index(DatafileFixture& files, int32_t capacity = 64) {
  IndexFileSpec spec;
  spec.key_fields = {FieldSpec{1, kControlRecordType, 'L', 4}};
  spec.capacity = capacity;
  return files.create_index_file(spec);
}

// Rewrites node n of an index through edit.
inline void edit_node(int16_t index, int32_t n, const std::function<void(uint8_t*)>& edit) {
  const uint16_t length = open_file_entry(index)->record_length;
  std::vector<uint8_t> node(length);
  ASSERT_EQ(sys_read(node.data(), n, length, index), 0);
  edit(node.data());
  ASSERT_EQ(sys_write(node.data(), n, length, index), 0);
}
