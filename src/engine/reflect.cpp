/*
 * Looks up component types and their operations by name, and turns an event's wired listeners into
 * data and back. Registry owns the TypeInfo records and stamps a record's address on each
 * component it creates. decodeWired resolves a path, a type name and an operation name to a
 * component and an OpInfo, Event::invoke calls them, and encodeWired writes the names out again. A
 * type must be registered before a listener naming it can be decoded.
 */
#include "platform/reflect.h"

#include <cassert>
#include <type_traits>
#include <variant>

#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"

namespace eng {

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// byName_ owns the record and byType_ only points at it. The raw pointer is stored first because
// the move in the last statement empties info.
void Registry::insert(std::unique_ptr<TypeInfo> info) {
  assert(!byName_.count(info->name) && "component type registered twice");
  byType_[info->cppType] = info.get();
  byName_.emplace(info->name, std::move(info));
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index cppType) const {
  auto it = byType_.find(cppType);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : byName_) out.push_back(info.get());
  return out;
}

// Only the address of info is kept, so the record must outlive the component. findComponentByType
// relies on this stamp.
std::unique_ptr<Component> Registry::create(const TypeInfo& info) const {
  std::unique_ptr<Component> c = info.create();
  c->type_ = &info;
  return c;
}

void Event::invoke() const {
  // Copies: a listener may add or remove listeners of this same event.
  auto wired = wired_;
  for (auto& w : wired) {
    // Read at the listener's own turn, so a handle that an earlier listener caused to become null
    // is skipped.
    Component* target = w.target.get();
    if (!target || !w.op) continue;
    w.op->call(*target, w.arg);
  }
  // Copied after the wired operations have run: a callback added by one of them still runs in this
  // call, while one added by a callback waits for the next.
  auto callbacks = callbacks_;
  for (auto& fn : callbacks) fn();
}

namespace detail {

// Compares record addresses, so the type must match exactly, and the first of several components
// of one type wins.
Component* findComponentByType(GameObject& object, const TypeInfo& type) {
  for (auto& c : object.components())
    if (c->type() == &type) return c.get();
  return nullptr;
}

namespace {

bool decodeArg(const FieldValue& v, ArgKind kind, OpArg& out, ResolveContext& ctx,
               std::string& err) {
  switch (kind) {
    case ArgKind::None:
      // A missing "arg" key arrives as null, so leaving it out and writing null mean the same.
      if (!v.is_null()) return err = "the operation takes no argument", false;
      out = std::monostate{};
      return true;
    case ArgKind::Int: {
      int n = 0;
      if (!FieldCodec<int>::decode(v, n, ctx, err))
        return err = "the operation takes an int argument: " + err, false;
      out = n;
      return true;
    }
    case ArgKind::Float:
      if (!v.is_number()) return err = "the operation takes a float argument", false;
      out = v.get<float>();
      return true;
    case ArgKind::Bool:
      if (!v.is_boolean()) return err = "the operation takes a bool argument", false;
      out = v.get<bool>();
      return true;
    case ArgKind::Text:
      if (!v.is_string()) return err = "the operation takes a text argument", false;
      out = v.get<std::string>();
      return true;
  }
  return false;
}

}  // namespace

// Listeners gather in a local event that replaces the caller's only at the end, so a bad entry
// leaves event as it was.
bool decodeWired(const FieldValue& v, Event& event, ResolveContext& ctx, std::string& err) {
  if (!v.is_array()) return err = "expected an array of listeners", false;
  Event decoded;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const FieldValue& l = v[i];
    std::string where = "listener " + std::to_string(i) + ": ";
    if (!l.is_object() || !l.contains("target") || !l["target"].is_string() ||
        !l.contains("component") || !l["component"].is_string() || !l.contains("op") ||
        !l["op"].is_string())
      return err = where + "expected {\"target\": path, \"component\": type, \"op\": name}", false;
    for (auto& [key, value] : l.items())
      if (key != "target" && key != "component" && key != "op" && key != "arg")
        return err = where + "unknown key \"" + key + "\"", false;
    std::string path = l["target"].get<std::string>();
    GameObject* object = ctx.findObject(path);
    if (!object) return err = where + "no object at path \"" + path + "\"", false;
    std::string typeName = l["component"].get<std::string>();
    const TypeInfo* type = ctx.findType(typeName);
    if (!type) return err = where + "unknown component type \"" + typeName + "\"", false;
    Component* target = findComponentByType(*object, *type);
    if (!target) return err = where + "\"" + path + "\" has no " + typeName, false;
    std::string opName = l["op"].get<std::string>();
    const OpInfo* op = type->op(opName);
    if (!op) return err = where + typeName + " has no operation \"" + opName + "\"", false;
    OpArg arg;
    // Messages gain a prefix at each level: a wrong argument to an operation "open" in the first
    // entry reads "listener 0: open: the operation takes a bool argument".
    if (!decodeArg(l.contains("arg") ? l["arg"] : FieldValue(), op->arg, arg, ctx, err))
      return err = where + opName + ": " + err, false;
    decoded.addWired({target, op, std::move(arg)});
  }
  event = std::move(decoded);
  return true;
}

FieldValue encodeWired(const Event& event) {
  FieldValue listeners = FieldValue::array();
  for (const Event::Wired& w : event.wired()) {
    const Component* target = w.target.get();
    // A listener with no target still gets an entry, with a null path and an empty component name,
    // so the array keeps the event's length and order.
    FieldValue l = {{"target", target ? FieldValue(target->gameObject().path()) : FieldValue()},
                    {"component", target ? target->type()->name : std::string()},
                    {"op", w.op ? w.op->name : std::string()}};
    // An operation without an argument holds monostate and gets no "arg" key, which decodeArg
    // accepts for None.
    std::visit(
        [&l](const auto& arg) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(arg)>, std::monostate>)
            l["arg"] = arg;
        },
        w.arg);
    listeners.push_back(std::move(l));
  }
  return listeners;
}

// A component yields the path of the object it sits on. The reference cast throws std::bad_cast
// for an Object that is neither kind.
std::string objectPathOf(const Object& target) {
  if (auto* object = dynamic_cast<const GameObject*>(&target)) return object->path();
  return dynamic_cast<const Component&>(target).gameObject().path();
}

}  // namespace detail
}  // namespace eng
