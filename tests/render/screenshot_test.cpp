// PNG writing when the disk takes none of the bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "render/screenshot.h"
#include "support/blocked_writes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Screenshot, AFullDiskIsReportedAndLeavesNoFile) {
  eng::setLogEcho(false);
  const test::TempDir dir("curbline-png");
  render::Image image;
  image.width = image.height = 64;
  // Four bytes a pixel, so 64 by 64 makes 16384 bytes, matching the width and height set above.
  image.rgba.assign(64 * 64 * 4, 0x80);
  test::BlockedRun run = test::runBlocked(test::Blocked::FullDisk, dir, [&](const auto&) {
    eng::LogCapture log;
    bool ok = render::writePng(dir / "shot.png", image);
    return std::string(ok ? "written" : "refused") + "|" +
           (fs::exists(dir / "shot.png") ? "file left" : "no file") + "|" + log.lines().back();
  });
  ASSERT_TRUE(run.ran) << run.skipReason;
  // rfind with position 0 is a prefix test: the outcome and the start of the log line are fixed,
  // while what follows may vary.
  EXPECT_EQ(run.output.rfind("refused|no file|RENDER: cannot write screenshot", 0), 0u)
      << run.output;
  // This is the C library's text for EFBIG, so the log line has to carry the system's own reason.
  EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
  eng::setLogEcho(true);
}

}  // namespace
