#include <gtest/gtest.h>

#include "app/options.h"

namespace {

struct BadArgs {
  std::vector<std::string> args;
  const char* mention;
};

class RejectedCommandLines : public ::testing::TestWithParam<BadArgs> {};

TEST_P(RejectedCommandLines, NameTheBadArgument) {
  auto r = app::parseOptions(GetParam().args);
  EXPECT_NE(r.error.find(GetParam().mention), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Table, RejectedCommandLines,
                         ::testing::Values(BadArgs{{"--bogus"}, "--bogus"},
                                           BadArgs{{"--scene"}, "needs a value"},
                                           BadArgs{{"--seconds", "abc"}, "--seconds"},
                                           BadArgs{{"--seconds", "-1"}, "positive"},
                                           BadArgs{{"--frame-dt", "0"}, "--frame-dt"},
                                           BadArgs{{"--frame-dt", "1"}, "at most"},
                                           BadArgs{{"--memory-mb", "1e3"}, "--memory-mb"},
                                           BadArgs{{"--seconds", "nan"}, "--seconds"},
                                           BadArgs{{"--bench-frames", "0"}, "--bench-frames"},
                                           BadArgs{{"--window", "800"}, "WIDTHxHEIGHT"},
                                           BadArgs{{"--window", "800x-600"}, "--window"},
                                           BadArgs{{"--window", "32x600"}, "64 to 16384"}));

TEST(CommandLine, EveryOptionIsRead) {
  auto r = app::parseOptions({"--headless",
                              "--scene",
                              "GamePlay",
                              "--seconds",
                              "2.5",
                              "--frame-dt",
                              "0.02",
                              "--data-dir",
                              "/tmp/d",
                              "--remote-config",
                              "http://127.0.0.1:9/x.json",
                              "--memory-mb",
                              "1000",
                              "--screenshot",
                              "a.png",
                              "--after-seconds",
                              "3",
                              "--bench-frames",
                              "100",
                              "--assets",
                              "/a",
                              "--window",
                              "800x600"});
  ASSERT_EQ(r.error, "");
  const app::Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "GamePlay");
  EXPECT_FLOAT_EQ(*o.seconds, 2.5f);
  EXPECT_FLOAT_EQ(o.frameDt, 0.02f);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.assetsDir, "/a");
  EXPECT_EQ(o.remoteConfig, "http://127.0.0.1:9/x.json");
  EXPECT_EQ(*o.memoryMB, 1000);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_FLOAT_EQ(o.afterSeconds, 3.f);
  EXPECT_EQ(*o.benchFrames, 100);
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
}

}  // namespace
