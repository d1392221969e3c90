/// The debug console: F1 opens it over the game when the settings switch it on. It shows the
/// tail of the log, the preferences, the remote flags and each ad placement of the sandbox
/// networks (loading, ready, retry in N s), with buttons that force fill or no fill, fail the
/// next load, deliver a push message and raise a caught exception. It reads the sandbox through
/// SandboxControls and shows less when that is not provided. Its look is the prefab
/// assets/prefabs/ads/debug_console.json. Lives in the surviving scene.
#pragma once

#include <cstddef>
#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class Text;
}

class DebugConsole : public eng::Component {
 public:
  static constexpr const char* kToggleKey = "f1";
  static constexpr std::size_t kLogLines = 12;
  static void reflect(eng::TypeBuilder<DebugConsole>& t);

  void Toggle();
  bool isOpen() const;

 protected:
  void awake() override { build(); }
  void update() override;

 private:
  void build();
  void refresh();

  eng::Ref<eng::GameObject> panel_;
  eng::Ref<eng::Text> logText_, prefsText_, flagsText_, placementsText_;
  double nextRefresh_ = 0.0;
};

namespace game {
/// Creates the console in the surviving scene when the settings switch it on; idempotent.
void installDebugConsole(eng::Engine& engine);
}  // namespace game
