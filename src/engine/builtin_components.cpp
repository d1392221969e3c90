#include "engine/builtin_components.h"

#include "platform/reflect.h"

namespace eng {

void registerBuiltinComponents(Registry& registry) {
  (void)registry;
}

}  // namespace eng
