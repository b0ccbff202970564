// The DOS services the viewer uses: interrupt vectors and the break keys, console input, the
// standard streams, files, heap blocks and the end of the process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "pc/data_path.h"
#include "pc/host.h"
#include "pc/input_wait.h"
#include "pc/state.h"

namespace pc {
namespace detail {
namespace {

constexpr std::size_t k_stdout_buffer_size = 512;  // the DOS runtime's stream buffer

DosState& dos() {
  return machine().dos;
}

// What INT 1Bh leads to at power-on: DOS notes the break and acts on it at its next check.
void default_ctrl_break(Registers&) {
  machine().keyboard.break_pending = true;
}

// What INT 23h leads to at power-on: end the program (carry set on return).
void default_ctrl_c(Registers& regs) {
  regs.carry = true;
}

// DOS found Ctrl-C or Ctrl-Break: it asks INT 23h, and ends the program unless told to go on.
void call_ctrl_c_handler() {
  Registers regs;
  dos().vectors[0x23](regs);
  if (regs.carry) dos_exit(0);
}

void flush_stdout() {
  DosState& d = dos();
  if (d.stdout_buffer.empty()) return;
  host::stream_output(Stream::standard_output, d.stdout_buffer.data(), d.stdout_buffer.size(),
                      false);
  d.stdout_buffer.clear();
}

}  // namespace

void check_break() {
  if (!machine().keyboard.break_pending) return;
  machine().keyboard.break_pending = false;
  call_ctrl_c_handler();
}

namespace {

// Opens `path` for reading, or -1 with errno set. Non-blocking, so that a FIFO without a writer
// cannot hang the open; reads are blocking again (with no writer a FIFO reads as empty).
int open_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool is_kept_together(const std::string& name) {
  const auto& names = dos().kept_together;
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Tries `path` for `record`: the file descriptor, or -1 with errno and the record's error set.
int try_open(const std::string& path, FileOpen& record) {
  record.path = path;
  const int fd = open_file(path);
  record.open_error = fd < 0 ? errno : 0;
  return fd;
}

// `path` itself; then, for a bare name the current directory does not hold, each directory of
// the data path in turn, up to the first that holds it (whether or not it opens there). A name
// kept together with one opened before is looked for only where that one was.
int open_on_data_path(const std::string& path, FileOpen& record) {
  DosState& d = dos();
  const bool together = is_bare_name(path) && is_kept_together(path);
  if (together && d.together_dir) {
    if (d.together_dir->empty()) return try_open(path, record);
    record.searched.push_back(*d.together_dir);
    return try_open(path_in(*d.together_dir, path), record);
  }
  int fd = try_open(path, record);
  if (fd < 0 && errno == ENOENT && is_bare_name(path)) {
    for (const std::string& dir : d.data_path) {
      record.searched.push_back(dir);
      fd = try_open(path_in(dir, path), record);
      if (fd >= 0 || (record.open_error != ENOENT && record.open_error != ENOTDIR)) {
        if (together && fd >= 0) d.together_dir = dir;
        return fd;
      }
    }
    return fd;
  }
  if (together && fd >= 0) d.together_dir = std::string();
  return fd;
}

DosState::OpenFile* open_file_of(FileHandle file) {
  for (DosState::OpenFile& f : dos().open_files) {
    if (f.fd == file) return &f;
  }
  return nullptr;
}

bool is_regular_file(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void reset_dos(const Settings& settings) {
  DosState& d = dos();
  for (const DosState::OpenFile& f : d.open_files) ::close(f.fd);
  d = DosState{};
  d.vectors[0x1B] = default_ctrl_break;
  d.vectors[0x23] = default_ctrl_c;
  d.stdout_is_console = settings.standard_output_is_console;
  d.stderr_is_console = settings.standard_error_is_console;
  d.heap_limit = settings.heap_limit;
  d.data_path = settings.data_path;
  d.text_file = settings.text_file;
  d.kept_together = settings.kept_together;
}

}  // namespace detail

InterruptHandler dos_get_vector(std::uint8_t interrupt) {
  return detail::dos().vectors[interrupt];
}

void dos_set_vector(std::uint8_t interrupt, InterruptHandler handler) {
  detail::dos().vectors[interrupt] = handler;
}

std::uint8_t dos_char_input() {
  host::wait_begins(screen());
  for (;;) {
    detail::check_break();
    const BiosKey key = detail::take_key();
    detail::check_break();
    const auto character = static_cast<std::uint8_t>(key & 0xFF);
    if (character == 0x03) {  // Ctrl-C: used up here, whatever INT 23h decides
      detail::call_ctrl_c_handler();
      continue;
    }
    // A key without a character gives its 0 alone. DOS would keep the scan code for the next
    // call, where it answers a wait nobody typed for (PgDn's 0x51 reads as Q); here it is
    // dropped, so such a key is one keystroke, as it was pressed once.
    return character;
  }
}

void dos_exit(std::uint8_t status) {
  detail::flush_stdout();
  host::exit_process(status);
}

FileHandle dos_open(const char* dos_path) {
  detail::DosState& d = detail::dos();
  FileOpen& record = d.opens.emplace_back();
  record.name = dos_path;
  record.text = d.text_file && !d.text_file_asked && d.text_file->name == dos_path;
  if (record.text) d.text_file_asked = true;
  int fd = -1;
  if (record.text && d.text_file->standard_input) {
    record.path = record.name;  // standard input, by the name the viewer gave
    fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) record.open_error = errno;
  } else {
    // DOS takes both \\ and / as the separator of directories.
    std::string path = dos_path;
    for (char& c : path)
      if (c == '\\') c = '/';
    fd = detail::open_on_data_path(path, record);
  }
  if (fd < 0) return k_no_file;
  record.opened = true;
  detail::DosState::OpenFile& file = d.open_files.emplace_back();
  file.fd = fd;
  file.open_index = d.opens.size() - 1;
  if (record.text) {
    d.text_fd = fd;
    d.text_progress.opened = true;
    struct stat st {};
    if (!d.text_file->standard_input && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      d.text_progress.size = static_cast<std::uint64_t>(st.st_size);
  }
  // The text goes through the decoding layer in any encoding: a pipe's reads wait there.
  if (record.text)
    file.text = std::make_unique<DecodedText>(fd, d.text_file->encoding, wait_readable);
  // The text is read once from start to end, in pieces of its own size: buffers would only hold
  // it twice. Pipes and devices cannot be read again at an offset.
  if (!record.text && detail::is_regular_file(fd)) file.cache = std::make_unique<ReadCache>(fd);
  return fd;
}

const std::vector<FileOpen>& file_opens() {
  return detail::dos().opens;
}

namespace detail {
namespace {

// A read or seek of `file` that did not do all it was asked: noted on its record, with the
// system's reason for a failed read.
void note_shortfall(const DosState::OpenFile* file, bool failed, int error) {
  if (file == nullptr) return;
  FileOpen& record = dos().opens[file->open_index];
  record.came_short = true;
  // A decoder may report a failed read after the text before it: errno is gone by then.
  if (failed && record.read_error == 0) record.read_error = error != 0 ? error : EIO;
}

long read_file(DosState::OpenFile* f, FileHandle file, void* buffer, std::size_t count) {
  if (f != nullptr && f->text) return f->text->read(buffer, count);
  if (f != nullptr && f->cache) return f->cache->read(buffer, count);
  // Like DOS on a disk file: all that was asked for, unless the file ends first.
  return read_whole(file, buffer, count);
}

bool seek_file(DosState::OpenFile* f, FileHandle file, std::uint32_t offset) {
  if (f != nullptr && f->text) return f->text->seek(offset);
  if (f != nullptr && f->cache) {
    f->cache->seek(offset);  // a disk file can be positioned anywhere
    return true;
  }
  return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

// What a read of the text file gave (`got` bytes in `buffer`, or -1), cut at its first 0x1A,
// and the progress it makes.
long text_read(const DosState::OpenFile* f, void* buffer, long got) {
  DosState& d = dos();
  TextProgress& progress = d.text_progress;
  const long given = got;
  if (got > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const auto* end = bytes + got;
    const auto* cut = std::find(bytes, end, std::uint8_t{0x1A});
    if (cut != end) {
      d.text_cut = true;
      got = cut - bytes;
    }
  }
  if (got <= 0) {
    progress.ended = true;
    if (progress.size) progress.read = *progress.size;
    return got;
  }
  // The bytes after a 0x1A were handed over but not read.
  progress.read = f != nullptr && f->text
                      ? f->text->source_offset() - static_cast<std::uint64_t>(given - got)
                      : progress.read + static_cast<std::uint64_t>(got);
  return got;
}

}  // namespace
}  // namespace detail

long dos_read(FileHandle file, void* buffer, std::size_t count) {
  detail::DosState& d = detail::dos();
  const bool text = file == d.text_fd;
  if (text && d.text_cut) return detail::text_read(nullptr, buffer, 0);
  detail::DosState::OpenFile* f = detail::open_file_of(file);
  errno = 0;
  const long got = detail::read_file(f, file, buffer, count);
  if (got < 0 || static_cast<std::size_t>(got) < count) detail::note_shortfall(f, got < 0, errno);
  return text ? detail::text_read(f, buffer, got) : got;
}

TextProgress text_progress() {
  return detail::dos().text_progress;
}

bool text_ended() {
  return detail::dos().text_progress.ended;
}

bool dos_seek(FileHandle file, std::uint32_t offset) {
  detail::DosState::OpenFile* f = detail::open_file_of(file);
  const bool done = detail::seek_file(f, file, offset);
  if (!done) detail::note_shortfall(f, false, 0);
  return done;
}

void dos_write(Stream stream, const char* text, std::size_t length) {
  detail::DosState& d = detail::dos();
  detail::check_break();
  const bool console =
      stream == Stream::standard_output ? d.stdout_is_console : d.stderr_is_console;
  // Text mode: each LF leaves as CR LF.
  std::string out;
  out.reserve(length + length / 8);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') out.push_back('\r');
    out.push_back(text[i]);
  }
  if (!console) {
    if (stream == Stream::standard_error) {
      host::stream_output(stream, out.data(), out.size(), false);
      return;
    }
    for (char c : out) {
      d.stdout_buffer.push_back(c);
      if (d.stdout_buffer.size() == detail::k_stdout_buffer_size) detail::flush_stdout();
    }
    return;
  }
  const bool drawn = screen().graphics;
  if (drawn) {
    for (char c : out) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte == 0x09) {  // the console expands a tab to the next multiple of eight columns
        do detail::teletype(' ', 7);
        while (cursor().column % 8 != 0);
      } else {
        detail::teletype(byte, 7);
      }
    }
  }
  host::stream_output(stream, out.data(), out.size(), drawn);
}

void* dos_alloc(std::size_t bytes) {
  detail::DosState& d = detail::dos();
  if (d.heap_limit && bytes > *d.heap_limit - d.heap_used) return nullptr;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]);
  if (!block) return nullptr;
  d.heap_used += bytes;
  return d.heap_blocks.emplace_back(std::move(block)).get();
}

}  // namespace pc
