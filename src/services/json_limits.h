/// Bounds checked on outside JSON before it is parsed: nlohmann parses recursively, so the bracket
/// depth is measured first in one flat pass and hostile input cannot exhaust the stack.
#pragma once

#include <string_view>

namespace eng {

/// False when brackets outside strings nest deeper than `maxDepth`.
bool jsonNestingWithin(std::string_view text, int maxDepth);

}  // namespace eng
