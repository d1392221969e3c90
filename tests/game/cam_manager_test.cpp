// CamManager on a scene of four view rigs, each with a camera mount, a driver figure, a main
// camera and one orbit view whose rotation the manager resets. Each case starts on a live view,
// runs operations and checks which rig is live, the index, the driver and the camera's mount.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/presentation/cam_manager.h"
#include "game/presentation/orbit_camera.h"
#include "game/support/game_fixture.h"
#include "platform/object.h"

namespace {

// Views 0..3 under "Views"; the tunnel list is views 0, 1 and 3. View 3's rig carries the orbit.
std::string sceneJson(const std::string& managerFields) {
  std::string rigs;
  for (int i = 0; i < 4; ++i) {
    std::string extra =
        i == 3
            ? R"(, "components": [{"type": "CustomCamOrbit", "fields": {"defaultRotationReferance": "Rest"}}])"
            : "";
    rigs += std::string(i ? "," : "") + R"({"name": "V)" + std::to_string(i) + R"(", "active": )" +
            (i == 0 ? "true" : "false") + extra + R"(, "position": [)" + std::to_string(10 * i) +
            R"(, 0, 0], "children": [{"name": "Mount"}]})";
  }
  return R"({"objects": [
    {"name": "Rest", "rotation": [10, 20, 0]},
    {"name": "Views", "children": [)" +
         rigs + R"(]},
    {"name": "Driver", "active": false},
    {"name": "MainCamera", "position": [0, 5, -5]},
    {"name": "Cams", "components": [{"type": "CamManager", "fields": {)" +
         managerFields + R"(}}]}]})";
}

// Rig and mount lists are paired by position. In the tunnel lists position 2 means view 3, so a
// position there is not the same as a view index; the operations have to translate between the
// two, and view 2 has no tunnel position.
const char* kFields = R"(
  "allCameras": ["Views/V0", "Views/V1", "Views/V2", "Views/V3"],
  "allActualCameras": ["Views/V0/Mount", "Views/V1/Mount", "Views/V2/Mount", "Views/V3/Mount"],
  "tunnelCameras": ["Views/V0", "Views/V1", "Views/V3"],
  "tunnelActualCameras": ["Views/V0/Mount", "Views/V1/Mount", "Views/V3/Mount"],
  "driverCharacter": "Driver", "mainCamera": "MainCamera")";

// The manager finds the current view by the rigs' active flags and also keeps currentCamIndex, so
// a test normally brings both into agreement with liveOn() before it sends operations through
// run(). Each run() ends with one frame, and the state is read after that.
class CamManagerTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // RotateIt is static and outlasts a test, so it is cleared here before the scene is loaded.
    CustomCamOrbit::RotateIt = false;
    start();
    ASSERT_TRUE(h().loadJson("Cams", sceneJson(kFields)));
    h().step();
    cams = get<CamManager>("Cams");
    camera = h().object("MainCamera");
  }
  /// Makes view `v` the only live one, as a player who got there by switching would have it.
  void liveOn(int v) {
    // The state is written directly and not through the manager, so a case can start on its view
    // without relying on switchCam(). Flags, index and camera parent are set together to give one
    // consistent state.
    for (int i = 0; i < 4; ++i) h().object("Views/V" + std::to_string(i))->setActive(i == v);
    cams->currentCamIndex = v;
    camera->transform().setParent(h().object("Views/V" + std::to_string(v) + "/Mount"));
  }
  void run(const std::string& op) {
    if (op == "switch")
      cams->switchCam();
    else if (op == "in")
      cams->inToTheTunnel();
    else if (op == "out")
      cams->outOfTheTunnel();
    else if (op == "reset")
      cams->reset();
    else
      FAIL() << op;
    h().step();
  }
  std::vector<int> liveViews() {
    std::vector<int> live;
    for (int i = 0; i < 4; ++i)
      if (h().object("Views/V" + std::to_string(i))->activeSelf()) live.push_back(i);
    return live;
  }
  CamManager* cams = nullptr;
  eng::GameObject* camera = nullptr;  ///< no longer a root once the manager has moved it
};

TEST_F(CamManagerTest, StartUsesTheDefaultViewAndRegistersTheManager) {
  EXPECT_EQ(cams->currentCamIndex, 0);
  EXPECT_EQ(CamManager::instance(), cams);
  EXPECT_EQ(liveViews(), std::vector<int>{0}) << "start switches no rig";
}

// One row of the sequence table: the state to start from, the operations in order, and what must
// hold after the last of them. live needs at least one entry, because the check of the camera
// mount takes its front.
struct Case {
  const char* name;
  int startView;
  std::vector<std::string> ops;
  std::vector<int> live;  ///< rigs whose own active flag is set afterwards
  int index;              ///< currentCamIndex afterwards
  bool driver;
  bool tunnel;
};

TEST_F(CamManagerTest, OperationSequences) {
  // Outside the tunnel a switch goes 0, 1, 2, 3, 0 and shows the driver on views 1 and 3; inside
  // it goes 0, 1, 3, 0. Entering on view 2 moves to view 1 and remembers 2, so "in", "switch",
  // "out" passes through 1, 3 and 2. The driver stays shown from view 3, since leaving does not
  // touch it. The same steps from view 0 pass through 0, 1 and 1: the tunnel choice is kept.
  const Case cases[] = {
      {"one switch from view 0", 0, {"switch"}, {1}, 1, true, false},
      {"two switches", 0, {"switch", "switch"}, {2}, 2, false, false},
      {"three switches", 0, {"switch", "switch", "switch"}, {3}, 3, true, false},
      {"four switches wrap to view 0",
       0,
       {"switch", "switch", "switch", "switch"},
       {0},
       0,
       false,
       false},
      {"tunnel entry on view 0 keeps it", 0, {"in"}, {0}, 0, false, true},
      {"tunnel entry on view 1 keeps it", 1, {"in"}, {1}, 1, false, true},
      {"tunnel entry on view 3 keeps it", 3, {"in"}, {3}, 3, false, true},
      {"tunnel entry on view 2 forces view 1, driver untouched", 2, {"in"}, {1}, 1, false, true},
      {"tunnel position 2 is recorded as 3", 0, {"in", "switch", "switch"}, {3}, 3, true, true},
      {"tunnel list wraps to position 0",
       0,
       {"in", "switch", "switch", "switch"},
       {0},
       0,
       false,
       true},
      {"leaving after entering on view 2 brings view 2 back",
       2,
       {"in", "switch", "out"},
       {2},
       2,
       true,
       false},
      {"leaving after entering on 0 keeps the tunnel choice 1",
       0,
       {"in", "switch", "out"},
       {1},
       1,
       true,
       false},
      {"leaving after entering on 0 maps tunnel position 2 to view 3",
       0,
       {"in", "switch", "switch", "out"},
       {3},
       3,
       true,
       false},
      {"leaving without entering re-activates the current view", 1, {"out"}, {1}, 1, false, false},
      {"reset inside the tunnel keeps tunnel mode", 3, {"in", "reset"}, {0}, 0, false, true},
      {"reset from view 2", 2, {"reset"}, {0}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one scene, and reset() leaves isTunnel as it is, so the tunnel state and the
    // driver are put back by hand. liveOn() restores the rest.
    cams->isTunnel = false;
    cams->camIndexBeforeTunnel = 0;
    h().object("Driver")->setActive(false);
    liveOn(c.startView);
    for (const std::string& op : c.ops) run(op);
    EXPECT_EQ(liveViews(), c.live);
    EXPECT_EQ(cams->currentCamIndex, c.index);
    EXPECT_EQ(h().object("Driver")->activeSelf(), c.driver);
    EXPECT_EQ(cams->isTunnel, c.tunnel);
    const std::string mount = "Views/V" + std::to_string(c.live.front()) + "/Mount";
    EXPECT_EQ(camera->transform().parent(), h().object(mount));
  }
}

TEST_F(CamManagerTest, SwitchWithNoLiveRigOnlySetsTheDriverFromTheUnchangedIndex) {
  liveOn(1);
  // The index and the camera stay on view 1, but with its rig switched off there is no live rig to
  // move on from. The driver is still set, and index 1 is a view that shows it.
  h().object("Views/V1")->setActive(false);
  run("switch");
  EXPECT_TRUE(liveViews().empty());
  EXPECT_EQ(cams->currentCamIndex, 1);
  EXPECT_TRUE(h().object("Driver")->activeSelf());
  EXPECT_EQ(camera->transform().parent(), h().object("Views/V1/Mount")) << "the camera stays put";
}

TEST_F(CamManagerTest, AttachingKeepsTheCameraWorldPoseAndEveryViewChangeResetsTheOrbit) {
  // The switch hangs the camera on the mount of view 1 at x = 10. If its local position were kept
  // instead of its world position, it would jump by 10 units.
  const glm::vec3 before = camera->transform().position();
  eng::GameObject* orbit = h().object("Views/V3");
  orbit->transform().setLocalEulerAngles({0.f, 90.f, 0.f});
  run("switch");
  EXPECT_NEAR(glm::distance(camera->transform().position(), before), 0.f, 1e-4f);
  const glm::quat rest = h().object("Rest")->transform().localRotation();
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(orbit->transform().localRotation(), rest)), 1.f, 1e-5f)
      << "inactive orbit views are reset too";
}

TEST_F(CamManagerTest, RotateItSetsTheSharedOrbitSwitchAndLogs) {
  cams->rotateIt(true);
  EXPECT_TRUE(CustomCamOrbit::RotateIt);
  cams->rotateIt(false);
  EXPECT_FALSE(CustomCamOrbit::RotateIt);
  EXPECT_EQ(h().log().count("rotate It clicked"), 2);
}

TEST_F(CamManagerTest, LogLinesOfTheTunnelOperations) {
  liveOn(2);
  // Clearing after liveOn() leaves just the lines of the next operation, which are compared as a
  // complete list. The odd spacing and capitals are part of what is checked.
  h().log().clear();
  run("in");
  const std::vector<std::string> expected = {"into the tunnel",
                                             "auto switch tunnel",
                                             "Current Cam Index: 2",
                                             "i :0",
                                             "i :1",
                                             "i :2",
                                             "i :3",
                                             "cam INdex one"};
  EXPECT_EQ(h().log().lines(), expected);
  h().log().clear();
  run("switch");
  EXPECT_EQ(h().log().lines(), (std::vector<std::string>{"switch Cam", "i :1"}));
  h().log().clear();
  run("out");
  EXPECT_EQ(h().log().lines(), (std::vector<std::string>{"out oF Tunnel", "auto switch tunnel",
                                                         "i :0", "i :1", "i :2", "i :3"}));
}

TEST_F(CamManagerTest, SceneListsTooShortForTheOperationsRefuseTheScene) {
  struct Bad {
    const char* fields;
    const char* names;
  };
  // The second row has a tunnel but a single view, while entering the tunnel can force view 1. The
  // third has three tunnel positions and two views, while position 2 is recorded as index 3. The
  // fourth asks for index 1 in a list of one.
  const Bad cases[] = {
      {R"("allCameras": ["Views/V0", "Views/V1"], "allActualCameras": ["Views/V0/Mount"])",
       "field allActualCameras"},
      {R"("tunnelCameras": ["Views/V0"], "allCameras": ["Views/V0"], "allActualCameras": ["Views/V0/Mount"], "tunnelActualCameras": ["Views/V0/Mount"])",
       "field allCameras"},
      {R"("allCameras": ["Views/V0", "Views/V1"], "allActualCameras": ["Views/V0/Mount", "Views/V1/Mount"], "tunnelCameras": ["Views/V0", "Views/V1", "Views/V1"], "tunnelActualCameras": ["Views/V0/Mount", "Views/V1/Mount", "Views/V1/Mount"])",
       "field allCameras"},
      {R"("allCameras": ["Views/V0"], "allActualCameras": ["Views/V0/Mount"], "defaultCamIndex": 1)",
       "field defaultCamIndex"},
      {R"("tunnelCameras": ["Views/V0"])", "field tunnelActualCameras"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.fields);
    // Two rows expect the same field name, so a message left over from the row before could
    // satisfy the check if the log were not cleared.
    h().log().clear();
    EXPECT_FALSE(h().loadJson("Bad", sceneJson(b.fields)));
    EXPECT_TRUE(h().log().contains(b.names));
  }
}

}  // namespace
