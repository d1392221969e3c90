/// The package's dashboard display: speed and engine-speed needles, gear and speed texts, and the
/// indicator, headlight, ABS, ESP and park lamps, drawn with UI widgets from the DashboardReadout
/// of a DashboardSource (the game's dashboard model). Holds Refs only; a missing piece is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/vehicle_controls.h"

namespace vehiclekit {

/// A needle is an object whose local z angle (degrees, counter-clockwise) gives its turn; UI rects
/// do not rotate, so its child images are laid out as beads along that direction from its centre.
/// The display turns rpmNeedle and speedNeedle itself; `needles` are turned by someone else (the
/// game's fuel and heat needles) and only drawn.
class DashboardDisplay : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<DashboardDisplay>& t);

  /// The object carrying the DashboardSource; empty: the first one found in the scene. With no
  /// source at all (a scene without the game's dashboard model), the first player vehicle found
  /// in the scene is read directly, and kept for as long as it stays the player's.
  eng::Ref<eng::GameObject> source;
  eng::Ref<eng::GameObject> rpmNeedle, speedNeedle;
  std::vector<eng::Ref<eng::GameObject>> needles;
  float rpmPerDegree = 50.f;      ///< engine speed per degree of rpmNeedle turn
  float kmhPerDegree = 0.75f;     ///< road speed per degree of speedNeedle turn
  float needleRestAngle = 135.f;  ///< where a needle at angle 0 points, counter-clockwise from up
  float beadSpacing = 14.f;       ///< reference units between beads
  eng::Ref<eng::Text> gearText, speedText;
  eng::Ref<eng::Image> leftIndicatorLamp, rightIndicatorLamp, headlightLamp, absLamp, espLamp,
      parkLamp;
  eng::Color dimColor{0.25f, 0.25f, 0.25f, 1.f};
  float blinkPeriod = 0.8f;  ///< seconds of real time per indicator on/off cycle

  /// The gear as the display writes it, agreeing with the lever: "P" in park, "R" with reverse
  /// selected, else the forward gear 1, 2, ...
  static std::string gearLabel(const DashboardReadout& r);
  /// What a vehicle itself tells the display, for scenes without a dashboard model.
  static DashboardReadout readoutOf(const VehicleController& v);
  /// The readout shown in the last frame.
  const DashboardReadout& shown() const { return shown_; }

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  DashboardSource* findSource();
  const VehicleController* findPlayer();
  void lamp(eng::Image* image, std::size_t slot, bool lit);
  void layBeads(eng::GameObject* needle) const;

  eng::Ref<eng::Component> sourceComponent_;
  eng::Ref<VehicleController> player_;
  long nextSearchFrame_ = 0;
  // What the last search that found nothing saw: it is not repeated until either changes.
  std::uint64_t searchedStamp_ = ~std::uint64_t{0};
  const eng::GameObject* searchedSource_ = nullptr;
  DashboardReadout shown_;
  std::vector<eng::Color> litColors_;  ///< each lamp's scene colour, used while lit
};

}  // namespace vehiclekit
