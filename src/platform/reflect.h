/// The component registry: type names to factories, reflected fields and operations. Each
/// component type has one static `reflect(TypeBuilder<T>&)` that lists its fields and operations;
/// scene files set the fields by name and events call the operations by name. Field kinds: bool,
/// int, float, text, vec3, Color, Ref<GameObject>, Ref<component type>, AudioClip, std::vector of
/// these, Event (and types derived from it), and enums (as int). A file that lists fields
/// (TypeBuilder::field) includes their codecs, platform/field_codec.h; this header alone does not
/// bring in the JSON library.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/event.h"

namespace eng {

class Component;
class GameObject;
class ResolveContext;

/// A field's value as scene data gives it.
using FieldValue = nlohmann::json;

/// How a field of type T is read from and written to scene data: kind(), decode() and encode(),
/// in platform/field_codec.h for the engine's types and beside each type of the game's own that
/// has one.
template <class T, class Enable = void>
struct FieldCodec;

/// A field's value in scene-data form: FieldCodec<T>::encode, or the integer value of an enum
/// whose codec has no encode() (defined in platform/field_codec.h).
template <class T>
FieldValue encodeField(const T& value);

/// The values a scene file may give an enum field: every integer from `first` to `last`. Each enum
/// used as a field specialises it beside its declaration:
///   template <> struct eng::EnumRange<Mode> {
///     static constexpr Mode first = Mode::A, last = Mode::C;
///   };
template <class E>
struct EnumRange;

struct FieldInfo {
  std::string name;
  std::string kind;  ///< human-readable kind for error messages and docs
  std::function<bool(Component&, const FieldValue&, ResolveContext&, std::string& error)> apply;
  /// The field's current value in scene-data form (FieldCodec<T>::encode); empty for a field
  /// that only refuses old data (TypeBuilder::moved), which holds no value.
  std::function<FieldValue(const Component&)> read;
};

enum class ArgKind { None, Int, Float, Bool, Text };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  /// Optional check of a component's data once every field of its file is applied: false with
  /// `error` ("field <name>: <problem>") refuses the file. Empty: no check.
  std::function<bool(const Component&, std::string& error)> validate;
  /// Objects carrying the type are not simulation state (see TypeBuilder::notSimulationState).
  bool notSimulationState = false;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A member of C or of one of its bases.
  template <class M, class Owner>
  TypeBuilder& field(const char* name, M Owner::*member) {
    static_assert(std::is_base_of_v<Owner, C>);
    M C::*m = member;
    info_.fields.push_back(
        {name, FieldCodec<M>::kind(),
         [m](Component& c, const FieldValue& v, ResolveContext& ctx, std::string& err) {
           return FieldCodec<M>::decode(v, static_cast<C&>(c).*m, ctx, err);
         },
         [m](const Component& c) { return encodeField(static_cast<const C&>(c).*m); }});
    return *this;
  }

  /// A field that moved elsewhere: scene data that still gives it is refused, the error saying
  /// where the value lives now (`where`), so an old file says what to change.
  TypeBuilder& moved(const char* name, const char* where) {
    info_.fields.push_back(
        {name,
         "nothing: the field has moved",
         [where](Component&, const FieldValue&, ResolveContext&, std::string& err) {
           err = where;
           return false;
         },
         {}});
    return *this;
  }

  /// The type's data check (see TypeInfo::validate).
  TypeBuilder& validate(bool (*check)(const C&, std::string& error)) {
    info_.validate = [check](const Component& c, std::string& err) {
      return check(static_cast<const C&>(c), err);
    };
    return *this;
  }

  /// The type's object, and what hangs below it, is not simulation state: the type poses it for
  /// the picture (from frame time, smoothed, or after the fixed steps: cameras, widgets, spinning
  /// props, the visual wheels), or the object only carries a driver (the autopilot). The
  /// transform hash that pins a run leaves such objects out.
  TypeBuilder& notSimulationState() {
    info_.notSimulationState = true;
    return *this;
  }

  template <class Owner>
  TypeBuilder& op(const char* name, void (Owner::*fn)()) {
    return add(name, ArgKind::None, [fn](C& c, const OpArg&) { (c.*fn)(); });
  }
  template <class Owner>
  TypeBuilder& op(const char* name, void (Owner::*fn)(int)) {
    return add(name, ArgKind::Int, [fn](C& c, const OpArg& a) { (c.*fn)(std::get<int>(a)); });
  }
  template <class Owner>
  TypeBuilder& op(const char* name, void (Owner::*fn)(float)) {
    return add(name, ArgKind::Float, [fn](C& c, const OpArg& a) { (c.*fn)(std::get<float>(a)); });
  }
  template <class Owner>
  TypeBuilder& op(const char* name, void (Owner::*fn)(bool)) {
    return add(name, ArgKind::Bool, [fn](C& c, const OpArg& a) { (c.*fn)(std::get<bool>(a)); });
  }
  /// A text op takes its string by value or by const reference.
  template <class Owner, class Text>
  TypeBuilder& op(const char* name, void (Owner::*fn)(Text)) {
    static_assert(std::is_same_v<std::remove_cvref_t<Text>, std::string>,
                  "an op takes nothing, an int, a float, a bool or a string");
    return add(name, ArgKind::Text,
               [fn](C& c, const OpArg& a) { (c.*fn)(std::get<std::string>(a)); });
  }
  template <class Owner>
  TypeBuilder& op(const char* name, void (Owner::*fn)(const std::string&)) {
    return add(name, ArgKind::Text,
               [fn](C& c, const OpArg& a) { (c.*fn)(std::get<std::string>(a)); });
  }

 private:
  TypeBuilder& add(const char* name, ArgKind kind, std::function<void(C&, const OpArg&)> f) {
    info_.ops.push_back(
        {name, kind, [f](Component& c, const OpArg& a) { f(static_cast<C&>(c), a); }});
    return *this;
  }
  TypeInfo& info_;
};

class Registry {
 public:
  /// Registers T under `name` (the name scene files use). T needs a default constructor and a
  /// static reflect(TypeBuilder<T>&).
  template <class T>
  void add(std::string name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cppType = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> builder(*info);
    T::reflect(builder);
    insert(std::move(info));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index cppType) const;
  std::vector<const TypeInfo*> all() const;

  /// Creates a registered component, typed so that type() reports its TypeInfo.
  std::unique_ptr<Component> create(const TypeInfo& info) const;

 private:
  void insert(std::unique_ptr<TypeInfo> info);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::type_index, const TypeInfo*> byType_;
};

namespace detail {
/// The component of `object` made as the registered `type`; null if none.
Component* findComponentByType(GameObject& object, const TypeInfo& type);
}  // namespace detail

}  // namespace eng
