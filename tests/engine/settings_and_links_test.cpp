// The build's settings file (the links and the URL opener) and the road of a web address from
// Engine::openUrl to a program started without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/host/url_opener.h"
#include "platform/settings.h"
#include "platform/web_address.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAndNoSpacesOrControlCharacters) {
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/a?b=1#c", true},
      {"HTTP://example.org", true},
      {"http://example.org/$(touch%20x);`id`|&", true},  // nothing here is read by a shell
      {"", false},
      {"example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"-https://example.org", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.org", false},
      {"https://example.org/\nSecond line", false},
      {"https://example.org/\x7f", false},
      {"https://example.org/\xc3\xa9", false},
      {"https://" + std::string(2040, 'a'), true},
      {"https://" + std::string(2041, 'a'), false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(eng::isWebAddress(url), ok) << url;
}

TEST(SettingsFile, ReadsTheLinksAndTheOpenerAndRefusesWhatItDoesNotKnow) {
  // Default-built settings serve as the base here, so a link that a document leaves out must come
  // back empty.
  const eng::Settings base;
  const struct {
    const char* text;
    const char* error;  // empty: accepted
  } cases[] = {
      {R"({"links": {"storePage": "https://s.example/x"}, "urlOpener": "/usr/bin/xdg-open"})", ""},
      {R"({})", ""},
      {R"({"links": {"storePage": "file:///etc/passwd"}})", "links.storePage: expects an http"},
      {R"({"links": {"shop": "https://s.example"}})", "links.shop: is not a setting"},
      {R"({"link": {}})", "link: is not a setting"},
      {R"({"links": []})", "links: expects an object"},
      {R"({"urlOpener": 7})", "urlOpener: expects a text"},
      {R"({"urlOpener": "--help"})", "urlOpener: expects a program name or path"},
      {R"({"urlOpener": "x\u0007"})", "urlOpener: expects printable characters"},
      {R"([1, 2])", "expects an object"},
      {R"({"links": )", "malformed JSON"},
      {R"([[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]])", "nested deeper than 16 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    eng::SettingsResult r = eng::parseSettings(c.text, base, "s.json");
    // Accepted rows have no message to look for, so the loop moves on before the checks on
    // refusals.
    if (!*c.error) {
      ASSERT_TRUE(r.settings) << r.error;
      continue;
    }
    EXPECT_FALSE(r.settings);
    // rfind with position 0 matches at the start alone, which makes it a prefix test: the error
    // must open with the name passed as the third argument.
    EXPECT_EQ(r.error.rfind("SETTINGS: s.json: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  // An empty opener is accepted, although "--help" is refused: the check on program names lets the
  // empty text through.
  eng::SettingsResult r = eng::parseSettings(
      R"({"links": {"storePage": "https://s.example/x"}, "urlOpener": ""})", base, "s.json");
  ASSERT_TRUE(r.settings);
  EXPECT_EQ(r.settings->links.storePage, "https://s.example/x");
  EXPECT_EQ(r.settings->links.developerPage, "") << "fields not named keep their base values";
  EXPECT_EQ(r.settings->urlOpener, "");
}

// Gives a test its own asset and data directories. The process id in the path keeps test programs
// running side by side apart, and the removal in TearDown lets the next test in the same process
// start empty.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("curbline-settings-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "assets");
    fs::create_directories(root_ / "data");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Opening truncates, so a second write replaces the first.
  void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  fs::path root_;
};

// Walks through three states in order: both files good, the user's file bad, then the shipped file
// gone. Only the last makes the load fail.
TEST_F(SettingsFiles, TheUsersFileOverlaysTheShippedOneAndABadOneIsIgnoredWithAnError) {
  write(
      root_ / "assets" / "settings.json",
      R"({"links": {"developerPage": "https://a.example", "privacyPolicy": "https://p.example"}})");
  eng::LogCapture log;
  write(root_ / "data" / "settings.json", R"({"urlOpener": "/tmp/recorder"})");
  // The two files name different fields, so finding a value from each proves that they were
  // merged.
  eng::SettingsResult r = eng::loadSettings(root_ / "assets", root_ / "data");
  ASSERT_TRUE(r.settings);
  EXPECT_EQ(r.settings->urlOpener, "/tmp/recorder");
  EXPECT_EQ(r.settings->links.privacyPolicy, "https://p.example");

  write(root_ / "data" / "settings.json", R"({"urlOpener": 1})");
  r = eng::loadSettings(root_ / "assets", root_ / "data");
  ASSERT_TRUE(r.settings);
  // Neither file supplies a usable opener now, so this is the built-in default; the value from the
  // earlier load must not linger.
  EXPECT_EQ(r.settings->urlOpener, "xdg-open");
  EXPECT_TRUE(log.contains("the user's settings file is ignored"));

  fs::remove(root_ / "assets" / "settings.json");
  r = eng::loadSettings(root_ / "assets", root_ / "data");
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.error.find("assets/settings.json: no such file"), std::string::npos) << r.error;
}

TEST_F(SettingsFiles, TheOpenerGetsTheAddressAsOneArgumentAndNoShellEverReadsIt) {
  const fs::path record = root_ / "opened.txt", script = root_ / "record.sh";
  // The script records its argument count and first argument. It appends, so a second launch would
  // show up as a second line instead of hiding the first.
  write(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  test::Harness h;
  h.host().setUrlOpener(eng::makeUrlOpener(script.string()));
  const std::string url = "https://example.org/$(touch%20pwned);`id`&x=1|y";
  h.engine().openUrl(url);
  // Sent after the good address so that, if it were launched too, the record would hold more than
  // the one expected line.
  h.engine().openUrl("file:///etc/passwd");
  // The script runs in a process of its own, so the test polls for its file for about two seconds
  // (200 waits of 10 ms) before giving up.
  for (int i = 0; i < 200 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The shell creates the file when it sets up the redirection, before printf writes to it. The
  // extra wait gives that write time to finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(record);
  std::stringstream lines;
  lines << in.rdbuf();
  // Comparing the whole file checks three things at once: one launch, one argument, and an address
  // that arrived unchanged.
  EXPECT_EQ(lines.str(), "1|" + url + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_TRUE(h.log().contains("URL: refused to open \"file:///etc/passwd\""));
  EXPECT_TRUE(h.log().contains("open url: " + url));

  h.host().setUrlOpener(eng::makeUrlOpener((root_ / "no-such-program").string()));
  h.engine().openUrl("https://example.org");
  // Checked with no wait, so a failed start has to be logged before openUrl returns.
  EXPECT_TRUE(h.log().contains("URL: cannot start"));
}

}  // namespace
