// Where the page goes in the terminal and how large: at the top-left, enlarged by the largest
// whole number that still fits, mode 6's 200 rows drawn twice each to keep the glyphs' shape;
// in a terminal too small for it, reduced to the largest size of that shape that fits.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/reduced_page.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/protocol_choice.h"
#include "hosts/terminal/terminal_probe.h"

namespace terminal {

struct TerminalGeometry {
  int columns = 0, rows = 0;            // text cells; 0 if unknown
  int cell_width = 0, cell_height = 0;  // pixels of one cell; 0 if unknown
};

// What TIOCGWINSZ tells: cells, and the window's pixels where the terminal sets them.
struct WindowSize {
  int columns = 0, rows = 0;
  int x_pixels = 0, y_pixels = 0;
};

// Cell counts and pixel sizes: the window's cells, the cell size the terminal reported when it
// did (CSI 16t), else CSI 14t's text area over the cells, else the window's pixels over the
// cells (less the border xterm counts there). A window resized to no whole number of cells
// counts the pixels left over too, so a cell size taken from a division is the smallest that
// accounts for the pixels: the page then fits for sure, in a small window with its status row.
TerminalGeometry terminal_geometry(const WindowSize& size, const TerminalReport& report);
// The same for the terminal on `fd`, by TIOCGWINSZ.
TerminalGeometry measure_terminal(int fd, const TerminalReport& report);

// The pixels an image may cover, 0 where unknown.
struct Area {
  int width = 0, height = 0;
};

// A sixel image that reaches the last text row scrolls the screen, or (xterm's sixel display
// mode) loses the rows there, so sixel keeps off it; xterm also refuses images beyond its
// graphics size limit.
Area image_area(const TerminalGeometry& geometry, const TerminalReport& report, Protocol protocol);

// How a page of a graphics screen is shown in that area: enlarged by the largest whole number
// that fits (1 when the area is unknown), exact pixels; where even scale 1 does not fit, the whole
// page reduced to the largest image of its shape that fits, so that no text is lost.
struct PageFit {
  int x_scale = 1, y_scale = 1;       // the enlargement (y_scale: mode 6's rows twice)
  int out_width = 0, out_height = 0;  // of the image
  bool reduced = false;
  int exact_width = 0, exact_height = 0;  // the image at scale 1, which shows the page exactly
};
PageFit fit_page(int width, int height, std::uint8_t mode, Area area);

// The page as `fit` has it: its own pixels enlarged, or the reduced image, made in `reduced`
// (which the picture then points into).
Picture place_page(const std::uint8_t* pixels, int width, int height, const PageFit& fit,
                   reduced_page::ReducedPage& reduced);

// Whether the terminal itself should enlarge `shown` (the page as place_page has it): kitty
// scales a placement to its c= × r= cells by nearest neighbour, which is exact for whole-number
// scales once the enlarged image fills whole cells; the picture is then sent at scale 1, a
// fraction of the bytes. Only for kitty itself (other terminals with its protocol may smooth),
// only for an enlarged picture, and only when the padded picture fits the terminal.
std::optional<CellPlacement> terminal_enlargement(const Picture& shown,
                                                  const TerminalGeometry& geometry,
                                                  const TerminalReport& report, Protocol protocol);

// xterm's sixel display mode (DECSDM, CSI ?80h) draws at the top-left without scrolling; before
// patch 369 the mode's sense was inverted, and other terminals are not known to agree.
bool use_sixel_display_mode(const TerminalReport& report);

}  // namespace terminal
