// volmi's reading tools on a fake terminal: the frame each key brings, decoded and compared with
// volmi-shot's page and the match inverted on it; the words on the row below the page; what
// y puts on the clipboard; where +NUMBER and +/PATTERN start; and the viewer still waiting
// where it was, never past the end of its text.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/process_runner.h"
#include "testing/shot_runner.h"
#include "testing/terminal/fake_terminal.h"
#include "testing/terminal/image_oracle.h"

namespace terminal {
namespace {

using testing::Answers;
using testing::FakeTerminal;
using testing::wait_until_quiet;
using testing_support::TempDir;

const std::string k_dcs = "\x1bP0;1;0q", k_st = "\x1b\\";
constexpr int k_lines = 150, k_lines_per_page = 24;  // 7 pages in /t, the last of 6 lines

// Line `n` (from 1) of the text: 79 columns (a full line would read as wrapped into the next),
// "needle" in lines 30 and 80.
std::string text_line(int n) {
  char head[16];
  std::snprintf(head, sizeof head, "L%03d ", n);
  std::string line = head + std::string(74, static_cast<char>('a' + n % 26));
  if (n == 30) line.replace(10, 6, "needle");
  if (n == 80) line.replace(40, 6, "needle");
  return line;
}

std::string text() {
  std::string all;
  for (int n = 1; n <= k_lines; ++n) all += text_line(n) + "\n";
  return all;
}

std::string page_text(int page) {
  std::string all;
  for (int line = 0; line < k_lines_per_page; ++line) {
    const int n = (page - 1) * k_lines_per_page + line + 1;
    all += (n <= k_lines ? text_line(n) : "") + "\n";
  }
  return all;
}

struct Highlight {
  int line, column, columns;
};

// The inverted cells of a match on a shot page.
std::vector<std::uint8_t> highlighted(std::vector<std::uint8_t> pixels, int width,
                                      const std::optional<Highlight>& h) {
  if (!h) return pixels;
  for (int y = h->line * 16; y < h->line * 16 + 16; ++y) {
    for (int x = h->column * 8; x < (h->column + h->columns) * 8; ++x) {
      std::uint8_t& p = pixels[static_cast<std::size_t>(y * width + x)];
      p = p == 0 ? 7 : 0;
    }
  }
  return pixels;
}

// What the fake terminal's pane holds between two offsets: the last frame, and what follows it.
struct Frame {
  std::string image, beside;
};
std::optional<Frame> last_frame(const std::string& output, std::size_t from, std::size_t to) {
  const std::size_t start = output.rfind(k_dcs, to);
  if (start == std::string::npos || start < from) return std::nullopt;
  const std::size_t end = output.find(k_st, start) + k_st.size();
  return Frame{output.substr(start, end - start), output.substr(end, to - end)};
}

// Starts volmi on `terminal` in `dir` with `arguments` before the file, the positions file
// `positions` ("-": none).
pid_t start_volmi(FakeTerminal& terminal, const TempDir& dir, const std::string& arguments,
                  const std::string& positions = "-") {
  const std::string command = "cd '" + dir.path().string() +
                              "' && exec env -u TMUX -u STY -u VOLMI_GRAPHICS " +
                              "VOLMI_POSITIONS='" + positions + "' '" +
                              testing_support::program_path("hosts/terminal/volmi") + "' " +
                              arguments + " t.txt /t /f=" + dir.path().string() + "/";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t program = 0;
  return terminal.spawn(argv, program);
}

class Reading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::have_program("sixel2png")) GTEST_SKIP() << "sixel2png is not installed";
    dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    dir_.write("t.txt", text());
    const testing_support::ShotResult shot =
        testing_support::run_shot({"--out", (dir_.path() / "shot").string(), "--keys",
                                   "space,space,space,space,space,space,space"},
                                  {"t.txt", "/t", "/f=" + dir_.path().string() + "/"}, dir_.path());
    ASSERT_EQ(shot.status, 1) << shot.err;
  }

  // Whether `image` shows shot page `page` with `h` inverted.
  void expect_page(const std::string& image, int page, const std::optional<Highlight>& h) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", page);
    const testing::IndexedImage shot = testing::read_indexed_png(dir_.path() / "shot" / name);
    ASSERT_GT(shot.width, 0) << name;
    const testing::RgbImage expected = testing::expected_image(
        highlighted(shot.pixels, shot.width, h), shot.width, 1, 1, shot.width, shot.height);
    EXPECT_EQ(testing::first_difference(testing::decode_sixel(image, dir_.path()), expected), "");
  }

  TempDir dir_;
};

// One key (or a prompt and its pattern) and the frame it brings.
struct Step {
  const char* name;
  std::string typed;
  std::string pattern;  // typed at the prompt that `typed` opens, if any
  int page;
  std::optional<Highlight> highlight;
  std::string row;  // the words below the page: a message, or which earlier page it is
};

TEST_F(Reading, SearchesAndJumpsShowTheirPagesAndTheViewerStaysAtItsWait) {
  const Highlight first{5, 10, 6}, second{7, 40, 6};
  const std::vector<Step> steps = {
      {"the first page", "", "", 1, std::nullopt, ""},
      {"a search lands on a later page", "/", "needle", 2, first, ""},
      {"n: the next match, further on", "n", "", 4, second, ""},
      {"N: back to the one before", "N", "", 2, first, "page 2 of 4, back"},
      {"G: the last page", "G", "", 7, std::nullopt, ""},
      {"b from there", "b", "", 6, std::nullopt, "page 6 of 7, back"},
      {"a backward search into the pages before, typed at once", "?needle\r", "", 4, second,
       "page 4 of 7, back"},
      {"not found: the page stays", "/", "haystack", 4, second, "Pattern not found"},
      {"a page number", "3g", "", 3, std::nullopt, "page 3 of 7, back"},
      {"'' back to the page before the jump", "''", "", 4, second, "page 4 of 7, back"},
      {"a share of the text", "60%", "", 5, std::nullopt, "page 5 of 7, back"},
      {"Home", "\x1b[H", "", 1, std::nullopt, "page 1 of 7, back"},
      {"a pattern typed at once keeps its UTF-8 characters, erased whole",
       "/n\xc3\xa9\x7f"
       "eedle\r",
       "", 2, first, "page 2 of 7, back"},
      {"a page number and Enter", "6\r", "", 6, std::nullopt, "page 6 of 7, back"},
  };
  FakeTerminal terminal(Answers::xterm_vt340());
  const pid_t pid = start_volmi(terminal, dir_, "");
  ASSERT_GT(pid, 0);
  std::vector<std::size_t> typed_at;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    typed_at.push_back(terminal.output().size());
    terminal.type(s.typed);
    if (!s.pattern.empty()) {
      // The prompt is on the row, the cursor shown: the line goes to the terminal's own input.
      ASSERT_NE(terminal.wait_for("\x1b[?25h", typed_at.back()), std::string::npos);
      terminal.type(s.pattern + "\r");
    }
    ASSERT_NE(terminal.wait_for(k_dcs, typed_at.back()), std::string::npos) << "no frame";
    wait_until_quiet(terminal);
  }
  typed_at.push_back(terminal.output().size());
  // Forward onto the live page, which is the last: the viewer has waited there all along, and
  // the next key answers its end-of-file wait.
  terminal.type(" ");
  ASSERT_NE(terminal.wait_for(k_dcs, typed_at.back()), std::string::npos);
  wait_until_quiet(terminal);
  terminal.type(" ");
  const int status = testing::wait_child(pid, false);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string output = terminal.output();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(s.name);
    const std::optional<Frame> frame = last_frame(output, typed_at[i], typed_at[i + 1]);
    ASSERT_TRUE(frame);
    expect_page(frame->image, s.page, s.highlight);
    if (s.row.empty()) {
      EXPECT_EQ(frame->beside.find("\x1b[7m"), std::string::npos) << frame->beside;
    } else {
      EXPECT_NE(frame->beside.find("\x1b[7m " + s.row + " \x1b[m"), std::string::npos)
          << frame->beside;
    }
    EXPECT_NE(frame->beside.find("\x1b]2;volmi: t.txt  page " + std::to_string(s.page) + " "),
              std::string::npos)
        << frame->beside;
  }
  const std::optional<Frame> live = last_frame(output, typed_at.back(), output.size());
  ASSERT_TRUE(live);
  expect_page(live->image, 7, std::nullopt);
}

TEST_F(Reading, TheCommandLineStartsAtAPageOrAMatch) {
  struct Case {
    const char* arguments;
    int page;
    std::optional<Highlight> highlight;
  };
  const Case cases[] = {
      {"+5", 5, std::nullopt},
      {"+/needle", 2, Highlight{5, 10, 6}},
      {"+/L080", 4, Highlight{7, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    FakeTerminal terminal(Answers::xterm_vt340());
    const pid_t pid = start_volmi(terminal, dir_, c.arguments);
    ASSERT_GT(pid, 0);
    ASSERT_NE(terminal.wait_for(k_dcs), std::string::npos);
    wait_until_quiet(terminal);
    const std::string output = terminal.output();
    // The pages on the way are turned without a frame.
    EXPECT_EQ(output.find(k_dcs), output.rfind(k_dcs));
    const std::optional<Frame> frame = last_frame(output, 0, output.size());
    ASSERT_TRUE(frame);
    expect_page(frame->image, c.page, c.highlight);
    // b shows the page before: the pages turned were kept.
    const std::size_t before = output.size();
    terminal.type("b");
    ASSERT_NE(terminal.wait_for(k_dcs, before), std::string::npos);
    wait_until_quiet(terminal);
    const std::optional<Frame> back =
        last_frame(terminal.output(), before, terminal.output().size());
    ASSERT_TRUE(back);
    expect_page(back->image, c.page - 1, std::nullopt);
    terminal.type("Q");
    const int status = testing::wait_child(pid, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
  }
}

// The page shown last is remembered; opened again, the file starts on its first page as always,
// with the mark that says where '' goes, and '' goes there. Another file is not matched.
TEST_F(Reading, TheNextRunStartsWhereThisOneStopped) {
  const std::string positions = (dir_.path() / "state" / "positions").string();
  // Each of `keys` typed once the frame of the one before has come; the last frame shows `page`.
  const auto run = [&](const std::vector<std::string>& keys, const std::string& row, int page) {
    SCOPED_TRACE(keys.empty() ? "" : keys.back());
    FakeTerminal terminal(Answers::xterm_vt340());
    const pid_t pid = start_volmi(terminal, dir_, "", positions);
    ASSERT_GT(pid, 0);
    ASSERT_NE(terminal.wait_for(k_dcs), std::string::npos);
    wait_until_quiet(terminal);
    const std::optional<Frame> first = last_frame(terminal.output(), 0, terminal.output().size());
    ASSERT_TRUE(first);
    expect_page(first->image, 1, std::nullopt);
    if (row.empty()) {
      EXPECT_EQ(first->beside.find("\x1b[7m"), std::string::npos) << first->beside;
    } else {
      EXPECT_NE(first->beside.find("\x1b[7m " + row + " \x1b[m"), std::string::npos)
          << first->beside;
    }
    std::size_t from = terminal.output().size();
    for (const std::string& key : keys) {
      from = terminal.output().size();
      terminal.type(key);
      ASSERT_NE(terminal.wait_for(k_dcs, from), std::string::npos);
      wait_until_quiet(terminal);
    }
    if (page > 0) {
      const std::optional<Frame> shown =
          last_frame(terminal.output(), from, terminal.output().size());
      ASSERT_TRUE(shown);
      expect_page(shown->image, page, std::nullopt);
    }
    terminal.type("Q");
    const int status = testing::wait_child(pid, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
  };
  run({"4g"}, "", 4);
  run({"''"}, "last read: page 4 \xE2\x80\x94 '' goes there", 4);
  run({"''", "b"}, "last read: page 4 \xE2\x80\x94 '' goes there", 3);
  // Page 3 was shown last. A file changed since is another file.
  run({}, "last read: page 3 \xE2\x80\x94 '' goes there", 0);
  dir_.write("t.txt", text() + "more\n");
  run({}, "", 0);
}

// The bytes of each OSC 52 copy in `output`, decoded.
std::vector<std::string> copies(const std::string& output, const std::filesystem::path& work) {
  const std::string start = "\x1b]52;c;";
  std::vector<std::string> texts;
  for (std::size_t at = output.find(start); at != std::string::npos;
       at = output.find(start, at + 1)) {
    const std::size_t from = at + start.size();
    const std::size_t end = output.find(k_st, from);
    testing::write_file(work / "payload", output.substr(from, end - from));
    texts.push_back(testing::output_of("base64 -d '" + (work / "payload").string() + "'"));
  }
  return texts;
}

TEST_F(Reading, YCopiesThePageOrTheMatchedLine) {
  FakeTerminal terminal(Answers::xterm_vt340());
  const pid_t pid = start_volmi(terminal, dir_, "");
  ASSERT_GT(pid, 0);
  ASSERT_NE(terminal.wait_for(k_dcs), std::string::npos);
  wait_until_quiet(terminal);
  std::size_t from = terminal.output().size();
  terminal.type("y");
  ASSERT_NE(terminal.wait_for("copied page 1, 1,896 characters", from), std::string::npos);
  from = terminal.output().size();
  terminal.type("/");
  ASSERT_NE(terminal.wait_for("\x1b[?25h", from), std::string::npos);
  terminal.type("needle\r");
  ASSERT_NE(terminal.wait_for(k_dcs, from), std::string::npos);
  wait_until_quiet(terminal);
  from = terminal.output().size();
  terminal.type("y");
  ASSERT_NE(terminal.wait_for("copied a line of page 2, 79 characters", from), std::string::npos);
  terminal.type("Q");
  const int status = testing::wait_child(pid, false);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const std::vector<std::string> texts = copies(terminal.output(), dir_.path());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], page_text(1));
  EXPECT_EQ(texts[1], text_line(30));
}

}  // namespace
}  // namespace terminal
