/// What counts as a web address the game may hand to the desktop's opener: http or https, a host,
/// printable ASCII without spaces, at most 2048 characters. Anything else (file:, javascript:,
/// a leading "-" that a program would read as an option) is refused by whoever opens addresses.
#pragma once

#include <cctype>
#include <string_view>

namespace eng {

inline constexpr std::size_t kMaxWebAddressLength = 2048;

inline bool isWebAddress(std::string_view url) {
  if (url.empty() || url.size() > kMaxWebAddressLength) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return false;
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  std::string_view rest;
  if (startsWithNoCase("https://"))
    rest = url.substr(8);
  else if (startsWithNoCase("http://"))
    rest = url.substr(7);
  else
    return false;
  // A host must follow: "https://" alone or "https:///path" names nothing to open.
  return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace eng
