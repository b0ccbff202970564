// The window host's start: what main hands to the hooks of pc/host.h.
#pragma once

#include <string>
#include <vector>

#include "hosts/reading/reading_session.h"
#include "hosts/window/test_hooks.h"

namespace window {

struct HostSettings {
  std::string title;                 // the window's title
  std::vector<ScriptStep> script;    // VOLMI_WINDOW_KEYS, for tests
  std::string dump_dir;              // VOLMI_WINDOW_DUMP, for tests; empty: none
  reading::SessionSettings reading;  // the reading tools' at the waits
};

void start_host(HostSettings settings);

}  // namespace window
