/// The game's version for --version: "curbline 0.9.0", and " (git <revision>)" after it when the
/// build was made from a git checkout. The number is the project's VERSION in CMakeLists.txt, the
/// only place it is written; the revision is taken again at every build.
#pragma once

#include <string>

namespace app {

std::string versionText();

}  // namespace app
