/*
 * Runs the viewer in a real terminal program on a virtual X display and reads back what appears
 * there. start() writes the sample, the font and a shell script into a temporary directory and
 * launches the terminal on that script; from then on test and script talk through files in the
 * directory, such as go, trace.txt and status.txt. Input goes in through xdotool, and screenshots
 * come out through import to be compared with an expected image. The other calls rely on the
 * display, files and process that a successful start() leaves.
 */
#include "testing/terminal/terminal_under_x.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace terminal::testing {
namespace {

using namespace std::chrono_literals;

std::string bin_dir() {
  const char* bin = std::getenv("VOLMI_BIN");
  return bin ? bin : "build";
}

int run(const std::string& command) {
  return std::system(command.c_str());
}

// Runs argv in a process group of its own with DISPLAY set.
pid_t start_process(const std::vector<std::string>& argv, const std::string& display) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Closes the descriptors inherited from the test, and `null` itself, so that the terminal
    // keeps none of the test's pipes open.
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // Parent and child both set the group, so it exists whichever runs first and the destructor can
  // signal it as a whole. A failed exec still gives a valid pid here; wait_for_window then reports
  // status 127.
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

}  // namespace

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

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last check, so that a change during the final sleep still counts and a limit of zero tests
  // the condition once.
  return done();
}

TerminalUnderX::~TerminalUnderX() {
  // Without a child the negated pid would aim elsewhere: kill with 0 signals the test's own
  // process group.
  if (terminal_ <= 0) return;
  ::kill(-terminal_, SIGKILL);
  ::waitpid(terminal_, nullptr, 0);
}

std::string TerminalUnderX::start(const Launch& launch) {
  launch_ = launch;
  for (const std::string& program : {std::string("Xvfb"), std::string("xdotool"),
                                     std::string("import"), std::string("bash"), launch.terminal}) {
    if (!have_program(program)) return program + " is not installed";
  }
  volmi_ = bin_dir() + "/hosts/terminal/volmi";
  if (::access(volmi_.c_str(), X_OK) != 0) return volmi_ + " is not built";
  dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  dir_.write("sample.txt", sample_text());
  // Without hold the go file exists before the script runs, so the script never pauses for it;
  // with hold the test must call go() itself.
  if (!launch.hold) go();
  const std::string d = dir_.path().string();
  // The script asks the terminal for its device attributes and reads up to the reply's final c,
  // for at most 10 s, so that the viewer meets a terminal that is already answering; -icanon is
  // needed because the reply has no newline. The stty dumps let a test compare the modes before
  // and after, status.txt appears once the viewer ends, typed.txt holds the line the shell reads
  // next, and the last sleep keeps the window open.
  dir_.write("run.sh", "cd '" + d + "'\nprintf '\\033]2;" + k_user_title +
                           "\\007'\nsaved=$(stty -g)\n" +
                           "stty -icanon -echo min 1\nprintf '\\033[c'\n" +
                           "IFS= read -r -t 10 -d c _\nstty \"$saved\"\n" +
                           "while [ ! -e go ]; do sleep 0.05; done\n" +
                           "stty -a > before.txt\nstty size > size.txt\n" + "VOLMI_TRACE='" + d +
                           "/trace.txt' '" + volmi_ + "' sample.txt " + launch.mode + " /f=" + d +
                           "/\necho $? > status.txt\nstty -a > after.txt\n"
                           "read line\necho \"$line\" > typed.txt\nsleep 60\n");

  xvfb_.emplace(launch.screen);
  display_ = xvfb_->display();
  if (display_.empty()) return "Xvfb did not start";
  const std::string script = d + "/run.sh";
  if (launch.terminal == "xterm" && launch.xterm_defaults) {
    terminal_ = start_process(
        {"xterm", "-ti", "vt340", "-geometry", "80x24+0+0", "-e", "bash", script}, display_);
  } else if (launch.terminal == "xterm") {
    // 100×30 cells of 10×20 make a text area of 1000×600 pixels, which the graphics limit of
    // 2000×2000 leaves room for.
    terminal_ = start_process({"xterm", "-ti", "vt340", "-fn", "10x20", "-geometry", "100x30+0+0",
                               "-xrm", "XTerm*numColorRegisters: 256", "-xrm",
                               "XTerm*maxGraphicSize: 2000x2000", "-e", "bash", script},
                              display_);
  } else if (launch.terminal == "mlterm") {
    terminal_ = start_process({"mlterm", "--sbmod=none", "-g", "100x30+0+0", "-e", "bash", script},
                              display_);
  } else {
    // Every other terminal name ends up here. The user's configuration and the remembered window
    // size are switched off, since either could override the requested size.
    terminal_ = start_process({"kitty", "--config", "NONE", "-o", "font_size=12", "-o",
                               "initial_window_width=" + std::to_string(launch.kitty_width), "-o",
                               "initial_window_height=" + std::to_string(launch.kitty_height), "-o",
                               "remember_window_size=no", "bash", script},
                              display_);
  }
  return terminal_ > 0 ? "" : "the terminal did not start";
}

void TerminalUnderX::go() const {
  dir_.write("go", "");
}

std::string TerminalUnderX::file(const std::string& name) const {
  return read_file(dir_.path() / name);
}

std::size_t TerminalUnderX::frame_count(const std::string& trace) {
  std::size_t n = 0;
  for (std::size_t at = trace.find("frame "); at != std::string::npos;
       at = trace.find("frame ", at + 1)) {
    ++n;
  }
  return n;
}

// Quiet means that the trace holds a frame and has not changed for over 500 ms; each change
// restarts that clock. The frame condition matters at the start, when an absent trace equals the
// empty `last` and would otherwise pass as quiet.
bool TerminalUnderX::wait_for_quiet_screen() const {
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

// stty prints rows first, so "30 100" becomes {100, 30}; before size.txt is written the result is
// {0, 0}.
std::pair<int, int> TerminalUnderX::cells() const {
  int rows = 0, columns = 0;
  std::istringstream(file("size.txt")) >> rows >> columns;
  return {columns, rows};
}

std::pair<int, int> TerminalUnderX::cell_size() const {
  const std::string trace = file("trace.txt");
  int width = 0, height = 0;
  const std::size_t at = trace.find("cell ");
  if (at != std::string::npos) std::sscanf(trace.c_str() + at, "cell %dx%d", &width, &height);
  if (width <= 0 || height <= 0) return {10, 20};  // xterm's -fn 10x20, which answers no CSI 16t
  return {width, height};
}

IndexedImage TerminalUnderX::shot_page(const std::string& keys) const {
  const std::filesystem::path out = dir_.path() / "shot";
  std::vector<std::string> shot_args{"--out", out.string()};
  if (!keys.empty()) shot_args.insert(shot_args.end(), {"--keys", keys});
  std::vector<std::string> viewer_args{"sample.txt"};
  // An empty mode vanishes from the script's unquoted command line, but here it would be passed on
  // as an empty argument.
  if (!launch_.mode.empty()) viewer_args.push_back(launch_.mode);
  viewer_args.push_back("/f=" + dir_.path().string() + "/");
  const testing_support::ShotResult shot =
      testing_support::run_shot(shot_args, viewer_args, dir_.path());
  IndexedImage page;
  if (shot.status == 3) page = read_indexed_png(out / "last.png");  // 3: ended at a wait
  std::filesystem::remove_all(out);
  return page;
}

RgbImage TerminalUnderX::screen() const {
  const std::filesystem::path shot = dir_.path() / "screen.png";
  if (run("import -display " + display_ + " -window root " + shot.string()) != 0) return {};
  // Keeping a copy is optional: the error_code overloads swallow a failed copy, so it can't fail
  // the test.
  if (const char* keep = std::getenv("VOLMI_TEST_SHOTS"); keep != nullptr && *keep != '\0') {
    std::error_code error;
    std::filesystem::create_directories(keep, error);
    std::filesystem::copy_file(
        shot,
        std::filesystem::path(keep) / (launch_.name + "-" + std::to_string(++shots_) + ".png"),
        std::filesystem::copy_options::overwrite_existing, error);
  }
  return read_png(shot);
}

std::string TerminalUnderX::compare_screen(const RgbImage& expected, std::pair<int, int>* offset,
                                           const std::vector<std::uint32_t>* colours,
                                           RgbImage* taken) const {
  const RgbImage raw = screen();
  if (taken != nullptr) *taken = raw;
  const RgbImage shown = colours != nullptr ? snapped_to(raw, *colours) : snapped_to_palette(raw);
  if (shown.width == 0) return "import failed";
  std::string best = "no image found";
  std::size_t fewest = SIZE_MAX;
  // The terminal's border shifts the image by an amount that is not known here, so each offset
  // from 0 to 12 is tried both ways.
  for (int oy = 0; oy <= 12; ++oy) {
    for (int ox = 0; ox <= 12; ++ox) {
      if (ox + expected.width > shown.width || oy + expected.height > shown.height) continue;
      std::size_t wrong = 0;
      // An offset is given up after the row in which it reaches the fewest mismatches so far.
      // `fewest` is at least 1 here, so zero mismatches means that the whole image was compared.
      for (int y = 0; y < expected.height && wrong < fewest; ++y) {
        for (int x = 0; x < expected.width; ++x) {
          wrong += shown.at(ox + x, oy + y) != expected.at(x, y);
        }
      }
      if (wrong == 0) {
        if (offset != nullptr) *offset = {ox, oy};
        return "";
      }
      if (wrong < fewest) {
        fewest = wrong;
        best = std::to_string(wrong) + " pixels differ at best (offset " + std::to_string(ox) +
               "," + std::to_string(oy) + ")";
      }
    }
  }
  return best;
}

// The arguments pass through a shell, so they may hold a pipe. Trailing newlines go so that a
// window id can be put into the next command.
std::string TerminalUnderX::xdotool(const std::string& arguments) const {
  std::string out = output_of("DISPLAY=" + display_ + " xdotool " + arguments);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// start() runs no window manager, so the pointer is first moved over the window to direct the keys
// there.
void TerminalUnderX::type(const std::string& keys) const {
  xdotool("mousemove 300 200 key " + keys);
}

void TerminalUnderX::click(int button) const {
  xdotool("mousemove 300 200 click " + std::to_string(button));
}

std::string TerminalUnderX::wait_for_window() const {
  // Generous: a terminal on a loaded machine can take seconds to map its first window.
  if (wait_until([&] { return !window_title().empty(); }, 30s)) return "";
  int status = 0;
  // WNOHANG returns at once, with 0 while the terminal still runs. Death by a signal is reported
  // as shells do: signal 9 gives 128 + 9 = 137.
  if (::waitpid(terminal_, &status, WNOHANG) == terminal_) {
    return launch_.terminal + " ended with status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return launch_.terminal + " runs but shows no window within 30 s (Xvfb " +
         (xvfb_ && xvfb_->running() ? "running" : "gone") + ")";
}

// The size is in pixels, not cells. The call does not wait for the terminal to redraw.
void TerminalUnderX::resize(int width, int height) const {
  const std::string window = xdotool("search --class " + launch_.terminal + " | head -1");
  xdotool("windowsize " + window + " " + std::to_string(width) + " " + std::to_string(height));
}

// While no window matches, the title comes back empty, which is what wait_for_window polls for.
std::string TerminalUnderX::window_title() const {
  const std::string window = xdotool("search --class " + launch_.terminal + " | head -1");
  return xdotool("getwindowname " + window);
}

}  // namespace terminal::testing
