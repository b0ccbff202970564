#include "tools/mkfont/font_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/mkfont/mkfont_error.h"

// How a set of files is replaced together. Each new file is written under a temporary name
// (.NAME.XXXXXX), then every one is renamed to .NAME.new, in the order given, then every one to
// NAME, in the same order. The moment the last .NAME.new appears is the commit: from the names
// present, a later run can tell on which side of it a replacement stopped. Before it the .new
// files present are always a first part that lacks the last file; after it they are a last part
// that lacks the first file (or all of them). Every rename is made durable before the next, so
// that the same holds after a power cut.
namespace mkfont {
namespace {

constexpr std::array k_handled_signals{SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t k_most_files = 8;
constexpr std::size_t k_name_room = NAME_MAX + 1;
constexpr char k_new_suffix[] = ".new";
constexpr std::size_t k_random_letters = 6;  // the XXXXXX of mkstemp

std::string system_error(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

std::string new_name(const std::string& name) {
  return "." + name + k_new_suffix;
}

// Whether `entry` is a temporary file of `name` that mkstemp made.
bool is_temporary_of(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  if (entry.size() != prefix.size() + k_random_letters || !entry.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : k_handled_signals) sigaddset(&set, sig);
  return set;
}

// Holds SIGINT, SIGTERM and SIGHUP back while it lives; one that came meanwhile is delivered
// at its end.
class BlockedSignals {
 public:
  BlockedSignals() {
    const sigset_t set = handled_set();
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t saved_;
};

// The directory the files are replaced in, open and locked against another volmi-mkfont.
class Directory {
 public:
  explicit Directory(const std::filesystem::path& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw Error(system_error("cannot use", path));
    // A file system without locks still gets its files replaced, unguarded.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~Directory() { close(fd_); }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  bool has(const std::string& name) const {
    struct stat st {};
    return fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // Makes the renames and removals so far durable, in the order they were made.
  void sync() const { fsync(fd_); }
  void rename(const std::string& from, const std::string& to) const {
    if (renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
      throw Error(system_error("cannot rename into place", path_ / to));
    }
    sync();
  }
  void remove(const std::string& name) const {
    if (unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      throw Error(system_error("cannot remove", path_ / name));
    }
    sync();
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// ---- The files a signal removes ----
// Names inside the directory `dir_fd`. Changed only while the handled signals are blocked, so
// that the handler always finds it whole.
struct Temporaries {
  int dir_fd = -1;
  char names[k_most_files][k_name_room] = {};
  volatile std::sig_atomic_t count = 0;
};
Temporaries g_temporaries;

extern "C" void remove_temporaries_and_end(int sig) {
  for (std::sig_atomic_t i = g_temporaries.count; i > 0; --i) {
    unlinkat(g_temporaries.dir_fd, g_temporaries.names[i - 1], 0);
  }
  // Ends the program as the signal would have: the handled signals are blocked while this runs,
  // so the raised one arrives, with its default action, when the handler returns.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The temporary and new files of one replacement: removed, last first, if it fails or a signal
// ends the program before the commit.
class TemporaryFiles {
 public:
  explicit TemporaryFiles(const Directory& dir) : dir_(dir) {
    const BlockedSignals blocked;
    g_temporaries.dir_fd = dir.fd();
    g_temporaries.count = 0;
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    action.sa_mask = handled_set();
    for (std::size_t i = 0; i < k_handled_signals.size(); ++i) {
      sigaction(k_handled_signals[i], nullptr, &saved_[i]);
      // A signal ignored when the program started (nohup, say) stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) sigaction(k_handled_signals[i], &action, nullptr);
    }
  }
  ~TemporaryFiles() {
    const BlockedSignals blocked;
    for (std::sig_atomic_t i = g_temporaries.count; i > 0; --i) {
      unlinkat(dir_.fd(), g_temporaries.names[i - 1], 0);
      dir_.sync();
    }
    g_temporaries.count = 0;
    for (std::size_t i = 0; i < k_handled_signals.size(); ++i) {
      sigaction(k_handled_signals[i], &saved_[i], nullptr);
    }
  }
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Creates the temporary file of `name`; its open descriptor.
  int create(const std::string& name) {
    std::string path = (dir_ / ("." + name + ".XXXXXX")).string();
    const std::size_t slot = static_cast<std::size_t>(g_temporaries.count);
    if (slot == k_most_files || name.size() + 1 + k_random_letters + 2 >= k_name_room) {
      throw Error("cannot write " + (dir_ / name).string() + ": too many files or too long a name");
    }
    const BlockedSignals blocked;
    const int fd = mkstemp(path.data());
    if (fd < 0) throw Error(system_error("cannot create a file in", dir_.path()));
    set(slot, std::filesystem::path(path).filename().string());
    g_temporaries.count = static_cast<std::sig_atomic_t>(slot + 1);
    return fd;
  }

  const char* name(std::size_t i) const { return g_temporaries.names[i]; }
  // The file `i` was renamed to `renamed`; signals are blocked.
  void renamed(std::size_t i, const std::string& renamed) { set(i, renamed); }
  // The commit: from now on the files are the replacement, not temporaries.
  void keep() { g_temporaries.count = 0; }

 private:
  static void set(std::size_t i, const std::string& name) {
    std::memcpy(g_temporaries.names[i], name.c_str(), name.size() + 1);
  }

  const Directory& dir_;
  std::array<struct sigaction, k_handled_signals.size()> saved_{};
};

// Writes `bytes` to the open temporary file `fd` of `destination` and closes it, on disk.
void write_file(int fd, std::span<const std::uint8_t> bytes,
                const std::filesystem::path& destination) {
  const auto fail = [&] {
    const int error = errno;
    close(fd);
    errno = error;
    throw Error(system_error("cannot write", destination));
  };
  if (fchmod(fd, new_file_mode()) != 0) fail();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail();
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (fsync(fd) != 0) fail();
  if (close(fd) != 0) throw Error(system_error("cannot write", destination));
}

// A directory where a file goes would make every rename into place fail, this run's and every
// later one's: refused before anything is written.
void refuse_directories(const Directory& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      throw Error((dir / name).string() + ": a directory, where the file goes; nothing written");
  }
}

void finish_in(const Directory& dir, const std::vector<std::string>& names) {
  if (names.empty()) return;
  refuse_directories(dir, names);
  const BlockedSignals blocked;
  std::error_code ec;
  std::vector<std::string> strays;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
    const std::string entry_name = entry.path().filename().string();
    for (const std::string& name : names) {
      if (is_temporary_of(entry_name, name)) strays.push_back(entry_name);
    }
  }
  if (ec) throw Error("cannot read " + dir.path().string() + ": " + ec.message());
  for (const std::string& stray : strays) dir.remove(stray);

  std::vector<bool> ready;
  bool any = false, all = true;
  for (const std::string& name : names) {
    ready.push_back(dir.has(new_name(name)));
    any = any || ready.back();
    all = all && ready.back();
  }
  if (!any) return;
  if (all || !ready.front()) {
    // Past the commit: the renames that are left.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (ready[i]) dir.rename(new_name(names[i]), names[i]);
    }
  } else {
    // Before it: the old files stay. Last first, so that what is left still reads as before.
    for (std::size_t i = names.size(); i > 0; --i) {
      if (ready[i - 1]) dir.remove(new_name(names[i - 1]));
    }
  }
}

}  // namespace

void finish_interrupted_replacement(const std::filesystem::path& dir,
                                    const std::vector<std::string>& names) {
  const Directory directory(dir);
  finish_in(directory, names);
}

void write_files_atomically(const std::filesystem::path& dir, const std::vector<OutputFile>& files,
                            StepHook step) {
  int steps = 0;
  const auto done = [&] {
    if (step != nullptr) step(steps);
    ++steps;
  };
  const Directory directory(dir);
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  finish_in(directory, names);

  TemporaryFiles temporaries(directory);
  for (const auto& file : files) {
    const int fd = temporaries.create(file.name);
    done();
    write_file(fd, file.bytes, dir / file.name);
    done();
  }
  const BlockedSignals blocked;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string renamed = new_name(files[i].name);
    directory.rename(temporaries.name(i), renamed);
    temporaries.renamed(i, renamed);
    done();
  }
  temporaries.keep();
  for (const auto& file : files) {
    try {
      directory.rename(new_name(file.name), file.name);
    } catch (const Error& e) {
      throw Error(std::string(e.what()) + "; the next run finishes the replacement");
    }
    done();
  }
}

}  // namespace mkfont
