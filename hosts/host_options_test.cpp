// The host options of volmi and volmi-window, and the viewer's command line left untouched.
#include "hosts/host_options.h"

#include <gtest/gtest.h>

namespace {

using host_options::HostOptions;
using Args = std::vector<std::string>;

// What one parse left. The pointers in options->viewer_argv lead into the strings of parse(),
// which are gone once it has returned, so the tests compare the copies in viewer instead.
struct Parsed {
  std::optional<HostOptions> options;
  Args viewer;  // the viewer's argv without argv[0]
  std::string error;
};

// Runs the parser on an argv laid out as main gets it, the program name first and a null pointer
// last. viewer stays empty when the options are refused and for help and version.
Parsed parse(Args args) {
  args.insert(args.begin(), "volmi");
  std::vector<char*> argv;
  // The pointers are taken after the insert above, which moves the strings and would leave earlier
  // pointers stale.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  p.options = host_options::parse_host_options(static_cast<int>(args.size()), argv.data(), p.error);
  if (p.options && p.options->action == HostOptions::Action::run) {
    EXPECT_EQ(p.options->viewer_argv.front(), argv[0]);
    EXPECT_EQ(p.options->viewer_argv.back(), nullptr);
    // Leaves out argv[0] and the closing null, from which no string can be made: of volmi, t.txt,
    // null only index 1 is copied.
    for (std::size_t i = 1; i + 1 < p.options->viewer_argv.size(); ++i)
      p.viewer.emplace_back(p.options->viewer_argv[i]);
  }
  return p;
}

// Position decides: --encoding=x sets the encoding in front of FILE but is a plain viewer argument
// after t.txt. One dash makes no host option here, so - and -x already begin the viewer's part.
TEST(HostOptions, AreReadBeforeTheViewersCommandLine) {
  struct Case {
    Args args;
    HostOptions::Action action;
    std::string encoding;
    Args viewer;
  };
  const Case cases[] = {
      {{}, HostOptions::Action::run, "auto", {}},
      {{"t.txt", "/t", "--encoding=x"},
       HostOptions::Action::run,
       "auto",
       {"t.txt", "/t", "--encoding=x"}},
      {{"--encoding=euc-jp", "t.txt", "/t"}, HostOptions::Action::run, "euc-jp", {"t.txt", "/t"}},
      {{"--encoding", "utf-8", "t.txt"}, HostOptions::Action::run, "utf-8", {"t.txt"}},
      {{"--encoding=a", "--encoding=b", "t"}, HostOptions::Action::run, "b", {"t"}},
      {{"--", "--help"}, HostOptions::Action::run, "auto", {"--help"}},
      {{"-", "/e"}, HostOptions::Action::run, "auto", {"-", "/e"}},
      {{"./--help"}, HostOptions::Action::run, "auto", {"./--help"}},
      {{"t.txt", "--help"}, HostOptions::Action::run, "auto", {"t.txt", "--help"}},
      {{"-x"}, HostOptions::Action::run, "auto", {"-x"}},
      {{"--encoding=utf-8"}, HostOptions::Action::run, "utf-8", {}},
      {{"--help"}, HostOptions::Action::help, "auto", {}},
      {{"-h", "t.txt"}, HostOptions::Action::help, "auto", {}},
      {{"--version"}, HostOptions::Action::version, "auto", {}},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // Ends the test on a refusal, since the lines below dereference options.
    ASSERT_TRUE(p.options) << c.args.size() << " " << p.error;
    EXPECT_EQ(p.options->action, c.action) << testing::PrintToString(c.args);
    // For help and version the parser returns before it reads anything further, so the encoding
    // and viewer columns say nothing there.
    if (c.action != HostOptions::Action::run) continue;
    EXPECT_EQ(p.options->encoding, c.encoding) << testing::PrintToString(c.args);
    EXPECT_EQ(p.viewer, c.viewer) << testing::PrintToString(c.args);
  }
}

// Messages are compared whole. --help is refused here only because it comes second, and the escape
// byte has to appear as the four characters \x1b, not raw.
TEST(HostOptions, MalformedOnesAreRefusedWithTheirName) {
  struct Case {
    Args args;
    std::string error;
  };
  const Case cases[] = {
      {{"--encoding"}, "--encoding needs a NAME"},
      {{"--bogus", "t.txt"}, "unknown option --bogus"},
      {{"--encoding=utf-8", "--help"}, "--help goes alone, as the first argument"},
      {{"--encoding=utf-8", "--version"}, "--version goes alone, as the first argument"},
      {{"--\x1b[2J"}, "unknown option --\\x1b[2J"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.options) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

}  // namespace

namespace {

using host_options::StartAt;

// Each + option replaces the whole start, not one field: +5 then +/w leaves page 0 with pattern w.
// Only the first slash is the mark, so +//x y looks for /x y, and leading zeros do not make +007
// octal.
TEST(HostOptions, PlusNamesWhereTheReadingStarts) {
  // The start as plain fields: gcc 12 at -O3 warns wrongly on a StartAt in this table
  // (-Wmaybe-uninitialized).
  struct Case {
    Args args;
    int page;
    const char* pattern;
    Args viewer;
  };
  const Case cases[] = {
      {{"t.txt"}, 0, "", {"t.txt"}},
      {{"+312", "t.txt", "/t"}, 312, "", {"t.txt", "/t"}},
      {{"+007", "t.txt"}, 7, "", {"t.txt"}},
      {{"+2147483647", "t.txt"}, 2147483647, "", {"t.txt"}},
      {{"+/\xe7\x8c\xab", "t.txt"}, 0, "\xe7\x8c\xab", {"t.txt"}},
      {{"+//x y", "t.txt"}, 0, "/x y", {"t.txt"}},
      {{"--encoding=utf-8", "+5", "t.txt"}, 5, "", {"t.txt"}},
      {{"+5", "+/w", "t.txt"}, 0, "w", {"t.txt"}},  // the last one given
      {{"+/w", "+5", "t.txt"}, 5, "", {"t.txt"}},
      {{"t.txt", "+5"}, 0, "", {"t.txt", "+5"}},  // after FILE: the viewer's
      {{"--", "+5", "/t"}, 0, "", {"+5", "/t"}},  // a file named +5
      {{"./+x", "/t"}, 0, "", {"./+x", "/t"}},    // a file named +x
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.options) << testing::PrintToString(c.args) << " " << p.error;
    EXPECT_EQ(p.options->start, (StartAt{c.page, c.pattern})) << testing::PrintToString(c.args);
    EXPECT_EQ(p.viewer, c.viewer) << testing::PrintToString(c.args);
  }
}

// Two kinds of bad number get different messages: +12a is no number at all, while +0 and
// +2147483648, one above the largest int, are numbers outside the range.
TEST(HostOptions, PlusWithNeitherPageNorPatternIsRefused) {
  struct Case {
    Args args;
    std::string error;
  };
  const Case cases[] = {
      {{"+", "t.txt"}, "+ is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+abc", "t.txt"}, "+abc is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+12a", "t.txt"}, "+12a is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+-3", "t.txt"}, "+-3 is neither +NUMBER (a page) nor +/PATTERN"},
      {{"++3", "t.txt"}, "++3 is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+ 3", "t.txt"}, "+ 3 is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+\x1b[2J", "t.txt"}, "+\\x1b[2J is neither +NUMBER (a page) nor +/PATTERN"},
      {{"+0", "t.txt"}, "+0: pages are numbered from 1 to 2147483647"},
      {{"+2147483648", "t.txt"}, "+2147483648: pages are numbered from 1 to 2147483647"},
      {{"+/", "t.txt"}, "+/ needs a PATTERN: +/word starts at the first page with word"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.options) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

}  // namespace
