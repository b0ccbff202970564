// The last page shown of each text file volmi opened, kept between runs so that a long text can
// be picked up where it was left. A file is known by its absolute path, its size and its
// modification time: a file changed since is a file not seen before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace positions {

// How many files the positions file remembers; the ones recorded longest ago are dropped.
constexpr std::size_t k_most_files = 1000;

struct FileKey {
  std::string path;  // absolute, symbolic links resolved
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
  std::int64_t mtime_nanoseconds = 0;
  bool operator==(const FileKey&) const = default;
};

struct Entry {
  FileKey file;
  int page = 0;  // from 1
  bool operator==(const Entry&) const = default;
};

// The positions file from the values of VOLMI_POSITIONS, XDG_STATE_HOME and HOME (each may be
// null): VOLMI_POSITIONS when set and not empty, $XDG_STATE_HOME/volmi/positions when that is
// absolute, else ~/.local/state/volmi/positions. None for VOLMI_POSITIONS=-, or with no usable
// directory at all.
std::optional<std::string> positions_file(const char* volmi_positions, const char* xdg_state_home,
                                          const char* home);
// The same, from this process's environment.
std::optional<std::string> positions_file_from_environment();

// The key of the text file `file` (a path as given, never standard input); none when it is not
// a regular file that can be looked at. Taken when the file is opened, and recorded with the
// same key at the end, so that a file that changed meanwhile is not matched next time.
std::optional<FileKey> key_of(const std::string& file);

// The text of a positions file holding `entries`, the newest first, and back. A text that is
// not such a file in every line gives none: a damaged file is ignored whole.
std::string format_entries(const std::vector<Entry>& entries);
std::optional<std::vector<Entry>> parse_entries(std::string_view text);

// The page remembered for `key` in the positions file `positions`, if any.
std::optional<int> remembered_page(const std::string& positions, const FileKey& key);

// Records `page` as the last one shown of `key`, as the newest entry; an older entry of the
// same path goes, whatever its size and time. The file is replaced as a whole (a new file in its
// directory, synced, then renamed over it), so a reader or another volmi at the same moment
// sees the old file or the new one, never a mix; its directories are made as needed. False,
// with `error` set, when it cannot be written.
bool remember_page(const std::string& positions, const FileKey& key, int page, std::string& error);

}  // namespace positions
