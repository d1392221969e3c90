// The settings document: any bytes as a user's settings file over the shipped settings. A
// document is refused with one error line in the log, or accepted with every value inside its
// bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ad_networks.h"
#include "platform/host/service_backends.h"
#include "platform/settings.h"
#include "support/harness_support.h"

namespace {

const eng::SettingsIdForms& idForms() {
  // Built once and shared, so the shipped settings and every fuzzed document are judged against
  // the same forms.
  static const eng::SettingsIdForms forms = eng::serviceIdForms();
  return forms;
}

const eng::Settings& shipped() {
  static const eng::Settings s =
      *eng::loadSettings(std::filesystem::path(CL_SOURCE_DIR) / "assets", {}, idForms()).settings;
  return s;
}

// Uses abort() rather than assert, so a broken rule still stops the run in builds that define
// NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

void checkBehaviour(const eng::SandboxAdBehaviour& b) {
  // Written as what must hold, so a NaN fails too: NaN >= 0.0 is false and check aborts.
  check(b.fillRate >= 0.0 && b.fillRate <= 1.0);
  check(b.loadLatencySeconds >= 0.0 && b.loadLatencySeconds <= 600.0);
  check(b.showSeconds >= 0.5 && b.showSeconds <= 600.0);
  check(!b.loadFailureCodes.empty());
  for (const std::string& code : b.loadFailureCodes) {
    const auto error = eng::adErrorFromName(code);
    // Tests that the name is known before dereferencing it; a known error that is not a load
    // failure also aborts.
    check(error && eng::adErrorInfo(*error).loadFailure);
  }
  for (const std::string& unit : b.adUnits) check(!unit.empty() && unit.size() <= 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::silenceLog();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::SettingsResult r = eng::parseSettings(text, shipped(), "fuzz.json", idForms());
  // Exactly one of settings and error text must be present: having both, or neither, aborts.
  check(r.settings.has_value() == r.error.empty());
  if (!r.settings) {
    const std::string line = fuzz::asLogged(r.error);
    // rfind from position 0 can match only at the start, so the prefix further along the line
    // fails.
    check(line.rfind("SETTINGS: ", 0) == 0 && fuzz::printableLine(line));
    return 0;
  }
  const eng::Settings& s = *r.settings;
  check(s.mediation.sdkKey.size() == 86 && s.mediation.bannerId.size() == 16);
  check(s.video.gameId.size() == 7 && s.display.testBannerId.size() == 38);
  for (const auto* b : {&s.sandbox.mediation, &s.sandbox.display, &s.sandbox.video})
    checkBehaviour(*b);
  check(s.sandbox.services.inboxPollSeconds >= 0.05);
  return 0;
}
