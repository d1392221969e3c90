#include "app/version.h"

namespace app {

// Defined in the build folder's generated/version_data.cpp, which cmake/revision.cmake writes.
extern const char kVersion[];
extern const char kRevision[];

std::string versionText() {
  std::string text = std::string("curbline ") + kVersion;
  if (*kRevision) text += std::string(" (git ") + kRevision + ")";
  return text;
}

}  // namespace app
