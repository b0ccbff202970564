/*
 * Runs the viewer binary as a child process through the shared process runner, and turns a dumped
 * PPM frame into pixels a test can probe. The two halves share no state.
 */
#include "testing/window_runner.h"

#include <cstdlib>
#include <fstream>

namespace window_testing {
namespace {

std::string window_binary() {
  const char* bin = std::getenv("VOLMI_BIN");
  // Absolute: the run starts in the test's directory.
  return std::filesystem::absolute(std::string(bin ? bin : "build") + "/hosts/window/volmi-window");
}

}  // namespace

WindowRun run_window(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> all{window_binary()};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::run_process(all, options);
}

// The pixel must lie inside the image, as nothing here checks it. In an image 4 wide, (1, 2)
// starts at byte (2 * 4 + 1) * 3 = 27.
std::uint32_t RgbImage::at(int x, int y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

// A file that cannot be opened gives nullopt too, because the first extraction fails; bytes after
// the last pixel are left unread.
std::optional<RgbImage> read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  RgbImage image;
  if (!(in >> magic >> image.width >> image.height >> max) || magic != "P6" || max != 255)
    return std::nullopt;
  in.get();  // the one whitespace byte before the pixels
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                   3);
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size())))
    return std::nullopt;
  return image;
}

}  // namespace window_testing
