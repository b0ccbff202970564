// The state of the one emulated PC, shared by the files of pc/. Hosts see it through machine.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/cp437_font.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/read_cache.h"

namespace pc::detail {

constexpr int k_text_columns = 80;
constexpr int k_text_rows = 25;

// The adapter's display memory, 256 KB as on the card. A graphics mode shows its first
// width × height bytes, one colour number per pixel, row by row, and clears them on entering
// unless bit 7 keeps them from a mode of the same geometry.
constexpr std::size_t k_display_memory = 256 * 1024;
constexpr int k_graphics_width = 640;  // of every graphics mode

struct VideoState {
  std::vector<std::uint8_t> showable;  // modes the adapter accepts, without bit 7
  std::uint8_t mode = 3;               // without bit 7
  std::uint8_t start_mode = 3;         // the mode of power-on, bit 7 included
  bool keep_memory = false;            // bit 7 of the last mode set: memory was not cleared
  bool graphics = false;
  // Both 0 in a text mode, so that every pixel written there falls outside the screen.
  int width = 0, height = 0;
  const CharacterFont* font = nullptr;  // text cells of the graphics mode
  int cursor_row = 0, cursor_column = 0;
  std::uint64_t generation = 0;
  std::array<std::uint8_t, k_display_memory> memory{};
};

struct KeyboardState {
  static constexpr std::size_t k_slots = 16;  // one slot stays free: 15 keys
  std::array<BiosKey, k_slots> ring{};
  std::size_t head = 0, tail = 0;
  bool break_pending = false;  // Ctrl-Break seen by the default INT 1Bh handler
};

struct DosState {
  std::array<InterruptHandler, 256> vectors{};
  // Standard output when it is not the console. A vector, not a string: std::string has no
  // constant initialiser in every standard library, and the machine is constant-initialised.
  std::vector<char> stdout_buffer;
  bool stdout_is_console = true, stderr_is_console = true;
  std::optional<std::size_t> heap_limit;
  std::size_t heap_used = 0;
  // The machine owns its heap blocks and open files; they go when it is powered on again.
  std::vector<std::unique_ptr<std::uint8_t[]>> heap_blocks;
  struct OpenFile {
    int fd = -1;
    std::size_t open_index = 0;         // its record in `opens`
    std::unique_ptr<DecodedText> text;  // the text file, unless its bytes pass as they are
    std::unique_ptr<ReadCache> cache;   // a disk file other than the text, read in blocks
  };
  std::vector<OpenFile> open_files;
  std::vector<std::string> data_path;
  std::vector<std::string> kept_together;
  std::optional<std::string> together_dir;  // where the first of `kept_together` opened
  std::optional<Settings::TextFile> text_file;
  bool text_file_asked = false;  // its name was opened once: later opens are ordinary files
  int text_fd = -1;              // the text file's handle once open
  bool text_cut = false;         // a 0x1A was met: every later read of the text gives nothing
  TextProgress text_progress;
  std::vector<FileOpen> opens;
};

struct Machine {
  VideoState video;
  KeyboardState keyboard;
  DosState dos;
};

extern Machine the_machine;
inline Machine& machine() {
  return the_machine;
}

// Used across the files of pc/.
void reset_video(const Settings& settings);
void reset_dos(const Settings& settings);
void teletype(std::uint8_t character, std::uint8_t colour);  // INT 10h 0Eh on page 0
BiosKey take_key();  // waits through the host when the buffer is empty
void check_break();  // DOS's Ctrl-C check: a pending break calls INT 23h

}  // namespace pc::detail
