/// The file form of a push message, as the sandbox messaging service finds it in its inbox folder:
/// one JSON object with an optional "notification" ({"title", "body", optional "android":
/// {"channelId"}}), "from", an optional "link" and "data" (text keys and values, kept in file
/// order). Outside input: strict keys, texts only, bounded sizes; anything else is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_services.h"

namespace eng {

struct PushMessageLimits {
  std::size_t maxBytes = 64 * 1024;
  std::size_t maxTextBytes = 4096;  ///< each title, body, sender, link, key or value
  std::size_t maxDataPairs = 100;
  int maxDepth = 8;
};

struct ParsedPushMessage {
  std::optional<PushMessage> message;
  std::string error;  ///< one line, outside text escaped, when message is empty
};

ParsedPushMessage parsePushMessage(std::string_view text, const PushMessageLimits& limits = {});

/// The file form of `message`, as parsePushMessage reads it.
std::string serializePushMessage(const PushMessage& message);

}  // namespace eng
