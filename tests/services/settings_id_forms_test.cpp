// The forms of the ad networks' ids, as the settings reader applies them to the shipped file and to
// a user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/host/service_backends.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

eng::Settings shipped() {
  eng::SettingsResult r =
      eng::loadSettings(fs::path(CL_SOURCE_DIR) / "assets", {}, eng::serviceIdForms());
  EXPECT_TRUE(r.settings) << r.error;
  return r.settings.value_or(eng::Settings{});
}

eng::SettingsResult parse(const std::string& document, const eng::Settings& base) {
  return eng::parseSettings(document, base, "doc.json", eng::serviceIdForms());
}

TEST(SettingsIdForms, TheShippedFileLoadsWithEveryIdInItsForm) {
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

TEST(SettingsIdForms, AnIdOfTheWrongFormIsRefusedNamingTheFieldAndTheForm) {
  struct Case {
    const char* document;
    const char* expected;  // part of the error
  };
  const Case cases[] = {
      {R"({"ads": {"mediation": {"sdkKey": "short"}}})", "ads.mediation.sdkKey: expects 86"},
      {R"({"ads": {"mediation": {"bannerId": "0123456789abcdeg"}}})",
       "ads.mediation.bannerId: expects 16 hexadecimal digits"},
      {R"({"ads": {"display": {"testBannerId": "sbx-display1000000000000001-2000000002"}}})",
       "ads.display.testBannerId: expects the display network's unit-id form"},
      {R"({"ads": {"video": {"gameId": "48239170"}}})", "ads.video.gameId: expects 7 digits"},
      {R"({"ads": {"video": {"gameId": "482391a"}}})", "ads.video.gameId: expects 7 digits"},
      {R"({"sandbox": {"video": {"adUnits": ["a b"]}}})", "adUnits[0]: expects 1 to 256"},
  };
  const eng::Settings base = shipped();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    eng::SettingsResult r = parse(c.document, base);
    EXPECT_FALSE(r.settings);
    EXPECT_EQ(r.error.rfind("SETTINGS: doc.json: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
  }
}

// A key or an id is never written to the log, not even a refused one: the error says the field,
// the form it expects, the length it got and where it first left that form.
TEST(SettingsIdForms, ARefusedKeyOrIdIsDescribedNeverQuoted) {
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
    eng::SettingsResult r = parse(c.document, base);
    EXPECT_FALSE(r.settings);
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(c.value), std::string::npos) << r.error;
  }
}

}  // namespace
