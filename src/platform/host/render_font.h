/// Font faces and text layout shared by text measurement (engine) and text drawing (renderer).
/// Faces are loaded once and live until setFontDirectory() or the end of the process; keep the
/// returned pointer only for the current frame.
#pragma once

#include <stb/stb_truetype.h>

#include <string>
#include <string_view>
#include <vector>

namespace eng::font {

struct Face {
  std::string path;
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  ///< font units

  float scaleFor(float pixelSize) const;  ///< font units to pixels, for an em of pixelSize
};

/// Null when the font file is missing or unreadable (logged once per file).
const Face* face(bool bold);

struct PlacedGlyph {
  int codepoint = 0;
  float x = 0.f;  ///< pen position on the line, pixels from the line's left end
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  ///< spaces and newlines are left out
  std::vector<float> lineWidths;
  float lineHeight = 0.f;  ///< pixels between baselines
  float ascent = 0.f;      ///< pixels from a line's top to its baseline
  float width = 0.f;
  float height() const { return lineHeight * float(lineWidths.size()); }
};

/// Lays out UTF-8 text at pixelSize; wrapWidth > 0 breaks lines between words. Empty without font.
TextLayout layout(std::string_view utf8, float pixelSize, bool bold, float wrapWidth = 0.f);

/// Decodes one code point at `i` and advances it; invalid bytes give U+FFFD.
int nextCodepoint(std::string_view s, std::size_t& i);

}  // namespace eng::font
