/*
 * Encodes a picture as PNG, cuts the bytes into chunks and appends each as a base64 graphics
 * command; only the first carries the image and placement keys, so the commands must stay in
 * order.
 */
#include "hosts/terminal/kitty_encoder.h"

#include <algorithm>
#include <string>

#include "hosts/terminal/base64.h"
#include "hosts/terminal/png_encoder.h"

namespace terminal {

void append_kitty(const Picture& picture, std::string& frame, const CellPlacement* cells) {
  const std::vector<std::uint8_t> png =
      cells != nullptr ? encode_png(picture, cells->width, cells->height) : encode_png(picture);
  // Each chunk but the last carries k_kitty_chunk base64 digits: 3/4 as many PNG bytes.
  constexpr std::size_t k_bytes_per_chunk = k_kitty_chunk / 4 * 3;
  // Rounds up: 3072 PNG bytes make one chunk, 3073 make two. As 3072 is a multiple of 3, base64
  // padding can occur only in the last.
  const std::size_t chunks =
      std::max<std::size_t>(1, (png.size() + k_bytes_per_chunk - 1) / k_bytes_per_chunk);
  // A continuation's framing takes 13 bytes, within the 16 allowed; the 64 covers the first
  // command's longer keys.
  frame.reserve(frame.size() + (png.size() + 2) / 3 * 4 + chunks * 16 + 64);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t at = i * k_bytes_per_chunk;
    const std::size_t length = std::min(k_bytes_per_chunk, png.size() - at);
    const bool last = i + 1 == chunks;
    frame += "\x1b_G";
    if (i == 0) {
      frame += "a=T,i=1,p=1,q=2,C=1,f=100";
      if (cells != nullptr) {
        frame += ",c=" + std::to_string(cells->columns) + ",r=" + std::to_string(cells->rows);
      }
      if (!last) frame += ",m=1";
    } else {
      frame += last ? "m=0,q=2" : "m=1,q=2";
    }
    frame += ';';
    append_base64(frame, png.data() + at, length);
    frame += "\x1b\\";
  }
}

std::string encode_kitty(const Picture& picture) {
  std::string frame;
  append_kitty(picture, frame);
  return frame;
}

}  // namespace terminal
