/// The keys and gamepad buttons a binding may name, each with a code that stays the same from
/// one version to the next, so that a binding stored in the preferences as an int reads back as
/// the key it was.
#pragma once

#include <string_view>

namespace eng {

/// The code of a bindable key or button name (1 and up), or 0 for a name that cannot be bound.
int keyCode(std::string_view name);
/// The name of a code from keyCode, or empty for a code it never gives.
std::string_view keyName(int code);

}  // namespace eng
