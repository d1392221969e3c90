#include "vehiclekit/dashboard_display.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace vehiclekit {
namespace {

void turn(eng::GameObject* needle, float zDegrees) {
  if (!needle) return;
  glm::vec3 e = needle->transform().localEulerAngles();
  e.z = zDegrees;
  needle->transform().setLocalEulerAngles(e);
}

}  // namespace

void DashboardDisplay::reflect(eng::TypeBuilder<DashboardDisplay>& t) {
  t.field("source", &DashboardDisplay::source)
      .field("rpmNeedle", &DashboardDisplay::rpmNeedle)
      .field("speedNeedle", &DashboardDisplay::speedNeedle)
      .field("needles", &DashboardDisplay::needles)
      .field("rpmPerDegree", &DashboardDisplay::rpmPerDegree)
      .field("kmhPerDegree", &DashboardDisplay::kmhPerDegree)
      .field("needleRestAngle", &DashboardDisplay::needleRestAngle)
      .field("beadSpacing", &DashboardDisplay::beadSpacing)
      .field("gearText", &DashboardDisplay::gearText)
      .field("speedText", &DashboardDisplay::speedText)
      .field("leftIndicatorLamp", &DashboardDisplay::leftIndicatorLamp)
      .field("rightIndicatorLamp", &DashboardDisplay::rightIndicatorLamp)
      .field("headlightLamp", &DashboardDisplay::headlightLamp)
      .field("absLamp", &DashboardDisplay::absLamp)
      .field("espLamp", &DashboardDisplay::espLamp)
      .field("parkLamp", &DashboardDisplay::parkLamp)
      .field("dimColor", &DashboardDisplay::dimColor)
      .field("blinkPeriod", &DashboardDisplay::blinkPeriod);
}

// The lever's position first, as the gear buttons show it: a shift under way already reads as
// its target, and one that leaves reverse shows the first forward gear it is heading for.
std::string DashboardDisplay::gearLabel(const DashboardReadout& r) {
  if (r.parkGear) return "P";
  if (r.direction < 0) return "R";
  return std::to_string(std::max(0, static_cast<int>(std::lround(r.Gear))) + 1);
}

void DashboardDisplay::start() {
  // The order of this list fixes the slot numbers that lateUpdate() passes to lamp().
  for (auto* lampRef :
       {&leftIndicatorLamp, &rightIndicatorLamp, &headlightLamp, &absLamp, &espLamp, &parkLamp}) {
    eng::Image* image = lampRef->get();
    // A missing lamp still takes a slot, otherwise the later lamps would get their neighbour's
    // colour.
    litColors_.push_back(image ? image->color() : eng::Color::white());
  }
}

// The source is looked up until found, then kept: a dashboard model that appears later (its panel
// switched on after the display) is still picked up.
DashboardSource* DashboardDisplay::findSource() {
  // A scene without a source is searched again only now and then, and only once something was
  // added or removed since the last search: the search visits every component of the scene.
  const eng::GameObject* named = source.get();
  // A found source skips the search altogether. Otherwise searches lie at least 30 frames apart:
  // one at frame 100 allows the next at 130.
  if (!sourceComponent_.get() && engine().time().frameCount() >= nextSearchFrame_) {
    nextSearchFrame_ = engine().time().frameCount() + 30;
    if (eng::Scene::structureStamp() == searchedStamp_ && named == searchedSource_)
      return nullptr;  // the same scene as at the last search, which found nothing
    // Stamp and named object are stored before the search, so a failed one is remembered and not
    // repeated on an unchanged scene.
    searchedStamp_ = eng::Scene::structureStamp();
    searchedSource_ = named;
    std::vector<eng::Component*> candidates;
    if (eng::GameObject* o = source.get())
      for (auto& c : o->components()) candidates.push_back(c.get());
    else
      candidates = engine().findObjectsOfType<eng::Component>(true);
    for (eng::Component* c : candidates)
      if (dynamic_cast<DashboardSource*>(c)) {
        sourceComponent_ = c;
        break;
      }
  }
  // The reference is held as a Component, so the interface is cast out again on each call; an
  // empty reference gives null.
  return dynamic_cast<DashboardSource*>(sourceComponent_.get());
}

void DashboardDisplay::lamp(eng::Image* image, std::size_t slot, bool lit) {
  // Until start() has filled litColors_ the slot test fails, so a lamp cannot lose its scene
  // colour before it is recorded.
  if (!image || slot >= litColors_.size()) return;
  image->setColor(lit ? litColors_[slot] : dimColor);
}

void DashboardDisplay::layBeads(eng::GameObject* needle) const {
  if (!needle) return;
  // With the default rest angle of 135, 3000 rpm at 50 per degree turns the needle to -60, so the
  // beads point 75 degrees counter-clockwise from up, which is left and slightly upwards.
  float a = glm::radians(needle->transform().localEulerAngles().z + needleRestAngle);
  glm::vec2 along{-std::sin(a), std::cos(a)};  // counter-clockwise from up
  int i = 0;
  for (eng::GameObject* bead : needle->transform().children()) {
    auto* rect = bead->getComponent<eng::RectTransform>();
    if (!rect) continue;
    rect->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The counter rises before use, so the first bead sits one spacing from the centre. Children
    // without a RectTransform were skipped above and leave no gap.
    rect->setAnchoredPosition(along * (beadSpacing * static_cast<float>(++i)));
  }
}

DashboardReadout DashboardDisplay::readoutOf(const VehicleController& v) {
  DashboardReadout r;
  r.RPM = v.engineRPM();
  r.KMH = v.speedKmh();
  r.direction = v.direction();
  r.Gear = static_cast<float>(v.currentGear());
  r.NGear = v.changingGear();
  r.parkGear = v.gearSelector() == GearSelector::Park;
  r.ABS = v.absActing();
  r.ESP = v.espActing();
  r.Park = v.handbrakeInput() > 0.1f;
  r.Headlights = v.lowBeam() || v.highBeam();
  r.indicators = v.indicators();
  return r;
}

// Kept while it stays the player's: the search visits every object of the scene, every frame.
const VehicleController* DashboardDisplay::findPlayer() {
  auto isPlayer = [](const VehicleController& v) {
    return v.gameObject().activeInHierarchy() && v.canControl() && !v.aiDriven() && !v.isMainMenu;
  };
  // The cached vehicle is tested again on each call, so one that is switched off or handed to the
  // AI is dropped and a new search begins.
  if (const VehicleController* v = player_.get(); v && isPlayer(*v)) return v;
  player_ = nullptr;
  for (VehicleController* v : engine().findObjectsOfType<VehicleController>())
    if (isPlayer(*v)) {
      player_ = v;
      break;
    }
  return player_.get();
}

void DashboardDisplay::lateUpdate() {
  if (DashboardSource* src = findSource()) {
    shown_ = src->dashboardReadout();
  } else {
    const VehicleController* player = findPlayer();
    // With nothing to read, the widgets keep what they showed last.
    if (!player) return;
    shown_ = readoutOf(*player);
  }

  // Positive angles run counter-clockwise, so the minus sign makes a rising value turn the needle
  // clockwise.
  turn(rpmNeedle.get(), -(shown_.RPM / rpmPerDegree));
  turn(speedNeedle.get(), -(shown_.KMH / kmhPerDegree));
  layBeads(rpmNeedle.get());
  layBeads(speedNeedle.get());
  // These needles get beads only; their angle is read as someone else left it.
  for (auto& n : needles) layBeads(n.get());

  if (eng::Text* t = gearText.get()) t->setText(gearLabel(shown_));
  if (eng::Text* t = speedText.get())
    t->setText(std::to_string(static_cast<int>(std::lround(shown_.KMH))));

  const double period = blinkPeriod > 0.f ? blinkPeriod : 1.0;
  // Lit for the first half of each period: with 0.8 s, time 1.0 leaves 0.2 and is on, time 1.3
  // leaves 0.5 and is off. Both sides share this phase, so in All mode they blink together.
  const bool blinkOn = std::fmod(engine().time().realtimeSinceStartup(), period) < period * 0.5;
  const bool left =
      shown_.indicators == IndicatorMode::Left || shown_.indicators == IndicatorMode::All;
  const bool right =
      shown_.indicators == IndicatorMode::Right || shown_.indicators == IndicatorMode::All;
  lamp(leftIndicatorLamp.get(), 0, left && blinkOn);
  lamp(rightIndicatorLamp.get(), 1, right && blinkOn);
  lamp(headlightLamp.get(), 2, shown_.Headlights);
  lamp(absLamp.get(), 3, shown_.ABS);
  lamp(espLamp.get(), 4, shown_.ESP);
  lamp(parkLamp.get(), 5, shown_.Park);
}

}  // namespace vehiclekit
