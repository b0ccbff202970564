// Fuzz target: the kanji font store under font files of any length, every memory plan and any
// heap limit, asked for the glyphs of any Shift-JIS pairs. A glyph it hands over must be the
// 32 bytes of its file at the glyph's offset; a font error may end the program only for a glyph
// past the end of its file (or while the plan's blocks load).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/viewer_state.h"
#include "fonts/kanji_store.h"
#include "fonts/sjis.h"
#include "pc/bios.h"
#include "platform/video.h"
#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace {

constexpr std::size_t k_glyph_bytes = 32;
constexpr std::size_t k_k1_bytes = 4418 * k_glyph_bytes, k_k2_bytes = 3478 * k_glyph_bytes;

// Byte `i` of each font file: a pattern of its own, so that a glyph from the wrong file or the
// wrong place shows.
std::uint8_t font_byte(bool k2, std::size_t i) {
  return static_cast<std::uint8_t>(k2 ? i * 29 + 3 : i * 131 + 7);
}

class FontFiles {
 public:
  // The font file of `size` bytes, written when its size changed.
  std::string path(bool k2, std::size_t size) {
    const char* name = k2 ? "k2font16.fnt" : "k1font16.fnt";
    std::size_t& written = k2 ? k2_size_ : k1_size_;
    if (size != written) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(font_byte(k2, i));
      dir_.write(name, bytes);
      written = size;
    }
    return (dir_.path() / name).string();
  }

 private:
  testing_support::TempDir dir_{testing_support::memory_directory()};
  std::size_t k1_size_ = SIZE_MAX, k2_size_ = SIZE_MAX;
};

std::size_t file_size(FuzzedDataProvider& in, std::size_t whole) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, whole + 64) : whole;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "kanji_store_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FontFiles files;
  FuzzedDataProvider in(data, size);
  pc::Settings settings;
  if (in.ConsumeBool()) settings.heap_limit = in.ConsumeIntegralInRange<std::size_t>(0, 120000);
  recording_host::start(settings);

  ViewerState state;
  state.start_mode = get_video_mode();
  state.m0_seen = in.ConsumeBool();
  state.m1_seen = in.ConsumeBool();
  state.m_option_seen = static_cast<std::uint16_t>(state.m0_seen + state.m1_seen);
  const std::size_t k1_size = file_size(in, k_k1_bytes);
  const bool with_k2 = !in.ConsumeBool();
  const std::size_t k2_size = with_k2 ? file_size(in, k_k2_bytes) : 0;
  state.k1_stream = pc::dos_open(files.path(false, k1_size).c_str());
  if (with_k2) state.k2_stream = pc::dos_open(files.path(true, k2_size).c_str());
  state.k2_open = with_k2;

  try {
    allocate_font_buffers(state);
    load_resident_glyphs(state);
  } catch (const recording_host::ProcessExit& exit) {
    if (exit.status != 1) fail("a load error ended with a status other than 1");
    return 0;
  }
  while (in.remaining_bytes() > 0) {
    const auto lead = in.ConsumeIntegral<std::uint8_t>();
    const auto trail = in.ConsumeIntegral<std::uint8_t>();
    if (!is_lead_byte(lead)) continue;
    const DoubleByteChar ch = decode_sjis_pair(lead, trail, state.k2_open);
    const std::size_t offset = k_glyph_bytes * ch.index;
    const bool in_file = offset + k_glyph_bytes <= (ch.in_k2 ? k2_size : k1_size);
    WideGlyph glyph{};
    try {
      fetch_wide_glyph(state, ch, glyph);
    } catch (const recording_host::ProcessExit& exit) {
      if (exit.status != 1) fail("a font error ended with a status other than 1");
      if (in_file) fail("a font error for a glyph its file holds");
      return 0;
    }
    if (!in_file) fail("a glyph past the end of its file");
    for (std::size_t i = 0; i < k_glyph_bytes; ++i) {
      if (glyph[i] != font_byte(ch.in_k2, offset + i)) fail("a glyph that is not its file's");
    }
  }
  return 0;
}
