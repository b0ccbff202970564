// The reading tools at a wait for a key: finding a pattern, jumping to a page, the end or a share
// of the text, going back to where the last jump left, telling where the page shown is, copying
// its text. The controller decides; the host shows pages, reads the pattern on its row, turns
// the viewer's pages silently and fills the clipboard, as each Outcome asks. It reads the pages
// through a Book, numbered as the page history numbers them (the first page the viewer showed
// is page 1, the live page the newest).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/key_bindings.h"
#include "pc/keys.h"

namespace reading {

// Cells of one glyph line that a match covers: `columns` from `column`.
struct CellRun {
  int line = 0, column = 0, columns = 0;
  bool operator==(const CellRun&) const = default;
};

// A match on a page: its cells (more than one run where it goes on on the next line) and the
// text of the glyph lines it is on, for copying.
struct Match {
  std::vector<CellRun> cells;
  std::string lines;
  bool operator==(const Match&) const = default;
};

enum class Direction : std::uint8_t { forward, backward };

// What the controller reads of the host's pages.
class Book {
 public:
  virtual ~Book() = default;
  virtual std::uint64_t oldest() const = 0;  // the oldest page still kept
  virtual std::uint64_t live() const = 0;    // the page the viewer waits at
  virtual bool ended() const = 0;            // the live page is the text's last
  // The bytes of the file that come before page `number`'s text, as far as the host can tell.
  virtual std::uint64_t starts_at(std::uint64_t number) const = 0;
  virtual std::optional<std::uint64_t> size() const = 0;  // of the file, where it is known
  // Every match of `pattern` (UTF-8, as typed) on kept page `number`, in reading order.
  virtual std::vector<Match> find(std::uint64_t number, const std::string& pattern) = 0;
  // The text of kept page `number`: UTF-8, a line for each glyph line.
  virtual std::string text(std::uint64_t number) = 0;
  // Where page `number` is, in words: "neko.txt page 12, 31 % (of 40)".
  virtual std::string where(std::uint64_t number) = 0;
};

// What the host does next.
struct Outcome {
  // The key is not one of the reading tools': the host's other keys (paging) have it.
  bool not_mine = false;
  std::optional<std::uint64_t> show = {};  // the page to show now (the live one is live())
  // The viewer is given its key for the next page, and nothing is shown: the host calls
  // arrived() at the next wait.
  bool turn = false;
  std::optional<Direction> prompt = {};  // read a pattern on the row below the page
  std::string row = {};                  // words for the row below the page
  std::optional<std::string> copy = {};  // text for the clipboard
};

class Controller {
 public:
  // The keys are those of `host` in the table of bindings.
  Controller(Book& book, key_bindings::Host host) : book_(book), host_(host) {}

  // A key typed at a wait while page `shown` is on the screen.
  Outcome press(pc::BiosKey key, std::uint64_t shown);
  // The pattern read at the prompt (nullopt: the prompt was cancelled).
  Outcome entered(const std::optional<std::string>& pattern, Direction direction,
                  std::uint64_t shown);
  // A silent turn has come to a new live page.
  Outcome arrived();
  // A key came while pages turn silently: the turning stops at the next page.
  void interrupt() { interrupted_ = true; }
  bool turning() const { return goal_.has_value(); }
  // While pages turn: the page that was shown when they began.
  std::optional<std::uint64_t> turning_from() const {
    return goal_ ? std::optional(goal_->from) : std::nullopt;
  }
  // The cells to highlight on page `shown`: the current match's, when it is on that page.
  std::vector<CellRun> highlight(std::uint64_t shown) const;

  // Where '' goes until the first jump: the page read last time.
  void remember(std::uint64_t page) { mark_ = page; }
  std::optional<std::uint64_t> mark() const { return mark_; }
  // Jumps asked for on the command line, before the first key: page `page`, or the first page
  // with a match for `pattern`, counted from page `shown`.
  Outcome go_to_page(std::uint64_t page, std::uint64_t shown);
  Outcome search(const std::string& pattern, Direction direction, std::uint64_t shown);

 private:
  struct Goal {
    enum class Kind : std::uint8_t { page, last, share, search } kind = Kind::page;
    std::uint64_t target = 0;  // a page, or the share's bytes
    std::uint64_t from = 0;    // the page shown when it began
  };
  struct Found {
    std::uint64_t page = 0;
    std::size_t index = 0;  // among the page's matches
    Match match;
  };

  Outcome jump(Goal::Kind kind, std::uint64_t target, std::uint64_t shown);
  // The goal is reached with what is kept now: the page to show; nullopt when pages must turn.
  std::optional<std::uint64_t> reached(const Goal& goal) const;
  Outcome search_from(std::uint64_t shown, bool fresh, Direction direction);
  Outcome found_at(const Found& found);
  Outcome copy(std::uint64_t shown);
  std::uint64_t clamp(std::uint64_t page) const;

  Book& book_;
  key_bindings::Host host_;
  std::optional<Goal> goal_;
  bool interrupted_ = false;
  std::string digits_;   // a count typed before g, Enter, G or %
  bool quote_ = false;   // the first ' of ''
  std::string pattern_;  // the last pattern searched for
  Direction direction_ = Direction::forward;
  std::optional<Found> found_;         // the current match
  std::optional<std::uint64_t> mark_;  // where '' goes
};

}  // namespace reading
