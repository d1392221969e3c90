/// Pieces of RemoteConfigClient kept apart so they can be tested alone: reading a source and
/// validating a document. Both are plain functions that report failure as a one-line reason.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "services/remote_config_client.h"

namespace eng::remote_config {

struct SourceBody {
  enum class Status { Ok, Failed, Canceled } status = Status::Failed;
  std::string body;
  std::string error;  ///< names the source and what went wrong
};

/// Reads a file path, a file:// URL or an http(s):// URL, within limits.maxBytes and, for http,
/// limits.timeout and limits.maxRedirects. Returns Canceled soon after `stop` becomes true.
SourceBody readSource(const std::string& source, const RemoteConfigLimits& limits,
                      const std::atomic<bool>& stop);

struct ParsedDocument {
  bool ok = false;
  RemoteConfigValues values;
  std::string error;
};

/// Accepts only a JSON object of string values, in valid UTF-8, within the limits.
ParsedDocument parseDocument(std::string_view text, const RemoteConfigLimits& limits);

/// The document form of `values`, as parseDocument accepts it.
std::string serializeDocument(const RemoteConfigValues& values);

/// How much of a source, key or value an error quotes (clipText); the log escapes the quote.
constexpr std::size_t kQuoteBytes = 120;

/// The source as the log names it: printable, and for a URL without the parts that may carry a
/// credential (a user name and password before '@', the query, the fragment), each shown as ***.
std::string loggedSource(std::string_view source);

}  // namespace eng::remote_config
