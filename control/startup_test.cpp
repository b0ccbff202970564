// Start-up end to end through volmi-shot: the command line, the display mode, the opens, the
// loading screen and every message, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cp437_font.h"
#include "testing/shot_runner.h"

namespace {

using namespace testing_support;

const std::string k_usage = "Usage:VOLMI filename [/e or t] [/m0 or m1 ] [/f=path\\]";
const std::string k_usage_exit = "Usage:VOLMI filename [/e or t] [/m0 or m1 ]  [/f=path\\]";
const std::string k_full_k1 = indexed_font_file(4418);

class Startup : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path out() const { return dir.path() / "out"; }
  ShotResult run(const std::vector<std::string>& viewer_args,
                 std::vector<std::string> shot_args = {}) {
    shot_args.insert(shot_args.begin(), {"--out", out().string()});
    return run_shot(shot_args, viewer_args, dir.path());
  }
  Page last_page() const {
    auto page = read_page(out() / "last.png");
    EXPECT_TRUE(page.has_value());
    return page.value_or(Page{});
  }
};

TEST_F(Startup, CommandLineErrors) {
  dir.write("t.txt", "text");
  dir.write("k1font16.fnt", k_full_k1);
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      {{}, k_usage, "Invalid number of parameters\r\n"},
      {{"t.txt", "/e", "/i", "/m0", "/t"}, k_usage, "Invalid number of parameters\r\n"},
      {{"t.txt", "/x"}, k_usage_exit, ""},
      {{"t.txt", "e"}, k_usage_exit, ""},
      {{"t.txt", "/"}, k_usage_exit, ""},
      {{"t.txt", "/m"}, k_usage_exit, ""},
      {{"t.txt", "/M2"}, k_usage_exit, ""},
      {{"t.txt", "/f"}, k_usage_exit, ""},
      {{"t.txt", "/fx="}, k_usage_exit, ""},
      {{"t.txt", "", "/e"}, k_usage_exit, ""},
      // A malformed option ends the program before the count is tested.
      {{"t.txt", "/e", "/i", "/q", "/t"}, k_usage_exit, ""},
      {{"missing.txt"}, "", "FILE NOT FOUND"},
      {{"/e"}, "", "FILE NOT FOUND"},  // the first argument is always the file name
      {{"t.txt", "/f=nowhere/"}, "CAN NOT OPEN\tK1FONT16.FNT !", ""},
      {{"t.txt", "/f=."}, "CAN NOT OPEN\tK1FONT16.FNT !", ""},  // no separator is added
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    const ShotResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }
}

// Command lines that run to the end of the text, in the mode they ask for.
TEST_F(Startup, AcceptedCommandLines) {
  dir.write("t.txt", "text");
  dir.write("k1font16.fnt", k_full_k1);
  struct Case {
    std::vector<std::string> args;
    int height;  // of the page shown
  };
  const Case cases[] = {
      {{"t.txt"}, 200},
      {{"t.txt", "/e", "/i", "/m0"}, 350},  // the file and three options, the most there may be
      // Characters after the ones that decide are ignored.
      {{"t.txt", "/ega", "/m0x", "/iabc"}, 350},
      {{"t.txt", "/Tv", "/M1;", "/I/"}, 400},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    std::filesystem::remove_all(out());
    const ShotResult r = run(c.args, {"--keys", "x"});
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_TRUE(r.out.ends_with(" Please hit any key ! ")) << label;
    const auto page = read_page(out() / "001.png");
    ASSERT_TRUE(page) << label;
    EXPECT_EQ(page->height, c.height) << label;
  }
}

TEST_F(Startup, FontDirectoryOption) {
  dir.write("t.txt", "text");
  dir.write("fonts/k1font16.fnt", k_full_k1);
  for (const char* option : {"/f=fonts/", "/F=fonts\\", "/f=./fonts/"}) {
    const ShotResult r = run({"t.txt", option}, {"--keys", "x"});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "") << option;
    EXPECT_TRUE(std::filesystem::exists(out() / "001.png")) << option;  // the end of the text
  }
  // The last /f decides; an empty one gives the bare names.
  const ShotResult r = run({"t.txt", "/f=fonts/", "/f="});
  EXPECT_EQ(r.out, "CAN NOT OPEN\tK1FONT16.FNT !");
}

TEST_F(Startup, TextFileIsTestedBeforeTheK1FontFile) {
  const ShotResult r = run({"missing.txt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "FILE NOT FOUND");
}

TEST_F(Startup, OptionsAreReadAndTheDisplaySwitchedBeforeTheCountIsTested) {
  const ShotResult none = run({});
  EXPECT_EQ(last_page().height, 200);  // mode 6 was set and verified first
  const ShotResult five = run({"t.txt", "/e", "/i", "/i", "/i"});
  EXPECT_EQ(five.err, "Invalid number of parameters\r\n");
  EXPECT_EQ(last_page().height, 350);
}

TEST_F(Startup, DisplayModeError) {
  dir.write("t.txt", "text");
  // Mode 6 refused: the start mode, a text mode, is still in force.
  for (const char* start : {"3", "7"}) {
    const ShotResult r = run({"t.txt"}, {"--start-mode", start, "--modes", "0x10,0x74"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DISPLAY MODE ERROR !!\r\n" + k_usage);
    EXPECT_EQ(r.err, "");
  }
}

// The page size follows the mode the display reports after the switch.
TEST_F(Startup, RowsPerPageByMode) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "X\n";
  dir.write("t.txt", text);
  dir.write("k1font16.fnt", k_full_k1);
  struct Case {
    std::vector<std::string> args;
    std::string modes;
    int height, rows;
  };
  const Case cases[] = {
      {{"t.txt"}, "3,6,0x10,0x74", 200, 12},
      {{"t.txt", "/e"}, "3,6,0x10,0x74", 350, 21},
      {{"t.txt", "/T"}, "3,6,0x10,0x74", 400, 24},
      {{"t.txt", "/e", "/t"}, "3,6,0x10,0x74", 400, 24},
      {{"t.txt", "/e", "/t"}, "3,0x10", 350, 21},  // 0x74 refused: 0x10 stays in force
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(out());
    const ShotResult r = run(c.args, {"--modes", c.modes, "--keys", "q"});
    EXPECT_EQ(r.status, 1);
    auto page = read_page(out() / "001.png");
    ASSERT_TRUE(page) << c.rows;
    EXPECT_EQ(page->height, c.height);
    // The prompt came after exactly `rows` lines: the last line holds an X, below it nothing.
    EXPECT_GT(lit_pixels(*page, 0, (c.rows - 1) * 16, 8, 16), 0) << c.rows;
    EXPECT_EQ(lit_pixels(*page, 0, c.rows * 16, 8, c.height - c.rows * 16 - c.height / 25), 0)
        << c.rows;
  }
}

TEST_F(Startup, LoadingScreen) {
  dir.write("t.txt", "text");
  // A K1 font file one byte short of the first block: the program ends right after the loading
  // screen was drawn, so the last graphics screen is the loading screen.
  dir.write("k1font16.fnt", k_full_k1.substr(0, 14783));
  const std::string side(41, '\xCD');
  const std::string box[] = {
      "\xC9" + side + "\xBB",
      "\xBA" + std::string(41, ' ') + "\xBA",
      "\xBA ZERANDOLIX command \"VOLMI\" Version 2.01 \xBA",
      "\xBA" + std::string(15, ' ') + "Now loading !!" + std::string(12, ' ') + "\xBA",
      "\xBA" + std::string(41, ' ') + "\xBA",
      "",  // the line of our own
      "\xBA" + std::string(41, ' ') + "\xBA",
      "\xC8" + side + "\xBC",
  };
  for (bool k2 : {false, true}) {
    if (k2) dir.write("k2font16.fnt", indexed_font_file(10));
    const ShotResult r = run({"t.txt"});
    EXPECT_EQ(r.err, " read error !(code0002)");
    const Page page = last_page();
    const auto& font = pc::k_cp437_8x8;
    for (int row = 0; row < 7; ++row) EXPECT_EQ(text_row(page, row, font), std::string(80, ' '));
    for (int i = 0; i < 8; ++i) {
      const std::string row = text_row(page, 7 + i, font);
      EXPECT_EQ(row.substr(0, 18), std::string(18, ' '));
      if (i == 5) {
        EXPECT_EQ(row[18], '\xBA');
        EXPECT_EQ(row[60], '\xBA');
        EXPECT_EQ(row[19], ' ');
        EXPECT_NE(row.substr(20, 39), std::string(39, ' '));
      } else {
        EXPECT_EQ(row.substr(18, 43), box[i]) << i;
      }
      EXPECT_EQ(row.substr(61), std::string(19, ' '));
    }
    const std::string status = text_row(page, 24, font);
    EXPECT_EQ(status, (k2 ? "JAN.1988" + std::string(50, ' ')
                          : "DON'T OPEN K2FONT16.FNT !" + std::string(33, ' ')) +
                          "JUST A MOMENT !" + std::string(7, ' '));
  }
}

}  // namespace
