/*
 * Builds GameObjects in a Scene from JSON scene, entry and prefab documents. buildObject walks the
 * entries recursively, creating objects and components at once but only queuing their field
 * values. applyFields then writes the queue, so a path in a field can name an object that appears
 * later in the document, and validate runs the component checks last. The scene's lifecycle stays
 * suspended meanwhile, and a failure at any stage discards every object created so far.
 * SceneLoader::build leaves its roots waiting for a separate activate() call, while instantiate
 * activates its object itself.
 */
#include "engine/scene_loader.h"

#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/lifecycle.h"
#include "platform/asset_file.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/json_read.h"
#include "platform/log.h"

namespace eng {
namespace {

using json = nlohmann::json;

// Deeper documents are refused while parsing: the builder recurses once per level of children.
constexpr int kMaxNesting = 64;

// One object under construction: where its field values come from and how its paths resolve.
struct PendingFields {
  GameObject* object;
  Component* component;
  // Borrowed, not owned: it points into the caller's document, prefabDocs_ or overrideFields_,
  // which must all outlive applyFields(). Entries in components_ leave it null because validate()
  // doesn't read it.
  const json* fields;
  GameObject* prefabRoot;  // paths resolve from here; null for scene-level paths
  std::string origin;
};

// Serves a single build: call buildObject() for the entries, then applyFields(), then validate().
// It is also the context handed to each field's apply(), which uses it to turn names and paths
// into objects, clips, types and theme values.
class Builder : public ResolveContext {
 public:
  // `created` belongs to the caller, who needs the list after a failure to discard what was built.
  Builder(Engine& engine, Scene& scene, std::vector<GameObject*>& created)
      : engine_(engine), scene_(scene), created_(created) {}

  /// Builds `entry` under `parent`, or with `overlaid` set applies it to that object, a child a
  /// prefab built, instead of creating one. `survive` receives the entry's surviveLoad mark; null
  /// where the mark is not allowed (children and prefab roots), and then the key is refused.
  GameObject* buildObject(const json& entry, GameObject* parent, GameObject* pathRoot,
                          const std::string& origin, std::string& error, bool* survive,
                          bool anchorsPaths = false, GameObject* overlaid = nullptr);
  bool applyFields(std::string& error);
  /// Runs each built component's data check, after every field is in place.
  bool validate(std::string& error);

  GameObject* findObject(std::string_view path) override;
  AudioClip findClip(std::string_view name) override { return engine_.audio().clip(name); }
  const TypeInfo* findType(std::string_view name) override { return engine_.registry().find(name); }
  const json* themeValue(std::string_view group, std::string_view name, std::string& err) override;

 private:
  bool addComponents(const json& list, GameObject* object, GameObject* prefabRoot,
                     const std::string& origin, std::string& error);
  /// Applies an entry's "overrides" to the objects its prefab built (docs/scene-format.md).
  bool applyOverrides(const json& overrides, GameObject* instance, GameObject* pathRoot,
                      const std::string& origin, std::string& error);

  // The engine, the scene and the created list are held by reference, so they must outlive the
  // builder.
  Engine& engine_;
  Scene& scene_;
  std::vector<GameObject*>& created_;
  // Queue order is precedence: when two entries set the same field of a component, the later one
  // wins.
  std::vector<PendingFields> pending_;
  std::vector<PendingFields> components_;  // every component built, with its file, for validate()
  // Each document sits in its own heap allocation, so pointers into it survive growth of this
  // vector.
  std::vector<std::unique_ptr<json>> prefabDocs_;  // keeps prefab field values alive until applied
  // A deque because emplace_back leaves references to existing elements valid; pending_ holds such
  // pointers.
  std::deque<json> overrideFields_;                // the same for fields named by overrides
  std::vector<std::string> prefabStack_;           // prefabs being expanded, to refuse cycles
  // Set by applyFields() for each queued entry and read by findObject(), so it means something
  // only while fields are being applied.
  GameObject* currentPrefabRoot_ = nullptr;
  std::optional<json> theme_;  // read at the first theme name of this build
  // Kept after a failed read, so each later theme lookup in this build reports the same cause
  // without opening the file again.
  std::string themeError_;
};

std::string objectContext(const std::string& origin, GameObject* object) {
  return origin + ": object \"" + object->path() + "\"";
}

// An absent key counts as success and leaves `out` untouched, so callers preload it with the
// current value. [1, 2] and [1, 2, "3"] are both refused.
bool readVec3(const json& entry, const char* key, glm::vec3& out, std::string& err) {
  if (!entry.contains(key)) return true;
  const json& v = entry[key];
  if (!v.is_array() || v.size() != 3 ||
      !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); })) {
    err = std::string("field \"") + key + "\": expected an array of 3 numbers";
    return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// The keys an entry and an override share: tag, active and the local pose.
bool readObjectKeys(const json& keys, GameObject& object, std::string& err) {
  // Assigning the message and then returning false through the comma operator is the error idiom
  // used across this code; the assignment binds tighter, so the returned value is the last
  // operand.
  if (keys.contains("tag")) {
    if (!keys["tag"].is_string()) return err = "field \"tag\": expected text", false;
    object.setTag(keys["tag"].get<std::string>());
  }
  if (keys.contains("active")) {
    if (!keys["active"].is_boolean())
      return err = "field \"active\": expected true or false", false;
    object.setActive(keys["active"].get<bool>());
  }
  // Starting from the current pose lets a partial overlay work: an entry with only "position"
  // keeps the rotation and scale its prefab gave.
  glm::vec3 position = object.transform().localPosition();
  glm::vec3 euler = object.transform().localEulerAngles();
  glm::vec3 scale = object.transform().localScale();
  // All three vectors are read before any is stored, so a bad "scale" doesn't leave a half-changed
  // pose. Tag and active have already been applied by then.
  if (!readVec3(keys, "position", position, err) || !readVec3(keys, "rotation", euler, err) ||
      !readVec3(keys, "scale", scale, err))
    return false;
  object.transform().setLocalPosition(position);
  // Written only when given, so a rotation that nobody named isn't sent through a round trip of
  // Euler angles.
  if (keys.contains("rotation")) object.transform().setLocalEulerAngles(euler);
  object.transform().setLocalScale(scale);
  return true;
}

// A theme: {"colors": {name: [r, g, b(, a)] each 0..1}, "sizes": {name: int}}.
std::string checkTheme(json& doc) {
  // Returns an empty string when the theme is usable, otherwise a message without the file path,
  // which themeValue() puts in front.
  if (!doc.is_object()) return "a theme is an object with \"colors\" and \"sizes\"";
  for (auto& [key, value] : doc.items()) {
    if (key != "colors" && key != "sizes") return "unknown key \"" + key + "\"";
    if (!value.is_object()) return "\"" + key + "\" must be an object of names";
  }
  // Indexing a missing group inserts a null, and iterating a null visits nothing, so both groups
  // are optional. This insertion is why the document is taken by non-const reference.
  for (auto& [name, c] : doc["colors"].items()) {
    // The type test comes before get<double>(), which would throw on a non-number. [1, 0.5, 0]
    // passes, while [255, 0, 0] fails the range.
    const bool ok = c.is_array() && c.size() >= 3 && c.size() <= 4 &&
                    std::all_of(c.begin(), c.end(), [](const json& e) {
                      return e.is_number() && e.get<double>() >= 0 && e.get<double>() <= 1;
                    });
    if (!ok) return "colour \"" + name + "\": expected [r, g, b] or [r, g, b, a], each 0 to 1";
  }
  // Only JSON integers count as whole: 12 is accepted and 12.0 is refused, because the parser
  // stores the latter as floating point.
  for (auto& [name, n] : doc["sizes"].items())
    if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 10000)
      return "size \"" + name + "\": expected a whole number from 0 to 10000";
  return {};
}

// A key missing from this list fails the load, so a misspelt key is reported instead of ignored. A
// new entry key must be added here as well as handled in buildObject().
const char* const kObjectKeys[] = {"name",     "tag",         "active",     "position",
                                   "rotation", "scale",       "components", "children",
                                   "prefab",   "surviveLoad", "overrides"};
// None of these contains a dot, so they cannot collide with the "<Component>.<field>" keys that
// share the same object.
const char* const kOverrideObjectKeys[] = {"active", "tag", "position", "rotation", "scale"};

// The object comes from one of three sources: the overlaid child, a recursive build of the named
// prefab, or a new object. The remaining keys are then applied the same way to all three, which is
// how a placing entry overlays its prefab. On failure it returns null with `error` set and leaves
// partial objects for the caller to discard through the created list.
GameObject* Builder::buildObject(const json& entry, GameObject* parent, GameObject* pathRoot,
                                 const std::string& origin, std::string& error, bool* survive,
                                 bool anchorsPaths, GameObject* overlaid) {
  // Names the parent because the object itself may not exist yet; messages further down switch to
  // the object's own path.
  std::string where =
      origin + ": object under \"" + (parent ? parent->path() : std::string("<root>")) + "\"";
  if (!entry.is_object()) return error = where + ": expected an object entry", nullptr;
  for (auto& [key, value] : entry.items())
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys))
      return error = where + ": unknown key \"" + key + "\"", nullptr;

  GameObject* object = overlaid;
  if (overlaid) {
    if (entry.contains("prefab"))
      return error = where + ": \"" + overlaid->name() +
                     "\" is a child of the prefab; it cannot be replaced by another prefab",
             nullptr;
  } else if (entry.contains("prefab")) {
    // The prefab's own paths resolve from its root; this entry's overlays resolve like its
    // container (or, where this entry is a variant's root, from that root).
    if (!entry["prefab"].is_string()) return error = where + ": \"prefab\" must be a name", nullptr;
    std::string prefabName = entry["prefab"].get<std::string>();
    // prefabStack_ holds only prefabs whose expansion is still running, so placing one twice side
    // by side is fine. If a places b and b places a, the stack is [a, b] and the message shows "a
    // -> b -> a".
    if (std::find(prefabStack_.begin(), prefabStack_.end(), prefabName) != prefabStack_.end()) {
      std::string chain;
      for (auto& n : prefabStack_) chain += n + " -> ";
      return error = where + ": prefab \"" + prefabName + "\" includes itself (" + chain +
                     prefabName + ")",
             nullptr;
    }
    std::string readError;
    auto prefabFile = assetFile(engine_.assetsDir() / "prefabs", prefabName, ".json", readError);
    if (!prefabFile)
      return error = where + ": prefab \"" + prefabName + "\": " + readError, nullptr;
    std::string prefabPath = prefabFile->string();
    auto doc = std::make_unique<json>();
    if (!SceneLoader::readJson(prefabPath, *doc, readError))
      return error = where + ": prefab \"" + prefabName + "\": " + readError, nullptr;
    // Taken before the unique_ptr is moved away; the move transfers ownership but not the
    // document's address. Queued fields will point into this document, so it has to stay in
    // prefabDocs_ until they are applied.
    const json* prefabEntry = doc.get();
    prefabDocs_.push_back(std::move(doc));
    // A prefab whose root places another prefab is a variant of it; the cycle check above
    // covers variants too.
    prefabStack_.push_back(prefabName);
    // The prefab is built completely first, so its fields are queued ahead of this entry's and
    // lose to them. The null survive pointer refuses "surviveLoad" inside a prefab file, and the
    // final true anchors the file's paths at its own root. The nested call records the new object
    // in created_, so nothing is pushed here.
    object = buildObject(*prefabEntry, parent, nullptr, prefabPath, error, nullptr, true);
    prefabStack_.pop_back();
    if (!object) return nullptr;
  } else {
    // A name is required only for a new object; an entry that places a prefab may omit it and keep
    // the name from the prefab.
    if (!entry.contains("name") || !entry["name"].is_string())
      return error = where + ": every object needs a \"name\" text", nullptr;
    object = scene_.createObject(entry["name"].get<std::string>(), parent);
    created_.push_back(object);
  }
  // A prefab's root, a variant's included: its own paths resolve from itself.
  if (anchorsPaths) pathRoot = object;

  // Renames a placed prefab's root. For a new or overlaid object it sets the name already there.
  if (entry.contains("name")) {
    if (!entry["name"].is_string()) return error = where + ": \"name\" must be text", nullptr;
    object->setName(entry["name"].get<std::string>());
  }
  // Computed after the rename so that messages show the final path.
  std::string here = objectContext(origin, object);
  if (std::string err; !readObjectKeys(entry, *object, err))
    return error = here + ": " + err, nullptr;
  if (entry.contains("surviveLoad")) {
    // Only a whole tree can move to the surviving scene; a mark anywhere else would be lost.
    if (!survive)
      return error = here +
                     ": field \"surviveLoad\": allowed only on root objects of a scene file" +
                     (parent ? "" : " (put it on the scene entry that places this prefab)"),
             nullptr;
    if (!entry["surviveLoad"].is_boolean())
      return error = here + ": field \"surviveLoad\": expected true or false", nullptr;
    *survive = entry["surviveLoad"].get<bool>();
  }
  if (entry.contains("components") &&
      !addComponents(entry["components"], object, pathRoot, origin, error))
    return nullptr;
  if (entry.contains("children")) {
    const json& children = entry["children"];
    if (!children.is_array()) return error = here + ": \"children\" must be an array", nullptr;
    // Over a prefab, an entry named like one of the children it built overlays that child.
    const bool overPrefab = overlaid || entry.contains("prefab");
    // Counted before the loop so that only children built by the prefab can be overlaid. If the
    // prefab built Lamp and the entries are Lamp, Bulb, Bulb, the first overlays Lamp and the
    // other two create separate objects.
    const std::size_t builtChildren = object->transform().children().size();
    for (const json& child : children) {
      GameObject* target = nullptr;
      if (overPrefab && child.is_object() && child.contains("name") && child["name"].is_string())
        for (std::size_t i = 0; i < builtChildren && !target; ++i)
          if (GameObject* c = object->transform().child(i); c->name() == child["name"]) target = c;
      // The child keeps this entry's path root. An overlaid child also counts as being over a
      // prefab, so matching by name continues down through its own children.
      if (!buildObject(child, object, pathRoot, origin, error, nullptr, false, target))
        return nullptr;
    }
  }
  // Handled after the children, so override paths can reach objects this entry added, and the
  // queued values follow every field queued by the entry's components and children.
  if (entry.contains("overrides")) {
    if (!entry.contains("prefab"))
      return error = here + ": \"overrides\" change what a prefab built; this entry places none",
             nullptr;
    if (!applyOverrides(entry["overrides"], object, pathRoot, origin, error)) return nullptr;
  }
  return object;
}

// Object keys such as "position" take effect immediately, while component fields join pending_ and
// wait for applyFields().
bool Builder::applyOverrides(const json& overrides, GameObject* instance, GameObject* pathRoot,
                             const std::string& origin, std::string& error) {
  const std::string here = objectContext(origin, instance);
  if (!overrides.is_object())
    return error = here + ": \"overrides\" must be an object of paths below this object", false;
  for (auto& [path, keys] : overrides.items()) {
    const std::string at = here + ": override \"" + path + "\"";
    GameObject* target = path == "." ? instance : instance->findChild(path);
    if (!target)
      return error = at + ": no object at this path below it (\".\" is the object itself)", false;
    if (!keys.is_object())
      return error = at + ": expected an object of \"<Component>.<field>\" and object keys", false;
    // Collected so readObjectKeys() can check and apply them in one call after the field keys have
    // been examined.
    json objectKeys = json::object();
    for (auto& [key, value] : keys.items()) {
      if (std::find(std::begin(kOverrideObjectKeys), std::end(kOverrideObjectKeys), key) !=
          std::end(kOverrideObjectKeys)) {
        objectKeys[key] = value;
        continue;
      }
      // Splits at the last dot, so everything before it, dots included, is the type name. "speed",
      // ".speed" and "Mover." are refused because one side would be missing.
      const std::size_t dot = key.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == key.size())
        return error = at + ": \"" + key +
                       "\" names no field; write \"<Component>.<field>\" or one of active, "
                       "tag, position, rotation, scale",
               false;
      const std::string typeName = key.substr(0, dot), fieldName = key.substr(dot + 1);
      const TypeInfo* type = engine_.registry().find(typeName);
      if (!type) return error = at + ": \"" + key + "\": unknown component type", false;
      // Checked here although applyFields() checks too, so the message can quote the override key
      // as written.
      if (!type->field(fieldName))
        return error =
                   at + ": \"" + key + "\": " + typeName + " has no field \"" + fieldName + "\"",
               false;
      Component* component = detail::findComponentByType(*target, *type);
      if (!component) return error = at + ": \"" + key + "\": the object has no " + typeName, false;
      // Applied with the fields, after the entry's own: an override has the last word.
      pending_.push_back({target, component,
                          &overrideFields_.emplace_back(json{{fieldName, value}}), pathRoot,
                          origin});
    }
    if (std::string err; !objectKeys.empty() && !readObjectKeys(objectKeys, *target, err))
      return error = at + ": " + err, false;
  }
  return true;
}

// Attaches or reuses components and queues their fields without applying them. A type already on
// the object is reused, so a second entry of the same type changes the first component instead of
// adding another.
bool Builder::addComponents(const json& list, GameObject* object, GameObject* prefabRoot,
                            const std::string& origin, std::string& error) {
  std::string here = objectContext(origin, object);
  if (!list.is_array()) return error = here + ": \"components\" must be an array", false;
  for (const json& entry : list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
      return error = here + ": each component needs a \"type\" text", false;
    std::string typeName = entry["type"].get<std::string>();
    std::string at = here + ": component \"" + typeName + "\"";
    for (auto& [key, value] : entry.items())
      if (key != "type" && key != "enabled" && key != "fields")
        return error = at + ": unknown key \"" + key + "\"", false;
    const TypeInfo* type = engine_.registry().find(typeName);
    if (!type) return error = at + ": unknown component type (is it registered?)", false;
    // A prefab overlay names a component the prefab already has: its fields are overlaid.
    Component* component = detail::findComponentByType(*object, *type);
    // Attaching happens while the scene's lifecycle is suspended by the caller; activation follows
    // only after the whole build has succeeded.
    if (!component) component = Lifecycle::attach(*object, engine_.registry().create(*type));
    if (entry.contains("enabled")) {
      if (!entry["enabled"].is_boolean())
        return error = at + ": \"enabled\" must be true or false", false;
      component->setEnabled(entry["enabled"].get<bool>());
    }
    if (entry.contains("fields")) {
      if (!entry["fields"].is_object()) return error = at + ": \"fields\" must be an object", false;
      pending_.push_back({object, component, &entry["fields"], prefabRoot, origin});
    }
    // Recorded even without "fields", so that a component left at its defaults is still checked.
    // An overlaid component is listed again and its check simply runs once more.
    components_.push_back({object, component, nullptr, prefabRoot, origin});
  }
  return true;
}

// Runs once all objects exist. With a prefab file setting a field to 1, the placing entry to 2 and
// its override to 3, the queue holds them in that order and the field ends at 3. The first error
// stops the run, leaving earlier fields written, so the caller must discard the build.
bool Builder::applyFields(std::string& error) {
  for (PendingFields& p : pending_) {
    // Switched per queued entry because values for the same component can come from different
    // files: the prefab's paths start at its root, while the placing entry's start where that
    // entry's paths do.
    currentPrefabRoot_ = p.prefabRoot;
    const TypeInfo* type = p.component->type();
    for (auto& [name, value] : p.fields->items()) {
      std::string at = objectContext(p.origin, p.object) + ": component \"" + type->name +
                       "\": field \"" + name + "\"";
      const FieldInfo* field = type->field(name);
      if (!field) return error = at + ": no such field", false;
      std::string err;
      // Passing the builder lets a field call back into findObject(), findClip(), findType() or
      // themeValue() while it converts its value.
      if (!field->apply(*p.component, value, *this, err))
        return error = at + ": " + err + " (expected " + field->kind + ")", false;
    }
  }
  return true;
}

// Both callers reach this only after applyFields() has succeeded, so a check can rely on the final
// field values, overrides included. Types without a validate function are skipped.
bool Builder::validate(std::string& error) {
  for (PendingFields& p : components_) {
    const TypeInfo* type = p.component->type();
    std::string err;
    if (type->validate && !type->validate(*p.component, err))
      return error =
                 objectContext(p.origin, p.object) + ": component \"" + type->name + "\": " + err,
             false;
  }
  return true;
}

// The theme is small and read once per load, so a changed theme.json shows on the next load.
const json* Builder::themeValue(std::string_view group, std::string_view name, std::string& err) {
  if (!theme_) {
    // Set before reading, so even a failed read counts as done and isn't repeated during this
    // build.
    theme_ = json::object();
    const std::string path = (engine_.assetsDir() / "ui" / "theme.json").string();
    json doc;
    if (SceneLoader::readJson(path, doc, themeError_)) {
      if (std::string problem = checkTheme(doc); !problem.empty())
        themeError_ = path + ": " + problem;
      else
        theme_ = std::move(doc);
    }
  }
  if (!themeError_.empty()) return err = "the theme cannot be used: " + themeError_, nullptr;
  const json& theme = *theme_;
  const auto groupIt = theme.find(std::string(group));
  // With no such group, `it` just copies the end iterator, and the test below stops at its first
  // half before groupIt is dereferenced. A group stored as null also finds nothing.
  const auto it = groupIt == theme.end() ? groupIt : groupIt->find(std::string(name));
  if (groupIt == theme.end() || it == groupIt->end())
    return err = "no theme " + std::string(group == "colors" ? "colour" : "size") + " named \"" +
                 std::string(name) + "\" (assets/ui/theme.json)",
           nullptr;
  // Points into theme_, which isn't replaced after the first lookup, so the pointer is good for as
  // long as the builder lives.
  return &*it;
}

// Inside a prefab, paths are relative to its root, and an empty path or "." means the root itself.
// Otherwise the first segment must name a scene root: "A/B/C" finds root A and asks it for "B/C".
GameObject* Builder::findObject(std::string_view path) {
  if (currentPrefabRoot_) {
    if (path.empty() || path == ".") return currentPrefabRoot_;
    return currentPrefabRoot_->findChild(path);
  }
  // Scene-level paths include inactive objects: levels and panels start switched off.
  std::size_t slash = path.find('/');
  // Without a slash, substr(0, npos) yields the whole path, which is then matched against the
  // roots alone.
  std::string_view rootName = path.substr(0, slash);
  for (GameObject* root : scene_.roots()) {
    if (root->name() != rootName) continue;
    if (slash == std::string_view::npos) return root;
    // Root names may repeat, so a miss under one root moves on to the next root with the same
    // name.
    if (GameObject* found = root->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

}  // namespace

// The path doubles as the origin passed to the parser; `error` is filled by whichever step fails.
bool SceneLoader::readJson(const std::string& path, json& out, std::string& error) {
  auto text = readAssetText(path, error);
  return text && parseJson(*text, path, out, error);
}

// Scene text and prefab files pass through here, so the nesting limit applies to each document
// separately.
bool SceneLoader::parseJson(const std::string& text, const std::string& origin, json& out,
                            std::string& error, bool quoteInput) {
  return parseJsonDocument(text, origin, kMaxNesting, out, error, quoteInput);
}

// Queued fields point into `doc`, but the builder holding them is local, so `doc` need only live
// until this returns. Success leaves the roots in builtRoots_, not yet activated.
bool SceneLoader::build(const json& doc, const std::string& origin, std::string& error) {
  std::vector<GameObject*> created;
  Builder builder(engine_, scene_, created);
  // Must be on before the first object is created, as components are attached before their fields
  // have values.
  scene_.lifecycleSuspended_ = true;
  // The lambda gives every early return a single exit, so the suspension below is lifted on each
  // of these paths.
  bool ok = [&] {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      return error = origin + ": a scene is an object with an \"objects\" array", false;
    for (auto& [key, value] : doc.items())
      if (key != "objects" && key != "name")
        return error = origin + ": unknown key \"" + key + "\"", false;
    for (const json& entry : doc["objects"]) {
      // Reset per entry, since buildObject() writes it only when the key is present.
      bool survive = false;
      GameObject* root = builder.buildObject(entry, nullptr, nullptr, origin, error, &survive);
      if (!root) return false;
      builtRoots_.push_back(root);
      if (survive) survivors_.push_back(root);
    }
    // Fields wait until all roots are built, so an object in the first root can refer to one in
    // the last.
    return builder.applyFields(error) && builder.validate(error);
  }();
  scene_.lifecycleSuspended_ = false;
  if (!ok) {
    // All or nothing: objects from entries that succeeded are discarded too, and the lists are
    // emptied so activate() cannot touch them.
    scene_.discardUnstarted(created);
    builtRoots_.clear();
    survivors_.clear();
  }
  return ok;
}

// Call after a successful build(). Inactive roots are not activated but can still be marked as
// survivors. Marking comes after all activation, and clearing the lists makes a second call do
// nothing.
void SceneLoader::activate() {
  for (GameObject* root : builtRoots_)
    if (root->activeInHierarchy()) Lifecycle::activate(*root);
  for (GameObject* root : survivors_) root->scene().markSurvivesLoad(root);
  builtRoots_.clear();
  survivors_.clear();
}

// Wraps the name in a one-key entry, {"prefab": name}, so runtime spawning follows the same path
// as a prefab placed in a scene file.
GameObject* SceneLoader::instantiatePrefab(const std::string& name, GameObject* parent,
                                           std::string& error) {
  return instantiate(json{{"prefab", name}}, parent, "prefab " + name, error);
}

// Builds and activates a single entry, returning null with `error` set on failure. Paths written
// in the entry itself resolve at scene level, while a prefab's own paths resolve from its root.
// "surviveLoad" is refused because no survive pointer is passed.
GameObject* SceneLoader::instantiate(const json& entry, GameObject* parent,
                                     const std::string& origin, std::string& error) {
  std::vector<GameObject*> created;
  Builder builder(engine_, scene_, created);
  scene_.lifecycleSuspended_ = true;
  GameObject* root = builder.buildObject(entry, parent, nullptr, origin, error, nullptr);
  bool ok = root && builder.applyFields(error) && builder.validate(error);
  if (!ok) {
    scene_.discardUnstarted(created);
    scene_.lifecycleSuspended_ = false;
    return nullptr;
  }
  scene_.lifecycleSuspended_ = false;
  // Comes after the suspension is lifted and the fields are checked. Under an inactive parent the
  // object is returned without being activated.
  if (root->activeInHierarchy()) Lifecycle::activate(*root);
  return root;
}

}  // namespace eng
