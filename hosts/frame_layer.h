// What a host adds to a page before it is presented, as one layer over it: a help panel, cells
// shown inverted (a match). The emulated screen and the kept pages are never written; a frame
// with an empty layer is the screen itself, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/screen.h"

namespace frame_layer {

// Glyph cells of 8 × 16 pixels: line L, column C cover x = 8C … 8C + 7, y = 16L … 16L + 15.
constexpr int k_cell_width = 8, k_cell_height = 16;

// Cells shown inverted: `columns` cells from `column` on glyph line `line`.
struct CellRun {
  int line = 0, column = 0, columns = 1;
  bool operator==(const CellRun&) const = default;
};

struct Layer {
  // The lines of a panel drawn boxed over the middle of the page in the PC's 8 × 16 code page
  // 437 font (bytes as code page 437 characters); none when empty.
  std::vector<std::string> panel;
  std::vector<CellRun> inverted;
  // A line of text (code page 437 bytes) over the screen's last text row, the PC's status row,
  // in reverse video and the font of the mode's text cells: what a host without a row of its
  // own below the page says there; none when empty.
  std::string row = {};
  bool empty() const { return panel.empty() && inverted.empty() && row.empty(); }
  bool operator==(const Layer&) const = default;
};

// Composes frames and keeps the pixels of the last one.
class FrameLayer {
 public:
  // The screen to present: `page` itself when `layer` is empty or `page` is no graphics screen;
  // else a screen of the same size whose pixels, held here until the next call, are the page's
  // with the layer over them. Its generation changes whenever the page's or the layer does.
  const pc::Screen& compose(const pc::Screen& page, const Layer& layer);

 private:
  std::vector<std::uint8_t> pixels_;
  pc::Screen screen_;
  Layer layer_;
  const std::uint8_t* page_pixels_ = nullptr;
  std::uint64_t page_generation_ = 0;
  std::uint64_t count_ = 0;  // frames composed with a layer
};

// The panel's rectangle in pixels on a `width` × `height` page, for tests and hosts that point
// at it: whole cells, centred, the text inside a box one cell wide.
struct PanelBox {
  int x = 0, y = 0, width = 0, height = 0;
};
PanelBox panel_box(const std::vector<std::string>& lines, int width, int height);

}  // namespace frame_layer
