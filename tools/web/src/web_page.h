// The files of the page, read once at start-up from qxweb's web directory
// and served from memory. The table of addresses is fixed: no part of a
// request is ever used to name a file.
#pragma once

#include <string>
#include <vector>

struct PageFile {
  const char* target;        // the address the page asks for
  const char* relative_path; // below the web directory
  const char* content_type;
  std::string body;
};

struct PageFiles {
  std::vector<PageFile> files;

  // The file served at target ("/" for the page itself), or nullptr.
  const PageFile* find(const std::string& target) const;
};

// Reads every file of the table from web_dir (ending in "/"). False with
// the missing file in *error: the server does not start without its page.
bool load_page_files(const std::string& web_dir, PageFiles* pages, std::string* error);

// The plain page a tab gets when all stations are in use.
const char* all_stations_in_use_page();
