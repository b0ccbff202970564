#include "hosts/terminal/picture.h"

#include <array>

namespace terminal {

Picture whole_picture(const std::uint8_t* pixels, int width, int height, int x_scale, int y_scale) {
  return Picture{pixels, width, height, x_scale, y_scale, width * x_scale, height * y_scale};
}

std::vector<std::uint8_t> colours_used(const Picture& picture) {
  std::array<bool, 256> seen{};
  const int columns = (picture.out_width + picture.x_scale - 1) / picture.x_scale;
  const int rows = (picture.out_height + picture.y_scale - 1) / picture.y_scale;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row =
        picture.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    for (int x = 0; x < columns; ++x) seen[row[x]] = true;
  }
  std::vector<std::uint8_t> used;
  for (std::size_t c = 0; c < seen.size(); ++c) {
    if (seen[c]) used.push_back(static_cast<std::uint8_t>(c));
  }
  return used;
}

}  // namespace terminal
