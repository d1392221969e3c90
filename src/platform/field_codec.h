/// Decoding of reflected field values from scene data, and encoding them back: the header of a
/// file that lists a component's fields (TypeBuilder::field, platform/reflect.h). Each supported
/// field type has a FieldCodec<T> with kind(), decode() and encode(); decode reports a readable
/// error and leaves the field untouched on failure. References resolve through a ResolveContext
/// given by the scene loader, and encode as the path of the object they reach. An enum whose
/// codec has no encode() encodes as its integer value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/color.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {

class GameObject;
class Object;

/// What the scene loader offers to the codecs while it applies field values.
class ResolveContext {
 public:
  virtual ~ResolveContext() = default;
  /// Object by path, relative to the scene (or to the prefab root inside a prefab); null if none.
  virtual GameObject* findObject(std::string_view path) = 0;
  // A result that tests false makes the audio clip codec refuse the field with "no audio clip
  // named ...".
  virtual AudioClip findClip(std::string_view name) = 0;
  virtual const TypeInfo* findType(std::string_view name) = 0;
  /// The interface theme's value `name` of `group` ("colors" or "sizes", assets/ui/theme.json);
  /// null with `err` set when there is none.
  virtual const FieldValue* themeValue(std::string_view group, std::string_view name,
                                       std::string& err) {
    // A context that has no theme can leave this as it is: a text value in an int field then fails
    // with "expected an integer or a theme size name; no theme here for "sizes/gap"", as the codec
    // puts its own words in front of this message.
    err = "no theme here for \"" + std::string(group) + "/" + std::string(name) + "\"";
    return nullptr;
  }
};

namespace detail {
// Both take the base Event, so one non-template pair serves every event type that the event codec
// below matches.
bool decodeWired(const FieldValue& v, Event& event, ResolveContext& ctx, std::string& err);
FieldValue encodeWired(const Event& event);
/// The path of the object `target` is, or is a component of.
std::string objectPathOf(const Object& target);
// Null when the object carries nothing of type T; the reference codec turns that into an error.
template <class T>
T* componentOn(GameObject& object);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static const char* kind() { return "bool"; }
  static bool decode(const FieldValue& v, bool& out, ResolveContext&, std::string& err) {
    // Checked before get(), which throws on a value of another type. Numbers are refused too, so 0
    // and 1 do not stand for false and true.
    if (!v.is_boolean()) return err = "expected true or false", false;
    out = v.get<bool>();
    return true;
  }
  static FieldValue encode(bool v) { return v; }
};

template <>
struct FieldCodec<int> {
  static const char* kind() { return "int or theme size name"; }
  static bool decode(const FieldValue& given, int& out, ResolveContext& ctx, std::string& err) {
    const FieldValue* found = &given;
    // A text is looked up once and replaced by the theme's value, which must then pass the same
    // checks as a number written in place. A theme entry that is itself a text is not followed
    // further and ends in "expected an integer".
    if (given.is_string() && !(found = ctx.themeValue("sizes", given.get<std::string>(), err)))
      return err = "expected an integer or a theme size name; " + err, false;
    const FieldValue& v = *found;
    // Goes by how the number is stored: 3 passes, while 3.0 is a floating-point value and is
    // refused.
    if (!v.is_number_integer()) return err = "expected an integer", false;
    // Must come before the signed read below. An unsigned 18446744073709551615 read as long long
    // would turn into -1 and slip through the range check.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX)
      return err = "integer out of 32-bit range", false;
    auto n = v.get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) return err = "integer out of 32-bit range", false;
    out = static_cast<int>(n);
    return true;
  }
  // Writes the plain number, so a field that was given as a theme size name does not get its name
  // back.
  static FieldValue encode(int v) { return v; }
};

template <>
struct FieldCodec<float> {
  static const char* kind() { return "float"; }
  static bool decode(const FieldValue& v, float& out, ResolveContext&, std::string& err) {
    // Integers count as numbers here, so 3 is read as 3.0.
    if (!v.is_number()) return err = "expected a number", false;
    out = v.get<float>();
    return true;
  }
  static FieldValue encode(float v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static const char* kind() { return "text"; }
  static bool decode(const FieldValue& v, std::string& out, ResolveContext&, std::string& err) {
    if (!v.is_string()) return err = "expected a text string", false;
    out = v.get<std::string>();
    return true;
  }
  static FieldValue encode(const std::string& v) { return v; }
};

namespace detail {
// Checks the size and every element before it writes anything, so a failure leaves `out` alone.
// `out` needs room for maxCount floats; those past the array's size keep what the caller put
// there, which the colour codec uses for its alpha.
inline bool decodeFloats(const FieldValue& v, float* out, std::size_t minCount,
                         std::size_t maxCount, std::string& err) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount ||
      !std::all_of(v.begin(), v.end(), [](const FieldValue& e) { return e.is_number(); })) {
    err = "expected an array of " + std::to_string(minCount) +
          (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers";
    return false;
  }
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i].get<float>();
  return true;
}
}  // namespace detail

template <>
struct FieldCodec<glm::vec2> {
  static const char* kind() { return "vec2"; }
  static bool decode(const FieldValue& v, glm::vec2& out, ResolveContext&, std::string& err) {
    // Can stay uninitialised: with both bounds at 2, a successful decode has filled both entries.
    float f[2];
    if (!detail::decodeFloats(v, f, 2, 2, err)) return false;
    out = {f[0], f[1]};
    return true;
  }
  static FieldValue encode(const glm::vec2& v) { return FieldValue::array({v.x, v.y}); }
};

template <>
struct FieldCodec<glm::vec3> {
  static const char* kind() { return "vec3"; }
  static bool decode(const FieldValue& v, glm::vec3& out, ResolveContext&, std::string& err) {
    float f[3];
    if (!detail::decodeFloats(v, f, 3, 3, err)) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
  static FieldValue encode(const glm::vec3& v) { return FieldValue::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Color> {
  static const char* kind() { return "colour or theme colour name"; }
  static bool decode(const FieldValue& given, Color& out, ResolveContext& ctx, std::string& err) {
    const FieldValue* v = &given;
    if (given.is_string() && !(v = ctx.themeValue("colors", given.get<std::string>(), err)))
      return err = "expected a colour or a theme colour name; " + err, false;
    // Preset to 1 so that a colour of three numbers is opaque: [0.2, 0.4, 0.6] gives alpha 1, and
    // a fourth number replaces it.
    float f[4] = {1.f, 1.f, 1.f, 1.f};
    if (!detail::decodeFloats(*v, f, 3, 4, err)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Always four numbers, also for a colour that was given as three or by its theme name.
  static FieldValue encode(const Color& v) { return FieldValue::array({v.r, v.g, v.b, v.a}); }
};

template <>
struct FieldCodec<AudioClip> {
  static const char* kind() { return "audio clip"; }
  static bool decode(const FieldValue& v, AudioClip& out, ResolveContext& ctx, std::string& err) {
    // Null is a valid value that clears the clip, and encode() writes null for an empty clip, so
    // the two round-trip.
    if (v.is_null()) return out = nullptr, true;
    if (!v.is_string()) return err = "expected a clip name", false;
    AudioClip clip = ctx.findClip(v.get<std::string>());
    if (!clip) return err = "no audio clip named \"" + v.get<std::string>() + "\"", false;
    out = std::move(clip);
    return true;
  }
  static FieldValue encode(const AudioClip& v) { return v ? FieldValue(v->name) : FieldValue(); }
};

namespace detail {
// Detects whether EnumRange<E> has a `last`, so that the enum codec can stop with a readable
// message instead of a template error deep inside decode().
template <class E, class = void>
struct HasEnumRange : std::false_type {};
template <class E>
struct HasEnumRange<E, std::void_t<decltype(EnumRange<E>::last)>> : std::true_type {};
}  // namespace detail

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static_assert(detail::HasEnumRange<E>::value,
                "an enum field needs an eng::EnumRange specialisation beside the enum");
  static const char* kind() { return "enum (int)"; }
  static bool decode(const FieldValue& v, E& out, ResolveContext& ctx, std::string& err) {
    int n = 0;
    // Uses the int codec's checks and messages, and so also accepts a theme size name; the number
    // found must still lie in the enum's range.
    if (!FieldCodec<int>::decode(v, n, ctx, err)) return false;
    const int first = static_cast<int>(EnumRange<E>::first);
    const int last = static_cast<int>(EnumRange<E>::last);
    // Both ends are included: with first 0 and last 3, 3 passes and 4 is refused. Only the ends
    // are compared, so the enum's values should run without gaps.
    if (n < first || n > last)
      return err = std::to_string(n) + " is not one of its values, " + std::to_string(first) +
                   " to " + std::to_string(last),
             false;
    out = static_cast<E>(n);
    return true;
  }
  static FieldValue encode(E v) { return static_cast<int>(v); }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static const char* kind() { return "object reference"; }
  static bool decode(const FieldValue& v, Ref<T>& out, ResolveContext& ctx, std::string& err) {
    if (v.is_null()) return out = nullptr, true;
    if (!v.is_string()) return err = "expected an object path or null", false;
    std::string path = v.get<std::string>();
    GameObject* object = ctx.findObject(path);
    if (!object) return err = "no object at path \"" + path + "\"", false;
    // The path names an object, and the field's type T picks the component on it. The two failures
    // have separate messages, so a wrong path can be told from a missing component.
    T* target = detail::componentOn<T>(*object);
    if (!target) return err = "object \"" + path + "\" has no component of the field's type", false;
    out = target;
    return true;
  }
  static FieldValue encode(const Ref<T>& v) {
    // get() resolves the handle, so a reference whose target has been destroyed is written as
    // null, just like one never set.
    const T* target = v.get();
    return target ? FieldValue(detail::objectPathOf(*target)) : FieldValue();
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  // Returns a std::string, unlike the other codecs, because the text is built from the element's
  // kind: "list of list of float" for nested lists.
  static std::string kind() { return std::string("list of ") + FieldCodec<T>::kind(); }
  static bool decode(const FieldValue& v, std::vector<T>& out, ResolveContext& ctx,
                     std::string& err) {
    if (!v.is_array()) return err = "expected an array", false;
    // Filled aside and moved into `out` only once every item has decoded, so one bad item leaves
    // the old list whole. An empty array gives an empty list.
    std::vector<T> items(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!FieldCodec<T>::decode(v[i], items[i], ctx, err)) {
        // Each level of nesting adds its own index in front: "item 2: item 0: expected a number".
        err = "item " + std::to_string(i) + ": " + err;
        return false;
      }
    }
    out = std::move(items);
    return true;
  }
  static FieldValue encode(const std::vector<T>& v) {
    FieldValue items = FieldValue::array();
    // Goes through encodeField rather than the codec itself, so that lists of enums whose codec
    // lacks encode() work too.
    for (const T& item : v) items.push_back(encodeField(item));
    return items;
  }
};

// Matches Event itself as well as types derived from it. It cannot clash with the enum codec,
// since an enum has no base class.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_base_of_v<Event, E>>> {
  static const char* kind() { return "event"; }
  static bool decode(const FieldValue& v, E& out, ResolveContext& ctx, std::string& err) {
    return detail::decodeWired(v, out, ctx, err);
  }
  static FieldValue encode(const E& v) { return detail::encodeWired(v); }
};

template <class T>
FieldValue encodeField(const T& value) {
  // Tested at compile time for each T; the branch not taken is discarded, so a codec without
  // encode() still compiles when T is an enum, and any other type stops at the assertion.
  if constexpr (requires { FieldCodec<T>::encode(value); }) {
    return FieldCodec<T>::encode(value);
  } else {
    static_assert(std::is_enum_v<T>, "a field type's FieldCodec needs an encode()");
    return static_cast<int>(value);
  }
}

}  // namespace eng
