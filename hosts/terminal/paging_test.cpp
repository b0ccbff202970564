// volmi paging back on a fake terminal: each key's frame decoded and compared with volmi-shot's
// page, the keys the viewer never sees, the mark of an earlier page, the title that tells where
// the page shown is, and the terminal given back with the user's title.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/key_bindings.h"
#include "testing/process_runner.h"
#include "testing/shot_runner.h"
#include "testing/terminal/fake_terminal.h"
#include "testing/terminal/image_oracle.h"
#include "testing/terminal/terminal_under_x.h"

namespace terminal {
namespace {

using testing::Answers;
using testing::FakeTerminal;
using testing::wait_until_quiet;
using testing_support::TempDir;

const std::string k_dcs = "\x1bP0;1;0q", k_st = "\x1b\\";
const std::string k_push = "\x1b[22;0t", k_pop = "\x1b[23;0t";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// `page`'s pixels with the terminal's help screen over them, as the layer composes it.
std::vector<std::uint8_t> with_help(const testing::IndexedImage& page) {
  const pc::Screen screen{0x74, true, page.width, page.height, page.pixels.data(), 1};
  frame_layer::FrameLayer frames;
  const pc::Screen& shown =
      frames.compose(screen, {key_bindings::help_screen(key_bindings::terminal), {}});
  return {shown.pixels, shown.pixels + page.pixels.size()};
}

// A key, and the frame it brings: the volmi-shot page it shows and, for an earlier page, the
// words that say which ("" for the live page).
struct Step {
  const char* name;
  std::string typed;
  int page;
  std::string where;
};

struct Case {
  const char* name;
  Answers answers;
  const char* mode;
  int y_scale;
  bool title;  // the terminal keeps a title stack, so the title tells too
};

// Types each step's key once volmi waits for it and checks the frame it brings against
// volmi-shot's page (run with `shot_keys`), with the help screen over it where `help` says so.
void check_steps(const std::vector<Step>& steps, const std::vector<bool>& help,
                 const std::vector<Case>& cases, const char* shot_keys) {
  if (!testing::have_program("sixel2png")) GTEST_SKIP() << "sixel2png is not installed";
  ASSERT_EQ(help.size(), steps.size());
  TempDir dir;
  dir.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  dir.write("t.txt", testing::sample_text());
  const std::string fonts = "/f=" + dir.path().string() + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> viewer_args{"t.txt"};
    if (*c.mode) viewer_args.emplace_back(c.mode);
    viewer_args.push_back(fonts);
    const testing_support::ShotResult shot = testing_support::run_shot(
        {"--out", (dir.path() / "shot").string(), "--keys", shot_keys}, viewer_args, dir.path());
    ASSERT_EQ(shot.status, 1) << shot.err;

    FakeTerminal terminal(c.answers);
    std::string command = "cd '" + dir.path().string() + "' && exec env -u TMUX -u STY " +
                          "-u VOLMI_GRAPHICS VOLMI_POSITIONS=- '" +
                          testing_support::program_path("hosts/terminal/volmi") + "'";
    for (const std::string& a : viewer_args) command += " '" + a + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv, program);
    ASSERT_GT(pid, 0);
    // Each key once volmi waits for it: its frame has come, and nothing more for a while (a page
    // that takes long to draw shows its progress first, and a key typed then is the viewer's).
    std::vector<std::size_t> typed_at;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      typed_at.push_back(terminal.output().size());
      terminal.type(s.typed);
      ASSERT_NE(terminal.wait_for(k_dcs, typed_at.back()), std::string::npos) << "no frame";
      if (&s != &steps.back()) wait_until_quiet(terminal);
    }
    const int status = testing::wait_child(pid, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    terminal.wait_for("\x01 never sent", 0, std::chrono::milliseconds(100));
    const std::string output = terminal.output();
    typed_at.push_back(output.size());

    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE(s.name);
      // The last frame the key brought: its image, then what is drawn beside it.
      const std::size_t start = output.rfind(k_dcs, typed_at[i + 1]);
      ASSERT_TRUE(start != std::string::npos && start >= typed_at[i]);
      const std::size_t end = output.find(k_st, start) + k_st.size();
      const std::size_t next = std::min(output.find(k_dcs, end), typed_at[i + 1]);
      const std::string beside = output.substr(end, next - end);
      const char page[] = {'0', '0', static_cast<char>('0' + s.page), 0};
      testing::IndexedImage shot_page =
          testing::read_indexed_png(dir.path() / "shot" / (std::string(page) + ".png"));
      ASSERT_GT(shot_page.width, 0);
      if (help[i]) shot_page.pixels = with_help(shot_page);
      const testing::RgbImage expected =
          testing::expected_image(shot_page.pixels, shot_page.width, 1, c.y_scale, shot_page.width,
                                  shot_page.height * c.y_scale);
      EXPECT_EQ(testing::first_difference(
                    testing::decode_sixel(output.substr(start, end - start), dir.path()), expected),
                "");
      if (s.where.empty()) {
        EXPECT_EQ(beside.find("\x1b[7m"), std::string::npos) << "a mark on the live page";
      } else {
        EXPECT_NE(beside.find("\x1b[7m " + s.where + " \x1b[m"), std::string::npos) << beside;
      }
      // The title tells where the page shown is, on the live page too.
      const std::string title = "\x1b]2;volmi: t.txt  page " + std::to_string(s.page) + " ";
      EXPECT_EQ(beside.find(title) != std::string::npos, c.title) << beside;
    }
    // The user's title saved on entering and given back on leaving.
    EXPECT_EQ(count(output, k_push), c.title ? 1u : 0u);
    EXPECT_EQ(count(output, k_pop), c.title ? 1u : 0u);
    if (c.title) {
      EXPECT_LT(output.rfind(k_push), output.rfind(k_pop));
    }
    std::filesystem::remove_all(dir.path() / "shot");
  }
}

TEST(PagingBack, EachKeyShowsTheKeptPageAndTheViewerSeesNoneOfThem) {
  const std::vector<Step> steps = {
      {"the first page", "", 1, ""},
      {"Space turns", " ", 2, ""},
      {"b: page 1 again", "b", 1, "page 1 of 2, back"},
      {"Space: page 2, no turn", " ", 2, ""},
      {"Space turns to page 3", " ", 3, ""},
      {"PgUp", "\x1b[5~", 2, "page 2 of 3, back"},
      {"Q on an earlier page: the live page, and the viewer quits", "Q", 3, ""},
  };
  const std::vector<Case> cases = {
      {"xterm, default mode", Answers::xterm_vt340(), "", 2, true},
      {"xterm, 640 x 400", Answers::xterm_vt340(), "/t", 1, true},
      // mlterm's answers: sixel, its cell size, no XTVERSION, so no title.
      {"a sixel terminal without a title stack", Answers{"\x1b[6;20;10t\x1b[?63;1;2;3;4;6;7;15c"},
       "/e", 1, false},
  };
  check_steps(steps, std::vector<bool>(steps.size(), false), cases, "space,space,q");
}

// Keys without a character turn one page (PgDn quits nothing), the arrows and the wheel page as
// b and Space do, and h and F1 show the keys over whichever page is shown until the next key.
TEST(PagingBack, ArrowsWheelAndTheHelpScreen) {
  const std::vector<Step> steps = {
      {"the first page", "", 1, ""},
      {"PgDn turns, and quits nothing", "\x1b[6~", 2, ""},
      {"Up: page 1 again", "\x1b[A", 1, "page 1 of 2, back"},
      {"wheel down: page 2, no turn", "\x1b[<65;10;10M", 2, ""},
      {"h: the keys over page 2", "h", 2, ""},
      {"x takes them away, and turns nothing", "x", 2, ""},
      {"Down turns", "\x1b[B", 3, ""},
      {"wheel up", "\x1b[<64;3;3M", 2, "page 2 of 3, back"},
      {"F1 over the earlier page", "\x1bOP", 2, "page 2 of 3, back"},
      {"Esc takes them away", "\x1b", 2, "page 2 of 3, back"},
      {"Left", "\x1b[D", 1, "page 1 of 3, back"},
      {"a mouse button is nothing; Right", "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[C", 2,
       "page 2 of 3, back"},
      {"Q on an earlier page: the live page, and the viewer quits", "Q", 3, ""},
  };
  std::vector<bool> help(steps.size(), false);
  help[4] = help[8] = true;
  check_steps(steps, help, {{"xterm, 640 x 400", Answers::xterm_vt340(), "/t", 1, true}},
              "pgdn,down,q");
}

// A stop on an earlier page gives the user's title back with the terminal; the resume shows the
// earlier page again, told as before.
TEST(PagingBack, AStopOnAnEarlierPageAndTheResume) {
  // Stopped by the signal, or by Ctrl-Z typed at the wait, which the viewer never sees.
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "Ctrl-Z" : "SIGTSTP");
    TempDir dir;
    dir.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    dir.write("t.txt", testing::sample_text());
    FakeTerminal terminal(Answers::xterm_vt340());
    const std::string command =
        "cd '" + dir.path().string() +
        "' && exec env -u TMUX -u STY -u VOLMI_GRAPHICS VOLMI_POSITIONS=- '" +
        testing_support::program_path("hosts/terminal/volmi") +
        "' t.txt /t /f=" + dir.path().string() + "/";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv, program);
    ASSERT_GT(pid, 0);
    for (const char* key : {"", " ", "b"}) {
      const std::size_t from = terminal.output().size();
      terminal.type(key);
      ASSERT_NE(terminal.wait_for(k_dcs, from), std::string::npos);
      wait_until_quiet(terminal);
    }
    const std::string mark = "\x1b[7m page 1 of 2, back \x1b[m";
    const std::string title = "\x1b]2;volmi: t.txt  page 1 ";
    const std::size_t stopped_at = terminal.output().size();
    if (typed) {
      terminal.type("\x1a");
    } else {
      ::kill(program, SIGTSTP);
    }
    ASSERT_TRUE(testing::wait_stopped(program));
    const std::size_t left = terminal.wait_for("\x1b[?1049l", stopped_at);
    ASSERT_NE(left, std::string::npos);
    const std::string given_back = terminal.output().substr(stopped_at, left - stopped_at);
    EXPECT_NE(given_back.find(k_pop), std::string::npos);
    EXPECT_NE(given_back.find("\x1b[?1006l\x1b[?1000l"), std::string::npos);  // no mouse reports

    ::kill(program, SIGCONT);
    const std::size_t entered = terminal.wait_for("\x1b[?1049h", left);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(terminal.output().substr(left, entered - left + 32).find(k_push), std::string::npos);
    EXPECT_NE(terminal.wait_for(title, entered), std::string::npos);
    EXPECT_NE(terminal.output().find(mark, entered), std::string::npos);
    terminal.type("Q");
    const int status = testing::wait_child(pid, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    terminal.wait_for("\x01 never sent", 0, std::chrono::milliseconds(100));
    const std::string output = terminal.output();
    EXPECT_EQ(count(output, k_push), count(output, k_pop));
    EXPECT_LT(output.rfind(k_push), output.rfind(k_pop));
  }
}

}  // namespace
}  // namespace terminal
