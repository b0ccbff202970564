// A page shrunk to fit a window smaller than it: each pixel of the smaller image is a grey level
// between the page's background and its text, the share of that pixel's area that lit page
// pixels cover. A stroke of one page pixel becomes a faint pixel, never nothing, so no text is
// lost, and the glyphs keep their shape as well as the size allows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace reduced_page {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The largest size of the shape `shape` (width × height) within `bounds`, at least 1 × 1.
Size fitting_size(Size shape, Size bounds);

// The reduced image: each pixel an index into `palette`. Index 0 is the page's background; the
// others are levels of coverage of the other colours, from faint to full.
inline constexpr int k_palette_size = 16;
struct ReducedPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;                     // width × height indices, row by row
  std::array<std::uint32_t, k_palette_size> palette{};  // 0xRRGGBB of each index
  int colours = 0;                                      // entries of `palette` in use
};

// Shrinks a page of `width` × `height` colour numbers (EGA palette), each row shown `row_repeat`
// times, to `out` × its pixels: `out` no larger than width × height · row_repeat. The page's
// background is its most common colour. Each reduced pixel takes the colour that covers most of
// it among the others, at the level of the share all of them cover (in light, not in sRGB
// steps, so that a pixel half covered looks half as bright); with one other colour (a page of
// text) there are 15 levels. A reduced pixel that any non-background page pixel touches is never
// index 0. `reduced` keeps its storage from one call to the next.
void reduce(const std::uint8_t* pixels, int width, int height, int row_repeat, Size out,
            ReducedPage& reduced);

}  // namespace reduced_page
