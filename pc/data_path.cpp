/*
 * Builds the ordered list of data directories as text alone, without looking at the disk or
 * reading the environment itself. standard_data_path takes its candidates in order of precedence
 * and passes them through add, which keeps the first spelling of a directory and drops later ones.
 * installed_data_dir separately derives, from where the program lies, a directory that can be
 * given as `installed`.
 */
#include "pc/data_path.h"

#include <algorithm>
#include <filesystem>

namespace pc {
namespace {

bool usable(const char* value) {
  return value != nullptr && value[0] == '/';  // set, not empty, absolute
}

// The same directory however it is written: "/a/b/", "/a//b" and "/a/b" are one.
std::string canonical_text(const std::string& dir) {
  // Links are not followed. Normalizing leaves one trailing slash in place, which the loop strips,
  // but the root "/" stays.
  std::string text = std::filesystem::path(dir).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void add(std::vector<std::string>& path, const std::string& dir) {
  const std::string key = canonical_text(dir);
  if (std::none_of(path.begin(), path.end(),
                   [&](const std::string& d) { return canonical_text(d) == key; })) {
    path.push_back(dir);
  }
}

}  // namespace

bool is_bare_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

std::vector<std::string> standard_data_path(const char* xdg_data_home, const char* xdg_data_dirs,
                                            const char* home, const std::string& installed) {
  std::vector<std::string> path;
  // An empty or relative value counts as unset, so `home` takes its place; with neither usable the
  // list starts at `installed`.
  if (usable(xdg_data_home)) {
    add(path, path_in(xdg_data_home, "volmi"));
  } else if (usable(home)) {
    add(path, path_in(home, ".local/share/volmi"));
  }
  if (!installed.empty()) add(path, installed);
  const std::string_view dirs = xdg_data_dirs != nullptr && xdg_data_dirs[0] != '\0'
                                    ? std::string_view(xdg_data_dirs)
                                    : std::string_view("/usr/local/share:/usr/share");
  for (const std::string& dir : split_data_path(dirs)) {
    // split_data_path leaves out empty entries, so dir[0] is a real character.
    if (dir[0] == '/') add(path, path_in(dir, "volmi"));
  }
  return path;
}

std::string installed_data_dir(const std::string& executable, const std::string& configured) {
  const std::filesystem::path bin =
      std::filesystem::path(executable).lexically_normal().parent_path();
  // The whole last component must be "bin": /opt/binaries/volmi gives `configured`.
  if (!bin.is_absolute() || bin.filename() != "bin") return configured;
  return path_in(bin.parent_path().string(), "share/volmi");
}

std::vector<std::string> split_data_path(std::string_view list) {
  std::vector<std::string> dirs;
  for (;;) {
    const std::size_t colon = list.find(':');
    // After the last colon, npos makes substr take all that remains.
    const std::string_view dir = list.substr(0, colon);
    if (!dir.empty()) dirs.emplace_back(dir);
    if (colon == std::string_view::npos) return dirs;
    list.remove_prefix(colon + 1);
  }
}

std::string path_in(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace pc
