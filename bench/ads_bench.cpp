// What the sandbox ads cost a headless frame: the networks' tick and the overlay's widgets in the
// UI pass, with nothing shown, with the banner and the medium rectangle shown, and with a
// full-screen video playing. The engine runs on an empty scene in a fresh folder under /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/host/service_backends.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "services/sandbox_mediation.h"
#include "services/sandbox_services.h"
#include "services/sandbox_video.h"

namespace fs = std::filesystem;

namespace {

enum class Ads { None, Idle, Banners, Video };

class AdsFixture {
 public:
  explicit AdsFixture(Ads ads) {
    eng::setLogEcho(false);
    char tmpl[] = "/tmp/ads-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    eng::EngineConfig config;
    config.dataDir = dir_;
    engine_ = std::make_unique<eng::Engine>(config);
    engine_->scenes().addSource("Empty", R"({"objects": []})");
    engine_->scenes().loadImmediately("Empty");
    if (ads == Ads::None) return;
    eng::Settings settings =
        *eng::loadSettings(engine_->assetsDir(), {}, eng::serviceIdForms()).settings;
    settings.sandbox.video.showSeconds = 600;
    unit_ = eng::sandbox::provideSandboxServices(*engine_, settings);
    auto& mediation = unit_->mediation();
    mediation.setSdkKey(settings.mediation.sdkKey);
    mediation.initialize();
    mediation.createBanner(settings.mediation.bannerId, eng::AdPosition::TopCenter);
    mediation.createMRec(settings.mediation.mediumRectangleId, eng::AdPosition::BottomLeft);
    unit_->video().initialize(settings.video.gameId, true, false, nullptr);
    run(60);
    if (ads == Ads::Banners) {
      mediation.showBanner(settings.mediation.bannerId);
      mediation.showMRec(settings.mediation.mediumRectangleId);
    }
    if (ads == Ads::Video) unit_->video().show("Rewarded_Android", {});
    run(2);
  }
  ~AdsFixture() {
    engine_->services().clear();
    unit_.reset();
    engine_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void run(int frames) {
    eng::EngineHost host(*engine_);
    for (int i = 0; i < frames; ++i) host.frame(1.f / 60.f);
  }

 private:
  fs::path dir_;
  std::unique_ptr<eng::Engine> engine_;
  std::shared_ptr<eng::sandbox::SandboxServices> unit_;
};

void BM_HeadlessFrame(benchmark::State& state) {
  AdsFixture f(static_cast<Ads>(state.range(0)));
  for (auto _ : state) f.run(1);
}

}  // namespace

BENCHMARK(BM_HeadlessFrame)
    ->ArgName("ads")
    ->Arg(int(Ads::None))
    ->Arg(int(Ads::Idle))
    ->Arg(int(Ads::Banners))
    ->Arg(int(Ads::Video));
BENCHMARK_MAIN();
