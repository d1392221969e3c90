// The strict JSON reader: what it refuses, where it says the refusal stands, and that what it
// accepts is the document as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/json_reader.h"

namespace {

namespace fs = std::filesystem;

// A small level-like schema: {"name", "pieces": [{"kind", "at": [x, z], "count"}], "mode"}.
struct Piece {
  std::string kind;
  float at[2] = {0, 0};
  // Stays 1 when the file leaves the key out, since the reader assigns it only if the optional key
  // is there.
  long long count = 1;
};
struct Level {
  std::string name;
  std::vector<Piece> pieces;
  // Index into the list of words given to oneOf, so 0 stands for "day", also when the key is
  // absent.
  std::size_t mode = 0;
};

// Builds the callback that readJsonText runs on the parsed document. It holds out by reference, so
// the Level must outlive the read. Asking for a key, required or optional, also makes it known:
// the unknown key message lists the keys in the order they are asked for here, as in "kind, at,
// count".
eng::JsonRead levelReader(Level& out) {
  return [&out](const eng::JsonValue& doc) {
    doc.object([&](eng::JsonObject& o) {
      out.name = o.required("name").text();
      if (auto mode = o.optional("mode")) out.mode = mode->oneOf({"day", "night", "dusk"});
      for (const eng::JsonValue& p : o.required("pieces").items(1, 8)) {
        // A fresh Piece for each item, so a count read for one piece can't carry over to the next
        // that leaves it out.
        Piece piece;
        p.object([&](eng::JsonObject& po) {
          piece.kind = po.required("kind").text();
          po.required("at").decimals(piece.at, 2, {-1000, 1000});
          if (auto c = po.optional("count")) piece.count = c->whole(1, 99);
        });
        out.pieces.push_back(piece);
      }
    });
  };
}

TEST(JsonReader, ReadsTheDocumentAsWritten) {
  Level level;
  std::string error;
  ASSERT_TRUE(eng::readJsonText(
      R"({"name": "Bay", "mode": "dusk", "pieces": [{"kind": "cone", "at": [1.5, -2], "count": 3},
          {"kind": "wall", "at": [0, 1e2]}]})",
      "levels/03.json", levelReader(level), error))
      << error;
  EXPECT_EQ(level.name, "Bay");
  // "dusk" is the third word given to oneOf, hence index 2.
  EXPECT_EQ(level.mode, 2u);
  ASSERT_EQ(level.pieces.size(), 2u);
  EXPECT_EQ(level.pieces[0].at[0], 1.5f);
  EXPECT_EQ(level.pieces[0].count, 3);
  // The file writes 1e2: an exponent is an ordinary number to the reader.
  EXPECT_EQ(level.pieces[1].at[1], 100.f);
  EXPECT_EQ(level.pieces[1].count, 1) << "a key left out keeps its default";
}

// Each row breaks one rule and expects the whole message, so wording, path and order of keys are
// all fixed here. The count 18446744073709551615 is beyond a long long and must be refused with
// its own digits, not wrapped into a negative number. The text that breaks off has 50 characters,
// so its error stands at column 51, just past the end.
TEST(JsonReader, RefusesNamingTheFileAndTheKeyPath) {
  const struct {
    const char* text;
    const char* error;  // the whole line
  } cases[] = {
      {R"({"pieces": [{"kind": "cone", "at": [0, 0]}]})", "levels/03.json: name: is required"},
      {R"({"name": "B", "pieces": [{"kind": "cone", "at": [0, 0]}, {"at": [0, 0]}]})",
       "levels/03.json: pieces[1].kind: is required"},
      {R"({"name": "B", "pieces": [{"kind": "cone", "at": [0, 0], "knd": 1}]})",
       "levels/03.json: pieces[0].knd: unknown key; the keys here are kind, at, count"},
      {R"({"name": "B", "pieces": []})",
       "levels/03.json: pieces: expected an array "
       "of 1 to 8 items, got 0"},
      {R"({"name": "B", "pieces": [{"kind": 4, "at": [0, 0]}]})",
       "levels/03.json: pieces[0].kind: expected a text"},
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [0, 1001]}]})",
       "levels/03.json: pieces[0].at[1]: 1001 is out of range (from -1000 to 1000)"},
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [0]}]})",
       "levels/03.json: pieces[0].at: expected an array of 2 numbers"},
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [0, 0], "count": 2.5}]})",
       "levels/03.json: pieces[0].count: expected a whole number"},
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [0, 0], "count": 18446744073709551615}]})",
       "levels/03.json: pieces[0].count: 18446744073709551615 is out of range (from 1 to 99)"},
      {R"({"name": "B", "mode": "noon", "pieces": [{"kind": "c", "at": [0, 0]}]})",
       "levels/03.json: mode: expected one of \"day\", \"night\" or \"dusk\""},
      {R"([1])", "levels/03.json: expected an object"},
      // Refused while parsing, still at the key.
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [0, 0]}, {"kind": "c", "at": [0, 1e309]}]})",
       "levels/03.json: pieces[1].at[1]: 1e309 is beyond the range of a number (a double)"},
      {R"({"name": "B", "pieces": [{"kind": "c", "at": [-1e309, 0]}]})",
       "levels/03.json: pieces[0].at[0]: -1e309 is beyond the range of a number (a double)"},
      {R"({"name": -1e400})",
       "levels/03.json: name: -1e400 is beyond the range of a number (a "
       "double)"},
      {R"({"name": "B", "pieces": [{"kind": "c", "kind": "d", "at": [0, 0]}]})",
       "levels/03.json: pieces[0].kind: given twice; keep one"},
      {"{\"name\": \"B\", \"pieces\": [{\"kind\": \"c\", \"at\": [0, 0",
       "levels/03.json: not JSON (parse error at line 1, column 51: syntax error while parsing "
       "array - unexpected end of input; expected ']')"},
      // A key with control characters is quoted as it stands; the log escapes every line.
      {"{\"name\": \"B\", \"pieces\": [{\"kind\": \"c\", \"at\": [0, 0], \"a\\nb\\u001b[2J\": 1}]}",
       "levels/03.json: pieces[0][\"a\nb\x1b[2J\"]: unknown key; the keys here are kind, at, "
       "count"},
  };
  for (const auto& c : cases) {
    // Level and error are new for every row, so nothing from an earlier refusal can make a later
    // one look right.
    Level level;
    std::string error;
    EXPECT_FALSE(eng::readJsonText(c.text, "levels/03.json", levelReader(level), error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(JsonReader, RefusesNestingDeeperThanItsLimitWithoutRecursing) {
  // Deep enough that a parser calling itself once per level could exhaust the stack.
  std::string deep(100000, '[');
  std::string error;
  EXPECT_FALSE(eng::readJsonText(
      deep, "deep.json", [](const eng::JsonValue&) {}, error));
  // rfind with position 0 tests for a prefix. The path is long at this depth, so only its
  // beginning and the reason after it are compared.
  EXPECT_EQ(error.rfind("deep.json: [0][0]", 0), 0u) << error;
  EXPECT_NE(error.find(": nested deeper than 64 levels"), std::string::npos) << error;
  // Exactly 64 levels is the deepest nesting accepted; the limit itself is included.
  std::string fine = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(eng::readJsonText(
      fine, "fine.json", [](const eng::JsonValue&) {}, error))
      << error;
}

TEST(JsonReader, FloatsAreRefusedBeyondAFloatsRangeAndNonFiniteValuesAlways) {
  std::string error;
  // Reads a document that is a single number. The value at the root has no key path, so the
  // message goes straight from the file name to the reason.
  const auto asFloat = [&](const char* text) {
    return eng::readJsonText(
        text, "f.json", [](const eng::JsonValue& v) { v.decimal(eng::kFloatRange); }, error);
  };
  EXPECT_TRUE(asFloat("3.4e38")) << error;
  // 3.5e38 fits a double and so passes the parser; it is the range given to decimal that refuses
  // it.
  EXPECT_FALSE(asFloat("3.5e38"));
  EXPECT_EQ(error, "f.json: 3.5e+38 is out of range (from -3.40282e+38 to 3.40282e+38)");
  // A document built in code can hold what no file can; it is still not a number the reader gives.
  const nlohmann::json infinite = std::numeric_limits<double>::infinity();
  // readJsonValue starts from a value already in memory, so the parser's own check for numbers
  // beyond a double never sees this infinity.
  EXPECT_FALSE(eng::readJsonValue(
      infinite,
      [](const eng::JsonValue& v) {
        v.number({-1e300, 1e300});
      },
      error));
}

TEST(JsonReader, AValueOfAnotherDocumentIsNamedByItsPathAlone) {
  const nlohmann::json states =
      nlohmann::json::parse(R"([{"name": "A"}, {"name": "B", "nme": "C"}])");
  std::string error;
  // No file name is passed in, so the message begins with the path. The first item reads cleanly
  // and the second has its required name, yet the extra "nme" still refuses the whole read.
  EXPECT_FALSE(eng::readJsonValue(
      states,
      [](const eng::JsonValue& list) {
        for (const eng::JsonValue& s : list.items())
          s.object([](eng::JsonObject& o) { o.required("name").text(); });
      },
      error));
  EXPECT_EQ(error, "[1].nme: unknown key; the keys here are name");
}

TEST(JsonReader, MembersKeepTheirOrderAndQuoteKeysThatAreNotNames) {
  std::string error, seen;
  ASSERT_TRUE(eng::readJsonText(R"({"Body/Arm": 1, "b": 2})", "m.json",
                                [&](const eng::JsonValue& v) {
                                  for (const auto& [key, value] : v.members())
                                    seen += key + "=" + value.path() + ";";
                                },
                                error));
  // The slash keeps "Body/Arm" from being written as a plain name, so its path is bracketed and
  // quoted, while b stands bare. The key handed to the callback is the unquoted text in both
  // cases.
  EXPECT_EQ(seen, "Body/Arm=[\"Body/Arm\"];b=b;");
}

TEST(JsonReader, AFileIsNamedByItsPathAndEveryShippedFileReadsAsItParses) {
  std::string error;
  EXPECT_FALSE(eng::readJsonFile(
      "/nonexistent/tuning.json", [](const eng::JsonValue&) {}, error));
  EXPECT_EQ(error, "/nonexistent/tuning.json: no such file");
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(CL_SOURCE_DIR) / "assets")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    // The library's own parse of the same file is the reference that the strict reader's value
    // must equal.
    const nlohmann::json expected = nlohmann::json::parse(in);
    nlohmann::json got;
    EXPECT_TRUE(eng::readJsonFile(
        e.path(), [&](const eng::JsonValue& v) { got = v.raw(); }, error))
        << error;
    EXPECT_EQ(got, expected) << e.path();
    ++files;
  }
  // Without this count the test would pass having compared nothing, for instance if the folder
  // held no .json files.
  EXPECT_GT(files, 50);
}

}  // namespace
