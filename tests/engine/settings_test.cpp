// The build settings: the shipped file loads, a user's file overlays it field by field, and a bad
// document is refused whole with one error naming the file and the field. The ids' forms belong
// to the services (tests/services/settings_id_forms_test.cpp); here each form names itself, so
// that a test sees which check read which field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The tests read the real shipped file from the source tree, not a copy, so editing that file can
// change their outcome. ABadOneIsReportedLeftAsItIsAndTheShippedOnesAreUsed, for one, needs
// debugConsole to be off in it.
const fs::path kShippedAssets = fs::path(CL_SOURCE_DIR) / "assets";

// Refuses an id holding "refused", saying which form refused it.
eng::SettingsIdForms namingForms() {
  // An empty string means the id is accepted; other text is the problem to report. The inner
  // lambda copies name because it outlives this call. The message leaves the id out: "refused-1"
  // given to form("user id") yields only "expects the user id".
  auto form = [](std::string name) -> eng::IdCheck {
    return [name](const std::string& id) {
      return id.find("refused") == std::string::npos ? std::string() : "expects the " + name;
    };
  };
  // Each name must stay distinct, or a field read with a neighbour's check would go unnoticed.
  // Designated initializers must also follow the order in which the struct declares its members.
  return {.sdkKey = form("sdk key"),
          .testDeviceId = form("test device id"),
          .userId = form("user id"),
          .mediationUnitId = form("mediation unit"),
          .displayUnitId = form("display unit"),
          .videoGameId = form("game id"),
          .sandboxAdUnit = form("sandbox unit")};
}

// The document is passed as text; "doc.json" is just the label its errors carry.
eng::SettingsResult parse(const std::string& document, const eng::Settings& base) {
  return eng::parseSettings(document, base, "doc.json", namingForms());
}

// Loads with an empty path where the fixture passes its own directory, so no test's user file
// takes part. A failed load is recorded with EXPECT_TRUE, since ASSERT_TRUE cannot be used in a
// function that returns a value; the caller then goes on with default settings.
eng::Settings shipped() {
  eng::SettingsResult r = eng::loadSettings(kShippedAssets, {}, namingForms());
  EXPECT_TRUE(r.settings) << r.error;
  return r.settings.value_or(eng::Settings{});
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
      {R"({"ads": {"video": {"gameId": 4823917}}})", "ads.video.gameId: expects a text"},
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
  // One base serves all the cases, as parse() takes it by const reference and returns its result
  // separately.
  const eng::Settings base = shipped();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    eng::SettingsResult r = parse(c.document, base);
    EXPECT_FALSE(r.settings);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(r.error.rfind("SETTINGS: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
  }
  // The brackets balance, so this is well-formed JSON, 100 levels deep. A list is refused as a
  // document anyway, which is why the message is checked as well as the refusal.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  eng::SettingsResult r = eng::parseSettings(deep, base, "deep.json", namingForms());
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.error.find("nested deeper"), std::string::npos) << r.error;
}

// Each id is read with the check of its own form, in lists too, and a refused one is described by
// its check, never quoted.
TEST(Settings, EachIdIsCheckedByItsOwnFormAndARefusedOneIsNeverQuoted) {
  struct Case {
    const char* document;
    const char* expected;  // the error's field and problem
  };
  // Where a list starts with "a", that element passes and the error must carry index 1, which
  // shows that elements are checked one by one and counted from zero.
  const Case cases[] = {
      {R"({"ads": {"mediation": {"sdkKey": "refused-1"}}})",
       "ads.mediation.sdkKey: expects the sdk key"},
      {R"({"ads": {"mediation": {"testDeviceIds": ["a", "refused-1"]}}})",
       "ads.mediation.testDeviceIds[1]: expects the test device id"},
      {R"({"ads": {"mediation": {"userId": "refused-1"}}})",
       "ads.mediation.userId: expects the user id"},
      {R"({"ads": {"mediation": {"bannerId": "refused-1"}}})",
       "ads.mediation.bannerId: expects the mediation unit"},
      {R"({"ads": {"mediation": {"interstitialId": "refused-1"}}})",
       "ads.mediation.interstitialId: expects the mediation unit"},
      {R"({"ads": {"mediation": {"mediumRectangleId": "refused-1"}}})",
       "ads.mediation.mediumRectangleId: expects the mediation unit"},
      {R"({"ads": {"display": {"testInterstitialId": "refused-1"}}})",
       "ads.display.testInterstitialId: expects the display unit"},
      {R"({"ads": {"display": {"testBannerId": "refused-1"}}})",
       "ads.display.testBannerId: expects the display unit"},
      {R"({"ads": {"video": {"gameId": "refused-1"}}})", "ads.video.gameId: expects the game id"},
      {R"({"sandbox": {"mediation": {"adUnits": ["refused-1"]}}})",
       "sandbox.mediation.adUnits[0]: expects the sandbox unit"},
      {R"({"sandbox": {"display": {"adUnits": ["a", "refused-1"]}}})",
       "sandbox.display.adUnits[1]: expects the sandbox unit"},
      {R"({"sandbox": {"video": {"adUnits": ["refused-1"]}}})",
       "sandbox.video.adUnits[0]: expects the sandbox unit"},
  };
  const eng::Settings base = shipped();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    eng::SettingsResult r = parse(c.document, base);
    EXPECT_FALSE(r.settings);
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    // The forms never repeat the id, so a match here would mean that the parser had added it.
    EXPECT_EQ(r.error.find("refused-1"), std::string::npos) << r.error;
  }
}

class UserSettings : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // load() runs. Opening it replaces earlier content, which lets one test write several documents.
  void write(const std::string& text) { std::ofstream(dir_ / "settings.json") << text; }
  std::string read() {
    std::ifstream in(dir_ / "settings.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  eng::SettingsResult load(const fs::path& assets = kShippedAssets) {
    return eng::loadSettings(assets, dir_.path(), namingForms());
  }
  test::TempDir dir_{"cl-settings"};
};

TEST_F(UserSettings, OverlayTheFieldsTheyNameAndKeepTheRest) {
  // A fillRate of 0 must count as given, not as absent. Its siblings seed and adUnits are left out
  // to show that naming one field of an object doesn't reset the others.
  write(R"({"debugConsole": true, "sandbox": {"display": {"fillRate": 0}}})");
  eng::SettingsResult r = load();
  ASSERT_TRUE(r.settings) << r.error;
  const eng::Settings base = shipped();
  EXPECT_TRUE(r.settings->debugConsole);
  EXPECT_EQ(r.settings->sandbox.display.fillRate, 0.0);
  EXPECT_EQ(r.settings->sandbox.display.seed, base.sandbox.display.seed);
  EXPECT_EQ(r.settings->sandbox.display.adUnits, base.sandbox.display.adUnits);
  EXPECT_EQ(r.settings->mediation.sdkKey, base.mediation.sdkKey);
}

TEST_F(UserSettings, ABadOneIsReportedLeftAsItIsAndTheShippedOnesAreUsed) {
  // A wrong type, a document cut short and one with a value of 307200 letters.
  for (std::string bad : {std::string(R"({"debugConsole": 1})"), std::string("{"),
                          "{\"pushTopic\": \"" + std::string(300 * 1024, 'a') + "\"}"}) {
    SCOPED_TRACE(bad.substr(0, 40));
    write(bad);
    // Made anew for each document and before load(), so a message about the previous one cannot
    // satisfy the checks.
    eng::LogCapture log;
    eng::SettingsResult r = load();
    // Unlike parse(), which returns no settings for a bad document, loading falls back and still
    // succeeds.
    ASSERT_TRUE(r.settings);
    EXPECT_FALSE(r.settings->debugConsole);
    EXPECT_TRUE(log.contains("SETTINGS: " + (dir_ / "settings.json").string()));
    EXPECT_TRUE(log.contains("the shipped settings are used"));
    EXPECT_EQ(read(), bad) << "the user's file is never rewritten";
  }
}

TEST_F(UserSettings, WithoutTheShippedFileNothingLoads) {
  // The directory does not exist. The shipped file is required, so its absence is an error rather
  // than a fallback to defaults.
  eng::SettingsResult r = load(dir_ / "nowhere");
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.error.find("settings.json: cannot be read"), std::string::npos) << r.error;
}

}  // namespace
