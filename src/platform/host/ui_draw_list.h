/// What the renderer draws for the UI: quads and text runs in draw order (later items over
/// earlier ones), in window pixels with the origin bottom-left. The list is a snapshot: it owns
/// its strings and holds no pointers into the scene, so it may outlive the frame that built it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/color.h"
#include "platform/handle.h"
#include "platform/ui.h"

namespace eng {

class Engine;
class Scene;

/// An Image. The renderer shapes `sprite` ("none", "rounded", "circle", "icon:<name>") into
/// `rect` and, for a fill method other than None, shows only `fillAmount` of it, growing from
/// `fillOrigin` (see Image), clockwise or not for radial fills, then turns the result by
/// `rotation` degrees counter-clockwise about `pivot` (a fraction of the rect).
struct UiQuad {
  UiRect rect;
  UiRect clip;  ///< scissor: nothing outside it shows (the whole screen when unclipped)
  Color color;  ///< final colour, tint applied
  std::string sprite;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;  ///< 0..1
  int fillOrigin = 0;
  bool fillClockwise = true;
  float rotation = 0.f;   ///< degrees, counter-clockwise
  glm::vec2 pivot{0.5f};  ///< what it turns about, as a fraction of the rect
  Handle source;          ///< the GameObject it came from, for debugging and tests
  bool operator==(const UiQuad&) const = default;
};

/// A Text. The renderer rasterises and wraps `text` inside `rect` at `fontSize` pixels,
/// aligned by `alignment`; an outline of `outlineWidth` pixels (0: none) goes behind the glyphs.
struct UiTextRun {
  UiRect rect;
  UiRect clip;
  std::string text;       ///< UTF-8, may hold '\n'
  float fontSize = 14.f;  ///< pixels, canvas scale applied
  TextAlignment alignment = TextAlignment::UpperLeft;
  Color color;
  bool bold = false;
  Color outlineColor;
  float outlineWidth = 0.f;  ///< pixels
  Handle source;
  bool operator==(const UiTextRun&) const = default;
};

using UiDrawItem = std::variant<UiQuad, UiTextRun>;

struct UiDrawList {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<UiDrawItem> items;
  bool operator==(const UiDrawList&) const = default;
};

/// The UI of one scene on a screen of the given size. Empty rects, empty texts and disabled
/// graphics are left out; everything else is in, even when fully transparent.
UiDrawList buildUiDrawList(Scene& scene, int screenWidth, int screenHeight);
/// The active scene's UI, then the surviving scene's (canvas sort order first), as one list.
UiDrawList buildUiDrawList(Engine& engine, int screenWidth, int screenHeight);

}  // namespace eng
