// The build settings: the shipped file loads, a user's file overlays it field by field, and a bad
// document is refused whole with one error naming the file and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

const fs::path kShippedAssets = fs::path(CL_SOURCE_DIR) / "assets";

eng::Settings shipped() {
  eng::SettingsResult r = eng::loadSettings(kShippedAssets, {});
  EXPECT_TRUE(r.settings) << r.error;
  return r.settings.value_or(eng::Settings{});
}

TEST(Settings, TheShippedFileLoadsWithEveryIdInItsForm) {
  const eng::Settings s = shipped();
  EXPECT_EQ(s.mediation.sdkKey.size(), 86u);
  EXPECT_EQ(s.mediation.userId, "USER_ID");
  ASSERT_EQ(s.mediation.testDeviceIds.size(), 1u);
  EXPECT_FALSE(s.debugConsole) << "the console is off unless a user switches it on";
  // The sandbox networks know the built-in ids, so the game's own fallbacks can fill.
  for (const std::string* id :
       {&s.mediation.bannerId, &s.mediation.interstitialId, &s.mediation.mediumRectangleId}) {
    const auto& units = s.sandbox.mediation.adUnits;
    EXPECT_NE(std::find(units.begin(), units.end(), *id), units.end()) << *id;
  }
  const auto& display = s.sandbox.display.adUnits;
  EXPECT_NE(std::find(display.begin(), display.end(), s.display.testInterstitialId), display.end());
}

TEST(Settings, ABadDocumentIsRefusedNamingTheField) {
  struct Case {
    const char* document;
    const char* expected;  // part of the error
  };
  const Case cases[] = {
      {R"({"pushTopic": "nodots"})", "doc.json: pushTopic: expects a package identifier"},
      {R"({"pushTopic": "org.1bad"})", "pushTopic: expects a package identifier"},
      {R"({"ads": {"mediation": {"sdkkey": "x"}}})", "ads.mediation.sdkkey: is not a setting"},
      {R"({"ads": {"mediation": {"sdkKey": "short"}}})", "ads.mediation.sdkKey: expects 86"},
      {R"({"ads": {"mediation": {"bannerId": "0123456789abcdeg"}}})",
       "ads.mediation.bannerId: expects 16 hexadecimal digits"},
      {R"({"ads": {"display": {"testBannerId": "sbx-display1000000000000001-2000000002"}}})",
       "ads.display.testBannerId: expects the display network's unit-id form"},
      {R"({"ads": {"video": {"gameId": 4823917}}})", "ads.video.gameId: expects a text"},
      {R"({"ads": {"video": {"gameId": "48239170"}}})", "ads.video.gameId: expects 7 digits"},
      {R"({"links": {"storePage": "ftp://x"}})", "links.storePage: expects an http"},
      {R"({"links": {"privacyPolicy": "https://"}})", "links.privacyPolicy: expects an http"},
      {R"({"urlOpener": 7})", "urlOpener: expects a text"},
      {R"({"urlOpener": "--help"})", "urlOpener: expects a program name or path"},
      {R"({"urlOpener": "x\u0007"})", "urlOpener: expects printable characters"},
      {R"({"debugConsole": "yes"})", "debugConsole: expects true or false"},
      {R"({"sandbox": {"video": {"fillRate": 1.5}}})",
       "sandbox.video.fillRate: expects a number from 0 to 1, got 1.5"},
      {R"({"sandbox": {"video": {"loadLatencySeconds": -1}}})", "loadLatencySeconds: expects"},
      {R"({"sandbox": {"video": {"showSeconds": 0}}})", "showSeconds: expects a number from 0.5"},
      {R"({"sandbox": {"video": {"seed": 4294967296}}})", "seed: expects a whole number"},
      {R"({"sandbox": {"video": {"seed": -1}}})", "seed: expects a whole number"},
      {R"({"sandbox": {"video": {"seed": 1.5}}})", "seed: expects a whole number"},
      {R"({"sandbox": {"video": {"seed": 18446744073709551615}}})", "seed: expects"},
      {R"({"sandbox": {"video": {"loadFailureCodes": []}}})", "loadFailureCodes: expects a list"},
      {R"({"sandbox": {"video": {"loadFailureCodes": ["NotReady"]}}})",
       "loadFailureCodes[0]: expects one of NoFill"},
      {R"({"sandbox": {"video": {"adUnits": ["a b"]}}})", "adUnits[0]: expects 1 to 256"},
      {R"({"sandbox": {"display": {"rewardAmount": 5}}})",
       "sandbox.display.rewardAmount: is not a setting"},
      {R"({"sandbox": {"mediation": {"rewardAmount": -5}}})", "rewardAmount: expects"},
      {R"({"sandbox": {"services": {"dependencyStatus": "Fine"}}})",
       "dependencyStatus: expects one of Available"},
      {R"({"sandbox": {"services": {"subscribeOutcome": "later"}}})",
       "subscribeOutcome: expects one of completed, canceled, faulted"},
      {R"({"sandbox": {"services": {"inboxPollSeconds": 0}}})", "inboxPollSeconds: expects"},
      {R"({"sandbox": 3})", "sandbox: expects an object"},
      {R"([])", "(document): expects an object"},
      {R"({"ads": )", "SETTINGS: doc.json"},
      {R"({"pushTopic": "org.x\u0001y"})", "org.x\x01y"},
  };
  const eng::Settings base = shipped();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    eng::SettingsResult r = eng::parseSettings(c.document, base, "doc.json");
    EXPECT_FALSE(r.settings);
    EXPECT_EQ(r.error.rfind("SETTINGS: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
  }
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  eng::SettingsResult r = eng::parseSettings(deep, base, "deep.json");
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.error.find("nested deeper"), std::string::npos) << r.error;
}

// A key or an id is never written to the log, not even a refused one: the error says the field,
// the form it expects, the length it got and where it first left that form.
TEST(Settings, ARefusedKeyOrIdIsDescribedNeverQuoted) {
  const eng::Settings base = shipped();
  const std::string& key = base.mediation.sdkKey;
  struct Case {
    std::string document;
    std::string value;     // what the log must not show
    std::string expected;  // the error's field and problem
  };
  auto mediation = [](const std::string& field, const std::string& value) {
    return R"({"ads": {"mediation": {")" + field + R"(": )" + value + "}}}";
  };
  const Case cases[] = {
      {mediation("sdkKey", '"' + key + "1234567\""), key.substr(0, 6),
       "ads.mediation.sdkKey: expects 86 letters, digits, '_' or '-', got 93 bytes"},
      {mediation("sdkKey", '"' + key.substr(0, 85) + " \""), key.substr(0, 6),
       "ads.mediation.sdkKey: expects 86 letters, digits, '_' or '-', got 86 bytes with byte 86 "
       "out of place"},
      {mediation("testDeviceIds", R"(["5e1c0b7a-2d44-4f0e-9a61-3c8b1f7d2e0x"])"),
       "5e1c0b7a-2d44-4f0e", "ads.mediation.testDeviceIds[0]: expects 35 hex digits and dashes"},
      {mediation("userId", R"("USER_ID\u0001")"), "USER_ID",
       "ads.mediation.userId: expects 1 to 64 printable characters, got 8 bytes with byte 8"},
      {mediation("bannerId", R"("3f9a1c2e7b4d605")"), "3f9a1c2e7b4d605",
       "ads.mediation.bannerId: expects 16 hexadecimal digits, got 15 bytes"},
      {mediation("mediumRectangleId", R"("5d7b9f1a3c5e709z")"), "5d7b9f1a3c5e709",
       "ads.mediation.mediumRectangleId: expects 16 hexadecimal digits, got 16 bytes with byte 16"},
      {R"({"ads": {"display": {"testBannerId": "sbx-display1000000000000001-2000000002"}}})",
       "display1000000000000001",
       "ads.display.testBannerId: expects the display network's unit-id "
       "form (38 characters: an 11-character prefix, 16 digits, '/', 10 digits), got 38 bytes "
       "with byte 28 out of place"},
      {R"({"ads": {"video": {"gameId": "48239170"}}})", "4823917",
       "ads.video.gameId: expects 7 digits, got 8 bytes"},
      {R"({"sandbox": {"video": {"adUnits": ["Rewarded Android"]}}})", "Rewarded",
       "sandbox.video.adUnits[0]: expects 1 to 256 printable characters without spaces, got 16 "
       "bytes with byte 9 out of place"},
      // The parser stops inside the key: where it stopped, never what it read.
      {mediation("sdkKey", '"' + key), key.substr(0, 6), "not valid JSON: parse error at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    eng::SettingsResult r = eng::parseSettings(c.document, base, "doc.json");
    EXPECT_FALSE(r.settings);
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(c.value), std::string::npos) << r.error;
  }
}

class UserSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cl-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) { std::ofstream(dir_ / "settings.json") << text; }
  std::string read() {
    std::ifstream in(dir_ / "settings.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

TEST_F(UserSettings, OverlayTheFieldsTheyNameAndKeepTheRest) {
  write(R"({"debugConsole": true, "sandbox": {"display": {"fillRate": 0}}})");
  eng::SettingsResult r = eng::loadSettings(kShippedAssets, dir_);
  ASSERT_TRUE(r.settings) << r.error;
  const eng::Settings base = shipped();
  EXPECT_TRUE(r.settings->debugConsole);
  EXPECT_EQ(r.settings->sandbox.display.fillRate, 0.0);
  EXPECT_EQ(r.settings->sandbox.display.seed, base.sandbox.display.seed);
  EXPECT_EQ(r.settings->sandbox.display.adUnits, base.sandbox.display.adUnits);
  EXPECT_EQ(r.settings->mediation.sdkKey, base.mediation.sdkKey);
}

TEST_F(UserSettings, ABadOneIsReportedLeftAsItIsAndTheShippedOnesAreUsed) {
  for (std::string bad : {std::string(R"({"debugConsole": 1})"), std::string("{"),
                          "{\"pushTopic\": \"" + std::string(300 * 1024, 'a') + "\"}"}) {
    SCOPED_TRACE(bad.substr(0, 40));
    write(bad);
    eng::LogCapture log;
    eng::SettingsResult r = eng::loadSettings(kShippedAssets, dir_);
    ASSERT_TRUE(r.settings);
    EXPECT_FALSE(r.settings->debugConsole);
    EXPECT_TRUE(log.contains("SETTINGS: " + (dir_ / "settings.json").string()));
    EXPECT_TRUE(log.contains("the shipped settings are used"));
    EXPECT_EQ(read(), bad) << "the user's file is never rewritten";
  }
}

TEST_F(UserSettings, WithoutTheShippedFileNothingLoads) {
  eng::SettingsResult r = eng::loadSettings(dir_ / "nowhere", dir_);
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.error.find("settings.json: cannot be read"), std::string::npos) << r.error;
}

}  // namespace
