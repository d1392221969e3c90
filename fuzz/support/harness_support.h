/// What every harness shares: a quiet log and private work folders. Main thread of the harness
/// only; folders live until the process exits normally.
#pragma once

#include <filesystem>
#include <string>

namespace fuzz {

/// Quiet log: harnesses run millions of inputs, and every refused input logs a line.
/// CURBLINE_FUZZ_LOG=1 keeps it.
void silenceLog();

/// A new folder under the temporary directory, removed again when the process exits normally.
std::filesystem::path makeWorkDir(const std::string& tag);

}  // namespace fuzz
