// The host's keys at a wait for a key, as the interactive hosts take them: the pages kept at the
// waits so far, which of them is shown, whether the help screen is over it, and where each of
// the host's keys leads from there.
#pragma once

#include <optional>
#include <string>

#include "hosts/history_keys.h"
#include "hosts/key_bindings.h"
#include "hosts/page_history.h"
#include "pc/keys.h"

namespace page_history {

class PagingBack {
 public:
  explicit PagingBack(key_bindings::Host host, Limits limits = {})
      : host_(host), history_(limits) {}

  // A screen shown at a wait for a key (see PageHistory::keep).
  void keep(const pc::Screen& screen) { history_.keep(screen); }
  // A wait for a key begins; the live page, its screen kept last, is shown.
  void start_wait() {
    view_ = {};
    help_ = false;
  }

  struct Outcome {
    bool moved = false;      // another page, or the help screen, or the page again, is shown
    bool to_viewer = false;  // the key goes on to the viewer
    bool suspend = false;    // the host is to stop as by SIGTSTP (the key is its own)
  };
  // A key typed at the wait (Ctrl-Break: `ctrl_break`, which no page key is).
  Outcome press(pc::BiosKey key, bool ctrl_break = false);
  // What is not a keystroke: the wheel, Ctrl-Z as a terminal sends it.
  Outcome press(key_bindings::Input input);
  // An action, whatever gave it.
  Outcome act(key_bindings::Action action);

  bool live() const { return view_.back == 0; }
  // Shows kept page `number` (the newest is the live page); one no longer kept shows the
  // oldest.
  void show(std::uint64_t number);
  // The number of the page shown (the newest kept on the live page); 0 before any is kept.
  std::uint64_t shown_number() const {
    return history_.empty() ? 0 : history_.newest() - view_.back;
  }
  const PageHistory& history() const { return history_; }
  // Whether the help screen is shown over the page.
  bool help() const { return help_; }
  // The earlier page shown; nullopt on the live page, or when that page is kept no longer.
  std::optional<Page> shown() const;
  // Which page is shown, for the user: "page 3 of 7, back", the pages counted from the first
  // one kept; "" on the live page.
  std::string where() const;

 private:
  key_bindings::Host host_;
  PageHistory history_;
  history_keys::View view_;
  bool help_ = false;
};

}  // namespace page_history
