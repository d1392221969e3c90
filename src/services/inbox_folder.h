/// The messaging inbox as the file system holds it: `<dataDir>/inbox/` and its `delivered/` and
/// `rejected/` subfolders must be real folders, never symbolic links, so that reading and moving
/// stay inside the data folder. Entries are opened without following links and read only when
/// they are regular files. Not thread-safe; one reader at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::sandbox {

class InboxFolder {
 public:
  /// Opens `dataDir`/inbox, first creating it when `create` is set. An absent inbox is no error:
  /// the folder holds nothing yet. Otherwise false with `error` when it is not a real folder.
  bool open(const std::filesystem::path& dataDir, std::string& error, bool create = false);
  ~InboxFolder();

  /// Names of the entries that end in ".json", sorted; files, links and anything else alike.
  std::vector<std::string> messageNames() const;

  struct Read {
    std::optional<std::string> text;  ///< the file's bytes, when it is a regular file within size
    std::string error;                ///< else why not, for a log line
  };
  /// Reads the entry `name` when it is a regular file of at most `maxBytes`, without following
  /// a link.
  Read read(const std::string& name, std::size_t maxBytes) const;

  /// Writes `bytes` as the new entry `name`, whole or not at all: written aside under another
  /// name, then renamed in, so a reader never sees half of it.
  bool add(const std::string& name, std::string_view bytes) const;

  /// Moves the entry `name` (a link moves as the link itself) into the subfolder `folder`,
  /// creating it, never over another entry. False with `error`; `folderRefused` is set when the
  /// subfolder is not a real folder, which refuses every later move there as well.
  bool moveInto(const std::string& name, const char* folder, std::string& error,
                bool& folderRefused) const;

 private:
  int fd_ = -1;
};

}  // namespace eng::sandbox
