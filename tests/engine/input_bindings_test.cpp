// The bindings: the shipped defaults driving the axes and actions, a rebind that moves a key and
// holds for the next run, the refusal of a key another action holds, reset, the strict reading of
// the defaults file, and a stored choice that a newer defaults file gave to another action.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/key_names.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace {

namespace fs = std::filesystem;

// Engines one after another on one data folder, as runs of the game are.
class InputBindingsTest : public ::testing::Test {
 protected:
  // The process id in the folder's name keeps test processes running side by side out of each
  // other's preferences; clearing it first removes what an earlier process with the same id may
  // have left.
  void SetUp() override {
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("cl-bindings-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  // The engine must end before the folder goes, since ending a run writes its preferences there.
  // The log echo is switched back on for the tests that follow in this process.
  void TearDown() override {
    engine_.reset();
    eng::setLogEcho(true);
    fs::remove_all(data_);
  }
  /// A new run: the last one ends (its preferences written), the next starts.
  eng::Engine& run(const fs::path& assets = {}) {
    // The old engine has to be gone before the new one is built. Assigning the new one straight
    // away would construct it while the old one still lived, and it would read the preferences
    // before they were written.
    engine_.reset();
    eng::EngineConfig c;
    c.dataDir = data_;
    c.assetsDir = assets;
    engine_ = std::make_unique<eng::Engine>(c);
    return *engine_;
  }
  // Both helpers look the engine up at each call, so they stay valid across run(), which a stored
  // reference would not.
  eng::Input& in() { return engine_->input(); }
  eng::InputBindings& bindings() { return in().bindings(); }
  /// Holds `key` in a frame of its own and hands back what `read` saw then; let go after.
  template <class F>
  auto whileHeld(const std::string& key, F read) {
    // The read comes between the key event and the frame, while a press still counts as new. The
    // frame after the release lets the engine see the key up, so that the next call with the same
    // key is a fresh press.
    eng::host(*engine_).input().setKey(key, true);
    const auto seen = read();
    eng::host(*engine_).frame(0.02f);
    eng::host(*engine_).input().setKey(key, false);
    eng::host(*engine_).frame(0.02f);
    return seen;
  }
  // Returns the refusal text, empty when the key was bound, and checks on the way that the
  // returned bool and the text agree.
  std::string rebind(const std::string& action, const std::string& key) {
    std::string refusal;
    const bool bound = bindings().rebind(action, key, refusal);
    EXPECT_EQ(bound, refusal.empty()) << refusal;
    return refusal;
  }

  fs::path data_;
  std::unique_ptr<eng::Engine> engine_;
};

// Covers keys and pad buttons of the defaults: those that drive an axis, those that trigger an
// action, and the two that act on acceleration.
TEST_F(InputBindingsTest, TheShippedDefaultsDriveTheAxesAndTheActions) {
  run();
  struct Case {
    const char* key;
    const char* axis;
    float value;
  };
  // The last row is a control: "f" belongs to Drive, which has no part in an axis, so Vertical
  // must stay at 0.
  const Case axes[] = {
      {"up", "Vertical", 1},      {"w", "Vertical", 1},       {"down", "Vertical", -1},
      {"s", "Vertical", -1},      {"left", "Horizontal", -1}, {"a", "Horizontal", -1},
      {"right", "Horizontal", 1}, {"d", "Horizontal", 1},     {"space", "Handbrake", 1},
      {"pad a", "Handbrake", 1},  {"pad b", "Handbrake", 1},  {"f", "Vertical", 0}};
  // The second press shows that the first was fully let go, and the check after it that the axis
  // is back at 0.
  for (const Case& c : axes)
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(std::string(c.key) + " press " + std::to_string(press));
      EXPECT_FLOAT_EQ(whileHeld(c.key, [&] { return in().axis(c.axis); }), c.value);
      EXPECT_FLOAT_EQ(in().axis(c.axis), 0.f);
    }
  // What the host writes (a stick) and the keys add up, within -1..1.
  eng::host(*engine_).input().setAxis("Vertical", 0.75f);
  // 0.75 + 1 is cut to 1, and 0.75 - 1 gives -0.25. After the keys are released the host's 0.75 is
  // still there: a key adds to the stick and does not overwrite it.
  EXPECT_FLOAT_EQ(whileHeld("up", [&] { return in().axis("Vertical"); }), 1.f);
  EXPECT_FLOAT_EQ(whileHeld("down", [&] { return in().axis("Vertical"); }), -0.25f);
  EXPECT_FLOAT_EQ(in().axis("Vertical"), 0.75f);

  // "pad y" is listed twice on purpose: Drive and Continue both have it by default, so one press
  // must count for both.
  const std::pair<const char*, const char*> actions[] = {
      {"f", "Drive"},         {"pad y", "Drive"},
      {"r", "Reverse"},       {"pad x", "Reverse"},
      {"p", "Park"},          {"pad rb", "Park"},
      {"c", "SwitchView"},    {"pad lb", "SwitchView"},
      {"v", "ResetView"},     {"pad back", "ResetView"},
      {"h", "Horn"},          {"escape", "Pause"},
      {"pad start", "Pause"}, {"return", "Continue"},
      {"pad y", "Continue"}};
  for (const auto& bound : actions) {
    const char* action = bound.second;
    SCOPED_TRACE(bound.first);
    EXPECT_TRUE(whileHeld(bound.first, [&] { return in().actionPressed(action); })) << action;
    EXPECT_FALSE(in().actionHeld(action));
  }
  // These two keys show up in acceleration().x. The bounds pin the direction and a least strength,
  // not an exact value.
  EXPECT_LT(whileHeld("q", [&] { return in().acceleration().x; }), -0.3f);
  EXPECT_GT(whileHeld("e", [&] { return in().acceleration().x; }), 0.3f);
}

// A rebind replaces the action's whole list for that device: Throttle loses both "up" and "w" to
// "i", while Handbrake's new button takes the place of "pad a" and "pad b" and leaves "space"
// bound.
TEST_F(InputBindingsTest, ARebindMovesTheKeyAndTheNextRunStartsWithIt) {
  run();
  EXPECT_EQ(rebind("Throttle", "i"), "");
  EXPECT_EQ(rebind("Handbrake", "pad rs"), "");
  // The first pass tests the bindings in the run that changed them, the second after the run() at
  // the loop's end, when they can come from nowhere but the preferences.
  for (int runs = 1; runs <= 2; ++runs) {
    SCOPED_TRACE("run " + std::to_string(runs));
    for (int press = 1; press <= 2; ++press) {
      EXPECT_FLOAT_EQ(whileHeld("i", [&] { return in().axis("Vertical"); }), 1.f);
      EXPECT_FLOAT_EQ(whileHeld("up", [&] { return in().axis("Vertical"); }), 0.f);
      EXPECT_FLOAT_EQ(whileHeld("w", [&] { return in().axis("Vertical"); }), 0.f);
      EXPECT_FLOAT_EQ(whileHeld("pad rs", [&] { return in().axis("Handbrake"); }), 1.f);
      EXPECT_FLOAT_EQ(whileHeld("pad a", [&] { return in().axis("Handbrake"); }), 0.f);
      EXPECT_FLOAT_EQ(whileHeld("space", [&] { return in().axis("Handbrake"); }), 1.f)
          << "a button rebound leaves the keys alone";
    }
    // One integer holds both choices: the keyboard code in the low 16 bits, the pad code above
    // them. "pad rs" has code 109, so Handbrake stores 109 << 16 = 7143424, and its zero low half
    // means that the keys were not rebound.
    EXPECT_EQ(engine_->prefs().getInt("Bind.Throttle"), eng::keyCode("i"));
    EXPECT_EQ(engine_->prefs().getInt("Bind.Handbrake"), eng::keyCode("pad rs") << 16);
    EXPECT_FALSE(engine_->prefs().has("Bind.Brake")) << "an action left alone stores nothing";
    run();
  }
  // The freed keys are anyone's now.
  EXPECT_EQ(rebind("Horn", "w"), "");
  // "w" was Throttle's until the rebind above, so Horn could not have had it before.
  EXPECT_TRUE(whileHeld("w", [&] { return in().actionPressed("Horn"); }));
}

// A refusal must change nothing, neither the live bindings nor the preferences.
TEST_F(InputBindingsTest, AKeyAnotherActionOfTheGroupHoldsIsRefusedWithItsName) {
  run();
  struct Case {
    const char *action, *key, *refusal;
  };
  // The messages name things by their labels, as in "Pause and resume" for the action Pause. The
  // last three rows are not clashes: two keys that cannot be bound at all, and an action that does
  // not exist.
  const Case cases[] = {
      {"Brake", "w", "W is already bound to Throttle"},
      {"Drive", "pad x", "X is already bound to Reverse"},
      {"Horn", "escape", "Esc is already bound to Pause and resume"},
      {"Park", "space", "Space is already bound to Handbrake"},
      {"Horn", "f11", "F11 cannot be bound"},
      {"Horn", "pad guide", "Guide cannot be bound"},
      {"Honk", "k", "No action is called \"Honk\""},
  };
  // Trying twice shows that a refused attempt leaves no trace: the second gets the same answer as
  // the first.
  for (const Case& c : cases)
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(std::string(c.action) + " " + c.key);
      EXPECT_EQ(rebind(c.action, c.key), c.refusal);
    }
  // "w" and "h" are checked because Brake asked for the one and Horn would have given up the
  // other.
  EXPECT_TRUE(whileHeld("w", [&] { return in().axis("Vertical") == 1.f; })) << "nothing moved";
  EXPECT_TRUE(whileHeld("h", [&] { return in().actionPressed("Horn"); }));
  EXPECT_FALSE(engine_->prefs().has("Bind.Horn"));
  // Another group may share a key: the level-end panel never shows while driving.
  EXPECT_EQ(rebind("Continue", "f"), "");
  EXPECT_EQ(rebind("Continue", "pad x"), "");
  // A single key drives two actions here, one in each group.
  EXPECT_TRUE(whileHeld("f", [&] { return in().actionPressed("Drive"); }));
  EXPECT_TRUE(whileHeld("f", [&] { return in().actionPressed("Continue"); }));
}

TEST_F(InputBindingsTest, ResetBringsBackTheDefaultsForThisRunAndTheNext) {
  run();
  // Park gets a key and a button so that the reset has both halves of one stored value to clear.
  EXPECT_EQ(rebind("Park", "k"), "");
  EXPECT_EQ(rebind("Park", "pad ls"), "");
  EXPECT_EQ(rebind("Throttle", "i"), "");
  // A new run before the reset makes it act on choices read from the preferences, not on ones made
  // in the same run.
  run();
  bindings().resetToDefaults();
  for (int runs = 1; runs <= 2; ++runs) {
    SCOPED_TRACE("run " + std::to_string(runs));
    EXPECT_TRUE(whileHeld("p", [&] { return in().actionPressed("Park"); }));
    EXPECT_TRUE(whileHeld("pad rb", [&] { return in().actionPressed("Park"); }));
    EXPECT_FALSE(whileHeld("k", [&] { return in().actionPressed("Park"); }));
    EXPECT_FLOAT_EQ(whileHeld("w", [&] { return in().axis("Vertical"); }), 1.f);
    // 0 is no key's code, so a stored 0 means that neither half holds a choice. The second pass,
    // in a new run, shows that the reset itself was saved.
    EXPECT_EQ(engine_->prefs().getInt("Bind.Park"), 0);
    EXPECT_EQ(bindings().find("Throttle")->keys, (std::vector<std::string>{"up", "w"}));
    run();
  }
}

// A stored choice from before the defaults gave the key to another action gives way, once.
TEST_F(InputBindingsTest, AStoredKeyThatAnotherActionNowHoldsGoesBackToTheDefaults) {
  run();
  // Writing the preferences directly gets round the check in rebind(), which would refuse both
  // keys. That is how a choice stored under older defaults looks to a new run.
  engine_->prefs().setInt("Bind.Brake", eng::keyCode("w"));
  // The shift binds tighter than the "or", so this is "pad x" in the high half and "k" in the low
  // one.
  engine_->prefs().setInt("Bind.Horn", eng::keyCode("pad x") << 16 | eng::keyCode("k"));
  // The capture has to exist before run(), because the lines it waits for are logged while the
  // engine starts.
  eng::LogCapture log;
  run();
  // The two halves are judged separately. Brake's key clashes and goes back to its defaults; Horn
  // loses the button that Reverse holds but keeps "k", which nobody else has.
  EXPECT_EQ(bindings().find("Brake")->keys, (std::vector<std::string>{"down", "s"}));
  EXPECT_EQ(bindings().find("Horn")->keys, (std::vector<std::string>{"k"})) << "no clash: kept";
  EXPECT_TRUE(bindings().find("Horn")->pad.empty()) << "Horn has no default button";
  EXPECT_FLOAT_EQ(whileHeld("w", [&] { return in().axis("Vertical"); }), 1.f);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(
      log.contains("INPUT: Brake's stored W is Throttle's now; Brake is back to its "
                   "default keys"));
  EXPECT_TRUE(
      log.contains("INPUT: Horn's stored X is Reverse's now; Horn is back to its default "
                   "buttons"));
  // A silent second start shows that the choices given up were also removed from the preferences;
  // otherwise both lines would come again. The message's front() is evaluated just when the check
  // fails, that is, when there is a line to show.
  log.clear();
  run();
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// The defaults are data read strictly: any fault refuses the whole file with one line naming it,
// and nothing is bound (the pointer still works).
TEST_F(InputBindingsTest, ADefaultsFileWithAnyFaultIsRefusedWithOneLineNamingIt) {
  // Below the data folder, so TearDown removes it too.
  const fs::path assets = data_ / "assets";
  struct Case {
    const char* file;  // null: no file at all
    const char* says;
  };
  const std::string ok = R"({"name": "Horn", "label": "Horn", "group": "g", "keys": ["h"]})";
  // Kept in a named string because the table stores its c_str(), which must stay valid until the
  // loop is over.
  const std::string twice = R"({"actions": [)" + ok + "," + ok + "]}";
  // Each row has one fault, and `says` is the part of the line that must name it. Actions are
  // counted from 1 here, so "action 2" is the repeated entry. "keys" and "pad" are read
  // separately: "pad a" is refused among the keys and "h" among the buttons. The row with A and B
  // sharing "h" is refused because both are in group "g".
  const Case cases[] = {
      {nullptr, "input-bindings.json"},
      {"[]", "expects an object with one key, \"actions\", a list"},
      {R"({"actions": [], "extra": 1})", "expects an object with one key"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "colour": 1}]})",
       "action 1: unknown key \"colour\""},
      {R"({"actions": [{"label": "Horn", "group": "g"}]})", "action 1: \"name\" must be a text"},
      {R"({"actions": [{"name": "Ho rn", "label": "Horn", "group": "g"}]})",
       "\"name\" must be letters and digits only"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "keys": ["hh"]}]})",
       "\"keys\" holds \"hh\", which is not a bindable key"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "keys": ["pad a"]}]})",
       "which is not a bindable key"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "pad": ["h"]}]})",
       "\"pad\" holds \"h\", which is not a gamepad button"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "keys": ["h", "h"]}]})",
       "\"keys\" names \"h\" twice"},
      {R"({"actions": [{"name": "Horn", "label": "Horn", "group": "g", "value": 1}]})",
       "\"value\" needs an \"axis\""},
      {R"({"actions": [{"name": "Go", "label": "Go", "group": "g", "axis": "Vertical",
           "value": 2}]})",
       "\"value\" must be a number from -1 to 1 other than 0"},
      {twice.c_str(), "action 2: repeats an earlier name"},
      {R"({"actions": [{"name": "A", "label": "A", "group": "g", "keys": ["h"]},
                       {"name": "B", "label": "B", "group": "g", "keys": ["h"]}]})",
       "\"h\" is bound to both A and B of group \"g\""},
      {"{\"actions\": [", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    // Starting from an empty folder keeps the previous row's file from being read, which matters
    // to the row that has no file.
    fs::remove_all(assets);
    fs::create_directories(assets);
    if (c.file) std::ofstream(assets / "input-bindings.json") << c.file;
    eng::LogCapture log;
    run(assets);
    // Fatal if it fails, because the checks below index the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("INPUT: " + (assets / "input-bindings.json").string()),
              std::string::npos)
        << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.says), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("; no keys are bound"), std::string::npos);
    // No action survives, even in the rows where one of the entries is valid: the file counts as a
    // whole.
    EXPECT_TRUE(bindings().actions().empty());
  }
  // Two groups may share a key, and a well-formed file binds what it says.
  fs::remove_all(assets);
  fs::create_directories(assets);
  std::ofstream(assets / "input-bindings.json")
      << R"({"actions": [{"name": "A", "label": "A", "group": "g", "keys": ["h"]},
                         {"name": "B", "label": "B", "group": "other", "keys": ["h"]}]})";
  // A capture of its own, so the lines of the refused files are not counted against this one.
  eng::LogCapture log;
  run(assets);
  EXPECT_TRUE(log.lines().empty());
  // The same two actions on "h" as in the refused row, but in different groups: both are kept.
  EXPECT_EQ(bindings().actions().size(), 2u);
}

// These are the names the refusal messages show, such as Esc and X. The "pad" prefix is dropped
// for most buttons and turns into "D-pad" for the direction, and a key without a special name,
// like "-", stands for itself.
TEST(KeyLabels, ShowKeysAndButtonsAsAPlayerReadsThem) {
  const std::pair<const char*, const char*> cases[] = {{"f", "F"},
                                                       {"escape", "Esc"},
                                                       {"return", "Enter"},
                                                       {"space", "Space"},
                                                       {"left shift", "Left Shift"},
                                                       {"keypad 7", "Keypad 7"},
                                                       {"pageup", "Page Up"},
                                                       {"-", "-"},
                                                       {"pad a", "A"},
                                                       {"pad rb", "RB"},
                                                       {"pad start", "Start"},
                                                       {"pad up", "D-pad Up"},
                                                       {"pad ls", "LS"}};
  for (auto [key, label] : cases) EXPECT_EQ(eng::keyLabel(key), label) << key;
}

// Stored bindings hold codes: a code once given keeps naming the same key.
TEST(KeyCodes, NameTheSameKeysFromOneVersionToTheNext) {
  // If one of these numbers changed, a stored Bind value would silently name another key. The list
  // pins codes across letters, digits, named keys and buttons, and checks them in both directions.
  const std::pair<const char*, int> pinned[] = {{"a", 1},           {"z", 26},     {"0", 27},
                                                {"return", 37},     {"space", 41}, {"up", 73},
                                                {"left shift", 91}, {"pad a", 96}, {"pad rs", 109}};
  for (auto [name, code] : pinned) {
    EXPECT_EQ(eng::keyCode(name), code) << name;
    EXPECT_EQ(eng::keyName(code), name);
  }
  // Code 0 is the answer for a key that cannot be bound, in line with the refusal of F11 above.
  // Going the other way, 0 and 110, one past "pad rs", have no name and give an empty text.
  EXPECT_EQ(eng::keyCode("f11"), 0);
  EXPECT_EQ(eng::keyCode("f12"), 0);
  EXPECT_EQ(eng::keyName(0), "");
  EXPECT_EQ(eng::keyName(110), "");
}

}  // namespace
