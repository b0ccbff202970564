// volmi-shot: the viewer on the emulated PC with no terminal. Keys come from the command line,
// the screen goes to PNG files, and the viewer's streams are copied to volmi-shot's own.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "control/entry.h"
#include "hosts/host_start.h"
#include "hosts/line_end.h"
#include "hosts/page_text.h"
#include "hosts/printable.h"
#include "hosts/shot/png_writer.h"
#include "hosts/shot/shot_options.h"
#include "hosts/write_all.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/text_decoding.h"

namespace {

// Both are statuses volmi-shot sets itself: this one when main gives up before the PC is powered
// on, the next when a wait finds no scripted key. A viewer that ends by itself has its own status
// passed on by exit_process.
constexpr int k_status_bad_option = 2;
constexpr int k_status_no_key = 3;

// The host functions get no context argument, so what they share with main lives in this one
// object. main fills options, keys and start_mode before pc::power_on; the counters and glyphs
// change as the viewer runs.
struct Run {
  ShotOptions options;
  std::deque<ScriptedKey> keys;
  long polls = 0;
  int waits = 0;
  std::uint8_t start_mode = 3;
  // The glyphs of the font files opened so far, for --text; made again when more were opened.
  std::optional<page_text::Glyphs> glyphs;
  std::size_t glyphs_after_opens = 0;
} run;

// Both texts go through printable, since a path or a system message can hold control bytes. It
// returns normally, so a page that cannot be written does not stop the run or change its status.
void cannot_write(const std::string& path, const std::string& error) {
  const std::string message =
      "volmi-shot: cannot write " + printable(path) + ": " + printable(error) + "\n";
  write_all(2, message.data(), message.size());
}

void save_text(const pc::Screen& screen, const std::string& path) {
  // The number of opens serves as the version of the glyphs: while it is unchanged, page after
  // page is read with the same set.
  if (!run.glyphs || run.glyphs_after_opens != pc::file_opens().size()) {
    run.glyphs = page_text::Glyphs::of_viewer(pc::file_opens());
    run.glyphs_after_opens = pc::file_opens().size();
  }
  const std::string text = run.glyphs->read(screen).utf8();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the test matters: the last buffered bytes go out here, and a failure to write
  // them sets the stream's fail state too.
  out.close();
  if (!out) cannot_write(path, std::strerror(errno));
}

// NAME.png, and with --text NAME.txt.
void save(const pc::Screen& screen, const std::string& name) {
  // Callers need not check anything first: without --out, or in a text mode, saving quietly does
  // nothing.
  if (!run.options.out_dir || !screen.graphics) return;
  std::string error;
  const std::string path = *run.options.out_dir + "/" + name;
  if (!write_screen_png(path + ".png", screen, error)) cannot_write(path + ".png", error);
  if (run.options.text) save_text(screen, path + ".txt");
}

void type(const ScriptedKey& key) {
  if (key.ctrl_break) {
    pc::press_ctrl_break();
  } else {
    pc::type_key(key.key);
  }
}

// create_directories returns false for a directory that already exists, so its result is not used.
// An unset ec together with is_directory decides, and ec is passed again so that a failed look
// gives its own message.
bool make_directory(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && std::filesystem::is_directory(dir, ec)) return true;
  error = ec ? ec.message() : "not a directory";
  return false;
}

}  // namespace

namespace host {

void before_mode_change(const pc::Screen& screen, std::uint8_t new_mode) {
  // Bit 7 of a BIOS mode number asks for video memory to be kept and is not part of the mode, so
  // start mode 0x83 is compared as 3. A change from one graphics mode to another that is not the
  // start mode saves nothing.
  const bool to_start = new_mode == (run.start_mode & 0x7F) || !pc::is_graphics_mode(new_mode);
  if (screen.graphics && to_start) save(screen, "last");
}

void after_mode_change(const pc::Screen&) {}

void keyboard_polled(const pc::Screen&) {
  // Counting before the lookup makes the first poll number 1, as --during counts. Several keys
  // given for one poll are typed in command-line order, which a multimap keeps for equal keys.
  ++run.polls;
  auto [first, last] = run.options.during.equal_range(run.polls);
  for (auto it = first; it != last; ++it) type(it->second);
}

void wait_begins(const pc::Screen& screen) {
  char name[16];
  // The number is padded to three digits but not cut: wait 7 gives 007 and wait 1000 gives 1000.
  // It goes up even when save writes nothing, so a wait in a text mode uses up a number.
  std::snprintf(name, sizeof name, "%03d", ++run.waits);
  save(screen, name);
}

void wait_for_key(const pc::Screen& screen) {
  if (run.keys.empty()) {
    // The process ends below without the display returning to the start mode, so the last page has
    // to be saved here.
    save(screen, "last");
    const char message[] = "volmi-shot: no key left for a wait\n";
    // A stream may have stopped in mid-line; ending that line first gives the message a line of
    // its own.
    line_end::end_open_lines();
    write_all(2, message, sizeof message - 1);
    std::_Exit(k_status_no_key);
  }
  type(run.keys.front());
  run.keys.pop_front();
}

// No one looks and no key comes from a person: the text is waited for, however long it takes.
void text_stalled(const pc::Screen&, int fd) {
  pc::readable_within(fd, -1);
}

void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool) {
  const int fd = stream == pc::Stream::standard_error ? 2 : 1;
  write_all(fd, bytes, length);
  // Noted after each write so that end_open_lines can tell at exit whether a stream stands in
  // mid-line.
  line_end::note_written(fd, bytes, length);
}

void exit_process(std::uint8_t status) {
  line_end::end_open_lines();
  std::_Exit(status);
}

}  // namespace host

int main(int argc, char** argv) {
  std::string error;
  auto options = parse_shot_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "volmi-shot: %s (see volmi-shot --help)\n", printable(error).c_str());
    return k_status_bad_option;
  }
  if (options->help) {
    std::fputs(k_shot_help, stdout);
    return 0;
  }
  if (options->version) {
    std::fputs("volmi-shot " VOLMI_VERSION "\n", stdout);
    return 0;
  }
  const char* file =
      options->viewer_arguments.empty() ? nullptr : options->viewer_arguments[0].c_str();
  // This completes the settings, so it comes before power_on takes them. It also comes before the
  // output directory is made, so an unknown encoding leaves no new directory behind.
  if (!host_start::set_text_file(options->settings, file, options->encoding, error)) {
    std::fprintf(stderr, "volmi-shot: %s\n", error.c_str());
    return k_status_bad_option;
  }
  if (options->out_dir && !make_directory(*options->out_dir, error)) {
    std::fprintf(stderr, "volmi-shot: cannot make %s: %s\n", printable(*options->out_dir).c_str(),
                 printable(error).c_str());
    return k_status_bad_option;
  }
  // From here on run.options holds the values and the local options is moved from.
  run.options = std::move(*options);
  run.keys.assign(run.options.keys.begin(), run.options.keys.end());
  run.start_mode = run.options.settings.start_mode;
  pc::power_on(run.options.settings);

  std::vector<char*> viewer_argv;
  static char program_name[] = "volmi";
  viewer_argv.push_back(program_name);
  // The pointers lead into the strings of run.options, which last as long as the process; changing
  // that vector while the viewer runs would leave them dangling.
  for (std::string& a : run.options.viewer_arguments) viewer_argv.push_back(a.data());
  // argv ends with a null pointer that argc does not count: for t.txt /e the vector holds four
  // entries and argc is 3.
  viewer_argv.push_back(nullptr);
  run_viewer(static_cast<int>(viewer_argv.size() - 1), viewer_argv.data());
}
