// The prompt's line input on a real pseudo-terminal: what a read returns for each way a line
// ends, the erase key on a UTF-8 character, and an echo that never moves to another row.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/raw_mode.h"

namespace terminal {
namespace {

// Everything `fd` has to read within a moment.
std::string drain(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) return out;
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n <= 0) return out;
    out.append(bytes, static_cast<std::size_t>(n));
  }
}

TEST(LineInput, ALineEndsAtEnterEscOrCtrlCAndEchoesInPlace) {
  const struct {
    const char* name;
    std::string typed;
    std::string read;  // what one read of the line gives
  } cases[] = {
      {"Enter ends it, CR kept", "needle\r", "needle\r"},
      {"Esc ends it", "nee\x1b", "nee\x1b"},
      {"Ctrl-C ends it and is not read", "nee\x03", "nee"},
      {"the erase key takes a whole UTF-8 character",
       "a\xE7\x8C\xAB\x7F"
       "b\r",
       "ab\r"},
      {"Ctrl-Z and Ctrl-\\ are characters, not signals", "\x1a\x1c\r", "\x1a\x1c\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios original{};
    ASSERT_EQ(::tcgetattr(slave, &original), 0);
    original.c_cc[VERASE] = 0x7F;
    const termios line = line_input_mode(original);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &line), 0);
    ASSERT_EQ(::write(master, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    char bytes[256];
    const ssize_t n = ::read(slave, bytes, sizeof bytes);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(n)), c.read);
    // The echo: printable text and ^X for control characters, never a line feed.
    const std::string echo = drain(master);
    EXPECT_EQ(echo.find('\n'), std::string::npos) << echo;
    EXPECT_EQ(echo.find('\x1b'), std::string::npos) << echo;
    ::close(slave);
    ::close(master);
  }
}

}  // namespace
}  // namespace terminal
