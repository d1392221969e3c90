/// The debug console: F1 opens it over the game when the settings switch it on. It shows the
/// tail of the log, the preferences, the remote flags and each ad placement of the sandbox
/// networks (loading, ready, retry in N s), with buttons that force fill or no fill, fail the
/// next load, deliver a push message and raise a caught exception. It reads the sandbox through
/// SandboxControls and shows less when that is not provided. Lives in the surviving scene.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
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
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  /// The log lines the sink collects; the sink may run on any thread.
  struct Tail {
    std::mutex mutex;
    std::deque<std::string> lines;
  };
  void build();
  void refresh();

  std::shared_ptr<Tail> tail_ = std::make_shared<Tail>();
  int sink_ = -1;
  eng::Ref<eng::GameObject> panel_;
  eng::Ref<eng::Text> logText_, prefsText_, flagsText_, placementsText_;
  double nextRefresh_ = 0.0;
};

namespace game {
/// Creates the console in the surviving scene when the settings switch it on; idempotent.
void installDebugConsole(eng::Engine& engine);
}  // namespace game
