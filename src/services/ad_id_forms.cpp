/*
 * Checks ids and keys against fixed forms and says in words what is wrong with one. A form is a
 * length range plus a test of each byte at its place; idProblem applies it and returns an empty
 * string when the id fits. serviceIdForms wraps the forms as callables, so its caller needs no
 * knowledge of them.
 */
#include "services/ad_id_forms.h"

#include "platform/host/service_backends.h"

namespace eng::sandbox {
namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Printable ASCII without spaces: what ids and keys are made of.
bool isIdChar(char c) {
  // Bytes from 0x80 up fail whether char is signed or not, so non-ASCII UTF-8 text is refused.
  return c > 0x20 && c < 0x7f;
}

constexpr IdForm kSdkKey{"86 letters, digits, '_' or '-'", 86, 86,
                         [](std::size_t, char c) { return isAlnum(c) || c == '_' || c == '-'; }};
constexpr IdForm kTestDeviceId{"35 hex digits and dashes", 35, 35,
                               [](std::size_t, char c) { return isHex(c) || c == '-'; }};
// Unlike isIdChar, this takes the space (0x20) too.
constexpr IdForm kUserId{"1 to 64 printable characters", 1, 64,
                         [](std::size_t, char c) { return c >= 0x20 && c < 0x7f; }};
constexpr IdForm kMediationUnitId{"16 hexadecimal digits", 16, 16,
                                  [](std::size_t, char c) { return isHex(c); }};
// The network's fixed publisher prefix (11 characters), 16 digits, a slash and 10 digits.
constexpr IdForm kDisplayUnitId{
    "the display network's unit-id form (38 characters: an 11-character prefix, 16 digits, '/', "
    "10 digits)",
    38, 38, [](std::size_t at, char c) {
      if (at < 11) return isIdChar(c);
      // Places count from 0: digits at 11 to 26, the slash at 27, digits again at 28 to 37.
      return at == 27 ? c == '/' : isDigit(c);
    }};
// The sandbox networks' ad units (video: placement names) are names of our own choosing.
constexpr IdForm kSandboxAdUnit{"1 to 256 printable characters without spaces", 1, 256,
                                [](std::size_t, char c) { return isIdChar(c); }};

IdCheck checkOf(const IdForm& form) {
  // Holds a reference, so the form must outlive the callable; the forms here have static storage.
  return [&form](const std::string& id) { return idProblem(form, id); };
}

}  // namespace

const IdForm kVideoGameId{"7 digits", 7, 7, [](std::size_t, char c) { return isDigit(c); }};

std::string idProblem(const IdForm& form, std::string_view id) {
  std::string problem = std::string("expects ") + form.expects + ", got " +
                        std::to_string(id.size()) + (id.size() == 1 ? " byte" : " bytes");
  // Length goes first, so allowed() is never asked about a place beyond the form. With
  // kVideoGameId, "12345a7" passes here and then fails at byte 6, counted from 1.
  if (id.size() < form.minLength || id.size() > form.maxLength) return problem;
  for (std::size_t i = 0; i < id.size(); ++i)
    if (!form.allowed(i, id[i]))
      return problem + " with byte " + std::to_string(i + 1) + " out of place";
  return {};
}

}  // namespace eng::sandbox

namespace eng {

SettingsIdForms serviceIdForms() {
  using namespace sandbox;
  return {.sdkKey = checkOf(kSdkKey),
          .testDeviceId = checkOf(kTestDeviceId),
          .userId = checkOf(kUserId),
          .mediationUnitId = checkOf(kMediationUnitId),
          .displayUnitId = checkOf(kDisplayUnitId),
          .videoGameId = checkOf(kVideoGameId),
          .sandboxAdUnit = checkOf(kSandboxAdUnit)};
}

}  // namespace eng
