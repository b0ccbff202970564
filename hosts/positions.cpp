#include "hosts/positions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "hosts/printable.h"

namespace positions {
namespace {

// The first line of a positions file; a later format gets another number.
constexpr std::string_view k_header = "volmi positions 1";
// A file larger than this is no positions file of ours (1000 entries of the longest paths take
// far less).
constexpr std::size_t k_largest_file = 64u << 20;

// ---- The format: one line an entry, "PAGE\tSIZE\tSECONDS.NANOSECONDS\tPATH" ----
// The path is the rest of the line; a backslash and every control byte in it are escaped
// (\\ and \xNN), so tabs and newlines in a name cannot split or end the line.

void append_escaped(std::string& out, std::string_view path) {
  constexpr char k_hex[] = "0123456789abcdef";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += k_hex[byte >> 4];
      out += k_hex[byte & 15];
    } else {
      out += c;
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;  // written escaped, always
    if (text[i] != '\\') {
      path += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      path += '\\';
      i += 1;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 &&
               hex_digit(text[i + 3]) >= 0) {
      path += static_cast<char>(hex_digit(text[i + 2]) << 4 | hex_digit(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return path;
}

// A whole field as a number of `T` within [least, most]: digits only (a leading '-' where least
// is negative).
template <typename T>
std::optional<T> number(std::string_view field, T least, T most) {
  T value{};
  const char* end = field.data() + field.size();
  if (field.empty() || field[0] == '+') return std::nullopt;
  const auto [at, ec] = std::from_chars(field.data(), end, value);
  if (ec != std::errc{} || at != end || value < least || value > most) return std::nullopt;
  return value;
}

std::optional<Entry> parse_line(std::string_view line) {
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    field = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  const std::size_t dot = fields[2].find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto page = number<int>(fields[0], 1, INT_MAX);
  const auto size = number<std::uint64_t>(fields[1], 0, UINT64_MAX);
  const auto seconds = number<std::int64_t>(fields[2].substr(0, dot), INT64_MIN, INT64_MAX);
  const auto nanoseconds = number<std::int64_t>(fields[2].substr(dot + 1), 0, 999'999'999);
  auto path = unescaped(line);
  if (!page || !size || !seconds || !nanoseconds || !path || !path->starts_with('/'))
    return std::nullopt;
  return Entry{FileKey{std::move(*path), *size, *seconds, *nanoseconds}, *page};
}

// ---- The file ----

std::string directory_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// Makes `dir` and the directories above it that are missing, readable by the user alone: the
// paths of the texts one reads are nobody else's business.
bool make_directories(const std::string& dir, std::string& error) {
  for (std::size_t at = 1;; ++at) {
    at = dir.find('/', at);
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the directory " + printable(part) + ": " + std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) return true;
  }
}

// The entries of the positions file, none when it is missing or damaged.
std::vector<Entry> read_entries(const std::string& positions) {
  std::ifstream in(positions, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > k_largest_file) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return {};
  return parse_entries(text).value_or(std::vector<Entry>{});
}

// A file descriptor closed when it goes out of scope; -1 when it could not be opened.
struct Fd {
  explicit Fd(int opened) : fd(opened) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

bool write_whole(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `text` as the file `positions`: a new file beside it, synced, renamed over it, and the
// directory synced so that the rename itself lasts.
bool replace_file(const std::string& positions, const std::string& dir, const std::string& text,
                  std::string& error) {
  std::string temporary = positions + ".XXXXXX";
  const Fd file(::mkstemp(temporary.data()));
  if (file.fd < 0) {
    error = "cannot write in " + printable(dir) + ": " + std::strerror(errno);
    return false;
  }
  if (!write_whole(file.fd, text) || ::fsync(file.fd) != 0 ||
      ::rename(temporary.c_str(), positions.c_str()) != 0) {
    error = "cannot write " + printable(positions) + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  const Fd directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd >= 0) ::fsync(directory.fd);
  return true;
}

bool usable(const char* value) {
  return value != nullptr && value[0] == '/';  // set, not empty, absolute
}

}  // namespace

std::optional<std::string> positions_file(const char* volmi_positions, const char* xdg_state_home,
                                          const char* home) {
  if (volmi_positions != nullptr && volmi_positions[0] != '\0') {
    if (std::string_view(volmi_positions) == "-") return std::nullopt;
    return volmi_positions;
  }
  if (usable(xdg_state_home)) return std::string(xdg_state_home) + "/volmi/positions";
  if (usable(home)) return std::string(home) + "/.local/state/volmi/positions";
  return std::nullopt;
}

std::optional<std::string> positions_file_from_environment() {
  return positions_file(std::getenv("VOLMI_POSITIONS"), std::getenv("XDG_STATE_HOME"),
                        std::getenv("HOME"));
}

std::optional<FileKey> key_of(const std::string& file) {
  const std::unique_ptr<char, decltype(&std::free)> path(::realpath(file.c_str(), nullptr),
                                                         &std::free);
  struct stat st {};
  if (!path || ::stat(path.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileKey{path.get(), static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                 st.st_mtim.tv_nsec};
}

std::string format_entries(const std::vector<Entry>& entries) {
  std::string text(k_header);
  text += '\n';
  for (const Entry& e : entries) {
    text += std::to_string(e.page) + '\t' + std::to_string(e.file.size) + '\t' +
            std::to_string(e.file.mtime_seconds) + '.' + std::to_string(e.file.mtime_nanoseconds) +
            '\t';
    append_escaped(text, e.file.path);
    text += '\n';
  }
  return text;
}

std::optional<std::vector<Entry>> parse_entries(std::string_view text) {
  if (!text.starts_with(k_header) || !text.substr(k_header.size()).starts_with('\n'))
    return std::nullopt;
  text.remove_prefix(k_header.size() + 1);
  std::vector<Entry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    auto entry = parse_line(text.substr(0, end));
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
    text.remove_prefix(end + 1);
  }
  return entries;
}

std::optional<int> remembered_page(const std::string& positions, const FileKey& key) {
  for (const Entry& e : read_entries(positions)) {
    if (e.file.path == key.path) return e.file == key ? std::optional<int>(e.page) : std::nullopt;
  }
  return std::nullopt;
}

bool remember_page(const std::string& positions, const FileKey& key, int page, std::string& error) {
  const std::string dir = directory_of(positions);
  if (!make_directories(dir, error)) return false;
  // Another volmi ending at the same moment waits here, so that neither's entry is lost between
  // the other's reading and renaming. Without the lock (a file system that has none) the file
  // is still whole: only one of the two entries would be kept.
  const Fd lock(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.fd >= 0) ::flock(lock.fd, LOCK_EX);
  std::vector<Entry> entries{Entry{key, page}};
  for (Entry& e : read_entries(positions)) {
    if (entries.size() == k_most_files) break;
    if (e.file.path != key.path) entries.push_back(std::move(e));
  }
  return replace_file(positions, dir, format_entries(entries), error);
}

}  // namespace positions
