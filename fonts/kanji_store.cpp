/*
 * Hands out 32-byte glyph bitmaps by index, from stretches of the K1 font file kept in memory or
 * straight from a font file. One table of blocks drives both loading and lookup, so the two agree
 * on where a glyph lies in the buffers. The calls go in order: allocate_font_buffers,
 * load_resident_glyphs, then fetch_wide_glyph, sharing the buffers, option counts and file handles
 * in ViewerState. A failed allocation, seek or read ends the process here, so callers get no error
 * to handle.
 */
#include "fonts/kanji_store.h"

#include <cstdio>
#include <cstring>

#include "control/exits.h"
#include "platform/console.h"

namespace {

constexpr std::uint32_t k_glyph_bytes = 32;
constexpr std::size_t k_default_buffer_a = 15360;
// Size of each of the two /m1 buffers: A is filled to 14784 + 1260 * 32 = 55104 bytes, B to 1705 *
// 32 = 54560.
constexpr std::size_t k_m1_buffer = 55296;

// A stretch of the K1 font file held in memory, and the plans that hold it.
struct ResidentBlock {
  // Both ends are inclusive: 0 to 461 is 462 glyphs, or 14784 bytes, which is where the block from
  // 1410 starts in buffer A.
  GlyphIndex first, last;
  bool held_unless_m0;  // true: held unless /m0 was given; false: held when /m1 was given
  bool in_buffer_b;
  std::uint32_t buffer_offset;  // of `first` in its buffer
  const char* seek_error;
  const char* read_error;
};

// Rows 1-5 up to cell 86 (symbols and kana), then the level-1 kanji in two buffers.
constexpr ResidentBlock k_blocks[] = {
    {0, 461, true, false, 0, "Seek error !(code0001)", " read error !(code0002)"},
    {1410, 2669, false, false, 14784, "Seek error !(code0003)", " read error !(code0004)"},
    {2670, 4374, false, true, 0, "Seek error !(code0005)", " read error !(code0006)"},
};

bool plan_holds(const ViewerState& s, const ResidentBlock& block) {
  return block.held_unless_m0 ? s.m0_seen == 0 : s.m1_seen != 0;
}

// Restores the display before writing, so the message is not written in the viewer's own mode. It
// does not return, so the switch cases that call it need no break.
[[noreturn]] void font_error(const ViewerState& state, const char* message) {
  restore_display(state.start_mode);
  write_standard_error(message);
  end_process();
}

// One positioning and one read of a whole item; false for each failure.
enum class ReadResult { ok, seek_failed, read_failed };
ReadResult read_at(pc::FileHandle file, std::uint32_t offset, void* into, std::uint32_t length) {
  if (!pc::dos_seek(file, offset)) return ReadResult::seek_failed;
  // A short read is a failure too: 14783 bytes where 14784 were asked for gives read_failed.
  if (pc::dos_read(file, into, length) != static_cast<long>(length)) return ReadResult::read_failed;
  return ReadResult::ok;
}

void load_block(const ViewerState& state, const ResidentBlock& block) {
  std::uint8_t* buffer = block.in_buffer_b ? state.buffer_b : state.buffer_a;
  const std::uint32_t length = k_glyph_bytes * (block.last - block.first + 1u);
  switch (
      read_at(state.k1_stream, k_glyph_bytes * block.first, buffer + block.buffer_offset, length)) {
    case ReadResult::seek_failed:
      font_error(state, block.seek_error);
    case ReadResult::read_failed:
      font_error(state, block.read_error);
    case ReadResult::ok:
      return;
  }
}

std::uint8_t* allocate_buffer(const ViewerState& state, std::size_t bytes) {
  auto* buffer = static_cast<std::uint8_t*>(pc::dos_alloc(bytes));
  if (!buffer) font_error(state, "CAN NOT LOAD K1FONT16.FNT !");
  return buffer;
}

const std::uint8_t* resident_glyph(const ViewerState& state, GlyphIndex index) {
  for (const ResidentBlock& block : k_blocks) {
    if (!plan_holds(state, block) || index < block.first || index > block.last) continue;
    const std::uint8_t* buffer = block.in_buffer_b ? state.buffer_b : state.buffer_a;
    return buffer + block.buffer_offset + k_glyph_bytes * (index - block.first);
  }
  return nullptr;
}

}  // namespace

void allocate_font_buffers(ViewerState& state) {
  if (state.m_option_seen == 0) {
    state.buffer_a = allocate_buffer(state, k_default_buffer_a);
  } else if (state.m1_seen != 0) {
    // /m0 with /m1 takes both full buffers as well; block offsets are fixed, so the first 14784
    // bytes of A then stay unused.
    state.buffer_a = allocate_buffer(state, k_m1_buffer);
    state.buffer_b = allocate_buffer(state, k_m1_buffer);
  }
}

void load_resident_glyphs(ViewerState& state) {
  for (const ResidentBlock& block : k_blocks)
    if (plan_holds(state, block)) load_block(state, block);
}

void fetch_wide_glyph(const ViewerState& state, const DoubleByteChar& ch, WideGlyph& glyph) {
  const std::uint32_t offset = k_glyph_bytes * ch.index;
  // Must come before the lookup in memory: K2 indexes start from 0 again, so K2 index 5 would
  // match the K1 block 0 to 461.
  if (ch.in_k2) {
    switch (read_at(state.k2_stream, offset, glyph.data(), k_glyph_bytes)) {
      case ReadResult::seek_failed:
        font_error(state, "Seek error !(code0009)");
      case ReadResult::read_failed:
        font_error(state, " read error !(code0010)");
      case ReadResult::ok:
        return;
    }
  }
  if (const std::uint8_t* held = resident_glyph(state, ch.index)) {
    std::memcpy(glyph.data(), held, k_glyph_bytes);
    return;
  }
  // Not held in memory; under /m0 with /m1 that includes rows 1-5, since block 1 is not loaded.
  switch (read_at(state.k1_stream, offset, glyph.data(), k_glyph_bytes)) {
    case ReadResult::seek_failed:
      font_error(state, "Seek error !(code0007)");
    case ReadResult::read_failed: {
      // Written out instead of calling font_error, which would end the process before the
      // character code reached standard output.
      restore_display(state.start_mode);
      write_standard_error(" read error !(code0008)");
      char report[16];
      std::snprintf(report, sizeof report, "code is %x", ch.code);
      write_standard_output(report);
      end_process();
    }
    case ReadResult::ok:
      return;
  }
}
