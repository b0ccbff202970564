#include "hosts/terminal/kitty_encoder.h"

#include <algorithm>

#include "hosts/terminal/base64.h"
#include "hosts/terminal/png_encoder.h"

namespace terminal {

std::string encode_kitty(const Picture& picture) {
  const std::vector<std::uint8_t> png = encode_png(picture);
  std::string payload;
  append_base64(payload, png.data(), png.size());

  std::string out;
  out.reserve(payload.size() + payload.size() / k_kitty_chunk * 16 + 64);
  const bool one_chunk = payload.size() <= k_kitty_chunk;
  for (std::size_t at = 0; at < payload.size() || at == 0; at += k_kitty_chunk) {
    const std::size_t length = std::min(k_kitty_chunk, payload.size() - at);
    const bool last = at + length >= payload.size();
    out += "\x1b_G";
    if (at == 0)
      out += one_chunk ? "a=T,i=1,p=1,q=2,C=1,f=100" : "a=T,i=1,p=1,q=2,C=1,f=100,m=1";
    else
      out += last ? "m=0,q=2" : "m=1,q=2";
    out += ';';
    out.append(payload, at, length);
    out += "\x1b\\";
    if (last) break;
  }
  return out;
}

}  // namespace terminal
