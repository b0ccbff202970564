// The emulated PC as a host drives it: how it is set up, what it shows, and the keys typed on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/screen.h"
#include "pc/text_decoding.h"

namespace pc {

struct Settings {
  // Modes the video adapter can show besides the start mode: text modes (0-3, 7) are the
  // host's own text screen; 6, 0x10 and 0x74 are the graphics modes.
  std::vector<std::uint8_t> modes{3, 6, 0x10, 0x74};
  // The mode in force at power-on, bit 7 included; the adapter can always show it.
  std::uint8_t start_mode = 3;
  // The most the heap blocks may take together; none: no limit.
  std::optional<std::size_t> heap_limit;
  // Whether each standard stream is the console (drawn on the graphics screen) or redirected.
  bool standard_output_is_console = true;
  bool standard_error_is_console = true;
  // Where DOS looks for a file opened by a bare name that the current directory lacks.
  std::vector<std::string> data_path;
  // The viewer's text file: the first open of `name` reads it in `encoding`, from standard
  // input when `standard_input`. Other files, and the text without this, are read as they are.
  struct TextFile {
    std::string name;
    TextEncoding encoding;
    bool standard_input = false;
  };
  std::optional<TextFile> text_file;
  // Bare names that come from one directory: once the first of them opened (from the current
  // directory or the data path), the others are looked for in that directory alone.
  std::vector<std::string> kept_together;
};

// A file the viewer asked DOS to open, for the messages of a host.
struct FileOpen {
  std::string name;  // as the viewer gave it
  bool opened = false;
  bool text = false;                  // it was the text file of Settings::text_file
  std::vector<std::string> searched;  // the directories of the data path looked in, if any
  std::string path;                   // the file tried last: where it opened, or failed to
  int open_error = 0;                 // errno of the failed open
  int read_error = 0;                 // errno of the first read that failed
  bool came_short = false;            // a read gave less than asked, or a seek failed
};
// Every open since power-on, in order.
const std::vector<FileOpen>& file_opens();

// How far the viewer has read its text file (Settings::text_file, or nothing before it opened).
// A read of the text ends at its first 0x1A, which ends a text file in text mode: the viewer's
// stream then reports the end as it would at the 0x1A itself.
struct TextProgress {
  bool opened = false;
  // The viewer has read the end of the text: it is drawing, or waiting on, its last page.
  bool ended = false;
  // Bytes of the file as stored (before any conversion) handed to the viewer so far; for a
  // converted text, estimated from the share of the converted piece handed out. All of them once
  // the text has ended.
  std::uint64_t read = 0;
  std::optional<std::uint64_t> size;  // where the text is a regular file
};
TextProgress text_progress();
// The same as text_progress().ended.
bool text_ended();

// Starts the machine afresh with `settings`: start mode, empty keyboard, no heap blocks.
void power_on(const Settings& settings);

// True when `mode` (bit 7 ignored) is one of the graphics modes the adapter knows.
bool is_graphics_mode(std::uint8_t mode);

// What the display shows now.
Screen screen();

// Cursor of page 0, as text row and column.
struct Cursor {
  int row = 0, column = 0;
};
Cursor cursor();

// The keyboard buffer of the BIOS: 15 keystrokes; a key typed into a full buffer is lost.
bool type_key(BiosKey key);
bool keyboard_buffer_empty();
// Ctrl-Break: the BIOS calls INT 1Bh; nothing is put into the keyboard buffer.
void press_ctrl_break();

}  // namespace pc
