// Support for tests under X: an Xvfb server on a display number of its own, for as long as the
// object lives.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class XServer {
 public:
  // Starts Xvfb with one screen of `geometry` ("1280x1024x24") and waits until it takes clients.
  explicit XServer(const std::string& geometry = "1280x1024x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or "" when Xvfb could not be started.
  const std::string& display() const { return display_; }
  // Whether the server still runs.
  bool running() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
