#!/usr/bin/env python3
"""Writes the code page 437 BIOS fonts of the emulated video adapter: pc/cp437_font_8x{8,14,16}.cpp.

Where the bitmaps come from
  The letters, digits and symbols are the X11 "misc-fixed" fonts (Misc-Fixed-Medium-R, ISO10646-1),
  which are public domain ("Public domain font.  Share and enjoy."). On Debian they are the package
  xfonts-base, /usr/share/fonts/X11/misc/:
    8x16 cells  9x15.pcf.gz  ink moved one column left; the few glyphs 9 wide come from 8x13
    8x14 cells  8x13.pcf.gz  one blank row below
    8x8 cells   6x9.pcf.gz   moved up a row, dropping a blank top row or a blank row above the baseline
  Box drawing, shades and blocks (0xB0-0xDF) and the inverse cells 0x08 and 0x0A are drawn here, so
  that lines reach the cell edges and join across neighbouring cells. The few glyphs that the
  sources cannot give a good shape in these cells are drawn by hand below (k_hand_8x8, k_hand_8x16).

Usage
  tools/cp437/make_fonts.py [--fonts DIR] [--out DIR]      (defaults: the Debian path, pc/ of this repo)
The build does not run this script: the generated sources are committed.
"""

import argparse
import gzip
import os
import struct
import sys

CELL_WIDTH = 8

# Code page 437 as the screen shows it: 0x01-0x1F and 0x7F are pictures, not controls.
CONTROL_PICTURES = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
BLANK_CODES = (0x00, 0x20, 0xFF)


def cp437_char(code):
    if code < 0x20:
        return CONTROL_PICTURES[code]
    if code == 0x7F:
        return "⌂"
    return bytes([code]).decode("cp437")


# ---- PCF reading ----

PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS = 4, 8, 32


def read_pcf(path):
    """Returns {code point: (ascent, left, rows)} where rows are lists of 0/1, top row first."""
    data = gzip.open(path).read()
    if data[:4] != b"\x01fcp":
        raise ValueError(f"{path}: not a PCF font")
    (count,) = struct.unpack_from("<I", data, 4)
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[kind] = offset

    def table(kind):
        offset = tables[kind]
        (fmt,) = struct.unpack_from("<I", data, offset)
        return fmt, (">" if fmt & 4 else "<"), offset + 4

    fmt, end, pos = table(PCF_METRICS)
    metrics = []
    if fmt & 0x100:  # compressed: five bytes biased by 0x80
        (n,) = struct.unpack_from(end + "H", data, pos)
        pos += 2
        for i in range(n):
            left, right, _w, ascent, descent = (b - 0x80 for b in data[pos + 5 * i : pos + 5 * i + 5])
            metrics.append((left, right, ascent, descent))
    else:
        (n,) = struct.unpack_from(end + "I", data, pos)
        pos += 4
        for i in range(n):
            left, right, _w, ascent, descent, _attr = struct.unpack_from(end + "hhhhhH", data, pos + 12 * i)
            metrics.append((left, right, ascent, descent))

    fmt, end, pos = table(PCF_BITMAPS)
    (n,) = struct.unpack_from(end + "I", data, pos)
    pos += 4
    offsets = struct.unpack_from(end + f"{n}I", data, pos)
    pos += 4 * n + 16
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_byte, msb_bit = bool(fmt & 4), bool(fmt & 8)

    def glyph_rows(index):
        left, right, ascent, descent = metrics[index]
        width = right - left
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for y in range(ascent + descent):
            row = bytearray(data[pos + offsets[index] + y * stride : pos + offsets[index] + (y + 1) * stride])
            if not msb_byte and unit > 1:
                for k in range(0, len(row), unit):
                    row[k : k + unit] = row[k : k + unit][::-1]
            bits = []
            for byte in row:
                order = range(7, -1, -1) if msb_bit else range(8)
                bits.extend((byte >> b) & 1 for b in order)
            rows.append(bits[:width])
        return ascent, left, rows

    _fmt, end, pos_e = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _default = struct.unpack_from(end + "5H", data, pos_e)
    span = max2 - min2 + 1
    indices = struct.unpack_from(end + f"{span * (max1 - min1 + 1)}H", data, pos_e + 10)
    glyphs = {}
    for i, index in enumerate(indices):
        if index != 0xFFFF:
            glyphs[((min1 + i // span) << 8) | (min2 + i % span)] = glyph_rows(index)
    return glyphs


# ---- placing a source glyph in a cell ----


def blank(height):
    return [[0] * CELL_WIDTH for _ in range(height)]


def ink_columns(rows):
    return [x for row in rows for x, bit in enumerate(row) if bit]


class TooWide(ValueError):
    pass


def place(glyph, height, baseline, x_shift):
    """Puts a glyph with its baseline on top of row `baseline`, moved right by x_shift columns (then
    back inside the cell if its ink would cross an edge)."""
    ascent, left, rows = glyph
    cols = ink_columns(rows)
    if max(cols) - min(cols) >= CELL_WIDTH:
        raise TooWide("glyph wider than the cell")
    shift = left + x_shift
    shift = max(shift, -min(cols))
    shift = min(shift, CELL_WIDTH - 1 - max(cols))
    cell = blank(height)
    for y, row in enumerate(rows):
        for x, bit in enumerate(row):
            if bit:
                cy, cx = baseline - ascent + y, x + shift
                if not 0 <= cy < height:
                    raise ValueError("glyph does not fit the cell height")
                cell[cy][cx] = 1
    return cell


def place_8x8(glyph):
    """6x9 glyphs in eight rows: the baseline one row higher, so a top row with ink is made room for
    by dropping a blank row above the baseline; failing that the glyph keeps its own baseline."""
    ascent, left, rows = glyph
    if not any(rows[0]):
        return place((ascent - 1, left, rows[1:]), 8, 6, 1)
    for r in range(1, ascent):
        if not any(rows[r]):
            return place((ascent - 1, left, rows[:r] + rows[r + 1 :]), 8, 6, 1)
    if not any(rows[-1]):
        return place((ascent, left, rows[:-1]), 8, 7, 1)
    raise ValueError("no room in eight rows")


def picture(lines):
    return [[1 if ch == "#" else 0 for ch in line] for line in lines]


# 8 x 8 glyphs drawn by hand: the 6x9 forms of these need all nine rows, sit a row low, are too
# small to read (► ◄) or lose their bar in the smaller cell (≥ ≤).
k_hand_8x8 = {
    "$": [
        "...#....",
        "..####..",
        ".#.#....",
        "..###...",
        "...#.#..",
        ".####...",
        "...#....",
        "........",
    ],
    "√": [
        ".....##.",
        ".....#..",
        ".....#..",
        "....#...",
        ".##.#...",
        "...##...",
        "...#....",
        "........",
    ],
    "►": [
        "..#.....",
        "..##....",
        "..###...",
        "..####..",
        "..###...",
        "..##....",
        "..#.....",
        "........",
    ],
    "◄": [
        ".....#..",
        "....##..",
        "...###..",
        "..####..",
        "...###..",
        "....##..",
        ".....#..",
        "........",
    ],
    "å": [
        "....#...",
        "...#.#..",
        "...###..",
        "..#..#..",
        "..#..#..",
        "...###..",
        "........",
        "........",
    ],
    "Å": [
        "...#....",
        "..#.#...",
        "...#....",
        "..#.#...",
        ".#####..",
        ".#...#..",
        "........",
        "........",
    ],
    "É": [
        "....#...",
        "..####..",
        "..#.....",
        "..###...",
        "..#.....",
        "..####..",
        "........",
        "........",
    ],
    "≥": [
        ".##.....",
        "...##...",
        ".....#..",
        "...##...",
        ".##.....",
        "........",
        ".#####..",
        "........",
    ],
    "≤": [
        "....##..",
        "..##....",
        ".#......",
        "..##....",
        "....##..",
        "........",
        ".#####..",
        "........",
    ],
    "Ñ": [
        "...#.#..",
        "..#.#...",
        "..#..#..",
        "..##.#..",
        "..#.##..",
        "..#..#..",
        "........",
        "........",
    ],
}


# 9x15's J is eight pixels wide; with a shorter bar it leaves a gap to its neighbours.
k_hand_8x16 = {
    "J": ["........"] * 3 + ["..#####."] + [".....#.."] * 7 + [".#...#..", "..###..."] + ["........"] * 3,
}


# ---- drawn glyphs ----

# Box drawing: the line leaving through each edge (up, down, left, right): 0 none, 1 single, 2 double.
BOX_ARMS = {
    "│": "1100", "┤": "1110", "╡": "1120", "╢": "2210", "╖": "0210", "╕": "0120", "╣": "2220",
    "║": "2200", "╗": "0220", "╝": "2020", "╜": "2010", "╛": "1020", "┐": "0110", "└": "1001",
    "┴": "1011", "┬": "0111", "├": "1101", "─": "0011", "┼": "1111", "╞": "1102", "╟": "2201",
    "╚": "2002", "╔": "0202", "╩": "2022", "╦": "0222", "╠": "2202", "═": "0022", "╬": "2222",
    "╧": "1022", "╨": "2011", "╤": "0122", "╥": "0211", "╙": "2001", "╘": "1002", "╒": "0102",
    "╓": "0201", "╫": "2211", "╪": "1122", "┘": "1010", "┌": "0101",
}


def box(arms, height, cy, cx=3):
    """Single lines run along column cx and row cy; double lines one pixel either side of them."""
    up, down, left, right = (int(a) for a in arms)
    cell = blank(height)

    def vline(x, y0, y1):
        for y in range(max(y0, 0), min(y1, height - 1) + 1):
            cell[y][x] = 1

    def hline(y, x0, x1):
        for x in range(max(x0, 0), min(x1, CELL_WIDTH - 1) + 1):
            cell[y][x] = 1

    top, bottom, far_left, far_right = 0, height - 1, 0, CELL_WIDTH - 1
    vertical = max(up, down)
    horizontal = max(left, right)
    if vertical != 1 and horizontal != 1:
        # Double lines only: the walls of a one-pixel channel that runs from each arm's edge to the
        # centre, so corners and junctions close up.
        channel = set()
        if up:
            channel |= {(cx, y) for y in range(0, cy + 1)}
        if down:
            channel |= {(cx, y) for y in range(cy, height)}
        if left:
            channel |= {(x, cy) for x in range(0, cx + 1)}
        if right:
            channel |= {(x, cy) for x in range(cx, CELL_WIDTH)}
        for x, y in channel:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    px, py = x + dx, y + dy
                    if 0 <= px < CELL_WIDTH and 0 <= py < height and (px, py) not in channel:
                        cell[py][px] = 1
        return cell
    if vertical == 2:  # double vertical, single horizontal
        if left and right or not (up and down):
            lo, hi = cx - 1, cx + 1  # the single line crosses or caps the double one
        else:
            lo, hi = cx + 1, cx - 1  # it stops at the nearer wall
        if left:
            hline(cy, far_left, hi)
        if right:
            hline(cy, lo, far_right)
        for x in (cx - 1, cx + 1):
            vline(x, top if up else cy, bottom if down else cy)
        return cell
    if horizontal == 2:  # double horizontal, single vertical
        if up and down or not (left and right):
            lo, hi = cy - 1, cy + 1
        else:
            lo, hi = cy + 1, cy - 1
        if up:
            vline(cx, top, hi)
        if down:
            vline(cx, lo, bottom)
        for y in (cy - 1, cy + 1):
            hline(y, far_left if left else cx, far_right if right else cx)
        return cell
    if up:
        vline(cx, top, cy)
    if down:
        vline(cx, cy, bottom)
    if left:
        hline(cy, far_left, cx)
    if right:
        hline(cy, cx, far_right)
    return cell


def shade(code, height):
    """░ ▒ ▓: patterns of period 4 x 2, so they tile across cells of any even height."""
    light = [[1 if (x + 2 * (y % 2)) % 4 == 0 else 0 for x in range(CELL_WIDTH)] for y in range(height)]
    if code == 0xB0:
        return light
    if code == 0xB1:
        return [[(x + y + 1) % 2 for x in range(CELL_WIDTH)] for y in range(height)]
    return [[1 - light[y][(x + 2) % CELL_WIDTH] for x in range(CELL_WIDTH)] for y in range(height)]


def block(code, height):
    inside = {
        0xDB: lambda x, y: True,
        0xDC: lambda x, y: y >= height // 2,
        0xDD: lambda x, y: x < CELL_WIDTH // 2,
        0xDE: lambda x, y: x >= CELL_WIDTH // 2,
        0xDF: lambda x, y: y < height // 2,
    }[code]
    return [[1 if inside(x, y) else 0 for x in range(CELL_WIDTH)] for y in range(height)]


def inverse(cell):
    return [[1 - bit for bit in row] for row in cell]


def reach_edge(cell, downward):
    """Runs the stems of ⌠ (down) and ⌡ (up) on to the cell edge, so the halves join."""
    rows = range(len(cell)) if downward else range(len(cell) - 1, -1, -1)
    ends = {}
    for y in rows:
        for x, bit in enumerate(cell[y]):
            if bit:
                ends[x] = y
    edge_row = max(ends.values()) if downward else min(ends.values())
    stem = [x for x, y in ends.items() if y == edge_row]
    for x in stem:
        for y in range(edge_row, len(cell)) if downward else range(0, edge_row + 1):
            cell[y][x] = 1
    return cell


# ---- the three fonts ----

FONTS = [
    # name, cell height, box centre row, glyphs drawn by hand, and the source fonts tried in turn,
    # each with how its glyphs are put in the cell
    ("8x8", 8, 3, k_hand_8x8, [("6x9", place_8x8)]),
    ("8x14", 14, 6, {}, [("8x13", lambda g: place(g, 14, 11, 0))]),
    ("8x16", 16, 7, k_hand_8x16,
     [("9x15", lambda g: place(g, 16, 13, -1)), ("8x13", lambda g: place(g, 16, 13, 0))]),
]


def from_sources(ch, sources):
    for glyphs, placer in sources:
        try:
            return placer(glyphs[ord(ch)])
        except TooWide:
            continue
    raise TooWide(f"no source glyph for {ch} fits the cell")


def build(height, box_row, hand, sources, fonts_dir):
    sources = [(read_pcf(os.path.join(fonts_dir, f + ".pcf.gz")), placer) for f, placer in sources]
    cells = []
    for code in range(256):
        ch = cp437_char(code)
        if code in BLANK_CODES:
            cell = blank(height)
        elif ch in BOX_ARMS:
            cell = box(BOX_ARMS[ch], height, box_row)
        elif 0xB0 <= code <= 0xB2:
            cell = shade(code, height)
        elif 0xDB <= code <= 0xDF:
            cell = block(code, height)
        elif code in (0x08, 0x0A):
            cell = None  # the inverse of 0x07 and 0x09, filled in below
        elif ch in hand:
            cell = picture(hand[ch])
        else:
            cell = from_sources(ch, sources)
        if code == 0xF4:
            cell = reach_edge(cell, downward=True)
        if code == 0xF5:
            cell = reach_edge(cell, downward=False)
        cells.append(cell)
    cells[0x08] = inverse(cells[0x07])
    cells[0x0A] = inverse(cells[0x09])
    for code, cell in enumerate(cells):
        assert len(cell) == height and all(len(r) == CELL_WIDTH for r in cell), hex(code)
    return cells


def label(code):
    ch = cp437_char(code)
    if code in BLANK_CODES:
        return "blank"
    if ch == "\\":
        return "backslash"
    return ch


def emit(name, sources, height, cells):
    out = []
    w = out.append
    w(f"// The {name} code page 437 font, generated by tools/cp437/make_fonts.py (edit that, not this).")
    fonts = "fonts " + " and ".join(sources) if len(sources) > 1 else "font " + sources[0]
    w(f"// Letters and symbols: the public-domain X11 misc-fixed {fonts}. Box drawing, shades")
    w("// and blocks: drawn by the generator, so that they join across cells.")
    w('#include "pc/cp437_font.h"')
    w("")
    w("#include <array>")
    w("#include <cstdint>")
    w("")
    w("namespace pc {")
    w("namespace {")
    w("")
    w(f"constexpr int k_height = {height};")
    w("")
    w("// One string per pixel row, left to right: '#' ink, '.' paper.")
    w("// clang-format off")
    w(f"constexpr char k_rows[256][k_height][{CELL_WIDTH + 1}] = {{")
    for code, cell in enumerate(cells):
        w(f"    {{  // 0x{code:02X} {label(code)}")
        for row in cell:
            w('        "' + "".join("#" if b else "." for b in row) + '",')
        w("    },")
    w("};")
    w("// clang-format on")
    w("")
    w("constexpr std::array<std::uint8_t, 256 * k_height> pack() {")
    w("  std::array<std::uint8_t, 256 * k_height> bytes{};")
    w("  for (int c = 0; c < 256; ++c) {")
    w("    for (int y = 0; y < k_height; ++y) {")
    w("      unsigned byte = 0;")
    w(f"      for (int x = 0; x < {CELL_WIDTH}; ++x) byte = byte << 1 | (k_rows[c][y][x] == '#' ? 1u : 0u);")
    w("      bytes[static_cast<std::size_t>(c * k_height + y)] = static_cast<std::uint8_t>(byte);")
    w("    }")
    w("  }")
    w("  return bytes;")
    w("}")
    w("")
    w("constexpr bool well_formed() {")
    w("  for (const auto& glyph : k_rows) {")
    w("    for (const auto& row : glyph) {")
    w(f"      for (int x = 0; x < {CELL_WIDTH}; ++x) {{")
    w("        if (row[x] != '#' && row[x] != '.') return false;")
    w("      }")
    w(f"      if (row[{CELL_WIDTH}] != '\\0') return false;")
    w("    }")
    w("  }")
    w("  return true;")
    w("}")
    w('static_assert(well_formed(), "every row is eight of \'#\' and \'.\'");')
    w("")
    w("constexpr std::array<std::uint8_t, 256 * k_height> k_glyphs = pack();")
    w("")
    w("}  // namespace")
    w("")
    w(f"const CharacterFont k_cp437_{name} = {{k_height, k_glyphs.data()}};")
    w("")
    w("}  // namespace pc")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/fonts/X11/misc")
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "pc"))
    args = parser.parse_args()
    for name, height, box_row, hand, sources in FONTS:
        cells = build(height, box_row, hand, sources, args.fonts)
        path = os.path.join(args.out, f"cp437_font_{name}.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(emit(name, [f for f, _ in sources], height, cells))
        print(f"wrote {os.path.normpath(path)}", file=sys.stderr)


if __name__ == "__main__":
    main()
