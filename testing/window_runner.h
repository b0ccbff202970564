// Support for the end-to-end tests of volmi-window: runs it with the test hooks' environment,
// bounded in time, and reads the frames it dumps.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/process_runner.h"

namespace window_testing {

using WindowRun = testing_support::ProcessResult;
using RunOptions = testing_support::ProcessOptions;

// Runs build/hosts/window/volmi-window with `args`; killed when it outlives the limit.
WindowRun run_window(const std::vector<std::string>& args, const RunOptions& options);

// A binary PPM as volmi-window dumps it.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const;  // 0xRRGGBB
};
std::optional<RgbImage> read_ppm(const std::filesystem::path& path);

}  // namespace window_testing
