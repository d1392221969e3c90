/// CamManager, the gameplay scene's view switcher: one of several camera rigs is live and the
/// scene's single rendering camera rides on that rig's mount. A button cycles the views, tunnel
/// mouths switch to the tunnel list, reset returns to the default view. Its lists are scene data;
/// the data check refuses lists too short for the positions the operations reach. Main thread.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace eng {
class GameObject;
}

class CamManager : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<CamManager>& t);
  static bool validate(const CamManager& c, std::string& error);

  void switchCam();
  void autoSwitchInTunnel();
  void inToTheTunnel();
  void outOfTheTunnel();
  void reset();
  void rotateIt(bool on);

  /// The manager of the current scene; null before one starts or once it has gone.
  static CamManager* instance() { return _instance.get(); }

  bool isTunnel = false;
  static inline eng::Ref<CamManager> _instance;
  int defaultCamIndex = 0;
  int currentCamIndex = 2;
  int camIndexBeforeTunnel = 0;
  std::vector<eng::Ref<eng::GameObject>> allCameras;
  std::vector<eng::Ref<eng::GameObject>> allActualCameras;
  std::vector<eng::Ref<eng::GameObject>> tunnelCameras;
  std::vector<eng::Ref<eng::GameObject>> tunnelActualCameras;
  eng::Ref<eng::GameObject> currentCamera;
  eng::Ref<eng::GameObject> driverCharacter;
  eng::Ref<eng::GameObject> mainCamera;

 protected:
  void start() override;

 private:
  eng::Routine tunnelEntry();
  void resetOrbits();
  /// Activates rig `index` of `rigs`, puts the main camera on its mount; false (logged) when the
  /// scene's lists do not reach that far.
  bool goLive(const std::vector<eng::Ref<eng::GameObject>>& rigs,
              const std::vector<eng::Ref<eng::GameObject>>& mounts, int index);
  void deactivateAll(bool logEach);
  void attachMainCamera(eng::GameObject* mount);
};
