/*
 * Searches the cells of a page for a pattern typed in UTF-8. compile turns the pattern into
 * Shift-JIS codes and then into the codes the glyphs show for them, so that find_all can compare
 * code with code. find_all joins wrapped glyph lines into runs and scans each run from its start;
 * find_first and find_last take the ends of its result.
 */
#include "hosts/text_search.h"

#include <span>

#include "pc/shift_jis_conversion.h"

namespace text_search {
namespace {

bool is_capital(std::uint16_t code) {
  return code >= 'A' && code <= 'Z';
}

std::uint16_t lower(std::uint16_t code) {
  return is_capital(code) ? static_cast<std::uint16_t>(code + ('a' - 'A')) : code;
}

// The Shift-JIS codes of `bytes`: a lead byte takes the byte after it.
std::vector<std::uint16_t> codes_of(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    // A lead byte that ends the input has no partner and stays a code of its own. 0x8C 0xE1 gives
    // 0x8CE1.
    if (lead && i + 1 < bytes.size()) {
      codes.push_back(static_cast<std::uint16_t>(b << 8 | bytes[++i]));
    } else {
      codes.push_back(b);
    }
  }
  return codes;
}

// The glyph lines of `page` joined where the viewer wrapped them: [first, last] each.
struct Run {
  int first = 0, last = 0;
};
std::vector<Run> runs_of(const page_text::PageText& page) {
  std::vector<Run> runs;
  const int lines = static_cast<int>(page.lines.size());
  for (int l = 0; l < lines; ++l) {
    // Testing l == 0 first keeps l - 1 from going negative and ensures runs.back() has an element.
    if (l == 0 || !page_text::wraps_into_next(page, l - 1)) runs.push_back(Run{l, l});
    runs.back().last = l;
  }
  return runs;
}

}  // namespace

std::optional<Pattern> compile(std::string_view utf8, const page_text::Glyphs& glyphs) {
  std::string error;
  const auto converter = pc::ShiftJisConverter::open("UTF-8", error);
  if (!converter || utf8.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  converter->convert(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                     true, bytes);
  Pattern pattern;
  pattern.any_case = true;
  for (const std::uint16_t code : codes_of(bytes)) {
    // Judged before drawing; a full-width A (0x8260) is no capital here.
    if (is_capital(code)) pattern.any_case = false;
    const std::vector<std::uint16_t> drawn = glyphs.as_drawn(code);
    // One code may become several, as 0x8140 with a blank glyph becomes two spaces; one that gives
    // none rejects the whole pattern.
    if (drawn.empty()) return std::nullopt;
    pattern.codes.insert(pattern.codes.end(), drawn.begin(), drawn.end());
  }
  if (pattern.codes.empty()) return std::nullopt;
  return pattern;
}

std::vector<Match> find_all(const page_text::PageText& page, const Pattern& pattern) {
  std::vector<Match> matches;
  const std::size_t n = pattern.codes.size();
  if (n == 0) return matches;
  auto same = [&](std::uint16_t want, std::uint16_t have) {
    // An unknown code matches nothing, not even an unknown cell.
    if (want == page_text::k_unknown) return false;
    return pattern.any_case ? lower(want) == lower(have) : want == have;
  };
  for (const Run& run : runs_of(page)) {
    std::vector<page_text::Cell> cells;
    for (int l = run.first; l <= run.last; ++l) {
      const auto& line = page.lines[static_cast<std::size_t>(l)].cells;
      cells.insert(cells.end(), line.begin(), line.end());
    }
    std::string text;
    // Written as a sum because cells.size() - n would wrap around in a run shorter than the
    // pattern.
    for (std::size_t at = 0; at + n <= cells.size();) {
      std::size_t i = 0;
      while (i < n && same(pattern.codes[i], cells[at + i].code)) ++i;
      if (i < n) {
        ++at;
        continue;
      }
      // Built at the first match of a run and shared by its later ones.
      if (text.empty()) text = page_text::utf8_of(cells);
      matches.push_back(Match{{cells.begin() + static_cast<std::ptrdiff_t>(at),
                               cells.begin() + static_cast<std::ptrdiff_t>(at + n)},
                              text});
      // "aa" in "aaaaa" matches at 0 and 2; then 4 + 2 > 5 ends the scan.
      at += n;
    }
  }
  return matches;
}

std::optional<Match> find_first(const page_text::PageText& page, const Pattern& pattern) {
  std::vector<Match> all = find_all(page, pattern);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

std::optional<Match> find_last(const page_text::PageText& page, const Pattern& pattern) {
  std::vector<Match> all = find_all(page, pattern);
  if (all.empty()) return std::nullopt;
  return std::move(all.back());
}

}  // namespace text_search
