/// DialScale: the figures and tick marks round one dial of a DashboardDisplay, made as children
/// of its object when it starts: one every `step` of the dial's quantity from 0 to `to`, where
/// that display's needle points at that value (its calibration and rest angle), the figure
/// divided by `divisor` ("1" to "7" for thousands of rpm). Main thread.
#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace vehiclekit {

class DashboardDisplay;

class DialScale : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<DialScale>& t);
  static bool validate(const DialScale& d, std::string& error);

  /// Degrees counter-clockwise from up where the display's needle for `quantity` points at
  /// `value`.
  static float angleOf(const DashboardDisplay& display, const std::string& quantity, float value);

  eng::Ref<DashboardDisplay> display;
  std::string quantity = "speed";  ///< "speed" (km/h) or "rpm"
  float to = 240.f, step = 40.f, divisor = 1.f;
  float radius = 78.f;  ///< reference units from the dial's centre to a figure's centre
  int fontSize = 26;
  bool bold = true;
  eng::Color color = eng::Color::white();
  float tickRadius = 100.f;  ///< where a tick's centre lies
  float tickLength = 14.f;   ///< 0: no ticks
  float tickWidth = 4.f;

 protected:
  void start() override;
};

}  // namespace vehiclekit
