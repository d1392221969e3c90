/// A fresh folder of its own under the system's temporary folder (mkdtemp), removed with all it
/// holds when the object goes. Tests only.
#pragma once

#include <filesystem>
#include <string>

namespace test {

class TempDir {
 public:
  /// The folder's name starts with `prefix`, so that one left behind says which test made it.
  explicit TempDir(const std::string& prefix = "curbline-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Stands wherever a path is asked for.
  operator const std::filesystem::path&() const { return path_; }
  /// Leaves the folder in place when the object goes, for example as a failed test's evidence.
  void keep() { kept_ = true; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace test
