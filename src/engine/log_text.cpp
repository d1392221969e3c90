#include "platform/log_text.h"

#include <cstdint>

namespace eng {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the UTF-8 sequence starting at text[i] and its code point; 0 when it is not valid.
std::size_t decode(std::string_view text, std::size_t i, std::uint32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xe  ? 3
                    : (b0 >> 3) == 0x1e ? 4
                                        : 0;
  if (len == 0 || i + len > text.size()) return 0;
  // The shifted mask leaves the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07
  // for four.
  cp = len == 1 ? b0 : b0 & (0x7f >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  // Smallest code point per length: 0xc0 0x80 decodes to 0, which is below 0x80, and is refused as
  // overlong.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

// Code points that would break a line, hide text or reorder it on a terminal.
bool mustEscape(std::uint32_t cp) {
  return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200e ||
         cp == 0x200f || cp == 0x061c || cp == 0xfeff;
}

std::string escaped(std::uint32_t cp) {
  switch (cp) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (cp < 0x100) return {'\\', 'x', kHex[cp >> 4], kHex[cp & 15]};
  std::string out = "\\u{";
  // Four digits are enough because the largest code point mustEscape() accepts is 0xfeff.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
  return out + "}";
}

// Walks `text` one character at a time (a byte that is not UTF-8 counts as one), escaping when
// asked, and stops before the piece that would pass `maxBytes`.
std::string cut(std::string_view text, std::size_t maxBytes, bool escape) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t cp = 0;
    std::size_t len = decode(text, i, cp);
    std::string piece;
    if (len == 0) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      len = 1;
      piece = escape ? std::string{'\\', 'x', kHex[b >> 4], kHex[b & 15]} : std::string(1, text[i]);
    } else if (escape && cp == '\\') {
      piece = "\\\\";
    } else if (escape && mustEscape(cp)) {
      piece = escaped(cp);
    } else {
      piece = std::string(text.substr(i, len));
    }
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    i += len;
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  return out;
}

}  // namespace

std::string logText(std::string_view text, std::size_t maxBytes) {
  return cut(text, maxBytes, true);
}

std::string clipText(std::string_view text, std::size_t maxBytes) {
  return cut(text, maxBytes, false);
}

}  // namespace eng
