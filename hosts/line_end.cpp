#include "hosts/line_end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "hosts/write_all.h"

namespace line_end {
namespace {

struct Last {
  bool open = false;        // the last byte written was not a line feed
  unsigned long order = 0;  // when, among the writes to both streams
};
Last g_last[3];
unsigned long g_writes = 0;

}  // namespace

void note_written(int fd, const char* bytes, std::size_t length) {
  if (length == 0 || (fd != 1 && fd != 2)) return;
  g_last[fd] = Last{bytes[length - 1] != '\n', ++g_writes};
}

void end_open_lines() {
  struct stat st[3] = {};
  bool terminal[3] = {};
  for (int fd : {1, 2}) terminal[fd] = ::isatty(fd) == 1 && ::fstat(fd, &st[fd]) == 0;
  for (int fd : {1, 2}) {
    if (!terminal[fd] || !g_last[fd].open) continue;
    const int other = 3 - fd;
    // On a terminal both streams share, the later write decides where the cursor is.
    if (terminal[other] && st[other].st_rdev == st[fd].st_rdev &&
        g_last[other].order > g_last[fd].order) {
      continue;
    }
    write_all(fd, "\r\n", 2);
    g_last[fd].open = false;
  }
}

void start_line(int fd) {
  if (fd != 1 && fd != 2) return;
  struct stat mine {
  }, theirs{};
  if (::isatty(fd) == 1 || ::fstat(fd, &mine) != 0) return;
  const int other = 3 - fd;
  Last last = g_last[fd];
  if (::fstat(other, &theirs) == 0 && theirs.st_dev == mine.st_dev &&
      theirs.st_ino == mine.st_ino && g_last[other].order > last.order) {
    last = g_last[other];
  }
  if (!last.open) return;
  write_all(fd, "\n", 1);
  note_written(fd, "\n", 1);
}

}  // namespace line_end
