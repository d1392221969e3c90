// AdsManager's services on the sandbox core: what a push message writes to the log (escaped and
// cut, the token never), the task lines, the token switch, analytics events, the crash-report
// test, and that a failed dependency check starts none of it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "game/ads/ads_manager.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "services/sandbox_messaging.h"
#include "services/sandbox_services_core.h"

namespace {

namespace fs = std::filesystem;

// The scene places the AdsManager itself, so AdsManager::Instance() is there to return as soon as
// begin() has loaded it.
const char* kDebugAdsScene = R"({"objects": [{"name": "Ads", "components": [
  {"type": "AdsManager", "fields": {"isDebugLog": true}}]}]})";

class AdsServices : public test::GameTest {
 protected:
  // Tests that loop over cases call this once per case and then expect log counts of exactly 1, so
  // they rely on a fresh start here. Use the reference from the latest call, not one kept from an
  // earlier case.
  AdsManager& begin(const std::function<void(eng::Settings&)>& tweak = {}, int memoryMB = 2048) {
    startSandbox(
        [&](eng::Settings& s) {
          // Set before `tweak` runs, so a test can still override it. At 0.05 s a poll comes round
          // many times within waitFor's 5 s limit.
          s.sandbox.services.inboxPollSeconds = 0.05;
          if (tweak) tweak(s);
        },
        memoryMB);
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void.
    EXPECT_TRUE(h().loadJson("Splash", kDebugAdsScene));
    return *AdsManager::Instance();
  }
  /// Frames until `done`, for work on the services' thread; false after 5 s.
  bool waitFor(const std::function<bool()>& done) {
    // The limit is in real time, not game time, because the awaited work runs on a real thread
    // whose pace the stepped frames do not set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      h().step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Tests take this line as the end of messaging's start: the subscription test reads its
  // SubscribeAsync lines straight afterwards, with no further wait.
  bool messagingStarted() {
    return waitFor([&] { return h().log().count("RequestPermissionAsync completed") == 1; });
  }
  eng::sandbox::SandboxMessaging& messaging() { return sandboxServices->core().sandboxMessaging(); }
  /// The log lines from `first` on.
  std::vector<std::string> linesFrom(const std::string& first) {
    // Matches a whole line. When `first` is not logged yet the result is empty, which lets waitFor
    // poll on its size.
    auto lines = h().log().lines();
    auto it = std::find(lines.begin(), lines.end(), first);
    return {it, lines.end()};
  }
};

TEST_F(AdsServices, APushMessageIsLoggedPartByPartEscapedAndCut) {
  // `lines` is the complete tail of the log from the message's header on, so an unexpected extra
  // line fails the case as surely as a missing one.
  struct Case {
    const char* name;
    eng::PushMessage message;
    std::vector<std::string> lines;
  };
  eng::PushMessage dataOnly;
  // zone stands before level here and in the expected lines, so sorting the data by key would fail
  // this case.
  dataOnly.data = {{"zone", "3"}, {"level", "12"}};
  eng::PushMessage noAndroid;
  noAndroid.notification = eng::PushMessage::Notification{"Title", "Body", std::nullopt};
  eng::PushMessage everything;
  everything.notification = eng::PushMessage::Notification{"T", "B", std::string("news")};
  everything.from = "/topics/org.curbline.game";
  everything.link = "https://example.org/x";
  everything.data = {{"k", "v"}};
  // The title holds a line break followed by the text of an ad event's own log line; escaped, it
  // must stay within the title's line. Of the 500 bytes of body, 200 are kept and the other 300
  // are only counted.
  eng::PushMessage hostile;
  hostile.notification = eng::PushMessage::Notification{"evil\nHandleAdClosed event received",
                                                        std::string(500, 'x'), std::nullopt};
  const Case cases[] = {
      {"data only", dataOnly, {"Received a new message", "data:", "  zone: 3", "  level: 12"}},
      {"no Android parameters",
       noAndroid,
       {"Received a new message", "title: Title", "body: Body"}},
      {"every part",
       everything,
       {"Received a new message", "title: T", "body: B", "android channel_id: news",
        "from: /topics/org.curbline.game", "link: https://example.org/x", "data:", "  k: v"}},
      {"outside text",
       hostile,
       {"Received a new message", "title: evil\\nHandleAdClosed event received",
        "body: " + std::string(200, 'x') + "... (300 more bytes)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    ASSERT_TRUE(messagingStarted());
    ASSERT_TRUE(messaging().drop(c.message));
    // Waits for at least the expected number of lines; a surplus ends the wait too and is then
    // caught by the exact comparison below.
    ASSERT_TRUE(
        waitFor([&] { return linesFrom("Received a new message").size() >= c.lines.size(); }));
    // A few more frames give a late, unwanted line the chance to appear before the comparison.
    h().step(3);
    EXPECT_EQ(linesFrom("Received a new message"), c.lines);
    // The escaped title still contains this text, so a count of 0 depends on count() comparing
    // whole lines.
    EXPECT_EQ(h().log().count("HandleAdClosed event received"), 0) << "no forged line";
  }
}

TEST_F(AdsServices, TheTokenIsNeverLogged) {
  begin();
  ASSERT_TRUE(messagingStarted());
  // Without this wait the loop below could pass merely because no token had arrived yet.
  ASSERT_TRUE(waitFor([&] { return h().log().count("Received a registration token") == 1; }));
  for (const std::string& line : h().log().lines()) EXPECT_EQ(line.find("sbx:"), std::string::npos);
}

TEST_F(AdsServices, TaskOutcomesAreLoggedByName) {
  struct Case {
    const char* outcome;
    std::vector<std::string> lines;
  };
  // The fault error is set for both cases, but only the faulted one expects its name in the log.
  const Case cases[] = {
      {"canceled", {"SubscribeAsync canceled."}},
      {"faulted",
       {"SubscribeAsync encounted an error.",
        "Error.InvalidTopic: Subscribe failed: InvalidTopic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    begin([&](eng::Settings& s) {
      s.sandbox.services.subscribeOutcome = c.outcome;
      s.sandbox.services.faultError = "InvalidTopic";
    });
    ASSERT_TRUE(messagingStarted());
    auto lines = linesFrom(c.lines.front());
    // Guards the iterator arithmetic below, which would run past the end if fewer lines were
    // logged. Only the leading lines are compared, as the rest of the start may log more after
    // them.
    ASSERT_GE(lines.size(), c.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.lines.size()), c.lines);
  }
}

TEST_F(AdsServices, ToggleTokenOnInitTwiceComesBackToWhereItWas) {
  AdsManager& ads = begin();
  // The starting value is read, not assumed: if it is true, the log must say False and then True,
  // and the other way round if it is false.
  const bool first = messaging().tokenRegistrationOnInitEnabled();
  ads.ToggleTokenOnInit();
  ads.ToggleTokenOnInit();
  EXPECT_EQ(messaging().tokenRegistrationOnInitEnabled(), first);
  const auto lines =
      linesFrom(std::string("Set TokenRegistrationOnInitEnabled to ") + (first ? "False" : "True"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            std::string("Set TokenRegistrationOnInitEnabled to ") + (first ? "True" : "False"));
}

TEST_F(AdsServices, AFailedDependencyCheckStartsNoMessaging) {
  AdsManager& ads =
      begin([](eng::Settings& s) { s.sandbox.services.dependencyStatus = "UnavailableMissing"; });
  // The check's result arrives some frames after the start, so the absence of messaging means
  // something only once this status is in.
  ASSERT_TRUE(
      waitFor([&] { return ads.dependencyStatus() == eng::DependencyStatus::UnavailableMissing; }));
  h().step(5);
  EXPECT_TRUE(h().log().contains("Could not resolve all Helmora dependencies: UnavailableMissing"));
  eng::PushMessage m;
  m.data = {{"k", "v"}};
  ASSERT_TRUE(messaging().drop(m));
  // A poll of the inbox, had messaging started, would have read it by the time the worker settles.
  sandboxServices->core().worker().settle();
  h().step(5);
  EXPECT_FALSE(h().log().contains("Helmora Messaging Initialized"));
  EXPECT_FALSE(h().log().contains("Received a new message"));
  EXPECT_FALSE(h().log().contains("SubscribeAsync"));
  EXPECT_FALSE(fs::exists(messaging().inbox() / "delivered")) << "nobody took the message";
}

TEST_F(AdsServices, EventsAreSentOnlyOnDevicesThatGetAds) {
  struct Case {
    int memoryMB;
    bool sent;
  };
  // The two sizes sit on either side of the limit: 1000 MB still counts as a small device, 1001 MB
  // is the first that gets ads.
  for (Case c : {Case{1000, false}, Case{1001, true}}) {
    SCOPED_TRACE(c.memoryMB);
    AdsManager& ads = begin({}, c.memoryMB);
    // On the small device messaging does not start, so waiting for it would only run into the 5 s
    // limit and fail.
    if (c.sent) {
      ASSERT_TRUE(messagingStarted());
    }
    ads.LogEvent("level_start");
    // A malformed event name must end as a logged exception, and only where events are sent; the
    // small device returns without trying it.
    ads.LogEvent("not a name");
    const fs::path file = h().dataDir() / "analytics.jsonl";
    EXPECT_EQ(fs::exists(file), c.sent);
    EXPECT_EQ(h().log().count("Logging an Event: level_start"), c.sent ? 1 : 0);
    EXPECT_EQ(h().log().contains("Exception Generated"), c.sent);
  }
}

TEST_F(AdsServices, TheCrashReportTestRecordsACaughtException) {
  AdsManager& ads = begin();
  ASSERT_TRUE(messagingStarted());
  ads.LogCaughtException();
  EXPECT_EQ(h().log().count("Catching an logging an exception."), 1);
  std::ifstream in(h().dataDir() / "crash-reports.jsonl");
  std::string line;
  // Also fails when the file does not exist, since reading from an unopened stream gives no line.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("\"message\":\"This exception should be caught\""), std::string::npos)
      << line;
  EXPECT_NE(line.find("\"type\":\"std::logic_error\""), std::string::npos) << line;
}

}  // namespace
