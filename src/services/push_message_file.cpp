/*
 * Turns a message file's text into a PushMessage and back. parsePushMessage checks the byte size
 * and the bracket depth before it parses, then hands the document to Reader, whose methods throw
 * Refused at the first broken rule. parsePushMessage catches that and returns its reason, so a
 * half-filled message never gets out. serializePushMessage builds the same layout from a message,
 * leaving out the parts that are not set.
 */
#include "services/push_message_file.h"

#include <nlohmann/json.hpp>

#include "platform/json_format.h"
#include "platform/log_text.h"

namespace eng {
namespace {

using json = nlohmann::ordered_json;

// Not derived from std::exception, so a catch for library errors does not take it;
// parsePushMessage catches it by this type.
struct Refused {
  std::string reason;
};

class Reader {
 public:
  explicit Reader(const PushMessageLimits& limits) : limits_(limits) {}

  // Every key of `object` must be one of `known`.
  void onlyKeys(const json& object, const std::string& where,
                std::initializer_list<std::string_view> known) const {
    // This is also the type check for the `find` calls in message(), which is why onlyKeys runs on
    // each object before its fields are read.
    if (!object.is_object()) throw Refused{where + " is not an object"};
    for (auto& [key, value] : object.items()) {
      bool ok = false;
      for (std::string_view k : known) ok |= key == k;
      if (!ok) throw Refused{where + " has an unknown key \"" + clipText(key, 60) + "\""};
    }
  }

  std::string text(const json& value, const std::string& where) const {
    if (!value.is_string()) throw Refused{where + " is not a text"};
    std::string s = value.get<std::string>();
    // Counts bytes, not characters: with the default limit a text of 4096 bytes passes and one of
    // 4097 is refused.
    if (s.size() > limits_.maxTextBytes)
      throw Refused{where + " is longer than " + std::to_string(limits_.maxTextBytes) + " bytes"};
    return s;
  }

  std::optional<std::string> optionalText(const json& object, const char* key,
                                          const std::string& where) const {
    auto it = object.find(key);
    // Only a missing key is nullopt. A key that is present with null goes on to text() and is
    // refused as not a text.
    if (it == object.end()) return std::nullopt;
    return text(*it, where + "." + key);
  }

  PushMessage message(const json& doc) const {
    onlyKeys(doc, "the message", {"notification", "from", "link", "data"});
    PushMessage m;
    if (auto it = doc.find("notification"); it != doc.end()) {
      onlyKeys(*it, "notification", {"title", "body", "android"});
      PushMessage::Notification n;
      n.title = optionalText(*it, "title", "notification").value_or("");
      n.body = optionalText(*it, "body", "notification").value_or("");
      if (auto android = it->find("android"); android != it->end()) {
        onlyKeys(*android, "notification.android", {"channelId"});
        // An "android" object without "channelId" still sets the id, to an empty text, so
        // serializePushMessage writes the object out again.
        n.androidChannelId =
            optionalText(*android, "channelId", "notification.android").value_or("");
      }
      m.notification = std::move(n);
    }
    m.from = optionalText(doc, "from", "the message").value_or("");
    m.link = optionalText(doc, "link", "the message");
    if (auto it = doc.find("data"); it != doc.end()) {
      if (!it->is_object()) throw Refused{"data is not an object of texts"};
      if (it->size() > limits_.maxDataPairs)
        throw Refused{"data has more than " + std::to_string(limits_.maxDataPairs) + " pairs"};
      for (auto& [key, value] : it->items()) {
        if (key.size() > limits_.maxTextBytes) throw Refused{"a data key is too long"};
        m.data.emplace_back(key, text(value, "data \"" + clipText(key, 60) + "\""));
      }
    }
    return m;
  }

 private:
  // A reference, so the limits must outlive the Reader; parsePushMessage uses it as a temporary
  // within one call.
  const PushMessageLimits& limits_;
};

}  // namespace

ParsedPushMessage parsePushMessage(std::string_view text, const PushMessageLimits& limits) {
  if (text.size() > limits.maxBytes)
    return {std::nullopt, "larger than " + std::to_string(limits.maxBytes) + " bytes"};
  if (!jsonNestingWithin(text, limits.maxDepth))
    return {std::nullopt, "nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
  json doc;
  try {
    doc = json::parse(text);
  } catch (const std::exception& e) {
    return {std::nullopt, "not valid JSON: " + clipText(e.what(), 160)};
  }
  try {
    return {Reader(limits).message(doc), {}};
  } catch (const Refused& r) {
    return {std::nullopt, r.reason};
  }
}

std::string serializePushMessage(const PushMessage& message) {
  json doc = json::object();
  if (const auto& n = message.notification) {
    json notification = {{"title", n->title}, {"body", n->body}};
    if (n->androidChannelId) notification["android"] = {{"channelId", *n->androidChannelId}};
    doc["notification"] = std::move(notification);
  }
  if (!message.from.empty()) doc["from"] = message.from;
  if (message.link) doc["link"] = *message.link;
  if (!message.data.empty()) {
    json data = json::object();
    // Pairs that share a key collapse into one here, at the place of the first and with the value
    // of the last.
    for (const auto& [k, v] : message.data) data[k] = v;
    doc["data"] = std::move(data);
  }
  // nlohmann's dump throws on text that is not valid UTF-8, so the message's texts must be UTF-8.
  return doc.dump(2);
}

}  // namespace eng
