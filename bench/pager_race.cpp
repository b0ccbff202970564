// volmi beside two text pagers, in one run on one machine: each program runs on a pty of
// 100 × 40 cells at 1000 × 800 pixels whose far end answers the probe like a sixel terminal
// (xterm -ti vt340), a kitty terminal or a plain text terminal, and is timed from a key to the
// last byte of the page it brings. Prints figures only.
//
//   volmi_pager_race VOLMI SJIS_TEXT FONT_DIR [--turns N] [--runs N] [--only TEXT]
//                    [--before OTHER_VOLMI]
//   volmi_pager_race VOLMI SJIS_TEXT FONT_DIR --soak N
//   volmi_pager_race VOLMI SJIS_TEXT FONT_DIR --reading [--runs N]
//
// The first form prints the side-by-side table (volmi in each protocol and screen mode,
// `lv -Is -Ou8` on the text, `less` on a UTF-8 copy made with iconv; --only keeps the rows whose
// label has TEXT, and lv's; --before adds rows for another build of volmi, in the same run).
// The second turns N pages
// of the text (repeated as often as needed) in each protocol, checks that every turn sent one
// complete frame and prints the resident memory every N/10 turns. The third times G and a search
// that finds nothing, each through the whole text, beside Space held, in volmi (/t) and the
// text pagers.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

enum class Frames { none, sixel, kitty };

// What the far end of the pty says when a program asks (all of it at the DA1 query, which ends
// every probe) and how volmi's frames look in what it receives.
struct Terminal {
  const char* name;
  std::string replies;
  Frames frames;
};

const Terminal k_sixel{"sixel",
                       "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
                       Frames::sixel};
const Terminal k_kitty{
    "kitty", "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[4;800;1000t\x1b[6;20;10t\x1b[?62;c",
    Frames::kitty};
const Terminal k_text{"text", "\x1b[?1;2c", Frames::none};

struct Program {
  std::string label;
  std::vector<std::string> argv;
  const Terminal* terminal;
  std::string last_page_marker;  // text pagers: what shows that the last page is on the screen
};

long resident_kb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

// The program on a fresh pty, in a session of its own with the pty as its terminal.
class Pty {
 public:
  explicit Pty(const Program& program) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    size.ws_xpixel = 1000;
    size.ws_ypixel = 800;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      std::exit(2);
    }
    replies_ = program.terminal->replies;
    // posix_spawn, not fork: a forked copy of this process would count its pages in the
    // program's peak resident memory. The program gets a session of its own, in which opening
    // the pty makes it the controlling terminal.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, ::ptsname(master_), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    std::vector<char*> args;
    for (const std::string& a : program.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* path = std::getenv("PATH");
    const std::string path_entry = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    const char* home = std::getenv("HOME");
    const std::string home_entry = std::string("HOME=") + (home ? home : "/tmp");
    // VOLMI_TRACE passes through: volmi's own account of each frame.
    const char* trace = std::getenv("VOLMI_TRACE");
    const std::string trace_entry = std::string("VOLMI_TRACE=") + (trace ? trace : "");
    const char* env[] = {
        path_entry.c_str(), home_entry.c_str(),  "TERM=xterm-256color", "LANG=C.UTF-8",
        "LESSHISTFILE=-",   "VOLMI_POSITIONS=-", trace_entry.c_str(),   nullptr};
    started_ = Clock::now();
    if (::posix_spawn(&pid_, args[0], &actions, &attributes, args.data(),
                      const_cast<char* const*>(env)) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }
  bool ended() const { return ended_; }

  void type(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 10);
      }
    }
  }
  // Writes what the pty takes now without waiting; the bytes written.
  std::size_t offer(const char* bytes, std::size_t length) {
    const ssize_t n = ::write(master_, bytes, length);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // Waits up to `wait` for bytes, then reads all there are, appending them to `out` and
  // answering the probe. The time of the last byte read, if any. With `writable_too` it also
  // returns as soon as the pty takes input, setting `*writable`.
  std::optional<Clock::time_point> read(std::string& out, std::chrono::milliseconds wait,
                                        bool writable_too = false, bool* writable = nullptr) {
    pollfd p{master_, static_cast<short>(POLLIN | (writable_too ? POLLOUT : 0)), 0};
    int ready;
    do {
      ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return std::nullopt;
    if (writable != nullptr) *writable = (p.revents & POLLOUT) != 0;
    if ((p.revents & POLLIN) == 0) {
      if ((p.revents & (POLLHUP | POLLERR)) != 0) ended_ = true;
      return std::nullopt;
    }
    std::optional<Clock::time_point> last;
    for (;;) {
      char bytes[65536];
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return last;
      if (n <= 0) {  // EIO: every process of the session has closed the terminal
        ended_ = true;
        return last;
      }
      last = Clock::now();
      const std::size_t before = out.size();
      out.append(bytes, static_cast<std::size_t>(n));
      answer(out, before);
    }
  }

  // Reads until nothing came for `quiet`, after waiting up to `first` for the first byte.
  std::optional<Clock::time_point> read_until_quiet(std::string& out,
                                                    std::chrono::milliseconds quiet,
                                                    std::chrono::milliseconds first = 5000ms) {
    std::optional<Clock::time_point> last = read(out, first);
    if (!last) return last;
    for (;;) {
      const auto more = read(out, quiet);
      if (!more) return last;
      last = more;
    }
  }

  // The program's peak resident memory so far in KB: VmHWM, the high-water mark of what it has
  // mapped since its exec. (wait4's ru_maxrss would count the spawning process's pages too.)
  long peak_kb() {
    if (pid_ > 0) peak_kb_ = std::max(peak_kb_, resident_kb(pid_, "VmHWM:"));
    return peak_kb_;
  }

  // Waits for the program to end (killing it after `limit`); its peak resident memory in KB.
  long finish(std::chrono::milliseconds limit = 5000ms) {
    if (pid_ <= 0) return peak_kb_;
    peak_kb();
    const auto deadline = Clock::now() + limit;
    std::string discard;
    for (;;) {
      int status = 0;
      rusage usage{};
      const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) {
        pid_ = -1;
        return peak_kb_;
      }
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        return peak_kb_;
      }
      discard.clear();
      read(discard, 5ms);
    }
  }

 private:
  // Each DA1 query that has at least one byte in out[from...] gets every reply.
  void answer(const std::string& out, std::size_t from) {
    for (std::size_t at = from >= 2 ? from - 2 : 0;
         (at = out.find("\x1b[c", at)) != std::string::npos; at += 3) {
      type(replies_);
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  long peak_kb_ = 0;
  std::string replies_;
  Clock::time_point started_;
};

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::size_t frames_in(const std::string& output, Frames frames) {
  switch (frames) {
    case Frames::sixel:
      return count(output, "\x1bP0;");
    case Frames::kitty:
      return count(output, "a=T,");
    case Frames::none:
      break;
  }
  return 0;
}

// A frame as volmi sends it, whole: one image string from its start to its end.
bool complete_frame(const std::string& output, Frames frames) {
  if (frames == Frames::sixel) {
    const std::size_t start = output.find("\x1bP0;");
    return start != std::string::npos && output.find("\"1;1;", start) != std::string::npos &&
           output.size() >= 5 && output.compare(output.size() - 5, 5, "\x1b\\\x1b[H") == 0;
  }
  if (frames == Frames::kitty) {
    const std::size_t start = output.find("\x1b_Ga=T,");
    const std::size_t last = output.rfind("\x1b_G");
    if (start == std::string::npos || last == std::string::npos) return false;
    const bool single = last == start && output.find("m=1", start) == std::string::npos;
    const bool chunked = output.compare(last, 10, "\x1b_Gm=0,q=2") == 0;
    return (single || chunked) && output.compare(output.size() - 2, 2, "\x1b\\") == 0;
  }
  return true;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

double median(std::vector<double> values) {
  return percentile(std::move(values), 0.5);
}

struct Figures {
  double first_page_ms = 0;
  std::vector<double> turn_ms;
  double bytes_per_turn = 0;
  double frames_per_turn = 0;
  double held_s = 0;
  long peak_kb = 0;
};

constexpr auto k_quiet = 30ms;  // a page is whole when nothing more came for this long

// Starts the program and waits for its first page; the time from the start to its last byte.
double first_page(const Program& program) {
  Pty pty(program);
  std::string out;
  const auto last = pty.read_until_quiet(out, 50ms);
  pty.type("q");
  pty.finish();
  return last ? ms(*last - pty.started()) : -1;
}

// `turns` keys, one at a time, each once the last page is whole.
void page_turns(const Program& program, int turns, Figures& f) {
  Pty pty(program);
  std::string out;
  pty.read_until_quiet(out, 50ms);
  std::size_t bytes = 0, frames = 0;
  for (int i = 0; i < turns && !pty.ended(); ++i) {
    out.clear();
    pty.type(" ");
    const auto typed = Clock::now();
    const auto last = pty.read_until_quiet(out, k_quiet);
    if (!last) break;
    f.turn_ms.push_back(ms(*last - typed));
    bytes += out.size();
    frames += frames_in(out, program.terminal->frames);
  }
  pty.type("q");
  f.peak_kb = std::max(f.peak_kb, pty.finish());
  const auto n = static_cast<double>(std::max<std::size_t>(1, f.turn_ms.size()));
  f.bytes_per_turn = static_cast<double>(bytes) / n;
  f.frames_per_turn = static_cast<double>(frames) / n;
}

// Space held down from the first page to the last: keys as fast as the pty takes them. The
// time until the last page is whole (volmi: until it has ended, its last page shown, at the
// key after the end-of-file prompt).
double space_held(const Program& program, long& peak_kb) {
  Pty pty(program);
  std::string out;
  pty.read_until_quiet(out, 50ms);
  out.clear();
  const std::string spaces(256, ' ');
  const auto start = Clock::now();
  Clock::time_point last_byte = start;
  const auto limit = start + 120s;
  auto next_sample = start;
  std::size_t searched = 0;
  while (!pty.ended() && Clock::now() < limit) {
    bool writable = false;
    if (const auto last = pty.read(out, 100ms, true, &writable)) last_byte = *last;
    if (writable) pty.offer(spaces.data(), spaces.size());
    if (Clock::now() >= next_sample) {
      pty.peak_kb();
      next_sample = Clock::now() + 10ms;
    }
    if (!program.last_page_marker.empty()) {
      if (out.find(program.last_page_marker, searched) != std::string::npos) break;
      searched = out.size() > 64 ? out.size() - 64 : 0;
    }
  }
  if (!program.last_page_marker.empty()) {
    const auto last = pty.read_until_quiet(out, k_quiet, 0ms);
    if (last) last_byte = *last;
    pty.type("q");
  }
  peak_kb = std::max(peak_kb, pty.finish());
  return std::chrono::duration<double>(last_byte - start).count();
}

// `command` typed at the first page; the time from it to the last byte it brings, once nothing
// more came for longer than volmi's progress row takes between its updates.
double command_ms(const Program& program, const std::string& command) {
  Pty pty(program);
  std::string out;
  pty.read_until_quiet(out, 50ms);
  out.clear();
  pty.type(command);
  const auto typed = Clock::now();
  const auto last = pty.read_until_quiet(out, 300ms, 120000ms);
  pty.type("q");
  pty.finish();
  return last ? ms(*last - typed) : -1;
}

// G and a search for a word the text lacks, beside Space held through it: each program's own
// ratios, and its times against lv's and less's.
void reading_race(const std::vector<Program>& programs, int runs) {
  struct Row {
    double g_ms = 0, search_ms = 0, held_ms = 0;
  };
  std::vector<Row> rows;
  const Row* lv = nullptr;
  const Row* less = nullptr;
  for (const Program& program : programs) {
    Row row;
    std::vector<double> g, search, held;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
      g.push_back(command_ms(program, "G"));
      search.push_back(command_ms(program, "/zqxjzqxj\r"));
      held.push_back(space_held(program, peak) * 1000);
    }
    row.g_ms = median(g);
    row.search_ms = median(search);
    row.held_ms = median(held);
    rows.push_back(row);
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].label.rfind("lv", 0) == 0) lv = &rows[i];
    if (programs[i].label.rfind("less", 0) == 0) less = &rows[i];
  }
  std::printf(
      "\nreading tools: G, a search that finds nothing (the text to its end), Space held; "
      "medians of %d runs\n",
      runs);
  std::printf("%-20s %9s %9s %9s %7s %7s %7s %7s %7s %7s\n", "", "G ms", "search ms", "held ms",
              "G÷held", "s÷held", "G÷lv", "s÷lv", "G÷less", "s÷less");
  const auto ratio = [](double a, double b) { return b > 0 && a >= 0 ? a / b : 0.0; };
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Row& r = rows[i];
    std::printf("%-20s %9.1f %9.1f %9.1f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n",
                programs[i].label.c_str(), r.g_ms, r.search_ms, r.held_ms, ratio(r.g_ms, r.held_ms),
                ratio(r.search_ms, r.held_ms), lv ? ratio(r.g_ms, lv->g_ms) : 0,
                lv ? ratio(r.search_ms, lv->search_ms) : 0, less ? ratio(r.g_ms, less->g_ms) : 0,
                less ? ratio(r.search_ms, less->search_ms) : 0);
  }
}

void print_table(const std::vector<Program>& programs, const std::vector<Figures>& figures) {
  const Figures* lv = nullptr;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].label == "lv -Is -Ou8") lv = &figures[i];
  }
  const double lv_turn = lv ? median(lv->turn_ms) : 0, lv_first = lv ? lv->first_page_ms : 0;
  const double lv_held = lv ? lv->held_s : 0;
  std::printf("%-20s %8s %6s %8s %8s %6s %9s %7s %8s %6s %8s\n", "", "first ms", "÷lv", "turn ms",
              "p95 ms", "÷lv", "KB/turn", "frames", "held s", "÷lv", "peak KB");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Figures& f = figures[i];
    const double turn = median(f.turn_ms);
    std::string frames = "-";
    if (programs[i].terminal->frames != Frames::none) {
      char text[16];
      std::snprintf(text, sizeof text, "%.2f", f.frames_per_turn);
      frames = text;
    }
    std::printf("%-20s %8.2f %6.2f %8.2f %8.2f %6.2f %9.1f %7s %8.3f %6.1f %8ld\n",
                programs[i].label.c_str(), f.first_page_ms,
                lv_first > 0 ? f.first_page_ms / lv_first : 0, turn, percentile(f.turn_ms, 0.95),
                lv_turn > 0 ? turn / lv_turn : 0, f.bytes_per_turn / 1024, frames.c_str(), f.held_s,
                lv_held > 0 ? f.held_s / lv_held : 0, f.peak_kb);
  }
}

int soak(const std::string& volmi, const std::string& text, const std::string& fonts, int turns) {
  // The text repeated until it has pages enough (mode 6 has about 900 in the novel).
  const std::filesystem::path long_text =
      std::filesystem::temp_directory_path() / ("volmi-soak-" + std::to_string(::getpid()));
  {
    std::ifstream in(text, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::ofstream out(long_text, std::ios::binary);
    for (int i = 0; i < turns / 800 + 2; ++i) out << s.str();
  }
  int failures = 0;
  for (const Terminal* terminal : {&k_sixel, &k_kitty}) {
    const Program program{std::string("volmi ") + terminal->name,
                          {volmi, long_text.string(), "/f=" + fonts + "/"},
                          terminal,
                          {}};
    Pty pty(program);
    std::string out;
    pty.read_until_quiet(out, 50ms);
    std::printf("soak %s: %d page turns; resident KB (VmRSS) every %d turns:", terminal->name,
                turns, turns / 10);
    std::size_t incomplete = 0, extra = 0;
    int done = 0;
    std::vector<double> times;
    for (; done < turns && !pty.ended(); ++done) {
      out.clear();
      pty.type(" ");
      const auto typed = Clock::now();
      // Until the frame is whole, then a little longer for any frame after it.
      auto last = typed;
      while (!complete_frame(out, terminal->frames) && !pty.ended()) {
        const auto got = pty.read(out, 2000ms);
        if (!got) break;
        last = *got;
      }
      times.push_back(ms(last - typed));
      if (const auto later = pty.read_until_quiet(out, 3ms, 3ms)) (void)later;
      const std::size_t frames = frames_in(out, terminal->frames);
      incomplete += !complete_frame(out, terminal->frames);
      extra += frames > 1 ? frames - 1 : 0;
      if ((done + 1) % (turns / 10) == 0) {
        std::printf(" %ld", resident_kb(pty.pid(), "VmRSS:"));
        std::fflush(stdout);
      }
    }
    pty.type("q");
    const long peak = pty.finish();
    std::printf(
        "\n  turns done %d, incomplete frames %zu, extra frames %zu, turn median %.2f ms "
        "p95 %.2f ms, peak resident %ld KB\n",
        done, incomplete, extra, median(times), percentile(times, 0.95), peak);
    failures += done < turns || incomplete > 0 || extra > 0;
  }
  std::filesystem::remove(long_text);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: volmi_pager_race VOLMI SJIS_TEXT FONT_DIR [--turns N] [--runs N] "
                 "[--only TEXT] [--before OTHER_VOLMI] | --soak N\n");
    return 2;
  }
  const std::string volmi = argv[1], text = argv[2], fonts = argv[3];
  int turns = 150, runs = 3;
  std::string only, before;
  bool reading = false;
  for (int i = 4; i < argc; ++i) reading = reading || std::string(argv[i]) == "--reading";
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--reading") {
      --i;  // takes no value
      continue;
    }
    if (option == "--soak") return soak(volmi, text, fonts, std::max(10, std::atoi(argv[i + 1])));
    if (option == "--turns") turns = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--only") only = argv[i + 1];
    if (option == "--before") before = argv[i + 1];
  }

  // The text pagers read a UTF-8 copy (less) or convert themselves (lv).
  const std::filesystem::path utf8 =
      std::filesystem::temp_directory_path() / ("volmi-race-" + std::to_string(::getpid()));
  const std::string convert =
      "iconv -f SHIFT_JIS -t UTF-8 '" + text + "' > '" + utf8.string() + "'";
  const bool have_utf8 = std::system(convert.c_str()) == 0;
  // The novel's last words (they occur once in it): the last page is on the screen once they are.
  const std::string marker =
      "\xe3\x81\x82\xe3\x82\x8a\xe3\x81\x8c\xe3\x81\x9f\xe3\x81\x84\xe3\x81\x82\xe3\x82\x8a\xe3\x81"
      "\x8c\xe3\x81\x9f\xe3\x81\x84\xe3\x80\x82";

  std::vector<Program> programs;
  for (const Terminal* terminal : {&k_sixel, &k_kitty}) {
    for (const char* mode : {"", "/e", "/t"}) {
      for (const bool earlier : {false, true}) {
        const std::string& binary = earlier ? before : volmi;
        if (binary.empty()) continue;
        Program p{std::string(earlier ? "before " : "volmi ") + terminal->name +
                      (*mode ? " " : "") + mode,
                  {binary, text},
                  terminal,
                  {}};
        if (*mode) p.argv.push_back(mode);
        p.argv.push_back("/f=" + fonts + "/");
        programs.push_back(p);
      }
    }
  }
  if (::access("/usr/bin/lv", X_OK) == 0) {
    programs.push_back({"lv -Is -Ou8", {"/usr/bin/lv", "-Is", "-Ou8", text}, &k_text, marker});
  } else {
    std::printf("(lv is not installed: no ratios)\n");
  }
  if (have_utf8 && ::access("/usr/bin/less", X_OK) == 0) {
    programs.push_back({"less, UTF-8 copy", {"/usr/bin/less", utf8.string()}, &k_text, marker});
  }
  if (!only.empty()) {
    std::erase_if(programs, [&](const Program& p) {
      return p.label.find(only) == std::string::npos && p.label.rfind("lv", 0) != 0;
    });
  }

  if (reading) {
    std::erase_if(programs, [](const Program& p) {
      return p.label.rfind("volmi", 0) == 0 && p.label.find("/t") == std::string::npos;
    });
    reading_race(programs, runs);
    std::filesystem::remove(utf8);
    return 0;
  }

  std::vector<Figures> figures(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    Figures& f = figures[i];
    std::vector<double> firsts, held;
    for (int r = 0; r < runs; ++r) firsts.push_back(first_page(programs[i]));
    f.first_page_ms = median(firsts);
    page_turns(programs[i], turns, f);
    for (int r = 0; r < runs; ++r) held.push_back(space_held(programs[i], f.peak_kb));
    f.held_s = median(held);
  }
  std::printf(
      "pty 100x40 cells, 1000x800 pixels; %d page turns (key to the page's last byte), "
      "first page and Space held: medians of %d runs\n",
      turns, runs);
  print_table(programs, figures);
  std::filesystem::remove(utf8);
}
