/// Finding and reading the data files under the assets folder (scenes, prefabs, levels, settings).
/// A name from a file or the command line resolves inside its folder only, and a file is read only
/// up to kMaxAssetFileBytes; both refusals come back as a readable error, never as an exception.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// The largest scene, prefab, level or settings file read (docs/scene-format.md).
inline constexpr std::size_t kMaxAssetFileBytes = 4u << 20;

/// `folder/<name><extension>`, or nullopt with `error` set when `name` is empty, absolute,
/// contains "..", or leads (through symbolic links) outside `folder`. The file need not exist.
std::optional<std::filesystem::path> assetFile(const std::filesystem::path& folder,
                                               std::string_view name, std::string_view extension,
                                               std::string& error);

/// The whole file, or nullopt with `error` ("<path>: ...") when it cannot be opened, is not a
/// regular file or holds more than kMaxAssetFileBytes.
std::optional<std::string> readAssetText(const std::filesystem::path& file, std::string& error);

}  // namespace eng
