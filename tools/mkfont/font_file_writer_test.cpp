// The pair of files replaced together: stopped at every step by every signal, and the state an
// interrupted replacement leaves put back in order by the next run.
#include "tools/mkfont/font_file_writer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/mkfont/mkfont_error.h"

namespace mkfont {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name: contents

// A directory of its own for each test, set and read back as a whole map, so that one comparison
// covers names, contents and leftovers.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "volmi-writer-test.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

  void fill(const Files& files) const {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove(entry.path());
    for (const auto& [name, bytes] : files) std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // Dot files are listed as well, so a forgotten .NAME.new or temporary file makes a comparison
  // with k_old or k_new fail.
  Files files() const {
    Files out;
    for (const auto& entry : fs::directory_iterator(path_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      out[entry.path().filename()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return out;
  }

 private:
  fs::path path_;
};

const std::vector<std::string> k_names = {"k1font16.fnt", "k2font16.fnt"};
const Files k_old = {{"k1font16.fnt", "old k1"}, {"k2font16.fnt", "old k2"}};
const Files k_new = {{"k1font16.fnt", "new k1"}, {"k2font16.fnt", "new k2"}};

// A name already in `files` keeps its contents, since insert does not overwrite.
Files with(Files files, const Files& more) {
  files.insert(more.begin(), more.end());
  return files;
}

TEST(FinishInterruptedReplacement, CompletesOrUndoesByTheNewFilesPresent) {
  struct Case {
    const char* label;
    Files before, after;
  };
  // Near misses of the temporary pattern, which must survive: a suffix of three, five or seven
  // characters instead of six, no leading dot, a hyphen among the six, and a .new file of a name
  // outside k_names.
  const Files not_ours = {{".k1font16.fnt.bak", "b"},    {"k1font16.fnt.AbC123", "c"},
                          {".k1font16.fnt.AbC12", "d"},  {".k1font16.fnt.AbC1234", "e"},
                          {".k1font16.fnt.AbC-12", "f"}, {".other.new", "g"}};
  const Case cases[] = {
      {"nothing was interrupted", k_old, k_old},
      {"stopped before the commit", with(k_old, {{".k1font16.fnt.new", "new k1"}}), k_old},
      {"stopped at the commit",
       with(k_old, {{".k1font16.fnt.new", "new k1"}, {".k2font16.fnt.new", "new k2"}}), k_new},
      {"stopped between the renames into place",
       {{"k1font16.fnt", "new k1"}, {"k2font16.fnt", "old k2"}, {".k2font16.fnt.new", "new k2"}},
       k_new},
      {"a first replacement at the commit",
       {{".k1font16.fnt.new", "new k1"}, {".k2font16.fnt.new", "new k2"}},
       k_new},
      {"a first replacement before it", {{".k1font16.fnt.new", "new k1"}}, {}},
      {"stray temporary files",
       with(k_old, {{".k1font16.fnt.Xy09aZ", "part"}, {".k2font16.fnt.000000", "part"}}), k_old},
      {"files of other names", with(k_old, not_ours), with(k_old, not_ours)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.fill(c.before);
    finish_interrupted_replacement(dir.path(), k_names);
    EXPECT_EQ(dir.files(), c.after) << c.label;
  }
}

// ---- Stopped at every step ----
int g_stop_at = -1, g_signal = 0, g_steps = 0;

void stop_at_step(int step) {
  // Steps are numbered from 0, so after a full run this holds their count. With g_stop_at at -1 no
  // step matches and nothing is raised.
  g_steps = step + 1;
  if (step == g_stop_at) raise(g_signal);
}

void replace(const TempDir& dir) {
  std::vector<OutputFile> files;
  // The map yields the names sorted, which is the order of k_names; finish_interrupted_replacement
  // relies on both orders being the same. The spans point into k_new, which outlives the call.
  for (const auto& [name, bytes] : k_new) {
    files.push_back({name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}});
  }
  write_files_atomically(dir.path(), files, stop_at_step);
}

// Runs the replacement in a child that `signal` stops at `step` (left ignored if `ignored`);
// how the child ended, as the shell reports it.
int run_stopped(const TempDir& dir, int step, int signal, bool ignored) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Must come before the replacement, which looks up each signal's disposition at its start and
    // installs no handler for an ignored one.
    if (ignored) ::signal(signal, SIG_IGN);
    g_stop_at = step;
    g_signal = signal;
    try {
      replace(dir);
    } catch (...) {
      _exit(1);
    }
    // _exit skips destructors, so the child does not delete the directory that the parent still
    // has to inspect.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(WriteFilesAtomically, EverySignalAtEveryStepLeavesOnePairWhole) {
  TempDir dir;
  dir.fill(k_old);
  replace(dir);  // not stopped: counts the steps
  // Two files make 8 steps: 0 to 3 create and write each in turn, 4 and 5 rename to .NAME.new, 6
  // and 7 rename into place.
  const int steps = g_steps;
  ASSERT_EQ(dir.files(), k_new);

  struct Case {
    int signal;
    bool ignored, cleans_up;  // cleans_up: no later run is needed to put the files in order
  };
  const Case cases[] = {
      {SIGINT, false, true}, {SIGTERM, false, true},  {SIGHUP, false, true},
      {SIGHUP, true, true},  {SIGKILL, false, false},
  };
  for (const Case& c : cases) {
    bool saw_old = false, saw_new = false;
    for (int step = 0; step < steps; ++step) {
      const std::string label = std::string(strsignal(c.signal)) + (c.ignored ? " ignored" : "") +
                                " at step " + std::to_string(step);
      dir.fill(k_old);
      const int status = run_stopped(dir, step, c.signal, c.ignored);
      EXPECT_EQ(status, c.ignored ? 0 : 128 + c.signal) << label;
      // After SIGKILL at step 4 only the first .new file exists and the old pair stays; from step
      // 5 both were made and the new pair is completed. The other signals must leave order without
      // this call.
      if (!c.cleans_up) finish_interrupted_replacement(dir.path(), k_names);
      const Files after = dir.files();
      EXPECT_TRUE(after == k_old || after == k_new) << label;
      saw_old = saw_old || after == k_old;
      saw_new = saw_new || after == k_new;
    }
    // Both sides of the commit were reached.
    EXPECT_EQ(saw_old, !c.ignored) << strsignal(c.signal);
    EXPECT_TRUE(saw_new) << strsignal(c.signal);
  }
}

TEST(WriteFilesAtomically, AFailedWriteRemovesItsFilesAndGivesTheSignalsBack) {
  TempDir dir;
  dir.fill(k_old);
  const pid_t pid = fork();
  if (pid == 0) {
    // A file size limit below the new files' size fails the writes, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    // The new contents are 6 bytes: the first write stores 4, and the next fails at the limit.
    // SIGXFSZ has to be ignored, or it would end the child before the error is reported.
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      replace(dir);
      // The exit code tells what went wrong: 2 when the replacement succeeded despite the limit, 3
      // when a signal did not get its default action back.
      _exit(2);
    } catch (const Error&) {
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      sigaction(sig, nullptr, &action);
      if (action.sa_handler != SIG_DFL) _exit(3);
    }
    _exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.files(), k_old);
}

}  // namespace
}  // namespace mkfont
