// Finding a pattern typed in UTF-8 on the text of a page: the pattern goes through the same
// conversion to Shift-JIS as the text, then is drawn in the mind's eye with the page's glyphs
// (so a character is found by what the page shows), and matched against the page's characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/page_text.h"

namespace text_search {

struct Pattern {
  // As the page would show the pattern: one code per cell (a double-byte glyph is one code).
  std::vector<std::uint16_t> codes;
  // ASCII letters match either case: the pattern has no capital ASCII letter.
  bool any_case = false;
};

// The pattern of `utf8` (malformed UTF-8 becomes 〓, as in a converted text) as `glyphs` draw
// it; nullopt for an empty pattern or one with a line feed or a tab, which no page shows.
std::optional<Pattern> compile(std::string_view utf8, const page_text::Glyphs& glyphs);

struct Match {
  // The matched cells in reading order, for highlighting; they may span two or more glyph
  // lines where the viewer wrapped a line.
  std::vector<page_text::Cell> cells;
  // The line of text the match is in, in UTF-8 without a line feed: its glyph lines on the page
  // joined where the viewer wrapped them, from the first to the last.
  std::string line_text;
};

// Every match on `page` in reading order, each starting after the end of the one before (no
// overlaps). A match runs on from the end of a glyph line into the next only where the viewer
// wrapped it (page_text::wraps_into_next); the blank columns after a line's last glyph are not
// part of the text.
std::vector<Match> find_all(const page_text::PageText& page, const Pattern& pattern);
// The first match on `page` and the last one (for a backward search); nullopt if there is none.
std::optional<Match> find_first(const page_text::PageText& page, const Pattern& pattern);
std::optional<Match> find_last(const page_text::PageText& page, const Pattern& pattern);

}  // namespace text_search
