/// Draws a UiDrawList over the 3D image: shaped quads (plain, rounded, circle, icon glyphs; linear
/// and radial fills) and text from a DejaVu Sans signed-distance atlas that grows on demand. One
/// draw call per run of items sharing a clip rectangle and a shape program. Lives within the GL
/// context that built it.
// Not supported: sprites other than the named shapes and icons. Images turn (UiQuad::rotation);
// texts do not.
#pragma once

#include <epoxy/gl.h>

#include <future>
#include <glm/vec2.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/gl_program.h"
#include "render/shaders.h"

namespace eng {
struct UiDrawList;
struct UiQuad;
struct UiTextRun;
struct UiRect;
}  // namespace eng

namespace render {

class UiPass {
 public:
  UiPass() = default;
  ~UiPass();  ///< waits for the glyph worker
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  bool init(bool gles);
  /// Draws into the bound framebuffer of `width` x `height`; returns the draw calls made.
  int draw(const eng::UiDrawList& list, int width, int height);

  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakeSize = 40.f;  ///< em size the glyphs are baked at, pixels
  static constexpr int kPadding = 6;        ///< distance range around each glyph, atlas pixels

 private:
  struct Glyph {
    bool visible = false;  ///< false for blank glyphs and glyphs that did not fit
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float xoff = 0, yoff = 0, w = 0, h = 0;  ///< atlas pixels, y down from the baseline
  };
  /// A glyph's signed-distance bitmap, made on the CPU.
  struct Baked {
    int w = 0, h = 0, xoff = 0, yoff = 0;
    std::vector<unsigned char> sdf;  ///< empty for blank glyphs
  };
  using BakedSet = std::map<std::pair<int, bool>, Baked>;
  static Baked bake(int codepoint, bool bold);
  const Glyph& glyph(int codepoint, bool bold);
  /// Each returns the program its vertices need.
  shaders::UiShape quad(const eng::UiQuad& q);
  shaders::UiShape text(const eng::UiTextRun& t);
  shaders::UiShape icon(const eng::UiQuad& q, int codepoint);
  /// "icon:lock": the font has no padlock, so it is drawn from a ring and a rounded body.
  shaders::UiShape padlock(const eng::UiQuad& q);
  /// Turns the vertices from `firstFloat` on about `centre` (pixels), counter-clockwise.
  void turn(std::size_t firstFloat, glm::vec2 centre, float degrees);
  void push(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            const float color[4], const float shape[4], const float extra[4]);

  GlProgram programs_[int(shaders::UiShape::Any) + 1];
  GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
  std::map<std::pair<int, bool>, Glyph> glyphs_;
  /// Printable ASCII in both weights, baked on a worker from start-up so that the first frame
  /// with text does not wait for it.
  std::future<BakedSet> prebaking_;
  BakedSet prebaked_;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  bool atlasFullLogged_ = false;
  std::set<std::string> unknownSprites_;
  std::vector<float> verts_;
  int screenHeight_ = 720;
};

}  // namespace render
