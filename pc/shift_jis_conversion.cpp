#include "pc/shift_jis_conversion.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "pc/jis_tables.h"

namespace pc {
namespace {

const iconv_t k_no_iconv = reinterpret_cast<iconv_t>(-1);

// The two mappings of JIS X 0208 that users meet differ in a few cells of row 1 and 2: the
// standard's (U+301C WAVE DASH, ...) and the one of the Windows code page (U+FF5E FULLWIDTH
// TILDE, ...). Both lead to the one cell; U+2014 is what older tables give for 0x815C.
struct Pair {
  char32_t unicode;
  std::uint16_t code;
};
constexpr Pair k_both_mappings[] = {
    {0x301C, 0x8160}, {0xFF5E, 0x8160}, {0x2016, 0x8161}, {0x2225, 0x8161}, {0x2212, 0x817C},
    {0xFF0D, 0x817C}, {0x2014, 0x815C}, {0x2015, 0x815C}, {0x00A2, 0x8191}, {0xFFE0, 0x8191},
    {0x00A3, 0x8192}, {0xFFE1, 0x8192}, {0x00AC, 0x81CA}, {0xFFE2, 0x81CA},
};

std::uint16_t cell_code(int row, int cell) {
  // Two rows share a lead byte: odd rows take trail bytes 0x40-0x9E, even rows 0x9F-0xFC,
  // skipping 0x7F.
  const int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  const int trail = row % 2 == 0 ? cell + 0x9E : cell + (cell <= 63 ? 0x3F : 0x40);
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::uint16_t cell_character(int row, int cell) {
  if (row < 1 || row > k_jis_rows || cell < 1 || cell > k_cells_per_row) return 0;
  const auto r = static_cast<std::size_t>(row - 1), c = static_cast<std::size_t>(cell - 1);
  return row == 13 ? k_nec_row_13[c] : k_jis_x0208[r][c];
}

// The Shift-JIS code of every character of the Basic Multilingual Plane that has one, 0 for
// the others: JIS X 0201's yen sign, overline and half-width katakana, the cells of JIS X 0208,
// then those of row 13 whose characters JIS X 0208 lacks (≒ and ∵ are in both).
std::array<std::uint16_t, 0x10000> build_table() {
  std::array<std::uint16_t, 0x10000> t{};
  t[0x00A5] = 0x5C;
  t[0x203E] = 0x7E;
  for (std::uint16_t b = 0xA1; b <= 0xDF; ++b) t[0xFF61 + b - 0xA1] = b;
  for (int row = 1; row <= k_jis_rows; ++row) {
    for (int cell = 1; cell <= k_cells_per_row; ++cell) {
      if (row == 13) continue;
      const std::uint16_t c = cell_character(row, cell);
      if (c != 0) t[c] = cell_code(row, cell);
    }
  }
  for (int cell = 1; cell <= k_cells_per_row; ++cell) {
    const std::uint16_t c = cell_character(13, cell);
    if (c != 0 && t[c] == 0) t[c] = cell_code(13, cell);
  }
  for (const Pair& p : k_both_mappings) t[p.unicode] = p.code;
  return t;
}

const std::array<std::uint16_t, 0x10000>& table() {
  static const std::array<std::uint16_t, 0x10000> t = build_table();
  return t;
}

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// How many bytes `encoding` spends on an ASCII letter after the first (a byte-order mark may
// come with the first): the step over a malformed sequence that keeps UTF-16 and UTF-32 in
// step with their code units. 1 where that cannot be told.
std::size_t code_unit(const std::string& encoding) {
  const iconv_t cd = iconv_open(encoding.c_str(), "WCHAR_T");
  if (cd == k_no_iconv) return 1;
  std::size_t unit = 1;
  char out[16];
  for (int round = 0; round < 2; ++round) {
    wchar_t letter = L'A';
    char* in_ptr = reinterpret_cast<char*>(&letter);
    std::size_t in_left = sizeof letter;
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) break;
    unit = std::max<std::size_t>(sizeof out - out_left, 1);
  }
  iconv_close(cd);
  return unit;
}

bool within(std::uint8_t b, std::uint8_t low, std::uint8_t high) {
  return b >= low && b <= high;
}

bool is_trail(std::uint8_t b) {
  return within(b, 0x40, 0xFC) && b != 0x7F;
}

// JIS X 0212, the supplementary kanji of EUC-JP and ISO-2022-JP: two of its characters are in
// Shift-JIS too (～ and №), the others are 〓. Row and cell as bytes 0x21-0x7E.
std::uint16_t jis_x0212_code(std::uint8_t row, std::uint8_t cell) {
  if (row == 0x22 && cell == 0x37) return 0x8160;
  if (row == 0x22 && cell == 0x71) return 0x8782;
  return k_geta;
}

}  // namespace

std::uint16_t shift_jis_of(char32_t c) {
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  if (c >= 0x10000 || table()[c] == 0) return k_geta;
  return table()[c];
}

char32_t unicode_of(std::uint16_t code) {
  if (code < 0x80) return code == 0x5C ? 0xA5 : code == 0x7E ? 0x203E : code;
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + code - 0xA1u;
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) || trail < 0x40 ||
      trail > 0xFC || trail == 0x7F) {
    return 0;
  }
  // Each lead byte holds two rows: 0x40-0x9E the odd one, 0x9F-0xFC the even one.
  const unsigned first_row = 2 * (lead - (lead <= 0x9F ? 0x81 : 0xC1)) + 1;
  const bool even = trail >= 0x9F;
  const unsigned cell = even ? trail - 0x9E : trail - (trail <= 0x7E ? 0x3F : 0x40);
  return cell_character(static_cast<int>(first_row + even), static_cast<int>(cell));
}

std::uint16_t shift_jis_of_cell(int row, int cell) {
  return cell_character(row, cell) != 0 ? cell_code(row, cell) : k_geta;
}

std::optional<OwnEncoding> own_encoding(std::string_view name) {
  struct Name {
    const char* key;  // upper case, without - and _
    OwnEncoding encoding;
  };
  static constexpr Name k_names[] = {
      {"UTF8", OwnEncoding::utf8},
      {"UTF16", OwnEncoding::utf16},
      {"UTF16LE", OwnEncoding::utf16le},
      {"UTF16BE", OwnEncoding::utf16be},
      {"EUCJP", OwnEncoding::euc_jp},
      {"EUCJPMS", OwnEncoding::euc_jp},
      {"UJIS", OwnEncoding::euc_jp},
      {"CSEUCPKDFMTJAPANESE", OwnEncoding::euc_jp},
      {"ISO2022JP", OwnEncoding::iso_2022_jp},
      {"CSISO2022JP", OwnEncoding::iso_2022_jp},
      {"CP932", OwnEncoding::cp932},
      {"MS932", OwnEncoding::cp932},
      {"WINDOWS31J", OwnEncoding::cp932},
      {"CSWINDOWS31J", OwnEncoding::cp932},
      {"SJISWIN", OwnEncoding::cp932},
      {"SJISOPEN", OwnEncoding::cp932},
  };
  const std::string key = normalised(name);
  for (const Name& n : k_names) {
    if (key == n.key) return n.encoding;
  }
  return std::nullopt;
}

std::unique_ptr<ShiftJisConverter> ShiftJisConverter::open(OwnEncoding encoding) {
  return std::unique_ptr<ShiftJisConverter>(
      new ShiftJisConverter(encoding, k_no_iconv, encoding == OwnEncoding::utf8 ? 1 : 2));
}

std::unique_ptr<ShiftJisConverter> ShiftJisConverter::open(const std::string& encoding,
                                                           std::string& error) {
  if (const auto own = own_encoding(encoding)) return open(*own);
  const iconv_t from = iconv_open("WCHAR_T", encoding.c_str());
  if (from == k_no_iconv) {
    error = "iconv knows no encoding " + encoding;
    return nullptr;
  }
  return std::unique_ptr<ShiftJisConverter>(
      new ShiftJisConverter(std::nullopt, from, code_unit(encoding)));
}

ShiftJisConverter::ShiftJisConverter(std::optional<OwnEncoding> own, iconv_t from, std::size_t unit)
    : own_(own), from_(from), unit_(unit) {}

ShiftJisConverter::~ShiftJisConverter() {
  if (from_ != k_no_iconv) iconv_close(from_);
}

void ShiftJisConverter::put(char32_t c, std::vector<std::uint8_t>& out) {
  if (at_start_ && c == 0xFEFF) {  // the byte-order mark
    at_start_ = false;
    return;
  }
  put_code(shift_jis_of(c), out);
}

void ShiftJisConverter::put_code(std::uint16_t code, std::vector<std::uint8_t>& out) {
  at_start_ = false;
  after_malformed_ = false;
  if (code >= 0x100) out.push_back(static_cast<std::uint8_t>(code >> 8));
  out.push_back(static_cast<std::uint8_t>(code & 0xFF));
}

void ShiftJisConverter::put_malformed(std::vector<std::uint8_t>& out) {
  at_start_ = false;
  if (!after_malformed_) {
    out.push_back(k_geta >> 8);
    out.push_back(k_geta & 0xFF);
  }
  after_malformed_ = true;
}

ShiftJisConverter::Step ShiftJisConverter::step(std::span<const std::uint8_t> s) {
  using K = Step::Kind;
  const Step cut{K::cut};
  const Step malformed{K::malformed, 1};
  const std::uint8_t b = s[0];
  switch (*own_) {
    case OwnEncoding::utf8: {
      if (b < 0x80) return {K::character, 1, b};
      std::size_t length = 0;
      std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
      if (within(b, 0xC2, 0xDF)) {
        length = 2;
      } else if (within(b, 0xE0, 0xEF)) {
        length = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong forms
        if (b == 0xED) high = 0x9F;  // no surrogates
      } else if (within(b, 0xF0, 0xF4)) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
      } else {
        return malformed;
      }
      std::uint32_t c = b & (0x7Fu >> length);
      for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return cut;
        if (!within(s[i], i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return malformed;
        c = c << 6 | (s[i] & 0x3Fu);
      }
      return {K::character, length, c};
    }
    case OwnEncoding::utf16:
    case OwnEncoding::utf16le:
    case OwnEncoding::utf16be: {
      if (s.size() < 2) return cut;
      if (*own_ == OwnEncoding::utf16 && at_start_) {
        // The byte-order mark says which; without one, big-endian.
        own_ = s[0] == 0xFF && s[1] == 0xFE ? OwnEncoding::utf16le : OwnEncoding::utf16be;
      }
      const bool le = *own_ == OwnEncoding::utf16le;
      auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(le ? s[i] | s[i + 1] << 8 : s[i] << 8 | s[i + 1]);
      };
      const std::uint32_t first = unit(0);
      if (first < 0xD800 || first > 0xDFFF) return {K::character, 2, first};
      if (first >= 0xDC00) return {K::malformed, 2};  // a low surrogate alone
      if (s.size() < 4) return cut;
      const std::uint32_t second = unit(2);
      if (second < 0xDC00 || second > 0xDFFF) return {K::malformed, 2};
      return {K::character, 4, 0x10000 + ((first - 0xD800) << 10 | (second - 0xDC00))};
    }
    case OwnEncoding::euc_jp: {
      if (b < 0x80) return {K::code, 1, b};
      const std::size_t length = b == 0x8F ? 3 : 2;
      if (b != 0x8E && b != 0x8F && !within(b, 0xA1, 0xFE)) return malformed;
      for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return cut;
        if (!within(s[i], 0xA1, b == 0x8E ? 0xDF : 0xFE)) return malformed;
      }
      if (b == 0x8E) return {K::code, 2, s[1]};  // half-width katakana
      if (b == 0x8F) return {K::code, 3, jis_x0212_code(s[1] & 0x7F, s[2] & 0x7F)};
      return {K::code, 2, shift_jis_of_cell(b - 0xA0, s[1] - 0xA0)};
    }
    case OwnEncoding::iso_2022_jp:
      return step_iso_2022_jp(s);
    case OwnEncoding::cp932: {
      // Everything the viewer shows of Shift-JIS goes to it as it is; the codes past JIS X
      // 0208's rows, which it shows as a black square, become what they stand for, or 〓.
      if (!within(b, 0x81, 0x9F) && !within(b, 0xE0, 0xFC)) return {K::bytes, 1};
      if (s.size() < 2) return cut;
      if (b <= 0xEA) return {K::bytes, 2};
      const auto* lead = std::find(k_ibm_extension_leads.begin(), k_ibm_extension_leads.end(), b);
      if (lead == k_ibm_extension_leads.end() || !is_trail(s[1])) return {K::code, 2, k_geta};
      const auto row = static_cast<std::size_t>(lead - k_ibm_extension_leads.begin());
      const std::uint16_t c = k_ibm_extensions[row][s[1] - 0x40u];
      return c == 0 ? Step{K::code, 2, k_geta} : Step{K::character, 2, c};
    }
  }
  return malformed;
}

ShiftJisConverter::Step ShiftJisConverter::step_iso_2022_jp(std::span<const std::uint8_t> s) {
  using K = Step::Kind;
  const std::uint8_t b = s[0];
  constexpr std::uint8_t k_escape = 0x1B;
  if (b == k_escape) {
    // ESC ( F, ESC $ F and ESC $ ( F choose a set; ESC & @ announces a revision of JIS X 0208.
    if (s.size() < 3) return {K::cut};
    std::size_t length = 3;
    std::uint8_t final_byte = s[2];
    Set chosen = Set::ascii;
    if (s[1] == '(') {
      chosen = final_byte == 'I' ? Set::kana : Set::ascii;
    } else if (s[1] == '$') {
      if (s[2] == '(') {
        if (s.size() < 4) return {K::cut};
        length = 4;
        final_byte = s[3];
      }
      // JIS X 0208, and JIS X 0213's first plane, which holds it.
      const bool jis =
          final_byte == '@' || final_byte == 'B' || final_byte == 'O' || final_byte == 'Q';
      chosen = jis ? Set::jis_x0208 : final_byte == 'D' ? Set::jis_x0212 : Set::other_double;
    } else if (s[1] == '&' && s[2] == '@') {
      return {K::none, 3};
    } else {
      return {K::malformed, 1};
    }
    if (!within(final_byte, 0x40, 0x7E)) return {K::malformed, 1};
    set_ = chosen;
    return {K::none, length};
  }
  // Control characters and the space mean themselves whatever the set.
  if (b < 0x21 || b == 0x7F) return {K::code, 1, b};
  if (b >= 0x80) return {K::malformed, 1};
  switch (set_) {
    case Set::ascii:
      return {K::code, 1, b};
    case Set::kana:
      return b <= 0x5F ? Step{K::code, 1, b + 0x80u} : Step{K::code, 1, k_geta};
    case Set::jis_x0208:
    case Set::jis_x0212:
    case Set::other_double:
      if (s.size() < 2) return {K::cut};
      if (!within(s[1], 0x21, 0x7E)) return {K::malformed, 1};
      if (set_ == Set::jis_x0212) return {K::code, 2, jis_x0212_code(b, s[1])};
      if (set_ == Set::other_double) return {K::code, 2, k_geta};
      return {K::code, 2, shift_jis_of_cell(b - 0x20, s[1] - 0x20)};
  }
  return {K::malformed, 1};
}

std::size_t ShiftJisConverter::convert(std::span<const std::uint8_t> in, bool at_end,
                                       std::vector<std::uint8_t>& out) {
  if (!own_) return convert_iconv(in, at_end, out);
  std::size_t used = 0;
  while (used < in.size()) {
    const Step s = step(in.subspan(used));
    switch (s.kind) {
      case Step::Kind::character:
        put(s.value, out);
        break;
      case Step::Kind::code:
        put_code(static_cast<std::uint16_t>(s.value), out);
        break;
      case Step::Kind::bytes:
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(used),
                   in.begin() + static_cast<std::ptrdiff_t>(used + s.used));
        at_start_ = after_malformed_ = false;
        break;
      case Step::Kind::none:
        break;
      case Step::Kind::malformed:
        put_malformed(out);
        break;
      case Step::Kind::cut:
        if (!at_end) return used;
        if (*own_ == OwnEncoding::cp932 && in[used] <= 0xEA) {
          out.push_back(in[used]);  // a lead byte at the end: the viewer shows it as it would
        } else {
          put_malformed(out);
        }
        used = in.size();
        continue;
    }
    used += s.used;
  }
  if (at_end) set_ = Set::ascii;
  return used;
}

std::size_t ShiftJisConverter::convert_iconv(std::span<const std::uint8_t> in, bool at_end,
                                             std::vector<std::uint8_t>& out) {
  // iconv's interface takes char** for its input, which it only reads.
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  std::size_t left = in.size();
  wchar_t chars[1024];
  auto take = [&](std::size_t room) {
    const std::size_t produced = (sizeof chars - room) / sizeof(wchar_t);
    for (std::size_t i = 0; i < produced; ++i) put(static_cast<char32_t>(chars[i]), out);
  };
  while (left > 0) {
    char* dst = reinterpret_cast<char*>(chars);
    std::size_t room = sizeof chars;
    const std::size_t result = iconv(from_, &src, &left, &dst, &room);
    const int error = errno;
    take(room);
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG && room < sizeof chars) continue;
    if (error == EINVAL && !at_end) break;  // a character cut off: it waits for its rest
    // EILSEQ, or a character the end of the text cut off.
    put_malformed(out);
    const std::size_t skip = std::min(unit_, left);
    src += skip;
    left -= skip;
  }
  if (at_end) {
    // Whatever a stateful encoding still holds, then its initial state again.
    char* dst = reinterpret_cast<char*>(chars);
    std::size_t room = sizeof chars;
    iconv(from_, nullptr, nullptr, &dst, &room);
    take(room);
  }
  return in.size() - left;
}

}  // namespace pc
