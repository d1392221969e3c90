// Outside text on one log line: whatever could break the line, hide text or reorder it is
// escaped, letters pass, and a long text is cut at a character boundary. The log does this to
// every entry itself, once, for stderr and every sink alike.
#include <gtest/gtest.h>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/log_text.h"

namespace {

TEST(LogText, EscapesWhatCouldForgeOrHideALogLine) {
  struct Case {
    std::string in, out;
  };
  // The nul case passes its length, 8, because the plain string constructor would stop after
  // "nul". The bidi literal is split because the "de" of "desrever" would otherwise be read as
  // more hex digits.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"two\nlines\r\tand tab", "two\\nlines\\r\\tand tab"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"Grüße 東京", "Grüße 東京"},
      {"c1 \xc2\x85 next-line", "c1 \\x85 next-line"},
      {"sep \xe2\x80\xa8 para \xe2\x80\xa9", "sep \\u{2028} para \\u{2029}"},
      {"bidi \xe2\x80\xae"
       "desrever",
       "bidi \\u{202e}desrever"},
      {"bad \xff\xfe utf8", "bad \\xff\\xfe utf8"},
      {"cut \xe6\x9d", "cut \\xe6\\x9d"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::logText(c.in), c.out) << c.in;
}

// The limit counts escaped output, the remainder counts input bytes. With "ab東京" and limit 4, a
// whole three-byte letter no longer fits after "ab", so 6 bytes are left.
TEST(LogText, CutsLongTextAtACharacterBoundaryAndSaysHowMuchIsLeft) {
  EXPECT_EQ(eng::logText(std::string(10, 'a'), 4), "aaaa... (6 more bytes)");
  EXPECT_EQ(eng::logText("ab東京", 4), "ab... (6 more bytes)") << "never half a letter";
  EXPECT_EQ(eng::logText("a\nb", 2), "a... (2 more bytes)") << "never half an escape";
  EXPECT_EQ(eng::logText(""), "");
  EXPECT_EQ(eng::logText(std::string(100000, 'x')),
            std::string(240, 'x') + "... (99760 more bytes)");
}

TEST(LogText, ClipCutsTheSameWayAndLeavesTheTextAsItStands) {
  EXPECT_EQ(eng::clipText("a\nb\\c", 10), "a\nb\\c");
  EXPECT_EQ(eng::clipText("ab東京", 4), "ab... (6 more bytes)") << "never half a letter";
  // A byte that is not valid UTF-8 counts as a character of its own and is kept unescaped.
  EXPECT_EQ(eng::clipText("ab\xff\xfe", 3), "ab\xff... (1 more bytes)");
}

TEST(Log, EveryEntryReachesStderrAndTheSinksEscapedOnce) {
  struct Case {
    void (*write)(std::string_view);
    // Goes to stderr alone; the sinks and the recent list get the text without it.
    const char* prefix;
  };
  const Case cases[] = {
      {eng::Log::info, ""}, {eng::Log::error, "error: "}, {eng::Log::exception, "exception: "}};
  const std::string forged = "key \x1b]0;title\x07\nerror: forged \\ \x7f";
  const std::string escaped = "key \\x1b]0;title\\x07\\nerror: forged \\\\ \\x7f";
  // The comparison with captured stderr needs the echo switched on.
  eng::setLogEcho(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // Made anew for each case, so that lines() holds exactly the one entry written below.
    eng::LogCapture capture;
    ::testing::internal::CaptureStderr();
    c.write(forged);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The lone backslash in the input shows double work: escaped once it becomes two, escaped
    // again it would be four.
    EXPECT_EQ(err, c.prefix + escaped + "\n");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{escaped});
    EXPECT_EQ(eng::Log::recent(1).front().text, escaped);
  }
  eng::LogCapture capture;
  // Far over the limit, so the cut made by the log itself is checked as well.
  eng::Log::info(std::string(100000, 'x'));
  EXPECT_EQ(capture.lines().front(), std::string(eng::Log::kLineBytes, 'x') + "... (" +
                                         std::to_string(100000 - eng::Log::kLineBytes) +
                                         " more bytes)");
}

}  // namespace
