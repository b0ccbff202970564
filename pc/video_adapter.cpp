// The video adapter behind INT 10h: text mode is the host's own text screen; the graphics modes
// show the display memory, one colour number per pixel, and draw text cells in a CP437 font.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "pc/host.h"
#include "pc/state.h"

namespace pc {
namespace detail {
namespace {

struct GraphicsMode {
  std::uint8_t number;
  int height;
  const CharacterFont* font;
};

constexpr GraphicsMode k_graphics_modes[] = {
    {0x06, 200, &k_cp437_8x8},
    {0x10, 350, &k_cp437_8x14},
    {0x74, 400, &k_cp437_8x16},
};
static_assert(std::size_t{k_graphics_width} * 400 <= k_display_memory);

const GraphicsMode* find_graphics_mode(std::uint8_t mode) {
  for (const auto& m : k_graphics_modes)
    if (m.number == mode) return &m;
  return nullptr;
}

std::uint8_t low(std::uint16_t word) {
  return static_cast<std::uint8_t>(word & 0xFF);
}
std::uint8_t high(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
void set_low(std::uint16_t& word, std::uint8_t value) {
  word = static_cast<std::uint16_t>((word & 0xFF00) | value);
}

// The mode number and geometry of `requested` (bit 7: keep the display memory).
void set_mode(VideoState& v, std::uint8_t requested) {
  v.mode = static_cast<std::uint8_t>(requested & 0x7F);
  v.keep_memory = (requested & 0x80) != 0;
  const GraphicsMode* g = find_graphics_mode(v.mode);
  v.graphics = g != nullptr;
  v.width = g ? k_graphics_width : 0;
  v.height = g ? g->height : 0;
  v.font = g ? g->font : nullptr;
}

void enter_mode(std::uint8_t requested) {
  VideoState& v = machine().video;
  const auto mode = static_cast<std::uint8_t>(requested & 0x7F);
  if (std::find(v.showable.begin(), v.showable.end(), mode) == v.showable.end()) return;

  host::before_mode_change(screen(), mode);
  const int old_height = v.height;
  set_mode(v, requested);
  // Bit 7 keeps the display memory, where the new mode has the old one's geometry.
  if (!(v.keep_memory && v.graphics && v.height == old_height)) {
    std::fill_n(v.memory.begin(), v.width * v.height, std::uint8_t{0});
  }
  v.cursor_row = 0;
  v.cursor_column = 0;
  ++v.generation;
  host::after_mode_change(screen());
}

// Fills text rows top..bottom, columns left..right with `colour`.
void fill_cells(int top, int left, int bottom, int right, std::uint8_t colour) {
  VideoState& v = machine().video;
  const int cell_h = v.font->height;
  for (int y = top * cell_h; y < (bottom + 1) * cell_h && y < v.height; ++y) {
    std::uint8_t* row = v.memory.data() + y * v.width;
    std::fill(row + left * 8, row + std::min((right + 1) * 8, v.width), colour);
  }
}

// INT 10h 06h: scroll the window up by `lines` text rows (0: blank the whole window).
void scroll_up(int lines, int top, int left, int bottom, int right, std::uint8_t colour) {
  VideoState& v = machine().video;
  if (!v.graphics) return;
  bottom = std::min(bottom, k_text_rows - 1);
  right = std::min(right, k_text_columns - 1);
  if (top > bottom || left > right) return;
  const int window_rows = bottom - top + 1;
  if (lines == 0 || lines >= window_rows) {
    fill_cells(top, left, bottom, right, colour);
  } else {
    const int cell_h = v.font->height;
    const auto span = static_cast<std::size_t>((right - left + 1) * 8);
    for (int y = top * cell_h; y < (bottom + 1 - lines) * cell_h && y + lines * cell_h < v.height;
         ++y) {
      std::memmove(v.memory.data() + y * v.width + left * 8,
                   v.memory.data() + (y + lines * cell_h) * v.width + left * 8, span);
    }
    fill_cells(bottom + 1 - lines, left, bottom, right, colour);
  }
  ++v.generation;
}

// The eight pixels of a cell row as bytes, bit 7 first: 0xFF where the bit is set. A row is
// stored as one word, so the leftmost pixel must be its lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint64_t, 256> k_row_masks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (unsigned b = 0; b < 8; ++b)
      if (bits & (0x80u >> b)) masks[bits] |= std::uint64_t{0xFF} << (8 * b);
  return masks;
}();

void draw_cell(std::uint8_t character, std::uint8_t colour) {
  VideoState& v = machine().video;
  if (v.cursor_row >= k_text_rows || v.cursor_column >= k_text_columns) return;
  const int h = v.font->height;
  const std::uint8_t* glyph = v.font->glyphs + character * h;
  const std::uint64_t ink = (colour & 0x0F) * std::uint64_t{0x0101010101010101};
  for (int r = 0; r < h; ++r) {
    const int y = v.cursor_row * h + r;
    if (y >= v.height) break;
    // Little-endian order puts byte 0 of the word, the leftmost pixel, first in memory.
    const std::uint64_t row = k_row_masks[glyph[r]] & ink;
    std::memcpy(v.memory.data() + y * v.width + v.cursor_column * 8, &row, sizeof row);
  }
  ++v.generation;
}

// INT 10h 0Ch, which the viewer calls once for every pixel it lights: the checks and the store,
// at a fixed address in the display memory.
void write_pixel(std::uint8_t colour, std::uint8_t page, std::uint16_t x, std::uint16_t y) {
  VideoState& v = machine().video;
  // The graphics modes show page 0 only; writes elsewhere or off the screen go nowhere.
  if (page != 0 || x >= v.width || y >= v.height) return;
  std::uint8_t& p = v.memory[static_cast<std::size_t>(y * k_graphics_width + x)];
  p = (colour & 0x80) ? static_cast<std::uint8_t>(p ^ (colour & 0x0F)) : (colour & 0x0F);
  ++v.generation;
}

// Every INT 10h function but 0Ch. Kept out of int10h, so that int10h stays small enough for the
// compiler to put it into its callers where the build lets it (see CMakeLists.txt) and a pixel
// write does not pay for the stack frame of the others.
[[gnu::noinline]] void other_video_function(Registers& r) {
  VideoState& v = machine().video;
  switch (high(r.ax)) {
    case 0x00:
      enter_mode(low(r.ax));
      break;
    case 0x02:
      if (high(r.bx) == 0) {
        v.cursor_row = high(r.dx);
        v.cursor_column = low(r.dx);
      }
      break;
    case 0x06:
      scroll_up(low(r.ax), high(r.cx), low(r.cx), high(r.dx), low(r.dx), high(r.bx));
      break;
    case 0x0E:
      teletype(low(r.ax), low(r.bx));
      break;
    case 0x0F:
      set_low(r.ax, static_cast<std::uint8_t>(v.mode | (v.keep_memory ? 0x80 : 0)));
      r.ax = static_cast<std::uint16_t>((k_text_columns << 8) | low(r.ax));
      r.bx = static_cast<std::uint16_t>(r.bx & 0x00FF);  // BH: the active page, always 0
      break;
    default:
      break;
  }
}

}  // namespace

void reset_video(const Settings& settings) {
  VideoState& v = machine().video;
  v.showable.clear();
  for (std::uint8_t m : settings.modes) v.showable.push_back(static_cast<std::uint8_t>(m & 0x7F));
  v.showable.push_back(static_cast<std::uint8_t>(settings.start_mode & 0x7F));
  v.start_mode = settings.start_mode;
  set_mode(v, settings.start_mode);
  v.cursor_row = 0;
  v.cursor_column = 0;
  v.generation = 0;
  // A graphics mode shows no more than it cleared on entering: the rest of the memory stays as
  // it is, unseen (and untouched, so not resident).
  std::fill_n(v.memory.begin(), v.width * v.height, std::uint8_t{0});
}

void teletype(std::uint8_t character, std::uint8_t colour) {
  VideoState& v = machine().video;
  if (!v.graphics) return;
  switch (character) {
    case 0x07:  // bell: no sound here
      return;
    case 0x08:
      if (v.cursor_column > 0) --v.cursor_column;
      return;
    case 0x0D:
      v.cursor_column = 0;
      return;
    case 0x0A:
      break;
    default:
      draw_cell(character, colour);
      if (++v.cursor_column < k_text_columns) return;
      v.cursor_column = 0;
      break;
  }
  // A line feed, or a character in the last column: next row, scrolling at the bottom.
  if (++v.cursor_row == k_text_rows) {
    v.cursor_row = k_text_rows - 1;
    scroll_up(1, 0, 0, k_text_rows - 1, k_text_columns - 1, 0);
  }
}

}  // namespace detail

bool is_graphics_mode(std::uint8_t mode) {
  return detail::find_graphics_mode(static_cast<std::uint8_t>(mode & 0x7F)) != nullptr;
}

Screen screen() {
  const detail::VideoState& v = detail::machine().video;
  return Screen{v.mode, v.graphics, v.width, v.height, v.memory.data(), v.generation};
}

Cursor cursor() {
  const detail::VideoState& v = detail::machine().video;
  return Cursor{v.cursor_row, v.cursor_column};
}

void int10h(Registers& r) {
  if (detail::high(r.ax) == 0x0C) [[likely]] {
    detail::write_pixel(detail::low(r.ax), detail::high(r.bx), r.cx, r.dx);
  } else {
    detail::other_video_function(r);
  }
}

}  // namespace pc
