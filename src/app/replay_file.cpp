/*
 * Converts a recorded run to bytes and back. encodeReplay writes a fixed header, a body of
 * one-byte tokens with their values, and a checksum over both; readReplay checks the sizes and the
 * checksum before it trusts a field, then lets decodeBody rebuild the steps. Encoder and decoder
 * each keep the last driver input, starting from a default one, and tokens describe only what
 * differs from it. The two must therefore change together, and a change to the bytes needs a new
 * layout number.
 */
#include "app/replay_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <fstream>

namespace app {
namespace {

constexpr char kMagic[4] = {'C', 'L', 'R', 'P'};
constexpr std::uint16_t kLayout = 2;
// Byte offsets: magic 0, layout 4, level 6, car 7, simulation version 8, result 12, three zero
// bytes 13, step count 16, seconds 20, hash 24, body size 32. readReplay repeats these numbers, so
// moving a field means editing both sides.
constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kChecksumBytes = 8;
constexpr int kLevels = 15, kCars = 5;

// Body tokens (docs/replays.md).
constexpr std::uint8_t kRunMax = 0x7f;      // 0x00..0x7f: the last step again, t + 1 times
// The low five bits are the Channel mask, so step tokens fill 0x80 to 0x9f, right up to
// kGearAfter. A sixth channel would not fit.
constexpr std::uint8_t kStep = 0x80;        // 0x80 | changed channels, their bytes follow
constexpr std::uint8_t kGearAfter = 0xa0;   // 0xa0 | gear: after the steps so far
constexpr std::uint8_t kGearDuring = 0xa4;  // 0xa4 | gear: during the next step
constexpr std::uint8_t kEased = 0xa8;       // 0xa8 | eased kinds: from the next step on
enum EasedKind : std::uint8_t { kEasedThrottle = 1, kEasedBrake = 2, kEasedSteer = 4 };
// Value bytes follow the token in this order. kBoost has none: its bit alone means that boost
// flipped.
enum Channel : std::uint8_t { kThrottle = 1, kBrake = 2, kHandbrake = 4, kSteer = 8, kBoost = 16 };

// Mixes in one byte at a time, so the order of the bytes counts as well as their values. Unsigned
// overflow wraps by definition. Reading the bytes as unsigned char keeps those above 0x7f from
// sign-extending into the upper bits, which would make the sum depend on the platform's char.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Appends the value in little-endian order on every machine, so a file recorded on one can be read
// on another.
template <class T>
void put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  out.append(bytes, sizeof(T));
}

// The inverse of put. It checks no bounds: the caller must know that sizeof(T) bytes exist at
// `at`. The memcpy allows any alignment.
template <class T>
T get(std::string_view bytes, std::size_t at) {
  char raw[sizeof(T)];
  std::memcpy(raw, bytes.data() + at, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
  T value;
  std::memcpy(&value, raw, sizeof(T));
  return value;
}

std::uint8_t changes(const vehiclekit::DriverInput& now, const vehiclekit::DriverInput& last) {
  return (now.throttle != last.throttle ? kThrottle : 0) | (now.brake != last.brake ? kBrake : 0) |
         (now.handbrake != last.handbrake ? kHandbrake : 0) |
         (now.steer != last.steer ? kSteer : 0) | (now.boost != last.boost ? kBoost : 0);
}

std::uint8_t easedKinds(const vehiclekit::DriverInput& in) {
  return (in.easedThrottle ? kEasedThrottle : 0) | (in.easedBrake ? kEasedBrake : 0) |
         (in.easedSteer ? kEasedSteer : 0);
}

// Writes a step equal to the one before as part of a run, and any other as a token plus its
// changed values. A step that only moves the throttle to 200, followed by two equal steps, becomes
// 81 c8 01.
std::string encodeBody(const Replay& run) {
  std::string out;
  vehiclekit::DriverInput last;
  std::size_t gear = 0, repeats = 0;
  auto flushRepeats = [&] {
    // A run token holds at most 128 steps, stored as the count less one. 300 repeats become 7f 7f
    // 2b, that is 128 + 128 + 44.
    for (; repeats > 0; repeats -= std::min<std::size_t>(repeats, kRunMax + 1))
      out.push_back(static_cast<char>(std::min<std::size_t>(repeats, kRunMax + 1) - 1));
  };
  // A request's slot is not stored; the decoder derives it from the number of steps read so far.
  // Pending repeats must therefore go out before the request, or it would land too early. Requests
  // sharing a slot keep their order.
  auto requestsAt = [&](std::uint32_t slot, std::uint8_t token) {
    for (; gear < run.gears.size() && run.gears[gear].slot == slot; ++gear) {
      flushRepeats();
      out.push_back(static_cast<char>(token | run.gears[gear].gear));
    }
  };
  for (std::uint32_t s = 1; s <= run.steps.size(); ++s) {
    // `s` counts from 1. Ahead of step 3 come slot 4, after two steps, and slot 5, during the
    // third.
    requestsAt(2 * (s - 1), kGearAfter);
    requestsAt(2 * s - 1, kGearDuring);
    const vehiclekit::DriverInput& in = run.steps[s - 1];
    const std::uint8_t changed = changes(in, last);
    const bool easedChanged = easedKinds(in) != easedKinds(last);
    if (!changed && !easedChanged) {
      ++repeats;
      continue;
    }
    flushRepeats();
    // Written directly before the step token, as decodeBody demands. If only the eased kinds
    // changed, the step token is a bare 0x80.
    if (easedChanged) out.push_back(static_cast<char>(kEased | easedKinds(in)));
    out.push_back(static_cast<char>(kStep | changed));
    if (changed & kThrottle) out.push_back(static_cast<char>(in.throttle));
    if (changed & kBrake) out.push_back(static_cast<char>(in.brake));
    if (changed & kHandbrake) out.push_back(static_cast<char>(in.handbrake));
    if (changed & kSteer) out.push_back(static_cast<char>(in.steer));
    last = in;
  }
  flushRepeats();
  // Requests made after the last step have slot 2n, which the loop never reaches.
  requestsAt(2 * static_cast<std::uint32_t>(run.steps.size()), kGearAfter);
  // Requests are consumed strictly in slot order, so one that is out of order blocks those behind
  // it and leaves `gear` short of the end.
  assert(gear == run.gears.size() && "gear requests out of slot order or past the last step");
  return out;
}

// The body back into steps and gear requests; false with `error` on anything the writer never
// makes, or on more steps than the header promised.
bool decodeBody(std::string_view body, std::size_t bodyAt, std::uint32_t steps, Replay& run,
                std::string& error) {
  // readReplay has already held `steps` to kMaxReplaySteps, which bounds this allocation.
  run.steps.reserve(steps);
  vehiclekit::DriverInput last;
  bool stepOwed = false;  // a request during the next step was read; a step must follow
  auto tooMany = [&] {
    error = fmt::format("damaged: the inputs hold more than the {} steps the header gives", steps);
    return false;
  };
  for (std::size_t i = 0; i < body.size();) {
    // Counted from the start of the file, so that error messages give an offset a hex viewer
    // shows.
    const std::size_t at = bodyAt + i;
    const auto token = static_cast<std::uint8_t>(body[i++]);
    if (token <= kRunMax) {
      // Tested before inserting, so the steps never outgrow the header's count.
      if (run.steps.size() + token + 1 > steps) return tooMany();
      run.steps.insert(run.steps.end(), token + 1u, last);
      stepOwed = false;
    } else if (token < kGearAfter) {
      const std::uint8_t changed = token & 0x1f;
      // Boost has no value byte, so it is left out of the count: 0x99 changes throttle, steer and
      // boost and needs two bytes.
      const int bytes = std::popcount(static_cast<unsigned>(changed & ~kBoost));
      if (body.size() - i < static_cast<std::size_t>(bytes)) {
        error = fmt::format("truncated: the step at byte {} lacks its values", at);
        return false;
      }
      if (run.steps.size() + 1 > steps) return tooMany();
      auto next = [&] { return static_cast<std::uint8_t>(body[i++]); };
      if (changed & kThrottle) last.throttle = next();
      if (changed & kBrake) last.brake = next();
      if (changed & kHandbrake) last.handbrake = next();
      if (changed & kSteer) last.steer = static_cast<std::int8_t>(next());
      if (changed & kBoost) last.boost = !last.boost;
      // Steering runs from -127 to 127, but a signed byte can also hold -128.
      if (last.steer == -128) {
        error = fmt::format("damaged: steering -128 at byte {} is past full lock (-127)", at);
        return false;
      }
      run.steps.push_back(last);
      stepOwed = false;
    } else if ((token & ~0x07) == kGearAfter && (token & 0x03) <= 2) {
      const bool during = token & 0x04;
      const auto k = static_cast<std::uint32_t>(run.steps.size());
      // After three steps, 0xa1 gives slot 6 and 0xa5 gives slot 7, both asking for gear 1.
      const std::uint32_t slot = 2 * k + (during ? 1u : 0u);
      // Equal slots are fine; only a step backwards is refused, such as 0xa4 followed by 0xa0 with
      // no step between.
      if (!run.gears.empty() && run.gears.back().slot > slot) {
        error = fmt::format("damaged: the gear request at byte {} comes before the one ahead of it",
                            at);
        return false;
      }
      run.gears.push_back({slot, static_cast<std::uint8_t>(token & 0x03)});
      stepOwed = stepOwed || during;
    } else if ((token & ~0x07) == kEased) {
      // The writer puts the kinds just before the step they change.
      if (i >= body.size() || static_cast<std::uint8_t>(body[i]) < kStep ||
          static_cast<std::uint8_t>(body[i]) >= kGearAfter) {
        error = fmt::format("damaged: the eased kinds at byte {} are not followed by a step", at);
        return false;
      }
      // Replaces all three flags at once, so a plain 0xa8 clears them.
      last.easedThrottle = token & kEasedThrottle;
      last.easedBrake = token & kEasedBrake;
      last.easedSteer = token & kEasedSteer;
    } else {
      error = fmt::format("damaged: unknown token 0x{:02x} at byte {}", token, at);
      return false;
    }
  }
  if (stepOwed) {
    error = "damaged: a gear request during a step that never comes";
    return false;
  }
  // An excess was refused inside the loop, so this catches too few steps.
  if (run.steps.size() != steps) {
    error =
        fmt::format("damaged: the header gives {} steps, the inputs {}", steps, run.steps.size());
    return false;
  }
  return true;
}

}  // namespace

const char* runEndName(RunEnd end) {
  switch (end) {
    case RunEnd::Failed:
      return "failed";
    case RunEnd::Completed:
      return "completed";
    case RunEnd::Unfinished:
      break;
  }
  return "unfinished";
}

// The asserts vanish under NDEBUG and the casts to a byte would then wrap silently, so the caller
// must keep level and car in range.
std::string encodeReplay(const Replay& run) {
  assert(run.level >= 0 && run.level < kLevels && run.car >= 0 && run.car < kCars);
  const std::string body = encodeBody(run);
  std::string out(kMagic, sizeof kMagic);
  put<std::uint16_t>(out, kLayout);
  put<std::uint8_t>(out, static_cast<std::uint8_t>(run.level));
  put<std::uint8_t>(out, static_cast<std::uint8_t>(run.car));
  put<std::uint32_t>(out, run.simulationVersion);
  put<std::uint8_t>(out, static_cast<std::uint8_t>(run.end));
  out.append(3, '\0');
  put<std::uint32_t>(out, static_cast<std::uint32_t>(run.steps.size()));
  put<float>(out, run.seconds);
  put<std::uint64_t>(out, run.hash);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  // The sum is computed before put appends it, so it covers exactly the header and the body.
  put<std::uint64_t>(out, checksum(out));
  return out;
}

ReplayRead readReplay(std::string_view bytes) {
  ReplayRead r;
  auto refuse = [&r](std::string why) {
    r.error = std::move(why);
    return r;
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refuse("not a replay file (it does not start with \"CLRP\")");
  if (bytes.size() > kMaxReplayBytes)
    return refuse(fmt::format("{} bytes is more than a replay file may hold ({})", bytes.size(),
                              kMaxReplayBytes));
  if (bytes.size() < kHeaderBytes + kChecksumBytes)
    return refuse(fmt::format("truncated: {} bytes, shorter than the {}-byte header", bytes.size(),
                              kHeaderBytes + kChecksumBytes));
  const std::size_t bodyBytes = get<std::uint32_t>(bytes, 32);
  // The size test above guarantees that this subtraction cannot wrap.
  if (bodyBytes > bytes.size() - kHeaderBytes - kChecksumBytes)
    return refuse(fmt::format("truncated: {} bytes, the header promises {}", bytes.size(),
                              kHeaderBytes + bodyBytes + kChecksumBytes));
  const std::size_t end = kHeaderBytes + bodyBytes;
  if (bytes.size() != end + kChecksumBytes)
    return refuse(fmt::format("damaged: more bytes follow the end of the run ({} more)",
                              bytes.size() - end - kChecksumBytes));
  // Comes before the field checks, so a flipped bit in the version or level is reported as damage
  // and not as a foreign file.
  if (checksum(bytes.substr(0, end)) != get<std::uint64_t>(bytes, end))
    return refuse("damaged: the checksum does not match the contents");
  if (const auto layout = get<std::uint16_t>(bytes, 4); layout != kLayout)
    return refuse(fmt::format("layout version {}; this build reads layout {}", layout, kLayout));
  Replay run;
  run.simulationVersion = get<std::uint32_t>(bytes, 8);
  if (run.simulationVersion != kSimulationVersion)
    return refuse(fmt::format(
        "recorded by simulation version {}; this build plays version {}, which would drive it "
        "elsewhere",
        run.simulationVersion, kSimulationVersion));
  run.level = get<std::uint8_t>(bytes, 6);
  run.car = get<std::uint8_t>(bytes, 7);
  if (run.level >= kLevels)
    return refuse(fmt::format("level {} is not a level (0 to {})", run.level, kLevels - 1));
  if (run.car >= kCars)
    return refuse(fmt::format("car {} is not a garage vehicle (0 to {})", run.car, kCars - 1));
  const auto result = get<std::uint8_t>(bytes, 12);
  if (result > static_cast<std::uint8_t>(RunEnd::Unfinished) || get<std::uint8_t>(bytes, 13) ||
      get<std::uint16_t>(bytes, 14))
    return refuse(
        fmt::format("damaged: result byte {} (0 failed, 1 completed, 2 unfinished)", result));
  run.end = static_cast<RunEnd>(result);
  const auto steps = get<std::uint32_t>(bytes, 16);
  // Must precede decodeBody, which reserves room for this many steps.
  if (steps > kMaxReplaySteps)
    return refuse(fmt::format("{} steps is more than the {} (30 minutes) a run may have", steps,
                              kMaxReplaySteps));
  run.seconds = get<float>(bytes, 20);
  if (!std::isfinite(run.seconds) || run.seconds < 0.f)
    return refuse(fmt::format("damaged: {} driven seconds", run.seconds));
  run.hash = get<std::uint64_t>(bytes, 24);
  std::string error;
  if (!decodeBody(bytes.substr(kHeaderBytes, bodyBytes), kHeaderBytes, steps, run, error))
    return refuse(error);
  // Handed over only once everything has passed, so a refused file never yields a partial run.
  r.run = std::move(run);
  return r;
}

// Only the checksum changes. An edit that alters the body's length must also update the size at
// byte 32.
void sealReplay(std::string& bytes) {
  assert(bytes.size() >= kHeaderBytes + kChecksumBytes);
  const std::size_t end = bytes.size() - kChecksumBytes;
  std::string sum;
  put<std::uint64_t>(sum, checksum(std::string_view(bytes).substr(0, end)));
  bytes.replace(end, kChecksumBytes, sum);
}

ReplayRead readReplayFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return {std::nullopt, "cannot be read (" + (ec ? ec.message() : "not a regular file") + ")"};
  std::ifstream in(file, std::ios::binary);
  // The extra byte lets readReplay notice a file over the limit without reading all of it.
  std::string bytes(kMaxReplayBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets both the fail and end-of-file bits, which is the normal
  // case; failure without end of file is a real error, such as a file that did not open.
  if (in.bad() || (!in && !in.eof())) return {std::nullopt, "cannot be read"};
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return readReplay(bytes);
}

}  // namespace app
