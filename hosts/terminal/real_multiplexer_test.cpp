// volmi inside the real tmux and screen, started detached (no X needed): each answers the probe
// itself; volmi names it in its one line and leaves tmux's pane title alone.
// Skips when tmux or screen is missing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testing/shot_runner.h"
#include "testing/terminal/image_oracle.h"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using testing::output_of;
using testing_support::TempDir;

std::string volmi_binary() {
  const char* bin = std::getenv("VOLMI_BIN");
  return std::filesystem::absolute(std::string(bin ? bin : "build") + "/hosts/terminal/volmi");
}

class RealMultiplexer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
    dir_.write("t.txt", "Line 1\r\nLine 2\r\n");
    name_ = "volmi-test-" + std::to_string(::getpid());
  }

  // A script for the multiplexer's window: volmi with `settings`, its status and messages kept;
  // then it stays open for a look at the window.
  std::string script(const std::string& settings) const {
    const std::string d = dir_.path().string();
    return dir_
        .write("run.sh", "cd '" + d + "'\nunset DISPLAY WAYLAND_DISPLAY VOLMI_GRAPHICS\n" +
                             settings + " '" + volmi_binary() + "' t.txt /f=" + d +
                             "/ 2> err.txt\necho $? > status.txt\nsleep 30\n")
        .string();
  }

  bool wait_for_status() const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!file("status.txt").empty()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string file(const std::string& name) const { return testing::read_file(dir_.path() / name); }

  TempDir dir_;
  std::string name_;
};

TEST_F(RealMultiplexer, Tmux) {
  if (!testing::have_program("tmux")) GTEST_SKIP() << "tmux is not installed";
  int run = 0;
  for (const char* settings : {"", "VOLMI_GRAPHICS=kitty", "VOLMI_GRAPHICS=sixel"}) {
    SCOPED_TRACE(settings);
    // A server of its own each time: one just killed may still be going.
    const std::string tmux = "tmux -L " + name_ + "-" + std::to_string(++run) + " -f /dev/null ";
    ASSERT_EQ(
        std::system((tmux + "new-session -d -x 100 -y 30 'sh " + script(settings) + "'").c_str()),
        0);
    const bool ended = wait_for_status();
    const std::string title = output_of(tmux + "display-message -p '#{pane_title}'");
    const std::string version = output_of("tmux -V");
    std::system((tmux + "kill-server").c_str());
    ASSERT_TRUE(ended);
    EXPECT_EQ(file("status.txt"), "1\n");
    // "tmux 3.3a" as tmux -V says it; tmux 3.4 and later may be built to draw sixel.
    if (version.starts_with("tmux 3.3")) {
      EXPECT_EQ(file("err.txt"), "volmi: " + version.substr(0, version.find('\n')) +
                                     " passes no images: run volmi outside tmux, or make PNG "
                                     "pages with volmi-shot\n");
    }
    EXPECT_EQ(title.find("Gi="), std::string::npos) << title;
    std::filesystem::remove(dir_.path() / "status.txt");
  }
}

TEST_F(RealMultiplexer, Screen) {
  if (!testing::have_program("screen")) GTEST_SKIP() << "screen is not installed";
  ASSERT_EQ(std::system(("screen -dmS " + name_ + " sh " + script("")).c_str()), 0);
  const bool ended = wait_for_status();
  std::system(("screen -S " + name_ + " -X quit").c_str());
  ASSERT_TRUE(ended);
  EXPECT_EQ(file("status.txt"), "1\n");
  EXPECT_EQ(file("err.txt"),
            "volmi: screen passes no images: run volmi outside screen, or make PNG pages with "
            "volmi-shot\n");
}

}  // namespace
}  // namespace terminal
