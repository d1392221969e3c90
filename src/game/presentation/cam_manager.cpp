/*
 * Changes the view by switching one camera rig off and another on, then moving the single main
 * camera under the mount at the same position in a parallel list. There is one pair of lists for
 * normal driving and one for tunnels, and isTunnel picks the pair that switchCam cycles through.
 * Tunnel entry and exit both go through autoSwitchInTunnel, which reads isTunnel, so the flag must
 * be set before that call. Between calls currentCamIndex is kept in terms of allCameras, even
 * after a switch inside a tunnel.
 */
#include "game/presentation/cam_manager.h"

#include <string>

#include "game/presentation/orbit_camera.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"

namespace {

// Views that tunnel entry leaves as they are; another one, such as 2, is replaced by view 1.
bool isInsideView(int index) {
  return index == 0 || index == 1 || index == 3;
}

void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

}  // namespace

void CamManager::reflect(eng::TypeBuilder<CamManager>& t) {
  t.field("isTunnel", &CamManager::isTunnel)
      .field("defaultCamIndex", &CamManager::defaultCamIndex)
      .field("currentCamIndex", &CamManager::currentCamIndex)
      .field("camIndexBeforeTunnel", &CamManager::camIndexBeforeTunnel)
      .field("allCameras", &CamManager::allCameras)
      .field("allActualCameras", &CamManager::allActualCameras)
      .field("tunnelCameras", &CamManager::tunnelCameras)
      .field("tunnelActualCameras", &CamManager::tunnelActualCameras)
      .field("currentCamera", &CamManager::currentCamera)
      .field("driverCharacter", &CamManager::driverCharacter)
      .field("mainCamera", &CamManager::mainCamera)
      .validate(&CamManager::validate)
      .op("switchCam", &CamManager::switchCam)
      .op("autoSwitchInTunnel", &CamManager::autoSwitchInTunnel)
      .op("inToTheTunnel", &CamManager::inToTheTunnel)
      .op("outOfTheTunnel", &CamManager::outOfTheTunnel)
      .op("reset", &CamManager::reset)
      .op("rotateIt", &CamManager::rotateIt);
}

// The positions the operations reach: every mount list covers its rig list, the default view is a
// rig, tunnel entry can force view 1 and tunnel position 2 is carried back as view 3.
bool CamManager::validate(const CamManager& c, std::string& error) {
  const int all = static_cast<int>(c.allCameras.size());
  const int tunnel = static_cast<int>(c.tunnelCameras.size());
  // Each failing check uses the comma operator: it fills in the error text, then returns false, so
  // the first broken rule is the one reported.
  if (c.allActualCameras.size() < c.allCameras.size())
    return error = "field allActualCameras: needs a mount for each of the " + std::to_string(all) +
                   " allCameras",
           false;
  if (c.tunnelActualCameras.size() < c.tunnelCameras.size())
    return error = "field tunnelActualCameras: needs a mount for each of the " +
                   std::to_string(tunnel) + " tunnelCameras",
           false;
  if (all > 0 && (c.defaultCamIndex < 0 || c.defaultCamIndex >= all))
    return error = "field defaultCamIndex: " + std::to_string(c.defaultCamIndex) +
                   " is not a position in allCameras",
           false;
  if (tunnel > 0 && all < 2)
    return error =
               "field allCameras: tunnel entry can force view 1, so at least two views are "
               "needed",
           false;
  if (tunnel >= 3 && all < 4)
    return error =
               "field allCameras: tunnel position 2 stands for view 3, so at least four views "
               "are needed",
           false;
  return true;
}

// Sets the index but switches no rig on, so the active states saved in the scene decide the view
// until an operation runs.
void CamManager::start() {
  _instance = this;
  currentCamIndex = defaultCamIndex;
}

void CamManager::resetOrbits() {
  for (CustomCamOrbit* orbit : engine().findObjectsOfType<CustomCamOrbit>(true))
    orbit->resetRotation();
}

void CamManager::attachMainCamera(eng::GameObject* mount) {
  eng::GameObject* camera = mainCamera.get();
  if (!camera || !mount) {
    eng::Log::error("GAME: CamManager: " + std::string(camera ? "a camera mount" : "mainCamera") +
                    " is not set; the view is unchanged");
    return;
  }
  camera->transform().setParent(mount, true);
}

// The index must fit both lists, and this is checked before anything changes. A null mount is not
// a failure here: the rig still goes on, attachMainCamera logs the problem and leaves the main
// camera where it was, and the result is true.
bool CamManager::goLive(const std::vector<eng::Ref<eng::GameObject>>& rigs,
                        const std::vector<eng::Ref<eng::GameObject>>& mounts, int index) {
  if (index < 0 || index >= static_cast<int>(rigs.size()) ||
      index >= static_cast<int>(mounts.size())) {
    eng::Log::error("GAME: CamManager: view " + std::to_string(index) +
                    " is not in the scene's camera lists; no view switched on");
    return false;
  }
  currentCamera = rigs[index];
  setActive(currentCamera, true);
  attachMainCamera(mounts[index].get());
  return true;
}

void CamManager::deactivateAll(bool logEach) {
  for (std::size_t i = 0; i < allCameras.size(); ++i) {
    if (logEach) eng::Log::info("i :" + std::to_string(i));
    setActive(allCameras[i], false);
  }
}

void CamManager::switchCam() {
  resetOrbits();
  eng::Log::info("switch Cam");
  const auto& rigs = isTunnel ? tunnelCameras : allCameras;
  const auto& mounts = isTunnel ? tunnelActualCameras : allActualCameras;
  // The current view is found by which rig is active, not by currentCamIndex, which may hold the
  // translated tunnel value. With four rigs and rig 3 active, (3 + 1) % 4 gives 0, so the cycle
  // wraps. If no rig is active, no view changes.
  for (std::size_t i = 0; i < rigs.size(); ++i) {
    eng::GameObject* rig = rigs[i].get();
    if (!rig || !rig->activeSelf()) continue;
    eng::Log::info("i :" + std::to_string(i));
    rig->setActive(false);
    currentCamIndex = static_cast<int>((i + 1) % rigs.size());
    goLive(rigs, mounts, currentCamIndex);
    // Translated after goLive, which needs the real list position. With three tunnel rigs and rig
    // 1 active, position 2 goes live and is then stored as 3, which also keeps the driver
    // character on below.
    if (isTunnel && currentCamIndex == 2) currentCamIndex = 3;
    // Without this the loop would reach the rig just switched on at i + 1 and move on from it as
    // well.
    break;
  }
  setActive(driverCharacter, currentCamIndex == 1 || currentCamIndex == 3);
}

void CamManager::autoSwitchInTunnel() {
  eng::Log::info("auto switch tunnel");
  if (isTunnel) {
    eng::Log::info("Current Cam Index: " + std::to_string(currentCamIndex));
    // Saved before view 1 can overwrite it, since the exit branch needs the view held at entry.
    // Entering on 2 saves 2, forces 1 and returns to 2. Entering on 0 and choosing 3 inside leaves
    // on 3.
    camIndexBeforeTunnel = currentCamIndex;
    resetOrbits();
    if (isInsideView(currentCamIndex)) return;
    deactivateAll(true);
    eng::Log::info("cam INdex one");
    currentCamIndex = 1;
    goLive(allCameras, allActualCameras, 1);
    return;
  }
  resetOrbits();
  deactivateAll(true);
  // A view that tunnel entry replaced comes back; otherwise the last choice inside the tunnel.
  if (!isInsideView(camIndexBeforeTunnel)) currentCamIndex = camIndexBeforeTunnel;
  goLive(allCameras, allActualCameras, currentCamIndex);
}

void CamManager::inToTheTunnel() {
  eng::Log::info("into the tunnel");
  startRoutine(tunnelEntry());
}

// All the work is done before the wait, and nothing follows it, so the wait delays no part of the
// switch.
eng::Routine CamManager::tunnelEntry() {
  isTunnel = true;
  autoSwitchInTunnel();
  co_await eng::WaitRealtime{0.f};
}

void CamManager::outOfTheTunnel() {
  eng::Log::info("out oF Tunnel");
  isTunnel = false;
  autoSwitchInTunnel();
}

// Rigs go off before the default index is checked, so a bad index leaves every rig in allCameras
// off and currentCamIndex unchanged. The tunnel flag is not touched.
void CamManager::reset() {
  for (auto& rig : allCameras) setActive(rig, false);
  resetOrbits();
  if (defaultCamIndex < 0 || defaultCamIndex >= static_cast<int>(allCameras.size()) ||
      defaultCamIndex >= static_cast<int>(allActualCameras.size())) {
    eng::Log::error("GAME: CamManager: defaultCamIndex " + std::to_string(defaultCamIndex) +
                    " is not in the scene's camera lists; no view switched on");
    return;
  }
  setActive(allCameras[defaultCamIndex], true);
  currentCamIndex = defaultCamIndex;
  attachMainCamera(allActualCameras[defaultCamIndex].get());
}

void CamManager::rotateIt(bool on) {
  eng::Log::info("rotate It clicked");
  // The flag belongs to the class, so one call sets it for all orbit cameras together.
  CustomCamOrbit::RotateIt = on;
}
