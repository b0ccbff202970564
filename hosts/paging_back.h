// Paging back at a wait for a key, as the interactive hosts do it: the pages kept at the waits
// so far, which of them is shown, and where each of the host's keys leads from there.
#pragma once

#include <optional>
#include <string>

#include "hosts/history_keys.h"
#include "hosts/page_history.h"
#include "pc/keys.h"

namespace page_history {

class PagingBack {
 public:
  explicit PagingBack(Limits limits = {}) : history_(limits) {}

  // A screen shown at a wait for a key (see PageHistory::keep).
  void keep(const pc::Screen& screen) { history_.keep(screen); }
  // A wait for a key begins; the live page, its screen kept last, is shown.
  void start_wait() { view_ = {}; }

  struct Outcome {
    bool moved = false;      // another page is to be shown
    bool to_viewer = false;  // the key goes on to the viewer
  };
  // A key typed at the wait (Ctrl-Break: `ctrl_break`, which no page key is).
  Outcome press(pc::BiosKey key, bool ctrl_break = false);

  bool live() const { return view_.back == 0; }
  // Shows kept page `number` (the newest is the live page); one no longer kept shows the
  // oldest.
  void show(std::uint64_t number);
  // The number of the page shown (the newest kept on the live page); 0 before any is kept.
  std::uint64_t shown_number() const {
    return history_.empty() ? 0 : history_.newest() - view_.back;
  }
  const PageHistory& history() const { return history_; }
  // The earlier page shown; nullopt on the live page, or when that page is kept no longer.
  std::optional<Page> shown() const;
  // Which page is shown, for the user: "page 3 of 7, back", the pages counted from the first
  // one kept; "" on the live page.
  std::string where() const;

 private:
  PageHistory history_;
  history_keys::View view_;
};

}  // namespace page_history
