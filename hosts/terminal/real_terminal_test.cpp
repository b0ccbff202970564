// volmi in real terminals under Xvfb: the window shows exactly volmi-shot's page at each key,
// keys typed with xdotool act as in volmi-shot, and the terminal is given back at the end.
// Skips when Xvfb, the terminal, xdotool or ImageMagick's import are missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "testing/shot_runner.h"
#include "testing/terminal/image_oracle.h"
#include "testing/x_server.h"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using namespace terminal::testing;
using testing_support::TempDir;

struct Case {
  const char* name;
  const char* terminal;             // "xterm", "mlterm" or "kitty"
  const char* mode;                 // the viewer's mode option, "" for mode 6
  int window_width, window_height;  // kitty's; xterm's and mlterm's are 100 × 30 cells
  int x_scale, y_scale;
  bool terminal_enlarges = false;  // kitty scales the page itself (c=, r=)
};

const Case k_cases[] = {
    {"xterm_sixel_mode6", "xterm", "", 0, 0, 1, 2},
    {"xterm_sixel_400", "xterm", "/t", 0, 0, 1, 1},
    // mlterm's own background is white: the page's black must be painted over it.
    {"mlterm_sixel_400", "mlterm", "/t", 0, 0, 1, 1},
    {"kitty_mode6", "kitty", "", 1000, 600, 1, 2, true},
    {"kitty_350", "kitty", "/e", 1000, 600, 1, 1},
    {"kitty_400_scaled", "kitty", "/t", 1400, 900, 2, 2, true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// One key as xdotool names it and as volmi-shot does.
struct Key {
  const char* xdotool;
  const char* shot;
};
const Key k_keys[] = {{"space", "space"},
                      {"ctrl+s", "ctrl-s"},
                      {"ctrl+c", "ctrl-c"},
                      {"space", "space"},
                      {"shift+q", "Q"}};

std::string bin_dir() {
  const char* bin = std::getenv("VOLMI_BIN");
  return bin ? bin : "build";
}

// A Shift-JIS text of several pages: ASCII and double-byte characters on each line.
std::string sample_text() {
  std::string text;
  for (int line = 1; line <= 150; ++line) {
    text += "Line " + std::to_string(line) + ": ";
    for (int i = 0; i < 12 + line % 9; ++i) {
      text += static_cast<char>(0x88 + (line + i) % 8);
      text += static_cast<char>(0x9F + (line * 7 + i * 3) % 90);
    }
    text += " abc\r\n";
  }
  return text;
}

// A process in a process group of its own, killed with its group when the test ends.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }
  // Runs argv with `display` set; `keep_fd` stays open in the child.
  void start(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != keep_fd) ::close(fd);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

int run(const std::string& command) {
  return std::system(command.c_str());
}

class RealTerminal : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool", "import", "bash", GetParam().terminal}) {
      if (!have_program(program)) GTEST_SKIP() << program << " is not installed";
    }
    volmi_ = bin_dir() + "/hosts/terminal/volmi";
    ASSERT_EQ(::access(volmi_.c_str(), X_OK), 0) << volmi_;
    dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    dir_.write("sample.txt", sample_text());
    const std::string d = dir_.path().string();
    // The terminal runs this shell script: volmi, then what a person would check afterwards.
    // It first waits until the terminal answers DA1, so that a terminal still starting up
    // (kitty under a software renderer) does not miss volmi's probe; the modes are recorded
    // after that, once the terminal has also set its size (mlterm does so late).
    dir_.write("run.sh", "cd '" + d + "'\nsaved=$(stty -g)\n" +
                             "stty -icanon -echo min 1\nprintf '\\033[c'\n" +
                             "IFS= read -r -t 10 -d c _\nstty \"$saved\"\nstty -a > before.txt\n" +
                             "VOLMI_TRACE='" + d + "/trace.txt' '" + volmi_ + "' sample.txt " +
                             GetParam().mode + " /f=" + d +
                             "/\necho $? > status.txt\nstty -a > after.txt\n"
                             "read line\necho \"$line\" > typed.txt\nsleep 60\n");

    xvfb_.emplace("1600x1200x24");
    display_ = xvfb_->display();
    if (display_.empty()) GTEST_SKIP() << "Xvfb did not start";

    if (std::string(GetParam().terminal) == "xterm") {
      terminal_.start({"xterm", "-ti", "vt340", "-fn", "10x20", "-geometry", "100x30+0+0", "-xrm",
                       "XTerm*numColorRegisters: 256", "-e", "bash", d + "/run.sh"},
                      display_);
    } else if (std::string(GetParam().terminal) == "mlterm") {
      terminal_.start({"mlterm", "--sbmod=none", "-g", "100x30+0+0", "-e", "bash", d + "/run.sh"},
                      display_);
    } else {
      terminal_.start({"kitty", "--config", "NONE", "-o", "font_size=12", "-o",
                       "initial_window_width=" + std::to_string(GetParam().window_width), "-o",
                       "initial_window_height=" + std::to_string(GetParam().window_height), "-o",
                       "remember_window_size=no", "bash", d + "/run.sh"},
                      display_);
    }
  }

  std::string file(const std::string& name) const { return testing::read_file(dir_.path() / name); }

  // Waits until volmi has shown a frame and sent nothing more for a while.
  bool wait_for_quiet_screen() const {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    return wait_until(
        [&] {
          const std::string trace = file("trace.txt");
          if (trace != last) {
            last = trace;
            since = std::chrono::steady_clock::now();
            return false;
          }
          return frame_count(trace) > 0 && std::chrono::steady_clock::now() - since > 500ms;
        },
        10s);
  }

  static std::size_t frame_count(const std::string& trace) {
    std::size_t n = 0;
    for (std::size_t at = trace.find("frame "); at != std::string::npos;
         at = trace.find("frame ", at + 1)) {
      ++n;
    }
    return n;
  }

  // The page volmi-shot shows after `keys` keys, enlarged as the terminal shows it.
  RgbImage expected_page(std::size_t keys) const {
    std::string list;
    for (std::size_t i = 0; i < keys; ++i) list += std::string(i ? "," : "") + k_keys[i].shot;
    std::vector<std::string> shot_args{"--out", (dir_.path() / "shot").string()};
    if (!list.empty()) shot_args.insert(shot_args.end(), {"--keys", list});
    std::vector<std::string> viewer_args{"sample.txt"};
    if (*GetParam().mode) viewer_args.emplace_back(GetParam().mode);
    viewer_args.push_back("/f=" + dir_.path().string() + "/");
    const testing_support::ShotResult shot =
        testing_support::run_shot(shot_args, viewer_args, dir_.path());
    EXPECT_EQ(shot.status, 3) << "volmi-shot did not reach a wait after " << keys << " keys";
    const IndexedImage page = read_indexed_png(dir_.path() / "shot" / "last.png");
    std::filesystem::remove_all(dir_.path() / "shot");
    return expected_image(page.pixels, page.width, GetParam().x_scale, GetParam().y_scale,
                          page.width * GetParam().x_scale, page.height * GetParam().y_scale);
  }

  // The window's pixels where the image is: found within the first few pixels (the window's
  // border), compared exactly.
  std::string compare_screen(const RgbImage& expected) const {
    const std::filesystem::path shot = dir_.path() / "screen.png";
    if (run("import -display " + display_ + " -window root " + shot.string()) != 0) {
      return "import failed";
    }
    const RgbImage screen = snapped_to_palette(read_png(shot));
    std::string best = "no image found";
    std::size_t fewest = SIZE_MAX;
    for (int oy = 0; oy <= 12; ++oy) {
      for (int ox = 0; ox <= 12; ++ox) {
        if (ox + expected.width > screen.width || oy + expected.height > screen.height) continue;
        std::size_t wrong = 0;
        for (int y = 0; y < expected.height && wrong < fewest; ++y) {
          for (int x = 0; x < expected.width; ++x) {
            wrong += screen.at(ox + x, oy + y) != expected.at(x, y);
          }
        }
        if (wrong == 0) return "";
        if (wrong < fewest) {
          fewest = wrong;
          best = std::to_string(wrong) + " pixels differ at best (offset " + std::to_string(ox) +
                 "," + std::to_string(oy) + ")";
        }
      }
    }
    return best;
  }

  void type(const char* key) const {
    run("DISPLAY=" + display_ + " xdotool mousemove 300 200 key " + key);
  }

  TempDir dir_;
  std::string volmi_;
  std::string display_;
  std::optional<testing_support::XServer> xvfb_;
  Child terminal_;
};

// The frames the trace records from offset `from` on, and how long the last one's page took to
// draw (ms).
std::pair<std::size_t, double> frames_since(const std::string& trace, std::size_t from) {
  std::size_t n = 0;
  double drawn = 0;
  for (std::size_t at = trace.find("\nframe ", from); at != std::string::npos;
       at = trace.find("\nframe ", at + 1)) {
    ++n;
    const std::size_t d = trace.find("drawn in ", at);
    if (d != std::string::npos) drawn = std::atof(trace.c_str() + d + 9);
  }
  return {n, drawn};
}

TEST_P(RealTerminal, ShowsTheShotPagesAndGivesTheTerminalBack) {
  const std::size_t steps = std::size(k_keys);
  std::size_t seen = 0;  // of the trace
  for (std::size_t i = 0; i + 1 < steps; ++i) {
    SCOPED_TRACE("after " + std::to_string(i) + " keys");
    ASSERT_TRUE(wait_for_quiet_screen()) << file("trace.txt");
    EXPECT_EQ(compare_screen(expected_page(i)), "");
    // One frame for the key (none if it changed nothing), unless drawing took so long that
    // its progress was shown.
    const std::string trace = file("trace.txt");
    const auto [frames, drawn_ms] = frames_since(trace, seen);
    if (drawn_ms < 16) {
      EXPECT_LE(frames, 1u) << trace;
    }
    seen = trace.size() - 1;
    EXPECT_EQ(file("trace.txt").find("(enlarged by the terminal)") != std::string::npos,
              GetParam().terminal_enlarges)
        << file("trace.txt");
    type(k_keys[i].xdotool);
    std::this_thread::sleep_for(200ms);  // a key that changes nothing sends no frame
  }
  type(k_keys[steps - 1].xdotool);  // Q at the prompt ends volmi
  ASSERT_TRUE(wait_until([&] { return !file("status.txt").empty(); }, 10s)) << file("trace.txt");
  EXPECT_EQ(file("status.txt"), "1\n");
  EXPECT_EQ(file("after.txt"), file("before.txt"));
  // The shell reads a line as usual: echo and line editing are back.
  type("h i Return");
  ASSERT_TRUE(wait_until([&] { return !file("typed.txt").empty(); }, 10s));
  EXPECT_EQ(file("typed.txt"), "hi\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminal, ::testing::ValuesIn(k_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace terminal
