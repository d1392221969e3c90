/// The one layout of every JSON file the project writes: two-space indents; an array of numbers (a
/// vector, a colour) always on one line; any other array or object on one line when that line fits
/// in 100 columns, else one member per line. A number with a fraction or an exponent is written
/// as the shortest text that reads back to the same float (the project's data is float), laid
/// out as nlohmann's dump lays out doubles; one outside a float's normal range keeps the shortest
/// text of its double. The layout depends only on the value, so formatting is idempotent. Works
/// with nlohmann::json and ordered_json (which keeps the members' order).
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace eng {

namespace detail {

inline constexpr std::size_t kJsonWidth = 100;

template <class Json>
bool allNumbers(const Json& v) {
  return v.is_array() && !v.empty() &&
         std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); });
}

// The shortest digits of `n`, laid out as nlohmann lays out a double: without an exponent from
// 1e-4 to below 1e15 (with ".0" on a whole number, so that it reads back as one with a fraction),
// else as d.ddde+XX.
template <class Number>
void appendShortest(Number n, std::string& out) {
  char buf[64];
  const std::string_view text(
      buf, std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific).ptr - buf);
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  if (exponent < -4 || exponent > 14) {
    out += text;
    return;
  }
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '-' && c != '.') digits += c;
  if (text[0] == '-') out += '-';
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent) + 1);
  }
}

inline void appendFloatNumber(double d, std::string& out) {
  const float f = static_cast<float>(d);
  if (!std::isfinite(d))
    out += "null";  // as nlohmann writes it
  else if (d == 0 || (std::isfinite(f) && std::fabs(f) >= std::numeric_limits<float>::min()))
    appendShortest(f, out);
  else
    appendShortest(d, out);
}

template <class Json>
void jsonOneLine(const Json& v, std::string& out) {
  if (v.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      jsonOneLine(v[i], out);
    }
    out += ']';
  } else if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += Json(it.key()).dump();
      out += ": ";
      jsonOneLine(it.value(), out);
    }
    out += '}';
  } else if (v.is_number_float()) {
    appendFloatNumber(v.template get<double>(), out);
  } else {
    out += v.dump();
  }
}

// `column` is where the value starts on its line; `indent` is the line's own indent.
template <class Json>
void jsonLayout(const Json& v, std::size_t indent, std::size_t column, std::string& out) {
  std::string line;
  jsonOneLine(v, line);
  // The comma that may follow counts, so a value never ends past the width.
  if (!(v.is_array() || v.is_object()) || v.empty() || allNumbers(v) ||
      column + line.size() < kJsonWidth) {
    out += line;
    return;
  }
  const std::string inner(indent + 2, ' ');
  out += v.is_array() ? "[\n" : "{\n";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += inner;
    std::size_t at = inner.size();
    if (v.is_object()) {
      const std::string key = Json(it.key()).dump() + ": ";
      out += key;
      at += key.size();
    }
    jsonLayout(it.value(), indent + 2, at, out);
  }
  out += '\n';
  out += std::string(indent, ' ');
  out += v.is_array() ? ']' : '}';
}

}  // namespace detail

/// False when `text` nests arrays and objects deeper than `maxDepth`; the layout recurses once
/// per level, so a tool checks this before parsing what it was handed.
inline bool jsonNestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > maxDepth) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

/// The whole document in the project's layout, ending with a newline. Throws what
/// nlohmann's dump throws (a text that is not UTF-8).
template <class Json>
std::string formatJson(const Json& document) {
  std::string out;
  detail::jsonLayout(document, 0, 0, out);
  out += '\n';
  return out;
}

}  // namespace eng
