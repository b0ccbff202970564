/*
 * Puts the whole --help text together as one string and returns it; nothing is printed here. The
 * fixed wording stands in raw literals, with the program's name, the place it shows pages in, the
 * directories and the key table set between them. The key lines come from key_bindings, so they
 * follow that table, while the other lines about keys are written out by hand.
 */
#include "hosts/usage.h"

#include "hosts/key_bindings.h"
#include "hosts/printable.h"

namespace {

// The host's keys from the table of bindings; volmi-window has no terminal to give back.
std::string host_keys(const std::string& program) {
  // Only the exact name "volmi-window" picks the window's table; any other name gets the
  // terminal's.
  const key_bindings::Host host =
      program == "volmi-window" ? key_bindings::window : key_bindings::terminal;
  std::string lines;
  for (const std::string& line : key_bindings::help_lines(host, "  ", 23, 79)) {
    // Every line ends in a newline, the last one too: the literal that follows in usage_page opens
    // with another, which makes the blank line before "Font files".
    lines += line + "\n";
  }
  return lines;
}

}  // namespace

// The directories are listed in the order of data_path, and the text names the first as the one
// volmi-mkfont writes to, so that order carries meaning.
std::string usage_page(const std::string& program, const std::string& shown_in,
                       const std::vector<std::string>& data_path) {
  std::string dirs;
  for (const std::string& dir : data_path) dirs += "    " + printable(dir) + "\n";
  // "usage: " is 7 characters and the space after the name is one more: for "volmi", 5 + 8 = 13
  // blanks.
  const std::string indent(program.size() + 8, ' ');  // under the first option
  // Line breaks and blanks inside the raw literals are part of the page, so indenting them with
  // the code would change the output.
  return "usage: " + program + " [--encoding=NAME] [+NUMBER | +/PATTERN] FILE\n" + indent +
         "[/e | /t] [/m0 | /m1] [/f=DIR/]\n" + "       " + program + " --help | --version\n" +
         R"(
Shows FILE, a Japanese text, page by page in )" +
         shown_in +
         R"(, each character drawn as pixels.
FILE - is standard input; files named -, --help, +x are ./-, ./--help, ./+x.

Before FILE:
  --encoding=NAME  what FILE is written in: auto (the default: Shift-JIS, CP932, EUC-JP,
                   ISO-2022-JP, UTF-8, UTF-16 with or without a byte-order mark, told
                   at the first byte that is not ASCII), shift-jis, utf-8, utf-16,
                   euc-jp, iso-2022-jp, cp932 or any other name that iconv -l lists. The
                   text is converted to Shift-JIS as it is read; a character that JIS X
                   0208 and row 13 lack shows as the geta mark.
  +NUMBER          start at page NUMBER (from 1)
  +/PATTERN        start at the first page with PATTERN
  --help, -h       this page
  --version        the version
  --               the end of these options

After FILE, the viewer's options (upper or lower case):
  /e               640 x 350 pixels, 21 lines a page
  /t               640 x 400 pixels, 24 lines a page (without /e or /t: 640 x 200, 12 lines)
  /m0, /m1         how much of the kanji font is held in memory: none, or the level-1 kanji
                   too (by default rows 1-5, the symbols and kana; both: the kanji alone)
  /f=DIR/          the directory of the font files, ending in /

Keys:
  at the page prompt   Q: quit; any other key: the next page
  while a page draws   Q: quit; Ctrl-S: pause until the next key
  at the end           any key ends )" +
         program + R"(
  a pipe gone quiet    (the mark says "waiting for input") Q: quit; any other key is the
                       viewer's once the text goes on

While the viewer waits for a key, these keys are )" +
         program + R"('s; on the page
the viewer waits at, those that go forward or quit are handed on to it, the
others it never sees:
)" + host_keys(program) +
         R"(
Font files: k1font16.fnt (required) and k2font16.fnt (level-2 kanji). Without /f= they
are looked for in the current directory, then in
)" + dirs +
         R"(Make them once, from a Japanese font installed on this machine:
    volmi-mkfont
writes them to the first of these directories. Without such a font, first install one:
    sudo apt install xfonts-intl-japanese
)";
}
