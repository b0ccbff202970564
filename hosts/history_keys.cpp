#include "hosts/history_keys.h"

#include <algorithm>

namespace history_keys {

Role role_of(pc::BiosKey key) {
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  const auto scan_code = static_cast<std::uint8_t>(key >> 8);
  // 0xE0 is the character of the enhanced keyboard's separate cursor keys.
  if (character == 0 || character == 0xE0) {
    switch (scan_code) {
      case pc::scan::page_up:
        return Role::back;
      case pc::scan::page_down:
        return Role::forward;
      case pc::scan::home:
        return Role::oldest;
      case pc::scan::end:
        return Role::live;
      default:
        return Role::other;
    }
  }
  switch (character) {
    case 'b':
    case 0x08:  // Backspace
      return Role::back;
    case ' ':
    case 0x0D:  // Enter
    case 'f':
      return Role::forward;
    case 'g':
      return Role::oldest;
    case 'G':
      return Role::live;
    case 'q':
    case 'Q':
      return Role::quit;
    default:
      return Role::other;
  }
}

Step step(View view, std::size_t earlier, Role role) {
  if (view.back == 0) {
    if (role != Role::back) return Step{view, true};
    return Step{View{std::min<std::size_t>(1, earlier)}, false};
  }
  switch (role) {
    case Role::back:
      return Step{View{std::min(view.back + 1, earlier)}, false};
    case Role::forward:
      return Step{View{view.back - 1}, false};
    case Role::oldest:
      return Step{View{earlier}, false};
    case Role::quit:
      return Step{View{0}, true};
    case Role::live:
    case Role::other:
      break;
  }
  return Step{View{0}, false};
}

}  // namespace history_keys
