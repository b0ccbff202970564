#include "pager/double_byte.h"

#include "fonts/kanji_store.h"
#include "fonts/sjis.h"
#include "pager/paging.h"
#include "platform/glyph_painter.h"

namespace {

constexpr std::uint16_t k_last_wide_column = 78;

}  // namespace

void show_double_byte(ViewerState& state, std::uint8_t lead) {
  const std::int16_t trail = read_text_byte(state.text_stream);
  const DoubleByteChar ch = decode_sjis_pair(lead, trail, state.k2_open);
  // The glyph is fetched before the fit test: a font error ends the program before any new line
  // or page prompt that the character would have caused.
  WideGlyph glyph;
  fetch_wide_glyph(state, ch, glyph);
  if (state.column > k_last_wide_column) wrap_line(state);
  draw_wide_glyph(state.line, state.column, glyph);
  state.column = static_cast<std::uint16_t>(state.column + 2);
}
