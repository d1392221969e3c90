/// Text measurement with the game's fonts (DejaVu Sans regular and bold), so UI layout works the
/// same with or without a window; the renderer lays text out with the same rules. Fonts load on
/// first use; a missing font file logs one error line and every text then measures zero.
#pragma once

#include <filesystem>
#include <string_view>

namespace eng {

struct TextExtent {
  float width = 0.f;   ///< widest line, pixels
  float height = 0.f;  ///< lines * line height, pixels
  int lines = 0;
};

/// `text` is UTF-8 and may hold '\n'. With wrapWidth > 0, lines break between words so that no
/// line is wider than wrapWidth (a single word wider than that stays whole).
TextExtent measureText(std::string_view text, float pixelSize, bool bold = false,
                       float wrapWidth = 0.f);
/// Distance between baselines of consecutive lines at `pixelSize`.
float lineHeight(float pixelSize, bool bold = false);
/// True when the font file for that weight is present and readable.
bool fontAvailable(bool bold = false);

/// The folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf. Empty (the default): the font folders
/// of every data folder (dataDirs(), platform/asset_folder.h), fonts/truetype/dejavu first, where
/// fonts-dejavu-core puts them. Fonts already loaded are dropped. Main thread, before drawing.
void setFontDirectory(const std::filesystem::path& dir);

}  // namespace eng
