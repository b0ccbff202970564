#include "hosts/reduced_page.h"

#include <algorithm>
#include <cmath>

#include "pc/screen.h"

namespace reduced_page {
namespace {

constexpr std::uint8_t k_none = 0xFF;  // a slot number: the background, which has no slot

// sRGB channel (0-255) to linear light (0-1), and back.
double to_light(std::uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
std::uint32_t from_light(double light) {
  const double c = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  return static_cast<std::uint32_t>(std::clamp(std::lround(c * 255.0), 0L, 255L));
}

// `from` moved `share` of the way to `to`, in light.
std::uint32_t mix(std::uint32_t from, std::uint32_t to, double share) {
  std::uint32_t rgb = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = to_light(from >> shift & 0xFF), b = to_light(to >> shift & 0xFF);
    rgb |= from_light(a + (b - a) * share) << shift;
  }
  return rgb;
}

}  // namespace

Size fitting_size(Size shape, Size bounds) {
  if (shape.width <= 0 || shape.height <= 0) return Size{1, 1};
  Size s;
  // Compared as products: the side whose bound is the tighter one takes the bound.
  if (static_cast<long>(bounds.width) * shape.height <=
      static_cast<long>(bounds.height) * shape.width) {
    s.width = bounds.width;
    s.height = static_cast<int>(static_cast<long>(shape.height) * bounds.width / shape.width);
  } else {
    s.height = bounds.height;
    s.width = static_cast<int>(static_cast<long>(shape.width) * bounds.height / shape.height);
  }
  return Size{std::max(1, s.width), std::max(1, s.height)};
}

void reduce(const std::uint8_t* pixels, int width, int height, int row_repeat, Size out,
            ReducedPage& reduced) {
  const int ow = out.width, oh = out.height;
  const int tall = height * row_repeat;  // the page's height as shown
  reduced.width = ow;
  reduced.height = oh;
  reduced.pixels.assign(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh), 0);

  // The background is the commonest colour; the others get a slot each, in colour order.
  std::array<std::size_t, 16> count{};
  const std::size_t all = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < all; ++i) ++count[pixels[i] & 15];
  const int background =
      static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
  std::array<std::uint8_t, 256> slot_of;
  slot_of.fill(k_none);
  std::vector<int> others;
  for (int c = 0; c < 16; ++c) {
    if (c == background || count[static_cast<std::size_t>(c)] == 0) continue;
    for (int v = c; v < 256; v += 16)
      slot_of[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(others.size());
    others.push_back(c);
  }
  const int slots = static_cast<int>(others.size());
  const int levels = slots > 0 ? (k_palette_size - 1) / slots : 0;

  const std::uint32_t background_rgb = pc::k_ega_palette[background];
  reduced.palette.fill(background_rgb);
  reduced.colours = 1 + slots * levels;
  for (int s = 0; s < slots; ++s) {
    for (int l = 1; l <= levels; ++l) {
      reduced.palette[static_cast<std::size_t>(1 + s * levels + l - 1)] =
          mix(background_rgb, pc::k_ega_palette[others[static_cast<std::size_t>(s)]],
              static_cast<double>(l) / levels);
    }
  }
  if (slots == 0 || ow <= 0 || oh <= 0) return;

  // Distances along a row in units of 1/ow of a page pixel: page pixel j spans [j·ow, (j+1)·ow),
  // reduced pixel i spans [i·width, (i+1)·width); no larger than a page pixel, a reduced pixel
  // is overlapped by at most two. The same down the page with oh and the shown height.
  std::vector<int> column_to(static_cast<std::size_t>(width));
  std::vector<std::uint32_t> column_weight(static_cast<std::size_t>(width));
  for (int j = 0; j < width; ++j) {
    const long start = static_cast<long>(j) * ow;
    const int i = static_cast<int>(start / width);
    const long boundary = static_cast<long>(i + 1) * width;
    column_to[static_cast<std::size_t>(j)] = i;
    column_weight[static_cast<std::size_t>(j)] =
        static_cast<std::uint32_t>(std::min(start + ow, boundary) - start);
  }
  const std::uint32_t total = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(tall);

  // Per reduced row: the weighted cover of each slot in each reduced pixel (one pixel more, where
  // a page pixel's second part of weight 0 may fall).
  std::vector<std::uint32_t> cover(static_cast<std::size_t>(ow + 1) *
                                   static_cast<std::size_t>(slots));
  for (int y = 0; y < oh; ++y) {
    std::fill(cover.begin(), cover.end(), 0u);
    const long top = static_cast<long>(y) * tall, bottom = top + tall;
    for (int k = static_cast<int>(top / oh); static_cast<long>(k) * oh < bottom; ++k) {
      const long row_top = static_cast<long>(k) * oh;
      const auto wy =
          static_cast<std::uint32_t>(std::min(row_top + oh, bottom) - std::max(row_top, top));
      const std::uint8_t* row =
          pixels + static_cast<std::size_t>(k / row_repeat) * static_cast<std::size_t>(width);
      const auto whole = static_cast<std::uint32_t>(ow) * wy;
      for (int j = 0; j < width; ++j) {
        const std::uint8_t s = slot_of[row[j]];
        if (s == k_none) continue;
        const std::uint32_t first = column_weight[static_cast<std::size_t>(j)] * wy;
        const std::size_t at = static_cast<std::size_t>(column_to[static_cast<std::size_t>(j)]) *
                                   static_cast<std::size_t>(slots) +
                               s;
        cover[at] += first;
        cover[at + static_cast<std::size_t>(slots)] += whole - first;
      }
    }
    std::uint8_t* to =
        reduced.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(ow);
    for (int i = 0; i < ow; ++i) {
      const std::uint32_t* c =
          cover.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(slots);
      std::uint32_t sum = 0;
      int most = 0;
      for (int s = 0; s < slots; ++s) {
        sum += c[s];
        if (c[s] > c[most]) most = s;
      }
      if (sum == 0) continue;
      const auto level = static_cast<int>(std::clamp<std::uint64_t>(
          (std::uint64_t{sum} * static_cast<std::uint64_t>(levels) + total / 2) / total, 1,
          static_cast<std::uint64_t>(levels)));
      to[i] = static_cast<std::uint8_t>(1 + most * levels + level - 1);
    }
  }
}

}  // namespace reduced_page
