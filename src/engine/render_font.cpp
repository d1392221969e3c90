/*
 * Loads the regular and bold faces on first use and lays out UTF-8 text as positioned glyphs and
 * line widths. layout decodes the text with nextCodepoint and then places it word by word;
 * measureText runs the same layout, so its sizes agree with the glyph positions. Fonts come from
 * face(), which guards the shared Fonts state with a mutex. The macro must precede the header and
 * be defined in one source file only, or the library's functions are defined twice at link time.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#include "platform/host/render_font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/asset_folder.h"
#include "platform/log.h"
#include "platform/text_metrics.h"

namespace eng {
namespace font {
namespace {

// Index 0 is regular and 1 is bold. tried tells a face that failed to load from one not yet asked
// for, so a missing font is searched for and logged once.
struct Fonts {
  std::mutex mutex;
  std::filesystem::path dir;  ///< empty: searched for
  std::unique_ptr<Face> faces[2];
  bool tried[2] = {false, false};
};

Fonts& fonts() {
  static Fonts f;
  return f;
}

// Where fonts-dejavu-core puts the faces under a data folder, and where other systems do.
constexpr const char* kFontFolders[] = {"fonts/truetype/dejavu", "fonts/dejavu", "fonts/TTF",
                                        "fonts/dejavu-sans-fonts"};

// The first readable `name` in `dir`, or else in the font folders of every data folder; empty,
// with one error line naming where it looked, when there is none.
std::filesystem::path findFont(const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::filesystem::path> places;
  // A chosen folder replaces the search; there is no fallback to the system folders.
  if (!dir.empty()) {
    places.push_back(dir);
  } else {
    for (const auto& data : dataDirs())
      for (const char* folder : kFontFolders) places.push_back(data / folder);
  }
  std::string looked;
  std::error_code ec;
  for (const auto& place : places) {
    if (std::filesystem::is_regular_file(place / name, ec)) return place / name;
    looked += (looked.empty() ? "" : ", ") + place.string();
  }
  Log::error("TEXT: font file " + name + " is not in " + looked +
             "; install fonts-dejavu-core. Text is not drawn.");
  return {};
}

std::unique_ptr<Face> load(const std::filesystem::path& path) {
  // findFont has already logged this case.
  if (path.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::error("TEXT: font file " + path.string() + " cannot be read. Text is not drawn.");
    return nullptr;
  }
  auto f = std::make_unique<Face>();
  f->path = path.string();
  // stbtt_InitFont keeps a pointer into this buffer, so data must stay unchanged for as long as
  // info is used.
  f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
  if (f->data.empty() || offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
    Log::error("TEXT: font file " + path.string() + " is not a TrueType font. Text is not drawn.");
    return nullptr;
  }
  stbtt_GetFontVMetrics(&f->info, &f->ascent, &f->descent, &f->lineGap);
  return f;
}

}  // namespace

float Face::scaleFor(float pixelSize) const {
  return stbtt_ScaleForMappingEmToPixels(&info, pixelSize);
}

// The lock is held during the load, so a second thread waits instead of loading again. The
// returned pointer is valid until setFontDirectory drops the faces.
const Face* face(bool bold) {
  Fonts& f = fonts();
  std::lock_guard lock(f.mutex);
  int i = bold ? 1 : 0;
  if (!f.tried[i]) {
    f.tried[i] = true;
    f.faces[i] = load(findFont(f.dir, bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"));
  }
  return f.faces[i].get();
}

// Needs i < s.size() and moves i by at least one, so a caller's loop ends. For bytes C3 A9, extra
// is 1, the first byte gives 3, and (3 << 6) | 0x29 is 0xE9.
int nextCodepoint(std::string_view s, std::size_t& i) {
  unsigned c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return ++i, int(c);
  int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return ++i, 0xFFFD;
  unsigned cp = c & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      // Stops at the byte that broke the sequence so that it is decoded next: E2 41 gives U+FFFD,
      // then A.
      i += k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  }
  i += extra + 1;
  return int(cp);
}

TextLayout layout(std::string_view utf8, float pixelSize, bool bold, float wrapWidth) {
  TextLayout out;
  const Face* f = face(bold);
  if (!f || utf8.empty() || !(pixelSize > 0.f)) return out;
  float scale = f->scaleFor(pixelSize);
  out.lineHeight = float(f->ascent - f->descent + f->lineGap) * scale;
  out.ascent = float(f->ascent) * scale;

  std::vector<int> cps;
  for (std::size_t i = 0; i < utf8.size();) cps.push_back(nextCodepoint(utf8, i));

  auto advance = [&](int cp, int next) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f->info, cp, &adv, &lsb);
    float a = float(adv) * scale;
    // next is 0 at the end of a word, so pairs are kerned only inside one.
    if (next > 0) a += float(stbtt_GetCodepointKernAdvance(&f->info, cp, next)) * scale;
    return a;
  };

  int line = 0;
  float pen = 0.f;
  bool lineHasWord = false;
  out.lineWidths.push_back(0.f);
  std::size_t i = 0;
  while (i < cps.size()) {
    if (cps[i] == '\n') {
      // Text ending in a newline therefore has a last line of width 0, which still counts as a
      // line.
      out.lineWidths[line] = pen;
      out.lineWidths.push_back(0.f);
      ++line, pen = 0.f, lineHasWord = false, ++i;
      continue;
    }
    // One word, with the spaces before it.
    float spaces = 0.f;
    while (i < cps.size() && cps[i] == ' ') spaces += advance(' ', 0), ++i;
    std::size_t wordStart = i;
    float word = 0.f;
    while (i < cps.size() && cps[i] != ' ' && cps[i] != '\n') {
      int next = i + 1 < cps.size() ? cps[i + 1] : 0;
      word += advance(cps[i], next == ' ' || next == '\n' ? 0 : next);
      ++i;
    }
    // A line's first word never wraps, so one wider than wrapWidth overflows instead of leaving an
    // empty line. With wrapWidth 100, pen 60, spaces 5 and word 40, the sum is 105: the line
    // closes at 60 and the word starts the next at 0 without its spaces.
    if (wrapWidth > 0.f && lineHasWord && pen + spaces + word > wrapWidth && word > 0.f) {
      out.lineWidths[line] = pen;
      out.lineWidths.push_back(0.f);
      ++line, pen = 0.f, spaces = 0.f;
    }
    pen += spaces;
    for (std::size_t k = wordStart; k < i; ++k) {
      out.glyphs.push_back({cps[k], pen, line});
      int next = k + 1 < i ? cps[k + 1] : 0;
      pen += advance(cps[k], next);
    }
    if (i > wordStart) lineHasWord = true;
    out.lineWidths[line] = pen;
  }
  for (float w : out.lineWidths) out.width = std::max(out.width, w);
  return out;
}

}  // namespace font

TextExtent measureText(std::string_view text, float pixelSize, bool bold, float wrapWidth) {
  font::TextLayout l = font::layout(text, pixelSize, bold, wrapWidth);
  return {l.width, l.height(), int(l.lineWidths.size())};
}

float lineHeight(float pixelSize, bool bold) {
  const font::Face* f = font::face(bold);
  if (!f) return 0.f;
  return float(f->ascent - f->descent + f->lineGap) * f->scaleFor(pixelSize);
}

// The first call may load the face and log a failure.
bool fontAvailable(bool bold) {
  return font::face(bold) != nullptr;
}

// Clearing tried makes the next face() call load again, even after an earlier failure. Pointers
// obtained from face() must no longer be in use here.
void setFontDirectory(const std::filesystem::path& dir) {
  font::Fonts& f = font::fonts();
  std::lock_guard lock(f.mutex);
  f.dir = dir;
  for (int i = 0; i < 2; ++i) f.faces[i].reset(), f.tried[i] = false;
}

}  // namespace eng
