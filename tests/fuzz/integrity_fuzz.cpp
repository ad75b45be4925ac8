// Feeds the integrity checks and the kit's dump and check commands a file
// of arbitrary bytes. The input is read as:
//
//   bytes 0-1  a record length (0: the commands tell it from the file; the
//              checks then take 16 + byte 2)
//   byte 2     how the commands are told the file: bit 0 --index, bit 1
//              --data, bit 2 --hex for the dump
//   the rest   the file
//
// Whatever the file holds, nothing may be read or written outside its place
// and neither a check nor a dump may run on past the file's end, however
// large its header says the file is.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/integrity_check.h"
#include "fuzz_files.h"
#include "kit_check.h"
#include "kit_dump.h"
#include "kit_setup.h"
#include "system/sys_call.h"

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;

std::FILE* nowhere() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint16_t given = input.word();
  const uint8_t how = input.byte();
  const std::vector<uint8_t> file = input.rest(kMaxFileBytes);
  std::string path = write_fuzz_file("QXPR0101.DAT", file);

  kit_prepare_process();
  const uint16_t length = given != 0 ? given : static_cast<uint16_t>(16 + how);
  int16_t handle = -1;
  if (sys_open(path.data(), kOpenShared, &handle) == 0) {
    check_record_file(handle, length);
    check_key_index(handle, length, true);
    sys_close(handle);
  }

  KitArgs args = {path};
  if (given != 0) {
    args.push_back((how & 1) != 0 ? "--node-length" : "--record-length");
    args.push_back(std::to_string(given));
  }
  if ((how & 1) != 0) args.push_back("--index");
  if ((how & 3) == 2) args.push_back("--data");
  const KitStreams streams{nowhere(), nowhere()};
  kit_check_command(args, streams);
  if ((how & 4) != 0) args.push_back("--hex");
  kit_dump_command(args, streams);
  return 0;
}
