#include "services/sandbox_overlay.h"

#include <fmt/format.h>
#include <cmath>

#include "platform/engine.h"
#include "platform/host/service_backends.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "services/sandbox_overlay_views.h"

namespace eng::sandbox {

// State of the one full-screen ad; its presence in fullScreen_ is what marks an ad as showing. The
// ending starts as Closed, which is what remains if the view is destroyed before a button is
// pressed.
struct AdOverlay::FullScreen {
  FullScreenAd ad;
  views::FullScreenWidgets widgets;
  Ref<GameObject> root;
  double started = 0.0;
  double elapsed = 0.0;
  bool ended = false;  ///< a button was pressed; the ending runs at the next tick
  Ending ending = Ending::Closed;
};

AdOverlay::AdOverlay(Engine& engine) : engine_(engine) {
  root_ = views::makeCanvas(engine.scenes().persistent(), kSortOrder);
}

AdOverlay::~AdOverlay() {
  if (fullScreen_ && fullScreen_->root) InputHold::set(engine_.input(), false);
  if (GameObject* root = root_.get()) root->scene().destroy(root);
}

GameObject* AdOverlay::root() const {
  return root_.get();
}

// A view's widgets are made the first time it shows, so an ad that is never shown puts nothing
// in the scene (and runs that never show one keep the same objects whenever the ads load).
AdOverlay::ViewId AdOverlay::addView(const Label& label, Shape shape, AdPosition position) {
  const ViewId id = nextView_++;
  views_[id] = View{label, shape, position, {}};
  return id;
}

void AdOverlay::setVisible(ViewId view, bool visible) {
  auto it = views_.find(view);
  GameObject* root = root_.get();
  if (it == views_.end() || !root) return;
  View& v = it->second;
  GameObject* o = v.object.get();
  // A hide before the first show creates nothing, and a view whose object was destroyed is built
  // again at the next show.
  if (!o && visible) {
    o = views::makeAdView(*root, v.label, v.shape);
    if (o) views::place(*o, v.position);
    v.object = o;
  }
  if (o) o->setActive(visible);
}

void AdOverlay::move(ViewId view, AdPosition position) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  // Stored even when there is no object yet, so setVisible() places the view correctly when it
  // makes it.
  it->second.position = position;
  if (GameObject* o = it->second.object.get()) views::place(*o, position);
}

void AdOverlay::remove(ViewId view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  if (GameObject* o = it->second.object.get()) o->scene().destroy(o);
  views_.erase(it);
}

bool AdOverlay::visible(ViewId view) const {
  auto it = views_.find(view);
  GameObject* o = it == views_.end() ? nullptr : it->second.object.get();
  return o && o->activeSelf();
}

bool AdOverlay::showFullScreen(FullScreenAd ad, double now) {
  GameObject* root = root_.get();
  if (fullScreen_ || !root) return false;
  views::FullScreenWidgets widgets = views::makeFullScreen(*root, ad.label, ad.kind, ad.skippable);
  // An incomplete set is destroyed before any state is stored or input held, so a refused show
  // leaves nothing behind.
  if (!widgets.complete(ad.kind)) {
    if (widgets.root) widgets.root->scene().destroy(widgets.root);
    return false;
  }
  fullScreen_ = std::make_unique<FullScreen>();
  FullScreen& f = *fullScreen_;
  f.ad = std::move(ad);
  f.started = now;
  f.widgets = widgets;
  f.root = f.widgets.root;
  // The buttons only mark the ending; it runs from tick(), outside the UI pass that fired them.
  // They may outlive the overlay until the end of the frame, hence the watch.
  std::weak_ptr<const int> watch = alive_;
  auto finish = [this, watch](Ending e) {
    // The first press wins; later presses before the next tick do not change the ending.
    if (watch.expired() || !fullScreen_ || fullScreen_->ended) return;
    fullScreen_->ended = true;
    fullScreen_->ending = e;
  };
  f.widgets.body->onClick().addListener([this, watch] {
    if (!watch.expired() && fullScreen_ && fullScreen_->ad.onClick) fullScreen_->ad.onClick();
  });
  // The close button is active only once the full time has passed, so closing a video means it was
  // watched to the end.
  const Ending closing = f.ad.kind == Kind::Video ? Ending::Completed : Ending::Closed;
  f.widgets.close->onClick().addListener([finish, closing] { finish(closing); });
  if (f.widgets.skip) f.widgets.skip->onClick().addListener([finish] { finish(Ending::Skipped); });
  InputHold::set(engine_.input(), true);
  // Run once at once so the close button and the texts are right before the ad is first drawn.
  tick(now);
  return true;
}

void AdOverlay::tick(double now) {
  if (!fullScreen_) return;
  FullScreen& f = *fullScreen_;
  if (!f.root) {
    // Someone destroyed the view: the ad counts as closed.
    f.ended = true;
  }
  if (f.ended) return end(f.ending);
  f.elapsed = std::max(0.0, now - f.started);
  // Rounded up for display: with 5 seconds to show and 1.2 elapsed, 3.8 are left and the text
  // reads "Close in 4".
  const double left = std::max(0.0, f.ad.seconds - f.elapsed);
  const bool over = left <= 0.0;
  f.widgets.close->gameObject().setActive(over);
  if (f.ad.kind == Kind::Interstitial) {
    f.widgets.countdown->setText(over ? "" : fmt::format("Close in {}", int(std::ceil(left))));
    return;
  }
  const double shown = std::min(f.elapsed, f.ad.seconds);
  f.widgets.progress->setFillAmount(float(shown / f.ad.seconds));
  // The position rounds down and the length up: 12.7 of 29.5 seconds reads "0:12 / 0:30".
  const int at = int(shown), length = int(std::ceil(f.ad.seconds));
  f.widgets.clock->setText(
      fmt::format("{}:{:02} / {}:{:02}", at / 60, at % 60, length / 60, length % 60));
  if (f.widgets.skip) f.widgets.skip->gameObject().setActive(!over);
}

void AdOverlay::end(Ending ending) {
  // Taken out first, so onEnding may call showFullScreen() again, which refuses while fullScreen_
  // is set. The input hold is released before the callback for the same reason: released
  // afterwards, it would undo the hold of an ad started there.
  std::unique_ptr<FullScreen> f = std::move(fullScreen_);
  if (GameObject* o = f->root.get()) o->scene().destroy(o);
  InputHold::set(engine_.input(), false);
  if (f->ad.onEnding) f->ad.onEnding(ending);
}

}  // namespace eng::sandbox
