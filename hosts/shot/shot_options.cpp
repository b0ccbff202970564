/*
 * Turns the command line into a ShotOptions in one pass from left to right, and holds the help
 * text. parse_shot_options finds each option's name and value, in either spelling, and hands the
 * pair to apply_option, which converts the value and stores it. A helper that cannot read its text
 * returns nullopt; that becomes a message in `error` and ends the parse at the first fault. The
 * message lacks the program's name, which the caller puts in front. What is left after the options
 * is passed to the viewer unread.
 */
#include "hosts/shot/shot_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "pc/data_path.h"

const char k_shot_help[] = R"(usage: volmi-shot [OPTIONS] -- FILE [VIEWER OPTIONS]

Runs the volmi viewer on an emulated PC with no terminal, typing scripted keys and writing
what the screen shows as PNG pages. The arguments after -- are the viewer's command line:
the text file, then /e or /t, /m0 or /m1, /f=DIR/. FILE - reads standard input.

Options:
  --out DIR        write DIR/001.png, 002.png, ... (the screen when each wait for a key
                   begins) and DIR/last.png (the last graphics screen before the display
                   returned to the start mode); DIR is created if missing
  --text           with --out: beside each page NNN.png (and last.png) NNN.txt (last.txt),
                   the page's text in UTF-8, one line for each glyph line (12, 21 or 24),
                   blanks after a line's last character left out
  --keys LIST      keys typed, in order, each time the viewer waits for a key and the
                   keyboard buffer is empty
  --during N=KEY   KEY is typed just before the N-th keyboard poll of the run (from 1);
                   may be repeated
  --modes LIST     modes the display can show besides the start mode (default 3,6,0x10,0x74)
  --start-mode N   the mode in force at start (default 3; always shown)
  --heap BYTES     the most the viewer's heap blocks may take together (default: no limit)
  --encoding NAME  what FILE is written in: auto (the default: UTF-8 or UTF-16 where the
                   text shows it, else Shift-JIS), shift-jis (the bytes as they are), or
                   any name iconv knows; the text is converted to Shift-JIS as it is read
  --data-path DIR[:DIR...]
                   directories where a file the viewer opens by a bare name (the font
                   files, FILE) is looked for when the current directory lacks it
                   (default: none)
  --help           this text
  --version        the version

An option's value may also follow it after =, as in --encoding=utf-8.

A key is a printable character other than a comma, a name (space enter esc tab backspace,
ctrl-a ... ctrl-z, alt-a ... alt-z, f1 ... f10, up down left right home end pgup pgdn ins del,
ctrl-break), or a BIOS keystroke as 0x and four hex digits (q is 0x1071). Numbers are decimal,
or hexadecimal after 0x.

The viewer's standard output and standard error are copied to volmi-shot's own, as the PC
writes them (code page 437, CR LF).

Exit status: the viewer's own (1); 2 for a malformed volmi-shot option, an encoding iconv
does not know, or FILE - with the terminal as standard input; 3 when the viewer waits for a
key and --keys is used up ("volmi-shot: no key left for a wait").
)";

namespace {

// The type sets the range: 300 read as uint8_t is out of range and gives nullopt, and -1 read as
// size_t fails because from_chars takes a minus only for signed types.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
  int base = 10;
  // from_chars does not accept a 0x prefix itself, so it is taken off here: 0x10 becomes 10 in
  // base 16, which is 16. A bare 0x is too short for this branch and then fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text has to be used up; otherwise 3z would pass as 3.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at commas and needs a number in every place: 3,0x10 gives 3 and 16, while 3,,6 or a comma
// at the end gives nullopt for the whole list.
std::optional<std::vector<std::uint8_t>> parse_modes(std::string_view text) {
  std::vector<std::uint8_t> modes;
  for (;;) {
    const std::size_t comma = text.find(',');
    auto mode = parse_number<std::uint8_t>(text.substr(0, comma));
    if (!mode) return std::nullopt;
    modes.push_back(*mode);
    // This return has to come before the next line: npos + 1 wraps round to 0, so nothing would be
    // removed and the loop would not end.
    if (comma == std::string_view::npos) return modes;
    text.remove_prefix(comma + 1);
  }
}

// Applies one option that takes a value; false, with `error` set, when the value is malformed.
bool apply_option(ShotOptions& o, std::string_view name, std::string_view v, std::string& error) {
  // Returns false so that a branch can set the message and leave in one statement; the message
  // ends with the value as it was typed.
  auto fail = [&](const char* what) {
    error = std::string(what) + ": " + std::string(v);
    return false;
  };
  if (name == "--out") {
    o.out_dir = std::string(v);
  } else if (name == "--keys") {
    auto keys = parse_key_list(v);
    if (!keys) return fail("malformed key list");
    // A repeated --keys adds to the list, whereas a repeated --out replaces the directory.
    o.keys.insert(o.keys.end(), keys->begin(), keys->end());
  } else if (name == "--during") {
    // The first = is the divider, so the key itself may be one: 3== splits into 3 and the key =.
    const std::size_t eq = v.find('=');
    auto n = eq == std::string_view::npos ? std::nullopt : parse_number<long>(v.substr(0, eq));
    auto key = n ? parse_key(v.substr(eq + 1)) : std::nullopt;
    // The order of the two tests matters: key can be set only when n is, so *n is read only when
    // it exists.
    if (!key || *n < 1) return fail("--during takes N=KEY with N from 1");
    o.during.emplace(*n, *key);
  } else if (name == "--modes") {
    auto modes = parse_modes(v);
    if (!modes) return fail("malformed mode list");
    // Replaces the default list rather than adding to it, so modes that are still wanted have to
    // be named again.
    o.settings.modes = *modes;
  } else if (name == "--start-mode") {
    auto mode = parse_number<std::uint8_t>(v);
    if (!mode) return fail("malformed mode");
    o.settings.start_mode = *mode;
  } else if (name == "--heap") {
    auto bytes = parse_number<std::size_t>(v);
    if (!bytes) return fail("malformed byte count");
    o.settings.heap_limit = *bytes;
  } else if (name == "--encoding") {
    // Any name passes here; whether iconv knows it comes out when main calls set_text_file.
    o.encoding = std::string(v);
  } else {  // --data-path
    const auto dirs = pc::split_data_path(v);
    // Directories of a repeated --data-path follow the earlier ones, so the order on the command
    // line is kept.
    o.settings.data_path.insert(o.settings.data_path.end(), dirs.begin(), dirs.end());
    o.settings.kept_together = {"k1font16.fnt", "k2font16.fnt"};  // one directory gives both
  }
  return true;
}

// Each name here needs its own branch in apply_option: a name that matches none of the tests there
// is handled as --data-path.
constexpr std::string_view k_value_options[] = {"--out",      "--keys",       "--during",
                                                "--modes",    "--start-mode", "--heap",
                                                "--encoding", "--data-path"};

bool takes_value(std::string_view name) {
  return std::find(std::begin(k_value_options), std::end(k_value_options), name) !=
         std::end(k_value_options);
}

}  // namespace

std::optional<ShotOptions> parse_shot_options(int argc, char** argv, std::string& error) {
  ShotOptions o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The first -- is dropped; a later one is kept as an argument of the viewer.
    if (arg == "--") {
      ++i;
      break;
    }
    // Returns at once, so what follows is not looked at, nor is the check that --text has --out. A
    // malformed option before it is still reported first.
    if (arg == "--help") {
      o.help = true;
      return o;
    }
    if (arg == "--version") {
      o.version = true;
      return o;
    }
    if (arg == "--text") {
      o.text = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    // Splitting at the first = leaves later ones in the value: --during=3=q gives --during and
    // 3=q. A name that takes no value, as in --text=x, fails this test and ends up as an unknown
    // option.
    if (arg.starts_with("--") && eq != std::string_view::npos && takes_value(arg.substr(0, eq))) {
      if (!apply_option(o, arg.substr(0, eq), arg.substr(eq + 1), error)) return std::nullopt;
    } else if (takes_value(arg)) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like, so --out --text names a directory
      // called --text. The increment keeps the loop from reading it again as an option.
      if (!apply_option(o, arg, argv[++i], error)) return std::nullopt;
    } else if (arg.starts_with("--")) {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    } else {
      // A lone - comes here too, since it lacks the second dash, so standard input can be named
      // without a -- before it.
      break;  // the viewer's arguments begin without a --
    }
  }
  for (; i < argc; ++i) o.viewer_arguments.emplace_back(argv[i]);
  // Checked after the loop because --text may stand before --out.
  if (o.text && !o.out_dir) {
    error = "--text needs --out";
    return std::nullopt;
  }
  return o;
}
