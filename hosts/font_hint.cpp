#include "hosts/font_hint.h"

#include <algorithm>

#include "hosts/printable.h"
#include "pc/data_path.h"

namespace {

constexpr std::string_view k_k1_name = "k1font16.fnt";

bool names_k1(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1) == k_k1_name;
}

}  // namespace

std::string missing_font_hint(const std::string& program, const std::vector<pc::FileOpen>& opens) {
  const bool text_opened = std::any_of(opens.begin(), opens.end(),
                                       [](const pc::FileOpen& o) { return o.text && o.opened; });
  const auto k1 = std::find_if(opens.begin(), opens.end(),
                               [](const pc::FileOpen& o) { return !o.text && names_k1(o.name); });
  if (!text_opened || k1 == opens.end() || k1->opened) return {};
  if (!pc::is_bare_name(k1->name)) {
    return program + ": there is no " + printable(k1->name) +
           "; volmi-mkfont makes the font files where " + program + " finds them without /f= (" +
           program + " --help tells where)\n";
  }
  std::string places = "the current directory";
  for (std::size_t i = 0; i < k1->searched.size(); ++i) {
    places += i + 1 == k1->searched.size() ? " and " : ", ";
    places += printable(k1->searched[i]);
  }
  return program + ": looked for " + std::string(k_k1_name) + " in " + places +
         "; volmi-mkfont makes the font files (" + program + " --help tells more)\n";
}
