#include "hosts/terminal/layout.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace terminal {
namespace {

// xterm's default maxGraphicSize, used when it does not report its limit.
constexpr int k_xterm_default_graphic_size = 1000;
constexpr int k_xterm_border = 2;  // pixels on each side, counted in TIOCGWINSZ

// The cell size along one side from `pixels` over `cells` cells. The pixels may include up to
// a cell's worth that no cell uses (xterm resized to a size that is no whole number of cells
// keeps the rest), so the plain quotient can be too large: then the smallest size that accounts
// for the pixels is taken.
int cell_size(int pixels, int cells) {
  if (pixels <= 0 || cells <= 0) return 0;
  return std::min(pixels / cells, pixels / (cells + 1) + 1);
}

}  // namespace

TerminalGeometry terminal_geometry(const WindowSize& size, const TerminalReport& report) {
  if (size.columns <= 0 || size.rows <= 0) return TerminalGeometry{};
  TerminalGeometry g{size.columns, size.rows, 0, 0};
  if (report.cell_width > 0 && report.cell_height > 0) {
    g.cell_width = report.cell_width;
    g.cell_height = report.cell_height;
  } else if (report.text_width > 0 && report.text_height > 0) {
    g.cell_width = cell_size(report.text_width, g.columns);
    g.cell_height = cell_size(report.text_height, g.rows);
  } else if (size.x_pixels > 0 && size.y_pixels > 0) {
    const int border = report.xterm_patch() > 0 ? 2 * k_xterm_border : 0;
    g.cell_width = cell_size(size.x_pixels - border, g.columns);
    g.cell_height = cell_size(size.y_pixels - border, g.rows);
  }
  return g;
}

TerminalGeometry measure_terminal(int fd, const TerminalReport& report) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return TerminalGeometry{};
  return terminal_geometry(WindowSize{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel},
                           report);
}

Area image_area(const TerminalGeometry& geometry, const TerminalReport& report, Protocol protocol) {
  Area area;
  if (geometry.cell_width > 0 && geometry.cell_height > 0) {
    area.width = geometry.columns * geometry.cell_width;
    const int rows =
        protocol == Protocol::sixel && geometry.rows > 1 ? geometry.rows - 1 : geometry.rows;
    area.height = rows * geometry.cell_height;
  }
  if (protocol == Protocol::sixel) {
    int max_width = report.sixel_max_width, max_height = report.sixel_max_height;
    if ((max_width <= 0 || max_height <= 0) && report.xterm_patch() > 0) {
      max_width = max_height = k_xterm_default_graphic_size;
    }
    if (max_width > 0 && max_height > 0) {
      area.width = area.width > 0 ? std::min(area.width, max_width) : max_width;
      area.height = area.height > 0 ? std::min(area.height, max_height) : max_height;
    }
  }
  return area;
}

PageFit fit_page(int width, int height, std::uint8_t mode, Area area) {
  const int row_repeat = mode == 6 ? 2 : 1;
  PageFit fit;
  fit.exact_width = width;
  fit.exact_height = height * row_repeat;
  fit.y_scale = row_repeat;
  fit.out_width = fit.exact_width;
  fit.out_height = fit.exact_height;
  if (area.width <= 0 || area.height <= 0 || width <= 0 || height <= 0) return fit;
  if (area.width < fit.exact_width || area.height < fit.exact_height) {
    const reduced_page::Size size =
        reduced_page::fitting_size({fit.exact_width, fit.exact_height}, {area.width, area.height});
    fit.y_scale = 1;
    fit.out_width = size.width;
    fit.out_height = size.height;
    fit.reduced = true;
    return fit;
  }
  const int scale = std::min(area.width / fit.exact_width, area.height / fit.exact_height);
  fit.x_scale = scale;
  fit.y_scale = scale * row_repeat;
  fit.out_width = width * scale;
  fit.out_height = fit.exact_height * scale;
  return fit;
}

Picture place_page(const std::uint8_t* pixels, int width, int height, const PageFit& fit,
                   reduced_page::ReducedPage& reduced) {
  if (!fit.reduced) return whole_picture(pixels, width, height, fit.x_scale, fit.y_scale);
  reduced_page::reduce(pixels, width, height, fit.exact_height / height,
                       {fit.out_width, fit.out_height}, reduced);
  Picture p = whole_picture(reduced.pixels.data(), reduced.width, reduced.height, 1, 1);
  p.palette = reduced.palette.data();
  return p;
}

namespace {

// The fewest cells of `cell` pixels, at least `pixels` and at most `limit`, whose pixels a
// whole number of `scale` divides; 0 if none.
int whole_cells(int pixels, int cell, int scale, int limit) {
  for (int cells = (pixels + cell - 1) / cell; cells <= limit; ++cells) {
    if (cells * cell % scale == 0) return cells;
  }
  return 0;
}

}  // namespace

std::optional<CellPlacement> terminal_enlargement(const Picture& shown,
                                                  const TerminalGeometry& geometry,
                                                  const TerminalReport& report, Protocol protocol) {
  if (protocol != Protocol::kitty || report.version.rfind("kitty(", 0) != 0) return std::nullopt;
  if (shown.x_scale == 1 && shown.y_scale == 1) return std::nullopt;
  if (shown.out_width != shown.width * shown.x_scale ||
      shown.out_height != shown.height * shown.y_scale) {
    return std::nullopt;
  }
  if (geometry.cell_width <= 0 || geometry.cell_height <= 0) return std::nullopt;
  CellPlacement p;
  p.columns = whole_cells(shown.out_width, geometry.cell_width, shown.x_scale, geometry.columns);
  p.rows = whole_cells(shown.out_height, geometry.cell_height, shown.y_scale, geometry.rows);
  if (p.columns == 0 || p.rows == 0) return std::nullopt;
  p.width = p.columns * geometry.cell_width / shown.x_scale;
  p.height = p.rows * geometry.cell_height / shown.y_scale;
  return p;
}

bool use_sixel_display_mode(const TerminalReport& report) {
  return report.xterm_patch() >= 369;
}

}  // namespace terminal
