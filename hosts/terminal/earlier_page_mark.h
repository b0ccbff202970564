// How the terminal tells that an earlier page is shown, or a reduced one: a line of text beside
// the image, where the image leaves cells free, and (an earlier page) the window title, in
// terminals that keep a stack of titles from which the user's own comes back. Neither touches
// the page's pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/layout.h"
#include "hosts/terminal/terminal_probe.h"

namespace terminal {

// Where the mark's text goes: `width` cells from row `row`, column `column` (both from 1).
struct MarkPlace {
  int row = 0, column = 0, width = 0;
  bool operator==(const MarkPlace&) const = default;
};

// The place for a mark of `length` cells beside an image of `image_width` × `image_height`
// pixels at the top-left: the first row below the image, else to the right of the image's last
// row; nullopt when neither has room or the cell size is unknown. The mark keeps off the last
// column, so that writing it never wraps or scrolls.
std::optional<MarkPlace> mark_place(int image_width, int image_height,
                                    const TerminalGeometry& geometry, int length);

// The words of the mark for `where` ("page 3 of 7, back").
std::string mark_text(std::string_view where);
// What the mark says of a page reduced to fit, and the size of the image that shows it exactly,
// the longest that has `room` cells (mark_text's spaces included), else the shortest: "reduced:
// 640x400 pixels (107x32 cells) show it exactly", the cells left out where unknown (0) or too
// long, "reduced; exact at 640x400" in a narrow window. ASCII, as the mark is written in
// whatever character set the terminal has.
std::string reduced_note(int width, int height, int columns, int rows, int room);
// The bytes that draw `text` at `place` (in reverse video), and that blank that place again.
std::string draw_mark(const MarkPlace& place, std::string_view text);
std::string erase_mark(const MarkPlace& place);

// Whether the terminal keeps a stack of window titles (CSI 22;0t pushes, CSI 23;0t pops): xterm
// and kitty, as their XTVERSION answers tell.
bool keeps_title_stack(const TerminalReport& report);
constexpr std::string_view k_push_title = "\x1b[22;0t";
constexpr std::string_view k_pop_title = "\x1b[23;0t";
// The bytes that make `where` the window title: ASCII only, as xterm drops other titles in a
// locale without UTF-8.
std::string title_for(std::string_view where);

}  // namespace terminal
