#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "services/remote_config_internal.h"

namespace {

using eng::RemoteConfig;
using eng::RemoteConfigLimits;
using eng::remote_config::parseDocument;

struct DocumentCase {
  const char* name;
  std::string text;
  bool ok;
  // Matched as a substring, so wording around it may change. Accepted rows leave it empty because
  // it is not read for them.
  const char* reason;  // part of the error when rejected
};

std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Numbers the keys so that they are all distinct and the object holds exactly n entries: n = 2
// gives {"k0":"v","k1":"v"}, and n = 0 gives {}.
std::string manyKeys(std::size_t n) {
  std::string out = "{";
  for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"v\"";
  return out + "}";
}

TEST(RemoteConfigDocument, AcceptsOnlyFlatObjectsOfTextsWithinLimits) {
  // These sit exactly on the length limits. The rows for rejection append one character, giving
  // 257 and 4097.
  const std::string key256(256, 'k');
  const std::string value4096(4096, 'v');
  // The deep rows are also unclosed, yet they expect the nesting reason, so depth has to be caught
  // before the parser reaches the cut-off end. The binary row passes its length of 4 because its
  // first byte is zero and would otherwise end the string at once.
  const DocumentCase cases[] = {
      {"flat texts", R"({"a":"1","b":"unit id"})", true, ""},
      {"empty object", "{}", true, ""},
      {"brackets inside a text do not nest", "{\"a\":\"" + repeated("[{", 2000) + "\"}", true, ""},
      {"escaped quote keeps the text open", R"({"a":"\"[[[[[[[[[[[[[[[[[[[[[["})", true, ""},
      {"utf-8 key and value", "{\"gr\xc3\xbc\xc3\x9f\":\"\xe2\x82\xac\"}", true, ""},
      {"longest key and value", "{\"" + key256 + "\":\"" + value4096 + "\"}", true, ""},
      {"thousand keys", manyKeys(1000), true, ""},
      {"empty text", "", false, "not valid JSON"},
      {"truncated", R"({"a":"1")", false, "not valid JSON"},
      {"trailing garbage", R"({"a":"1"} x)", false, "not valid JSON"},
      {"binary bytes", std::string("\x00\xff\xfe\x01", 4), false, "not valid JSON"},
      {"invalid utf-8 in a value", "{\"a\":\"\xff\xfe\"}", false, "not valid JSON"},
      {"invalid utf-8 in a key", "{\"\xc3\x28\":\"1\"}", false, "not valid JSON"},
      {"top-level array", R"(["a"])", false, "not an object"},
      {"top-level text", R"("a")", false, "not an object"},
      {"boolean value", R"({"banner_ad_gameplay":true})", false,
       "\"banner_ad_gameplay\" is not a text (JSON boolean)"},
      {"number value", R"({"a":1})", false, "(JSON number)"},
      {"null value", R"({"a":null})", false, "(JSON null)"},
      {"nested object", R"({"a":{"b":"c"}})", false, "(JSON object)"},
      {"deep arrays", repeated("[", 1'000'000), false, "nested deeper than 16"},
      {"deep objects", repeated("{\"a\":", 100'000), false, "nested deeper than 16"},
      {"key too long", "{\"" + key256 + "k\":\"1\"}", false, "longer than 256"},
      {"value too long", "{\"a\":\"" + value4096 + "v\"}", false, "longer than 4096"},
      {"too many keys", manyKeys(1001), false, "1001 keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = parseDocument(c.text, RemoteConfigLimits{});
    EXPECT_EQ(doc.ok, c.ok) << doc.error;
    if (c.ok) {
      EXPECT_TRUE(doc.error.empty());
    } else {
      EXPECT_NE(doc.error.find(c.reason), std::string::npos) << doc.error;
      // A rejected document must not hand over the entries read before the error.
      EXPECT_TRUE(doc.values.empty());
      EXPECT_EQ(doc.error.find('\n'), std::string::npos) << "reason must be one log line";
    }
  }
}

TEST(RemoteConfigDocument, KeepsValuesExactlyAndRoundTrips) {
  // In the raw string the backslashes belong to the JSON, so c decodes to a quote, one backslash
  // and a real newline. Spaces and letter case in b must survive, since parsing a document does
  // not interpret its values.
  auto doc = parseDocument(R"({"banner":"","b":" TRUE ","c":"a\"b\\c\nd"})", RemoteConfigLimits{});
  ASSERT_TRUE(doc.ok) << doc.error;
  const eng::RemoteConfigValues expected{{"banner", ""}, {"b", " TRUE "}, {"c", "a\"b\\c\nd"}};
  EXPECT_EQ(doc.values, expected);
  // Compares the parsed values and not the serialized text, so key order and escaping style are
  // free to change.
  auto again =
      parseDocument(eng::remote_config::serializeDocument(doc.values), RemoteConfigLimits{});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.values, expected);
}

TEST(RemoteConfigDocument, ParseBooleanTable) {
  // An empty optional means the text is not a boolean, which differs from false. The empty text
  // counts as false, while surrounding spaces or extra letters give no value.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1", true},   {"true", true}, {"TRUE", true},   {"True", true},   {"t", true},
      {"T", true},   {"yes", true},  {"Yes", true},    {"y", true},      {"on", true},
      {"ON", true},  {"0", false},   {"false", false}, {"FALSE", false}, {"f", false},
      {"no", false}, {"n", false},   {"off", false},   {"Off", false},   {"", false},
      {"2", {}},     {" true", {}},  {"true ", {}},    {"tru", {}},      {"truee", {}},
      {"yess", {}},  {"o", {}},      {"-1", {}},       {"enabled", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(RemoteConfig::parseBoolean(text), expected) << '"' << text << '"';
  }
}

// The shipped default document is data the game depends on: every flag and id must be there.
TEST(RemoteConfigDocument, DefaultAssetHoldsTheThirteenKeys) {
  std::ifstream in(std::string(CL_SOURCE_DIR) + "/assets/remote-config.json", std::ios::binary);
  ASSERT_TRUE(in) << "assets/remote-config.json is missing";
  std::stringstream text;
  text << in.rdbuf();
  auto doc = parseDocument(text.str(), RemoteConfigLimits{});
  ASSERT_TRUE(doc.ok) << doc.error;
  // These must match the asset's keys letter for letter, so a rename has to be made in both
  // places.
  const char* flags[] = {"splash_interstitial_admobUnity",
                         "banner_ad_main_menu",
                         "interstitial_mode_loading",
                         "banner_ad_car_selection",
                         "interestial_gameplay_loading",
                         "banner_ad_gameplay",
                         "interestial_win",
                         "interestial_fail",
                         "mRec_pause"};
  const char* ids[] = {"banner", "medium_banner", "interestial", "interestial_admob"};
  // With the lookups below, equal sizes also rule out extra keys: 9 flags and 4 ids make 13.
  EXPECT_EQ(doc.values.size(), std::size(flags) + std::size(ids));
  for (const char* key : flags) {
    ASSERT_TRUE(doc.values.count(key)) << key;
    // Compared with true as an optional, so a flag that is off fails just like one that cannot be
    // read.
    EXPECT_EQ(RemoteConfig::parseBoolean(doc.values[key]), true) << key;
  }
  for (const char* key : ids) {
    ASSERT_TRUE(doc.values.count(key)) << key;
    EXPECT_FALSE(doc.values[key].empty()) << key;
  }
}

// The document holds ad unit ids: a refusal says where and why the parser stopped, never what it
// read there.
TEST(RemoteConfigDocument, ABrokenDocumentIsRefusedWithoutQuotingIt) {
  for (const char* text :
       {R"({"banner": "sandbox-mediation-banner)", R"({"banner": "sandbox-mediation-banner\q"})",
        "{\"banner\": \"sandbox-mediation-banner\x01\"}"}) {
    SCOPED_TRACE(text);
    const auto doc = parseDocument(text, RemoteConfigLimits{});
    EXPECT_FALSE(doc.ok);
    EXPECT_NE(doc.error.find("not valid JSON: parse error at line 1, column"), std::string::npos)
        << doc.error;
    EXPECT_EQ(doc.error.find("sandbox-mediation"), std::string::npos) << doc.error;
  }
}

// A remote-config address may carry a credential; the log names the source without it.
TEST(RemoteConfigDocument, TheLogNamesASourceWithoutItsCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://cfg.example.org/doc.json", "https://cfg.example.org/doc.json"},
      {"https://app:s3cret@cfg.example.org/doc.json", "https://***@cfg.example.org/doc.json"},
      {"https://cfg.example.org/doc.json?key=s3cret", "https://cfg.example.org/doc.json?***"},
      {"http://cfg.example.org?key=s3cret#top", "http://cfg.example.org?***"},
      {"https://cfg.example.org/doc#s3cret", "https://cfg.example.org/doc#***"},
      {"file:///etc/remote.json", "file:///etc/remote.json"},
      {"/data/remote.json", "/data/remote.json"},
      // Control characters are the log's to escape, as for every line.
      {"/data/odd\nname.json", "/data/odd\nname.json"},
  };
  for (const auto& [source, logged] : cases)
    EXPECT_EQ(eng::remote_config::loggedSource(source), logged) << source;
}

}  // namespace
