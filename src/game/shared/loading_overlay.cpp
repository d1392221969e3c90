/*
 * Ends a failed scene load by dropping the caller's pointer, so a repeated call finds null and
 * returns false.
 */
#include "game/shared/loading_overlay.h"

#include "platform/object.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

namespace game {

bool closeFailedLoad(std::shared_ptr<eng::SceneLoad>& load, eng::GameObject* overlay,
                     eng::Slider* bar) {
  if (!load || !load->failed()) return false;
  load.reset();
  if (overlay) overlay->setActive(false);
  if (bar) bar->setValue(bar->minValue());
  return true;
}

}  // namespace game
