/*
 * Turns key presses into moves between the live page and kept earlier ones, and names the page to
 * show. Both kinds of input become an action that passes through suspend, then help, then the
 * history step; the position is a distance back from the newest page.
 */
#include "hosts/paging_back.h"

#include <algorithm>

namespace page_history {

using key_bindings::Action;

PagingBack::Outcome PagingBack::press(pc::BiosKey key, bool ctrl_break) {
  // Ctrl-Break counts as no action whatever the key, yet still ends the help screen.
  return act(ctrl_break ? Action::none : key_bindings::action_of(key, host_));
}

PagingBack::Outcome PagingBack::press(key_bindings::Input input) {
  return act(key_bindings::action_of(input, host_));
}

PagingBack::Outcome PagingBack::act(Action action) {
  // Tested before help, so suspending leaves the help screen up.
  if (action == Action::suspend) return Outcome{false, false, true};
  // Any key ends the help screen, and does nothing more: the page is shown as it was.
  if (help_) {
    help_ = false;
    return Outcome{true, false};
  }
  if (action == Action::help) {
    help_ = true;
    return Outcome{true, false};
  }
  // The newest kept page is the live one.
  const std::size_t earlier = history_.empty() ? 0 : history_.size() - 1;
  const history_keys::Step step = history_keys::step(view_, earlier, action);
  const bool moved = step.view != view_;
  view_ = step.view;
  return Outcome{moved, step.to_viewer};
}

void PagingBack::show(std::uint64_t number) {
  if (history_.empty()) return;
  // Clamping first keeps the unsigned subtraction from wrapping: with pages 3 to 9 kept, 1 becomes
  // 3, so back is 6.
  number = std::clamp(number, history_.oldest(), history_.newest());
  view_.back = static_cast<std::size_t>(history_.newest() - number);
}

std::optional<Page> PagingBack::shown() const {
  if (live()) return std::nullopt;
  return history_.page(history_.newest() - view_.back);
}

std::string PagingBack::where() const {
  if (live()) return "";
  return "page " + std::to_string(history_.newest() - view_.back) + " of " +
         std::to_string(history_.newest()) + ", back";
}

}  // namespace page_history
