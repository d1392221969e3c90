// Scenes as data: every field kind, event wiring, prefabs, background loads and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/scene_loader.h"
#include "platform/asset_file.h"
#include "platform/field_codec.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

// Receives the events the tests fire. The four operations take nothing, an int, a string by value
// and a string by const reference, and what they leave in hits, total and said shows afterwards
// which ones ran and with what argument.
class Target : public eng::Component {
 public:
  // The quoted names are what scene data writes under "op", so changing one here breaks the JSON
  // that uses it, even though the C++ method keeps its name.
  static void reflect(eng::TypeBuilder<Target>& t) {
    t.op("Hit", &Target::Hit)
        .op("Add", &Target::Add)
        .op("Say", &Target::Say)
        .op("Shout", &Target::Shout);
  }
  int hits = 0;
  int total = 0;
  std::string said;
  void Hit() { ++hits; }
  void Add(int n) { total += n; }
  void Say(std::string s) { said += s; }
  // The added "!" tells this operation apart from Say in the shared string: Say("go") and then
  // Shout("now") leave "gonow!".
  void Shout(const std::string& s) { said += s + "!"; }
};

// Holds one member for each kind of value the tests load. The flag, count, speed, label, offset
// and mode start at values other than those in kScene, so a field the loader skipped shows up as a
// failed comparison.
class AllKinds : public eng::Component {
 public:
  enum class Mode { A, B, C };
  // A new member needs an entry here before scene data can set it. It then also has to appear in
  // the read-back test's expected JSON, because that test walks whatever is registered here.
  static void reflect(eng::TypeBuilder<AllKinds>& t) {
    t.field("flag", &AllKinds::flag)
        .field("count", &AllKinds::count)
        .field("speed", &AllKinds::speed)
        .field("label", &AllKinds::label)
        .field("offset", &AllKinds::offset)
        .field("tint", &AllKinds::tint)
        .field("mode", &AllKinds::mode)
        .field("other", &AllKinds::other)
        .field("target", &AllKinds::target)
        .field("list", &AllKinds::list)
        .field("points", &AllKinds::points)
        .field("onFire", &AllKinds::onFire);
  }
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  glm::vec3 offset{0.f};
  eng::Color tint;
  Mode mode = Mode::A;
  eng::Ref<eng::GameObject> other;
  eng::Ref<Target> target;
  std::vector<eng::Ref<eng::GameObject>> list;
  std::vector<glm::vec3> points;
  eng::Event onFire;
};

}  // namespace

// A specialization of a template in eng can't be declared inside the unnamed namespace, which is
// why that namespace is closed above and opened again below. AllKinds::Mode is still visible here,
// since this is the same translation unit.
template <>
struct eng::EnumRange<AllKinds::Mode> {
  // These bounds decide which numbers a mode may have in scene data: A to C is 0 to 2, so 3 and -1
  // are refused in the BadScenes table. Move last when a value is added after C.
  static constexpr auto first = AllKinds::Mode::A, last = AllKinds::Mode::C;
};

namespace {

// The strings are the names scene data uses for "type" and "component", and the prefix in override
// keys such as "AllKinds.count".
void registerTestTypes(eng::Engine& e) {
  e.registry().add<Target>("Target");
  e.registry().add<AllKinds>("AllKinds");
}

// Passes the registration as the setup hook, so the types are known by the time a test loads its
// first scene. Tests that need more, such as an assets folder, change the returned options before
// building the harness.
test::HarnessOptions withTypes() {
  test::HarnessOptions o;
  o.setup = registerTestTypes;
  return o;
}

// Holder comes first and refers to Sink, Level and Level/Inner, which are listed after it, so
// references can't be resolved while objects are still being read in order. Inner also sits below
// an inactive parent, and a path must still reach it. Several tests share this text, so a change
// here has to be carried into their expected values.
const char* kScene = R"({
  "objects": [
    {"name": "Holder", "tag": "Respawn", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "AllKinds", "fields": {
        "flag": true, "count": 7, "speed": 2.5, "label": "hi", "offset": [1, 2, 3],
        "tint": [0.5, 0.25, 1], "mode": 2, "other": "Level/Inner", "target": "Sink",
        "list": ["Sink", "Level", null], "points": [[0, 0, 1], [2, 0, 0]],
        "onFire": [{"target": "Sink", "component": "Target", "op": "Hit"},
                   {"target": "Sink", "component": "Target", "op": "Add", "arg": 5},
                   {"target": "Sink", "component": "Target", "op": "Say", "arg": "go"},
                   {"target": "Sink", "component": "Target", "op": "Shout", "arg": "now"}]}}]},
    {"name": "Sink", "components": [{"type": "Target"}]},
    {"name": "Level", "active": false, "children": [{"name": "Inner"}]}
  ]})";

TEST(SceneLoading, EveryFieldKindAndEventWiringLoads) {
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson("Fixture", kScene));
  auto* k = h.component<AllKinds>("Holder");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->flag);
  EXPECT_EQ(k->count, 7);
  EXPECT_FLOAT_EQ(k->speed, 2.5f);
  EXPECT_EQ(k->label, "hi");
  EXPECT_EQ(k->offset, glm::vec3(1, 2, 3));
  // The scene gives three numbers for the tint, and the missing alpha becomes 1.
  EXPECT_EQ(k->tint, (eng::Color{0.5f, 0.25f, 1.f, 1.f}));
  // Enums are written as numbers: 2 is the third value counting from A = 0, which is C.
  EXPECT_EQ(k->mode, AllKinds::Mode::C);
  EXPECT_EQ(k->other.get(), h.object("Level/Inner"));
  EXPECT_EQ(k->target.get(), h.component<Target>("Sink"));
  ASSERT_EQ(k->list.size(), 3u);
  // A null item keeps its place as an empty reference instead of being dropped, so the list still
  // has three entries.
  EXPECT_TRUE(k->list[2].isNull());
  EXPECT_EQ(k->points.size(), 2u);
  EXPECT_EQ(h.object("Holder")->tag(), "Respawn");
  // The angle is read back from the transform in floating point, so it is compared with a
  // tolerance and not for equality.
  EXPECT_NEAR(h.object("Holder")->transform().eulerAngles().y, 90.f, 1e-3f);
  EXPECT_FALSE(h.object("Level")->activeSelf());

  // One invoke runs the four wired listeners with the arguments stored in the scene: Hit makes
  // hits 1, Add(5) makes total 5, and Say and Shout build the text in the order they are listed.
  k->onFire.invoke();
  auto* sink = h.component<Target>("Sink");
  EXPECT_EQ(sink->hits, 1);
  EXPECT_EQ(sink->total, 5);
  EXPECT_EQ(sink->said, "gonow!") << "text by value and by const reference";
  // Calls the operation by name with an argument given in code, on top of what the event did: 5 +
  // 3 = 8.
  EXPECT_TRUE(h.call("Sink", "Target", "Add", 3));
  EXPECT_EQ(sink->total, 8);
  EXPECT_FALSE(h.call("Sink", "Target", "Add")) << "missing argument";
}

// Read back, every field is the scene data that set it: references as the paths they reached.
TEST(SceneLoading, EveryFieldKindReadsBackAsTheSceneDataThatSetIt) {
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson("Fixture", kScene));
  auto* k = h.component<AllKinds>("Holder");
  ASSERT_NE(k, nullptr);
  // The same values as in kScene, except that the tint carries its alpha of 1 written out, since a
  // read colour has four numbers.
  const nlohmann::json want = nlohmann::json::parse(R"({
    "flag": true, "count": 7, "speed": 2.5, "label": "hi", "offset": [1, 2, 3],
    "tint": [0.5, 0.25, 1, 1], "mode": 2, "other": "Level/Inner", "target": "Sink",
    "list": ["Sink", "Level", null], "points": [[0, 0, 1], [2, 0, 0]],
    "onFire": [{"target": "Sink", "component": "Target", "op": "Hit"},
               {"target": "Sink", "component": "Target", "op": "Add", "arg": 5},
               {"target": "Sink", "component": "Target", "op": "Say", "arg": "go"},
               {"target": "Sink", "component": "Target", "op": "Shout", "arg": "now"}]})");
  nlohmann::json got = nlohmann::json::object();
  // Goes through the registered fields and not a fixed list, so a field added to AllKinds::reflect
  // but not to the expected JSON makes the comparison fail. The order doesn't matter, because JSON
  // objects compare by key.
  for (const eng::FieldInfo& f : k->type()->fields) got[f.name] = f.read(*k);
  EXPECT_EQ(got, want) << got.dump();
}

TEST(SceneLoading, AWiredListenerWhoseTargetWasDestroyedIsSkipped) {
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson("Fixture", kScene));
  h.scene().destroy(h.object("Sink"));
  // Lets a frame pass between the destroy and the invoke, so the event still holds its four
  // wirings to Sink while Sink itself is gone.
  h.step();
  h.component<AllKinds>("Holder")->onFire.invoke();  // must not touch the destroyed target
  // There is no value left to compare: the test passes when invoke returns without crashing.
  SUCCEED();
}

// One input that must be refused. The name becomes part of the test's name, so it has to be unique
// in its table and made of letters and digits. The JSON is a std::string because two rows build
// theirs at run time, and random bytes contain zeros, at which a C string would end. The words in
// mustMention must all occur in the last log entry, and those in mustNotMention must not.
struct BadCase {
  const char* name;
  std::string json;
  std::vector<std::string> mustMention;
  std::vector<std::string> mustNotMention = {};
};

// Bytes as a damaged or wrongly named file holds them: every value, brackets included.
std::string randomBytes(std::size_t n) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(8);
  std::string out(n, '\0');
  // Keeps the low 8 bits of each 32-bit number, which gives values from 0 to 255.
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

class BadScenes : public ::testing::TestWithParam<BadCase> {};

// Loads a good scene first so that there is something to keep, then checks that the failed load
// changed neither the scene's name nor its object. Only the last log entry is searched, so the
// error that explains the refusal has to be the final thing logged.
TEST_P(BadScenes, FailWithAnErrorNamingFileObjectAndFieldAndKeepTheCurrentScene) {
  const BadCase& c = GetParam();
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson("Good", R"({"objects": [{"name": "Survivor"}]})"));
  EXPECT_FALSE(h.loadJson("Bad", c.json));
  EXPECT_EQ(h.scene().name(), "Good");
  EXPECT_NE(h.object("Survivor"), nullptr);
  // This is a copy of the entries, and the reference to the last text below points into it, so it
  // must live as long as that reference is used.
  auto entries = h.log().entries();
  ASSERT_FALSE(entries.empty());
  const std::string& last = entries.back().text;
  EXPECT_EQ(entries.back().level, eng::LogLevel::Error);
  for (auto& word : c.mustMention) EXPECT_NE(last.find(word), std::string::npos) << last;
  for (auto& word : c.mustNotMention) EXPECT_EQ(last.find(word), std::string::npos) << last;
  h.step();  // the engine goes on
}

// Rows pick the words that let a scene's author find the mistake. Nested objects are named by
// path, as in "P/A", and list items count from 0, so the short second point is "item 1".
// DeepNesting is balanced JSON, 5000 arrays inside one another, and must be refused for its depth.
// RandomBytes is 1 MiB, below the file size limit, and must be called invalid JSON without any
// mention of nesting, although its bytes include brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScenes,
    ::testing::Values(
        BadCase{"MalformedJson",
                R"({"objects": [ {"name": "A" ])",
                {"scene \"Bad\"", "not valid JSON"}},
        BadCase{"NotASceneDocument", R"([1, 2])", {"scene \"Bad\"", "\"objects\""}},
        BadCase{"UnknownComponent",
                R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                {"scene \"Bad\"", "\"A\"", "\"Nope\"", "unknown component"}},
        BadCase{
            "UnknownField",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"bogus": 1}}]}]})",
            {"\"A\"", "AllKinds", "\"bogus\"", "no such field"}},
        BadCase{
            "UnknownObjectReference",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"other": "Ghost"}}]}]})",
            {"\"A\"", "\"other\"", "Ghost"}},
        BadCase{
            "ReferenceToAnObjectWithoutTheComponent",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"target": "A"}}]}]})",
            {"\"A\"", "\"target\"", "no component"}},
        BadCase{
            "WrongValueType",
            R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"count": "seven"}}]}]}]})",
            {"\"P/A\"", "\"count\"", "integer"}},
        BadCase{
            "FloatForAnInt",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"count": 1.5}}]}]})",
            {"\"count\"", "integer"}},
        BadCase{
            "WrongListItem",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"points": [[1, 2, 3], [1, 2]]}}]}]})",
            {"\"points\"", "item 1"}},
        BadCase{
            "EventToAMissingOperation",
            R"({"objects": [{"name": "S", "components": [{"type": "Target"}]}, {"name": "A", "components": [{"type": "AllKinds", "fields": {"onFire": [{"target": "S", "component": "Target", "op": "Nope"}]}}]}]})",
            {"\"onFire\"", "no operation \"Nope\""}},
        BadCase{
            "EventArgumentOfTheWrongKind",
            R"({"objects": [{"name": "S", "components": [{"type": "Target"}]}, {"name": "A", "components": [{"type": "AllKinds", "fields": {"onFire": [{"target": "S", "component": "Target", "op": "Add", "arg": "x"}]}}]}]})",
            {"\"onFire\"", "int argument"}},
        BadCase{"UnknownObjectKey",
                R"({"objects": [{"name": "A", "colour": 1}]})",
                {"unknown key \"colour\""}},
        BadCase{
            "MissingPrefab", R"({"objects": [{"prefab": "no_such_prefab"}]})", {"no_such_prefab"}},
        BadCase{"DeepNesting", std::string(5000, '[') + std::string(5000, ']'), {"nested deeper"}},
        BadCase{
            "RandomBytes", randomBytes(1 << 20), {"scene \"Bad\"", "not valid JSON"}, {"nested"}},
        BadCase{
            "EnumAboveItsValues",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"mode": 3}}]}]})",
            {"\"A\"", "\"mode\"", "3 is not one of its values, 0 to 2"}},
        BadCase{
            "NegativeEnum",
            R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": {"mode": -1}}]}]})",
            {"\"mode\"", "-1 is not one of its values"}},
        BadCase{"SurviveLoadOnAChild",
                R"({"objects": [{"name": "P", "children": [{"name": "C", "surviveLoad": true}]}]})",
                {"\"P/C\"", "\"surviveLoad\"", "root objects"}},
        BadCase{"PrefabNameLeavingTheAssets",
                R"({"objects": [{"prefab": "../scenes/DriveAround"}]})",
                {"\"../scenes/DriveAround\"", "contains \"..\""}},
        BadCase{"PrefabNameThatIsAnAbsolutePath",
                R"({"objects": [{"prefab": "/etc/hostname"}]})",
                {"\"/etc/hostname\"", "absolute path"}}),
    [](const auto& p) { return p.param.name; });

TEST(SceneLoading, AMissingSceneFileIsAnErrorNotACrash) {
  // Needs no test types, because the load already fails at finding the scene by name. Unlike
  // loadJson, load is given no text.
  test::Harness h;
  EXPECT_FALSE(h.load("NoSuchScene"));
  EXPECT_TRUE(h.log().contains("NoSuchScene"));
}

TEST(SceneLoading, NoCreationHookRunsForAFailedLoad) {
  // Static because a member function of a local struct can't use the enclosing function's ordinary
  // local variables.
  static int created = 0;
  struct Counter : eng::Component {
    static void reflect(eng::TypeBuilder<Counter>&) {}
    void awake() override { ++created; }
  };
  test::HarnessOptions o;
  o.setup = [](eng::Engine& e) {
    registerTestTypes(e);
    e.registry().add<Counter>("Counter");
  };
  test::Harness h(o);
  // A is valid and comes before B, whose component type is unknown. If awake ran as soon as an
  // object was built, A's would have been counted before B failed. A count of 0 shows that hooks
  // wait until the whole document is accepted.
  EXPECT_FALSE(h.loadJson("Bad", R"({"objects": [{"name": "A", "components": [{"type": "Counter"}]},
                                                  {"name": "B", "components": [{"type": "Nope"}]}]})"));
  EXPECT_EQ(created, 0);
}

// Gives a test an assets folder of its own with one prefab, "widget". Its root refers to the child
// by the path "Part", which is relative to the prefab's root, so tests can place it under other
// names and parents and check that the reference still lands on its own child.
class PrefabFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "prefabs");
    std::filesystem::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "prefabs" / "widget.json") << R"({
      "name": "Widget",
      "components": [{"type": "AllKinds", "fields": {"count": 1, "other": "Part", "label": "base"}}],
      "children": [{"name": "Part", "components": [{"type": "Target"}]}]})";
  }
  // Must stay above dir_, which is computed from it: members are initialised in the order they are
  // declared.
  test::TempDir root_{"curbline-prefab"};
  // The assets folder is one level below the temporary folder, which leaves room beside it for
  // files that lie outside the assets but are still removed with the rest.
  const std::filesystem::path dir_ = root_ / "assets";
};

TEST_F(PrefabFixture, PrefabPathsResolveFromItsRootAndOverlaysApply) {
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  // The first entry renames the prefab, moves it and overlays one field, so label changes while
  // count keeps the prefab's 1. The second gives no name and is therefore found as "Widget". Both
  // exist at once, and each "Part" reference must stay within its own copy.
  ASSERT_TRUE(h.loadJson("S", R"({"objects": [
    {"prefab": "widget", "name": "W1", "position": [5, 0, 0],
     "components": [{"type": "AllKinds", "fields": {"label": "overlaid"}}]},
    {"prefab": "widget"}]})"));
  auto* w1 = h.component<AllKinds>("W1");
  ASSERT_NE(w1, nullptr);
  EXPECT_EQ(w1->count, 1);
  EXPECT_EQ(w1->label, "overlaid");
  EXPECT_EQ(w1->other.get(), h.object("W1/Part"));
  EXPECT_EQ(h.object("W1")->transform().position(), glm::vec3(5, 0, 0));
  EXPECT_EQ(h.component<AllKinds>("Widget")->other.get(), h.object("Widget/Part"));

  std::string error;
  // Uses the loader directly, without a parent object. The error string carries the reason when it
  // returns null, and nothing here reads the log.
  eng::SceneLoader loader(h.engine(), h.scene());
  eng::GameObject* spawned = loader.instantiatePrefab("widget", nullptr, error);
  ASSERT_NE(spawned, nullptr) << error;
  EXPECT_EQ(spawned->getComponent<AllKinds>()->other.get(), spawned->findChild("Part"));
  EXPECT_EQ(loader.instantiatePrefab("missing", nullptr, error), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST_F(PrefabFixture, CodeInstantiatesAnEntryWithOverlaysOrNothingAtAll) {
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  ASSERT_TRUE(h.loadJson("S", R"({"objects": [{"name": "Holder"}]})"));
  eng::GameObject* holder = h.object("Holder");
  eng::GameObject* made = h.scene().instantiate(
      R"({"prefab": "widget", "name": "Made", "components": [
          {"type": "AllKinds", "fields": {"label": "from code"}}]})",
      holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, h.object("Holder/Made"));
  EXPECT_EQ(made->getComponent<AllKinds>()->label, "from code");
  EXPECT_EQ(made->getComponent<AllKinds>()->other.get(), made->findChild("Part"));

  // The four inputs fail at different points: a prefab that isn't there, a key that is not known,
  // a field value of the wrong type on a component the prefab does have, and text that isn't
  // complete JSON.
  for (const char* bad : {R"({"prefab": "missing"})", R"({"prefab": "widget", "colour": 1})",
                          R"({"prefab": "widget", "components": [
                              {"type": "AllKinds", "fields": {"count": "many"}}]})",
                          "{"}) {
    SCOPED_TRACE(bad);
    // Counted again on each pass, with Holder and the earlier Made and its child included, so the
    // check below is about what this one attempt added.
    const std::size_t objects = h.scene().objectCount();
    // Cleared so that exactly one line has to come from this attempt; without it, lines from
    // earlier passes would add up.
    h.log().clear();
    EXPECT_EQ(h.scene().instantiate(bad, holder, "the test"), nullptr);
    EXPECT_EQ(h.scene().objectCount(), objects) << "nothing left behind";
    ASSERT_EQ(h.log().lines().size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the line begins with the prefix.
    EXPECT_EQ(h.log().lines()[0].rfind("SCENE: ", 0), 0u) << h.log().lines()[0];
  }
}

TEST_F(PrefabFixture, AnOverlayNamedLikeAPrefabChildOverlaysItAndOthersAreAdded) {
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  ASSERT_TRUE(h.loadJson("S", R"({"objects": [{"prefab": "widget", "name": "W", "children": [
    {"name": "Part", "position": [1, 2, 3], "children": [{"name": "Inner"}]},
    {"name": "Extra"}]}]})"));
  eng::GameObject* w = h.object("W");
  // The two children are the prefab's Part, matched by name and changed in place, and Extra, which
  // matches nothing and is added.
  ASSERT_EQ(w->transform().children().size(), 2u) << "Part is overlaid, not added twice";
  EXPECT_EQ(h.object("W/Part")->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_NE(h.component<Target>("W/Part"), nullptr) << "the prefab's own components stay";
  EXPECT_NE(h.object("W/Part/Inner"), nullptr);
  EXPECT_NE(h.object("W/Extra"), nullptr);
  // An overlay may change a prefab's child but not give a prefab of its own for it, even when that
  // is the same prefab.
  EXPECT_FALSE(h.loadJson("T", R"({"objects": [{"prefab": "widget", "children": [
    {"name": "Part", "prefab": "widget"}]}]})"));
  EXPECT_TRUE(h.log().contains("cannot be replaced by another prefab"));
}

// A variant's root places the prefab it varies; its own paths resolve from that root, wherever
// and however often the variant is placed, and a scene entry overlays it like any prefab.
TEST_F(PrefabFixture, AVariantBuildsItsPrefabThenItsOwnKeysAndPathsFromItsRoot) {
  // The variant overlays widget's Part by name and adds Badge. It leaves "other" to widget's own
  // "Part" path and sets "target" by a path of its own, so both sources of paths are tested.
  std::ofstream(dir_ / "prefabs" / "red_widget.json") << R"({"prefab": "widget", "name": "Red",
    "components": [{"type": "AllKinds", "fields": {"label": "red", "target": "Part"}}],
    "children": [{"name": "Part", "position": [0, 1, 0]}, {"name": "Badge"}]})";
  // The two files name each other, so following them would never end. The loader has to notice the
  // repeat and report the chain.
  std::ofstream(dir_ / "prefabs" / "loop_a.json") << R"({"prefab": "loop_b"})";
  std::ofstream(dir_ / "prefabs" / "loop_b.json") << R"({"prefab": "loop_a"})";
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  ASSERT_TRUE(h.loadJson("S", R"({"objects": [{"prefab": "red_widget"},
    {"name": "Shelf", "children": [{"prefab": "red_widget", "name": "R2",
      "components": [{"type": "AllKinds", "fields": {"count": 4}}]}]}]})"))
      << h.log().lines().back();
  // Both placements have to give the same result: one is a scene root under the variant's own
  // name, the other a renamed child of Shelf.
  for (const char* path : {"Red", "Shelf/R2"}) {
    SCOPED_TRACE(path);
    const std::string root = path;
    auto* k = h.component<AllKinds>(root);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->label, "red");
    EXPECT_EQ(k->other.get(), h.object(root + "/Part")) << "the base prefab's path, from its root";
    EXPECT_EQ(k->target.get(), h.component<Target>(root + "/Part")) << "the variant's, from its";
    EXPECT_EQ(h.object(root + "/Part")->transform().localPosition(), glm::vec3(0, 1, 0));
    EXPECT_NE(h.object(root + "/Badge"), nullptr);
    // Part and Badge. A third child would mean that the variant's Part had been added beside the
    // widget's instead of overlaying it.
    EXPECT_EQ(h.object(root)->transform().children().size(), 2u);
  }
  // Red keeps the 1 that comes from widget through the variant, while the scene entry's overlay
  // gives R2 a count of 4 and leaves its label "red".
  EXPECT_EQ(h.component<AllKinds>("Red")->count, 1);
  EXPECT_EQ(h.component<AllKinds>("Shelf/R2")->count, 4);

  EXPECT_FALSE(h.loadJson("T", R"({"objects": [{"prefab": "loop_a"}]})"));
  EXPECT_TRUE(h.log().contains("prefab \"loop_a\" includes itself (loop_a -> loop_b -> loop_a)"))
      << h.log().lines().back();
}

// "rack" places a widget (a nested prefab) as "Slot" and a plain "Lamp"; a scene entry placing
// it as "R" reaches into both through its overrides.
class Overrides : public PrefabFixture {
 protected:
  void SetUp() override {
    // Has to run first, because it creates the prefabs folder and the widget file that rack refers
    // to.
    PrefabFixture::SetUp();
    std::ofstream(dir_ / "prefabs" / "rack.json") << R"({"name": "Rack", "children": [
      {"name": "Slot", "prefab": "widget"},
      {"name": "Lamp", "components": [{"type": "AllKinds", "fields": {"count": 3}}]}]})";
  }
  /// Writes scenes/S.json with these object entries and loads it.
  bool loadScene(test::Harness& h, const std::string& objects) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load below reads it. Going through a real file lets the tests check that errors
    // name it. Elsewhere is a root object outside the prefab, for references to point at.
    std::ofstream(dir_ / "scenes" / "S.json")
        << R"({"objects": [{"name": "Elsewhere"}, )" + objects + "]}";
    return h.load("S");
  }
  test::HarnessOptions options() {
    test::HarnessOptions o = withTypes();
    o.assetsDir = dir_;
    return o;
  }
};

TEST_F(Overrides, ReachNestedObjectsResolveLikeTheEntryAndHaveTheLastWord) {
  test::Harness h(options());
  // Lamp's count is set three times: 3 in the prefab, 5 in the overlay and 9 in the override, and
  // the last must win. The key "." stands for the placed root itself, and the other keys are paths
  // below it. Plain keys such as "active" set the object, while "AllKinds.label" sets a
  // component's field.
  ASSERT_TRUE(loadScene(h, R"({"prefab": "rack", "name": "R",
    "children": [{"name": "Lamp", "components": [{"type": "AllKinds", "fields": {"count": 5}}]}],
    "overrides": {
      ".": {"position": [1, 2, 3]},
      "Slot": {"AllKinds.label": "over", "AllKinds.other": "Elsewhere"},
      "Slot/Part": {"active": false},
      "Lamp": {"AllKinds.count": 9, "tag": "Finish"}}})"))
      << h.log().lines().back();
  EXPECT_EQ(h.object("R")->transform().localPosition(), glm::vec3(1, 2, 3));
  auto* slot = h.component<AllKinds>("R/Slot");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->label, "over");
  EXPECT_EQ(slot->count, 1) << "what no override names keeps the prefab's value";
  // Inside the widget this field held the path "Part", looked up from the widget's root. The
  // override's path is looked up from the scene, otherwise "Elsewhere" would not be found.
  EXPECT_EQ(slot->other.get(), h.object("Elsewhere")) << "a scene entry's paths are the scene's";
  EXPECT_FALSE(h.object("R/Slot/Part")->activeSelf());
  EXPECT_EQ(h.component<AllKinds>("R/Lamp")->count, 9) << "the override beats the overlay";
  EXPECT_EQ(h.object("R/Lamp")->tag(), "Finish");
  EXPECT_EQ(h.object("R")->transform().children().size(), 2u) << "an override adds nothing";
}

struct BadOverride {
  const char* name;
  const char* entry;
  const char* error;  // after the file and the object "R"
};

// Adds the parameter through WithParamInterface because Overrides is already a test fixture.
// TestWithParam would bring in a second ::testing::Test base.
class BadOverrides : public Overrides, public ::testing::WithParamInterface<BadOverride> {};

TEST_P(BadOverrides, AreRefusedNamingTheFileTheObjectAndThePath) {
  const BadOverride& c = GetParam();
  test::Harness h(options());
  EXPECT_FALSE(loadScene(h, c.entry));
  ASSERT_FALSE(h.log().lines().empty());
  const std::string last = h.log().lines().back();
  // The file path, the object and the row's message must appear as one unbroken text, so a change
  // to the wording or punctuation of the error fails here.
  EXPECT_NE(last.find((dir_ / "scenes" / "S.json").string() + ": object \"R\": " + c.error),
            std::string::npos)
      << last;
}

// Each row breaks one thing about an override on the object "R". Slot/Part exists but carries just
// a Target, so naming AllKinds there is refused even though that type is registered. A number is
// not taken for a boolean, so "active": 1 fails. An empty "overrides" is refused as well when the
// entry places no prefab.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOverrides,
    ::testing::Values(
        BadOverride{
            "NoSuchObject",
            R"({"prefab": "rack", "name": "R", "overrides": {"Slot/Nope": {"active": false}}})",
            "override \"Slot/Nope\": no object at this path below it"},
        BadOverride{"AKeyThatNamesNoField",
                    R"({"prefab": "rack", "name": "R", "overrides": {"Lamp": {"count": 2}}})",
                    "override \"Lamp\": \"count\" names no field; write \"<Component>.<field>\""},
        BadOverride{
            "NoSuchField",
            R"({"prefab": "rack", "name": "R", "overrides": {"Lamp": {"AllKinds.cout": 2}}})",
            "override \"Lamp\": \"AllKinds.cout\": AllKinds has no field \"cout\""},
        BadOverride{"NoSuchComponentType",
                    R"({"prefab": "rack", "name": "R", "overrides": {"Lamp": {"Nope.count": 2}}})",
                    "override \"Lamp\": \"Nope.count\": unknown component type"},
        BadOverride{
            "AComponentTheObjectLacks",
            R"({"prefab": "rack", "name": "R", "overrides": {"Slot/Part": {"AllKinds.count": 2}}})",
            "override \"Slot/Part\": \"AllKinds.count\": the object has no AllKinds"},
        BadOverride{"AnObjectKeyOfTheWrongType",
                    R"({"prefab": "rack", "name": "R", "overrides": {"Lamp": {"active": 1}}})",
                    "override \"Lamp\": field \"active\": expected true or false"},
        BadOverride{"NotAnObject", R"({"prefab": "rack", "name": "R", "overrides": ["Lamp"]})",
                    "\"overrides\" must be an object"},
        BadOverride{"OnAnEntryWithoutAPrefab", R"({"name": "R", "overrides": {}})",
                    "\"overrides\" change what a prefab built; this entry places none"}),
    [](const auto& p) { return std::string(p.param.name); });

// A theme file, the AllKinds fields that use it, and the outcome. Null and text have different
// meanings: a null theme writes no file at all, and a null error means that the load must succeed.
struct ThemeCase {
  const char* name;
  const char* theme;   // null: no theme file
  const char* fields;  // of AllKinds
  const char* error;   // null: loads
};

class Themes : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(Themes, NamesResolveThroughTheThemeFile) {
  const ThemeCase& c = GetParam();
  const test::TempDir dir("curbline-theme");
  std::filesystem::create_directories(dir / "ui");
  // A null theme leaves the ui folder in place but empty, so that row tests the missing file and
  // not a missing folder.
  if (c.theme) std::ofstream(dir / "ui" / "theme.json") << c.theme;
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir.path();
  {
    test::Harness h(o);
    // The row's fields are spliced in as a complete JSON object, so they must bring their own
    // braces.
    const bool ok = h.loadJson(
        "S", std::string(
                 R"({"objects": [{"name": "A", "components": [{"type": "AllKinds", "fields": )") +
                 c.fields + "}]}]}");
    EXPECT_EQ(ok, c.error == nullptr) << ::testing::PrintToString(h.log().lines());
    if (ok) {
      // These values are fixed for rows that load, so such a row has to set both the tint and the
      // count, and its theme has to give this colour and 40.
      EXPECT_EQ(h.component<AllKinds>("A")->tint, (eng::Color{0.25f, 0.5f, 0.75f, 1.f}));
      EXPECT_EQ(h.component<AllKinds>("A")->count, 40);
    } else {
      EXPECT_TRUE(h.log().contains(c.error)) << ::testing::PrintToString(h.log().lines());
    }
  }
}

constexpr const char* kTheme =
    R"({"colors": {"accent": [0.25, 0.5, 0.75]}, "sizes": {"button": 40}})";

// The names in scene data stand where a colour or a number would, and the field's kind decides
// whether colours or sizes are searched. Mistakes in the theme file itself, such as a component of
// 2 where 0 to 1 is allowed, also fail the load of a scene that uses it.
INSTANTIATE_TEST_SUITE_P(
    Table, Themes,
    ::testing::Values(
        ThemeCase{"ColourAndSize", kTheme, R"({"tint": "accent", "count": "button"})", nullptr},
        ThemeCase{"UnknownColour", kTheme, R"({"tint": "acent"})",
                  "field \"tint\": expected a colour or a theme colour name; no theme colour named "
                  "\"acent\""},
        ThemeCase{"UnknownSize", kTheme, R"({"count": "huge"})", "no theme size named \"huge\""},
        ThemeCase{"NoThemeFile", nullptr, R"({"tint": "accent"})", "theme.json: no such file"},
        ThemeCase{"ColourOutOfRange", R"({"colors": {"accent": [2, 0, 0]}})",
                  R"({"tint": "accent"})",
                  "colour \"accent\": expected [r, g, b] or [r, g, b, a], each 0 to 1"},
        ThemeCase{"UnknownThemeKey", R"({"fonts": {}})", R"({"tint": "accent"})",
                  "theme.json: unknown key \"fonts\""}),
    [](const auto& param) { return std::string(param.param.name); });
// Files a scene name or a prefab name must not reach, and files too large to read. `outside` is a
// folder beside the assets folder, so an escape would find a valid scene there.
struct RefusedFile {
  const char* name;
  // Receives the assets folder and the folder beside it, and prepares the files or links the row
  // needs.
  std::function<void(const std::filesystem::path& assets, const std::filesystem::path& outside)>
      setup;
  std::string scene;  ///< loaded by name
  std::vector<std::string> mustMention;
};

class RefusedFiles : public PrefabFixture, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFiles, AreReportedAndTheCurrentSceneStays) {
  const RefusedFile& c = GetParam();
  const std::filesystem::path outside = root_ / "outside";  // beside the assets folder
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "Escaped.json") << R"({"objects": [{"name": "Escaped"}]})";
  // Runs after the outside folder and its scene exist, because the symlink rows point at them, and
  // before the harness is built on the assets folder.
  c.setup(dir_, outside);
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  ASSERT_TRUE(h.loadJson("Good", R"({"objects": [{"name": "Survivor"}]})"));
  EXPECT_FALSE(h.load(c.scene));
  EXPECT_EQ(h.scene().name(), "Good");
  ASSERT_FALSE(h.log().lines().empty());
  const std::string last = h.log().lines().back();
  for (auto& word : c.mustMention) EXPECT_NE(last.find(word), std::string::npos) << last;
}

// Pads the JSON with spaces, which are allowed after a document, so the size changes but the
// content stays valid. The size must be at least that of the JSON, since the subtraction is
// unsigned and would wrap. For example, the 15 characters of an empty scene padded to the limit +
// 1 need the limit - 14 spaces.
void writeSized(const std::filesystem::path& file, const std::string& json, std::size_t size) {
  std::ofstream(file, std::ios::binary) << json << std::string(size - json.size(), ' ');
}

// For rows refused by the name alone, which need no files of their own.
const auto kNothing = [](const std::filesystem::path&, const std::filesystem::path&) {};

// The first three rows fail on how the name is written. The symlink rows have harmless-looking
// names and fail on where the file really is, once through a linked file and once through a linked
// folder. The remaining rows stay inside the assets and fail on a file's size or on a key in a
// prefab's root.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFiles,
    ::testing::Values(
        RefusedFile{"EmptyName", kNothing, "", {"name \"\" is empty"}},
        RefusedFile{"ParentFolder", kNothing, "../../curbline-prefab-x", {"contains \"..\""}},
        RefusedFile{"AbsolutePath", kNothing, "/tmp/Escaped", {"absolute path"}},
        RefusedFile{"SymlinkedFile",
                    [](auto& assets, auto& outside) {
                      std::filesystem::create_symlink(outside / "Escaped.json",
                                                      assets / "scenes" / "Link.json");
                    },
                    "Link",
                    {"Link.json", "leads outside"}},
        RefusedFile{"SymlinkedFolder",
                    [](auto& assets, auto& outside) {
                      std::filesystem::create_directory_symlink(outside, assets / "scenes" / "sub");
                    },
                    "sub/Escaped",
                    {"leads outside"}},
        RefusedFile{"SceneAboveTheSizeLimit",
                    [](auto& assets, auto&) {
                      // One byte above the limit, the smallest size that must be refused.
                      // FilesAtTheSizeLimitLoad covers the size just below it.
                      writeSized(assets / "scenes" / "Huge.json", R"({"objects": []})",
                                 eng::kMaxAssetFileBytes + 1);
                    },
                    "Huge",
                    {"Huge.json", "larger than 4 MiB, the limit"}},
        RefusedFile{"PrefabAboveTheSizeLimit",
                    [](auto& assets, auto&) {
                      writeSized(assets / "prefabs" / "huge.json", R"({"name": "H"})",
                                 eng::kMaxAssetFileBytes + 1);
                      // The scene file is tiny, so the refusal can only come from the prefab it
                      // places, and the error has to name that prefab's file.
                      std::ofstream(assets / "scenes" / "Uses.json")
                          << R"({"objects": [{"prefab": "huge"}]})";
                    },
                    "Uses",
                    {"huge.json", "larger than 4 MiB"}},
        RefusedFile{"SurviveLoadOnAPrefabRoot",
                    [](auto& assets, auto&) {
                      // Whether an object survives a load is for the scene entry to say, so the
                      // key is refused in the prefab's root and the error points to where it
                      // belongs.
                      std::ofstream(assets / "prefabs" / "keeper.json")
                          << R"({"name": "K", "surviveLoad": true})";
                      std::ofstream(assets / "scenes" / "Uses.json")
                          << R"({"objects": [{"prefab": "keeper"}]})";
                    },
                    "Uses",
                    {"keeper.json", "\"surviveLoad\"", "the scene entry that places this prefab"}}),
    [](const auto& p) { return p.param.name; });

TEST_F(PrefabFixture, FilesAtTheSizeLimitLoad) {
  // Both files are exactly at the limit, which shows that the limit itself is allowed and that it
  // holds for each file, not for the scene and its prefabs together.
  writeSized(dir_ / "prefabs" / "big.json", R"({"name": "Big"})", eng::kMaxAssetFileBytes);
  writeSized(dir_ / "scenes" / "Big.json", R"({"objects": [{"prefab": "big"}]})",
             eng::kMaxAssetFileBytes);
  test::HarnessOptions o = withTypes();
  o.assetsDir = dir_;
  test::Harness h(o);
  ASSERT_TRUE(h.load("Big")) << h.log().lines().back();
  EXPECT_NE(h.object("Big"), nullptr);
}

TEST(SceneLoading, BackgroundLoadReportsProgressThenDone) {
  test::Harness h(withTypes());
  // Registers the scene's text under a name, so a load by that name needs no file.
  h.engine().scenes().addSource("Next", R"({"objects": [{"name": "Arrived"}]})");
  auto load = h.engine().scenes().loadAsync("Next");
  EXPECT_FALSE(load->isDone());
  // The parse runs on a worker thread; give it real time, not just frames.
  ASSERT_TRUE(h.stepUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return load->isDone();
      },
      5000));
  // Done also holds for a load that failed, so the result has to be checked separately.
  EXPECT_FALSE(load->failed());
  EXPECT_FLOAT_EQ(load->progress(), 1.f);
  EXPECT_EQ(h.scene().name(), "Next");
  EXPECT_NE(h.object("Arrived"), nullptr);
}

TEST(SceneLoading, DeferredLoadSwapsAtTheEndOfTheFrameAndSurvivorsStay) {
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson(
      "First", R"({"objects": [{"name": "Keeper", "surviveLoad": true}, {"name": "Gone"}]})"));
  h.engine().scenes().addSource("Second", R"({"objects": [{"name": "New"}]})");
  // Taken before the swap, while the object exists. Afterwards the reference tests false instead
  // of pointing at a destroyed object.
  eng::Ref<eng::GameObject> gone(h.object("Gone"));
  h.engine().scenes().load("Second");
  // The load call only records the request; the current scene stays until the step below finishes
  // the frame.
  EXPECT_EQ(h.scene().name(), "First");
  h.step();
  EXPECT_EQ(h.scene().name(), "Second");
  EXPECT_FALSE(gone);
  EXPECT_NE(h.object("Keeper"), nullptr);
  EXPECT_NE(h.object("New"), nullptr);
}

TEST(SceneLoading, ADeferredLoadReportsAtTheEndOfTheFrameWhetherItFailed) {
  test::Harness h(withTypes());
  ASSERT_TRUE(h.loadJson("First", R"({"objects": [{"name": "Here"}]})"));
  auto& scenes = h.engine().scenes();
  scenes.addSource("Broken", R"({"objects": [)");
  scenes.addSource("Second", R"({"objects": [{"name": "New"}]})");

  auto broken = scenes.load("Broken");
  EXPECT_FALSE(broken->isDone());
  h.step();
  EXPECT_TRUE(broken->isDone());
  EXPECT_TRUE(broken->failed());
  EXPECT_EQ(h.scene().name(), "First");

  // The second request ends the first at once, before any step runs, so code holding the first
  // handle isn't left waiting for a load that will not happen.
  auto replaced = scenes.load("Broken");
  auto second = scenes.load("Second");
  EXPECT_TRUE(replaced->isDone() && replaced->failed()) << "a later load in the frame wins";
  h.step();
  EXPECT_TRUE(second->isDone());
  EXPECT_FALSE(second->failed());
  EXPECT_FLOAT_EQ(second->progress(), 1.f);
  EXPECT_EQ(h.scene().name(), "Second");
}

}  // namespace

namespace {

// Disable and destroy hooks that look up the scene, as game code does when it lets go of things.
struct LooksAround : eng::Component {
  static void reflect(eng::TypeBuilder<LooksAround>&) {}
  // Shared by all instances and independent of the engine's lifetime, so it can still be read
  // after the harness is gone. It isn't reset by itself, which is why the test sets it to 0 first.
  static inline int lookups = 0;
  void onDisable() override { look(); }
  void onDestroy() override { look(); }
  // The results are dropped, since what matters is that the lookups can be made during teardown.
  // The counter goes up after both have returned, so it counts the hooks that got through.
  void look() {
    engine().scene().find("Anything");
    engine().findObjectsOfType<LooksAround>();
    ++lookups;
  }
};

TEST(SceneLoading, TeardownHooksCanStillLookUpScenesOnSwapAndAtShutdown) {
  LooksAround::lookups = 0;
  {
    // The harness lives in this inner block so that the engine shuts down at its end, before the
    // last count is checked.
    test::HarnessOptions o;
    o.setup = [](eng::Engine& e) { e.registry().add<LooksAround>("LooksAround"); };
    test::Harness h(o);
    ASSERT_TRUE(
        h.loadJson("One", R"({"objects": [{"name": "A", "components": [{"type": "LooksAround"}]},
                                                   {"name": "K", "surviveLoad": true, "components": [{"type": "LooksAround"}]}]})"));
    ASSERT_TRUE(h.loadJson(
        "Two", R"({"objects": [{"name": "B", "components": [{"type": "LooksAround"}]}]})"));
    // Two hooks for A make 2. K is marked to survive, so it adds nothing until shutdown, when B
    // and K with two hooks each bring the count to 6.
    EXPECT_EQ(LooksAround::lookups, 2) << "A's disable and destroy during the swap";
  }
  EXPECT_EQ(LooksAround::lookups, 6) << "B and K at shutdown";
}

}  // namespace

namespace {

struct Checked : eng::Component {
  float mass = 1.f;
  static void reflect(eng::TypeBuilder<Checked>& t) {
    // Returns true when the data is acceptable, otherwise fills in the reason, which the loader
    // puts after the scene, object and component. Written as a test for above 0, it refuses 0,
    // negative numbers and NaN alike.
    t.field("mass", &Checked::mass).validate([](const Checked& c, std::string& err) {
      if (c.mass > 0.f) return true;
      err = "field mass: must be above 0";
      return false;
    });
  }
};

TEST(SceneLoading, ADataCheckThatFailsRefusesTheFileEvenWithoutFieldsGiven) {
  test::HarnessOptions o;
  o.setup = [](eng::Engine& e) { e.registry().add<Checked>("Checked"); };
  test::Harness h(o);
  // No fields are given here, so the check sees the default mass of 1 and passes.
  EXPECT_TRUE(
      h.loadJson("Fine", R"({"objects": [{"name": "A", "components": [{"type": "Checked"}]}]})"));
  // The 0 is a valid number for the field, so the refusal comes from the component's own check and
  // not from the reading of the value.
  EXPECT_FALSE(h.loadJson("Zero", R"({"objects": [{"name": "P", "children": [
      {"name": "B", "components": [{"type": "Checked", "fields": {"mass": 0}}]}]}]})"));
  EXPECT_TRUE(h.log().contains(
      "scene \"Zero\": object \"P/B\": component \"Checked\": field mass: must be above 0"))
      << h.log().lines().back();
  EXPECT_EQ(h.scene().name(), "Fine");
}

}  // namespace
