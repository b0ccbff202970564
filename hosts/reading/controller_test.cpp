// The reading tools' decisions on a book of short pages: which page each key leads to, how many
// pages turn silently on the way, what the row says, what is highlighted and copied.
#include "hosts/reading/controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reading {
namespace {

// A text of one-line pages, of which the viewer has shown `live` so far.
class FakeBook : public Book {
 public:
  explicit FakeBook(std::vector<std::string> pages) : pages_(std::move(pages)) {}
  std::uint64_t oldest() const override { return 1; }
  std::uint64_t live() const override { return live_; }
  bool ended() const override { return live_ == pages_.size(); }
  std::uint64_t starts_at(std::uint64_t number) const override {
    std::uint64_t bytes = 0;
    for (std::uint64_t page = 1; page < number; ++page) bytes += pages_[page - 1].size();
    return bytes;
  }
  // Asking for the start of a page one past the last adds up every page: 26 bytes for k_pages.
  std::optional<std::uint64_t> size() const override { return starts_at(pages_.size() + 1); }
  std::vector<Match> find(std::uint64_t number, const std::string& pattern) override {
    // Fails the test when the controller searches ahead of the live page instead of asking for a
    // turn.
    EXPECT_LE(number, live_) << "a page not shown yet was looked at";
    std::vector<Match> matches;
    const std::string& text = pages_.at(number - 1);
    // Going on from at + 1 finds overlapping matches too. Columns are byte offsets here, which
    // equal cells only for ASCII text. An empty pattern does not come, as search_from() returns
    // before find().
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
      matches.push_back(Match{{{0, static_cast<int>(at), static_cast<int>(pattern.size())}}, text});
    return matches;
  }
  std::string text(std::uint64_t number) override { return pages_.at(number - 1) + "\n"; }
  std::string where(std::uint64_t number) override { return "page " + std::to_string(number); }
  void turn() {
    // ASSERT returns from turn() at once, so live_ does not run past the last page.
    ASSERT_FALSE(ended()) << "the end-of-file wait was answered";
    ++live_;
  }

 private:
  std::vector<std::string> pages_;
  std::uint64_t live_ = 1;
};

// What a host does with the outcomes: shows pages, reads the prompt, turns pages.
struct Reader {
  // Declared before controller, which is bound to it on construction and keeps the reference; a
  // copied Reader would have its controller still reading the first one's book.
  FakeBook book;
  Controller controller{book, key_bindings::terminal};
  std::uint64_t shown = 1;
  int turns = 0;
  std::string row = {};
  std::optional<std::string> copied = {};
  bool not_mine = false;
  // Pages stop turning at the page where a key comes (a count of turns; -1: none comes).
  int interrupt_after = -1;

  void apply(Outcome outcome, const std::string& pattern) {
    // One key can need several rounds: a prompt is answered with the pattern, and a turn leads to
    // arrived(), until an Outcome asks for neither.
    for (;;) {
      not_mine = not_mine || outcome.not_mine;
      // Kept when an Outcome has no words, which is why the tables below repeat the row of an
      // earlier step.
      if (!outcome.row.empty()) row = outcome.row;
      if (outcome.copy) copied = outcome.copy;
      if (outcome.show) shown = *outcome.show;
      if (outcome.prompt) {
        outcome = controller.entered(pattern, *outcome.prompt, shown);
        continue;
      }
      if (!outcome.turn) return;
      book.turn();
      // Turns are counted over the whole Reader, so the interrupt comes once. It must come before
      // arrived(), which looks at the flag.
      if (++turns == interrupt_after) controller.interrupt();
      outcome = controller.arrived();
    }
  }
  void type(const std::string& keys, const std::string& pattern) {
    for (const char c : keys) {
      pc::BiosKey key = pc::key_for_ascii(static_cast<std::uint8_t>(c));
      if (c == '\r') key = pc::k_key_enter;
      if (c == '\x1b') key = pc::k_key_esc;
      // H and E are taken for keys here, so neither letter can be typed as itself.
      if (c == 'H') key = pc::key_for_scan(pc::scan::home);
      if (c == 'E') key = pc::key_for_scan(pc::scan::end);
      apply(controller.press(key, shown), pattern);
    }
  }
};

struct Step {
  const char* keys;  // 'H' stands for Home, 'E' for End
  const char* pattern;
  std::uint64_t shown, live;
  const char* row;
  std::vector<CellRun> highlight;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::optional<std::uint64_t> remembered = {};
  int interrupt_after = -1;
};

// The pages hold 9, 3, 7, 4 and 3 bytes, 26 in all. 50 % is byte 13; page 3 starts at 12 and page
// 4 at 19, so 50% leads to page 4. No page starts at byte 26, so 100% runs to the end.
const std::vector<std::string> k_pages = {"a cat sat", "dog", "cat cat", "bird", "end"};

TEST(Controller, KeysLeadToPagesTurningSilentlyAndNeverPastTheEnd) {
  // In the first case the failing n turns to page 5 yet leaves page 3 and its match in place, so N
  // then finds the other match there. In the last, Esc drops the 7, so g goes to page 1 while the
  // row still says 7.
  const Case cases[] = {
      {"a search on the page shown, then n through later pages, N back",
       {{"/", "cat", 1, 1, "", {{0, 2, 3}}},
        {"n", "", 3, 3, "", {{0, 0, 3}}},
        {"n", "", 3, 3, "", {{0, 4, 3}}},
        {"n", "", 3, 5, "Pattern not found", {{0, 4, 3}}},
        {"N", "", 3, 5, "Pattern not found", {{0, 0, 3}}},
        {"N", "", 1, 5, "Pattern not found", {{0, 2, 3}}},
        {"N", "", 1, 5, "Pattern not found", {{0, 2, 3}}}}},
      {"a backward search goes into the pages shown before",
       {{"G", "", 5, 5, "", {}},
        {"?", "dog", 2, 5, "", {{0, 0, 3}}},
        {"n", "", 2, 5, "Pattern not found", {{0, 0, 3}}}}},
      {"not found: the page shown stays, and the viewer is at its last page",
       {{"/", "fish", 1, 5, "Pattern not found", {}}}},
      {"an empty pattern searches for the last one again",
       {{"/", "dog", 2, 2, "", {{0, 0, 3}}}, {"g/", "", 2, 2, "", {{0, 0, 3}}}}},
      {"page numbers, the first and last pages, '' between the last two",
       {{"3g", "", 3, 3, "3", {}},
        {"g", "", 1, 3, "3", {}},
        {"''", "", 3, 3, "3", {}},
        {"2\r", "", 2, 3, "2", {}},
        {"E", "", 5, 5, "2", {}},
        {"''", "", 2, 5, "2", {}},
        {"H", "", 1, 5, "2", {}},
        {"9g", "", 5, 5, "9", {}},
        {"4G", "", 4, 5, "4", {}}}},
      {"a share of the text: the first page that starts at or after it",
       {{"50%", "", 4, 4, "50", {}}, {"0%", "", 1, 4, "0", {}}, {"100%", "", 5, 5, "100", {}}}},
      {"the remembered page is where '' goes before any jump",
       {{"''", "", 4, 4, "", {}}, {"''", "", 1, 4, "", {}}},
       4},
      {"a key while pages turn stops them at the page reached",
       {{"G", "", 3, 3, "", {}}, {"''", "", 1, 3, "", {}}},
       std::nullopt,
       2},
      {"= tells where, and a count dropped by Esc turns nothing",
       {{"=", "", 1, 1, "page 1", {}}, {"7\x1bg", "", 1, 1, "7", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Reader for each case; within one, the steps build on each other's page, match and
    // mark.
    Reader reader{FakeBook(k_pages)};
    reader.interrupt_after = c.interrupt_after;
    if (c.remembered) reader.controller.remember(*c.remembered);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.keys);
      reader.type(s.keys, s.pattern);
      EXPECT_EQ(reader.shown, s.shown);
      EXPECT_EQ(reader.book.live(), s.live);
      EXPECT_EQ(reader.row, s.row);
      EXPECT_EQ(reader.controller.highlight(reader.shown), s.highlight);
      EXPECT_FALSE(reader.not_mine);
      EXPECT_FALSE(reader.controller.turning());
    }
  }
}

// Enter belongs to the tools only after a count, and Esc only after a count or a quote; here both
// come bare.
TEST(Controller, OtherKeysAreNotTheReadingTools) {
  for (const pc::BiosKey key :
       {pc::k_key_enter, pc::k_key_space, pc::key_for_ascii('b'), pc::key_for_ascii('Q'),
        pc::k_key_esc, pc::key_for_scan(pc::scan::page_up), pc::key_for_scan(pc::scan::f1)}) {
    SCOPED_TRACE(key);
    FakeBook book(k_pages);
    Controller controller(book, key_bindings::terminal);
    const Outcome outcome = controller.press(key, 1);
    EXPECT_TRUE(outcome.not_mine);
    EXPECT_FALSE(outcome.turn);
    EXPECT_FALSE(outcome.show);
  }
}

TEST(Controller, CopiesThePageShownOrTheMatchedLine) {
  // The 1,204 letters of page 2 show that the newline text() adds is not counted. The last
  // character of page 3 is three bytes but counts once, so that line has 3.
  Reader reader{FakeBook({"x", std::string(1204, 'k'), "a \xE7\x8C\xAB"})};
  reader.type("2gy", "");
  EXPECT_EQ(reader.row, "copied page 2, 1,204 characters");
  EXPECT_EQ(reader.copied, std::string(1204, 'k') + "\n");
  reader.type("/", "\xE7\x8C\xAB");
  ASSERT_EQ(reader.shown, 3u);
  reader.type("y", "");
  EXPECT_EQ(reader.row, "copied a line of page 3, 3 characters");
  EXPECT_EQ(reader.copied, "a \xE7\x8C\xAB");
  // Away from the match's page, the page again.
  reader.type("gy", "");
  // The match on page 3 is still the current one, but g has gone to page 1, so the whole page is
  // taken.
  EXPECT_EQ(reader.row, "copied page 1, 1 character");
}

TEST(Controller, TheShareNeedsTheSize) {
  class Unsized : public FakeBook {
   public:
    using FakeBook::FakeBook;
    std::optional<std::uint64_t> size() const override { return std::nullopt; }
  };
  Unsized book(k_pages);
  Controller controller(book, key_bindings::terminal);
  // A bare % asks for a share of 0, and jump() refuses it before storing a goal, so nothing turns.
  const Outcome outcome = controller.press(pc::key_for_ascii('%'), 1);
  EXPECT_FALSE(outcome.turn);
  EXPECT_EQ(outcome.row, "the size of the text is not known");
}

}  // namespace
}  // namespace reading
