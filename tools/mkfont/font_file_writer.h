// Replaces a set of files together: a reader finds all of them old or all of them new, whatever
// stopped the program in between.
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

// Called with the number of each step of a replacement as it is done, so that a test can stop
// the program at every point of it.
using StepHook = void (*)(int step);

// Writes every file to a temporary file in `dir` and flushes it to disk, then renames them all
// into place, first under `.NAME.new`, then under NAME. Throws Error, leaving the old files and
// no temporary file behind, when any write fails, and before anything is written when a
// directory stands where a file goes. SIGINT, SIGTERM and SIGHUP during the writes
// remove the temporary files before the program ends; during the renames they wait until the
// renames are done. A replacement cut short otherwise (SIGKILL, a power cut) is finished or undone
// by finish_interrupted_replacement, which this calls first.
void write_files_atomically(const std::filesystem::path& dir, const std::vector<OutputFile>& files,
                            StepHook step = nullptr);

// Puts `dir` back in order after write_files_atomically of the files `names`, in the same order,
// was cut short: completes the renames when every new file was ready, else removes the new
// files, and removes stray temporary files. Throws Error when a rename or removal fails.
void finish_interrupted_replacement(const std::filesystem::path& dir,
                                    const std::vector<std::string>& names);

}  // namespace mkfont
