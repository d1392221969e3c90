/// Writing a whole file so that a failure says why: the system's own error (no space left,
/// read-only file system, permission denied) comes back instead of a stream's bare failbit.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace eng {

/// Creates or truncates `file` and writes `bytes`; an error code from the failing system call
/// otherwise. A partly written file is removed.
std::error_code writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

/// Replaces `file` by `bytes` durably: written to `file` + ".tmp" and synced, renamed over `file`,
/// then the folder synced, so that after a crash or a power loss at any moment `file` is the old
/// text or the new one, whole, and once this returns without error the new one stays. On an error
/// `file` is as it was and the temporary file is gone.
std::error_code replaceFileDurably(const std::filesystem::path& file, std::string_view bytes);

}  // namespace eng
