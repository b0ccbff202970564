// The host's keys at a wait: which keystrokes they are, and where each one leads from the live
// page and from an earlier one.
#include "hosts/history_keys.h"

#include <gtest/gtest.h>

namespace history_keys {
namespace {

using pc::bios_key;
using pc::key_for_scan;

TEST(HistoryKeys, RolesByCharacterElseByScanCode) {
  const struct {
    pc::BiosKey key;
    Role role;
  } cases[] = {
      {0x3062, Role::back},                 // b
      {0x0E08, Role::back},                 // Backspace
      {0x2308, Role::back},                 // Ctrl-H, the same character
      {key_for_scan(0x49), Role::back},     // PgUp
      {bios_key(0x49, 0xE0), Role::back},   // PgUp of the separate cursor block
      {0x3920, Role::forward},              // Space
      {0x1C0D, Role::forward},              // Enter
      {0x2166, Role::forward},              // f
      {key_for_scan(0x51), Role::forward},  // PgDn
      {0x2267, Role::oldest},               // g
      {key_for_scan(0x47), Role::oldest},   // Home
      {0x2247, Role::live},                 // G
      {key_for_scan(0x4F), Role::live},     // End
      {0x1071, Role::quit},                 // q
      {0x1051, Role::quit},                 // Q
      {0x3042, Role::other},                // B
      {0x2146, Role::other},                // F
      {0x3000, Role::other},                // Alt-B: the scan code of b, no character
      {key_for_scan(0x10), Role::other},    // Alt-Q
      {0x1F13, Role::other},                // Ctrl-S
      {key_for_scan(0x48), Role::other},    // Up
      {key_for_scan(0x3B), Role::other},    // F1
      {0x011B, Role::other},                // Esc
      {bios_key(0x51, 0x33), Role::other},  // keypad 3 with Num Lock: a character
  };
  for (const auto& c : cases) EXPECT_EQ(role_of(c.key), c.role) << std::hex << c.key;
}

TEST(HistoryKeys, StepsBetweenTheKeptPagesAndTheLiveOne) {
  const struct {
    const char* name;
    std::size_t back, earlier;
    Role role;
    Step step;
  } cases[] = {
      // On the live page only `back` is the host's.
      {"live, back", 0, 3, Role::back, {{1}, false}},
      {"live, back with nothing kept before", 0, 0, Role::back, {{0}, false}},
      {"live, forward turns the page", 0, 3, Role::forward, {{0}, true}},
      {"live, oldest is the viewer's", 0, 3, Role::oldest, {{0}, true}},
      {"live, live is the viewer's", 0, 3, Role::live, {{0}, true}},
      {"live, quit", 0, 3, Role::quit, {{0}, true}},
      {"live, other", 0, 3, Role::other, {{0}, true}},
      // On an earlier page.
      {"back again", 1, 3, Role::back, {{2}, false}},
      {"back at the oldest stays", 3, 3, Role::back, {{3}, false}},
      {"forward", 3, 3, Role::forward, {{2}, false}},
      {"forward onto the live page, no turn", 1, 3, Role::forward, {{0}, false}},
      {"oldest", 1, 3, Role::oldest, {{3}, false}},
      {"live", 2, 3, Role::live, {{0}, false}},
      {"quit goes to the viewer from the live page", 2, 3, Role::quit, {{0}, true}},
      {"any other key back to the live page", 2, 3, Role::other, {{0}, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(step(View{c.back}, c.earlier, c.role), c.step) << c.name;
}

TEST(HistoryKeys, PagingBackAndForthThroughASequence) {
  // Five pages shown, four kept before the live one: the keys a reader types, one after another.
  const struct {
    pc::BiosKey key;
    std::size_t back;
    bool to_viewer;
  } sequence[] = {
      {0x3062, 1, false},              // b
      {key_for_scan(0x49), 2, false},  // PgUp
      {0x0E08, 3, false},              // Backspace
      {0x3062, 4, false},              // b
      {0x3062, 4, false},              // b: the oldest kept
      {0x3920, 3, false},              // Space
      {0x2247, 0, false},              // G
      {0x3062, 1, false},              // b
      {0x2267, 4, false},              // g
      {0x1C0D, 3, false},              // Enter
      {0x1F13, 0, false},              // Ctrl-S: back to the live page
      {0x3920, 0, true},               // Space turns the page
  };
  View view;
  for (const auto& s : sequence) {
    const Step next = step(view, 4, role_of(s.key));
    EXPECT_EQ(next.view.back, s.back) << std::hex << s.key;
    EXPECT_EQ(next.to_viewer, s.to_viewer) << std::hex << s.key;
    view = next.view;
  }
}

}  // namespace
}  // namespace history_keys
