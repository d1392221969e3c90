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
#include "platform/ui_build.h"

namespace {

using eng::ui::at;
using eng::ui::span;

constexpr int kSortOrder = 2000;  // above the ads' overlay
constexpr double kRefreshSeconds = 0.25;
constexpr std::size_t kPreferenceLines = 16;
constexpr eng::Color kWhite = eng::Color::white();
constexpr eng::Color kDim{0.75f, 0.8f, 0.85f, 1.f};
constexpr eng::Color kButton{0.22f, 0.26f, 0.32f, 1.f};

eng::SandboxControls* controls(const eng::Component& c) {
  return c.engine().services().get<eng::SandboxControls>();
}

std::string lines(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& l : list) (out += l) += '\n';
  return out;
}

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

void DebugConsole::awake() {
  std::weak_ptr<Tail> tail = tail_;
  sink_ = eng::Log::addSink([tail](const eng::LogEntry& e) {
    auto t = tail.lock();
    if (!t) return;
    static constexpr const char* kLevels[] = {"", "E ", "X "};
    std::lock_guard lock(t->mutex);
    t->lines.push_back(kLevels[static_cast<int>(e.level)] + eng::logText(e.text, 110));
    if (t->lines.size() > kLogLines) t->lines.pop_front();
  });
  build();
}

void DebugConsole::onDestroy() {
  if (sink_ >= 0) eng::Log::removeSink(sink_);
  sink_ = -1;
}

bool DebugConsole::isOpen() const {
  eng::GameObject* panel = panel_.get();
  return panel && panel->activeSelf();
}

void DebugConsole::Toggle() {
  eng::GameObject* panel = panel_.get();
  if (!panel) return;
  panel->setActive(!panel->activeSelf());
  if (panel->activeSelf()) refresh();
}

void DebugConsole::update() {
  if (engine().input().keyPressed(kToggleKey)) Toggle();
  const double now = engine().time().realtimeSinceStartup();
  if (!isOpen() || now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshSeconds;
  refresh();
}

void DebugConsole::build() {
  using namespace eng::ui;
  eng::GameObject& root = gameObject();
  auto* canvas = root.addComponent<eng::Canvas>();
  canvas->setReferenceResolution({1280.f, 720.f});
  canvas->setMatchWidthOrHeight(1.f);
  canvas->setSortOrder(kSortOrder);

  eng::GameObject* panel = node(root, "Panel", span({0, 0}, {1, 1}, 16, 16, 16, 16));
  paint(*panel, {0.04f, 0.05f, 0.07f, 0.9f});
  panel_ = panel;
  write(*panel, "Title", span({0, 1}, {1, 1}, 16, 16, -40, 8), "Debug console (F1)", 20,
        eng::TextAlignment::MiddleLeft, kWhite, true);

  eng::GameObject* left = node(*panel, "Left", span({0, 0}, {0.58f, 1}, 16, 8, 16, 52));
  eng::GameObject* right = node(*panel, "Right", span({0.58f, 0}, {1, 1}, 8, 16, 16, 52));
  auto heading = [&](eng::GameObject& column, const char* name, float top) {
    write(column, std::string(name) + " title", span({0, 1}, {1, 1}, 0, 0, -(top + 22), top), name,
          15, eng::TextAlignment::MiddleLeft, eng::Color::yellow(), true);
  };
  auto block = [&](eng::GameObject& column, const char* name, float top, float height) {
    return write(column, name, span({0, 1}, {1, 1}, 0, 0, -(top + height), top), "", 12,
                 eng::TextAlignment::UpperLeft, kDim);
  };

  heading(*left, "Ad placements", 0);
  placementsText_ = block(*left, "Placements", 24, 230);
  float y = 262;
  for (eng::AdNetworkKind n : eng::kAdNetworks) {
    const std::string name(eng::adNetworkName(n));
    write(*left, name, at({0, 1}, {0, -y}, {110, 30}, {0, 1}), name, 14,
          eng::TextAlignment::MiddleLeft, kWhite, true);
    struct Action {
      const char* caption;
      float width;
      std::function<void()> run;
    };
    eng::Ref<DebugConsole> self(this);
    const Action actions[] = {{"Fill", 96,
                               [self, n] {
                                 if (self) setFill(controls(*self), n, 1.0);
                               }},
                              {"No fill", 96,
                               [self, n] {
                                 if (self) setFill(controls(*self), n, 0.0);
                               }},
                              {"Fail next load", 150, [self, n] {
                                 if (!self) return;
                                 if (auto* c = controls(*self)) c->failNextLoad(n);
                               }}};
    float x = 116;
    for (const Action& a : actions) {
      button(*left, name + " " + a.caption, at({0, 1}, {x, -y}, {a.width, 30}, {0, 1}), "rounded",
             kButton, a.caption, 13, kWhite)
          ->onClick()
          .addListener(a.run);
      x += a.width + 8;
    }
    y += 38;
  }
  heading(*left, "Log", y + 6);
  logText_ = block(*left, "Log lines", y + 30, 12 * 16);

  heading(*right, "Preferences", 0);
  prefsText_ = block(*right, "Preference values", 24, 270);
  heading(*right, "Remote flags", 300);
  flagsText_ = block(*right, "Flag values", 324, 220);
  eng::Ref<DebugConsole> self(this);
  button(*right, "Push message", at({0, 0}, {0, 0}, {200, 34}), "rounded", kButton,
         "Deliver a push message", 13, kWhite)
      ->onClick()
      .addListener([self] {
        if (!self) return;
        if (auto* c = controls(*self)) c->deliverTestMessage();
      });
  button(*right, "Caught exception", at({0, 0}, {210, 0}, {200, 34}), "rounded", kButton,
         "Raise a caught exception", 13, kWhite)
      ->onClick()
      .addListener([] {
        if (AdsManager* ads = AdsManager::Instance()) ads->LogCaughtException();
      });
  panel->setActive(false);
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
        if (p.placement == "interstitial" && p.adUnitId == ads->interstitialID_Mediation)
          retry = ads->interstitialRetryIn();
        if (p.placement == "rewarded" && p.adUnitId == ads->rewardedID_Mediation)
          retry = ads->rewardedRetryIn();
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
  {
    std::lock_guard lock(tail_->mutex);
    out.assign(tail_->lines.begin(), tail_->lines.end());
  }
  if (eng::Text* t = logText_.get()) t->setText(lines(out));

  out.clear();
  const auto prefs = engine().prefs().describe();
  for (std::size_t i = 0; i < prefs.size() && i < kPreferenceLines; ++i)
    out.push_back(eng::logText(prefs[i].first, 40) + " = " + prefs[i].second);
  if (prefs.size() > kPreferenceLines)
    out.push_back(fmt::format("... {} more", prefs.size() - kPreferenceLines));
  if (eng::Text* t = prefsText_.get()) t->setText(lines(out));

  out.clear();
  for (std::string_view key : game::remote_keys::kAll)
    out.push_back(std::string(key) + " = \"" +
                  eng::logText(game::readRemoteText(engine(), key), 40) + "\"");
  if (eng::Text* t = flagsText_.get()) t->setText(lines(out));
}

void game::installDebugConsole(eng::Engine& engine) {
  const auto* s = engine.services().get<eng::Settings>();
  if (!s || !s->debugConsole) return;
  eng::Scene& persistent = engine.scenes().persistent();
  if (persistent.findObjectOfType<DebugConsole>(true)) return;
  persistent.createObject("DebugConsole")->addComponent<DebugConsole>();
}
