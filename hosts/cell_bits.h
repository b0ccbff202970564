// A screen's character cells as bits: a band of 16 pixel rows cut into cells 8 pixels wide, each
// cell 16 bytes with a bit set where the pixel is not colour 0. The page history keeps pages in
// this form and the reading of a page's text names glyphs by it.
//
// The bits run down the columns: bytes 0-7 are the cell's pixel columns 0-7 (from the left) in
// rows 0-7, bit k for row k; bytes 8-15 the same for rows 8-15. In that order eight rows of 16
// pixels become two cells' halves with a few byte-wise vector operations, where bits along the
// rows would take a gathering step per row. Glyph bitmaps of the fonts, written row by row, are
// turned into it once (cell_of_rows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cell_bits {

using Cell = std::array<std::uint8_t, 16>;
constexpr std::size_t k_band_rows = 16;

// The cell of a glyph given as `rows[r]` for pixel row r, from the left byte `stride` bytes
// apart (1 for a single-byte glyph, 2 for either half of a double-byte one), bit 7 leftmost.
constexpr Cell cell_of_rows(const std::uint8_t* rows, std::size_t stride = 1) {
  Cell cell{};
  for (std::size_t r = 0; r < k_band_rows; ++r) {
    for (std::size_t x = 0; x < 8; ++x) {
      if (rows[r * stride] & (0x80u >> x))
        cell[(r / 8) * 8 + x] = static_cast<std::uint8_t>(cell[(r / 8) * 8 + x] | 1u << (r % 8));
    }
  }
  return cell;
}

namespace detail {

// The band from `top` (`rows` rows of `width` pixels, `width` a multiple of 16, rows below
// `rows` blank) into width / 8 cells at `out`. With Check, also whether every pixel is 0 or
// `ink`.
template <bool Check>
bool band_cells(const std::uint8_t* top, std::size_t width, std::size_t rows, std::uint8_t ink,
                std::uint8_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  const __m128i inked = _mm_set1_epi8(static_cast<char>(ink));
  __m128i either = _mm_set1_epi8(-1);
  for (std::size_t x = 0; x < width; x += 16) {
    std::uint8_t *left = out + 2 * x, *right = left + 16;
    for (std::size_t half = 0; half < 2; ++half) {
      __m128i bits = zero;
      for (std::size_t k = 8; k-- > 0;) {
        const std::size_t row = 8 * half + k;
        __m128i v = zero;
        if (row < rows)
          v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + row * width + x));
        if constexpr (Check)
          either = _mm_and_si128(either,
                                 _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, inked)));
        bits = _mm_or_si128(_mm_add_epi8(bits, bits), _mm_min_epu8(v, one));
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(left + 8 * half), bits);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(right + 8 * half), _mm_srli_si128(bits, 8));
    }
  }
  return !Check || _mm_movemask_epi8(either) == 0xFFFF;
#else
  bool two_colour = true;
  for (std::size_t c = 0; c < width / 8; ++c) {
    Cell cell{};
    for (std::size_t r = 0; r < rows && r < k_band_rows; ++r) {
      for (std::size_t x = 0; x < 8; ++x) {
        const std::uint8_t p = top[r * width + 8 * c + x];
        if (Check && p != 0 && p != ink) two_colour = false;
        if (p != 0)
          cell[(r / 8) * 8 + x] = static_cast<std::uint8_t>(cell[(r / 8) * 8 + x] | 1u << (r % 8));
      }
    }
    for (std::size_t i = 0; i < cell.size(); ++i) out[16 * c + i] = cell[i];
  }
  return two_colour;
#endif
}

}  // namespace detail

// The cells of the band of `rows` pixel rows (at most 16; the rest read as blank) from `top`,
// each row `width` pixels (a multiple of 16): width / 8 cells, 16 bytes each, into `out`.
inline void band_cells(const std::uint8_t* top, std::size_t width, std::size_t rows,
                       std::uint8_t* out) {
  detail::band_cells<false>(top, width, rows, 0, out);
}

// The same for a screen of colours 0 and `ink` alone; false (with `out` written all the same)
// where a pixel of the band has another colour.
inline bool two_colour_band_cells(const std::uint8_t* top, std::size_t width, std::size_t rows,
                                  std::uint8_t ink, std::uint8_t* out) {
  return detail::band_cells<true>(top, width, rows, ink, out);
}

// The way back: the width / 8 cells at `cells` drawn into `rows` rows (at most 16) of `width`
// pixels from `top`, `lit` where a bit is set and `unlit` elsewhere.
inline void draw_band(const std::uint8_t* cells, std::size_t width, std::size_t rows,
                      std::uint8_t unlit, std::uint8_t lit, std::uint8_t* top) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), base = _mm_set1_epi8(static_cast<char>(unlit));
  const __m128i flip = _mm_set1_epi8(static_cast<char>(unlit ^ lit));
  for (std::size_t x = 0; x < width; x += 16) {
    const std::uint8_t* left = cells + 2 * x;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m128i bits = _mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 8 * half)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 16 + 8 * half)));
      for (std::size_t k = 0; k < 8 && 8 * half + k < rows; ++k) {
        // Bit k of each byte (a 16-bit shift carries bits across bytes, which the mask drops).
        const __m128i set = _mm_cmpeq_epi8(
            _mm_and_si128(_mm_srl_epi16(bits, _mm_cvtsi32_si128(static_cast<int>(k))), one), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + (8 * half + k) * width + x),
                         _mm_xor_si128(base, _mm_and_si128(set, flip)));
      }
    }
  }
#else
  for (std::size_t c = 0; c < width / 8; ++c) {
    for (std::size_t r = 0; r < rows && r < k_band_rows; ++r) {
      const std::uint8_t* half = cells + 16 * c + (r / 8) * 8;
      for (std::size_t x = 0; x < 8; ++x)
        top[r * width + 8 * c + x] = (half[x] >> (r % 8) & 1) ? lit : unlit;
    }
  }
#endif
}

}  // namespace cell_bits
