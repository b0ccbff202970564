// The keys a host keeps for itself while the viewer waits for one: paging back through the pages
// it has shown before, and forward again to the page the viewer waits at (the live page). The
// viewer never sees these keys; every other key reaches it as typed.
#pragma once

#include <cstddef>

#include "hosts/key_bindings.h"

namespace history_keys {

// What a key means to the host: its action in the table of bindings.
using Role = key_bindings::Action;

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
// any other key return to the live page without the viewer seeing the key. Actions that are not
// about the kept pages (help, suspend) are the host's to take before a step: here they count as
// any other key.
Step step(View view, std::size_t earlier, Role role);

}  // namespace history_keys
