/*
 * Judges a client by its request headers and the password it typed. The header checks fold letters
 * to lower case, and the local-host check cuts the Host value down to a bare name before
 * is_loopback_address decides on it. No state is kept between calls.
 */
#include "web_access.h"

#include <cctype>
#include <cstdint>

#include "web_options.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool password_matches(const std::string& secret, const std::string& typed) {
  // Every byte of the secret is looked at whatever the typed text is; a
  // typed text of another length differs in the final test, not earlier.
  uint8_t difference = secret.size() == typed.size() ? 0 : 1;
  for (size_t i = 0; i < secret.size(); ++i) {
    const uint8_t typed_byte = i < typed.size() ? static_cast<uint8_t>(typed[i]) : 0;
    difference |= static_cast<uint8_t>(static_cast<uint8_t>(secret[i]) ^ typed_byte);
  }
  // An empty secret matches nothing, not even an empty typed text.
  return difference == 0 && !secret.empty();
}

std::string host_name_of(const std::string& host_header) {
  if (!host_header.empty() && host_header[0] == '[') {
    const size_t close = host_header.find(']');
    if (close == std::string::npos) return "";
    // For "[::1]:8090" close is 4, so the three characters from index 1 give "::1".
    return lower(host_header.substr(1, close - 1));
  }
  const size_t colon = host_header.find(':');
  return lower(colon == std::string::npos ? host_header : host_header.substr(0, colon));
}

bool host_is_local(const std::string& host_header) {
  const std::string name = host_name_of(host_header);
  return name == "localhost" || is_loopback_address(name);
}

bool origin_allowed(const std::string& origin, const std::string& host_header) {
  if (origin.empty()) return true;
  const size_t scheme_end = origin.find("://");
  if (scheme_end == std::string::npos) return false;  // "null" and the like
  const std::string scheme = lower(origin.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return false;
  return lower(origin.substr(scheme_end + 3)) == lower(host_header);
}
