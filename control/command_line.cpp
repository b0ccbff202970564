#include "control/command_line.h"

#include "control/exits.h"
#include "platform/video.h"

namespace {

constexpr std::uint16_t k_mode_ega = 0x10;      // /e
constexpr std::uint16_t k_mode_640x400 = 0x74;  // /t

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void read_option(ViewerState& state, const char* argument, FontPaths& paths) {
  if (argument[0] != '/') usage_exit(state.start_mode);
  switch (fold(argument[1])) {
    case 'E':
      set_video_mode(k_mode_ega);
      ++state.mode_option_seen;
      return;
    case 'T':
      set_video_mode(k_mode_640x400);
      ++state.mode_option_seen;
      return;
    case 'M':
      if (argument[2] == '0') {
        ++state.m0_seen;
      } else if (argument[2] == '1') {
        ++state.m1_seen;
      } else {
        usage_exit(state.start_mode);
      }
      ++state.m_option_seen;
      return;
    case 'F': {
      if (argument[2] != '=') usage_exit(state.start_mode);
      // The directory text is used as it stands, of any length: the file names follow it
      // directly, so a directory ends with its separator.
      const std::string prefix = argument + 3;
      paths.k1 = prefix + "k1font16.fnt";
      paths.k2 = prefix + "k2font16.fnt";
      return;
    }
    case 'I':
      return;
    default:
      usage_exit(state.start_mode);
  }
}
