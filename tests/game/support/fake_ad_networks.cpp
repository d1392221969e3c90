/*
 * Holds the parts of the recording networks that keep state between calls. A video show parks its
 * result callback until a test ends it, while a display interstitial counts its shows in the
 * network that created it, which must outlive it.
 */
#include "game/support/fake_ad_networks.h"

#include <algorithm>
#include <stdexcept>

namespace test {

int RecordingMediation::count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void RecordingVideo::show(const std::string& placement,
                          std::function<void(eng::VideoShowResult)> onResult) {
  if (throwOnShow) throw std::runtime_error("video network fell over");
  shows.push_back(placement);
  pending_ = std::move(onResult);
}

void RecordingVideo::finishVideo(eng::VideoShowResult result) {
  // The callback is taken out and the slot cleared before it runs, so a handler that starts
  // another show can park a new callback without losing it.
  auto done = std::move(pending_);
  pending_ = nullptr;
  if (done) done(result);
}

void RecordingVideo::finishVideoTwice(eng::VideoShowResult result) {
  auto done = std::move(pending_);
  pending_ = nullptr;
  if (!done) return;
  done(result);
  done(result);
}

namespace {

class FakeInterstitial final : public eng::DisplayInterstitial {
 public:
  explicit FakeInterstitial(RecordingDisplay& owner) : owner_(owner) {}
  // Copies the flag at load time; changing loadSucceeds later affects only the next load.
  void load() override { loaded_ = owner_.loadSucceeds; }
  bool isLoaded() const override { return loaded_; }
  void show() override {
    ++owner_.shown;
    loaded_ = false;
  }
  void setOnClosed(std::function<void()> onClosed) override { owner_.lastOnClosed = onClosed; }

 private:
  RecordingDisplay& owner_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<eng::DisplayInterstitial> RecordingDisplay::createInterstitial(
    const std::string& id) {
  ++created;
  ids.push_back(id);
  return std::make_unique<FakeInterstitial>(*this);
}

}  // namespace test
