/// Outside text (push messages, file contents, user settings) made safe for one log line: control
/// characters, line and paragraph separators, bidirectional overrides and bytes that are not UTF-8
/// are escaped, a backslash is doubled, and the result is cut to a length at a character boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

/// At most `maxBytes` of escaped text, then "... (N more bytes)" when it was cut. Valid UTF-8
/// letters pass unchanged; "\n" becomes the two characters \n, other controls \xNN or \u{NNNN}.
std::string logText(std::string_view text, std::size_t maxBytes = 240);

}  // namespace eng
