/*
 * Turns a UI draw list into textured triangles and draws them in list order. Each item appends
 * vertices to one shared array and names the shader variant it needs; neighbouring items with
 * equal clip and variant become one draw call. Text and icons read distance-field glyphs from a
 * single atlas, which fills on demand as characters first appear. A worker bakes the common
 * characters ahead, but uploads happen on the thread that draws. init has to succeed before draw,
 * and both need the same GL context.
 */
#include "render/ui_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/host/render_font.h"
#include "platform/host/ui_draw_list.h"
#include "platform/log.h"
#include "render/shaders.h"

namespace render {
namespace {

// Position 2, texture coordinates 2, then colour, shape and extra with 4 each. The attribute sizes
// in init and the offsets in push have to add up to the same 16.
constexpr int kFloatsPerVertex = 16;
// Glyph edges are baked at value 128, so the field falls to 0 just kPadding pixels outside the
// outline, where the bitmap ends.
constexpr float kPixelDistScale = 128.f / float(UiPass::kPadding);  // SDF value steps per pixel

// Icons are glyphs of DejaVu Sans, so they scale and tint like text.
int iconCodepoint(std::string_view name) {
  static constexpr std::pair<std::string_view, int> kIcons[] = {
      {"speaker", 0x266B}, {"music", 0x266B},    {"sound", 0x266B}, {"close", 0x2715},
      {"check", 0x2713},   {"star", 0x2605},     {"play", 0x25B6},  {"right", 0x25B6},
      {"left", 0x25C0},    {"back", 0x25C0},     {"up", 0x25B2},    {"down", 0x25BC},
      {"heart", 0x2665},   {"settings", 0x2699}, {"gear", 0x2699},  {"home", 0x2302},
      {"info", 0x2139},    {"pause", 0x2016},    {"coin", 0x25CF},  {"warning", 0x26A0},
      {"refresh", 0x21BB}, {"plus", 0x002B},     {"minus", 0x2212}, {"arrow", 0x2B06},
  };
  for (auto& [n, cp] : kIcons)
    if (n == name) return cp;
  // Zero tells quad that the name is unknown, and it falls back to a circle.
  return 0;
}

void toFloats(const eng::Color& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

}  // namespace

UiPass::~UiPass() {
  if (prebaking_.valid()) prebaking_.wait();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (atlas_) glDeleteTextures(1, &atlas_);
}

bool UiPass::init(bool gles) {
  // Programs are stored by the shape's enum value, the same index draw uses to pick one for a
  // segment.
  for (int shape = 0; shape <= int(shaders::UiShape::Any); ++shape) {
    std::string fragment = shaders::uiDefines(shaders::UiShape(shape)) + shaders::kUiFragment;
    if (!programs_[shape].build("ui", shaders::kUiVertex, fragment, gles)) return false;
  }
  // Bakes the 94 visible ASCII characters in both weights, 188 glyphs. The worker fills a set of
  // its own and makes no GL calls, since the context belongs to the calling thread; glyph uploads
  // the results later.
  prebaking_ = std::async(std::launch::async, [] {
    BakedSet set;
    for (bool bold : {false, true})
      for (int cp = 33; cp < 127; ++cp) set[{cp, bold}] = bake(cp, bold);
    return set;
  });
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const int sizes[5] = {2, 2, 4, 4, 4};
  std::size_t offset = 0;
  for (GLuint loc = 0; loc < 5; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, sizes[loc], GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(float),
                          reinterpret_cast<const void*>(offset * sizeof(float)));
    offset += std::size_t(sizes[loc]);
  }
  glBindVertexArray(0);

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Glyphs are packed one texel apart, and the gaps keep this zero, which reads as far outside.
  // Linear filtering at a glyph's border therefore never picks up its neighbour.
  std::vector<std::uint8_t> zero(std::size_t(kAtlasSize) * kAtlasSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Uses only the CPU, so it runs on the worker as well as in glyph. An empty sdf means nothing to
// draw, whether the font is missing or the character is blank.
UiPass::Baked UiPass::bake(int codepoint, bool bold) {
  Baked b;
  const eng::font::Face* face = eng::font::face(bold);
  if (!face) return b;
  unsigned char* sdf =
      stbtt_GetCodepointSDF(&face->info, face->scaleFor(kBakeSize), codepoint, kPadding, 128,
                            kPixelDistScale, &b.w, &b.h, &b.xoff, &b.yoff);
  if (!sdf) return b;  // blank glyph (space) or not in the font
  b.sdf.assign(sdf, sdf + std::size_t(b.w) * std::size_t(b.h));
  stbtt_FreeSDF(sdf, nullptr);
  return b;
}

// Looks a glyph up, baking and uploading it on first use. The entry is inserted before any of
// that, so a blank character or one that found no room stays invisible and is not tried again.
const UiPass::Glyph& UiPass::glyph(int codepoint, bool bold) {
  auto key = std::make_pair(codepoint, bold);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph& g = glyphs_[key];
  // The first new glyph waits here for the whole worker set. The result can be taken only once,
  // after which valid() is false and this step is skipped.
  if (prebaking_.valid()) prebaked_ = prebaking_.get();
  Baked baked;
  // A prebaked bitmap is moved out and dropped, as the atlas holds it from now on. Characters
  // outside the set, such as most icons, are baked right here and cost time in the current frame.
  if (auto p = prebaked_.find(key); p != prebaked_.end()) {
    baked = std::move(p->second);
    prebaked_.erase(p);
  } else {
    baked = bake(codepoint, bold);
  }
  if (baked.sdf.empty()) return g;
  int w = baked.w, h = baked.h, xoff = baked.xoff, yoff = baked.yoff;
  // Glyphs fill shelves from left to right. One that would cross the right edge opens a new shelf
  // below the tallest glyph of the current one, so shelfH_ has to be kept up to date.
  if (shelfX_ + w > kAtlasSize) {
    shelfX_ = 0;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  // The shelf position stays put on failure, so a shorter glyph may still find room later. The
  // message is logged once, not for every character.
  if (shelfY_ + h > kAtlasSize || w > kAtlasSize) {
    if (!atlasFullLogged_)
      eng::Log::error("RENDER: the glyph atlas is full; further characters are not drawn");
    atlasFullLogged_ = true;
    return g;
  }
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Rows are single bytes of arbitrary width; GL's default of rows aligned to 4 bytes would skew a
  // glyph 30 texels wide.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE,
                  baked.sdf.data());
  g.visible = true;
  g.u0 = float(shelfX_) / kAtlasSize;
  g.v0 = float(shelfY_) / kAtlasSize;
  g.u1 = float(shelfX_ + w) / kAtlasSize;
  g.v1 = float(shelfY_ + h) / kAtlasSize;
  g.xoff = float(xoff), g.yoff = float(yoff), g.w = float(w), g.h = float(h);
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return g;
}

// Writes two triangles, 6 vertices or 96 floats. Colour, shape and extra are repeated in each
// vertex rather than set as uniforms, so quads of different looks can share a draw call.
void UiPass::push(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const float color[4], const float shape[4], const float extra[4]) {
  auto vertex = [&](float x, float y, float u, float v) {
    float f[kFloatsPerVertex] = {x, y, u, v};
    std::copy_n(color, 4, f + 4);
    std::copy_n(shape, 4, f + 8);
    std::copy_n(extra, 4, f + 12);
    verts_.insert(verts_.end(), f, f + kFloatsPerVertex);
  };
  vertex(x0, y0, u0, v0);
  vertex(x1, y0, u1, v0);
  vertex(x1, y1, u1, v1);
  vertex(x0, y0, u0, v0);
  vertex(x1, y1, u1, v1);
  vertex(x0, y1, u0, v1);
}

// The shapes are worked out from the texture coordinates, so turning the corners turns them too.
void UiPass::turn(std::size_t firstFloat, glm::vec2 centre, float degrees) {
  // With y pointing up, positive degrees turn counter-clockwise: at 90 an offset of (1, 0) becomes
  // (0, 1).
  const float a = degrees * 3.14159265f / 180.f, c = std::cos(a), s = std::sin(a);
  for (std::size_t i = firstFloat; i < verts_.size(); i += kFloatsPerVertex) {
    const glm::vec2 d{verts_[i] - centre.x, verts_[i + 1] - centre.y};
    verts_[i] = centre.x + c * d.x - s * d.y;
    verts_[i + 1] = centre.y + s * d.x + c * d.y;
  }
}

// Pushes one quad and returns the variant that can draw it. The kinds are 0 plain, 1 rounded, 2
// circle and 4 ring; 3 is the glyph kind that icon and text use. Icons return early, so the fill
// settings do not reach them.
shaders::UiShape UiPass::quad(const eng::UiQuad& q) {
  using shaders::UiShape;
  float color[4];
  toFloats(q.color, color);
  glm::vec2 size = q.rect.size();
  float shapeKind = 0.f;
  if (q.sprite == "rounded") {
    shapeKind = 1.f;
  } else if (q.sprite == "circle") {
    shapeKind = 2.f;
  } else if (q.sprite == "ring") {
    shapeKind = 4.f;
  } else if (q.sprite == "icon:lock") {
    return padlock(q);
  } else if (q.sprite.rfind("icon:", 0) == 0) {
    int cp = iconCodepoint(std::string_view(q.sprite).substr(5));
    if (cp) return icon(q, cp);
    shapeKind = 2.f;
    // The insertion succeeds only the first time a name is seen, so a bad sprite logs one line
    // instead of one per frame.
    if (unknownSprites_.insert(q.sprite).second)
      eng::Log::error("RENDER: unknown UI icon \"" + q.sprite + "\"; drawing a circle instead");
  } else if (!q.sprite.empty() && q.sprite != "none") {
    if (unknownSprites_.insert(q.sprite).second)
      eng::Log::error("RENDER: unknown UI sprite \"" + q.sprite + "\"; drawing a plain rectangle");
  }
  // A fixed share of the screen height, like a sliced sprite's corner: panels and buttons of
  // any size get the same corners.
  float radius = std::min(std::min(size.x, size.y) * 0.5f, float(screenHeight_) * 0.02f);
  // The full size goes in even when a fill crops the quad below, so the corners keep their form.
  // On a screen 1080 high the radius is 21.6, but a quad 30 high is held to 15, half its shorter
  // side.
  float shape[4] = {shapeKind, size.x, size.y, radius};
  float extra[4] = {0.f, 0.f, 0.f, 0.f};
  float x0 = q.rect.min.x, y0 = q.rect.min.y, x1 = q.rect.max.x, y1 = q.rect.max.y;
  float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
  float amount = std::clamp(q.fillAmount, 0.f, 1.f);
  switch (q.fillMethod) {
    case eng::FillMethod::None:
      break;
    // Cutting the corners and the texture coordinates together crops the shape instead of
    // squeezing it. A width of 200 filled to 0.25 from origin 1 keeps the right 50 pixels, with u
    // from 0.75 to 1.
    case eng::FillMethod::Horizontal:
      if (q.fillOrigin == 1)
        x0 = x1 - size.x * amount, u0 = 1.f - amount;
      else
        x1 = x0 + size.x * amount, u1 = amount;
      break;
    case eng::FillMethod::Vertical:
      if (q.fillOrigin == 1)
        y0 = y1 - size.y * amount, v0 = 1.f - amount;
      else
        y1 = y0 + size.y * amount, v1 = amount;
      break;
    case eng::FillMethod::Radial360:
      // A radial fill keeps the whole quad and leaves the cut to the shader, with extra[3] as its
      // flag. The amount takes extra[0], the slot that otherwise holds a ring's thickness.
      extra[0] = amount, extra[1] = float(q.fillOrigin & 3), extra[2] = q.fillClockwise ? 1.f : 0.f;
      extra[3] = 1.f;
      break;
  }
  // A ring is the rounded outline alone, as thick as a fixed share of the screen height.
  if (shapeKind == 4.f && q.fillMethod != eng::FillMethod::Radial360)
    extra[0] = std::max(2.f, float(screenHeight_) * 0.005f);
  // Blending leaves the image as it was where alpha is 0, so such quads need not be drawn.
  if (x1 <= x0 || y1 <= y0 || q.color.a <= 0.f) return UiShape::Plain;
  push(x0, y0, x1, y1, u0, v0, u1, v1, color, shape, extra);
  if (extra[3] > 0.5f) return UiShape::Any;
  return shapeKind == 0.f ? UiShape::Plain : shapeKind == 2.f ? UiShape::Ellipse : UiShape::Rounded;
}

shaders::UiShape UiPass::icon(const eng::UiQuad& q, int codepoint) {
  const eng::font::Face* face = eng::font::face(true);
  const Glyph& g = glyph(codepoint, true);
  if (!face || !g.visible || q.color.a <= 0.f) return shaders::UiShape::Text;
  glm::vec2 size = q.rect.size();
  // Fit the glyph's ink box (without padding) into 80% of the rect, centred.
  float inkW = std::max(g.w - 2.f * kPadding, 1.f), inkH = std::max(g.h - 2.f * kPadding, 1.f);
  // The tighter direction wins, so the icon keeps its proportions: ink of 40 by 50 in a rect of
  // 100 by 60 gives min(2, 0.96) = 0.96.
  float s = std::min(size.x * 0.8f / inkW, size.y * 0.8f / inkH);
  glm::vec2 c = q.rect.center();
  float color[4];
  toFloats(q.color, color);
  float shape[4] = {3.f, s, 0.f, 0.f};
  float extra[4] = {0.f, 0.f, 0.f, 0.f};
  float w = g.w * s, h = g.h * s;
  // The quad spans the padded bitmap, so it is larger than the ink. Atlas rows run downwards while
  // screen y goes up, hence v1 at the bottom edge and v0 at the top.
  push(c.x - w * 0.5f, c.y - h * 0.5f, c.x + w * 0.5f, c.y + h * 0.5f, g.u0, g.v1, g.u1, g.v0,
       color, shape, extra);
  return shaders::UiShape::Text;
}

// Builds the lock from a ring and a rounded box, both measured in s, 80% of the rect's shorter
// side. One variant draws both, so they stay in one segment and keep their order.
shaders::UiShape UiPass::padlock(const eng::UiQuad& q) {
  const glm::vec2 c = q.rect.center();
  const float s = std::min(q.rect.size().x, q.rect.size().y) * 0.8f;
  if (s <= 0.f || q.color.a <= 0.f) return shaders::UiShape::Rounded;
  float color[4];
  toFloats(q.color, color);
  float none[4] = {0.f, 0.f, 0.f, 0.f};
  // The shackle first: the body covers its lower ends.
  float shackle[4] = {4.f, 0.48f * s, 0.62f * s, 0.24f * s};
  float thickness[4] = {std::max(2.f, 0.1f * s), 0.f, 0.f, 0.f};
  push(c.x - 0.24f * s, c.y - 0.12f * s, c.x + 0.24f * s, c.y + 0.5f * s, 0.f, 0.f, 1.f, 1.f, color,
       shackle, thickness);
  float body[4] = {1.f, 0.8f * s, 0.56f * s, 0.1f * s};
  // The body's top at 0.06 s lies above the shackle's bottom at -0.12 s, an overlap of 0.18 s.
  push(c.x - 0.4f * s, c.y - 0.5f * s, c.x + 0.4f * s, c.y + 0.06f * s, 0.f, 0.f, 1.f, 1.f, color,
       body, none);
  return shaders::UiShape::Rounded;  // its ring is a rounded outline
}

shaders::UiShape UiPass::text(const eng::UiTextRun& t) {
  glm::vec2 size = t.rect.size();
  bool outlined = t.outlineWidth > 0.f && t.outlineColor.a > 0.f;
  // Transparent text still counts when its outline shows.
  if (t.color.a <= 0.f && !outlined) return shaders::UiShape::Text;
  eng::font::TextLayout lay = eng::font::layout(t.text, t.fontSize, t.bold, size.x);
  if (lay.glyphs.empty()) return shaders::UiShape::Text;
  // The value counts row by row, three to a row: 5 gives column 2 and row 1, right and middle.
  int a = int(t.alignment);
  int column = a % 3;  // left, centre, right
  int row = a / 3;     // upper, middle, lower
  float blockH = lay.height();
  float top = row == 0   ? t.rect.max.y
              : row == 1 ? t.rect.center().y + blockH * 0.5f
                         : t.rect.min.y + blockH;
  // Glyph sizes and offsets are in pixels at kBakeSize; this scales them to the requested font
  // size.
  float s = t.fontSize / kBakeSize;
  float color[4], outline[4];
  toFloats(t.color, color);
  toFloats(t.outlineColor, outline);
  float outlineWidth = std::clamp(t.outlineWidth, 0.f, float(kPadding) * s - 0.5f);
  float shape[4] = {3.f, s, outlineWidth, 0.f};
  for (const auto& pg : lay.glyphs) {
    const Glyph& g = glyph(pg.codepoint, t.bold);
    if (!g.visible) continue;
    float lw = lay.lineWidths[pg.line];
    float left = column == 0   ? t.rect.min.x
                 : column == 1 ? t.rect.center().x - lw * 0.5f
                               : t.rect.max.x - lw;
    // Y grows upwards, so each further line is subtracted from the block's top.
    float baseline = top - lay.ascent - float(pg.line) * lay.lineHeight;
    // Snapping the pen to whole pixels keeps small text crisp.
    float x0 = std::round(left + pg.x) + g.xoff * s;
    // The baked offset counts downwards from the baseline and is negative for ink above it, so
    // subtracting it moves the top edge up.
    float yTop = std::round(baseline) - g.yoff * s;
    push(x0, yTop - g.h * s, x0 + g.w * s, yTop, g.u0, g.v1, g.u1, g.v0, color, shape, outline);
  }
  return shaders::UiShape::Text;
}

// Works in two passes: the first gathers all vertices and may add glyphs to the atlas, the second
// uploads the vertices once and draws the segments. Returns the number of draw calls, leaving out
// segments clipped away entirely.
int UiPass::draw(const eng::UiDrawList& list, int width, int height) {
  struct Segment {
    std::size_t firstVertex, count;
    eng::UiRect clip;
    shaders::UiShape shape;
  };
  std::vector<Segment> segments;
  verts_.clear();
  // Has to precede the loop, because quad derives corner radius and ring thickness from it.
  screenHeight_ = height;
  for (const eng::UiDrawItem& item : list.items) {
    std::size_t before = verts_.size();
    const eng::UiRect& clip =
        std::visit([](const auto& i) -> const eng::UiRect& { return i.clip; }, item);
    const auto* q = std::get_if<eng::UiQuad>(&item);
    shaders::UiShape shape = q ? quad(*q) : text(std::get<eng::UiTextRun>(item));
    std::size_t added = (verts_.size() - before) / kFloatsPerVertex;
    // An item that drew nothing must not start a segment, or it would split a run of matching
    // neighbours.
    if (added == 0) continue;
    // The pivot is a fraction of the rect, (0.5, 0.5) being its centre. Only this item's vertices
    // turn; its clip rect stays upright.
    if (q && q->rotation != 0.f) turn(before, q->rect.min + q->rect.size() * q->pivot, q->rotation);
    // Only direct neighbours merge, since later items must paint over earlier ones. Under one
    // clip, two rounded quads, a text and another rounded quad make three segments.
    if (segments.empty() || !(segments.back().clip == clip) || segments.back().shape != shape)
      segments.push_back({before / kFloatsPerVertex, 0, clip, shape});
    segments.back().count += added;
  }
  if (segments.empty()) return 0;

  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(float)), verts_.data(),
               GL_STREAM_DRAW);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one, so coverage adds up properly in the target: 0.5 over
  // an empty pixel leaves 0.5, where the colour factors would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  // Uniforms stay with their program, so each is set once per draw even when segments switch back
  // and forth.
  bool prepared[int(shaders::UiShape::Any) + 1] = {};
  GlProgram* current = nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glBindVertexArray(vao_);
  int calls = 0;
  for (const Segment& s : segments) {
    // Rounding outwards keeps partly covered pixels: a clip from 10.4 to 20.2 becomes 10 to 21.
    // Limiting it to the screen and skipping empty results also keeps negative sizes from
    // glScissor, which rejects them.
    int x0 = std::max(0, int(std::floor(s.clip.min.x))),
        y0 = std::max(0, int(std::floor(s.clip.min.y)));
    int x1 = std::min(width, int(std::ceil(s.clip.max.x))),
        y1 = std::min(height, int(std::ceil(s.clip.max.y)));
    if (x1 <= x0 || y1 <= y0) continue;
    GlProgram& program = programs_[int(s.shape)];
    if (&program != current) {
      current = &program;
      program.use();
      if (!prepared[int(s.shape)]) {
        prepared[int(s.shape)] = true;
        glUniform2f(program.uniform("uScreen"), float(width), float(height));
        // The atlas reads as 0 to 1, so this factor turns a difference in value into pixels at
        // bake size.
        glUniform1f(program.uniform("uSdfScale"), 255.f / kPixelDistScale);
        glUniform1i(program.uniform("uAtlas"), 0);
      }
    }
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glDrawArrays(GL_TRIANGLES, GLint(s.firstVertex), GLsizei(s.count));
    ++calls;
  }
  glBindVertexArray(0);
  // A scissor left on would also confine later clears to the last clip rect.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  return calls;
}

}  // namespace render
