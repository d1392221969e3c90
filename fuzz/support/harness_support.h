/// What every harness shares: a quiet log and private work folders. Main thread of the harness
/// only; folders live until the process exits normally.
#pragma once

#include <filesystem>
#include <string>

namespace fuzz {

/// Quiet log: harnesses run millions of inputs, and every refused input logs a line.
/// CURBLINE_FUZZ_LOG=1 keeps it.
void silenceLog();

/// `text` as the log writes it (escaped, cut), read back through a sink.
std::string asLogged(const std::string& text);
/// True when `line` is one line of printable text: no control character, no line break.
bool printableLine(const std::string& line);

/// A new folder under the temporary directory, removed again when the process exits normally.
std::filesystem::path makeWorkDir(const std::string& tag);

}  // namespace fuzz
