// Test support: a program that presents a page on its terminal as volmi does, then reports each
// key it reads ("<key 1071>", "<break>"). q ends it normally; Alt-X makes it crash.
#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_session.h"

int main() {
  using namespace terminal;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios original{};
  if (tty < 0 || ::tcgetattr(tty, &original) != 0) return 2;
  guard::install(tty, original);
  TerminalSession session(tty, std::nullopt);

  std::vector<std::uint8_t> pixels(640 * 400, 0);
  for (std::size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 7;
  const pc::Screen screen{0x74, true, 640, 400, pixels.data(), 1};
  session.present(screen);
  for (;;) {
    std::vector<KeyEvent> keys;
    session.wait_for_keys(screen, keys);
    for (const KeyEvent& key : keys) {
      char line[32];
      const int n = key.kind == KeyEvent::Kind::ctrl_break
                        ? std::snprintf(line, sizeof line, "<break>")
                        : std::snprintf(line, sizeof line, "<key %04x>", key.key);
      [[maybe_unused]] const ssize_t written = ::write(tty, line, static_cast<std::size_t>(n));
      if (key.key == 0x1071) {
        guard::restore_for_exit();
        ::_exit(0);
      }
      if (key.key == 0x2D00) {  // a store to a page nothing may touch: a real SIGSEGV
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
      }
    }
  }
}
