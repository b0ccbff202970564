// The data path of the emulated DOS: the directories in which a file opened by a bare name is
// looked for when the current directory does not hold it, as DOS's APPEND did. It lets the
// viewer find its font files without /f=.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A name without a directory part (no / and no \), which the data path applies to.
bool is_bare_name(std::string_view name);

// The data path of the terminal and window hosts, from the environment (null: unset):
// $XDG_DATA_HOME/volmi (or $HOME/.local/share/volmi), then `installed` (where the program's
// own files are), then DIR/volmi for each DIR of $XDG_DATA_DIRS (or /usr/local/share and
// /usr/share). Empty and relative entries of the XDG variables are ignored, as the XDG base
// directory rules ask; a directory is listed once.
std::vector<std::string> standard_data_path(const char* xdg_data_home, const char* xdg_data_dirs,
                                            const char* home, const std::string& installed);

// The data directory of a program at `executable` (an absolute path): PREFIX/share/volmi when it
// lies in PREFIX/bin, wherever PREFIX is; `configured` when it lies elsewhere (in a build tree).
std::string installed_data_dir(const std::string& executable, const std::string& configured);

// The directories of DIR[:DIR...], empty entries left out.
std::vector<std::string> split_data_path(std::string_view list);

// `name` in `dir`.
std::string path_in(const std::string& dir, std::string_view name);

}  // namespace pc
