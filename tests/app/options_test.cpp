/*
 * Feeds argument lists straight to app::parseOptions and checks the result without starting an
 * engine or opening a window. The parser reports through its return value: an error text, empty on
 * success, beside the filled options. One table-driven test covers refused command lines by
 * searching that text, and the plain tests cover accepted ones by reading the options. The two
 * halves meet at the limits, so a changed range usually needs a row in the table and a value in
 * the limits test changed together. Lists hold no program name; they begin with the first option.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

struct BadArgs {
  // One element per shell word, so an option and its value are two strings, and an empty string
  // stands for a value given as "".
  std::vector<std::string> args;
  // A fragment expected somewhere in the error, either the option's name or words of the limit it
  // broke. It must not be empty: an empty fragment is found in any text, and the row would pass
  // even for an accepted command line.
  const char* mention;
};

class RejectedCommandLines : public ::testing::TestWithParam<BadArgs> {};

TEST_P(RejectedCommandLines, NameTheBadArgument) {
  auto r = app::parseOptions(GetParam().args);
  // An accepted line leaves the error empty, find then returns npos and the row fails, so this one
  // check covers both the refusal and its wording.
  EXPECT_NE(r.error.find(GetParam().mention), std::string::npos) << r.error;
}

// No name generator is given, so GoogleTest numbers the cases by position and a row inserted
// midway renumbers those after it. Several rows sit one step outside a value accepted further
// down: level 15 against 14, or 1000001 bench frames against 1000000. The 4294967296 for
// --memory-mb is 2^32, which cut to 32 bits would become 0, a value the option accepts.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedCommandLines,
    ::testing::Values(
        BadArgs{{"--bogus"}, "--bogus"}, BadArgs{{"--scene"}, "needs a value"},
        BadArgs{{"--seconds", "abc"}, "--seconds"}, BadArgs{{"--seconds", "-1"}, "positive"},
        BadArgs{{"--frame-dt", "0"}, "--frame-dt"}, BadArgs{{"--frame-dt", "1"}, "at most"},
        BadArgs{{"--memory-mb", "1e3"}, "--memory-mb"}, BadArgs{{"--seconds", "nan"}, "--seconds"},
        BadArgs{{"--bench-frames", "0"}, "--bench-frames"},
        // An empty value never means the default.
        BadArgs{{"--scene", ""}, "--scene needs a scene name"},
        BadArgs{{"--screenshot", ""}, "--screenshot needs"},
        BadArgs{{"--data-dir", ""}, "--data-dir needs"},
        BadArgs{{"--assets", ""}, "--assets needs"},
        BadArgs{{"--remote-config", ""}, "--remote-config needs"},
        // Numbers at and past their limits.
        BadArgs{{"--seconds", "1e30"}, "at most 1000000"},
        BadArgs{{"--seconds", "inf"}, "--seconds"}, BadArgs{{"--seconds", "0"}, "positive"},
        BadArgs{{"--seconds", "0.001"}, "shorter than one frame"},
        BadArgs{{"--frame-dt", "1e-30"}, "at least 0.0001"},
        BadArgs{{"--frame-dt", "-0.01"}, "--frame-dt"},
        BadArgs{{"--frame-dt", "nan"}, "--frame-dt"},
        BadArgs{{"--after-seconds", "1e30"}, "at most 1000000"},
        BadArgs{{"--after-seconds", "0"}, "--after-seconds"},
        BadArgs{{"--after-seconds", "-inf"}, "--after-seconds"},
        BadArgs{{"--bench-frames", "1000001"}, "1000000"},
        BadArgs{{"--bench-frames", "99999999999"}, "--bench-frames"},
        BadArgs{{"--bench-fps", "0"}, "from 1 to 1000"}, BadArgs{{"--bench-fps", "1001"}, "1000"},
        BadArgs{{"--bench-fps", "59.9"}, "--bench-fps"},
        BadArgs{{"--memory-mb", "-1"}, "--memory-mb"},
        BadArgs{{"--memory-mb", "4294967296"}, "--memory-mb"},
        BadArgs{{"--window", "800"}, "WIDTHxHEIGHT"}, BadArgs{{"--window", "800x-600"}, "--window"},
        BadArgs{{"--window", "32x600"}, "64 to 16384"}, BadArgs{{"--max-fps", "-1"}, "--max-fps"},
        BadArgs{{"--max-fps", "1001"}, "1000"}, BadArgs{{"--max-fps", "60.5"}, "--max-fps"},
        BadArgs{{"--render-scale", "0.2"}, "0.25 to 1"},
        BadArgs{{"--render-scale", "1.5"}, "0.25 to 1"},
        BadArgs{{"--render-scale", "inf"}, "--render-scale"},
        BadArgs{{"--level", "-1"}, "from 0 to 14"}, BadArgs{{"--level", "15"}, "from 0 to 14"},
        BadArgs{{"--level", "3.5"}, "--level"}, BadArgs{{"--level", ""}, "--level"},
        BadArgs{{"--car", "5"}, "from 0 to 4"}, BadArgs{{"--view", "4"}, "from 0 to 3"},
        BadArgs{{"--level"}, "needs a value"}, BadArgs{{"--replay", ""}, "--replay needs"},
        BadArgs{{"--replay", "r.replay", "--level", "2"}, "plays the level and car its file"},
        BadArgs{{"--autopilot", "--replay", "r.replay"}, "it takes no --autopilot"}));

// The largest and smallest values each number accepts, and the frame count they give.
TEST(CommandLine, NumbersAtTheirLimitsAreAccepted) {
  // 1000000 s in steps of 0.0001 s makes 1e10 frames, more than a 32-bit count can hold. The
  // nearest float to 0.0001 is about 2.5e-8 too small in proportion, which shifts the quotient by
  // some 250 frames, hence the tolerance of 1e3 below.
  auto r = app::parseOptions({"--seconds", "1000000", "--frame-dt", "0.0001", "--after-seconds",
                              "1000000", "--bench-frames", "1000000", "--memory-mb", "2147483647"});
  ASSERT_EQ(r.error, "");
  EXPECT_NEAR(double(r.options.headlessFrames()), 1e10, 1e3) << "no overflow";
  // A run exactly one frame long is the shortest allowed; 0.25 is exact in binary, so the division
  // gives 1 with no rounding. Zero is accepted for --memory-mb, while -1 is refused in the table.
  r = app::parseOptions({"--seconds", "0.25", "--frame-dt", "0.25", "--memory-mb", "0"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.headlessFrames(), 1);
  EXPECT_EQ(app::parseOptions({}).options.headlessFrames(), 600) << "10 s at 60 frames a second";
}

// One command line carries the options together, which also shows that they can be combined,
// --headless with --window included. --replay is left out because it refuses --level and
// --autopilot beside it.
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
                              "--bench-fps",
                              "60",
                              "--assets",
                              "/a",
                              "--window",
                              "800x600",
                              "--max-fps",
                              "0",
                              "--render-scale",
                              "0.5",
                              "--level",
                              "14",
                              "--car",
                              "0",
                              "--view",
                              "3",
                              "--autopilot"});
  // Stops the test on a refusal, since the checks below dereference values that are set only when
  // their option was read.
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
  EXPECT_EQ(*o.benchFps, 60);
  // Without the option the value stays unset instead of holding a number, so callers must test it
  // before dereferencing.
  EXPECT_FALSE(app::parseOptions({}).options.benchFps) << "bench frames go as fast as they can";
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
  // Zero is in range here and differs from the default of 60, so a parser that dropped the option
  // would be caught.
  EXPECT_EQ(o.maxFps, 0);
  EXPECT_FLOAT_EQ(o.renderScale, 0.5f);
  EXPECT_EQ(*o.level, 14);
  // Car 0 must arrive as a value that is present, distinct from no --car at all.
  EXPECT_EQ(*o.car, 0);
  EXPECT_EQ(*o.view, 3);
  EXPECT_TRUE(o.autopilot);
  // Kept apart from the number itself, so that a given --after-seconds can be told from its
  // default.
  EXPECT_TRUE(o.afterSecondsGiven);
  EXPECT_FALSE(app::parseOptions({}).options.afterSecondsGiven);
}

TEST(CommandLine, WindowDefaultsCapAt60AndDrawAtFullSize) {
  auto r = app::parseOptions({});
  EXPECT_EQ(r.options.maxFps, 60);
  EXPECT_FLOAT_EQ(r.options.renderScale, 1.f);
}

}  // namespace
