/*
 * Lays out a dial's marks once, at start, as child UI objects that nothing here touches again.
 * start() counts the steps, takes each value's direction from angleOf() and places a figure, and
 * where wanted a tick, along it. validate() bounds the fields that start() divides by and loops
 * over. The display's calibration is read at that moment, so changing it later does not move the
 * marks.
 */
#include "vehiclekit/dial_scale.h"

#include <fmt/format.h>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "vehiclekit/dashboard_display.h"

namespace vehiclekit {

void DialScale::reflect(eng::TypeBuilder<DialScale>& t) {
  t.field("display", &DialScale::display)
      .field("quantity", &DialScale::quantity)
      .field("to", &DialScale::to)
      .field("step", &DialScale::step)
      .field("divisor", &DialScale::divisor)
      .field("radius", &DialScale::radius)
      .field("fontSize", &DialScale::fontSize)
      .field("bold", &DialScale::bold)
      .field("color", &DialScale::color)
      .field("tickRadius", &DialScale::tickRadius)
      .field("tickLength", &DialScale::tickLength)
      .field("tickWidth", &DialScale::tickWidth)
      .validate(&DialScale::validate);
}

// The range tests are written negated so that a NaN, which fails every comparison, is refused as
// well.
bool DialScale::validate(const DialScale& d, std::string& error) {
  if (d.quantity != "speed" && d.quantity != "rpm")
    return error = "field quantity: expected \"speed\" or \"rpm\"", false;
  // A dial of a thousand figures is a typing slip, and every frame would draw them.
  if (!(d.step > 0.f) || !(d.to >= 0.f) || d.to / d.step > 100.f)
    return error = "fields to, step: from 0 to `to` in steps of `step`, at most 100 figures", false;
  if (!(d.divisor > 0.f)) return error = "field divisor: must be above 0", false;
  return true;
}

float DialScale::angleOf(const DashboardDisplay& display, const std::string& quantity,
                         float value) {
  const float perDegree = quantity == "rpm" ? display.rpmPerDegree : display.kmhPerDegree;
  // Larger values turn clockwise, hence the minus: at 0.75 km/h per degree and rest angle 135, 120
  // km/h gives 135 - 160 = -25, just right of straight up.
  return display.needleRestAngle - value / perDegree;
}

void DialScale::start() {
  const DashboardDisplay* d = display.get();
  if (!d) return;
  eng::Scene& scene = gameObject().scene();
  // The small slack keeps the last figure when the division lands a hair under a whole number; the
  // 1 counts the figure at zero, so 240 in steps of 40 makes 7.
  const int count = static_cast<int>(std::floor(to / step + 1e-4f)) + 1;
  for (int i = 0; i < count; ++i) {
    const float value = step * static_cast<float>(i);
    const float degrees = angleOf(*d, quantity, value);
    const float a = glm::radians(degrees);
    // Angles run counter-clockwise from up, so 0 gives (0, 1) and 90 gives (-1, 0), to the left.
    const glm::vec2 along{-std::sin(a), std::cos(a)};

    eng::GameObject* figure = scene.createObject("Figure" + std::to_string(i), &gameObject());
    auto* rect = figure->addComponent<eng::RectTransform>();
    rect->setAnchoredPosition(along * radius);
    rect->setSizeDelta({static_cast<float>(fontSize) * 3.f, static_cast<float>(fontSize) * 1.4f});
    auto* text = figure->addComponent<eng::Text>();
    text->setText(fmt::format("{:g}", value / divisor));
    text->setFontSize(fontSize);
    text->setBold(bold);
    text->setColor(color);
    text->setAlignment(eng::TextAlignment::MiddleCenter);

    if (tickLength <= 0.f) continue;
    eng::GameObject* tick = scene.createObject("Tick" + std::to_string(i), &gameObject());
    auto* tickRect = tick->addComponent<eng::RectTransform>();
    tickRect->setAnchoredPosition(along * tickRadius);
    tickRect->setSizeDelta({tickWidth, tickLength});
    auto* image = tick->addComponent<eng::Image>();
    image->setColor(color);
    image->setRaycastTarget(false);
    // The same angle turns the tick's height, its length, along the radius.
    image->setRotation(degrees);
  }
}

}  // namespace vehiclekit
