/// The forms of the ad networks' ids and keys, kept beside the sandbox networks that use them:
/// the settings reader checks a settings file's ids against them (eng::serviceIdForms(),
/// platform/host/service_backends.h), and the video network checks the game id it starts with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::sandbox {

/// An id of `minLength` to `maxLength` bytes, each allowed at its place. `expects` says so in
/// words for the error.
struct IdForm {
  const char* expects;
  std::size_t minLength, maxLength;
  bool (*allowed)(std::size_t at, char c);
};

/// Empty when `id` has `form`; else what the form expects, the length it got and the first byte
/// out of place, never the id itself: keys and ids do not reach the log, not even refused ones.
std::string idProblem(const IdForm& form, std::string_view id);

/// The video network's game id: 7 digits.
extern const IdForm kVideoGameId;

}  // namespace eng::sandbox
