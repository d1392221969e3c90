/// DrivingLesson: the first level's lesson, on its plays until it is done: short hints, one at a
/// time and each when it applies: how to drive, then how to reverse, then (near the bay) "park:
/// all four wheels in the yellow bay", then (parked) "shift to P". Finishing the level or pressing
/// Skip ends it and stores "LessonDone" = 1, after which it never shows again; a failed attempt
/// leaves it for the next. It lies on the driving panel and counts in game time. Main thread.
#pragma once

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace eng {
class GameObject;
class PreferencesStore;
}  // namespace eng
namespace Managers {
class GameManager;
}

class DrivingLesson : public eng::Component {
 public:
  enum class Step { Drive, Reverse, Bay, Park, Done };
  static constexpr int kLevel = 0;
  static constexpr float kDriveMetres = 6.f;     ///< driven from the start: the car goes
  static constexpr float kReverseSeconds = 6.f;  ///< the reverse hint stays up unless used
  static constexpr float kBayMetres = 16.f;      ///< the bay hint shows this close to the bay
  static void reflect(eng::TypeBuilder<DrivingLesson>& t);

  /// Whether the lesson runs on `level` with these preferences.
  static bool runsOn(const eng::PreferencesStore& prefs, int level);
  static const char* hint(Step step);

  /// Ends the lesson for good (the Skip button).
  void Skip();
  Step step() const { return step_; }

  eng::Ref<eng::GameObject> box;  ///< the hint's box: shown while a hint applies
  eng::Ref<eng::Text> text;

 protected:
  void start() override;
  void update() override;

 private:
  void show(bool on);
  void advance();
  void finish();

  eng::Ref<Managers::GameManager> gameManager_;
  glm::vec3 from_{0.f};
  Step step_ = Step::Drive;
  float stepFor_ = 0.f;  ///< game time in the current step
};
