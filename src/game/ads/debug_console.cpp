/*
 * Builds a hidden panel from a prefab, ties its buttons to the sandbox networks and the ads
 * manager, and rewrites its four text blocks while it is open. The installer adds the component,
 * whose creation step builds the panel; after that the per-frame update handles the key and the
 * timed refresh. Nothing shown is cached between refreshes: each one reads the placements, log,
 * preferences and flags afresh. Prefab parts are found by path, and a missing one is skipped, so a
 * renamed element goes quiet rather than stopping the console.
 */
#include "game/ads/debug_console.h"

#include <fmt/format.h>
#include <cmath>

#include "game/ads/ads_manager.h"
#include "game/shared/remote_flags.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/log_text.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/sandbox_controls.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

constexpr int kSortOrder = 2000;  // above the ads' overlay
constexpr double kRefreshSeconds = 0.25;
constexpr std::size_t kPreferenceLines = 16;

// Looked up at each use instead of being stored. The result may be null, and callers check it.
eng::SandboxControls* controls(const eng::Component& c) {
  return c.engine().services().get<eng::SandboxControls>();
}

// Each entry ends with a line break, the last one included; an empty list gives an empty string.
std::string lines(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& l : list) (out += l) += '\n';
  return out;
}

template <class T>
T* find(eng::GameObject* root, std::string_view path) {
  // Null means either that the path has no object or that the object lacks a T; callers treat both
  // alike.
  eng::GameObject* o = root->findChild(path);
  return o ? o->getComponent<T>() : nullptr;
}

// Reads the whole behaviour, changes the fill rate and writes it back, so the network's other
// settings survive.
void setFill(eng::SandboxControls* c, eng::AdNetworkKind network, double rate) {
  if (!c) return;
  eng::SandboxAdBehaviour b = c->behaviour(network);
  b.fillRate = rate;
  c->setBehaviour(network, b);
}

}  // namespace

void DebugConsole::reflect(eng::TypeBuilder<DebugConsole>& t) {
  t.op("Toggle", &DebugConsole::Toggle);
}

bool DebugConsole::isOpen() const {
  eng::GameObject* panel = panel_.get();
  return panel && panel->activeSelf();
}

void DebugConsole::Toggle() {
  eng::GameObject* panel = panel_.get();
  if (!panel) return;
  panel->setActive(!panel->activeSelf());
  // Fills the texts at the moment of opening, so the panel does not show old values until the next
  // timed refresh.
  if (panel->activeSelf()) refresh();
}

void DebugConsole::update() {
  if (engine().input().keyPressed(kToggleKey)) Toggle();
  const double now = engine().time().realtimeSinceStartup();
  // The key is read before this test, so a closed console can still be opened. With the 0.25 s
  // interval, a refresh at 10.00 sets the next to 10.25: a frame at 10.10 returns here, and one at
  // 10.26 refreshes and moves it to 10.51.
  if (!isOpen() || now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshSeconds;
  refresh();
}

void DebugConsole::build() {
  eng::GameObject& root = gameObject();
  auto* canvas = root.addComponent<eng::Canvas>();
  canvas->setMatchWidthOrHeight(1.f);
  canvas->setSortOrder(kSortOrder);
  eng::GameObject* panel = scene().instantiate(
      R"({"prefab": "ads/debug_console", "active": false})", &root, "the debug console");
  // Without the prefab panel_ stays empty, and Toggle, isOpen and update then do nothing visible.
  if (!panel) return;
  panel_ = panel;
  auto text = [panel](std::string_view path) { return find<eng::Text>(panel, path); };
  placementsText_ = text("Frame/Left/Placements");
  logText_ = text("Frame/Left/Log lines");
  prefsText_ = text("Frame/Right/Preference values");
  flagsText_ = text("Frame/Right/Flag values");

  eng::Ref<DebugConsole> self(this);
  auto onClick = [panel](std::string_view path, std::function<void()> run) {
    if (auto* b = find<eng::Button>(panel, path)) b->onClick().addListener(std::move(run));
  };
  // Button paths are made from the network's name, so a network added to kAdNetworks needs three
  // prefab buttons named to match, "<name> Fill", "<name> No fill" and "<name> Fail next load".
  for (eng::AdNetworkKind n : eng::kAdNetworks) {
    const std::string name = "Frame/Left/" + std::string(eng::adNetworkName(n));
    onClick(name + " Fill", [self, n] {
      if (self) setFill(controls(*self), n, 1.0);
    });
    onClick(name + " No fill", [self, n] {
      if (self) setFill(controls(*self), n, 0.0);
    });
    onClick(name + " Fail next load", [self, n] {
      if (!self) return;
      if (auto* c = controls(*self)) c->failNextLoad(n);
    });
  }
  onClick("Frame/Right/Push message", [self] {
    if (!self) return;
    if (auto* c = controls(*self)) c->deliverTestMessage();
  });
  // The manager is looked up on the click, not at build time, so the button reaches whichever
  // instance exists then.
  onClick("Frame/Right/Caught exception", [] {
    if (AdsManager* ads = AdsManager::Instance()) ads->LogCaughtException();
  });
}

void DebugConsole::refresh() {
  std::vector<std::string> out;
  if (eng::SandboxControls* c = controls(*this)) {
    AdsManager* ads = AdsManager::Instance();
    for (const eng::PlacementStatus& p : c->placements()) {
      std::string line = fmt::format("{} {} {}: {}", eng::adNetworkName(p.network), p.placement,
                                     eng::logText(p.adUnitId, 40), p.state);
      // The back-off lives in AdsManager: only it knows when the next attempt comes.
      if (ads && p.network == eng::AdNetworkKind::Mediation) {
        std::optional<double> retry;
        // Both the placement name and the ad unit must match, so a retry time is not shown beside
        // another unit of the same kind.
        if (p.placement == "interstitial" && p.adUnitId == ads->interstitialID_Mediation)
          retry = ads->interstitialRetryIn();
        if (p.placement == "rewarded" && p.adUnitId == ads->rewardedID_Mediation)
          retry = ads->rewardedRetryIn();
        // Rounded up, so 3.2 s reads as 4 and a wait of 0.4 s still reads as 1 rather than 0. No
        // pending retry means no suffix.
        if (retry) line += fmt::format(", retry in {} s", int(std::ceil(*retry)));
      }
      out.push_back(line);
    }
    for (eng::AdNetworkKind n : eng::kAdNetworks)
      out.push_back(
          fmt::format("{} fill rate {:.2f}", eng::adNetworkName(n), c->behaviour(n).fillRate));
  } else {
    out.push_back("(these networks offer no sandbox controls)");
  }
  if (eng::Text* t = placementsText_.get()) t->setText(lines(out));

  out.clear();
  for (const eng::LogEntry& e : eng::Log::recent(kLogLines)) {
    // Indexed by the level's numeric value, so this table must keep one entry per log level, in
    // the enum's order.
    static constexpr const char* kLevels[] = {"", "E ", "X "};
    out.push_back(kLevels[static_cast<int>(e.level)] + eng::clipText(e.text, 110));
  }
  if (eng::Text* t = logText_.get()) t->setText(lines(out));

  out.clear();
  const auto prefs = engine().prefs().describe();
  for (std::size_t i = 0; i < prefs.size() && i < kPreferenceLines; ++i)
    out.push_back(eng::logText(prefs[i].first, 40) + " = " + prefs[i].second);
  // With 20 preferences, 16 are listed and this line says "... 4 more"; with exactly 16 it is left
  // out.
  if (prefs.size() > kPreferenceLines)
    out.push_back(fmt::format("... {} more", prefs.size() - kPreferenceLines));
  if (eng::Text* t = prefsText_.get()) t->setText(lines(out));

  out.clear();
  // The quotes make an empty value visible as "".
  for (std::string_view key : game::remote_keys::kAll)
    out.push_back(std::string(key) + " = \"" +
                  eng::logText(game::readRemoteText(engine(), key), 40) + "\"");
  if (eng::Text* t = flagsText_.get()) t->setText(lines(out));
}

void game::installDebugConsole(eng::Engine& engine) {
  const auto* s = engine.services().get<eng::Settings>();
  if (!s || !s->debugConsole) return;
  eng::Scene& persistent = engine.scenes().persistent();
  // A console already in the surviving scene is kept, so installing again adds no second panel or
  // second key handler.
  if (persistent.findObjectOfType<DebugConsole>(true)) return;
  persistent.createObject("DebugConsole")->addComponent<DebugConsole>();
}
