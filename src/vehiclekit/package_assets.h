/// Where the package reads its data when no engine names an assets folder: CURBLINE_ASSETS, else
/// the source tree's assets/.
#pragma once

#include <filesystem>

namespace vehiclekit {
std::filesystem::path buildAssetsDir();
}  // namespace vehiclekit
