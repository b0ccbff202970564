// The pages an interactive host keeps and the reading tools over them, as volmi and volmi-window
// share them: every page the viewer waits at is kept (with how much of the text was read by
// then), a key at a wait goes to the reading tools, else to paging back, else to the viewer,
// and pages turn silently where a search or a jump goes past the live page. The host shows what
// frame() gives, says row() below it and where_words() in its title, reads a pattern where a
// Reply asks, and types the viewer's next-page key whenever a wait is to pass silently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/host_options.h"
#include "hosts/page_history.h"
#include "hosts/page_text.h"
#include "hosts/paging_back.h"
#include "hosts/positions.h"
#include "hosts/reading/controller.h"
#include "hosts/text_search.h"
#include "hosts/where.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/screen.h"

namespace reading {

struct SessionSettings {
  std::string file;                      // as named on the command line; "-": standard input
  host_options::StartAt start;           // +NUMBER or +/PATTERN
  std::optional<std::string> positions;  // the positions file; none: nothing is remembered
  page_history::Limits limits = {};
  key_bindings::Host host = key_bindings::terminal;  // whose keys
};

// The settings of a host whose PC has `pc_settings`: its text file, where reading starts, and
// the positions file the environment names.
SessionSettings session_settings(const pc::Settings& pc_settings,
                                 const host_options::StartAt& start, key_bindings::Host host);

// What a host does after a key.
struct Reply {
  bool to_viewer = false;  // the key goes on to the viewer
  bool suspend = false;    // the host stops as by SIGTSTP
  bool redraw = false;     // what frame() or row() give has changed
  bool turn = false;       // the viewer gets its next-page key; nothing is shown until a page is
  std::optional<Direction> prompt = {};  // read a pattern below the page, then entered()
  std::optional<std::string> copy = {};  // put this on the clipboard
};

class Session final : private Book {
 public:
  explicit Session(SessionSettings settings);
  ~Session() override;

  // A wait for a key begins on `screen`: it is kept. True when the wait is to pass silently:
  // the host types the viewer's next-page key (pc::k_key_space) and shows nothing.
  bool wait_begins(const pc::Screen& screen);
  // The wait goes on (no key typed for it yet): the live page is shown again, unless the
  // turning just stopped at another one.
  void start_wait();
  // Pages turn unseen now, or will from the first page on (+NUMBER, +/PATTERN), which is then
  // not shown while it is drawn either.
  bool turning() const {
    return controller_.turning() ||
           (!started_ && (settings_.start.page > 0 || !settings_.start.pattern.empty()));
  }
  // A key came while pages turn silently: they stop at the next page.
  void interrupt() { controller_.interrupt(); }
  // How far the silent turning has come, for the row below the page.
  std::string progress() const;

  // A key at a wait (`ctrl_break`: Ctrl-Break, which is no key of the reading tools).
  Reply press(pc::BiosKey key, bool ctrl_break = false);
  // What is no keystroke (the wheel, Ctrl-Z as a terminal sends it): paging back's.
  Reply press(key_bindings::Input input);
  // The pattern read for a Reply's prompt; nullopt when it was cancelled.
  Reply entered(const std::optional<std::string>& pattern, Direction direction);

  // The screen to show while `live` is the viewer's: the live page or a kept one (while pages
  // turn unseen, the one shown when they began), with the help
  // screen or the match (its cells inverted) over it, made for this frame only; valid until the
  // next call.
  // `over_status_row` (ASCII) is drawn over the PC's status row, for a host that has no row of
  // its own below the page.
  const pc::Screen& frame(const pc::Screen& live, const std::string& over_status_row = "");
  // Words for the row below the page: the last message, else which earlier page is shown.
  std::string row() const;
  // The last message alone ("" for none), and which earlier page is shown ("" on the live one).
  const std::string& message() const { return row_; }
  // Whether the message is one a key brought, which goes after a moment (not the mark of where
  // the last reading stopped, which stays until a key); drops it.
  bool message_is_brief() const { return !row_.empty() && brief_; }
  void drop_message() { row_.clear(); }
  std::string earlier_page() const { return paging_.where(); }
  // Where the page shown is, for a title.
  std::string where_words(where::Letters letters) const;
  std::uint64_t shown_number() const { return paging_.shown_number(); }

  // The process ends: the page shown is remembered for the next time the file is opened.
  void finish();

 private:
  // Book
  std::uint64_t oldest() const override;
  std::uint64_t live() const override;
  bool ended() const override;
  std::uint64_t starts_at(std::uint64_t number) const override;
  std::optional<std::uint64_t> size() const override;
  std::vector<Match> find(std::uint64_t number, const std::string& pattern) override;
  std::string text(std::uint64_t number) override;
  std::string where(std::uint64_t number) override;

  Reply apply(const Outcome& outcome);
  where::Place place_of(std::uint64_t number) const;
  page_text::PageText read(std::uint64_t number);
  const page_text::Glyphs& glyphs();

  SessionSettings settings_;
  page_history::PagingBack paging_;
  Controller controller_{*this, settings_.host};
  std::optional<positions::FileKey> key_;
  std::unique_ptr<page_text::Glyphs> glyphs_;  // made when first needed, after the fonts opened
  std::string compiled_for_;                   // the pattern `pattern_` was compiled from
  std::optional<text_search::Pattern> pattern_;
  std::vector<std::uint64_t> read_by_;  // per page number: bytes of the file read at its wait
  std::optional<std::uint64_t> size_;
  pc::Screen live_{};  // the screen of the wait: the live page while the wait lasts
  std::optional<page_history::Page> earlier_;  // the kept page frame() shows
  pc::Screen base_{};  // what frame() composed over, which its result may be
  frame_layer::FrameLayer layer_;
  std::string row_;
  bool brief_ = false;       // row_ came from a key
  bool started_ = false;     // the first page has come
  bool keep_shown_ = false;  // the turning stopped on a page other than the live one
  std::uint64_t read_at_exit_ = 0;
};

}  // namespace reading
