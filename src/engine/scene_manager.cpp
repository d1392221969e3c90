#include "platform/scene_manager.h"

#include <thread>
#include <utility>

#include "engine/scene_loader.h"
#include "platform/asset_file.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace eng {

namespace {

// A generator's failure, exception included, refuses the load and leaves the running scene.
bool runGenerator(const SceneGenerator& generator, nlohmann::json& doc, std::string& error) {
  try {
    return generator(doc, error);
  } catch (const std::exception& e) {
    error = std::string("the scene's generator failed: ") + e.what();
    return false;
  }
}

}  // namespace

struct SceneManager::Pending {
  std::shared_ptr<SceneLoad> load;
  long requestFrame = 0;
  bool superseded = false;  ///< a later load was asked for; this one must not win
  std::thread worker;
  std::atomic<bool> parsed{false};
  nlohmann::json doc;
  std::string origin;
  std::string error;
};

SceneManager::SceneManager(Engine& engine)
    : engine_(engine),
      active_(std::make_unique<Scene>(engine, "Empty")),
      persistent_(std::make_unique<Scene>(engine, "SurvivesLoad")) {}

SceneManager::~SceneManager() {
  for (auto& p : async_)
    if (p->worker.joinable()) p->worker.join();
  unloadAll();
  active_.reset();
  persistent_.reset();
}

// One definition per name: the latest source or generator replaces the other.
void SceneManager::addSource(const std::string& name, std::string jsonText) {
  generators_.erase(name);
  sources_[name] = std::move(jsonText);
}

void SceneManager::addGenerator(const std::string& name, SceneGenerator generator) {
  sources_.erase(name);
  generators_[name] = std::move(generator);
}

std::filesystem::path SceneManager::sceneFile(const std::string& name) const {
  return engine_.assetsDir() / "scenes" / (name + ".json");
}

std::optional<std::string> SceneManager::readSource(const std::string& name, std::string& origin,
                                                    std::string& error) const {
  if (auto it = sources_.find(name); it != sources_.end()) {
    origin = "scene \"" + name + "\"";
    return it->second;
  }
  origin = sceneFile(name).string();
  auto file = assetFile(engine_.assetsDir() / "scenes", name, ".json", error);
  if (!file) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec)) {
    error = origin + ": no scene named \"" + name + "\" (expected this file)";
    return std::nullopt;
  }
  return readAssetText(*file, error);
}

bool SceneManager::activate(const std::string& name, const std::string& jsonText,
                            const std::string& origin) {
  nlohmann::json doc;
  std::string error;
  if (!SceneLoader::parseJson(jsonText, origin, doc, error)) {
    Log::error("SCENE: " + error + "; the current scene stays loaded");
    return false;
  }
  return replaceActive(name, doc, origin);
}

bool SceneManager::replaceActive(const std::string& name, const nlohmann::json& doc,
                                 const std::string& origin) {
  auto next = std::make_unique<Scene>(engine_, name);
  SceneLoader loader(engine_, *next);
  std::string error;
  if (!loader.build(doc, origin, error)) {
    Log::error("SCENE: " + error + "; the current scene stays loaded");
    return false;
  }
  // The old scene goes first, so the new scene's creation hooks see only what survives. Its
  // hooks run while it is still the active scene.
  active_->destroyAll();
  active_ = std::move(next);
  loader.activate();
  return true;
}

bool SceneManager::loadImmediately(const std::string& name) {
  if (engine_.inFrame()) {
    // Freeing the scene a pass is walking would pull the floor from under the pass.
    Log::error("SCENE: loadImmediately(\"" + name +
               "\") called during a frame; it loads at the end of the frame instead (use load())");
    load(name);
    return true;
  }
  return loadNow(name);
}

bool SceneManager::loadNow(const std::string& name) {
  if (auto it = generators_.find(name); it != generators_.end()) {
    nlohmann::json doc;
    std::string error;
    if (!runGenerator(it->second, doc, error)) {
      Log::error("SCENE: scene \"" + name + "\": " + error + "; the current scene stays loaded");
      return false;
    }
    return replaceActive(name, doc, "scene \"" + name + "\"");
  }
  std::string origin, error;
  auto text = readSource(name, origin, error);
  if (!text) {
    Log::error("SCENE: " + error);
    return false;
  }
  return activate(name, *text, origin);
}

void SceneManager::unloadAll() {
  // Both scenes stay in place while their hooks run: disable and destroy hooks may look things up.
  active_->destroyAll();
  persistent_->destroyAll();
}

std::shared_ptr<SceneLoad> SceneManager::load(const std::string& name) {
  // The newest request wins: a background load still under way is superseded.
  for (auto& p : async_) p->superseded = true;
  supersedePendingLoad();
  pending_ = std::make_shared<SceneLoad>();
  pending_->name_ = name;
  return pending_;
}

void SceneManager::supersedePendingLoad() {
  if (!pending_) return;
  pending_->failed_ = true;
  pending_->done_ = true;
  pending_.reset();
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(const std::string& name) {
  auto pending = std::make_unique<Pending>();
  pending->load = std::make_shared<SceneLoad>();
  pending->load->name_ = name;
  // A generated scene is built here, on the main thread; a file or source is read here and
  // parsed on the worker.
  std::function<bool(nlohmann::json&, std::string&)> prepare;
  if (auto it = generators_.find(name); it != generators_.end()) {
    pending->origin = "scene \"" + name + "\"";
    auto built = std::make_shared<nlohmann::json>();
    std::string error;
    const bool ok = runGenerator(it->second, *built, error);
    prepare = [built, ok, error = "scene \"" + name + "\": " + error](nlohmann::json& doc,
                                                                      std::string& out) {
      if (!ok) return out = error, false;
      doc = std::move(*built);
      return true;
    };
  } else {
    std::string readError;
    auto text = readSource(name, pending->origin, readError);
    if (!text) {
      Log::error("SCENE: " + readError);
      pending->load->failed_ = true;
      pending->load->done_ = true;
      return pending->load;
    }
    prepare = [source = std::move(*text), origin = pending->origin](nlohmann::json& doc,
                                                                    std::string& error) {
      return SceneLoader::parseJson(source, origin, doc, error);
    };
  }
  for (auto& p : async_) p->superseded = true;
  supersedePendingLoad();
  pending->requestFrame = engine_.time().frameCount();
  Pending* raw = pending.get();
  raw->worker = std::thread([raw, prepare = std::move(prepare)] {
    raw->load->progress_ = 0.1f;
    if (!prepare(raw->doc, raw->error)) raw->doc = nullptr;
    raw->load->progress_ = 0.9f;
    raw->parsed = true;
  });
  auto handle = pending->load;
  async_.push_back(std::move(pending));
  return handle;
}

void SceneManager::applyPendingLoads() {
  // Superseded background loads end without replacing anything.
  for (auto it = async_.begin(); it != async_.end();) {
    Pending& p = **it;
    if (!p.superseded) {
      ++it;
      continue;
    }
    p.worker.join();
    Log::info("SCENE: the background load of \"" + p.load->name_ +
              "\" was replaced by a later load");
    p.load->failed_ = true;
    p.load->done_ = true;
    it = async_.erase(it);
  }
  if (std::shared_ptr<SceneLoad> load = std::exchange(pending_, nullptr)) {
    const bool ok = loadNow(load->name_);
    load->failed_ = !ok;
    load->progress_ = ok ? 1.f : 0.f;
    load->done_ = true;
  }
  if (async_.empty()) return;
  Pending& p = *async_.front();
  // Headless runs wait for the parse one frame after the request, so the frame in which the scene
  // changes never depends on thread timing; a windowed run switches once the parse is done.
  bool ready =
      engine_.config().headless ? engine_.time().frameCount() > p.requestFrame : p.parsed.load();
  if (!ready) return;
  p.worker.join();
  bool ok = false;
  if (p.doc.is_null())
    Log::error("SCENE: " + p.error + "; the current scene stays loaded");
  else
    ok = replaceActive(p.load->name_, p.doc, p.origin);
  p.load->failed_ = !ok;
  p.load->progress_ = ok ? 1.f : p.load->progress_.load();
  p.load->done_ = true;
  async_.erase(async_.begin());
}

}  // namespace eng
