// The line that follows the viewer's message when the K1 font file is missing.
#include "hosts/font_hint.h"

#include <gtest/gtest.h>

namespace {

// The members are filled by position, so changing their order in pc::FileOpen changes what these
// values mean. The third one marks the record as the text.
pc::FileOpen text(bool opened) {
  return {"t.txt", opened, true, {}, {}};
}

// `searched` holds the directories tried after the current one, in the order in which the message
// names them; left empty, only the current directory is named.
pc::FileOpen font(const std::string& name, bool opened, std::vector<std::string> searched = {}) {
  return {name, opened, false, std::move(searched), {}};
}

// The expected wording depends on the font's name. A bare k1font16.fnt lists the places searched,
// while a name with a directory in front is reported as not being there.
TEST(FontHint, SaysWhereTheK1FileWasLookedFor) {
  struct Case {
    const char* what;
    std::vector<pc::FileOpen> opens;
    std::string hint;
  };
  // An empty hint is expected when the text did not open, when K1 opened, and when there are no
  // records; K2 missing by itself is no reason for a hint.
  const Case cases[] = {
      {"the data path",
       {text(true), font("k1font16.fnt", false, {"/h/.local/share/volmi", "/usr/share/volmi"}),
        font("k2font16.fnt", false, {"/h/.local/share/volmi", "/usr/share/volmi"})},
       "volmi: looked for k1font16.fnt in the current directory, /h/.local/share/volmi and "
       "/usr/share/volmi; volmi-mkfont makes the font files (volmi --help tells more)\n"},
      {"no data path",
       {text(true), font("k1font16.fnt", false)},
       "volmi: looked for k1font16.fnt in the current directory; volmi-mkfont makes the font "
       "files (volmi --help tells more)\n"},
      {"/f= with a directory",
       {text(true), font("fonts\\k1font16.fnt", false), font("fonts\\k2font16.fnt", false)},
       "volmi: there is no fonts\\k1font16.fnt; volmi-mkfont makes the font files where volmi "
       "finds them without /f= (volmi --help tells where)\n"},
      {"a name that must not reach the terminal as it is",
       {text(true), font("\x1b]0;x\x07/k1font16.fnt", false)},
       "volmi: there is no \\x1b]0;x\\x07/k1font16.fnt; volmi-mkfont makes the font files "
       "where volmi finds them without /f= (volmi --help tells where)\n"},
      {"the text did not open", {text(false), font("k1font16.fnt", false)}, ""},
      {"K1 opened", {text(true), font("k1font16.fnt", true), font("k2font16.fnt", false)}, ""},
      {"only K2 is missing",
       {text(true), font("f/k1font16.fnt", true), font("f/k2font16.fnt", false)},
       ""},
      {"nothing opened", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(missing_font_hint("volmi", c.opens), c.hint) << c.what;
}

}  // namespace
