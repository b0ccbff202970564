/*
 * Turns a script of space-separated steps into SDL events or window sizes, and writes captures and
 * text lines to disk. parse_script cuts out one item at a time and hands it to parse_step, which
 * tries the fixed words first, then a size, then a key with its modifiers. One bad item discards
 * the whole script. The file writers keep no state between calls and report failure by returning
 * false.
 */
#include "hosts/window/test_hooks.h"

#include <cstdio>

namespace window {
namespace {

// Changes `text` only on success, and refuses text that is nothing but the prefix, so at least one
// character is left for the caller to parse.
bool strip_prefix(std::string_view& text, std::string_view prefix) {
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::optional<Size> parse_size(std::string_view text) {
  Size size;
  char tail = 0;
  const std::string s(text);
  // `tail` catches trailing text: "640x480" converts two fields and passes, "640x480z" converts
  // three and "640x" one, so both fail.
  if (std::sscanf(s.c_str(), "%dx%d%c", &size.width, &size.height, &tail) != 2) return {};
  if (size.width <= 0 || size.height <= 0) return {};
  return size;
}

struct Modifier {
  std::string_view prefix;
  unsigned bit;
};
constexpr Modifier k_modifiers[] = {
    {"ctrl+", KMOD_LCTRL}, {"alt+", KMOD_LALT}, {"shift+", KMOD_LSHIFT}};

SDL_Event key_down(SDL_Keycode sym, unsigned mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = static_cast<Uint16>(mod);
  return e;
}

SDL_Event text_input(char c) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.text[0] = c;
  return e;
}

std::optional<ScriptStep> parse_step(std::string_view item) {
  ScriptStep step;
  if (item == "close") {
    SDL_Event e{};
    e.type = SDL_QUIT;
    step.events.push_back(e);
    return step;
  }
  if (item == "wheel-up" || item == "wheel-down") {  // one notch of the mouse wheel
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = item == "wheel-up" ? 1 : -1;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    step.events.push_back(e);
    return step;
  }
  if (strip_prefix(item, "size=")) {
    step.resize = parse_size(item);
    if (!step.resize) return {};
    return step;
  }
  unsigned mod = KMOD_NONE;
  // Passes repeat until one strips nothing, so modifiers may come in any order: "alt+ctrl+x" loses
  // "alt+" in the first pass and "ctrl+" in the second.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, bit] : k_modifiers) {
      if (strip_prefix(item, prefix)) mod |= bit, more = true;
    }
  }
  SDL_Keycode sym = SDLK_UNKNOWN;
  if (item.size() == 1 && item[0] > 0x20 && item[0] < 0x7F) {
    const char c = item[0];
    // SDL names letter keys by their lower-case code, so "Q" becomes the key 'q' with shift held.
    if (c >= 'A' && c <= 'Z') mod |= KMOD_LSHIFT;
    sym = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  } else {
    sym = SDL_GetKeyFromName(std::string(item).c_str());
    if (sym == SDLK_UNKNOWN) return {};
  }
  step.events.push_back(key_down(sym, mod));
  // The window system's text for the key: none for a control character (Ctrl with a key).
  if ((mod & KMOD_CTRL) == 0 && sym >= 0x20 && sym < 0x7F) {
    // Shift changes letters only: "shift+a" types "A", but "shift+1" types "1". Space, found by
    // name, has code 0x20 and so types text; Return and F1 fall outside the range.
    char c = static_cast<char>(sym);
    if ((mod & KMOD_SHIFT) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    step.events.push_back(text_input(c));
  }
  return step;
}

}  // namespace

// Empty or blank text gives an empty list, not nullopt; `error` is written only on failure.
std::optional<std::vector<ScriptStep>> parse_script(std::string_view text, std::string& error) {
  std::vector<ScriptStep> steps;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::string_view item = text.substr(0, text.find(' '));
    text.remove_prefix(item.size());
    auto step = parse_step(item);
    if (!step) {
      error = "malformed step '" + std::string(item) + "'";
      return {};
    }
    steps.push_back(std::move(*step));
  }
  return steps;
}

bool write_ppm(const std::string& path, const Capture& capture) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
  const bool ok = std::fwrite(capture.rgb.data(), 1, capture.rgb.size(), f) == capture.rgb.size();
  // fclose comes first so that the file is closed even after a short write; it can also fail
  // itself, when buffered bytes are flushed.
  return std::fclose(f) == 0 && ok;
}

bool append_line(const std::string& path, const std::string& line) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  const bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
  return std::fclose(f) == 0 && ok;
}

}  // namespace window
