// Writes files so that each appears under its name whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mkfont {

struct OutputFile {
  std::string name;  // file name inside the directory
  std::span<const std::uint8_t> bytes;
};

// Writes every file to a temporary file in `dir`, flushes it to disk, then renames them all into
// place. Throws Error, leaving no temporary file behind, when any write fails; files already
// under their names are replaced only once every temporary file is complete.
void write_files_atomically(const std::filesystem::path& dir, const std::vector<OutputFile>& files);

}  // namespace mkfont
