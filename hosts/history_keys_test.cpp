// The host's keys at a wait: which keystrokes they are, and where each one leads from the live
// page and from an earlier one.
#include "hosts/history_keys.h"

#include <gtest/gtest.h>

namespace history_keys {
namespace {

using pc::key_for_scan;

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
      {"live, other", 0, 3, Role::none, {{0}, true}},
      // On an earlier page.
      {"back again", 1, 3, Role::back, {{2}, false}},
      {"back at the oldest stays", 3, 3, Role::back, {{3}, false}},
      {"forward", 3, 3, Role::forward, {{2}, false}},
      {"forward onto the live page, no turn", 1, 3, Role::forward, {{0}, false}},
      {"oldest", 1, 3, Role::oldest, {{3}, false}},
      {"live", 2, 3, Role::live, {{0}, false}},
      {"quit goes to the viewer from the live page", 2, 3, Role::quit, {{0}, true}},
      {"any other key back to the live page", 2, 3, Role::none, {{0}, false}},
      {"help is no step: as any other key", 2, 3, Role::help, {{0}, false}},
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
    // The browser's page, where g and G page the kept pages (elsewhere they are the reading
    // tools' jumps, which take them before any step).
    const Step next = step(view, 4, key_bindings::action_of(s.key, key_bindings::web));
    EXPECT_EQ(next.view.back, s.back) << std::hex << s.key;
    EXPECT_EQ(next.to_viewer, s.to_viewer) << std::hex << s.key;
    view = next.view;
  }
}

}  // namespace
}  // namespace history_keys
