/*
 * Draws inverted cells, a status row and a boxed text panel over a copy of a graphics page,
 * leaving the page's own pixels as they were. compose hands back the page itself when there is
 * nothing to lay over it or it is not in a graphics mode; otherwise it returns a screen that
 * points into the layer's own buffer. That result is kept and returned again until the page or the
 * layer changes, so its contents hold only until the next redraw. Pixels are one byte each, row
 * after row without padding.
 */
#include "hosts/frame_layer.h"

#include <algorithm>

#include "pc/cp437_font.h"

namespace frame_layer {
namespace {

constexpr std::uint8_t k_background = 0, k_foreground = 7;
// Code page 437's double-line box.
constexpr std::uint8_t k_horizontal = 0xCD, k_vertical = 0xBA, k_top_left = 0xC9,
                       k_top_right = 0xBB, k_bottom_left = 0xC8, k_bottom_right = 0xBC;
// Generations of composed frames: apart from the emulated screen's, which count from 0.
constexpr std::uint64_t k_composed = std::uint64_t{1} << 63;

// The panel's text as rows of a grid that fits `rows` × `columns` cells: lines that do not fit
// below each other stand in further columns side by side; what is wider than the grid is cut.
std::vector<std::string> arrange(const std::vector<std::string>& lines, int rows, int columns) {
  // A page too small for the box gives zero or negative room; the empty grid then means that no
  // panel is drawn.
  if (rows <= 0 || columns <= 0) return {};
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const auto per_column = static_cast<std::size_t>(rows);
  std::vector<std::string> grid(std::min(lines.size(), per_column));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& row = grid[i % per_column];
    if (i >= per_column) row.resize(row.size() + 2, ' ');  // the gap between the columns
    std::string piece = lines[i];
    // A piece is padded to the longest line when another will stand to its right, so that further
    // columns start at the same place. Blanks left at the end of a row are trimmed below, so they
    // do not widen the box.
    if (i + per_column < lines.size() || i >= per_column) piece.resize(longest, ' ');
    row += piece;
  }
  for (std::string& row : grid) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (row.size() > static_cast<std::size_t>(columns))
      row.resize(static_cast<std::size_t>(columns));
  }
  return grid;
}

// The room inside the box on a page of `width` × `height` pixels: a cell of box on each side
// and a cell of space left and right of the text.
int inner_rows(int height) {
  // With cells 16 pixels high, a page of 350 pixels has 21 whole cells and leaves 19 for text.
  return height / k_cell_height - 2;
}
int inner_columns(int width) {
  return width / k_cell_width - 4;
}

// Writes background pixels as well, so the cell covers what was there. Nothing is clipped: the
// caller must keep the whole cell inside the page.
void draw_glyph(std::vector<std::uint8_t>& pixels, int width, int x, int y, std::uint8_t c) {
  const pc::CharacterFont& font = pc::k_cp437_8x16;
  const std::uint8_t* glyph = font.glyphs + static_cast<std::size_t>(c) * 16;
  for (int row = 0; row < k_cell_height; ++row) {
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>((y + row) * width + x);
    for (int bit = 0; bit < k_cell_width; ++bit) {
      // The highest bit of a glyph byte is the leftmost pixel.
      out[bit] = (glyph[row] >> (7 - bit) & 1) != 0 ? k_foreground : k_background;
    }
  }
}

void draw_panel(std::vector<std::uint8_t>& pixels, int width, int height,
                const std::vector<std::string>& lines) {
  const std::vector<std::string> grid = arrange(lines, inner_rows(height), inner_columns(width));
  if (grid.empty()) return;
  // panel_box arranges the same lines for the same page, so the box has exactly two rows more than
  // `grid`, and r - 1 below stays within it.
  const PanelBox box = panel_box(lines, width, height);
  const int columns = box.width / k_cell_width, rows = box.height / k_cell_height;
  for (int r = 0; r < rows; ++r) {
    const int y = box.y + r * k_cell_height;
    for (int c = 0; c < columns; ++c) {
      const int x = box.x + c * k_cell_width;
      const bool top = r == 0, bottom = r == rows - 1, left = c == 0, right = c == columns - 1;
      std::uint8_t ch = ' ';
      if ((top || bottom) && (left || right)) {
        ch = top ? (left ? k_top_left : k_top_right) : (left ? k_bottom_left : k_bottom_right);
      } else if (top || bottom) {
        ch = k_horizontal;
      } else if (left || right) {
        // Column 1 and the column before the right edge get neither box nor text and stay blank.
        ch = k_vertical;
      } else if (c >= 2) {
        const std::string& text = grid[static_cast<std::size_t>(r - 1)];
        const auto at = static_cast<std::size_t>(c - 2);
        if (at < text.size()) ch = static_cast<std::uint8_t>(text[at]);
      }
      draw_glyph(pixels, width, x, y, ch);
    }
  }
}

void invert(std::vector<std::uint8_t>& pixels, int width, int height, const CellRun& run) {
  // Runs may reach past the page; the part outside is cut off, and a run wholly outside inverts
  // nothing.
  const int x0 = std::max(0, run.column * k_cell_width);
  const int x1 = std::min(width, (run.column + run.columns) * k_cell_width);
  const int y0 = std::max(0, run.line * k_cell_height);
  const int y1 = std::min(height, (run.line + 1) * k_cell_height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t& p = pixels[static_cast<std::size_t>(y * width + x)];
      // Only two values come out: background turns to foreground, and every other colour to
      // background. A pixel of 3 becomes 0, and where a second run overlaps it becomes 7, not 3
      // again.
      p = p == k_background ? k_foreground : k_background;
    }
  }
}

// The text rows of every graphics mode: 25, the status row the last.
constexpr int k_text_rows = 25;

void draw_row(std::vector<std::uint8_t>& pixels, int width, int height, const std::string& row) {
  // The division picks the font: 200 pixels give cells of 8 and the 8x8 font, 350 give 14 and
  // 8x14, 480 give 19 and 8x16.
  const int cell_height = height / k_text_rows;
  const pc::CharacterFont& font = cell_height >= 16   ? pc::k_cp437_8x16
                                  : cell_height >= 14 ? pc::k_cp437_8x14
                                                      : pc::k_cp437_8x8;
  const int top = (k_text_rows - 1) * cell_height;
  const auto columns = static_cast<std::size_t>(width / k_cell_width);
  // Cells beyond the end of the text keep the page's pixels, and text wider than the page is cut.
  for (std::size_t c = 0; c < std::min(row.size(), columns); ++c) {
    const std::uint8_t* glyph =
        font.glyphs + static_cast<std::size_t>(static_cast<std::uint8_t>(row[c])) *
                          static_cast<std::size_t>(font.height);
    // The smaller height keeps the drawing within both glyph and cell. In a cell of 19 lines, the
    // 3 below a 16-line glyph keep the page's pixels.
    for (int y = 0; y < std::min(font.height, cell_height); ++y) {
      std::uint8_t* out = pixels.data() + static_cast<std::size_t>((top + y) * width) +
                          c * static_cast<std::size_t>(k_cell_width);
      // The colours are the reverse of draw_glyph's: dark letters on a light ground.
      for (int bit = 0; bit < k_cell_width; ++bit)
        out[bit] = (glyph[y] >> (7 - bit) & 1) != 0 ? k_background : k_foreground;
    }
  }
}

}  // namespace

PanelBox panel_box(const std::vector<std::string>& lines, int width, int height) {
  const std::vector<std::string> grid = arrange(lines, inner_rows(height), inner_columns(width));
  if (grid.empty()) return {};
  std::size_t longest = 0;
  for (const std::string& row : grid) longest = std::max(longest, row.size());
  const int columns = static_cast<int>(longest) + 4;
  const int rows = static_cast<int>(grid.size()) + 2;
  // Halving whole cells before multiplying keeps the box on the cell grid. With 80 columns and a
  // box of 25, it starts at cell 27 and the odd cell is left on the right.
  return PanelBox{(width / k_cell_width - columns) / 2 * k_cell_width,
                  (height / k_cell_height - rows) / 2 * k_cell_height, columns * k_cell_width,
                  rows * k_cell_height};
}

const pc::Screen& FrameLayer::compose(const pc::Screen& page, const Layer& layer) {
  if (layer.empty() || !page.graphics || page.pixels == nullptr) return page;
  // An unchanged generation is taken to mean unchanged pixels. The page's pointer is compared with
  // page_pixels_ because screen_.pixels points to the layer's own buffer; count_ is 0 until
  // something has been composed.
  const bool same = count_ != 0 && page.pixels == page_pixels_ &&
                    page.generation == page_generation_ && layer == layer_ &&
                    page.width == screen_.width && page.height == screen_.height &&
                    page.mode == screen_.mode;
  if (same) return screen_;
  const std::size_t size =
      static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
  // This may move the buffer, so a pixel pointer kept from an earlier result must not be used
  // after it.
  pixels_.assign(page.pixels, page.pixels + size);
  // Inverted cells first: a panel over them stays readable.
  for (const CellRun& run : layer.inverted) invert(pixels_, page.width, page.height, run);
  if (!layer.row.empty()) draw_row(pixels_, page.width, page.height, layer.row);
  if (!layer.panel.empty()) draw_panel(pixels_, page.width, page.height, layer.panel);
  layer_ = layer;
  page_pixels_ = page.pixels;
  page_generation_ = page.generation;
  screen_ = page;
  // The copy above brought the page's pointer and generation along, so both are replaced after it.
  screen_.pixels = pixels_.data();
  // Each redraw gets a new number, so a changed layer over an unchanged page still shows up as a
  // new generation.
  screen_.generation = k_composed | ++count_;
  return screen_;
}

}  // namespace frame_layer
