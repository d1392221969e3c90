// The sandbox services core: the dependency check answers on its own thread, analytics and crash
// reports write JSON lines only while collecting, and messaging reads its inbox folder, runs its
// tasks as the settings say and issues a token that is kept nowhere.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "services/background_worker.h"
#include "services/json_lines_file.h"
#include "services/push_message_file.h"
#include "services/sandbox_fixture.h"
#include "services/sandbox_services_core.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test::SandboxTest;

// A missing file gives an empty vector, because the read loop never runs. A blank or malformed
// line makes the parser throw, so a size check on the result counts whole JSON records.
std::vector<nlohmann::json> jsonLines(const fs::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// The accessors reach through `unit`, which is null until `begin` has run. Each `begin` destroys
// the old services, so a reference taken from `core()` or `messaging()` must not be kept across a
// second call.
class ServicesCore : public SandboxTest {
 protected:
  eng::sandbox::SandboxServicesCore& core() { return unit->core(); }
  eng::sandbox::SandboxMessaging& messaging() { return core().sandboxMessaging(); }
  fs::path dataDir() { return h().dataDir(); }
};

TEST_F(ServicesCore, TheDependencyCheckAnswersOnItsOwnThreadAsTheSettingsSay) {
  for (const char* status : {"Available", "UnavailableMissing"}) {
    SCOPED_TRACE(status);
    // The services get their settings when they are built, so each status needs a harness of its
    // own.
    begin([status](eng::Settings& s) { s.sandbox.services.dependencyStatus = status; });
    std::atomic<bool> answered{false};
    std::thread::id thread;
    eng::DependencyStatus got{};
    core().checkAndFixDependenciesAsync([&](eng::DependencyStatus s) {
      thread = std::this_thread::get_id();
      got = s;
      // Set last: the atomic store publishes the plain writes to `thread` and `got`, which the
      // main thread reads only after it has seen `answered` true. Storing it earlier would make
      // those reads a data race.
      answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered.load(); }));
    EXPECT_NE(thread, std::this_thread::get_id()) << "never on the main thread";
    EXPECT_EQ(eng::dependencyStatusName(got), status);
  }
}

TEST_F(ServicesCore, AnalyticsWritesEventsOnlyWhileCollecting) {
  begin();
  eng::Analytics& analytics = core().analytics();
  // An event logged while collection is off is dropped, not held back: once collection starts, the
  // file has one line, and that is "level_start".
  analytics.logEvent("before_collection");
  EXPECT_FALSE(fs::exists(dataDir() / "analytics.jsonl"));
  analytics.setCollectionEnabled(true);
  analytics.logEvent("level_start");
  auto lines = jsonLines(dataDir() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "level_start");
  EXPECT_TRUE(lines[0]["time"].is_string());
  // Each name breaks one rule. The long one has 41 characters, all of them letters and
  // underscores, so only its length can get it refused.
  for (const char* bad :
       {"", "1st", "has space", "dash-ed", "a_name_that_is_longer_than_forty_letters_", "\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(analytics.logEvent(bad), std::invalid_argument);
  }
  // A refused name throws before anything is written, so the count is still 1.
  EXPECT_EQ(jsonLines(dataDir() / "analytics.jsonl").size(), 1u);
}

TEST_F(ServicesCore, ACaughtExceptionIsRecordedWithItsTypeMessageAndStack) {
  begin();
  eng::CrashReports& reports = core().crashReports();
  // The error is built but never thrown, so the recorder has to supply a non-empty stack without
  // relying on a throw.
  const std::logic_error error("This exception should be caught");
  reports.recordException(error);
  EXPECT_FALSE(fs::exists(dataDir() / "crash-reports.jsonl")) << "collection is off at first";
  reports.setCollectionEnabled(true);
  reports.recordException(error);
  auto lines = jsonLines(dataDir() / "crash-reports.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "std::logic_error");
  EXPECT_EQ(lines[0]["message"], "This exception should be caught");
  EXPECT_EQ(lines[0]["fatal"], false);
  EXPECT_FALSE(lines[0]["stack"].get<std::string>().empty());
}

TEST(JsonLinesFile, MovesAsideAFullFileAndStartsANewOne) {
  const test::TempDir root("cl-lines");
  const fs::path dir = root / "records";  // made by the first append
  eng::JsonLinesFile file(dir / "log.jsonl", 20);
  EXPECT_TRUE(file.append(R"({"n":1})"));
  EXPECT_TRUE(file.append(R"({"n":2})"));
  EXPECT_TRUE(file.append(R"({"n":3})"));
  EXPECT_EQ(jsonLines(dir / "log.jsonl").size(), 1u);
  EXPECT_EQ(jsonLines(dir / "log.jsonl.1").size(), 2u);
}

TEST_F(ServicesCore, TasksEndAsTheSettingsSayOnTheMainThread) {
  struct Case {
    const char* outcome;
    std::string topic;
    eng::TaskStatus status;
    const char* error;  // the leaf's messaging error, when faulted
  };
  // The two bad topics fault although the configured outcome is "completed", so the topic check
  // takes precedence over the settings. "Timeout" is configured for every case but must show up
  // only where the outcome is "faulted".
  const Case cases[] = {{"completed", "org.curbline.game", eng::TaskStatus::Completed, nullptr},
                        {"completed", "bad topic!", eng::TaskStatus::Faulted, "InvalidTopic"},
                        {"completed", "", eng::TaskStatus::Faulted, "InvalidTopic"},
                        {"canceled", "org.curbline.game", eng::TaskStatus::Canceled, nullptr},
                        {"faulted", "org.curbline.game", eng::TaskStatus::Faulted, "Timeout"}};
  for (const Case& c : cases) {
    // The inner parentheses build a std::string first; two C strings cannot be joined with +.
    SCOPED_TRACE(c.outcome + (" " + c.topic));
    begin([&](eng::Settings& s) {
      s.sandbox.services.subscribeOutcome = c.outcome;
      s.sandbox.services.faultError = "Timeout";
    });
    // A plain optional is enough here, unlike the atomic in the dependency test, because the
    // callback has to run on the main thread, inside a frame stepped by `waitFor`.
    std::optional<eng::ServiceTask> ended;
    const auto mainThread = std::this_thread::get_id();
    messaging().subscribeAsync(c.topic, [&](const eng::ServiceTask& t) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      ended = t;
    });
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->status, c.status);
    if (!c.error) {
      EXPECT_FALSE(ended->error);
      continue;
    }
    // A group holding the services' own error, as failed tasks carry them.
    ASSERT_TRUE(ended->error);
    ASSERT_EQ(ended->error->inner.size(), 1u);
    ASSERT_TRUE(ended->error->inner[0].messagingError);
    EXPECT_EQ(eng::messagingErrorName(*ended->error->inner[0].messagingError), c.error);
  }
}

TEST_F(ServicesCore, InboxMessagesWaitForAHandlerAndEndUpDeliveredOrRejected) {
  begin([](eng::Settings& s) { s.sandbox.services.inboxPollSeconds = 0.05; });
  const fs::path inbox = messaging().inbox();
  fs::create_directories(inbox);
  std::ofstream(inbox / "a-good.json")
      << R"({"notification": {"title": "Hi", "body": "There"}, "data": {"z": "1", "a": "2"}})";
  std::ofstream(inbox / "b-bad.json") << R"({"notification": 3})";
  std::ofstream(inbox / "c-ignored.txt") << "not a message";
  // A poll of the inbox, had one started, would have read it by the time the worker settles.
  core().worker().settle();
  EXPECT_TRUE(fs::exists(inbox / "a-good.json")) << "nobody listens yet: the message waits";

  std::vector<eng::PushMessage> received;
  messaging().addMessageHandler([&](const eng::PushMessage& m) { received.push_back(m); });
  ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].notification->title, "Hi");
  EXPECT_EQ(received[0].data,
            (std::vector<std::pair<std::string, std::string>>{{"z", "1"}, {"a", "2"}}))
      << "data pairs in the order they were sent";
  EXPECT_TRUE(fs::exists(inbox / "delivered" / "a-good.json"));
  EXPECT_TRUE(fs::exists(inbox / "rejected" / "b-bad.json"));
  EXPECT_TRUE(fs::exists(inbox / "c-ignored.txt"));
  EXPECT_TRUE(h().log().contains("MESSAGING: inbox file \"b-bad.json\" is not a push message"));

  unit->deliverTestMessage();
  ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].notification->title, "Test message");
}

// What lies outside the data folder, file by file, to show that the inbox left it alone.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string& entry = out[e.path().lexically_relative(folder).string()];
    if (e.is_directory()) {
      entry = "(folder)";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    entry = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

TEST_F(ServicesCore, TheInboxFollowsNoLinkAndMovesNothingOutsideTheDataFolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& inbox, const fs::path& outside)> plant;
    const char* line;  // the one line that refuses it
  };
  const Case cases[] = {
      {"a message linked to a file outside",
       [](const fs::path& inbox, const fs::path& outside) {
         fs::create_directories(inbox);
         fs::create_symlink(outside / "message.json", inbox / "x.json");
       },
       "inbox file \"x.json\" is not a push message (a symbolic link, not a file); moved to "
       "inbox/rejected"},
      {"a message linked to a secret",
       [](const fs::path& inbox, const fs::path& outside) {
         fs::create_directories(inbox);
         fs::create_symlink(outside / "shadow", inbox / "y.json");
       },
       "inbox file \"y.json\" is not a push message (a symbolic link, not a file)"},
      {"the inbox linked to a folder outside",
       [](const fs::path& inbox, const fs::path& outside) { fs::create_symlink(outside, inbox); },
       "inbox is a symbolic link, not a folder inside the data folder; its messages are not read"},
      {"delivered linked to a folder outside",
       [](const fs::path& inbox, const fs::path& outside) {
         fs::create_directories(inbox);
         fs::copy_file(outside / "message.json", inbox / "good.json");
         fs::create_symlink(outside, inbox / "delivered");
       },
       "inbox/delivered is a symbolic link, not a folder inside the data folder; inbox files stay "
       "where they are"},
      {"rejected linked to a folder outside",
       [](const fs::path& inbox, const fs::path& outside) {
         fs::create_directories(inbox);
         std::ofstream(inbox / "bad.json") << "not a message";
         fs::create_symlink(outside, inbox / "rejected");
       },
       "inbox/rejected is a symbolic link, not a folder inside the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    begin([](eng::Settings& s) { s.sandbox.services.inboxPollSeconds = 0.05; });
    const fs::path outside = dataDir().parent_path() / (dataDir().filename().string() + "-outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "message.json") << R"({"notification": {"title": "outside text"}})";
    std::ofstream(outside / "shadow") << "root:$6$secret:19000:0:99999:7:::";
    const auto before = contents(outside);
    c.plant(messaging().inbox(), outside);

    std::vector<eng::PushMessage> received;
    messaging().addMessageHandler([&](const eng::PushMessage& m) { received.push_back(m); });
    EXPECT_TRUE(waitFor([&] { return h().log().contains(c.line); })) << c.line;
    // Later polls find the same and say nothing more.
    messaging().readInbox();
    messaging().readInbox();
    h().step(3);
    EXPECT_TRUE(received.empty()) << received.front().notification->title;
    EXPECT_EQ(contents(outside), before) << "nothing outside was moved or changed";
    int lines = 0;
    for (const std::string& line : h().log().lines()) {
      lines += line.find(c.line) != std::string::npos;
      EXPECT_EQ(line.find("last read"), std::string::npos) << "a byte of the target: " << line;
      EXPECT_EQ(line.find("outside text"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1);
    fs::remove_all(outside);
  }
  // Nor does the sandbox's own drop write through a linked inbox.
  begin();
  const fs::path outside = dataDir().parent_path() / (dataDir().filename().string() + "-outside");
  fs::create_directories(outside);
  fs::create_symlink(outside, messaging().inbox());
  eng::PushMessage message;
  message.from = "sandbox";
  EXPECT_FALSE(messaging().drop(message));
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

TEST_F(ServicesCore, TheTokenFollowsItsSwitchWhichOutlivesTheRun) {
  begin();
  int tokens = 0;
  std::string token;
  // Switched off before a handler is added and before the test steps any frames, so no token may
  // arrive in the five frames below.
  messaging().setTokenRegistrationOnInitEnabled(false);
  messaging().addTokenHandler([&](const std::string& t) {
    ++tokens;
    token = t;
  });
  h().step(5);
  EXPECT_EQ(tokens, 0) << "registration at start-up is off";
  messaging().setTokenRegistrationOnInitEnabled(true);
  ASSERT_TRUE(waitFor([&] { return tokens == 1; }));
  EXPECT_GE(token.size(), 32u);
  for (const std::string& line : h().log().lines()) EXPECT_EQ(line.find(token), std::string::npos);
  // Leaves off as the last stored value, so the next object must read this change and not the
  // earlier switch to on.
  messaging().setTokenRegistrationOnInitEnabled(false);

  // A second messaging object on the same data folder plays the next launch; it can learn the
  // switch only from what the first one stored. The worker is declared first so that it outlives
  // the object using it.
  eng::BackgroundWorker worker;
  eng::sandbox::SandboxMessaging nextRun(dataDir(), engine().mainThread(), {}, worker);
  EXPECT_FALSE(nextRun.tokenRegistrationOnInitEnabled()) << "the switch persists";
}

// What the inbox tests lean on to show that nothing was read: settling waits for the jobs posted
// before it and for one periodic run that starts after it.
TEST(BackgroundWorker, SettlesOnceQueuedJobsAndTheNextPeriodicRunHaveRun) {
  eng::BackgroundWorker worker;
  worker.settle();  // nothing to wait for
  std::atomic<int> jobs{0}, periodic{0};
  for (int i = 0; i < 3; ++i)
    worker.post([&] {
      std::this_thread::yield();
      ++jobs;
    });
  worker.settle();
  EXPECT_EQ(jobs, 3);
  worker.every(0.01, [&] { ++periodic; });
  for (int round = 0; round < 3; ++round) {
    const int before = periodic;
    worker.settle();
    EXPECT_GT(periodic, before) << "round " << round;
  }
}

TEST(PushMessageFile, ReadsWhatAMessageMayHoldAndRefusesTheRest) {
  struct Case {
    std::string text;
    const char* error;  // null: accepted
  };
  const std::string big = "\"" + std::string(5000, 'x') + "\"";
  // Builds the keys k0 to k100, which is 101 pairs and one over the limit; every pair but the
  // first is preceded by a comma.
  std::string manyPairs = R"({"data": {)";
  for (int i = 0; i < 101; ++i)
    manyPairs += (i ? "," : "") + ("\"k" + std::to_string(i) + "\": \"v\"");
  manyPairs += "}}";
  // Errors are matched as substrings. The ten nested brackets must report depth although the top
  // level is no object either, and the 71,680 spaces must report size although they are not JSON,
  // so those checks come first. The byte 0xff can never occur in UTF-8.
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"notification": {"title": "T", "body": "B", "android": {"channelId": "c"}},
          "from": "/topics/x", "link": "https://example.org", "data": {"k": "v"}})",
       nullptr},
      {R"({"notification": {"title": "T"}, "extra": 1})", "unknown key \"extra\""},
      {R"({"notification": {"title": 5}})", "notification.title is not a text"},
      {R"({"notification": {"android": {"channel": "c"}}})", "unknown key \"channel\""},
      {R"({"data": {"k": 1}})", "data \"k\" is not a text"},
      {R"({"data": ["k"]})", "data is not an object"},
      {R"({"from": )" + big + "}", "from is longer than 4096 bytes"},
      {manyPairs, "data has more than 100 pairs"},
      {std::string(10, '[') + std::string(10, ']'), "nested deeper than 8 levels"},
      {"{\"from\": \"\xff\"}", "not valid JSON"},
      {R"([1])", "the message is not an object"},
      {std::string(70 * 1024, ' '), "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters, since one of the texts is 70 KiB long.
    SCOPED_TRACE(c.text.substr(0, 60));
    eng::ParsedPushMessage parsed = eng::parsePushMessage(c.text);
    if (!c.error) {
      EXPECT_TRUE(parsed.message) << parsed.error;
      if (parsed.message) {
        // A round trip through the writer must keep the data pairs and their order, as they are
        // compared as a vector.
        auto again = eng::parsePushMessage(eng::serializePushMessage(*parsed.message));
        ASSERT_TRUE(again.message) << "what it writes, it reads back";
        EXPECT_EQ(again.message->data, parsed.message->data);
      }
      continue;
    }
    EXPECT_FALSE(parsed.message);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
