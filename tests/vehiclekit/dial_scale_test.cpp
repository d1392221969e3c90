// The dashboard display's dials read as a player reads them: the figures stand where the needle
// points at their value, the needle is one bar turned with it, each needle may rest where its
// dial wants it, and the lever's P, R and D light as the readout's lever stands.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/harness.h"
#include "vehiclekit/dashboard_display.h"
#include "vehiclekit/dial_scale.h"

namespace {

using vehiclekit::DashboardReadout;
using vehiclekit::DialScale;
using vehiclekit::GearSelector;

// Takes the vehicle's place: a component the display's search can find, which hands back whatever
// the test last wrote to readout. It has no fields for a scene to fill, so reflect stays empty.
struct FixedSource : eng::Component, vehiclekit::DashboardSource {
  static void reflect(eng::TypeBuilder<FixedSource>&) {}
  DashboardReadout dashboardReadout() const override { return readout; }
  DashboardReadout readout;
};

// Scale, Needle and Bar recur under several parents, so the full path tells them apart. The speed
// scale runs to 240 in steps of 40, which at 0.9 km/h a degree spans about 267 degrees; the
// engine's runs to 7000 at 26 rpm a degree, about 269. P, R and D have three different colours,
// none equal to dimColor, so a lit letter can be told from a dimmed one.
const char* kScene =
    R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
  {"name": "Dash", "components": [{"type": "RectTransform"},
    {"type": "DashboardDisplay", "fields": {"speedNeedle": "Canvas/Dash/Speed/Needle",
       "rpmNeedle": "Canvas/Dash/Rpm/Needle", "needles": ["Canvas/Dash/Fuel"], "needleRests": [90],
       "kmhPerDegree": 0.9, "rpmPerDegree": 26, "beadSpacing": 8,
       "parkGearLamp": "Canvas/Dash/P", "reverseGearLamp": "Canvas/Dash/R",
       "driveGearLamp": "Canvas/Dash/D", "dimColor": [0.3, 0.3, 0.3, 1]}}],
   "children": [
    {"name": "Speed", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [230, 230]}}],
     "children": [
      {"name": "Scale", "components": [{"type": "RectTransform"}, {"type": "DialScale", "fields": {
         "display": "Canvas/Dash", "to": 240, "step": 40, "radius": 80}}]},
      {"name": "Needle", "components": [{"type": "RectTransform"}, {"type": "Image"}], "children": [
        {"name": "Bar", "components": [{"type": "RectTransform", "fields": {"pivot": [0.5, 0],
           "sizeDelta": [6, 90]}}, {"type": "Image"}]}]}]},
    {"name": "Rpm", "children": [
      {"name": "Scale", "components": [{"type": "RectTransform"}, {"type": "DialScale", "fields": {
         "display": "Canvas/Dash", "quantity": "rpm", "to": 7000, "step": 1000, "divisor": 1000,
         "tickLength": 0}}]},
      {"name": "Needle", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "Fuel", "components": [{"type": "RectTransform"}, {"type": "Image"}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "P", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"color": [0, 0, 1, 1]}}]},
    {"name": "R", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"color": [1, 0.5, 0, 1]}}]},
    {"name": "D", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"color": [0, 1, 0, 1]}}]}
  ]}]}]})";

class Dials : public ::testing::Test {
 protected:
  // The component types must be registered before loadJson meets their names. The source is added
  // after the load, so the display has to find it by a later search.
  void SetUp() override {
    test::HarnessOptions options;
    options.setup = [](eng::Engine& e) {
      vehiclekit::registerVehicleComponents(e.registry());
      vehiclekit::registerVehicleUiComponents(e.registry());
    };
    h_ = std::make_unique<test::Harness>(options);
    ASSERT_TRUE(h_->loadJson("Dash", kScene));
    source_ = h_->scene().createObject("Model")->addComponent<FixedSource>();
    h_->step(31);  // the display finds the model at its next search
  }
  // Null for a path that names nothing, which the tests use to show that a figure or tick was not
  // made.
  eng::GameObject* object(const std::string& path) { return h_->object("Canvas/Dash/" + path); }
  // The object must exist and carry a RectTransform, as neither is checked here.
  glm::vec2 at(const std::string& path) {
    return object(path)->getComponent<eng::RectTransform>()->anchoredPosition();
  }
  std::unique_ptr<test::Harness> h_;
  // Borrowed: the Model object in the harness's scene holds the component, so the pointer is good
  // no longer than h_ is.
  FixedSource* source_ = nullptr;
};

// Unit vector for an angle counted anticlockwise from straight up: 0 gives (0, 1) and 90 gives
// (-1, 0), to the left.
glm::vec2 towards(float degrees) {
  const float a = glm::radians(degrees);
  return {-std::sin(a), std::cos(a)};
}

TEST_F(Dials, TheFiguresStandWhereTheNeedlePointsAtTheirValue) {
  const char* speeds[] = {"0", "40", "80", "120", "160", "200", "240"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(speeds[i]);
    eng::GameObject* figure = object("Speed/Scale/Figure" + std::to_string(i));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getComponent<eng::Text>()->text(), speeds[i]);
    ASSERT_NE(object("Speed/Scale/Tick" + std::to_string(i)), nullptr);

    // Figure i stands for 40 * i km/h, so i = 3 puts the needle at 120. The display turns its
    // needles during a frame, hence the step before the bar's position is read.
    source_->readout.KMH = 40.f * static_cast<float>(i);
    h_->step();
    const glm::vec2 bar = at("Speed/Needle/Bar");
    // The dot product of two unit vectors is the cosine of the angle between them: above 0.9999
    // they lie within about 0.8 of a degree.
    EXPECT_GT(
        glm::dot(glm::normalize(bar), glm::normalize(at("Speed/Scale/Figure" + std::to_string(i)))),
        0.9999f)
        << "the needle points at the figure";
    EXPECT_NEAR(glm::length(at("Speed/Scale/Figure" + std::to_string(i))), 80.f, 1e-3f);
    // The bar stands on the needle's centre, turned with it.
    const float turn = object("Speed/Needle/Bar")->getComponent<eng::Image>()->rotation();
    // A bar carried round the centre without being turned to match would pass the direction check
    // above and fail here.
    EXPECT_GT(glm::dot(towards(turn), glm::normalize(bar)), 0.9999f);
  }
  // 240 / 40 + 1 makes seven figures, numbered 0 to 6.
  EXPECT_EQ(object("Speed/Scale/Figure7"), nullptr);
  // The engine speed reads in thousands, with no ticks asked for.
  EXPECT_EQ(object("Rpm/Scale/Figure7")->getComponent<eng::Text>()->text(), "7");
  EXPECT_EQ(object("Rpm/Scale/Tick0"), nullptr);
}

TEST_F(Dials, ANeedleOfItsOwnRestsWhereItsDialSays) {
  // Unturned, the fuel needle points at its own rest of 90 degrees: to the left.
  EXPECT_GT(glm::dot(glm::normalize(at("Fuel/Bar")), glm::vec2(-1, 0)), 0.9999f);
  EXPECT_NEAR(object("Fuel/Bar")->getComponent<eng::Image>()->rotation(), 90.f, 1e-3f);
}

TEST_F(Dials, TheLeverLightsItsLetterAndDimsTheOthers) {
  struct Case {
    GearSelector lever;
    const char* lit;
  } cases[] = {{GearSelector::Drive, "D"},
               {GearSelector::Reverse, "R"},
               {GearSelector::Park, "P"},
               {GearSelector::Drive, "D"}};
  const eng::Color dim{0.3f, 0.3f, 0.3f, 1.f};
  // In the order of letters below, and equal to the Text colours in kScene: change one and the
  // other must follow.
  const eng::Color lit[] = {{0, 0, 1, 1}, {1, 0.5f, 0, 1}, {0, 1, 0, 1}};
  // Drive comes first and last: the two rounds between dim its letter, so the last one shows that
  // the letter's own colour comes back after dimColor has replaced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lit);
    source_->readout.lever = c.lever;
    h_->step();
    const char* letters[] = {"P", "R", "D"};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(object(letters[i])->getComponent<eng::Text>()->color(),
                std::string(letters[i]) == c.lit ? lit[i] : dim)
          << letters[i];
  }
}

TEST(DialScaleData, ABadQuantityOrAScaleOfTooManyFiguresIsRefused) {
  struct Case {
    const char* fields;
    const char* says;
  } cases[] = {{R"("quantity": "fuel")", "field quantity"},
               {R"("step": 0)", "fields to, step"},
               {R"("to": 100000, "step": 1)", "at most 100 figures"},
               {R"("divisor": 0)", "field divisor"}};
  for (const Case& c : cases) {
    // A harness for each case, so that the log searched below holds no message from an earlier
    // one.
    test::HarnessOptions options;
    options.setup = [](eng::Engine& e) { vehiclekit::registerVehicleUiComponents(e.registry()); };
    test::Harness h(options);
    EXPECT_FALSE(h.loadJson("Bad", std::string(R"({"objects": [{"name": "S", "components": [
        {"type": "DialScale", "fields": {)") +
                                       c.fields + "}}]}]}"));
    EXPECT_TRUE(h.log().contains(c.says)) << c.fields;
  }
}

}  // namespace
