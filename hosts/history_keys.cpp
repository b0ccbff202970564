/*
 * Works out which page a key leads to and whether the viewer gets the key, keeping no state
 * between calls.
 */
#include "hosts/history_keys.h"

#include <algorithm>

namespace history_keys {

Step step(View view, std::size_t earlier, Role role) {
  if (view.back == 0) {
    if (role != Role::back) return Step{view, true};
    return Step{View{std::min<std::size_t>(1, earlier)}, false};
  }
  switch (role) {
    case Role::back:
      return Step{View{std::min(view.back + 1, earlier)}, false};
    case Role::forward:
      // Cannot wrap below zero: back is at least 1 here, and 1 becomes 0, the live page.
      return Step{View{view.back - 1}, false};
    case Role::oldest:
      return Step{View{earlier}, false};
    case Role::quit:
      return Step{View{0}, true};
    default:
      break;
  }
  return Step{View{0}, false};
}

}  // namespace history_keys
