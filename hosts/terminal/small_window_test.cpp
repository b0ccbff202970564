// volmi on fake terminals smaller than its page: each page shown whole, reduced to fit the
// cells, every lit pixel of volmi-shot's page under a pixel that is not background, and the
// mark saying so and what size shows the page exactly.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
using namespace std::chrono_literals;

const std::string k_st = "\x1b\\";

// A sixel terminal like xterm -ti vt340 of `columns` × `rows` cells in a window of `width` ×
// `height` pixels, its border of 2 pixels and any pixels no cell uses counted there.
Answers xterm(int columns, int rows, int width, int height) {
  return Answers{"\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;" + std::to_string(width - 4) + ";" +
                     std::to_string(height - 4) + "S\x1b[?63;1;2;4;6;9;15;16;22;28c",
                 width, height, columns, rows};
}

// kitty of that size: its cell size and text area answered.
Answers kitty(int columns, int rows, int cell_width, int cell_height) {
  const int width = columns * cell_width, height = rows * cell_height;
  return Answers{"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[4;" + std::to_string(height) +
                     ";" + std::to_string(width) + "t\x1b[6;" + std::to_string(cell_height) + ";" +
                     std::to_string(cell_width) + "t\x1b[?62;c",
                 width, height, columns, rows};
}

struct Case {
  const char* name;
  Answers answers;
  bool sixel;
  int cell_width, cell_height;
  const char* mode;
  const char* note;  // the mark's words, "" where no row can hold them
};

TEST(SmallWindow, EveryPageWholeWithEveryLitPixelShown) {
  if (!testing::have_program("sixel2png")) GTEST_SKIP() << "sixel2png is not installed";
  if (!testing::have_program("base64")) GTEST_SKIP() << "base64 is not installed";
  const Case cases[] = {
      {"xterm's default 80 x 24 of 6 x 13, /t", xterm(80, 24, 484, 316), true, 6, 13, "/t",
       "reduced: 640x400 pixels (107x32 cells) show it exactly"},
      {"xterm's default 80 x 24, default mode", xterm(80, 24, 484, 316), true, 6, 13, "",
       "reduced: 640x400 pixels (107x32 cells) show it exactly"},
      {"xterm 41 x 14 of 10 x 20, default mode", xterm(41, 14, 420, 300), true, 10, 20, "",
       "reduced; exact at 640x400"},
      {"xterm 65 x 14, /e", xterm(65, 14, 660, 300), true, 10, 20, "/e",
       "reduced: 640x350 pixels (64x19 cells) show it exactly"},
      {"kitty 80 x 24 of 6 x 13, /t", kitty(80, 24, 6, 13), false, 6, 13, "/t",
       "reduced: 640x400 pixels (107x31 cells) show it exactly"},
      {"kitty 50 x 16 of 9 x 18, default mode", kitty(50, 16, 9, 18), false, 9, 18, "",
       "reduced: 640x400 pixels show it exactly"},
  };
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
        {"--out", (dir.path() / "shot").string(), "--keys", "space,q"}, viewer_args, dir.path());
    ASSERT_EQ(shot.status, 1) << shot.err;

    FakeTerminal terminal(c.answers);
    std::string command = "cd '" + dir.path().string() + "' && exec env -u TMUX -u STY " +
                          "-u VOLMI_GRAPHICS '" +
                          testing_support::program_path("hosts/terminal/volmi") + "'";
    for (const std::string& a : viewer_args) command += " '" + a + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv, program);
    ASSERT_GT(pid, 0);
    const std::string image_start = c.sixel ? "\x1bP0;1;0q" : "\x1b_Ga=T";
    for (const int page_number : {1, 2}) {
      SCOPED_TRACE("page " + std::to_string(page_number));
      const std::size_t from = terminal.output().size();
      if (page_number > 1) terminal.type(" ");
      ASSERT_NE(terminal.wait_for(image_start, from), std::string::npos) << "no frame";
      wait_until_quiet(terminal);
      const std::string output = terminal.output();
      // The frame's image (kitty's in chunks, the last one without m=1), then what is beside it.
      const std::size_t start = output.rfind(image_start);
      std::size_t end = output.find(k_st, start) + k_st.size();
      if (!c.sixel) {
        while (output.compare(end, 3, "\x1b_G") == 0) end = output.find(k_st, end) + k_st.size();
      }
      const std::string image = output.substr(start, end - start);
      const std::string beside = output.substr(end);
      const testing::RgbImage shown = c.sixel ? testing::decode_sixel_colours(image, dir.path())
                                              : testing::decode_kitty(image, dir.path());
      ASSERT_GT(shown.width, 0);

      const std::string name = std::string("00") + static_cast<char>('0' + page_number) + ".png";
      const testing::IndexedImage page = testing::read_indexed_png(dir.path() / "shot" / name);
      ASSERT_GT(page.width, 0);
      const int row_repeat = page.height == 200 ? 2 : 1;
      const int tall = page.height * row_repeat;
      // Within the cells (sixel above the last text row), as large as the page's shape allows
      // there, every page pixel that is lit shown.
      const auto [columns, rows] = std::pair{c.answers.columns, c.answers.rows};
      const int room_width = columns * c.cell_width;
      EXPECT_LE(shown.width, room_width);
      EXPECT_LE(shown.height, (rows - 1) * c.cell_height);
      EXPECT_LT(shown.width, page.width);
      EXPECT_NEAR(shown.width * tall, shown.height * page.width, page.width);
      EXPECT_EQ(testing::first_lost_pixel(page.pixels, page.width, page.height, row_repeat, shown,
                                          0, 0, shown.width, shown.height),
                "");
      // The mark, on the text row below the image.
      const int mark_row = (shown.height + c.cell_height - 1) / c.cell_height + 1;
      if (*c.note) {
        EXPECT_NE(
            beside.find("\x1b[" + std::to_string(mark_row) + ";1H\x1b[7m " + c.note + " \x1b[m"),
            std::string::npos)
            << beside;
      } else {
        EXPECT_EQ(beside.find("\x1b[7m"), std::string::npos) << beside;
      }
    }
    terminal.type("Q");
    const int status = testing::wait_child(pid, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::filesystem::remove_all(dir.path() / "shot");
  }
}

}  // namespace
}  // namespace terminal
