/*
 * Turns an asset name into a path inside a given folder and loads a file as text, reporting
 * failure as an empty optional plus a message in the caller's error string. assetFile() first
 * rejects names by their spelling, then resolves folder and file on disk to catch links that lead
 * out. readAssetText() takes a ready path and does not repeat the folder check, so a name has to
 * go through assetFile() first to get it.
 */
#include "platform/asset_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace eng {
namespace {

// Compares whole path components, so /data/ab does not count as inside /data/a; both paths must
// already be resolved.
bool inside(const fs::path& folder, const fs::path& file) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return f == folder.end();
}

}  // namespace

std::optional<fs::path> assetFile(const fs::path& folder, std::string_view name,
                                  std::string_view extension, std::string& error) {
  const fs::path relative(name);
  const char* problem = nullptr;
  if (name.empty())
    problem = "is empty";
  else if (name.find('\0') != std::string_view::npos)
    problem = "contains a NUL character";
  else if (relative.has_root_path())
    problem = "is an absolute path";
  else if (std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& p) { return p == ".."; }))
    problem = "contains \"..\"";
  if (problem) {
    error = fmt::format("the name \"{}\" {}; names are paths inside {}", name, problem,
                        folder.string());
    return std::nullopt;
  }
  fs::path file = folder / relative;
  file += extension;
  // A symbolic link inside the folder may still point anywhere; compare where both really are.
  std::error_code ec;
  // weakly_canonical resolves the part that exists and keeps the rest, so a file that is not there
  // yet still gets a path.
  fs::path realFolder = fs::weakly_canonical(folder, ec);
  fs::path realFile = ec ? fs::path() : fs::weakly_canonical(file, ec);
  if (ec) {
    error = fmt::format("{}: cannot resolve the path ({})", file.string(), ec.message());
    return std::nullopt;
  }
  if (!inside(realFolder, realFile)) {
    error = fmt::format("{} leads outside {} (to {}); names must stay inside that folder",
                        file.string(), folder.string(), realFile.string());
    return std::nullopt;
  }
  // The unresolved path is returned; the resolved one serves only the check and its message.
  return file;
}

std::optional<std::string> readAssetText(const fs::path& file, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    error = file.string() + (fs::exists(file, ec) ? ": not a regular file" : ": no such file");
    return std::nullopt;
  }
  const auto tooLarge = [&] {
    error =
        fmt::format("{}: larger than {} MiB, the limit for scene, prefab, level and settings files",
                    file.string(), kMaxAssetFileBytes >> 20);
    return std::nullopt;
  };
  std::uintmax_t size = fs::file_size(file, ec);
  // On failure file_size returns the largest uintmax_t, so without the test of ec an unreadable
  // size would be reported as a file too large.
  if (!ec && size > kMaxAssetFileBytes) return tooLarge();
  std::ifstream in(file, std::ios::binary);
  if (ec || !in) {
    error = file.string() + ": cannot open file";
    return std::nullopt;
  }
  // One byte more than the size shows a file that grew while it was read.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Asking for one byte too many normally runs into the end of the file, which sets failbit; only
  // badbit means a read error here.
  if (in.bad()) {
    error = file.string() + ": cannot read file";
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > size) {
    error = file.string() + ": changed while it was read; try again";
    return std::nullopt;
  }
  return text;
}

}  // namespace eng
