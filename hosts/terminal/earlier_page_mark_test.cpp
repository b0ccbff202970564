// The mark of an earlier or a reduced page: beside the image, never over it, and never in the
// last column; the title only where the user's own comes back.
#include "hosts/terminal/earlier_page_mark.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

// A geometry reads columns, rows, cell width, cell height. With cells of 10x20, a 640x600 image
// covers 64 columns and 30 rows: column 65 stays empty and the mark takes 66 to 84. A window of 85
// columns therefore just has room, and one of 84 has not.
TEST(EarlierPageMark, BelowTheImageElseBesideItsLastRow) {
  const struct {
    const char* name;
    int image_width, image_height;
    TerminalGeometry geometry;
    int length;
    std::optional<MarkPlace> place;
  } cases[] = {
      {"the row below", 640, 400, {100, 30, 10, 20}, 19, MarkPlace{21, 1, 19}},
      {"below a row the image covers in part",
       640,
       410,
       {100, 30, 10, 20},
       19,
       MarkPlace{22, 1, 19}},
      {"sixel's last row", 1280, 800, {130, 41, 10, 20}, 19, MarkPlace{41, 1, 19}},
      {"no row below: beside the last row", 640, 600, {100, 30, 10, 20}, 19, MarkPlace{30, 66, 19}},
      {"beside, the last column kept empty", 640, 600, {85, 30, 10, 20}, 19, MarkPlace{30, 66, 19}},
      {"beside, one column short", 640, 600, {84, 30, 10, 20}, 19, std::nullopt},
      {"a narrow window: below, if it fits", 420, 280, {42, 15, 10, 20}, 19, MarkPlace{15, 1, 19}},
      {"too narrow for the words", 190, 280, {19, 15, 10, 20}, 19, std::nullopt},
      {"the image fills the window", 1000, 600, {100, 30, 10, 20}, 19, std::nullopt},
      {"cell size unknown", 640, 400, {100, 30, 0, 0}, 19, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mark_place(c.image_width, c.image_height, c.geometry, c.length), c.place);
  }
}

TEST(EarlierPageMark, DrawnAndBlankedAtItsPlace) {
  const MarkPlace place{21, 3, 19};
  // The 17 characters and two spaces make 19, the width of the place, so draw_mark cuts nothing.
  const std::string text = mark_text("page 2 of 3, back");
  EXPECT_EQ(text, " page 2 of 3, back ");
  EXPECT_EQ(draw_mark(place, text), "\x1b[21;3H\x1b[7m page 2 of 3, back \x1b[m");
  EXPECT_EQ(erase_mark(place), "\x1b[21;3H\x1b[m" + std::string(19, ' '));
}

// The note of a reduced page: the size that shows it exactly, in as many words as fit.
TEST(EarlierPageMark, TheNoteOfAReducedPageFitsItsRow) {
  // The rooms sit at the limits. The longest note has 54 characters, 56 with its spaces, so it
  // fits 56 cells but not 55. Without the cell count it needs 41, so a room of 40 leaves the
  // shortest, which needs 27.
  const struct {
    int columns, rows, room;
    const char* note;
  } cases[] = {
      {107, 32, 79, "reduced: 640x400 pixels (107x32 cells) show it exactly"},
      {107, 32, 56, "reduced: 640x400 pixels (107x32 cells) show it exactly"},
      {107, 32, 55, "reduced: 640x400 pixels show it exactly"},
      {0, 0, 79, "reduced: 640x400 pixels show it exactly"},  // cells unknown
      {64, 21, 40, "reduced; exact at 640x400"},
      {64, 21, 10, "reduced; exact at 640x400"},  // fits nowhere: the shortest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reduced_note(640, 400, c.columns, c.rows, c.room), c.note) << c.room;
  }
}

// An empty version, as in a report without an XTVERSION answer, counts as no title stack, so the
// unknown case leaves the title alone.
TEST(EarlierPageMark, TheTitleWhereATitleStackKeepsTheUsers) {
  const struct {
    const char* version;
    bool stack;
  } cases[] = {
      {"XTerm(379)", true}, {"kitty(0.26.5)", true},     {"", false},
      {"tmux 3.4", false},  {"WezTerm 20230712", false},
  };
  for (const auto& c : cases) {
    // A fresh report for each case, so that only the version string can decide the result.
    TerminalReport report;
    report.version = c.version;
    EXPECT_EQ(keeps_title_stack(report), c.stack) << c.version;
  }
  EXPECT_EQ(title_for("page 2 of 3, back"), "\x1b]2;volmi: page 2 of 3, back\x1b\\");
  EXPECT_EQ(title_for("\x1b]\xE2\x80\x94"), "\x1b]2;volmi: ?]???\x1b\\");
}

}  // namespace
}  // namespace terminal
