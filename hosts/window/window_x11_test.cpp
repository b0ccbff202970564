// volmi-window on an X server (Xvfb, no window manager): a window destroyed or killed by another
// client ends volmi as closing it does, quietly; a window shrunk below the page shows it reduced.
// Skips when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "testing/shot_runner.h"
#include "testing/window_runner.h"
#include "testing/x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null").c_str()) == 0;
}

class VolmiWindowX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool"}) {
      if (!have(program)) GTEST_SKIP() << program << " is not installed";
    }
    if (x_.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    std::string text;
    for (int line = 1; line <= 100; ++line) text += "Line " + std::to_string(line) + "\r\n";
    dir_.write("t.txt", text);
    fs::create_directories(dir_.path() / "dump");
  }

  // Starts volmi-window on the X server, the window system choosing as it would for a user.
  std::future<ProcessResult> start(const std::string& mode) {
    ProcessOptions options;
    options.cwd = dir_.path();
    options.env = {{"DISPLAY", x_.display()},
                   {"SDL_VIDEODRIVER", ""},
                   {"LIBGL_ALWAYS_SOFTWARE", "1"},
                   {"VOLMI_WINDOW_DUMP", (dir_.path() / "dump").string()}};
    return std::async(std::launch::async, [options, mode] {
      return window_testing::run_window({"t.txt", mode}, options);
    });
  }

  // What `command`, an xdotool command line, prints.
  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env = {{"DISPLAY", x_.display()}};
    options.limit = 10s;
    return testing_support::run_process(argv, options).out;
  }

  // The id of volmi's window once it shows its first page; "" if it never does.
  std::string window_id() const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(dir_.path() / "dump" / "001.ppm")) {
        std::string id = xdotool({"search", "--name", "^volmi"});
        if (!id.empty()) return id.substr(0, id.find('\n'));
      }
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

  // The window's size as xdotool reports it, "WxH".
  std::string geometry(const std::string& id) const {
    const std::string out = xdotool({"getwindowgeometry", id});
    const std::size_t at = out.find("Geometry: ");
    if (at == std::string::npos) return "";
    return out.substr(at + 10, out.find('\n', at) - at - 10);
  }

  testing_support::XServer x_;
  testing_support::TempDir dir_;
};

TEST_F(VolmiWindowX11, ADestroyedWindowEndsVolmiAsClosingItDoes) {
  // windowclose destroys the window under SDL; windowkill breaks volmi's connection to the server.
  for (const char* how : {"windowclose", "windowkill"}) {
    SCOPED_TRACE(how);
    fs::remove_all(dir_.path() / "dump");
    fs::create_directories(dir_.path() / "dump");
    auto run = start("/e");
    const std::string id = window_id();
    if (id.empty()) FAIL() << "no window: " << run.get().err << (x_.running() ? "" : "Xvfb ended");
    xdotool({how, id});
    const ProcessResult r = run.get();
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
  }
}

// Shrunk below the page, the window keeps its size and shows the page reduced, which its title
// says; grown again, the plain title is back.
TEST_F(VolmiWindowX11, AWindowShrunkBelowThePageShowsItReduced) {
  struct Case {
    const char* mode;
    const char* smaller;  // what another client asks for
    const char* size;     // what the window is then
    const char* exact;    // the window size that shows the page exactly
  };
  for (const Case& c : {Case{"/t", "300 200", "300x200", "640\u00d7400"},
                        Case{"/e", "900 100", "900x100", "640\u00d7350"}}) {
    SCOPED_TRACE(c.mode);
    fs::remove_all(dir_.path() / "dump");
    fs::create_directories(dir_.path() / "dump");
    auto run = start(c.mode);
    const std::string id = window_id();
    if (id.empty()) FAIL() << "no window: " << run.get().err << (x_.running() ? "" : "Xvfb ended");
    const std::string title = xdotool({"getwindowname", id});
    const std::string smaller = c.smaller;
    xdotool({"windowsize", id, smaller.substr(0, smaller.find(' ')),
             smaller.substr(smaller.find(' ') + 1)});
    ASSERT_FALSE(title.empty());
    const std::string reduced =
        title.substr(0, title.size() - 1) + " (reduced: " + c.exact + " pixels show it exactly)\n";
    std::string now;
    for (int i = 0; i < 100 && (now = xdotool({"getwindowname", id})) != reduced; ++i)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(now, reduced);
    EXPECT_EQ(geometry(id), c.size);
    xdotool({"windowsize", id, "1000", "800"});
    for (int i = 0; i < 100 && (now = xdotool({"getwindowname", id})) != title; ++i)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(now, title);
    xdotool({"windowclose", id});
    const ProcessResult r = run.get();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
