#include "hosts/terminal/sixel_encoder.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "pc/screen.h"

namespace terminal {
namespace {

void append_number(std::string& out, long value) {
  std::array<char, 24> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)error;
  out.append(digits.data(), end);
}

// A colour channel 0-255 as the percentage sixel colour registers take.
long percent(std::uint32_t channel) {
  return static_cast<long>((channel * 100 + 127) / 255);
}

void append_run(std::string& out, char sixel, long count) {
  if (count >= 4) {
    out += '!';
    append_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string encode_sixel(const Picture& picture) {
  const std::vector<std::uint8_t> used = colours_used(picture);
  std::array<int, 256> register_of{};
  for (std::size_t i = 0; i < used.size(); ++i) register_of[used[i]] = static_cast<int>(i);

  std::string out;
  out.reserve(static_cast<std::size_t>(picture.out_width) * 4 + 256);
  // P1=0, P2=1: pixels not painted keep what was there; every pixel is painted below anyway.
  out += "\x1bP0;1;0q\"1;1;";
  append_number(out, picture.out_width);
  out += ';';
  append_number(out, picture.out_height);
  for (std::size_t i = 0; i < used.size(); ++i) {
    const std::uint32_t rgb = pc::k_ega_palette[used[i] & 15];
    out += '#';
    append_number(out, static_cast<long>(i));
    out += ";2;";
    append_number(out, percent(rgb >> 16 & 0xFF));
    out += ';';
    append_number(out, percent(rgb >> 8 & 0xFF));
    out += ';';
    append_number(out, percent(rgb & 0xFF));
  }

  // Source columns and the output width each one covers (the last may be cut).
  const int columns = (picture.out_width + picture.x_scale - 1) / picture.x_scale;
  std::vector<int> column_width(static_cast<std::size_t>(columns), picture.x_scale);
  if (columns > 0) {
    column_width.back() = picture.out_width - (columns - 1) * picture.x_scale;
  }

  // For one band: per source column, the colour of each of its six rows (0xFF below the end).
  std::vector<std::array<std::uint8_t, 6>> band(static_cast<std::size_t>(columns));
  std::array<bool, 256> in_band{};
  const int bands = (picture.out_height + 5) / 6;
  for (int b = 0; b < bands; ++b) {
    in_band.fill(false);
    for (int i = 0; i < 6; ++i) {
      const int y = b * 6 + i;
      if (y >= picture.out_height) {
        for (auto& column : band) column[static_cast<std::size_t>(i)] = 0xFF;
        continue;
      }
      const std::uint8_t* row = picture.row(y);
      for (std::size_t x = 0; x < band.size(); ++x) {
        band[x][static_cast<std::size_t>(i)] = row[x];
        in_band[row[x]] = true;
      }
    }
    bool first_colour = true;
    for (const std::uint8_t colour : used) {
      if (!in_band[colour]) continue;
      if (!first_colour) out += '$';
      first_colour = false;
      out += '#';
      append_number(out, register_of[colour]);
      // Runs of equal sixels; a trailing run of empty sixels is left out as a whole.
      char run_sixel = 0;
      long run_length = 0;
      for (std::size_t x = 0; x < band.size(); ++x) {
        int bits = 0;
        for (int i = 0; i < 6; ++i) bits |= (band[x][static_cast<std::size_t>(i)] == colour) << i;
        const char sixel = static_cast<char>(0x3F + bits);
        if (sixel == run_sixel) {
          run_length += column_width[x];
          continue;
        }
        if (run_length > 0) append_run(out, run_sixel, run_length);
        run_sixel = sixel;
        run_length = column_width[x];
      }
      if (run_length > 0 && run_sixel != '?') append_run(out, run_sixel, run_length);
    }
    if (b + 1 < bands) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace terminal
