/*
 * Three ways to put an object on a station. SwitchCamera copies the chosen station's pose to its
 * camera in every update, so the camera follows a moving station; stickWithIt copies a pose once
 * per operation; stickWithIt1 follows a position in every update and leaves rotation alone.
 */
#include "game/presentation/station_cameras.h"

#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"

namespace {

void placeOn(eng::GameObject& mover, const eng::GameObject& station) {
  mover.transform().setPosition(station.transform().position());
  mover.transform().setRotation(station.transform().rotation());
}

}  // namespace

void SwitchCamera::reflect(eng::TypeBuilder<SwitchCamera>& t) {
  t.field("pos", &SwitchCamera::pos)
      .field("cameraMain", &SwitchCamera::cameraMain)
      .field("x", &SwitchCamera::x)
      .op("Switch", &SwitchCamera::Switch);
}

// May leave x at 4; the next update brings it back into range.
void SwitchCamera::Switch() {
  x = x + 1;
}

void SwitchCamera::update() {
  // With x at 4 the camera goes to station 0 in this same frame, and x becomes 0 at the end, so
  // the cycle runs 0, 1, 2, 3, 0.
  const bool onStation = x >= 0 && x <= 3;
  const std::size_t station = onStation ? static_cast<std::size_t>(x) : 0;
  eng::GameObject* camera = cameraMain.get();
  // A list shorter than four or an empty entry gives null, and the camera then keeps its pose for
  // that step.
  eng::GameObject* target = station < pos.size() ? pos[station].get() : nullptr;
  if (camera && target) placeOn(*camera, *target);
  if (!onStation) x = 0;
}

void stickWithIt::reflect(eng::TypeBuilder<stickWithIt>& t) {
  t.notSimulationState()
      .field("targetPosition", &stickWithIt::targetPosition)
      .op("CameraNormalPos", &stickWithIt::CameraNormalPos)
      .op("CameraPassengerDropPos", &stickWithIt::CameraPassengerDropPos);
}

// An interpolation with factor 1 ends exactly on the station, so the move is a placement.
void stickWithIt::moveTo(std::size_t station) {
  eng::GameObject* target =
      station < targetPosition.size() ? targetPosition[station].get() : nullptr;
  // Covers both an index past the list's end and an entry whose object is gone.
  if (!target) {
    eng::Log::error("GAME: stickWithIt: \"" + gameObject().path() + "\" has no station " +
                    std::to_string(station) + "; it stays where it is");
    return;
  }
  transform().setRotation(target->transform().rotation());
  transform().setPosition(target->transform().position());
}

void stickWithIt::CameraNormalPos() {
  moveTo(0);
  eng::Log::info("NormalCamPos01");
}

void stickWithIt::CameraPassengerDropPos() {
  moveTo(1);
}

void stickWithIt1::reflect(eng::TypeBuilder<stickWithIt1>& t) {
  t.notSimulationState()
      .field("targetPosition", &stickWithIt1::targetPosition)
      .field("adjustPosition", &stickWithIt1::adjustPosition);
}

void stickWithIt1::update() {
  // The offset is added along world axes, so it does not swing round when the target turns.
  if (eng::GameObject* target = targetPosition.get())
    transform().setPosition(target->transform().position() + adjustPosition);
}
