/*
 * Checks a configuration document and turns it into a flat map of texts, writes such a map back as
 * JSON, and reads single values as booleans. parseDocument tests the nesting first, then the
 * syntax, then each key and value against the limits, and the first violation rejects the
 * document. Error texts quote clipped pieces of the input, and loggedSource prepares a source's
 * name for the same use.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/json_format.h"
#include "platform/json_read.h"
#include "platform/log.h"
#include "platform/log_text.h"
#include "services/remote_config_internal.h"

namespace eng {
namespace remote_config {
namespace {

// Builds a fresh result with no values, so entries accepted before the violation are dropped.
ParsedDocument fail(std::string reason) {
  ParsedDocument out;
  out.error = std::move(reason);
  return out;
}

}  // namespace

// After the scheme, "user:pw@host/cfg?k=1" comes out as "***@host/cfg?***". A source without "://"
// is taken as a plain path and is only clipped.
std::string loggedSource(std::string_view source) {
  const std::size_t scheme = source.find("://");
  if (scheme == std::string_view::npos) return clipText(source, kQuoteBytes);
  std::string out(source.substr(0, scheme + 3));
  std::string_view rest = source.substr(scheme + 3);
  // Cut off at the first '/', '?' or '#', so an '@' further on, in the path, is not mistaken for
  // the end of a user name.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  rest.remove_prefix(authority.size());
  // The last '@' counts, so a password that itself contains one is hidden whole.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out += "***@";
    authority.remove_prefix(at + 1);
  }
  out += authority;
  const std::size_t query = rest.find_first_of("?#");
  // Without a query or fragment `query` is npos, and substr then keeps all of the rest.
  out += rest.substr(0, query);
  if (query != std::string_view::npos) out += rest[query] + std::string("***");
  return clipText(out, kQuoteBytes);
}

ParsedDocument parseDocument(std::string_view text, const RemoteConfigLimits& limits) {
  if (!jsonNestingWithin(text, limits.maxDepth)) {
    return fail("nested deeper than " + std::to_string(limits.maxDepth) + " levels");
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The document holds ad unit ids: where and why it broke, never the bytes the parser read.
    return fail("not valid JSON: " + clipText(jsonParseError(e.what(), false), 200));
  } catch (const std::exception& e) {
    // The parser's message can quote the offending bytes; the log escapes them.
    return fail("not valid JSON: " + clipText(e.what(), 200));
  }
  if (!doc.is_object())
    return fail(std::string("the document is a JSON ") + doc.type_name() +
                ", not an object of texts");
  if (doc.size() > limits.maxKeys) {
    return fail(std::to_string(doc.size()) + " keys, more than " + std::to_string(limits.maxKeys));
  }
  ParsedDocument out;
  for (auto& [key, value] : doc.items()) {
    if (key.size() > limits.maxKeyLength) {
      return fail("key \"" + clipText(key, 40) + "\" is longer than " +
                  std::to_string(limits.maxKeyLength) + " bytes");
    }
    // Numbers, booleans and null are refused rather than converted: true must be written as
    // "true".
    if (!value.is_string()) {
      return fail("value of \"" + clipText(key, kQuoteBytes) + "\" is not a text (JSON " +
                  value.type_name() + "); write it in quotes, as \"true\" or \"12\"");
    }
    const auto& str = value.get_ref<const std::string&>();
    if (str.size() > limits.maxValueLength) {
      return fail("value of \"" + clipText(key, kQuoteBytes) + "\" is longer than " +
                  std::to_string(limits.maxValueLength) + " bytes");
    }
    out.values.emplace(key, str);
  }
  out.ok = true;
  return out;
}

std::string serializeDocument(const RemoteConfigValues& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [key, value] : values) doc[key] = value;
  return formatJson(doc);
}

}  // namespace remote_config

// Matches whole words in any letter case: "ON" is true, while "2" or " on" gives nullopt, which
// leaves the choice to the caller.
std::optional<bool> RemoteConfig::parseBoolean(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kTrue{"1", "true", "t", "yes", "y", "on"};
  static constexpr std::array<std::string_view, 7> kFalse{"0", "false", "f", "no", "n", "off", ""};
  auto same = [text](std::string_view word) {
    // The four-iterator form also compares lengths, so "tr" does not match "true". Only the input
    // is lowered, so the words in both tables must be lower case.
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  if (std::any_of(kTrue.begin(), kTrue.end(), same)) return true;
  if (std::any_of(kFalse.begin(), kFalse.end(), same)) return false;
  return std::nullopt;
}

// A text that parseBoolean does not recognize is logged on each read and counts as false.
bool RemoteConfig::getBoolean(std::string_view key) const {
  const std::string text = getText(key);
  if (auto value = parseBoolean(text)) return *value;
  Log::error("REMOTE: \"" + clipText(key, remote_config::kQuoteBytes) + "\" = \"" +
             clipText(text, remote_config::kQuoteBytes) + "\" is not a boolean; reading false");
  return false;
}

}  // namespace eng
