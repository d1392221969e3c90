/*
 * Builds a headless engine and drives it by hand for tests. Paths are resolved in one place, which
 * the operation, click and tap helpers share. Frames run only through the stepping helpers and
 * tap, so a test must step after a load, call or click to see what later frames do.
 */
#include "support/harness.h"

#include <cstdlib>

#include "platform/reflect.h"
#include "platform/ui.h"

namespace test {

eng::GameObject* findAnyObject(eng::Scene& scene, const std::string& path) {
  std::size_t slash = path.find('/');
  std::string rootName = path.substr(0, slash);
  // Roots may share a name, so a match without the wanted child does not end the search. "A/B/C"
  // looks for "B/C" under each root "A".
  for (eng::GameObject* root : scene.roots()) {
    if (root->name() != rootName) continue;
    if (slash == std::string::npos) return root;
    if (eng::GameObject* found = root->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Harness::Harness(HarnessOptions options) : frameDt_(options.frameDt) {
  eng::setLogEcho(std::getenv("CURBLINE_TEST_ECHO") != nullptr);
  eng::EngineConfig config;
  config.assetsDir = options.assetsDir;
  config.dataDir = dataDir_.path();
  config.headless = true;
  engine_ = std::make_unique<eng::Engine>(config);
  if (options.setup) options.setup(*engine_);
}

Harness::~Harness() = default;

bool Harness::load(const std::string& name) {
  return engine_->scenes().loadImmediately(name);
}

bool Harness::loadJson(const std::string& name, const std::string& jsonText) {
  engine_->scenes().addSource(name, jsonText);
  return load(name);
}

void Harness::step(int frames) {
  for (int i = 0; i < frames; ++i) host().frame(frameDt_);
}

void Harness::stepSeconds(float seconds) {
  // Rounds to the nearest frame: 1 second at 0.02 gives about 50.5, cut to 50, even if the
  // division lands just below 50.
  step(static_cast<int>(seconds / frameDt_ + 0.5f));
}

bool Harness::stepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    step();
  }
  // Checks once more after the last frame; with maxFrames 0 this is the only check.
  return done();
}

eng::GameObject* Harness::object(const std::string& path) const {
  // The current scene wins over the persistent one when both hold the path.
  if (eng::GameObject* o = findAnyObject(engine_->scene(), path)) return o;
  return findAnyObject(engine_->scenes().persistent(), path);
}

bool Harness::call(const std::string& path, const std::string& typeName, const std::string& op,
                   eng::OpArg arg) {
  eng::GameObject* o = object(path);
  const eng::TypeInfo* type = engine_->registry().find(typeName);
  if (!o || !type) return false;
  eng::Component* target = eng::detail::findComponentByType(*o, *type);
  const eng::OpInfo* info = type->op(op);
  if (!target || !info) return false;
  // Compares the declared kind with the index of the alternative held, so both must keep the same
  // order; nothing is converted.
  if (static_cast<int>(info->arg) != static_cast<int>(arg.index())) return false;
  info->call(*target, arg);
  return true;
}

bool Harness::click(const std::string& path) {
  eng::GameObject* o = object(path);
  return o && eng::uiClick(*o);
}

void Harness::tap(const std::string& path) {
  eng::GameObject* o = object(path);
  if (!o) return;
  glm::ivec2 screen{engine_->device().screenWidth(), engine_->device().screenHeight()};
  glm::vec2 at = eng::uiScreenRect(*o, screen).center();
  host().input().setPointer(at, true);
  // The press needs a frame of its own, or the release would overwrite it before the engine saw
  // it.
  host().frame(frameDt_);
  host().input().setPointer(at, false);
  host().frame(frameDt_);
}

}  // namespace test
