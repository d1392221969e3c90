/*
 * Hands one registry to each subsystem's registration function in turn; the engine's constructor
 * does this before it creates the scene manager.
 */
#include "engine/builtin_components.h"

#include "platform/animator.h"
#include "platform/audio_source.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace eng {

void registerBuiltinComponents(Registry& registry) {
  registerPhysicsComponents(registry);
  registerUiComponents(registry);
  registerAudioComponents(registry);
  registerRenderComponents(registry);
  registerAnimationComponents(registry);
}

}  // namespace eng
