/// LevelClicked: a showcase level button with its own lock overlay and loading bar. An accepted
/// click (lock hidden) shows the overlay and loads "Train Selection" in the background; the bar
/// gains 0.2 per second of game time until the load ends, and a failed load closes the overlay.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

class LevelClicked : public eng::Component {
 public:
  LevelClicked() = default;
  static void reflect(eng::TypeBuilder<LevelClicked>& t);

  void OnPointerClick();

  // Editor fields.
  eng::Ref<eng::GameObject> lockObject;
  eng::Ref<eng::GameObject> gameLoading;
  eng::Ref<eng::Slider> loadingSlider;

  /// The background load; null until the first accepted click.
  const std::shared_ptr<eng::SceneLoad>& load() const { return async_; }

 protected:
  void fixedUpdate() override;

 private:
  std::shared_ptr<eng::SceneLoad> async_;
};
