/*
 * Turns keys, typed patterns and start-up jumps into Outcomes, reading pages through the Book. A
 * jump or search first tries the pages already kept; when they do not hold the goal, it stores
 * goal_ and asks for a turn. The host then calls arrived() at each new live page until the goal is
 * reached, the text ends or a key interrupts. The current match and the mark last between keys, so
 * n, highlighting, copying and '' depend on what came before.
 */
#include "hosts/reading/controller.h"

#include <algorithm>

#include "hosts/where.h"

namespace reading {
namespace {

// Nine digits reach 999,999,999 at most, so std::stoull in press() cannot throw std::out_of_range.
// Further digits are still taken as count keys but dropped.
constexpr std::size_t k_most_digits = 9;  // a count beyond any page number, without overflow

Direction opposite(Direction direction) {
  return direction == Direction::forward ? Direction::backward : Direction::forward;
}

// Characters of UTF-8 text, line ends not counted.
std::uint64_t characters(const std::string& text) {
  return static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte & 0xC0) != 0x80 && byte != '\n';
  }));
}

}  // namespace

Outcome Controller::press(pc::BiosKey key, std::uint64_t shown) {
  using key_bindings::Action;
  const Action action = key_bindings::action_of(key, host_);
  const auto character = static_cast<char>(key & 0xFF);
  if (action == Action::count) {
    if (digits_.size() < k_most_digits) digits_ += character;
    quote_ = false;
    return Outcome{.row = digits_};
  }
  // Taken and cleared before the key is acted on, so a count serves one key even when that key has
  // no use for it.
  const std::optional<std::uint64_t> count =
      digits_.empty() ? std::nullopt : std::optional(std::stoull(digits_));
  const bool pending = count || quote_;
  digits_.clear();
  if (action == Action::mark) {
    if (!quote_) {
      quote_ = true;
      return {};
    }
    quote_ = false;
    if (!mark_) return Outcome{.row = "no page to go back to yet"};
    // The mark goes by value, because jump() sets mark_ to the page shown. That swap is what makes
    // '' go to and fro between two pages.
    return jump(Goal::Kind::page, *mark_, shown);
  }
  quote_ = false;
  switch (action) {
    case Action::search_forward:
      return Outcome{.prompt = Direction::forward};
    case Action::search_backward:
      return Outcome{.prompt = Direction::backward};
    case Action::next_match:
      return search_from(shown, false, direction_);
    case Action::previous_match:
      return search_from(shown, false, opposite(direction_));
    case Action::first:
      return jump(Goal::Kind::page, count.value_or(book_.oldest()), shown);
    case Action::last:
      return count ? jump(Goal::Kind::page, *count, shown) : jump(Goal::Kind::last, 0, shown);
    case Action::share:
      return jump(Goal::Kind::share, count.value_or(0), shown);
    case Action::forward:  // with a count, that page; else the next page
      if (count) return jump(Goal::Kind::page, *count, shown);
      return Outcome{.not_mine = true};
    case Action::where:
      return Outcome{.row = book_.where(shown)};
    case Action::copy:
      return copy(shown);
    default:
      break;
  }
  // Esc drops a count or a ' typed before it, and does nothing more.
  if (pending && key == pc::k_key_esc) return {};
  return Outcome{.not_mine = true};
}

Outcome Controller::entered(const std::optional<std::string>& pattern, Direction direction,
                            std::uint64_t shown) {
  if (!pattern) return {};
  // An empty pattern searches for the last one again.
  if (!pattern->empty()) pattern_ = *pattern;
  direction_ = direction;
  return search_from(shown, true, direction);
}

Outcome Controller::search(const std::string& pattern, Direction direction, std::uint64_t shown) {
  return entered(pattern, direction, shown);
}

Outcome Controller::go_to_page(std::uint64_t page, std::uint64_t shown) {
  return jump(Goal::Kind::page, page, shown);
}

std::uint64_t Controller::clamp(std::uint64_t page) const {
  return std::clamp(page, book_.oldest(), book_.live());
}

Outcome Controller::jump(Goal::Kind kind, std::uint64_t target, std::uint64_t shown) {
  if (kind == Goal::Kind::share) {
    const std::optional<std::uint64_t> size = book_.size();
    if (!size) return Outcome{.row = "the size of the text is not known"};
    // Multiplied before dividing to keep the remainder: 50 % of 1,050 bytes is 525, while dividing
    // first would give 500. Shares over 100 count as 100.
    target = *size * std::min<std::uint64_t>(target, 100) / 100;
  }
  const Goal goal{kind, target, shown};
  // Set before any page turns, so '' leads back here even when a key stops the turning early.
  mark_ = shown;
  if (const std::optional<std::uint64_t> page = reached(goal)) return Outcome{.show = *page};
  goal_ = goal;
  // An interrupt() left from before this jump would otherwise stop it at its first new page.
  interrupted_ = false;
  return Outcome{.turn = true};
}

std::optional<std::uint64_t> Controller::reached(const Goal& goal) const {
  const std::uint64_t live = book_.live();
  switch (goal.kind) {
    case Goal::Kind::page:
      if (goal.target <= live) return clamp(goal.target);
      break;
    case Goal::Kind::share:
      for (std::uint64_t page = book_.oldest(); page <= live; ++page) {
        if (book_.starts_at(page) >= goal.target) return page;
      }
      break;
    case Goal::Kind::last:
    case Goal::Kind::search:
      break;
  }
  // No more pages can come, so the last one answers a goal beyond it: page 9 of a five-page text
  // gives 5.
  if (book_.ended()) return live;
  return std::nullopt;
}

Outcome Controller::arrived() {
  if (!goal_) return {};
  const Goal goal = *goal_;
  const std::uint64_t live = book_.live();
  // The interrupt is checked before the goal, so the page reached is shown without being searched.
  if (interrupted_) {
    goal_.reset();
    interrupted_ = false;
    return Outcome{.show = live};
  }
  if (goal.kind == Goal::Kind::search) {
    // Only the new page needs a look: search_from() went through the earlier ones before asking
    // for a turn.
    std::vector<Match> matches = book_.find(live, pattern_);
    if (!matches.empty()) {
      goal_.reset();
      mark_ = goal.from;
      return found_at(Found{live, 0, std::move(matches.front())});
    }
    if (!book_.ended()) return Outcome{.turn = true};
    goal_.reset();
    // Turning may have pushed the starting page out of the history, hence the clamp. The mark is
    // left as it was.
    return Outcome{.show = clamp(goal.from), .row = "Pattern not found"};
  }
  if (const std::optional<std::uint64_t> page = reached(goal)) {
    goal_.reset();
    return Outcome{.show = *page};
  }
  return Outcome{.turn = true};
}

Outcome Controller::search_from(std::uint64_t shown, bool fresh, Direction direction) {
  if (pattern_.empty()) return Outcome{.row = "no pattern to search for yet"};
  // Going on from the current match when it is on the page shown; else from the page's start
  // (forward) or its end (backward).
  std::optional<std::size_t> after;
  if (!fresh && found_ && found_->page == shown) after = found_->index;
  const std::uint64_t live = book_.live();
  if (direction == Direction::forward) {
    for (std::uint64_t page = shown; page <= live; ++page) {
      std::vector<Match> matches = book_.find(page, pattern_);
      const std::size_t first = page == shown && after ? *after + 1 : 0;
      if (first < matches.size()) {
        mark_ = shown;
        return found_at(Found{page, first, std::move(matches[first])});
      }
    }
    if (!book_.ended()) {
      goal_ = Goal{Goal::Kind::search, 0, shown};
      interrupted_ = false;
      return Outcome{.turn = true};
    }
  } else {
    // Going back stays within the kept pages and turns none. The numbers are unsigned, so page > 0
    // keeps the loop from wrapping round below zero.
    for (std::uint64_t page = shown; page >= book_.oldest() && page > 0; --page) {
      std::vector<Match> matches = book_.find(page, pattern_);
      // One past the last candidate: with the current match at index 1, end is 1 and match 0 is
      // taken; a fresh search takes the page's last.
      const std::size_t end = page == shown && after ? *after : matches.size();
      if (end > 0) {
        mark_ = shown;
        return found_at(Found{page, end - 1, std::move(matches[end - 1])});
      }
    }
  }
  return Outcome{.show = shown, .row = "Pattern not found"};
}

Outcome Controller::found_at(const Found& found) {
  // Stays when other pages are shown, so coming back to this page highlights it again and n goes
  // on from it.
  found_ = found;
  return Outcome{.show = found.page};
}

Outcome Controller::copy(std::uint64_t shown) {
  if (found_ && found_->page == shown) {
    const std::string& lines = found_->match.lines;
    return Outcome{.row = where::copied_line_words(static_cast<int>(shown), characters(lines)),
                   .copy = lines};
  }
  std::string text = book_.text(shown);
  std::string row = where::copied_page_words(static_cast<int>(shown), characters(text));
  return Outcome{.row = std::move(row), .copy = std::move(text)};
}

std::vector<CellRun> Controller::highlight(std::uint64_t shown) const {
  if (found_ && found_->page == shown) return found_->match.cells;
  return {};
}

}  // namespace reading
