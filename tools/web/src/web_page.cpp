/*
 * Loads a fixed set of files into memory and looks them up by request path. load_page_files walks
 * kPageTable and fills a PageFiles; until that has run, find has nothing to return, and afterwards
 * a lookup touches no disk. The page for a full house is a constant and needs no loading.
 */
#include "web_page.h"

#include <fstream>
#include <sstream>

namespace {

struct PageEntry {
  const char* target;
  const char* relative_path;
  const char* content_type;
};

// The page and its scripts. The terminal and its fit add-on come from the
// npm packages that the build fetches into the web directory.
constexpr PageEntry kPageTable[] = {
    {"/", "page/index.html", "text/html; charset=utf-8"},
    {"/qxweb.js", "page/qxweb.js", "text/javascript; charset=utf-8"},
    {"/qxweb.css", "page/qxweb.css", "text/css; charset=utf-8"},
    {"/xterm.js", "node_modules/@xterm/xterm/lib/xterm.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "node_modules/@xterm/xterm/css/xterm.css", "text/css; charset=utf-8"},
    {"/addon-fit.js", "node_modules/@xterm/addon-fit/lib/addon-fit.js",
     "text/javascript; charset=utf-8"},
};

// The 32 is written out in the text and does not follow kWebStations.
const char kAllStationsInUse[] =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Payroll office: all stations in "
    "use</title></head>\n"
    "<body><h1>All stations are in use</h1>\n"
    "<p>All 32 stations of the payroll office are in use. Close a payroll tab that is no "
    "longer needed, or try again later.</p></body></html>\n";

}  // namespace

// The match is exact and case-sensitive. The result points into files, so it holds only while that
// vector is left unchanged.
const PageFile* PageFiles::find(const std::string& target) const {
  for (const PageFile& file : files) {
    if (target == file.target) return &file;
  }
  return nullptr;
}

bool load_page_files(const std::string& web_dir, PageFiles* pages, std::string* error) {
  // On failure the entries read before the missing file stay in pages.
  pages->files.clear();
  for (const PageEntry& entry : kPageTable) {
    const std::string path = web_dir + entry.relative_path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "the page file " + path + " is missing";
      return false;
    }
    std::ostringstream body;
    body << in.rdbuf();
    pages->files.push_back({entry.target, entry.relative_path, entry.content_type, body.str()});
  }
  return true;
}

const char* all_stations_in_use_page() { return kAllStationsInUse; }
