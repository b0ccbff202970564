// volmi-window end to end, under SDL's offscreen and dummy video drivers: the pages it presents
// are volmi-shot's pixel for pixel, its keys reach the viewer, and it ends as the viewer does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/key_bindings.h"
#include "pc/screen.h"
#include "testing/shot_runner.h"
#include "testing/window_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Page;
using testing_support::TempDir;
using window_testing::RgbImage;
using window_testing::RunOptions;
using window_testing::WindowRun;

constexpr char k_no_window[] = "volmi-window: cannot open a window: ";

// Lines of ASCII, level-1 kanji and half-width katakana, several pages in every mode.
std::string sample_text() {
  std::string text;
  for (int line = 1; line <= 80; ++line) {
    text += "Line " + std::to_string(line) + " ";
    for (int i = 0; i < 5 + line % 7; ++i) {
      text += static_cast<char>(0x89 + (line + i) % 6);
      text += static_cast<char>(0x40 + (line * 5 + i * 11) % 0x3F);
    }
    text += static_cast<char>(0xB1 + line % 40);
    text += " end\r\n";
  }
  return text;
}

class VolmiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    dir_.write("t.txt", sample_text());
  }

  WindowRun run(const std::vector<std::string>& args, const char* driver, const char* keys,
                RunOptions options = {}) const {
    options.cwd = dir_.path();
    options.env.emplace_back("SDL_VIDEODRIVER", driver);
    options.env.emplace_back("VOLMI_WINDOW_KEYS", keys);
    options.env.emplace_back("VOLMI_WINDOW_DUMP", dump_dir().string());
    options.env.emplace_back("VOLMI_POSITIONS", "-");
    fs::create_directories(dump_dir());
    return window_testing::run_window(args, options);
  }

  // Runs volmi-window with `window_keys`, then volmi-shot with `shot_keys`, on t.txt in `mode`,
  // each into an empty directory of its own, both expected to end as the viewer does. False when
  // no window can be had here, with SDL's reason added to `unavailable`.
  bool run_both(const char* driver, const char* mode, const char* window_keys,
                const char* shot_keys, std::string& unavailable) const {
    fs::remove_all(dump_dir());
    fs::remove_all(shot_dir());
    std::vector<std::string> args{"t.txt"};
    if (*mode) args.emplace_back(mode);
    const WindowRun w = run(args, driver, window_keys);
    if (w.err.starts_with(k_no_window)) {
      unavailable += w.err;
      return false;
    }
    EXPECT_FALSE(w.timed_out);
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.err, "");
    const testing_support::ShotResult s = testing_support::run_shot(
        {"--out", shot_dir().string(), "--keys", shot_keys}, args, dir_.path());
    EXPECT_EQ(s.status, 1) << s.err;
    return true;
  }

  fs::path dump_dir() const { return dir_.path() / "window"; }
  fs::path shot_dir() const { return dir_.path() / "shot"; }

  TempDir dir_;
};

// The pictures in `dir`, PNG pages or PPM frames, by name without the extension.
std::set<std::string> stems(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path ext = entry.path().extension();
    if (ext == ".png" || ext == ".ppm") names.insert(entry.path().stem().string());
  }
  return names;
}

// The window's titles by frame name, from the titles.txt of a dump.
std::map<std::string, std::string> titles(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::ifstream in(dir / "titles.txt");
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    out[name.substr(0, name.find('.'))] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return out;
}

// Whether `frame` shows `page` as the window draws it: mode 6's rows twice, enlarged by the
// largest whole number that fits, centred, the rest black. Empty if so, else the first fault.
// `page` with the window's help screen over it, as the layer composes it.
Page with_help(const Page& page) {
  const pc::Screen screen{6, true, page.width, page.height, page.pixels.data(), 1};
  frame_layer::FrameLayer frames;
  const pc::Screen& shown =
      frames.compose(screen, {key_bindings::help_screen(key_bindings::window), {}});
  Page out = page;
  out.pixels.assign(shown.pixels, shown.pixels + page.pixels.size());
  return out;
}

std::string compare(const RgbImage& frame, const Page& page) {
  const int repeat = page.height == 200 ? 2 : 1;
  const int fw = page.width, fh = page.height * repeat;
  const int scale = std::min(frame.width / fw, frame.height / fh);
  if (scale < 1) return "frame too small: " + std::to_string(frame.width);
  const int ox = (frame.width - fw * scale) / 2, oy = (frame.height - fh * scale) / 2;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const bool inside = x >= ox && x < ox + fw * scale && y >= oy && y < oy + fh * scale;
      const std::uint32_t want =
          inside ? pc::k_ega_palette[page.at((x - ox) / scale, (y - oy) / (scale * repeat))] : 0;
      if (frame.at(x, y) != want) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " of " +
               std::to_string(frame.width) + "x" + std::to_string(frame.height);
      }
    }
  }
  return "";
}

struct PageCase {
  const char* name;
  const char* driver;
  const char* mode;  // the viewer's mode option, or ""
  const char* window_keys;
  const char* shot_keys;
  int least_scale;  // of the frames after the first
};

TEST_F(VolmiWindow, PresentsVolmiShotsPagesAndTakesTheSameKeys) {
  const PageCase cases[] = {
      {"mode 6, offscreen", "offscreen", "", "Space Space q", "space,space,q", 1},
      {"mode 6, dummy", "dummy", "", "x Return Q", "x,enter,Q", 1},
      {"keys without a character turn one page each", "dummy", "/e", "x F2 Insert q", "x,f2,ins,q",
       1},
      {"Ctrl-S, Alt-Q, shifted Q", "offscreen", "/t", "Return ctrl+s alt+q Q",
       "enter,ctrl-s,alt-q,Q", 1},
      {"Ctrl-Break and Ctrl-C type nothing", "dummy", "/e", "Pause ctrl+Pause x ctrl+c Escape q",
       "ctrl-break,ctrl-break,x,ctrl-c,esc,q", 1},
      {"resized window", "dummy", "/t", "size=1400x900 Space Space q", "space,space,q", 2},
  };
  std::string unavailable;
  int ran = 0;
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!run_both(c.driver, c.mode, c.window_keys, c.shot_keys, unavailable)) continue;
    ++ran;
    const std::set<std::string> pages = stems(shot_dir());
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(stems(dump_dir()), pages);
    for (const std::string& name : pages) {
      const auto page = testing_support::read_page(shot_dir() / (name + ".png"));
      const auto frame = window_testing::read_ppm(dump_dir() / (name + ".ppm"));
      ASSERT_TRUE(page && frame) << name;
      EXPECT_EQ(compare(*frame, *page), "") << name;
      if (name != "001") {
        EXPECT_GE(std::min(frame->width / page->width, frame->height / page->height), c.least_scale)
            << name;
      }
    }
  }
  if (ran == 0) GTEST_SKIP() << unavailable;
}

// A window smaller than the page shows all of it, reduced to the largest size of its shape,
// centred: every lit pixel of volmi-shot's page lies under a pixel that is not black, and the
// title says the page is reduced.
TEST_F(VolmiWindow, ASmallWindowShowsEveryPageWholeReduced) {
  const struct {
    const char* name;
    const char* mode;
    const char* size;
    int width, height;  // of the reduced page
  } cases[] = {
      {"xterm's 80 x 24 in pixels, /t", "/t", "484x316", 484, 302},
      {"mode 6, low", "", "700x300", 480, 300},
      {"/e, narrow", "/e", "400x400", 400, 218},
  };
  std::string unavailable;
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first page is shown before the window is made small.
    const std::string keys = std::string("size=") + c.size + " Space Space q";
    if (!run_both("offscreen", c.mode, keys.c_str(), "space,space,q", unavailable)) continue;
    ++ran;
    for (const std::string name : {"002", "003"}) {
      SCOPED_TRACE(name);
      const auto page = testing_support::read_page(shot_dir() / (name + ".png"));
      const auto frame = window_testing::read_ppm(dump_dir() / (name + ".ppm"));
      ASSERT_TRUE(page && frame);
      const int repeat = page->height == 200 ? 2 : 1, tall = page->height * repeat;
      const int ox = (frame->width - c.width) / 2, oy = (frame->height - c.height) / 2;
      ASSERT_GE(ox, 0);
      ASSERT_GE(oy, 0);
      int lost = 0;
      for (int y = 0; y < tall; ++y) {
        for (int x = 0; x < page->width; ++x) {
          if (page->at(x, y / repeat) == 0) continue;
          // The reduced pixels this page pixel overlaps.
          for (int ry = y * c.height / tall; ry <= ((y + 1) * c.height - 1) / tall; ++ry) {
            for (int rx = x * c.width / page->width; rx <= ((x + 1) * c.width - 1) / page->width;
                 ++rx) {
              lost += frame->at(ox + rx, oy + ry) == 0;
            }
          }
        }
      }
      EXPECT_EQ(lost, 0);
      // The reduced page fills the window's width or its height, the rest black.
      EXPECT_TRUE(frame->width == c.width || frame->height == c.height)
          << frame->width << "x" << frame->height;
      if (ox > 0) {
        EXPECT_EQ(frame->at(ox - 1, oy + c.height / 2), 0u);
      }
      if (oy > 0) {
        EXPECT_EQ(frame->at(ox + c.width / 2, oy - 1), 0u);
      }
      EXPECT_NE(titles(dump_dir())[name].find("(reduced: 640\u00d7"), std::string::npos)
          << titles(dump_dir())[name];
    }
  }
  if (ran == 0) GTEST_SKIP() << unavailable;
}

// A frame of the window, the volmi-shot page it must show, and the page number the title gives
// for an earlier page (0: the live page, whose number the frame's name gives).
struct Shown {
  const char* frame;
  const char* page;
  int back_page, of;
};

struct HistoryCase {
  const char* name;
  const char* driver;
  const char* mode;
  const char* window_keys;
  const char* shot_keys;
  std::vector<Shown> frames;  // every frame the window dumps
};

TEST_F(VolmiWindow, PagesBackThroughWhatItShowedWithoutTheViewerSeeingIt) {
  const HistoryCase cases[] = {
      {"b, Space back to the live page, Space turns, PgUp, Backspace, Q on an earlier page",
       "offscreen",
       "/t",
       "Space b Space Space PageUp Backspace b Q",
       "space,space,q",
       {{"001", "001", 0, 0},
        {"002", "002", 0, 0},
        {"002-1", "001", 1, 2},
        {"002-2", "002", 0, 0},
        {"003", "003", 0, 0},
        {"003-1", "002", 2, 3},
        {"003-2", "001", 1, 3},
        {"003-3", "001", 1, 3},  // b at the oldest page stays there
        {"last", "last", 0, 0}}},
      {"Home, Right, Down, f, Enter; any other key returns to the live page",
       "dummy",
       "/e",
       "Space Space b Home x b Right b Down b f b Return Space q",
       "space,space,space,q",
       {{"001", "001", 0, 0},
        {"002", "002", 0, 0},
        {"003", "003", 0, 0},
        {"003-1", "002", 2, 3},
        {"003-2", "001", 1, 3},
        {"003-3", "003", 0, 0},
        {"003-4", "002", 2, 3},
        {"003-5", "003", 0, 0},
        {"003-6", "002", 2, 3},
        {"003-7", "003", 0, 0},
        {"003-8", "002", 2, 3},
        {"003-9", "003", 0, 0},
        {"003-10", "002", 2, 3},
        {"003-11", "003", 0, 0},
        {"004", "004", 0, 0},
        {"last", "last", 0, 0}}},
      {"g, then PgDn step by step onto the live page; Ctrl-Break returns to it",
       "offscreen",
       "",
       "Space Space Space PageUp g PageDown PageDown PageDown b Pause Space q",
       "space,space,space,space,q",
       {{"001", "001", 0, 0},
        {"002", "002", 0, 0},
        {"003", "003", 0, 0},
        {"004", "004", 0, 0},
        {"004-1", "003", 3, 4},
        {"004-2", "001", 1, 4},
        {"004-3", "002", 2, 4},
        {"004-4", "003", 3, 4},
        {"004-5", "004", 0, 0},
        {"004-6", "003", 3, 4},
        {"004-7", "004", 0, 0},
        {"005", "005", 0, 0},
        {"last", "last", 0, 0}}},
      {"arrows and the wheel page as b and Space; h and F1 show the keys, any key takes them away",
       "offscreen",
       "",
       "Space Up wheel-down h x wheel-down Left F1 Escape Right Down q",
       "space,space,down,q",
       {{"001", "001", 0, 0},
        {"002", "002", 0, 0},
        {"002-1", "001", 1, 2},
        {"002-2", "002", 0, 0},
        {"002-3", "002+help", 0, 0},
        {"002-4", "002", 0, 0},
        {"003", "003", 0, 0},
        {"003-1", "002", 2, 3},
        {"003-2", "002+help", 2, 3},
        {"003-3", "002", 2, 3},
        {"003-4", "003", 0, 0},
        {"004", "004", 0, 0},
        {"last", "last", 0, 0}}},
  };
  const std::string live_title = "volmi \xE2\x80\x94 t.txt";
  std::string unavailable;
  int ran = 0;
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!run_both(c.driver, c.mode, c.window_keys, c.shot_keys, unavailable)) continue;
    ++ran;
    std::set<std::string> frames;
    for (const Shown& f : c.frames) frames.insert(f.frame);
    EXPECT_EQ(stems(dump_dir()), frames);
    const std::map<std::string, std::string> title = titles(dump_dir());
    for (const Shown& f : c.frames) {
      SCOPED_TRACE(f.frame);
      // "002+help": volmi-shot's page 002 with the help screen over it.
      const std::string name = f.page;
      const bool help = name.ends_with("+help");
      const std::string stem = help ? name.substr(0, name.size() - 5) : name;
      auto page = testing_support::read_page(shot_dir() / (stem + ".png"));
      if (help && page) page = with_help(*page);
      const auto frame = window_testing::read_ppm(dump_dir() / (std::string(f.frame) + ".ppm"));
      ASSERT_TRUE(page && frame);
      EXPECT_EQ(compare(*frame, *page), "");
      // The title tells the page shown, and whether it is an earlier one.
      ASSERT_TRUE(title.count(f.frame));
      const std::string& got = title.at(f.frame);
      const int number = f.back_page != 0 ? f.back_page : std::atoi(f.frame);
      const std::string back = f.back_page == 0 ? ""
                                                : " (page " + std::to_string(f.back_page) + " of " +
                                                      std::to_string(f.of) + ", back)";
      if (std::string(f.frame) != "last") {
        EXPECT_EQ(got.rfind(live_title + "  page " + std::to_string(number) + " ", 0), 0u) << got;
      }
      EXPECT_TRUE(got.ends_with(back)) << got;
    }
  }
  if (ran == 0) GTEST_SKIP() << unavailable;
}

// `page` with the cells of `columns` from `column` on glyph line `line` inverted, as a match.
Page with_match(Page page, int line, int column, int columns) {
  for (int y = line * 16; y < line * 16 + 16; ++y) {
    for (int x = column * 8; x < (column + columns) * 8; ++x) {
      std::uint8_t& p = page.pixels[static_cast<std::size_t>(y * page.width + x)];
      p = p == 0 ? 7 : 0;
    }
  }
  return page;
}

// The reading tools through the window's own keys: a pattern typed over the status row and
// searched for from the first page lands on the second, pages turned unseen on the way; n finds
// no other and turns to the end, where the viewer then waits, and the page shown stays; a page
// number and '' go between pages kept.
TEST_F(VolmiWindow, SearchesAndJumpsThroughTheReadingTools) {
  std::string unavailable;
  if (!run_both("offscreen", "/t", "/ L i n e Space 3 0 Space Return n 1 g ' ' q",
                "space,space,space,q", unavailable)) {
    GTEST_SKIP() << unavailable;
  }
  const auto frame = [&](const char* name) {
    return window_testing::read_ppm(dump_dir() / (std::string(name) + ".ppm"));
  };
  const auto shot = [&](const char* name) {
    return testing_support::read_page(shot_dir() / (std::string(name) + ".png"));
  };
  // The first page, then the second with "Line 30 " inverted: no frame of a page in between.
  EXPECT_EQ(stems(dump_dir()), (std::set<std::string>{"001", "002", "004", "004-1", "004-2",
                                                      "004-3", "004-4", "last"}));
  const auto first = shot("001"), second = shot("002");
  ASSERT_TRUE(first && second);
  const Page found = with_match(*second, 5, 0, 8);
  const std::vector<std::pair<const char*, const Page*>> frames = {
      {"001", &*first}, {"002", &found}, {"004-2", &*first}, {"004-3", &*first}, {"004-4", &found}};
  for (const auto& [name, page] : frames) {
    SCOPED_TRACE(name);
    const auto f = frame(name);
    ASSERT_TRUE(f);
    EXPECT_EQ(compare(*f, *page), "");
  }
  // Not found: the page with the match stays, the viewer at the last page (its title says so).
  const std::map<std::string, std::string> title = titles(dump_dir());
  ASSERT_TRUE(title.count("004"));
  EXPECT_EQ(title.at("004").rfind("volmi \xE2\x80\x94 t.txt  page 2 of 4 ", 0), 0u)
      << title.at("004");
  EXPECT_TRUE(title.at("004").ends_with("(page 2 of 4, back)")) << title.at("004");
}

TEST_F(VolmiWindow, ExitMessagesPrintAsVolmiShotsWithNoWindowNeeded) {
  // No such video driver: a window would fail, so these runs show that none was opened.
  struct Case {
    std::vector<std::string> args;
    std::string hint;  // what volmi-window adds on standard error
  };
  const Case cases[] = {
      {{"missing.txt"}, "\nvolmi-window: missing.txt: No such file or directory\n"},
      {{}, "volmi-window: no FILE given; see volmi-window --help\n"},
      {{"t.txt", "/f=nowhere/"},
       "volmi-window: there is no nowhere/k1font16.fnt; volmi-mkfont makes the font files where "
       "volmi-window finds them without /f= (volmi-window --help tells where)\n"},
      {{"t.txt", "/e", "/t", "/m0", "/m1"},
       "volmi-window: at most three options follow FILE, not 4; see volmi-window --help\n"},
  };
  for (const auto& [args, hint] : cases) {
    const std::string what = args.empty() ? "no arguments" : args.back();
    const WindowRun w = run(args, "no-such-driver", "");
    const testing_support::ShotResult s = testing_support::run_shot({}, args, dir_.path());
    ASSERT_FALSE(w.timed_out) << what;
    EXPECT_FALSE(s.out.empty() && s.err.empty()) << what;
    EXPECT_EQ(w.status, s.status) << what;
    EXPECT_EQ(w.out, s.out) << what;
    EXPECT_EQ(w.err, s.err + hint) << what;
  }
  EXPECT_EQ(run({"missing.txt"}, "no-such-driver", "").err,
            "FILE NOT FOUND\nvolmi-window: missing.txt: No such file or directory\n");
}

TEST_F(VolmiWindow, MessagesShowTheControlBytesOfOutsideTextEscaped) {
  const WindowRun keys = run({"t.txt"}, "dummy", "x \x1b[31m");
  EXPECT_EQ(keys.status, 2);
  EXPECT_EQ(keys.err, "volmi-window: VOLMI_WINDOW_KEYS: malformed step '\\x1b[31m'\n");

  // Frames dumped into a directory that is not there.
  RunOptions options;
  options.cwd = dir_.path();
  const std::string missing = (dir_.path() / "\x1b[1m").string();
  options.env = {
      {"SDL_VIDEODRIVER", "dummy"}, {"VOLMI_WINDOW_KEYS", "q"}, {"VOLMI_WINDOW_DUMP", missing}};
  const WindowRun dump = window_testing::run_window({"t.txt"}, options);
  if (dump.err.starts_with(k_no_window)) GTEST_SKIP() << dump.err;
  EXPECT_EQ(dump.status, 1);
  EXPECT_TRUE(
      dump.err.starts_with("volmi-window: cannot write " + dir_.path().string() + "/\\x1b[1m/"))
      << dump.err;
  EXPECT_EQ(dump.err.find('\x1b'), std::string::npos);

  // A file name in the window's title.
  const std::string name = "t\x1b]0;x\x07\x9b\xff.txt";
  fs::copy_file(dir_.path() / "t.txt", dir_.path() / name);
  const WindowRun titled = run({name}, "offscreen", "q");
  if (titled.err.starts_with(k_no_window)) GTEST_SKIP() << titled.err;
  EXPECT_EQ(titled.status, 1);
  // Escaped, then where the page shown is.
  const std::string title = titles(dump_dir()).at("001");
  EXPECT_EQ(title.rfind("volmi \xE2\x80\x94 t\\x1b]0;x\\x07\\x9b\\xff.txt  page 1 ", 0), 0u)
      << title;
}

TEST_F(VolmiWindow, WithoutADisplayOneMessageAndStatus1) {
  const WindowRun w = run({"t.txt"}, "no-such-driver", "");
  ASSERT_FALSE(w.timed_out);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.out, "");
  EXPECT_TRUE(w.err.starts_with(k_no_window)) << w.err;
  EXPECT_TRUE(w.err.ends_with("; volmi runs in a terminal, volmi-shot writes PNG pages\n"));
  EXPECT_EQ(std::count(w.err.begin(), w.err.end(), '\n'), 1);
  EXPECT_TRUE(fs::is_empty(dump_dir()));
}

TEST_F(VolmiWindow, WithoutDisplayOrDriverOneMessageAtOnce) {
  // Unset for SDL: SDL_VIDEODRIVER empty, no display named. A dead display: SDL would fall back
  // to its offscreen driver, and the window would wait for keys nobody can type.
  const struct {
    const char *display, *reason;
  } cases[] = {
      {"", "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {":4093", "no display answered (DISPLAY=:4093, WAYLAND_DISPLAY=): x11 not available"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env = {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}};
    options.limit = std::chrono::seconds(10);
    const WindowRun w = run({"t.txt"}, "", "", options);
    ASSERT_FALSE(w.timed_out) << c.display;
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.err, std::string(k_no_window) + c.reason +
                         "; volmi runs in a terminal, volmi-shot writes PNG pages\n");
    EXPECT_TRUE(fs::is_empty(dump_dir()));
  }
}

// An X display on TCP that takes connections and never answers them; `connected` appears when
// the first one is taken.
class SilentDisplay {
 public:
  explicit SilentDisplay(fs::path connected) : connected_(std::move(connected)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (number_ = 100; number_ < 1000; ++number_) {  // display N listens on port 6000 + N
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + number_));
      if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    }
    if (number_ == 1000 || ::listen(fd_, 4) != 0) return;
    accepting_ = std::thread([this] {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::ofstream(connected_) << "";
      held_ = client;  // open, unanswered, until the test ends
    });
  }
  ~SilentDisplay() {
    ::shutdown(fd_, SHUT_RDWR);
    if (accepting_.joinable()) accepting_.join();
    if (held_ >= 0) ::close(held_);
    ::close(fd_);
  }
  bool listening() const { return accepting_.joinable(); }
  std::string name() const { return "127.0.0.1:" + std::to_string(number_); }

 private:
  fs::path connected_;
  int fd_ = -1, held_ = -1, number_ = 0;
  std::thread accepting_;
};

TEST_F(VolmiWindow, ADisplayThatNeverAnswersIsGivenUpOrEndedByOneSignal) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "SIGTERM while it connects" : "no signal");
    const fs::path connected = dir_.path() / "connected";
    fs::remove(connected);
    SilentDisplay display(connected);
    ASSERT_TRUE(display.listening());
    RunOptions options;
    options.env = {{"DISPLAY", display.name()}, {"WAYLAND_DISPLAY", ""}};
    if (signalled) options.signal_when = connected;
    const WindowRun w = run({"t.txt"}, "", "", options);
    ASSERT_FALSE(w.timed_out);
    EXPECT_EQ(w.signalled, signalled);
    if (signalled) {
      EXPECT_EQ(w.status, 128 + SIGTERM);
      EXPECT_EQ(w.err, "");
    } else {
      EXPECT_EQ(w.status, 1);
      EXPECT_EQ(w.err, std::string(k_no_window) +
                           "the display did not answer within 5 s (DISPLAY=" + display.name() +
                           ", WAYLAND_DISPLAY=); volmi runs in a terminal, volmi-shot writes PNG "
                           "pages\n");
    }
  }
}

TEST_F(VolmiWindow, ClosingTheWindowEndsWithStatus1) {
  const WindowRun w = run({"t.txt", "/e"}, "offscreen", "x close");
  if (w.err.starts_with(k_no_window)) GTEST_SKIP() << w.err;
  ASSERT_FALSE(w.timed_out);
  EXPECT_EQ(w.status, 1);
  EXPECT_FALSE(w.signalled);
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(stems(dump_dir()), (std::set<std::string>{"001", "002"}));
}

// A text from a pipe that goes quiet: the page drawn so far is shown, the title says that volmi
// waits, and Q ends it as the viewer's Q does, with no more of the text come.
TEST_F(VolmiWindow, APipeThatGoesQuietIsShownAndQEndsIt) {
  const fs::path fifo = dir_.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // the pipe stays open meanwhile
  ASSERT_GE(writer, 0);
  const std::string line = "\x82\xA0 text that stops here\r\n";
  ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  const WindowRun w = run({"pipe"}, "offscreen", "q");
  ::close(writer);
  if (w.err.starts_with(k_no_window)) GTEST_SKIP() << w.err;
  ASSERT_FALSE(w.timed_out);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err, "");
  // The last frame, as Q leaves the window, has the title of before.
  EXPECT_EQ(stems(dump_dir()), (std::set<std::string>{"waiting", "last"}));
  EXPECT_EQ(titles(dump_dir())["waiting"], "volmi \u2014 pipe (waiting for input)");
  EXPECT_EQ(titles(dump_dir())["last"], "volmi \u2014 pipe");
}

TEST_F(VolmiWindow, SignalsEndItAsTheyWouldWithTheWindowGivenBack) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove_all(dump_dir());
    RunOptions options;
    options.signal_when = dump_dir() / "002.ppm";
    options.signal = signal;
    const WindowRun w = run({"t.txt"}, "offscreen", "x", options);
    if (w.err.starts_with(k_no_window)) GTEST_SKIP() << w.err;
    ASSERT_FALSE(w.timed_out);
    EXPECT_TRUE(w.signalled);
    EXPECT_EQ(w.status, 128 + signal);
    EXPECT_EQ(w.err, "");
  }
}

TEST_F(VolmiWindow, FindsTheFontFilesInTheUsersDataDirectory) {
  // From a directory without font files, with the user's data directory holding them.
  dir_.write("data/volmi/k1font16.fnt", testing_support::indexed_font_file(4418));
  fs::create_directories(dir_.path() / "empty");
  fs::create_directories(dump_dir());
  RunOptions options;
  options.cwd = dir_.path() / "empty";
  options.env = {{"SDL_VIDEODRIVER", "offscreen"},
                 {"VOLMI_WINDOW_KEYS", "q"},
                 {"VOLMI_WINDOW_DUMP", dump_dir().string()},
                 {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                 {"XDG_DATA_DIRS", (dir_.path() / "system").string()}};
  const WindowRun w = window_testing::run_window({"../t.txt", "/t"}, options);
  if (w.err.starts_with(k_no_window)) GTEST_SKIP() << w.err;
  ASSERT_FALSE(w.timed_out);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.out.find("CAN NOT OPEN"), std::string::npos);
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(stems(dump_dir()), (std::set<std::string>{"001", "last"}));  // a page, then q
}

}  // namespace
