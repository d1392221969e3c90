// The road of a web address from Engine::openUrl to a program started without a shell, and what
// counts as a web address there and in the settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/host/url_opener.h"
#include "platform/web_address.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The last two cases pin the length limit: the scheme prefix is 8 characters, so 2040 more make
// 2048, which is accepted, and 2041 more make 2049, which is refused. Bytes above the ASCII range
// are refused as well, so an accented letter passes only when percent-encoded.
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
  void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::TempDir root_{"curbline-url-opener"};
};

TEST_F(UrlOpener, TheProgramGetsTheAddressAsOneArgumentAndNoShellEverReadsIt) {
  const fs::path record = root_ / "opened.txt", script = root_ / "record.sh";
  write(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  test::Harness h;
  // Every address handed to the program, as the engine hands it over.
  std::vector<std::string> started;
  h.host().setUrlOpener(
      [&started, open = eng::makeUrlOpener(script.string())](const std::string& url) {
        started.push_back(url);
        open(url);
      });
  const std::string url = "https://example.org/$(touch%20pwned);`id`&x=1|y";
  h.engine().openUrl(url);
  h.engine().openUrl("file:///etc/passwd");
  EXPECT_EQ(started, std::vector<std::string>{url}) << "a refused address starts nothing";
  // The one program started writes its one line with one write.
  for (int i = 0; i < 1000 && read(record).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(read(record), "1|" + url + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_TRUE(h.log().contains("URL: refused to open \"file:///etc/passwd\""));
  EXPECT_TRUE(h.log().contains("open url: " + url));

  h.host().setUrlOpener(eng::makeUrlOpener((root_ / "no-such-program").string()));
  h.engine().openUrl("https://example.org");
  EXPECT_TRUE(h.log().contains("URL: cannot start"));
}

}  // namespace
