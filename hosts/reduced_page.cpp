#include "hosts/reduced_page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "pc/screen.h"

namespace reduced_page {
namespace {

constexpr std::uint8_t k_none = 0xFF;  // a slot number: the background, which has no slot

// 1 in the bit 0 of each byte of `word` that is not `value`, 0 elsewhere.
std::uint64_t differ(std::uint64_t word, std::uint8_t value) {
  constexpr std::uint64_t ones = 0x0101010101010101, low7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t x = word ^ (value * ones);
  return (((x & low7) + low7) | x) >> 7 & ones;
}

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

  // The background is the commonest colour; the others present get a slot each, in colour
  // order. A page of text has two colours: eight pixels at a time tell whether there is a
  // third and count the first; only a page with more is counted colour by colour.
  const std::size_t all = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::array<std::size_t, 16> count{};
  const std::uint8_t first = all > 0 ? pixels[0] : 0;
  const std::uint8_t* other_at =
      std::find_if(pixels, pixels + all, [first](std::uint8_t p) { return p != first; });
  const std::uint8_t second = other_at != pixels + all ? *other_at : first;
  std::uint64_t third = first > 15 || second > 15;
  std::size_t firsts = 0;
  std::size_t n = 0;
  for (; n + 8 <= all && third == 0; n += 8) {
    std::uint64_t word;
    std::memcpy(&word, pixels + n, sizeof word);
    const std::uint64_t not_first = differ(word, first), not_second = differ(word, second);
    third |= not_first & not_second;
    firsts += 8 - static_cast<std::size_t>(std::popcount(not_first));
  }
  for (; n < all && third == 0; ++n) {
    third |= pixels[n] != first && pixels[n] != second;
    firsts += pixels[n] == first;
  }
  if (third == 0) {
    count[first] = firsts;
    if (second != first) count[second] = all - firsts;
  } else {
    for (n = 0; n < all; ++n) ++count[pixels[n] & 15];
  }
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
  // overlaps at most two page pixels' spans, and a page pixel at most two reduced pixels. The
  // same down the page with oh and the shown height.
  std::vector<std::size_t> column_to(static_cast<std::size_t>(width));
  std::vector<std::uint32_t> column_weight(static_cast<std::size_t>(width));
  // Each reduced pixel has a cover for each slot; with more than one, the background counts in a
  // slot of its own past the others, so that no pixel is a branch. With one (a page of text), a
  // pixel's weight is multiplied by whether it is lit instead.
  const bool one = slots == 1;
  const std::size_t stride = one ? 1 : static_cast<std::size_t>(slots) + 1;
  std::array<std::uint32_t, 256> lit{};
  for (int v = 0; v < 256; ++v) {
    std::uint8_t& slot = slot_of[static_cast<std::size_t>(v)];
    lit[static_cast<std::size_t>(v)] = slot != k_none;
    if (slot == k_none) slot = one ? 0 : static_cast<std::uint8_t>(slots);
  }
  // The reduced pixels' edges in page pixels, for one slot: edge i at i·width units, in page
  // pixel i·width / ow, that far into it (the page's right edge: one past its last pixel, read
  // as an unlit pixel 0 units in).
  struct Edge {
    std::size_t pixel;
    std::uint32_t into;
  };
  std::vector<Edge> edges(static_cast<std::size_t>(ow) + 1);
  for (std::size_t i = 0; i <= static_cast<std::size_t>(ow); ++i) {
    const std::uint64_t units = i * static_cast<std::uint64_t>(width);
    edges[i] = Edge{static_cast<std::size_t>(units / static_cast<std::uint64_t>(ow)),
                    static_cast<std::uint32_t>(units % static_cast<std::uint64_t>(ow))};
  }
  std::vector<std::uint32_t> lit_before(static_cast<std::size_t>(width) + 1);
  std::vector<std::uint32_t> lit_row(static_cast<std::size_t>(width) + 1, 0);
  for (int j = 0; j < width; ++j) {
    const long start = static_cast<long>(j) * ow;
    const long to = start / width;
    column_to[static_cast<std::size_t>(j)] = static_cast<std::size_t>(to) * stride;
    column_weight[static_cast<std::size_t>(j)] =
        static_cast<std::uint32_t>(std::min(start + ow, (to + 1) * width) - start);
  }
  // A reduced pixel's whole cover is `whole` (below 2^32 for any screen: 640 × 400 · 640); its
  // level is (cover · levels + whole / 2) / whole rounded half up, at least 1 if the cover is not
  // 0. Computed in floating point: a cover is an integer, so it lies on a rounding boundary
  // exactly (where the small addition rounds it up) or at least 1 / (2 · whole) of a level from
  // one, far beyond the product's error.
  const double per_cover =
      static_cast<double>(levels) /
      static_cast<double>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(tall));
  const auto level_of = [per_cover](std::uint32_t cover) {
    return std::max(static_cast<int>(cover != 0),
                    static_cast<int>(static_cast<double>(cover) * per_cover + (0.5 + 1e-9)));
  };

  // Per page row, the cover of each slot in each reduced pixel of a row (one pixel more, where a
  // page pixel's second part of weight 0 may fall); per reduced row, the sum of those rows'
  // covers, each weighted by the share of the page row that falls in it.
  const std::size_t cells = (static_cast<std::size_t>(ow) + 1) * stride;
  std::vector<std::uint32_t> across(cells), row_cover(cells), next_cover(cells);
  int across_row = -1;
  int y = 0;
  const auto finish_row = [&] {
    std::uint8_t* to =
        reduced.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(ow);
    if (one) {
      for (int i = 0; i < ow; ++i) {
        to[i] = static_cast<std::uint8_t>(level_of(row_cover[static_cast<std::size_t>(i)]));
      }
    } else {
      for (int i = 0; i < ow; ++i) {
        const std::uint32_t* c = row_cover.data() + static_cast<std::size_t>(i) * stride;
        std::uint32_t sum = 0;
        std::size_t most = 0;
        for (std::size_t s = 0; s < static_cast<std::size_t>(slots); ++s) {
          sum += c[s];
          if (c[s] > c[most]) most = s;
        }
        if (sum == 0) continue;
        to[i] = static_cast<std::uint8_t>(static_cast<int>(most) * levels + level_of(sum));
      }
    }
    row_cover.swap(next_cover);
    std::fill(next_cover.begin(), next_cover.end(), 0u);
    ++y;
  };
  for (int k = 0; k < tall; ++k) {
    const int source = k / row_repeat;
    if (source != across_row) {
      std::fill(across.begin(), across.end(), 0u);
      const std::uint8_t* row =
          pixels + static_cast<std::size_t>(source) * static_cast<std::size_t>(width);
      if (one) {
        // The lit length before each reduced pixel's left edge, from the count of lit pixels
        // before it (a running sum, no store waiting on the last): the cover is its difference.
        std::uint32_t before = 0;
        for (std::size_t j = 0; j < static_cast<std::size_t>(width); ++j) {
          lit_before[j] = before;
          lit_row[j] = lit[row[j]];
          before += lit_row[j];
        }
        lit_before[static_cast<std::size_t>(width)] = before;
        std::uint32_t left = 0;  // lit length up to the left edge of reduced pixel i
        for (std::size_t i = 0; i < static_cast<std::size_t>(ow); ++i) {
          const Edge e = edges[i + 1];
          const std::uint32_t right =
              lit_before[e.pixel] * static_cast<std::uint32_t>(ow) + lit_row[e.pixel] * e.into;
          across[i] = right - left;
          left = right;
        }
      } else {
        for (int j = 0; j < width; ++j) {
          const std::uint8_t p = row[j];
          const std::size_t at = column_to[static_cast<std::size_t>(j)] + slot_of[p];
          const std::uint32_t part = column_weight[static_cast<std::size_t>(j)];
          across[at] += part;
          across[at + stride] += static_cast<std::uint32_t>(ow) - part;
        }
      }
      across_row = source;
    }
    // Page row k spans [k·oh, (k+1)·oh); reduced row y spans [y·tall, (y+1)·tall).
    const long top = static_cast<long>(k) * oh;
    const long boundary = static_cast<long>(y + 1) * tall;
    const auto upper = static_cast<std::uint32_t>(std::min(top + oh, boundary) - top);
    const auto lower = static_cast<std::uint32_t>(oh) - upper;
    for (std::size_t c = 0; c < cells; ++c) {
      row_cover[c] += upper * across[c];
      next_cover[c] += lower * across[c];
    }
    if (top + oh >= boundary) finish_row();
  }
}

}  // namespace reduced_page
