#include "hosts/terminal/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/terminal/pixel_words.h"
#include "pc/screen.h"

namespace terminal {
namespace {

// The output, written through a pointer: a frame is tens of thousands of small tokens.
class Output {
 public:
  explicit Output(std::string& s) : s_(s), length_(s.size()) {}
  ~Output() { s_.resize(length_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Hands what has been written to `sink`, which takes it all (the string is then empty).
  void flush(const FrameSink& sink) {
    s_.resize(length_);
    sink(s_);
    length_ = s_.size();
  }
  std::size_t length() const { return length_; }
  // Room for `bytes` more; every write below must stay within what was asked for.
  void room(std::size_t bytes) {
    if (length_ + bytes > s_.size()) s_.resize(std::max(s_.size() * 2, length_ + bytes + 4096));
    at_ = s_.data() + length_;
  }
  void put(char c) {
    *at_++ = c;
    ++length_;
  }
  void put(const char* text, std::size_t n) {
    std::copy(text, text + n, at_);
    at_ += n;
    length_ += n;
  }
  // The first `n` (at most 8) bytes of `word` as it lies in memory; all eight are written.
  void put_word(std::uint64_t word, std::size_t n) {
    std::memcpy(at_, &word, sizeof word);
    at_ += n;
    length_ += n;
  }
  void number(long value) {
    char* end = std::to_chars(at_, at_ + 20, value).ptr;
    length_ += static_cast<std::size_t>(end - at_);
    at_ = end;
  }
  // `count` pixels of one sixel: repeated as is up to 3, as !count from 4 on.
  void run(char sixel, long count) {
    if (count >= 4) {
      put('!');
      number(count);
      put(sixel);
    } else {
      for (long i = 0; i < count; ++i) put(sixel);
    }
  }

 private:
  std::string& s_;
  std::size_t length_;
  char* at_ = nullptr;
};

// A colour channel 0-255 as the percentage sixel colour registers take.
long percent(std::uint32_t channel) {
  return static_cast<long>((channel * 100 + 127) / 255);
}

// The most a plane of `out_width` pixels writes: a run of n pixels never takes more than n
// bytes, nor more than 8 ("!65535" and its sixel); put_word may write 7 more.
std::size_t plane_room(int out_width) {
  return static_cast<std::size_t>(out_width) + 16;
}

// One colour's plane of a band: the sixel of each source column (its six bits are the rows
// that have the colour), run-length coded over the output columns the source columns cover.
// Empty sixels at the end of the band are left out, as a whole token.
void put_plane(Output& out, const std::uint8_t* bits, int columns, int x_scale, int out_width) {
  char run_sixel = 0;
  long run_length = 0;
  const int full = out_width / x_scale;  // columns shown whole; one more may be cut
  for (int x = 0; x < columns; ++x) {
    const char sixel = static_cast<char>(0x3F + bits[x]);
    const long width = x < full ? x_scale : out_width - full * x_scale;
    if (sixel == run_sixel) {
      run_length += width;
      continue;
    }
    if (run_length > 0) out.run(run_sixel, run_length);
    run_sixel = sixel;
    run_length = width;
  }
  if (run_length > 0 && run_sixel != '?') out.run(run_sixel, run_length);
}

// The bytes at p[0..7] as a word, p[0] lowest.
std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Bit i set where p[i] == p[i + 1], for i in 0-7.
std::uint8_t same_as_next(const std::uint8_t* p) {
  return byte_bits(not_colour(load_word(p), load_word(p + 1)) ^ k_byte_ones);
}

// put_plane for a picture at its own width, one column a pixel, and the same bytes. Most
// columns of a text differ from the next: the columns go eight at a time as they are, until a
// run of four or more starts among them.
void put_plane_unscaled(Output& out, const std::uint8_t* bits, int columns) {
  constexpr std::uint64_t k_sixel_offsets = 0x3F * k_byte_ones;  // bits are 0-63: no carry
  int end = columns;
  while (end > 0 && bits[end - 1] == 0) --end;  // empty sixels at the end are left out
  int x = 0;
  // Eight columns and the three after them are needed to see a run start in any of the eight.
  while (x + 11 <= end) {
    const unsigned same = same_as_next(bits + x) | unsigned{same_as_next(bits + x + 2)} << 2;
    const unsigned starts = same & same >> 1 & same >> 2 & 0xFF;
    const std::uint64_t sixels = load_word(bits + x) + k_sixel_offsets;
    if (starts == 0) {
      out.put_word(sixels, 8);
      x += 8;
      continue;
    }
    const int start = x + std::countr_zero(starts);
    out.put_word(sixels, static_cast<std::size_t>(start - x));
    // The run's length, eight columns at a time while they can be read (up to `columns`).
    int length = 4;
    const std::uint64_t run_word = colour_bytes(bits[start]);
    for (;;) {
      if (start + length + 8 > columns) {
        while (start + length < columns && bits[start + length] == bits[start]) ++length;
        break;
      }
      const std::uint64_t differ = load_word(bits + start + length) ^ run_word;
      if (differ != 0) {
        length += std::countr_zero(differ) / 8;
        break;
      }
      length += 8;
    }
    length = std::min(length, end - start);
    out.run(static_cast<char>(0x3F + bits[start]), length);
    x = start + length;
  }
  // The last columns one by one. A run that started before x had fewer than four columns
  // there, or it would have been seen: x starts a run of its own.
  while (x < end) {
    int length = 1;
    while (x + length < end && bits[x + length] == bits[x]) ++length;
    out.run(static_cast<char>(0x3F + bits[x]), length);
    x += length;
  }
}

// put_plane for an enlarged picture, the same bytes: each column x_scale (2 or more) pixels,
// the last perhaps fewer. Two equal columns are a run of four pixels or more; the columns go
// one by one as they are until two equal ones turn up among the next eight.
void put_plane_enlarged(Output& out, const std::uint8_t* bits, int columns, int x_scale,
                        int out_width) {
  const int full = out_width / x_scale;  // columns shown whole; one more may be cut
  const auto width = [&](int x) { return x < full ? x_scale : out_width - full * x_scale; };
  int end = columns;
  while (end > 0 && bits[end - 1] == 0) --end;  // empty sixels at the end are left out
  int x = 0;
  // Eight whole columns and the one after them show whether two equal ones start among them.
  while (x + 9 <= std::min(end, full)) {
    const unsigned starts = same_as_next(bits + x);
    const int alone = starts == 0 ? 8 : std::countr_zero(starts);
    for (const int stop = x + alone; x < stop; ++x) {
      const auto sixel = static_cast<std::uint8_t>(0x3F + bits[x]);
      if (x_scale < 4) {
        out.put_word(colour_bytes(sixel), static_cast<std::size_t>(x_scale));  // as it is
      } else {
        out.run(static_cast<char>(sixel), x_scale);
      }
    }
    if (starts == 0) continue;
    int length = 2;
    while (x + length < end && bits[x + length] == bits[x]) ++length;
    const long pixels = long{length - 1} * x_scale + width(x + length - 1);
    out.run(static_cast<char>(0x3F + bits[x]), pixels);
    x += length;
  }
  // The last columns by runs of equal ones. x differs from the column before it, or the two
  // would have been seen as a run.
  while (x < end) {
    int length = 1;
    long pixels = width(x);
    while (x + length < end && bits[x + length] == bits[x]) pixels += width(x + length++);
    out.run(static_cast<char>(0x3F + bits[x]), pixels);
    x += length;
  }
}

// For each source column, the six bits of the band's rows that are not `background` (rows past
// `rows` count as background); whether any pixel is neither colour.
bool lit_rows(const std::uint8_t* const* band, int rows, int columns, std::uint8_t background,
              std::uint8_t foreground, std::uint8_t* bits) {
  Lanes third_lanes{};
  int x = 0;
  for (; x + 16 <= columns; x += 16) {
    Lanes lit{};
    for (int i = rows - 1; i >= 0; --i) {  // the bottom row ends in bit 5, the top in bit 0
      const Lanes pixels = load_lanes(band[i] + x);
      const auto not_bg = reinterpret_cast<Lanes>(pixels != background);
      lit = (lit + lit) | (not_bg & 1);
      third_lanes |= not_bg & reinterpret_cast<Lanes>(pixels != foreground);
    }
    std::memcpy(bits + x, &lit, sizeof lit);
  }
  bool third = false;
  for (int i = 0; i < 16; ++i) third = third || third_lanes[i] != 0;
  for (; x < columns; ++x) {
    unsigned lit = 0;
    for (int i = 0; i < rows; ++i) {
      const std::uint8_t p = band[i][x];
      lit |= static_cast<unsigned>(p != background) << i;
      third |= p != background && p != foreground;
    }
    bits[x] = static_cast<std::uint8_t>(lit);
  }
  return third;
}

}  // namespace

void append_sixel(const Picture& picture, std::string& frame, const FrameSink& sink) {
  const int columns = (picture.out_width + picture.x_scale - 1) / picture.x_scale;
  const int bands = (picture.out_height + 5) / 6;
  if (columns <= 0 || bands <= 0) return;

  // The background is the top-left pixel's colour, the foreground the first other one: a
  // page of text has no third. Each band paints the background over all its pixels, then the
  // other colours where they are, so no pixel is left to what the terminal had there (mlterm
  // shows its own background through unpainted pixels, whatever the DCS's P2 says).
  const FirstColours first = first_colours(picture);
  const std::uint8_t background = first.background, foreground = first.foreground;

  std::vector<std::uint8_t> bits(static_cast<std::size_t>(columns));
  std::vector<std::uint8_t> colour_bits(static_cast<std::size_t>(columns));
  Output out(frame);
  // P1=0, P2=1: pixels not painted keep what was there (every pixel is painted). Colour register
  // n holds colour number n; the two colours of a page are defined at the start, any other
  // where it is first used (a definition also selects its register).
  std::array<bool, 256> defined{};
  const auto select = [&](std::uint8_t colour) {
    out.room(32);
    out.put('#');
    out.number(colour);
    if (defined[colour]) return;
    defined[colour] = true;
    const std::uint32_t rgb = picture.rgb(colour);
    out.put(";2;", 3);
    out.number(percent(rgb >> 16 & 0xFF));
    out.put(';');
    out.number(percent(rgb >> 8 & 0xFF));
    out.put(';');
    out.number(percent(rgb & 0xFF));
  };
  out.room(64);
  out.put("\x1bP0;1;0q\"1;1;", 13);
  out.number(picture.out_width);
  out.put(';');
  out.number(picture.out_height);
  select(background);
  select(foreground);
  // A reduced page's levels are all defined before the first band: xterm 379 left black the
  // pixels of a band in which a colour register was first defined.
  if (picture.palette != nullptr) {
    for (const std::uint8_t colour : colours_used(picture)) select(colour);
  }

  for (int b = 0; b < bands; ++b) {
    const int rows = std::min(6, picture.out_height - b * 6);
    const std::uint8_t* band[6];
    for (int i = 0; i < rows; ++i) band[i] = picture.row(b * 6 + i);

    // The rows that are not background, and whether a third colour is in the band.
    const bool third = lit_rows(band, rows, columns, background, foreground, bits.data());

    out.room(32 + plane_room(picture.out_width));
    if (b > 0) out.put('-');
    out.put('#');
    out.number(background);
    out.run(static_cast<char>(0x3F + (1 << rows) - 1), picture.out_width);
    if (!third) {
      if (std::any_of(bits.begin(), bits.end(), [](std::uint8_t v) { return v != 0; })) {
        out.put('$');
        out.put('#');
        out.number(foreground);
        if (picture.x_scale == 1) {
          put_plane_unscaled(out, bits.data(), columns);
        } else {
          put_plane_enlarged(out, bits.data(), columns, picture.x_scale, picture.out_width);
        }
      }
    } else {
      // More colours (a reduced page's grey levels): a plane for each that the band has, their
      // bits gathered in one pass over the band.
      std::array<int, 256> plane_of;
      plane_of.fill(-1);
      int planes = 0;
      for (int i = 0; i < rows; ++i) {
        for (int x = 0; x < columns; ++x) {
          int& plane = plane_of[band[i][x]];
          if (plane < 0) plane = planes++;
        }
      }
      colour_bits.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(planes), 0);
      for (int i = 0; i < rows; ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << i);
        for (int x = 0; x < columns; ++x) {
          colour_bits[static_cast<std::size_t>(plane_of[band[i][x]]) *
                          static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(x)] |= bit;
        }
      }
      for (int colour = 0; colour < 256; ++colour) {
        const int plane = plane_of[static_cast<std::size_t>(colour)];
        if (plane < 0 || colour == background) continue;
        out.room(1);
        out.put('$');
        select(static_cast<std::uint8_t>(colour));
        out.room(plane_room(picture.out_width));
        put_plane(out,
                  colour_bits.data() +
                      static_cast<std::size_t>(plane) * static_cast<std::size_t>(columns),
                  columns, picture.x_scale, picture.out_width);
      }
    }
    if (sink && out.length() >= k_sixel_flush_bytes) out.flush(sink);
  }
  out.room(2);
  out.put("\x1b\\", 2);
}

std::string encode_sixel(const Picture& picture) {
  std::string frame;
  append_sixel(picture, frame);
  return frame;
}

}  // namespace terminal
