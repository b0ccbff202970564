#include "tools/mkfont/font_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/mkfont/mkfont_error.h"

namespace mkfont {
namespace {

std::string system_error(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary file next to its destination, removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(const std::filesystem::path& dir, const std::string& name)
      : destination_(dir / name), path_((dir / ("." + name + ".XXXXXX")).string()) {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw Error(system_error("cannot create a file in", dir));
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write_all(std::span<const std::uint8_t> bytes) {
    if (fchmod(fd_, new_file_mode()) != 0) fail();
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail();
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    if (fsync(fd_) != 0) fail();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail();
  }

  void rename_into_place() {
    if (std::rename(path_.c_str(), destination_.c_str()) != 0) {
      throw Error(system_error("cannot rename into place", destination_));
    }
    renamed_ = true;
  }

 private:
  [[noreturn]] void fail() const { throw Error(system_error("cannot write", destination_)); }

  std::filesystem::path destination_;
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void write_files_atomically(const std::filesystem::path& dir,
                            const std::vector<OutputFile>& files) {
  std::vector<std::unique_ptr<TempFile>> temps;
  for (const auto& file : files) {
    temps.push_back(std::make_unique<TempFile>(dir, file.name));
    temps.back()->write_all(file.bytes);
  }
  for (auto& temp : temps) temp->rename_into_place();
  // Make the renames themselves durable.
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

}  // namespace mkfont
