/*
 * Ties the folder's component classes to the names that scene files use for them, and lets a
 * caller pick a camera view by number. Registration has to come before a scene naming these
 * components is loaded. View selection works on a running scene instead, by finding its CamManager
 * and driving it through reset and switchCam.
 */
#include "game/presentation/install.h"

#include "game/presentation/animated_props.h"
#include "game/presentation/audio_manager.h"
#include "game/presentation/cabin_view.h"
#include "game/presentation/cam_manager.h"
#include "game/presentation/control_scheme_mark.h"
#include "game/presentation/key_shortcut.h"
#include "game/presentation/look_at.h"
#include "game/presentation/orbit_camera.h"
#include "game/presentation/parking_chase.h"
#include "game/presentation/portrait_layout.h"
#include "game/presentation/station_cameras.h"
#include "game/presentation/top_view.h"
#include "game/presentation/vehicle_rig.h"
#include "platform/engine.h"

namespace game::presentation {

void registerComponents(eng::Registry& r) {
  r.add<CamManager>("CamManager");
  r.add<CustomCamOrbit>("CustomCamOrbit");
  r.add<SwitchCamera>("SwitchCamera");
  r.add<stickWithIt>("stickWithIt");
  r.add<stickWithIt1>("stickWithIt1");
  r.add<LookAt>("LookAt");
  r.add<Cam2Follow>("Cam2Follow");
  r.add<VehicleRig>("VehicleRig");
  r.add<MountEase>("MountEase");
  r.add<TopView>("TopView");
  r.add<ParkingChase>("ParkingChase");
  r.add<PortraitLayout>("PortraitLayout");
  r.add<CabinView>("CabinView");
  r.add<SimpleRotator>("SimpleRotator");
  r.add<scrollTexture>("scrollTexture");
  r.add<Blob>("Blob");
  r.add<AudioManager>("AudioManager");
  r.add<KeyShortcut>("KeyShortcut");
  r.add<ControlSchemeMark>("ControlSchemeMark");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
}

// Resets first so that the presses start from the default view. The loop makes at most as many
// presses as there are cameras, so a number the cycle does not reach ends in false instead of
// looping forever.
bool selectView(eng::Engine& engine, int view) {
  CamManager* cams = engine.findObjectOfType<CamManager>();
  if (!cams) return false;
  cams->reset();
  for (std::size_t i = 0; i < cams->allCameras.size() && cams->currentCamIndex != view; ++i)
    cams->switchCam();
  return cams->currentCamIndex == view;
}

}  // namespace game::presentation
