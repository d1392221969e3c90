/// The package's dashboard display: speed and engine-speed needles, gear and speed texts, the
/// P, R and D of the lever, and the indicator, headlight, ABS, ESP and park lamps, drawn with UI
/// widgets from the DashboardReadout of a DashboardSource (the game's dashboard model); DialScale
/// writes the figures round a dial. Holds Refs only; a missing piece is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/vehicle_controls.h"

namespace vehiclekit {

/// A needle is an object whose local z angle (degrees, counter-clockwise) gives its turn; its child
/// images are laid out along that direction from its centre, `beadSpacing` apart, each turned
/// with it (round beads, or one long bar laid half its length out). The display turns rpmNeedle
/// and speedNeedle itself; `needles` are turned by someone else (the game's fuel and heat
/// needles) and only drawn, each from its own rest angle in `needleRests` where one is given.
class DashboardDisplay : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<DashboardDisplay>& t);

  /// The object carrying the DashboardSource; empty: the first one found in the scene. With no
  /// source at all (a scene without the game's dashboard model), the first player vehicle found
  /// in the scene is read directly, and kept for as long as it stays the player's.
  eng::Ref<eng::GameObject> source;
  eng::Ref<eng::GameObject> rpmNeedle, speedNeedle;
  std::vector<eng::Ref<eng::GameObject>> needles;
  float rpmPerDegree = 50.f;       ///< engine speed per degree of rpmNeedle turn
  float kmhPerDegree = 0.75f;      ///< road speed per degree of speedNeedle turn
  float needleRestAngle = 135.f;   ///< where a needle at angle 0 points, counter-clockwise from up
  std::vector<float> needleRests;  ///< per entry of `needles`; needleRestAngle for those without
  float beadSpacing = 14.f;        ///< reference units between beads
  eng::Ref<eng::Text> gearText, speedText;
  /// Lit in their scene colour while the lever stands there, dimColor otherwise.
  eng::Ref<eng::Text> parkGearLamp, reverseGearLamp, driveGearLamp;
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
  std::vector<eng::Graphic*> lamps() const;
  void lamp(eng::Graphic* graphic, std::size_t slot, bool lit);
  void layBeads(eng::GameObject* needle, float restAngle) const;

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
