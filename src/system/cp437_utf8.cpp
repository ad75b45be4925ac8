// Code page 437 bytes on a UTF-8 terminal.
#include <cctype>
#include <cstring>

#include "system/terminal.h"

namespace {

// Unicode code points of the bytes 128 to 255 of code page 437.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool names_utf8(const char* locale) {
  // "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the character set follows
  // the dot; compare it without case and without the dash. A name that is
  // only the character set ("UTF-8", as a Mac passes LC_CTYPE on through a
  // remote login) names it as well.
  const char* dot = std::strchr(locale, '.');
  const char* codeset = dot != nullptr ? dot + 1 : locale;
  char set[8] = {};
  int n = 0;
  for (const char* p = codeset; *p != '\0' && *p != '@' && n < 7; ++p) {
    if (*p == '-') continue;
    set[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return std::strcmp(set, "utf8") == 0;
}

}  // namespace

int cp437_to_utf8(uint8_t byte, char out[4]) {
  if (byte < 128) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  const uint16_t code = kCp437High[byte - 128];
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && value[0] != '\0') return names_utf8(value);
  }
  return false;
}

std::string encode_terminal_output(const char* bytes, size_t count, bool utf8) {
  if (!utf8) return std::string(bytes, count);
  std::string out;
  out.reserve(count + count / 2);
  for (size_t i = 0; i < count; ++i) {
    char encoded[4];
    const int n = cp437_to_utf8(static_cast<uint8_t>(bytes[i]), encoded);
    out.append(encoded, n);
  }
  return out;
}
