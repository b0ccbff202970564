// The 16 × 16 glyphs of double-byte characters: the two kanji font files and the memory plans
// that keep stretches of the K1 font file in memory.
//
// Plans, by the /m options: default (rows 1-5 up to cell 86 in memory), /m0 (nothing in memory),
// /m1 (those and the level-1 kanji, row 16 cell 1 to row 47 cell 51), /m0 with /m1 (the kanji).
#pragma once

#include "control/viewer_state.h"
#include "fonts/glyphs.h"
#include "fonts/sjis.h"

// Obtains the buffers of the plan; ends the program when memory is short.
void allocate_font_buffers(ViewerState& state);
// Fills the plan's resident blocks from the K1 font file; ends the program on a failure.
void load_resident_glyphs(ViewerState& state);
// Writes all 32 bytes of `glyph`, from memory or from a font file; ends the program on a failure.
void fetch_wide_glyph(const ViewerState& state, const DoubleByteChar& ch, WideGlyph& glyph);
