// Fuzz target: the whole viewer on the emulated PC. The end of the input picks the machine
// (start mode, modes, heap limit, redirected streams), the command line, the font files and the
// keys; what is left is the text file. Whatever it is given, the viewer must end through one of
// its exits, with status 1, the start mode set again and the Ctrl-Break vector put back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/entry.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_k1_bytes = 4418 * 32, k_k2_bytes = 3478 * 32;

// The text and the font files of a run, in a directory of their own for the process's life.
class Files {
 public:
  std::string text_path() const { return (dir_.path() / "t.txt").string(); }
  std::string font_option() const { return "/f=" + dir_.path().string() + "/"; }

  void text(const std::string& bytes) const { dir_.write("t.txt", bytes); }
  // A font file of `size` bytes of a fixed pattern, or none when `size` is negative. Written only
  // when its size changes.
  void font(const char* name, long size, long& written) const {
    if (size == written) return;
    written = size;
    if (size < 0) {
      fs::remove(dir_.path() / name);
      return;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    dir_.write(name, bytes);
  }

  long k1_written = -2, k2_written = -2;

 private:
  testing_support::TempDir dir_{testing_support::memory_directory()};
};

Files& files() {
  static Files the_files;
  return the_files;
}

// A font file's size: whole mostly, else missing, empty, cut short or overlong.
long font_size(FuzzedDataProvider& in, std::size_t whole) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 5:
      return -1;
    case 6:
      return static_cast<long>(in.ConsumeIntegralInRange<std::size_t>(0, whole + 64));
    case 7:
      return 0;
    default:
      return static_cast<long>(whole);
  }
}

// Keys a person would type at the viewer, or any keystroke.
pc::BiosKey key(FuzzedDataProvider& in) {
  constexpr pc::BiosKey k_keys[] = {0x3920,
                                    0x1071,
                                    0x1051,
                                    0x1F13,
                                    0x2E03,
                                    0x2D78,
                                    0x5100,
                                    0x3B00,
                                    0x011B,
                                    0x1C0D,
                                    recording_host::k_ctrl_break};
  const auto i = in.ConsumeIntegralInRange<std::size_t>(0, std::size(k_keys));
  return i < std::size(k_keys) ? k_keys[i] : in.ConsumeIntegral<pc::BiosKey>();
}

std::string option(FuzzedDataProvider& in) {
  static const char* const k_options[] = {
      "/e",   "/t",   "/m0", "/m1", "/i",  "/E", "/T", "/M0", "/M1", "/I",         "/ega",
      "/m0x", "/iab", "/f=", "/m",  "/m2", "/f", "/x", "e",   "",    "/f=nowhere/"};
  const auto i = in.ConsumeIntegralInRange<std::size_t>(0, std::size(k_options));
  return i < std::size(k_options) ? k_options[i] : in.ConsumeRandomLengthString(16);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "viewer_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Files& f = files();

  pc::Settings settings;
  if (in.ConsumeBool()) settings.start_mode = in.ConsumeIntegral<std::uint8_t>();
  if (in.ConsumeBool()) {
    settings.modes.clear();
    for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
      settings.modes.push_back(in.ConsumeIntegral<std::uint8_t>());
    }
  }
  if (in.ConsumeBool()) settings.heap_limit = in.ConsumeIntegralInRange<std::size_t>(0, 120000);
  settings.standard_output_is_console = !in.ConsumeBool();
  settings.standard_error_is_console = !in.ConsumeBool();

  f.font("k1font16.fnt", font_size(in, k_k1_bytes), f.k1_written);
  f.font("k2font16.fnt", font_size(in, k_k2_bytes), f.k2_written);

  std::deque<pc::BiosKey> keys(static_cast<std::size_t>(40 - in.ConsumeIntegralInRange(0, 40)));
  for (pc::BiosKey& k : keys) k = key(in);
  std::multimap<int, pc::BiosKey> keys_at_polls;
  for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    const int poll = in.ConsumeIntegralInRange(1, 4000);
    keys_at_polls.emplace(poll, key(in));
  }

  // The command line: mostly the text file, the font directory and up to three more options.
  const bool no_file = in.ConsumeIntegralInRange(0, 15) == 15;
  const bool font_option = in.ConsumeIntegralInRange(0, 7) != 7;
  std::vector<std::string> arguments{"volmi"};
  if (!no_file) arguments.push_back(f.text_path());
  const int options = in.ConsumeIntegralInRange(0, 4);
  const int font_at = in.ConsumeIntegralInRange(0, options);
  for (int i = 0; i <= options; ++i) {
    if (i == font_at && font_option && !no_file) arguments.push_back(f.font_option());
    if (i < options) arguments.push_back(option(in));
  }
  f.text(in.ConsumeRemainingBytesAsString());

  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  recording_host::Record& record = recording_host::start(settings);
  record.keys = std::move(keys);
  record.keys_at_polls = std::move(keys_at_polls);
  const pc::InterruptHandler ctrl_break = pc::dos_get_vector(0x1B);
  try {
    run_viewer(static_cast<int>(arguments.size()), argv.data());
  } catch (const recording_host::ProcessExit& exit) {
    if (exit.status != 1) fail("the viewer ended with a status other than 1");
    if (pc::screen().mode != (settings.start_mode & 0x7F)) fail("the start mode was not set again");
    if (pc::dos_get_vector(0x1B) != ctrl_break) fail("the Ctrl-Break vector was not put back");
    return 0;
  } catch (const recording_host::NoKeyLeft&) {
    return 0;  // the script ran out before the viewer ended
  }
  fail("run_viewer returned");
}
