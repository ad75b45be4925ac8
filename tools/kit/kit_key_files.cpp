/*
 * Opens a data file together with the index files of its primary and secondary keys, and walks its
 * live records. Command arguments become a KitDataFile, open() turns that into handles, and
 * for_each_live_record() then depends on the data handle and capacity that open() set. The file
 * lists passed to open_files are kept as members because close() hands the same lists to
 * close_files. A failed open() may leave some files open; they stay so until close(), the next
 * open() or the destructor.
 */
#include "kit_key_files.h"

#include <algorithm>
#include <cstdlib>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "kit_setup.h"
#include "system/bytes.h"

namespace {

// The code becomes part of a file name, so a slash would lead into another directory and a zero
// byte would cut the name short. "AB/1" is refused although it has four characters.
bool is_code(const std::string& text, size_t length) {
  return text.size() == length && std::none_of(text.begin(), text.end(), [](char c) {
           return c == 0 || c == '/';
         });
}

}  // namespace

// An empty directory stays empty, since adding a slash would turn it into the root directory.
std::string kit_directory(const std::string& directory) {
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + "/";
}

// Module QXPR, company 01 and file number 2 give QXPR0102.DAT. With codes checked by
// kit_data_file_from_args the name is 12 characters, well inside the buffer.
std::string kit_file_name(const KitDataFile& file, int file_number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%s%02d.DAT", file.module.c_str(), file.company.c_str(),
                file_number);
  return text;
}

// The old value is copied into saved_ before setenv, which may invalidate the pointer getenv
// returned. The variable belongs to the whole process, so other code sees the changed directory
// too while the object lives.
KitUserDirectory::KitUserDirectory(const std::string& directory) {
  if (const char* value = std::getenv("AUSER")) {
    had_ = true;
    saved_ = value;
  }
  setenv("AUSER", kit_directory(directory).c_str(), 1);
}

KitUserDirectory::~KitUserDirectory() {
  // A variable that was unset is removed again, not left behind as an empty string.
  if (had_) {
    setenv("AUSER", saved_.c_str(), 1);
  } else {
    unsetenv("AUSER");
  }
}

bool kit_data_file_from_args(const std::vector<std::string>& args, KitDataFile* file,
                             std::string* error) {
  if (args.size() != 4) {
    *error = "give AUSER-DIR MODULE COMPANY FILE-NUMBER";
    return false;
  }
  file->directory = kit_directory(args[0]);
  file->module = args[1];
  file->company = args[2];
  if (!is_code(file->module, 4)) {
    *error = "the module code is four characters, not \"" + args[1] + "\"";
    return false;
  }
  if (!is_code(file->company, 2)) {
    *error = "the company code is two characters, not \"" + args[2] + "\"";
    return false;
  }
  const std::string& number = args[3];
  // The length is checked before atoi, so the number cannot overflow. "07" gives 7, while "0",
  // "00" and "100" are refused.
  if (number.empty() || number.size() > 2 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::atoi(number.c_str()) < 1) {
    *error = "the file number is 1 to 99, not \"" + number + "\"";
    return false;
  }
  file->file_number = std::atoi(number.c_str());
  return true;
}

bool KitKeyFiles::open(const KitDataFile& file, uint8_t open_mode, std::string* error) {
  // Closing first lets one object be opened again without leaking the handles of the earlier file.
  close();
  // Lives until open() returns, because both open_files calls below need AUSER to point at this
  // directory.
  KitUserDirectory user_directory(file.directory);
  const std::string name = kit_file_name(file, file.file_number);

  // Optional entries: a failure comes back instead of ending the program.
  data_list_ = {FileListEntry{static_cast<int16_t>(-file.file_number), 0, open_mode, &data},
                FileListEntry{}};
  int16_t result = open_files(file.module.c_str(), file.company.c_str(), data_list_.data());
  if (result != 0) {
    *error = name + " cannot be opened through " + file.module + file.company + "FR.DAT" +
             (result > 0 ? ": " + kit_code_text(result) : "");
    data = -1;
    return false;
  }
  const OpenFileEntry* entry = open_file_entry(data);
  if (entry == nullptr || entry->file_kind != kDataFileKind) {
    *error = name + " is not a data file in its definition";
    return false;
  }
  record_length = entry->record_length;
  uint8_t header[record_header::kSize];
  result = sys_read(header, 0, record_header::kSize, data);
  if (result != 0) {
    *error = name + ": its header cannot be read: " + kit_code_text(result);
    return false;
  }
  capacity = decode_record_header(header).capacity;

  for (int k = 0; k < kKeyTableSize; ++k) {
    const KeyTableEntry& key = entry->keys[k];
    // Index file 0 or 0xFF ends the key table; entries after it are not looked at.
    if (key.index_file == 0 || key.index_file == 0xFF) break;
    if (key.kind != kPrimaryKey && key.kind != kSecondaryKey) {
      other_keys.push_back("key " + std::to_string(k) + " (" + kit_file_name(file, key.index_file) +
                           ", kind '" + std::string(1, key.kind) + "')");
      continue;
    }
    KitKeyIndex index;
    index.key = k;
    index.file_number = key.index_file;
    index.kind = key.kind;
    indexes.push_back(index);
  }

  // One list in ascending file number, as open_files reads the definitions;
  // a file that serves two keys is opened once.
  std::vector<uint8_t> numbers;
  for (const KitKeyIndex& index : indexes) numbers.push_back(index.file_number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  // The vector gets its full size before addresses of its elements go into index_list_. Growing it
  // later could move the elements and leave the list with dangling pointers.
  index_handles_.assign(numbers.size(), -1);
  index_list_.clear();
  for (size_t i = 0; i < numbers.size(); ++i) {
    index_list_.push_back(
        FileListEntry{static_cast<int16_t>(-numbers[i]), 0, open_mode, &index_handles_[i]});
  }
  index_list_.push_back(FileListEntry{});
  if (numbers.empty()) return true;
  result = open_files(file.module.c_str(), file.company.c_str(), index_list_.data());
  if (result != 0) {
    std::string failed;
    for (size_t i = 0; i < numbers.size(); ++i) {
      // The handles were preset to -1, so the first one still negative names the file to report.
      if (index_handles_[i] < 0) {
        failed = kit_file_name(file, numbers[i]);
        break;
      }
    }
    *error = "the key index " + failed + " cannot be opened" +
             (result > 0 ? ": " + kit_code_text(result) : "");
    return false;
  }

  for (KitKeyIndex& index : indexes) {
    // The position in the sorted numbers is also the position of the handle. Keys on files 3, 2
    // and 3 give the numbers 2 and 3, and both keys on file 3 share the second handle.
    const size_t at = static_cast<size_t>(
        std::find(numbers.begin(), numbers.end(), index.file_number) - numbers.begin());
    index.handle = index_handles_[at];
    const OpenFileEntry* index_entry = open_file_entry(index.handle);
    index.node_length = index_entry != nullptr ? index_entry->record_length : 0;

    // The key the definitions give, made from an empty record.
    uint8_t key[kMaxKeyLength];
    index.key_length = 0;
    result = make_key(key, 0, data, index.handle, &index.key_length);
    const std::string index_name = kit_file_name(file, index.file_number);
    if (result != 0) {
      *error = index_name + ": its key cannot be made from " + name + "'s fields: " +
               kit_code_text(result);
      return false;
    }
    uint8_t header_bytes[index_header::kSize];
    result = sys_read(header_bytes, 0, index_header::kSize, index.handle);
    if (result != 0) {
      *error = index_name + ": its header cannot be read: " + kit_code_text(result);
      return false;
    }
    const IndexHeader index_header = decode_index_header(header_bytes);
    if (index_header.key_length != index.key_length) {
      *error = index_name + ": its key length " + std::to_string(index_header.key_length) +
               " is not the " + std::to_string(index.key_length) +
               " bytes of the key its definition gives";
      return false;
    }
  }
  return true;
}

std::string kit_code_text(int16_t code) {
  return std::string(kit_status_text(code)) + " (" + std::to_string(code) + ")";
}

bool KitKeyFiles::for_each_live_record(const std::string& data_name,
                                       const std::function<bool(int32_t record)>& visit,
                                       std::string* error) {
  // Record numbers start at 1, and the last one is the capacity itself.
  for (int32_t r = 1; r <= capacity; ++r) {
    int16_t result = record_in_use(r, data);
    // Zero means a free record and is skipped. Any code other than kRecordInUse skips the read and
    // is reported below as an error.
    if (result == 0) continue;
    if (result == record_status::kRecordInUse) {
      int32_t number = r;
      result = record_io(kDataRecordType, &number, data, kModeGet);
    }
    if (result != 0) {
      *error = data_name + ": record " + std::to_string(r) + " cannot be read: " + kit_code_text(result);
      return false;
    }
    if (!visit(r)) return false;
  }
  return true;
}

void KitKeyFiles::close() {
  // Clearing the lists afterwards makes a second close() do nothing, so the destructor may follow
  // an explicit call.
  if (!index_list_.empty()) close_files(index_list_.data());
  if (!data_list_.empty()) close_files(data_list_.data());
  index_list_.clear();
  data_list_.clear();
  index_handles_.clear();
  indexes.clear();
  other_keys.clear();
  data = -1;
}
