// What volmi and volmi-window do with their command line before the viewer starts: the host
// options read and answered, the emulated PC told where the text and the font files are.
#pragma once

#include <string>
#include <vector>

#include "hosts/host_options.h"
#include "pc/machine.h"

namespace host_start {

// The data path of volmi and volmi-window: the user's data directory, the one installed beside
// the program, then the system's data directories.
std::vector<std::string> user_data_path();

// The viewer's text file is `file` (the first argument of its command line), read in
// `encoding`; "-" is standard input. False, with `error` set, for an encoding iconv does not
// know, and for "-" when standard input is closed or a terminal (the keys come from there).
bool set_text_file(pc::Settings& settings, const char* file, const std::string& encoding,
                   std::string& error);

// Reads the host options of `program`: prints the usage page (which says the pages are shown
// `shown_in`) or the version and ends with status 0, or ends with status 2 and a message for a
// malformed option, before any terminal or window is touched. Otherwise sets the data path and
// the text file of `settings`, and `start` (where given) to +NUMBER or +/PATTERN, and returns the
// viewer's argv.
std::vector<char*> read_command_line(const std::string& program, const std::string& shown_in,
                                     int argc, char** argv, pc::Settings& settings,
                                     host_options::StartAt* start = nullptr);

// When the text file named on the command line cannot be opened, the line that says why, as the
// viewer would find it; empty otherwise (also for "-" and for no file).
std::string text_file_problem(const std::string& program);

// Once the viewer has ended and the host has given back what it took: ends the lines the viewer
// left open and says on standard error why the viewer ended, where there is more to say.
void explain_exit(const std::string& program);

}  // namespace host_start
