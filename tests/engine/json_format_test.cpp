// The project's JSON layout: what goes on one line, what breaks, and that it is a fixed point.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json_format.h"

namespace {

// Runs JSON texts through eng::formatJson and compares the result with the exact expected bytes,
// including the newline that ends every document. Table rows feed one parameterised test, which
// formats each input twice to prove the second pass changes nothing. Separate tests build a larger
// document to measure its line lengths and check the bracket depth counter, which works on raw
// text without parsing it.
struct LayoutCase {
  const char* name;
  const char* input;
  const char* formatted;
};

class JsonLayout : public ::testing::TestWithParam<LayoutCase> {};

// Parsing into ordered_json keeps the keys as the input wrote them, so the row with "z" before "a"
// can expect that order back. A plain json would sort them and the comparison would fail.
TEST_P(JsonLayout, FormatsAndIsAFixedPoint) {
  const LayoutCase& c = GetParam();
  const std::string once = eng::formatJson(nlohmann::ordered_json::parse(c.input));
  EXPECT_EQ(once, c.formatted);
  EXPECT_EQ(eng::formatJson(nlohmann::ordered_json::parse(once)), once);
}

// 30 numbers make a line far past the width; a vector stays on it all the same.
#define LONG_VECTOR                                                                             \
  "[1000001, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000008, 1000009, 1000010, " \
  "1000011, 1000012, 1000013, 1000014]"

// The last argument turns each row's name into the test's name, so a new row needs a unique name
// made of letters and digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonLayout,
    ::testing::Values(
        LayoutCase{"ShortObjectOnOneLineInOrder", R"({"z": [0,
          1, 2], "a": {"b": true, "c": null}})",
                   "{\"z\": [0, 1, 2], \"a\": {\"b\": true, \"c\": null}}\n"},
        LayoutCase{"EmptyContainers", R"({"a": [], "b": {}})", "{\"a\": [], \"b\": {}}\n"},
        LayoutCase{"AVectorNeverBreaks", "{\"long\": " LONG_VECTOR "}",
                   "{\n  \"long\": " LONG_VECTOR "\n}\n"},
        LayoutCase{
            "LongArraysOfObjectsBreakPerItem",
            R"([{"name": "Alpha one", "position": [1.5, 0, -2]}, {"name": "Bravo two", "colour": [0.1, 0.2, 0.3, 1]}])",
            "[\n  {\"name\": \"Alpha one\", \"position\": [1.5, 0, -2]},\n"
            "  {\"name\": \"Bravo two\", \"colour\": [0.1, 0.2, 0.3, 1]}\n]\n"},
        LayoutCase{"TextIsEscapedAndKeptAsUtf8", R"({"t": "a \"q\"\n\u00e9"})",
                   "{\"t\": \"a \\\"q\\\"\\n\xc3\xa9\"}\n"},
        LayoutCase{"NumbersKeepTheirKind", R"([1, 1.0, -0.5, 1e-5, 12345678901234])",
                   "[1, 1.0, -0.5, 1e-05, 12345678901234]\n"},
        // Data is float: the shortest text of the same float, whatever double arithmetic left;
        // -1.4839998 is a float of its own (1.484 is another) and stays.
        LayoutCase{"AFractionIsTheShortestTextOfItsFloat",
                   R"([0.29000000000000004, -3.1999999999999997, 0.30000000000000004, -1.4839998,
                       2.0, -0.0, 0.0001, 1.5e-7, 1e15, 123456789012.0])",
                   "[0.29, -3.2, 0.3, -1.4839998, 2.0, -0.0, 0.0001, 1.5e-07, 1e+15, "
                   "123456790000.0]\n"},
        LayoutCase{"BeyondAFloatsRangeTheDoubleIsKept", R"([1e300, -2.5e-310, 0.1e-40])",
                   "[1e+300, -2.5e-310, 1e-41]\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(JsonLayout, NoLineRunsPastTheWidthUnlessItIsAVector) {
  nlohmann::ordered_json doc = {{"objects", nlohmann::ordered_json::array()}};
  // Six objects on one line would run far past the width, so the formatter has to break this
  // document.
  for (int i = 0; i < 6; ++i)
    doc["objects"].push_back(
        {{"name", "Object number " + std::to_string(i)},
         {"components",
          {{{"type", "MeshRenderer"}, {"fields", {{"size", {1, 2, 3}}, {"text", "abc"}}}}}}});
  const std::string out = eng::formatJson(doc);
  std::size_t start = 0;
  // Here end is the index of the newline, so end - start is the line's length without it, and that
  // must stay strictly below kJsonWidth. Starting again at end + 1 skips the newline itself.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LT(end - start, eng::detail::kJsonWidth) << out.substr(start, end - start);
  // Breaking lines may change only whitespace: the text must parse back to the same document.
  EXPECT_EQ(nlohmann::ordered_json::parse(out), doc);
}

}  // namespace

namespace {

TEST(JsonLayout, NestingIsCountedOutsideTextsOnly) {
  // The object and two arrays make exactly 3 levels, which is still within the limit. The text
  // holds an escaped quote followed by three brackets; taking that quote for the end of the text
  // would count them and reach 4.
  EXPECT_TRUE(eng::jsonNestingWithin(R"({"a": [[1]], "t": "[[[[\"[[["})", 3));
  EXPECT_FALSE(eng::jsonNestingWithin(R"({"a": [[[1]]]})", 3));
  // The brackets are never closed, so the answer has to come from the depth alone, not from the
  // text being valid JSON.
  EXPECT_FALSE(eng::jsonNestingWithin(std::string(100000, '['), 64));
}

}  // namespace
