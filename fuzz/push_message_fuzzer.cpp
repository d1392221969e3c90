// Push messages as the sandbox messaging finds them in its inbox: any bytes as one message file.
// A file is refused with a one-line reason, or read into parts within their bounds that write
// back to the same message; and each part, as AdsManager logs it, holds no control character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/log_text.h"
#include "services/push_message_file.h"
#include "support/harness_support.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// What AdsManager writes for one part of a message.
void checkLogged(const std::string& part) {
  const std::string line = fuzz::asLogged(eng::clipText(part, 200));
  check(line.size() <= 4 * 200 + 40 && fuzz::printableLine(line));
}

bool same(const eng::PushMessage& a, const eng::PushMessage& b) {
  const bool notes =
      a.notification.has_value() == b.notification.has_value() &&
      (!a.notification || (a.notification->title == b.notification->title &&
                           a.notification->body == b.notification->body &&
                           a.notification->androidChannelId == b.notification->androidChannelId));
  return notes && a.from == b.from && a.link == b.link && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::silenceLog();
  const eng::PushMessageLimits limits;
  const eng::ParsedPushMessage parsed =
      eng::parsePushMessage(std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (!parsed.message) {
    check(!parsed.error.empty() && fuzz::printableLine(fuzz::asLogged(parsed.error)));
    return 0;
  }
  const eng::PushMessage& m = *parsed.message;
  check(m.data.size() <= limits.maxDataPairs);
  std::vector<std::string> parts = {m.from, m.link.value_or("")};
  if (m.notification) {
    parts.push_back(m.notification->title);
    parts.push_back(m.notification->body);
    parts.push_back(m.notification->androidChannelId.value_or(""));
  }
  for (const auto& [key, value] : m.data) parts.insert(parts.end(), {key, value});
  for (const std::string& part : parts) {
    check(part.size() <= limits.maxTextBytes);
    checkLogged(part);
  }
  const eng::ParsedPushMessage again = eng::parsePushMessage(eng::serializePushMessage(m), limits);
  check(again.message && same(*again.message, m));
  return 0;
}
