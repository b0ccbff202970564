#include "hosts/font_hint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "hosts/printable.h"

namespace {

constexpr std::string_view k_k1_name = "k1font16.fnt";
constexpr std::string_view k_k2_name = "k2font16.fnt";

// The file itself, as DOS opens it: \ separates directories as / does.
std::string system_path(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(system_path(path).c_str(), &st) == 0;
}

// The directory text /f= gave in front of `name` ("" without /f=).
std::string_view prefix_of(const std::string& name, std::string_view file) {
  return std::string_view(name).substr(0, name.size() - file.size());
}

std::string missing_k1(const std::string& program, const pc::FileOpen& k1) {
  const std::string_view dir = prefix_of(k1.name, k_k1_name);
  if (!dir.empty()) {  // from /f=
    std::string said = program + ": there is no " + printable(k1.name);
    const std::string with_separator = std::string(dir) + "/";
    // /f=DIR, where /f=DIR/ was meant: the directory text is used as it stands.
    if (!dir.empty() && !dir.ends_with('/') && !dir.ends_with('\\') &&
        exists(with_separator + std::string(k_k1_name))) {
      said += " (the text of /f= is used as it stands: /f=" + printable(with_separator) +
              ", ending in /, reads " + printable(with_separator + std::string(k_k1_name)) + ")";
    }
    return said + "; volmi-mkfont makes the font files where " + program +
           " finds them without /f= (" + program + " --help tells where)\n";
  }
  std::string places = "the current directory";
  for (std::size_t i = 0; i < k1.searched.size(); ++i) {
    places += i + 1 == k1.searched.size() ? " and " : ", ";
    places += printable(k1.searched[i]);
  }
  return program + ": looked for " + std::string(k_k1_name) + " in " + places +
         "; volmi-mkfont makes the font files (" + program + " --help tells more)\n";
}

// A font file that opened and could not be read as one.
std::string unusable(const std::string& program, const pc::FileOpen& font) {
  if (font.read_error != 0)
    return program + ": " + printable(font.path) + ": " + std::strerror(font.read_error) + "\n";
  struct stat st {};
  const std::string size = ::stat(system_path(font.path).c_str(), &st) == 0
                               ? " (" + std::to_string(st.st_size) + " bytes)"
                               : "";
  return program + ": " + printable(font.path) + " is not a whole font file" + size +
         "; volmi-mkfont makes the font files again\n";
}

// volmi-mkfont renames each new file to .NAME.new, then each to NAME: any .NAME.new left beside
// the files is a replacement cut short, and the pair may be half old, half new.
std::string unfinished_replacement(const std::string& program, const pc::FileOpen& k1) {
  const std::string path = system_path(k1.path);
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  for (const std::string_view name : {k_k1_name, k_k2_name}) {
    if (exists(dir + "." + std::string(name) + ".new")) {
      const std::string shown = dir.empty() ? "the current directory" : printable(dir);
      return program + ": " + shown +
             " holds font files that volmi-mkfont did not finish replacing; run volmi-mkfont "
             "again for that directory\n";
    }
  }
  return {};
}

}  // namespace

std::string font_files_reason(const std::string& program, const std::vector<pc::FileOpen>& opens) {
  const auto text =
      std::find_if(opens.begin(), opens.end(), [](const pc::FileOpen& o) { return o.text; });
  if (text == opens.end() || !text->opened) return {};
  const auto font = [&](std::string_view file) {
    return std::find_if(opens.begin(), opens.end(), [&](const pc::FileOpen& o) {
      return !o.text && std::string_view(o.name).ends_with(file);
    });
  };
  const auto k1 = font(k_k1_name), k2 = font(k_k2_name);
  if (k1 == opens.end()) return {};
  if (!k1->opened) {
    if (k1->open_error == 0 || k1->open_error == ENOENT || k1->open_error == ENOTDIR)
      return missing_k1(program, *k1);
    return program + ": " + printable(k1->path) + ": " + std::strerror(k1->open_error) + "\n";
  }
  std::string said;
  for (const auto f : {k1, k2}) {
    if (f != opens.end() && f->opened && f->came_short) said += unusable(program, *f);
  }
  return said + unfinished_replacement(program, *k1);
}
