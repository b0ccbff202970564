// The keys a host keeps for itself while the viewer waits for one: paging back through the pages
// it has shown before, and forward again to the page the viewer waits at (the live page). The
// viewer never sees these keys; every other key reaches it as typed.
#pragma once

#include <cstddef>

#include "pc/keys.h"

namespace history_keys {

// What a key means to the host.
enum class Role {
  back,     // b, Backspace, PgUp: the page before
  forward,  // Space, Enter, f, PgDn: the page after
  oldest,   // g, Home
  live,     // G, End
  quit,     // q, Q: the viewer's own quit
  other,
};

// The role of a keystroke: by its character where it has one, else by its scan code.
Role role_of(pc::BiosKey key);

// Which page is shown: `back` pages before the live one; 0 is the live page.
struct View {
  std::size_t back = 0;
  bool operator==(const View&) const = default;
};

struct Step {
  View view;               // what to show now
  bool to_viewer = false;  // the key goes on to the viewer
  bool operator==(const Step&) const = default;
};

// What a key with `role` does when `view` is shown and `earlier` pages are kept before the live
// one. On the live page only `back` is the host's (and does nothing when no page is kept before);
// on an earlier page every key is, except quit, which returns to the live page and goes on to
// the viewer so that it quits as at its prompt; the step forward onto the live page, `live` and
// any other key return to the live page without the viewer seeing the key.
Step step(View view, std::size_t earlier, Role role);

}  // namespace history_keys
