// The road of a web address from Engine::openUrl to a program started without a shell, and what
// counts as a web address there and in the settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine.h"
#include "platform/host/url_opener.h"
#include "platform/web_address.h"
#include "support/harness.h"
#include "support/wait_on_state.h"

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

class UrlOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("curbline-url-opener-" + std::to_string(::getpid()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  fs::path root_;
};

TEST_F(UrlOpener, TheProgramGetsTheAddressAsOneArgumentAndNoShellEverReadsIt) {
  const fs::path record = root_ / "opened.txt", script = root_ / "record.sh";
  write(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  test::Harness h;
  h.host().setUrlOpener(eng::makeUrlOpener(script.string()));
  const std::string url = "https://example.org/$(touch%20pwned);`id`&x=1|y";
  h.engine().openUrl(url);
  h.engine().openUrl("file:///etc/passwd");
  // The program runs on its own: its line is whole once it ends in a line break. The refusal of
  // the second address is logged before openUrl returns, so no wait stands for it.
  std::string lines;
  test::framesUntil([&] { return !lines.empty() && lines.back() == '\n'; },
                    [&] {
                      std::ifstream in(record);
                      std::stringstream text;
                      text << in.rdbuf();
                      lines = text.str();
                    });
  EXPECT_EQ(lines, "1|" + url + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_TRUE(h.log().contains("URL: refused to open \"file:///etc/passwd\""));
  EXPECT_TRUE(h.log().contains("open url: " + url));

  h.host().setUrlOpener(eng::makeUrlOpener((root_ / "no-such-program").string()));
  h.engine().openUrl("https://example.org");
  EXPECT_TRUE(h.log().contains("URL: cannot start"));
}

}  // namespace
