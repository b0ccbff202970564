// Turns a picture into kitty graphics commands that replace image 1 at the cursor.
#pragma once

#include <string>

#include "hosts/terminal/picture.h"

namespace terminal {

// The largest base64 payload of one graphics command.
inline constexpr std::size_t k_kitty_chunk = 4096;

// The picture as a PNG (f=100) sent as image 1, placement 1 (a=T,i=1,p=1): re-sending replaces
// the previous page and its data in place, q=2 keeps the terminal silent and C=1 the cursor
// still. Chunks of at most k_kitty_chunk base64 bytes. Appended to `frame`, or returned.
// With `cells`, the picture (at scale 1) is padded and shown over those cells (c=, r=).
void append_kitty(const Picture& picture, std::string& frame, const CellPlacement* cells = nullptr);
std::string encode_kitty(const Picture& picture);

// Deletes image 1 and frees its data.
inline constexpr const char* k_kitty_delete = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

}  // namespace terminal
